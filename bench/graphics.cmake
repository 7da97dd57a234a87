# Drawing a pulse rectangle: the outline's arithmetic alone, and the whole
# draw through XRender on a private X server (so it needs the test harness).
if(TARGET test_support)
  add_executable(graphics_bench graphics_bench.cpp)
  target_link_libraries(graphics_bench PRIVATE app_drawing platform platform_x11 test_support benchmark::benchmark)
endif()
