# Collects the C++ sources directly in a folder (not below it).
function(kelvara_sources out dir)
  file(GLOB _files CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

# Unity build: the .cpp files of a folder are compiled together, a batch of at most
# KELVARA_UNITY_BATCH files in name order per translation unit, which reads the headers they share
# once instead of once per file. Files of one batch share their anonymous namespaces, `using`
# declarations and macros: file-local helpers need names no other file of the folder uses. A file
# that cannot join is named in its target's APART list and compiled alone.
option(KELVARA_UNITY_BUILD "Compile the files of a folder together in batches" ON)
set(KELVARA_UNITY_BATCH 8 CACHE STRING "Most .cpp files of one folder compiled as one unit")

# The path of `file` below the first of ROOTS that holds it, as an #include finds it.
function(_kelvara_below_root out file)
  foreach(root IN LISTS ARGN)
    file(RELATIVE_PATH _rel "${root}" "${file}")
    if(NOT _rel MATCHES "^\\.\\.")
      set(${out} "${_rel}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${file} is below none of ${ARGN}")
endfunction()

# The path of `file` below the first of ROOTS that holds it (REL), a name for its folder (KEY), and
# whether the build wrote it (GENERATED).
function(_kelvara_folder_key rel key generated file)
  _kelvara_below_root(_rel "${file}" ${ARGN})
  get_filename_component(_folder "${_rel}" DIRECTORY)
  string(MAKE_C_IDENTIFIER "${_folder}" _key)
  string(FIND "${file}" "${PROJECT_BINARY_DIR}/" _at)
  if(_at EQUAL 0)
    set(${generated} TRUE PARENT_SCOPE)
  else()
    set(${generated} FALSE PARENT_SCOPE)
  endif()
  set(${rel} "${_rel}" PARENT_SCOPE)
  set(${key} "${_key}" PARENT_SCOPE)
endfunction()

# The file of moc options (one a line) with the include folders and definitions of `target`.
function(kelvara_moc_options target out)
  set(_options "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/moc_options.txt")
  file(GENERATE OUTPUT "${_options}" CONTENT
    "$<$<BOOL:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>:-I$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\n-I>\n>$<$<BOOL:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>:-D$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,\n-D>\n>")
  set(${out} "${_options}" PARENT_SCOPE)
endfunction()

# Compiles the .cpp files of `target` (SOURCES, absolute paths; APART: names of the files compiled
# alone) in batches, and with MOC the meta-objects of its headers that declare a QObject, a gadget
# or a meta-object namespace with the batch of the file of their name (the folder's first batch for
# a header without one); the target's automatic moc is then off. A batch is a file of #include lines
# written from ROOTS, folders on the include path: the same in every checkout, so the compiler cache
# serves it to all. PREAMBLE: #include lines that every batch starts with, a file alone too.
function(kelvara_batches target)
  cmake_parse_arguments(ARG "MOC" "" "SOURCES;APART;ROOTS;PREAMBLE" ${ARGN})
  set(_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
  set(_groups)
  set(_moc_outputs)
  foreach(s IN LISTS ARG_SOURCES)
    if(NOT s MATCHES "\\.cpp$")
      continue()
    endif()
    _kelvara_folder_key(_rel _key _generated "${s}" ${ARG_ROOTS})
    if(_generated)
      # Generated files batch apart from those of the folder they are included from.
      string(APPEND _key "_generated")
    endif()
    get_filename_component(_name "${s}" NAME)
    get_filename_component(_stem "${s}" NAME_WLE)
    if(NOT KELVARA_UNITY_BUILD OR _name IN_LIST ARG_APART)
      set(_group "${_key}_${_stem}")
      set(_alone_${_group} TRUE)
    else()
      if(NOT DEFINED _count_${_key})
        set(_count_${_key} 0)
      endif()
      math(EXPR _batch "${_count_${_key}} / ${KELVARA_UNITY_BATCH}")
      math(EXPR _count_${_key} "${_count_${_key}} + 1")
      set(_group "${_key}_${_batch}")
    endif()
    list(APPEND _groups "${_group}")
    list(APPEND _files_${_group} "${s}")
    list(APPEND _includes_${_group} "${_rel}")
    set(_group_of_${_key}_${_stem} "${_group}")
    if(NOT DEFINED _first_of_${_key})
      set(_first_of_${_key} "${_group}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _groups)

  if(ARG_MOC)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    kelvara_moc_options(${target} _options)
    foreach(h IN LISTS ARG_SOURCES)
      if(NOT h MATCHES "\\.h$")
        continue()
      endif()
      _kelvara_folder_key(_rel _key _generated "${h}" ${ARG_ROOTS})
      if(_generated)
        # Generated headers declare no meta-objects.
        continue()
      endif()
      get_filename_component(_stem "${h}" NAME_WLE)
      if(DEFINED _group_of_${_key}_${_stem})
        set(_group "${_group_of_${_key}_${_stem}}")
      elseif(DEFINED _first_of_${_key})
        set(_group "${_first_of_${_key}}")
      else()
        set(_group "${_key}_0")
        list(APPEND _groups "${_group}")
      endif()
      list(APPEND _headers_${_group} "${h}")
      list(APPEND _header_includes_${_group} "${_rel}")
    endforeach()
    list(REMOVE_DUPLICATES _groups)
    foreach(_group IN LISTS _groups)
      if(NOT _headers_${_group})
        continue()
      endif()
      set(_out "${_dir}/moc_${_group}.cpp")
      add_custom_command(OUTPUT "${_out}"
        COMMAND ${CMAKE_COMMAND} "-DMOC=$<TARGET_FILE:Qt6::moc>" "-DOPTIONS=${_options}" "-DOUTPUT=${_out}"
          "-DHEADERS=${_headers_${_group}}" "-DINCLUDES=${_header_includes_${_group}}"
          -P "${PROJECT_SOURCE_DIR}/cmake/moc_batch.cmake"
        DEPENDS ${_headers_${_group}} "${PROJECT_SOURCE_DIR}/cmake/moc_batch.cmake" "${_options}"
        COMMENT "Running moc on ${target} ${_group}"
        VERBATIM)
      set_source_files_properties("${_out}" PROPERTIES GENERATED ON SKIP_AUTOMOC ON)
      set(_moc_${_group} "${_out}")
      list(APPEND _moc_outputs "${_out}")
    endforeach()
  endif()

  # A file alone is compiled as it is, its meta-objects apart; a batch through a file that includes
  # its members. A file that includes what a step makes (its moc output: the source property
  # KELVARA_GENERATED_INCLUDE) is compiled after that step.
  set(_batched FALSE)
  foreach(_group IN LISTS _groups)
    list(LENGTH _files_${_group} _n)
    # A file that needs the preamble (a test of a program of several) is a batch of one.
    if(NOT ARG_PREAMBLE AND (_alone_${_group} OR (_n EQUAL 1 AND NOT _moc_${_group})))
      target_sources(${target} PRIVATE ${_files_${_group}})
      foreach(f IN LISTS _files_${_group})
        get_source_file_property(_generated "${f}" KELVARA_GENERATED_INCLUDE)
        if(_generated)
          set_source_files_properties("${f}" PROPERTIES OBJECT_DEPENDS "${_generated}")
        endif()
      endforeach()
      set(_made ${_moc_${_group}})
      set(_unit_files)
      if(_moc_${_group})
        set(_unit "${_dir}/${_group}_moc.cpp")
        set(_unit_files "moc_${_group}.cpp")
      endif()
    else()
      set(_made ${_moc_${_group}})
      foreach(f IN LISTS _files_${_group})
        get_source_file_property(_generated "${f}" KELVARA_GENERATED_INCLUDE)
        if(_generated)
          list(APPEND _made "${_generated}")
        endif()
      endforeach()
      set(_unit "${_dir}/${_group}.cpp")
      set(_unit_files ${ARG_PREAMBLE} ${_includes_${_group}})
      if(_moc_${_group})
        list(APPEND _unit_files "moc_${_group}.cpp")
      endif()
      set_source_files_properties(${_files_${_group}} PROPERTIES HEADER_FILE_ONLY ON)
      target_sources(${target} PRIVATE ${_files_${_group}})
    endif()
    if(_unit_files)
      set(_text "// The files of one batch of the unity build (cmake/kelvara.cmake), compiled as one unit.\n")
      foreach(i IN LISTS _unit_files)
        string(APPEND _text "#include \"${i}\"\n")
      endforeach()
      file(CONFIGURE OUTPUT "${_unit}" CONTENT "${_text}" @ONLY)
      target_sources(${target} PRIVATE "${_unit}")
      if(_made)
        set_source_files_properties("${_unit}" PROPERTIES OBJECT_DEPENDS "${_made}")
      endif()
      set(_batched TRUE)
    endif()
  endforeach()
  if(_batched)
    target_include_directories(${target} PRIVATE "${_dir}")
    # GCC warns of a type of an anonymous namespace used by a class of a file it reads as a header,
    # which is every file of a batch; alone, the same file is fine.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # moc runs in a target of its own, which waits for nothing (a step of the target itself would
  # wait for every library the target builds on).
  if(_moc_outputs)
    add_custom_target(${target}_moc DEPENDS ${_moc_outputs})
    add_dependencies(${target} ${target}_moc)
  endif()
endfunction()

# A library of the application from one or more folders, without the files named in EXCLUDE:
#   <name>          what code that uses it links (an interface library): its include folder, the Qt
#                   modules and libraries it builds on, and the application library `app` that holds
#                   the code of every library, once;
#   <name>_objects  its compiled files (an object library), for `app` and the program.
# LIBS are the Qt modules and the other application libraries it builds on; APART the files that
# cannot join a batch of the unity build; GENERATED sources made in the build folder below one of
# ROOTS, a folder that is on its include path.
function(kelvara_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;EXCLUDE;APART;GENERATED;ROOTS" ${ARGN})
  set(_all)
  foreach(d IN LISTS ARG_DIRS)
    kelvara_sources(_s "${d}")
    list(APPEND _all ${_s})
  endforeach()
  foreach(x IN LISTS ARG_EXCLUDE)
    list(FILTER _all EXCLUDE REGEX "/${x}$")
  endforeach()
  set(_objects_libs)
  foreach(l IN LISTS ARG_LIBS)
    if(l MATCHES "^kelvara_")
      list(APPEND _objects_libs ${l}_objects)
    else()
      list(APPEND _objects_libs ${l})
    endif()
  endforeach()
  set(_headers ${_all})
  list(FILTER _headers INCLUDE REGEX "\\.h$")
  if(NOT _all)
    # A library whose folders hold nothing yet still links.
    set(_headers "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(CONFIGURE OUTPUT "${_headers}" CONTENT "// No code in this library yet.\n")
  endif()
  add_library(${name}_objects OBJECT ${_headers})
  target_include_directories(${name}_objects PUBLIC "${PROJECT_SOURCE_DIR}/app" ${ARG_ROOTS})
  target_link_libraries(${name}_objects PUBLIC ${_objects_libs})
  kelvara_batches(${name}_objects MOC SOURCES ${_all} ${ARG_GENERATED} APART ${ARG_APART}
    ROOTS "${PROJECT_SOURCE_DIR}/app" ${ARG_ROOTS})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${name}_objects app)
  set_property(GLOBAL APPEND PROPERTY KELVARA_LIBRARIES ${name}_objects)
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
