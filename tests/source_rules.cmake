# Fails when the sources use what is known to break here. Run by CTest with -DSOURCE_DIR=<tree>.
file(GLOB_RECURSE sources "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/tests/*.cpp"
  "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/tools/*.cpp"
  "${SOURCE_DIR}/runner/*.cpp")
set(found "")
foreach(f IN LISTS sources)
  file(STRINGS "${f}" lines REGEX "\\.onFailed\\(")
  if(lines)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
    string(APPEND found "  ${rel}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "QFuture::onFailed crashes in Qt 6.4 once the future it follows was cancelled; "
    "use onFailure() of app/future_failure.h in:\n${found}")
endif()
