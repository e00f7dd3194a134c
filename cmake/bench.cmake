# The benchmark pieces (scripts/bench) are built with the program; they are never installed.
option(TURN_BUILD_BENCH "Build the benchmark's month generator" ON)
if(TURN_BUILD_BENCH)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../bench ${CMAKE_BINARY_DIR}/bench)
endif()
