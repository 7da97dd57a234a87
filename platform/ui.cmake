# The user-interface half of the platform: controls, label, form, painting,
# scrolling, scaling, the form resource loader and the application object.
list(APPEND PLATFORM_SOURCES
  application.cpp
  canvas.cpp
  color.cpp
  control.cpp
  form.cpp
  form_class.cpp
  form_loader.cpp
  form_text.cpp
  form_window.cpp
  hover_tracker.cpp
  label.cpp
  resources.cpp
  screen_metrics.cpp
  scroll_bar.cpp
  wm_properties.cpp
  xft_font.cpp
)

# Line metrics come from the font's own tables, read through FreeType, which
# Xft is built on.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
cmake_language(DEFER CALL target_link_libraries platform PUBLIC PkgConfig::FREETYPE)

set(HOVERPULSE_EMBED_FORM_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_form_resource.cmake
    CACHE INTERNAL "Turns a form description into a compiled-in resource")

# hoverpulse_add_form_resource(target NAME file): compiles `file`, a form
# description, into `target` as the form resource NAME.
function(hoverpulse_add_form_resource target name file)
  get_filename_component(input ${file} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/form_resource_${name}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name}
            -P ${HOVERPULSE_EMBED_FORM_SCRIPT}
    DEPENDS ${input} ${HOVERPULSE_EMBED_FORM_SCRIPT}
    COMMENT "Embedding form resource ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
