# Collects the C++ sources directly in a folder (not below it).
function(kelvara_sources out dir)
  file(GLOB _files CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# A static library of the application's core from one or more folders, without the
# files named in EXCLUDE.
function(kelvara_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;EXCLUDE" ${ARGN})
  set(_all)
  foreach(d IN LISTS ARG_DIRS)
    kelvara_sources(_s "${d}")
    list(APPEND _all ${_s})
  endforeach()
  foreach(x IN LISTS ARG_EXCLUDE)
    list(FILTER _all EXCLUDE REGEX "/${x}$")
  endforeach()
  set(_code ${_all})
  list(FILTER _code INCLUDE REGEX "\\.cpp$")
  if(NOT _code)
    # A library whose folders hold no code yet (nothing, or only headers) still links.
    set(_empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${_empty}" "// No code in this library yet.\n")
    list(APPEND _all "${_empty}")
  endif()
  add_library(${name} STATIC ${_all})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/app")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if("Qt6::Widgets" IN_LIST ARG_LIBS)
    kelvara_pch_donor(kelvara_pch_widgets LIBS Qt6::Widgets HEADERS ${KELVARA_PCH_WIDGETS})
    kelvara_use_pch(${name} kelvara_pch_widgets)
  else()
    kelvara_pch_donor(kelvara_pch_core LIBS Qt6::Core HEADERS ${KELVARA_PCH_CORE})
    kelvara_use_pch(${name} kelvara_pch_core)
  endif()
endfunction()

# Compiles files of the source tree (globs relative to it) into a library as Qt resources,
# each under ":/" and its path in the tree (":/assets/fonts/Nunito-400.ttf").
function(kelvara_resources target name)
  set(_files)
  foreach(pattern IN LISTS ARGN)
    file(GLOB _f CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${pattern}")
    list(APPEND _files ${_f})
  endforeach()
  qt_add_resources(${target} ${name} PREFIX "/" BASE "${PROJECT_SOURCE_DIR}" FILES ${_files})
endfunction()

# One QtTest executable per tests/**/tst_*.cpp file; the folder picks the library it links
# (files directly in tests/ link the whole core).
function(kelvara_test_library out reldir)
  if(reldir MATCHES "^data/db")
    set(lib kelvara_db)
  elseif(reldir MATCHES "^data/archive")
    set(lib kelvara_archive)
  elseif(reldir MATCHES "^data/exchange")
    set(lib kelvara_exchange)
  elseif(reldir MATCHES "^data")
    set(lib kelvara_catalog)
  elseif(reldir MATCHES "^l10n")
    set(lib kelvara_l10n)
  elseif(reldir MATCHES "^labels")
    set(lib kelvara_labels)
  elseif(reldir MATCHES "^ui")
    set(lib kelvara_ui)
  elseif(reldir MATCHES "^runner")
    set(lib kelvara_runner)
  else()
    set(lib kelvara_core)
  endif()
  set(${out} ${lib} PARENT_SCOPE)
endfunction()

# Precompiled headers: the Qt and standard headers nearly every file reads are compiled once for
# each kind of target instead of again in every file. GCC takes a precompiled header only where
# it was built with the same flags and every macro it was built with defined alike (-Winvalid-pch
# says when not), so each kind has a donor, an object library of no code built with what all of
# its borrowers share: one for the libraries without widgets, one for those with, two for the
# tests (with widgets and without) and one for the benchmarks.
option(KELVARA_PRECOMPILED_HEADERS "Precompile the Qt and standard headers shared by the targets" ON)
set(KELVARA_PCH_CORE
  <algorithm> <array> <chrono> <cmath> <functional> <limits> <memory> <optional> <stdexcept>
  <utility> <vector> <QtCore/QtCore>)
set(KELVARA_PCH_WIDGETS ${KELVARA_PCH_CORE} <QtGui/QtGui> <QtWidgets/QtWidgets>)

# Makes `donor` (once) with the precompiled HEADERS for targets that link LIBS and add OPTIONS.
function(kelvara_pch_donor donor)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS;OPTIONS" ${ARGN})
  if(TARGET ${donor} OR NOT KELVARA_PRECOMPILED_HEADERS)
    return()
  endif()
  set(_source "${CMAKE_BINARY_DIR}/pch/${donor}.cpp")
  if(NOT EXISTS "${_source}")
    file(WRITE "${_source}" "// Only the precompiled header of this target is used.\n")
  endif()
  add_library(${donor} OBJECT "${_source}")
  target_link_libraries(${donor} PRIVATE ${ARG_LIBS})
  target_compile_options(${donor} PRIVATE ${ARG_OPTIONS})
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${donor} PRIVATE ${ARG_HEADERS})
endfunction()

# Lets `target` borrow the precompiled header of `donor`.
function(kelvara_use_pch target donor)
  if(KELVARA_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
endfunction()

# Whether `target` links QtWidgets itself.
function(kelvara_links_widgets out target)
  get_target_property(_libs ${target} LINK_LIBRARIES)
  if("Qt6::Widgets" IN_LIST _libs)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Runs the automatic moc on `target` only when one of its files (given) declares a QObject or a
# gadget: the step costs a process and a compiled file per target even when it finds nothing.
# The files are read again by CMake whenever they change.
function(kelvara_automoc_if_declared target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  foreach(f IN LISTS ARGN)
    file(STRINGS "${f}" _declared REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(_declared)
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()
