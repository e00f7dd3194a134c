# libFuzzer targets over the readers and the order check (tests/fuzz/). Off by default; the
# script scripts/fuzz configures a clang build with it and runs them.
option(TURN_FUZZ "Build the libFuzzer targets of tests/fuzz (needs clang)" OFF)

if(TURN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TURN_FUZZ needs clang (libFuzzer): configure with "
                        "-DCMAKE_CXX_COMPILER=clang++, or run scripts/fuzz")
  endif()

  set(TURN_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)

  # The program's sources once more, instrumented for coverage and the sanitizers.
  add_library(turncore_fuzz STATIC ${TURN_SOURCES})
  target_include_directories(turncore_fuzz PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(turncore_fuzz PRIVATE turn_toml)
  target_compile_options(turncore_fuzz PUBLIC -fsanitize=fuzzer-no-link ${TURN_FUZZ_SANITIZERS})

  # While the order check is still a placeholder, its verdicts cannot be held to the rules of
  # the codes; everything else about it still is.
  set(order_check_source ${CMAKE_CURRENT_SOURCE_DIR}/src/check/order_check.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${order_check_source})
  file(READ ${order_check_source} order_check_head LIMIT 16)
  set(order_check_placeholder OFF)
  if(order_check_head MATCHES "^// placeholder")
    set(order_check_placeholder ON)
    message(STATUS "fuzz: the order check is a placeholder; its verdicts are not checked")
  endif()

  set(TURN_FUZZ_TARGETS control character ladies orders settings letter)
  add_custom_target(fuzz_targets)
  foreach(name IN LISTS TURN_FUZZ_TARGETS)
    add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${name}.cpp)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(fuzz_${name} PRIVATE turncore_fuzz)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${TURN_FUZZ_SANITIZERS})
    add_dependencies(fuzz_targets fuzz_${name})
  endforeach()
  if(order_check_placeholder)
    target_compile_definitions(fuzz_orders PRIVATE TURN_FUZZ_ORDER_CHECK_PLACEHOLDER)
  endif()
endif()
