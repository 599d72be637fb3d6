# Fails when the sources use what is known to break here. Run by CTest with -DSOURCE_DIR=<tree>.

# Fails naming every file given after `why` that has a line matching `pattern`.
function(refuse pattern why)
  set(found "")
  foreach(f IN LISTS ARGN)
    file(STRINGS "${f}" lines REGEX "${pattern}")
    if(lines)
      file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
      string(APPEND found "  ${rel}\n")
    endif()
  endforeach()
  if(found)
    message(FATAL_ERROR "${why}:\n${found}")
  endif()
endfunction()

file(GLOB_RECURSE sources "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/tests/*.cpp"
  "${SOURCE_DIR}/tests/*.h" "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.h" "${SOURCE_DIR}/tools/*.cpp"
  "${SOURCE_DIR}/runner/*.cpp")
refuse("\\.onFailed\\(" "QFuture::onFailed crashes in Qt 6.4 once the future it follows was cancelled; use onFailure() of app/future_failure.h in" ${sources})

# A QtConcurrent future finishes on a pool thread, and Qt 6.4 may run a continuation twice that
# the UI thread attaches while it finishes: the program runs such work through runInPool.
file(GLOB_RECURSE program_sources "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h")
refuse("QtConcurrent::run\\(" "A QtConcurrent future finishes off the UI thread, where Qt 6.4 may run a continuation attached meanwhile twice; use runInPool() of app/app_thread_future.h in" ${program_sources})
