# The graphics layer: the flat drawing API, its wrapper classes and the
# screen device context they draw on, over the root window or, while a
# compositing manager runs, an overlay window.
list(APPEND PLATFORM_SOURCES
  compositor_watch.cpp
  gdiplus_api.cpp
  gdiplus_objects.cpp
  overlay_window.cpp
  rectangle_outline.cpp
  root_picture_surface.cpp
  screen_dc.cpp
  screen_overlay.cpp
  xrender_fill.cpp
)
