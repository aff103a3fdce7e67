# Fails when an include breaks the engine's rooms: a file of a room includes a room listed after
# its own, a file outside src/jet includes anything of the engine but its face (jet/api/), or an
# engine include names a folder that is not a room.
#   cmake -DSOURCE_DIR=<src> -DROOMS=format;text;...;api -P rooms_check.cmake
# ROOMS is the build's own list (JET_ROOMS in src/jet/CMakeLists.txt): a new room is one word
# there, in its place in the order.
if(NOT SOURCE_DIR OR NOT ROOMS)
  message(FATAL_ERROR "rooms_check: give -DSOURCE_DIR and -DROOMS")
endif()
set(face api)
set(faults "")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(rel ${sources})
  file(STRINGS ${SOURCE_DIR}/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"jet/")
  if(NOT includes)
    continue()
  endif()
  set(own "")
  if(rel MATCHES "^jet/([^/]+)/")
    set(own ${CMAKE_MATCH_1})
    list(FIND ROOMS ${own} ownAt)
    if(ownAt LESS 0)
      string(APPEND faults "${rel}: the folder jet/${own} is not a room of the engine\n")
      continue()
    endif()
  endif()
  foreach(line ${includes})
    if(NOT line MATCHES "\"jet/([^/\"]+)/")
      string(APPEND faults "${rel}: ${line} names no room\n")
      continue()
    endif()
    set(target ${CMAKE_MATCH_1})
    list(FIND ROOMS ${target} targetAt)
    if(targetAt LESS 0)
      string(APPEND faults "${rel}: ${line} names jet/${target}, which is not a room\n")
    elseif(own STREQUAL "" AND NOT target STREQUAL face)
      string(APPEND faults "${rel}: ${line} reaches inside the engine; include jet/${face}/ only\n")
    elseif(NOT own STREQUAL "" AND targetAt GREATER ownAt)
      string(APPEND faults "${rel}: ${line} reaches the later room ${target}/ from ${own}/\n")
    endif()
  endforeach()
endforeach()

if(faults)
  # One line a fault, unwrapped (message() would fold them), then the failure.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${faults}")
  message(FATAL_ERROR "includes above break the engine's rooms")
endif()
