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

# A QtConcurrent future finishes on a pool thread, and Qt 6.4 may run a continuation twice that
# the UI thread attaches while it finishes: the program runs such work through runInPool.
file(GLOB_RECURSE program_sources "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h")
set(found "")
foreach(f IN LISTS program_sources)
  file(STRINGS "${f}" lines REGEX "QtConcurrent::run\\(")
  if(lines)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
    string(APPEND found "  ${rel}\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "A QtConcurrent future finishes off the UI thread, where Qt 6.4 may run a "
    "continuation attached meanwhile twice; use runInPool() of app/app_thread_future.h in:\n${found}")
endif()
