# Writes the meta-objects of a batch's headers into one file, compiled with the batch: one run of moc
# over the headers that declare a QObject, a gadget or a meta-object namespace, read as one text
# (moc makes the meta-objects of every class in the file it reads). Run as
#   cmake -DMOC=<moc> -DOPTIONS=<file of moc options> -DOUTPUT=<file> -DHEADERS=<h;h;...>
#         -DINCLUDES=<each header as #include finds it> -P moc_batch.cmake
# The output changes only when its text does, so the batch is compiled again only then.

set(declared)
set(includes)
foreach(header include IN ZIP_LISTS HEADERS INCLUDES)
  file(STRINGS "${header}" found REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)")
  if(found)
    list(APPEND declared "${header}")
    list(APPEND includes "${include}")
  endif()
endforeach()

set(text "// Meta-objects made by moc from the headers below (cmake/moc_batch.cmake): do not edit.\n")
if(declared)
  set(joined "${OUTPUT}.h")
  file(WRITE "${joined}" "")
  foreach(header include IN ZIP_LISTS declared includes)
    file(READ "${header}" content)
    file(APPEND "${joined}" "${content}\n")
    string(APPEND text "#include \"${include}\"\n")
  endforeach()
  execute_process(COMMAND "${MOC}" "@${OPTIONS}" -i "${joined}"
    RESULT_VARIABLE status OUTPUT_VARIABLE code ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "moc failed on ${declared} (read as one file, ${joined}):\n${errors}")
  endif()
  string(APPEND text "${code}")
endif()

if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
