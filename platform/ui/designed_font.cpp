/*
 * Adds a folder of Tahoma-metric fonts to the process's fontconfig configuration when two checks
 * pass: the folder exists, and listing the installed fonts turns up no Tahoma.
 */
#include "platform/ui/designed_font.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <system_error>

namespace platform {
namespace {

constexpr const char* kDesignedFamily = "Tahoma";
// Where Debian's fonts-wine puts its Tahoma-metric fonts.
constexpr const char* kTahomaMetricFolder = "/usr/share/wine/fonts";

}  // namespace

bool FontFamilyInstalled(const char* family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // Listing returns only fonts that match the pattern; a font match would return a substitute and
  // hide the absence.
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool installed = fonts != nullptr && fonts->nfont > 0;
  if (fonts != nullptr)
    FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return installed;
}

void MakeDesignedFontAvailable() {
  static bool done = false;
  if (done)
    return;
  // Set before the checks, so an early return also counts as the one attempt.
  done = true;
  std::error_code error;
  if (!std::filesystem::is_directory(kTahomaMetricFolder, error))
    return;
  if (FontFamilyInstalled(kDesignedFamily))
    return;
  FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(kTahomaMetricFolder));
}

}  // namespace platform
