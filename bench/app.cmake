# The program itself: a pulse tick's cost, measured in-process on the
# program's own form and handlers; and, from outside, the real executable's
# tick period on screen, start-up, memory, wake-ups and CPU time.
if(TARGET test_support)
  add_executable(app_tick_bench ${CMAKE_CURRENT_LIST_DIR}/app_tick_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_measures.cpp
                                ${PROJECT_SOURCE_DIR}/app/unit1.cpp)
  hoverpulse_add_form_resource(app_tick_bench TFORM1 ${PROJECT_SOURCE_DIR}/app/unit1.dfm)
  target_link_libraries(app_tick_bench PRIVATE app_drawing platform platform_x11 pulse test_support
                                               benchmark::benchmark)

  add_executable(app_screen_bench ${CMAKE_CURRENT_LIST_DIR}/app_screen_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_measures.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/app_session.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/pulse_observer.cpp
    ${PROJECT_SOURCE_DIR}/tests/faults/program_state.cpp)
  target_link_libraries(app_screen_bench PRIVATE test_support benchmark::benchmark)
  target_compile_definitions(app_screen_bench PRIVATE
    HOVERPULSE_EXECUTABLE="$<TARGET_FILE:hoverpulse>")
  add_dependencies(app_screen_bench hoverpulse)
endif()

# Ten minutes of both labels pulsing, run by scripts/soak (not a benchmark,
# so scripts/bench leaves it alone).
if(TARGET test_support)
  add_executable(app_soak ${CMAKE_CURRENT_LIST_DIR}/app_soak.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/app_session.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/pulse_observer.cpp
    ${PROJECT_SOURCE_DIR}/tests/faults/program_state.cpp)
  target_link_libraries(app_soak PRIVATE test_support)
  target_compile_definitions(app_soak PRIVATE HOVERPULSE_EXECUTABLE="$<TARGET_FILE:hoverpulse>")
  add_dependencies(app_soak hoverpulse)
endif()

# The floor the program is measured against: the same window and pulse on
# bare Xlib, Xft and XRender (scripts/bench runs both side by side).
pkg_check_modules(REFERENCE_XLIBS REQUIRED IMPORTED_TARGET x11 xrender xft freetype2)
add_executable(xlib_reference ${CMAKE_CURRENT_LIST_DIR}/xlib_reference.cpp)
target_link_libraries(xlib_reference PRIVATE PkgConfig::REFERENCE_XLIBS)

# The program and the reference run alternately, figure by figure, with the
# ratios (scripts/bench prints the table).
if(TARGET test_support)
  add_executable(side_by_side ${CMAKE_CURRENT_LIST_DIR}/side_by_side.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start_watch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/process_usage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_measures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/side_by_side_figures.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/pulse_observer.cpp)
  target_link_libraries(side_by_side PRIVATE test_support benchmark::benchmark)
  target_compile_definitions(side_by_side PRIVATE
    HOVERPULSE_EXECUTABLE="$<TARGET_FILE:hoverpulse>"
    XLIB_REFERENCE_EXECUTABLE="$<TARGET_FILE:xlib_reference>")
  add_dependencies(side_by_side hoverpulse xlib_reference)
endif()

# The floor under the pulse's cost on a desktop: one pixel flipped every
# 128 ms (bench/compositor_cost.sh).
add_executable(one_pixel_ticker ${CMAKE_CURRENT_LIST_DIR}/one_pixel_ticker.cpp)
target_link_libraries(one_pixel_ticker PRIVATE platform_x11)
