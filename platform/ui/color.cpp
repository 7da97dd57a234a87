#include "platform/ui/color.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// The desktop's palette, chosen once here. Button face is the light neutral
// grey (240, 240, 240) that current desktop themes use for dialog surfaces;
// window text is a near-black (32, 32, 32), which reads as black, keeps
// anti-aliased edges soft on that grey and stays distinct from pure black
// drawn over the window.
std::uint32_t SystemColorRGB(int index) {
  switch (index) {
    case 0:  // scroll bar track
      return 0xE6E6E6;
    case 5:  // window background
      return 0xFFFFFF;
    case 8:   // window text
    case 18:  // button text
      return 0x202020;
    case 15:  // button face
      return 0xF0F0F0;
    case 16:  // button shadow
      return 0xA0A0A0;
    case 20:  // button highlight
      return 0xFFFFFF;
    default:
      return 0x000000;
  }
}

constexpr std::array<std::pair<const char*, TColor>, 23> kNamedColors{{
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clScrollBar", clScrollBar},
    {"clWindow", clWindow},
    {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText},
    {"clBtnHighlight", clBtnHighlight},
}};

}  // namespace

std::uint32_t ColorToRGB(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  if ((bits & 0x80000000u) != 0)
    return SystemColorRGB(static_cast<int>(bits & 0xFF));
  const std::uint32_t red = bits & 0xFF;
  const std::uint32_t green = (bits >> 8) & 0xFF;
  const std::uint32_t blue = (bits >> 16) & 0xFF;
  return (red << 16) | (green << 8) | blue;
}

std::optional<TColor> ColorFromIdentifier(const std::string& name) {
  for (const auto& [identifier, color] : kNamedColors) {
    if (name == identifier)
      return color;
  }
  return std::nullopt;
}

}  // namespace platform
