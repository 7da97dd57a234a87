# The graphics layer: the flat drawing API, its wrapper classes and the
# screen device context they draw on.
list(APPEND PLATFORM_SOURCES
  gdiplus_api.cpp
  gdiplus_objects.cpp
  rectangle_outline.cpp
  root_picture_surface.cpp
  screen_dc.cpp
)
