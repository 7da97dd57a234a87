# The UI platform: what a synchronous repaint and the idle pointer check cost,
# on a private X server with a window manager.
if(TARGET test_support)
  add_executable(repaint_bench ${CMAKE_CURRENT_LIST_DIR}/repaint_bench.cpp)
  target_link_libraries(repaint_bench PRIVATE platform platform_x11 test_support benchmark::benchmark)
endif()
