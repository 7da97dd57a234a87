#pragma once

// Resources compiled into the executable and registered by name before main
// runs (static registration objects). Names are case-insensitive.
//
// Form resources are the text that describes a form and its components (see
// form_text.h); hoverpulse_add_form_resource() in ui.cmake turns a file into
// one.
//
// Icon resources are palette images: up to 16 colours and one 4-bit palette
// index per pixel, written as text so that the image can be read in the
// source. `palette` holds 0xAARRGGBB colours (alpha 0 is fully transparent);
// `rows` holds `height` strings, top row first, each of `width` hexadecimal
// digits, a digit being the palette index of one pixel, left to right:
//
//   const platform::IconResourceRegistration kMainIcon("MAINICON", {
//       .width = 32, .height = 32,
//       .palette = {0x00000000, 0xFF000000, ...},
//       .rows = {"00000111111...", ...}});

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

void RegisterFormResource(const std::string& name, std::string_view text);
std::optional<std::string_view> FindFormResource(const std::string& name);

struct PaletteIcon {
  int width = 32;
  int height = 32;
  std::array<std::uint32_t, 16> palette{};
  std::vector<std::string> rows;
};

void RegisterIconResource(const std::string& name, PaletteIcon icon);
const PaletteIcon* FindIconResource(const std::string& name);

// The icon as width * height 0xAARRGGBB pixels, top row first. Throws
// std::invalid_argument when the rows do not match the size or hold a
// character that is not a hexadecimal digit.
std::vector<std::uint32_t> IconPixels(const PaletteIcon& icon);

struct FormResourceRegistration {
  FormResourceRegistration(const std::string& name, std::string_view text) {
    RegisterFormResource(name, text);
  }
};

struct IconResourceRegistration {
  IconResourceRegistration(const std::string& name, PaletteIcon icon) {
    RegisterIconResource(name, std::move(icon));
  }
};

}  // namespace platform
