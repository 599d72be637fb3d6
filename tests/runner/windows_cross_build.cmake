# Cross-compiles the program's Windows glue and its resources with MinGW against the real
# Windows headers and import libraries (-Werror), then reads the test program back: the imports
# the glue needs, the icon, the manifest and the version strings. Qt is not built.
#
#   cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<folder> -DVERSION_HEADER_DIR=<folder>
#         -DFULL_VERSION=<version text> -P windows_cross_build.cmake

cmake_minimum_required(VERSION 3.25)

set(packages "g++-mingw-w64-x86-64-win32 and binutils-mingw-w64-x86-64")
foreach(tool g++-win32 windres objdump objcopy)
  string(MAKE_C_IDENTIFIER "${tool}" var)
  find_program(MINGW_${var} x86_64-w64-mingw32-${tool})
  if(NOT MINGW_${var})
    message(FATAL_ERROR "x86_64-w64-mingw32-${tool} is missing: install ${packages} "
      "(bash scripts/install-deps).")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(windows "${SOURCE_DIR}/runner/windows")

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step("Compiling kelvara.rc" "${MINGW_windres}"
  "--include-dir=${windows}" "--include-dir=${SOURCE_DIR}/assets/icon" "--include-dir=${VERSION_HEADER_DIR}"
  -i "${windows}/kelvara.rc" -o "${WORK_DIR}/kelvara_rc.o")

run_step("Compiling the glue" "${MINGW_g___win32}" -std=c++20 -O1 -Wall -Wextra -Werror
  "-I${SOURCE_DIR}/runner"
  "${windows}/win32_calls.cpp" "${windows}/title_bar.cpp" "${windows}/console.cpp" "${windows}/com_apartment.cpp"
  "${SOURCE_DIR}/tests/runner/windows_glue_check.cpp" "${WORK_DIR}/kelvara_rc.o"
  -static -ldwmapi -ladvapi32 -lole32 -o "${WORK_DIR}/glue_check.exe")

# The imports, each from its library, and the resources as type:id (both in hexadecimal).
run_step("Reading the program's headers" "${MINGW_objdump}" -p "${WORK_DIR}/glue_check.exe")
string(TOLOWER "${step_output}" headers)
string(REPLACE "\n" ";" header_lines "${headers}")
set(dll "")
set(imports "")
set(type "")
set(resources "")
foreach(line IN LISTS header_lines)
  if(line MATCHES "dll name: ([^ ]+)")
    set(dll "${CMAKE_MATCH_1}")
  elseif(NOT dll STREQUAL "" AND line MATCHES "^\t[0-9a-f]+\t *[0-9]+ +([a-z0-9_]+)$")
    list(APPEND imports "${dll}:${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[0-9a-f]+   entry: id: 0x0*([0-9a-f]+),")
    set(type "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[0-9a-f]+     entry: id: 0x0*([0-9a-f]+),")
    list(APPEND resources "${type}:${CMAKE_MATCH_1}")
  endif()
endforeach()
foreach(wanted advapi32.dll:reggetvaluew dwmapi.dll:dwmsetwindowattribute ole32.dll:coinitializeex
               ole32.dll:couninitialize kernel32.dll:attachconsole kernel32.dll:allocconsole
               kernel32.dll:isdebuggerpresent)
  if(NOT wanted IN_LIST imports)
    message(FATAL_ERROR "The program does not import ${wanted}; it imports: ${imports}")
  endif()
endforeach()

# Nine icons (RT_ICON 3) in icon group 101 (RT_GROUP_ICON 0xe), the version information
# (RT_VERSION 0x10) and the manifest 1 (RT_MANIFEST 0x18).
set(icons ${resources})
list(FILTER icons INCLUDE REGEX "^3:")
list(LENGTH icons icon_count)
if(NOT icon_count EQUAL 9)
  message(FATAL_ERROR "The program holds ${icon_count} icons, not 9: ${resources}")
endif()
foreach(wanted e:65 10:1 18:1)
  if(NOT wanted IN_LIST resources)
    message(FATAL_ERROR "The program lacks the resource ${wanted} (type:id); it holds ${resources}")
  endif()
endforeach()

run_step("Extracting the resources" "${MINGW_objcopy}" -O binary --only-section=.rsrc
  "${WORK_DIR}/glue_check.exe" "${WORK_DIR}/rsrc.bin")
file(READ "${WORK_DIR}/rsrc.bin" rsrc HEX)

file(READ "${windows}/kelvara.manifest" manifest HEX)
string(FIND "${rsrc}" "${manifest}" at)
if(at LESS 0)
  message(FATAL_ERROR "The manifest is not embedded as it stands in kelvara.manifest")
endif()

# A UTF-16LE text as hexadecimal digits.
function(utf16_hex out text)
  string(HEX "${text}" ascii)
  string(REGEX REPLACE "(..)" "\\100" wide "${ascii}")
  set(${out} "${wide}" PARENT_SCOPE)
endfunction()

foreach(pair "CompanyName=com.kelvara" "FileDescription=Kelvara" "FileVersion=${FULL_VERSION}"
             "InternalName=kelvara" "OriginalFilename=kelvara.exe" "ProductName=Kelvara"
             "ProductVersion=${FULL_VERSION}")
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 key)
  list(GET parts 1 value)
  utf16_hex(key_hex "${key}")
  utf16_hex(value_hex "${value}")
  # The key ends with a null, padding to 32 bits may follow, then the value with its null.
  if(NOT rsrc MATCHES "${key_hex}0000(0000)?${value_hex}0000")
    message(FATAL_ERROR "The version information lacks ${key} \"${value}\"")
  endif()
endforeach()

message(STATUS "The Windows glue and its resources build and hold what the program needs.")
