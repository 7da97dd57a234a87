# The platform core's timer and event loop, on a private X server.
if(TARGET test_support)
  add_executable(timer_bench ${CMAKE_CURRENT_LIST_DIR}/timer_bench.cpp)
  target_link_libraries(timer_bench PRIVATE platform platform_x11 test_support benchmark::benchmark)
endif()
