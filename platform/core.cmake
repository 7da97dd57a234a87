list(APPEND PLATFORM_SOURCES x_errors.cpp event_loop.cpp timer.cpp error_box.cpp)
