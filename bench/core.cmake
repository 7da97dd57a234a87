# The platform core's timer and event loop, alone: no window system.
add_executable(timer_bench ${CMAKE_CURRENT_LIST_DIR}/timer_bench.cpp)
target_link_libraries(timer_bench PRIVATE platform_core benchmark::benchmark)
