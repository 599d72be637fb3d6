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

# GCC 12 builds some coroutine code wrong (app/async_task.h): a lambda or a conditional operator in
# the expression of a co_await, or a member named by co_return, which it moves from.
refuse("co_(await|return)[^;]*([?]|[]][ ]*[({])" "GCC 12 destroys a lambda's captures twice, and evaluates both arms of a conditional operator, in the expression of a co_await: hold the future in a local first, in" ${sources})
refuse("co_return m_[A-Za-z0-9_]+;" "GCC 12 moves from a member that co_return names: return a local copy, in" ${sources})
refuse("(if|while|switch) [(]!?[ ]*co_await|(&&|[|][|]) co_await" "GCC 12 resumes a task that waits in the condition of an if, a while or a switch, or in an operand of && or ||, at a broken address: wait into a local first, in" ${sources})

# Screens reach each other only through ui/routes.h, and what several of them use lives in
# ui/shared: a folder of app/ui includes from its own folder, the folders every screen uses and
# the parts that are its own (the home page's destinations, the inventory's lots, the places
# page's map).
set(ui_common shared theme undo occupancy actions)
set(ui_reach_shared theme)
set(ui_reach_theme "")
set(ui_reach_home ${ui_common} inventory locations overview sets settings)
set(ui_reach_inventory ${ui_common} lots)
set(ui_reach_locations ${ui_common} location_scene)
file(GLOB ui_entries RELATIVE "${SOURCE_DIR}/app/ui" "${SOURCE_DIR}/app/ui/*")
set(ui_folders "")
foreach(entry IN LISTS ui_entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/app/ui/${entry}")
    list(APPEND ui_folders ${entry})
  endif()
endforeach()
foreach(folder IN LISTS ui_folders)
  if(DEFINED ui_reach_${folder})
    set(reach ${ui_reach_${folder}})
  else()
    set(reach ${ui_common})
  endif()
  set(others ${ui_folders})
  list(REMOVE_ITEM others ${folder} ${reach})
  if(others)
    string(JOIN "|" alternatives ${others})
    file(GLOB_RECURSE folder_sources "${SOURCE_DIR}/app/ui/${folder}/*.cpp" "${SOURCE_DIR}/app/ui/${folder}/*.h")
    refuse("#include \"ui/(${alternatives})/"
      "app/ui/${folder} opens other screens through ui/routes.h and takes what several screens use from ui/shared, not from another screen's folder"
      ${folder_sources})
  endif()
endforeach()
