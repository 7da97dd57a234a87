# The X connection as the loop's event source, on a private X server (so it
# needs the test harness, which is there only when the tests are built).
if(TARGET test_support)
  add_executable(x_event_bench ${CMAKE_CURRENT_LIST_DIR}/x_event_bench.cpp)
  target_link_libraries(x_event_bench PRIVATE platform_x11 test_support benchmark::benchmark)
endif()
