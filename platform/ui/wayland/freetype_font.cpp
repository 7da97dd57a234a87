/*
 * Finds a font through fontconfig, opens it with FreeType and supplies line metrics, text widths
 * and glyph coverage, following Xft's choices. A Face goes from match to open file to load flags,
 * then loads glyphs on demand and caches them. FreeTypeFont keeps one Face at logical size for
 * measuring and, at a scale other than 1, a second for drawing, so layout does not depend on the
 * scale. Fonts are cached by name, height and style, with one cache per scale.
 */
#include "platform/ui/wayland/freetype_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
// Needs the two above first.
#include <fontconfig/fcfreetype.h>

#include <cmath>
#include <stdexcept>

#include "platform/ui/designed_font.h"

namespace platform {
namespace {

FT_Library Library() {
  // Started at the first call and closed at program exit. If starting throws, the static stays
  // uninitialised and the next call tries again.
  static const std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> library = [] {
    FT_Library opened = nullptr;
    if (FT_Init_FreeType(&opened) != 0)
      throw std::runtime_error("Cannot start FreeType");
    return std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)>(opened, &FT_Done_FreeType);
  }();
  return library.get();
}

using UniquePattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
using UniqueFace = std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)>;

// Reads the first value stored under `object`; a missing value or one of another type gives the
// fallback.
bool BoolOr(FcPattern* pattern, const char* object, bool fallback) {
  FcBool value = FcFalse;
  return FcPatternGetBool(pattern, object, 0, &value) == FcResultMatch ? value != FcFalse
                                                                       : fallback;
}

int IntegerOr(FcPattern* pattern, const char* object, int fallback) {
  int value = 0;
  return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

double DoubleOr(FcPattern* pattern, const char* object, double fallback) {
  double value = 0;
  return FcPatternGetDouble(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// What Xft puts into a request the user's X resources leave open.
void AddXftDefaults(FcPattern* pattern) {
  FcValue ignored;
  if (FcPatternGet(pattern, FC_ANTIALIAS, 0, &ignored) != FcResultMatch)
    FcPatternAddBool(pattern, FC_ANTIALIAS, FcTrue);
  if (FcPatternGet(pattern, FC_HINTING, 0, &ignored) != FcResultMatch)
    FcPatternAddBool(pattern, FC_HINTING, FcTrue);
  if (FcPatternGet(pattern, FC_HINT_STYLE, 0, &ignored) != FcResultMatch)
    FcPatternAddInteger(pattern, FC_HINT_STYLE, FC_HINT_FULL);
  if (FcPatternGet(pattern, FC_AUTOHINT, 0, &ignored) != FcResultMatch)
    FcPatternAddBool(pattern, FC_AUTOHINT, FcFalse);
  if (FcPatternGet(pattern, FC_RGBA, 0, &ignored) != FcResultMatch)
    FcPatternAddInteger(pattern, FC_RGBA, FC_RGBA_UNKNOWN);
}

UniquePattern MatchFont(const TFont& font, double em_pixels) {
  UniquePattern request(FcPatternCreate(), &FcPatternDestroy);
  const TFontStyles style = font.Style();
  FcPatternAddString(request.get(), FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(font.Name().c_str()));
  FcPatternAddDouble(request.get(), FC_PIXEL_SIZE, em_pixels);
  FcPatternAddInteger(request.get(), FC_WEIGHT,
                      style.Contains(TFontStyle::fsBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
  FcPatternAddInteger(request.get(), FC_SLANT,
                      style.Contains(TFontStyle::fsItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // The order decides who wins: the user's configuration comes first, AddXftDefaults adds only
  // keys still missing, and fontconfig's own defaults fill what is then left.
  FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
  AddXftDefaults(request.get());
  FcDefaultSubstitute(request.get());
  FcResult result = FcResultNoMatch;
  // Gives the closest font there is, so a family that is not installed normally yields a
  // substitute and not a null.
  UniquePattern match(FcFontMatch(nullptr, request.get(), &result), &FcPatternDestroy);
  if (!match)
    throw std::runtime_error("Cannot open font " + font.Name());
  return match;
}

UniqueFace OpenFace(FcPattern* match, const std::string& name) {
  // The string belongs to the pattern and is not freed here.
  FcChar8* file = nullptr;
  FT_Face face = nullptr;
  // FC_INDEX picks the face within a file that holds several, such as a collection.
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
      FT_New_Face(Library(), reinterpret_cast<const char*>(file), IntegerOr(match, FC_INDEX, 0),
                  &face) != 0)
    throw std::runtime_error("Cannot open font " + name);
  return UniqueFace(face, &FT_Done_Face);
}

// Xft's choice of glyph loading for what fontconfig matched.
FT_Int32 LoadFlags(FcPattern* match, bool transformed) {
  const bool antialias = BoolOr(match, FC_ANTIALIAS, true);
  FT_Int32 flags = FT_LOAD_DEFAULT;
  // Embedded bitmaps are also ruled out under a matrix because FreeType transforms outlines, not
  // bitmaps.
  if ((antialias && !BoolOr(match, FC_EMBEDDED_BITMAP, false)) || transformed)
    flags |= FT_LOAD_NO_BITMAP;
  if (!BoolOr(match, FC_HINTING, true))
    flags |= FT_LOAD_NO_HINTING;
  if (antialias) {
    const int hint_style = IntegerOr(match, FC_HINT_STYLE, FC_HINT_FULL);
    // The other hint styles keep FreeType's normal target, which is what FT_LOAD_DEFAULT stands
    // for.
    if (hint_style == FC_HINT_NONE)
      flags |= FT_LOAD_NO_HINTING;
    else if (hint_style == FC_HINT_SLIGHT)
      flags |= FT_LOAD_TARGET_LIGHT;
  } else {
    flags |= FT_LOAD_TARGET_MONO;
  }
  if (BoolOr(match, FC_AUTOHINT, false))
    flags |= FT_LOAD_FORCE_AUTOHINT;
  if (!BoolOr(match, FC_GLOBAL_ADVANCE, true))
    flags |= FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
  return flags;
}

// Applies the pattern's matrix (fontconfig's synthetic oblique); whether
// there was one other than the identity.
bool ApplyMatrix(FcPattern* match, FT_Face face) {
  FcMatrix* matrix = nullptr;
  if (FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) != FcResultMatch)
    return false;
  // FreeType takes 16.16 fixed point, where 0x10000 is 1: a slant of 0.2 becomes 13107.
  FT_Matrix transform{
      static_cast<FT_Fixed>(0x10000L * matrix->xx), static_cast<FT_Fixed>(0x10000L * matrix->xy),
      static_cast<FT_Fixed>(0x10000L * matrix->yx), static_cast<FT_Fixed>(0x10000L * matrix->yy)};
  if (transform.xx == 0x10000 && transform.xy == 0 && transform.yx == 0 && transform.yy == 0x10000)
    return false;
  // The face keeps the transform and applies it at each later glyph load, so setting it once is
  // enough.
  FT_Set_Transform(face, &transform, nullptr);
  return true;
}

void CopyCoverage(const FT_Bitmap& bitmap, FreeTypeGlyph& glyph) {
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8. The padding stays
  // 0.
  glyph.stride = (glyph.width + 3) & ~3;
  // A glyph without ink, such as a space, has no rows or columns: the buffer is empty and the
  // loops do nothing.
  glyph.coverage.assign(static_cast<std::size_t>(glyph.stride) * glyph.height, 0);
  // Scales the bitmap's own top gray to 255; with the usual 256 grays the values pass unchanged.
  const int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1;
  for (int row = 0; row < glyph.height; ++row) {
    const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::uint8_t* target = glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.stride;
    for (int column = 0; column < glyph.width; ++column) {
      // One bit per pixel, leftmost in the highest bit: column 10 is byte 1, mask 0x20.
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        target[column] = (source[column / 8] & (0x80 >> (column % 8))) != 0 ? 255 : 0;
      else
        target[column] = static_cast<std::uint8_t>(source[column] * 255 / grays);
    }
  }
}

}  // namespace

std::vector<char32_t> DecodeUtf8(const std::string& utf8) {
  std::vector<char32_t> code_points;
  const auto* next = reinterpret_cast<const FcChar8*>(utf8.data());
  int left = static_cast<int>(utf8.size());
  while (left > 0) {
    FcChar32 code_point = 0;
    const int used = FcUtf8ToUcs4(next, &code_point, left);
    // At a malformed or cut-off sequence decoding stops, and the code points before it are kept.
    if (used <= 0)
      break;
    code_points.push_back(code_point);
    next += used;
    left -= used;
  }
  return code_points;
}

// One face opened at one em size, with Xft's loading and its glyphs.
class FreeTypeFont::Face {
 public:
  Face(const TFont& font, double em_pixels)
      : match_(MatchFont(font, em_pixels)), face_(OpenFace(match_.get(), font.Name())) {
    // The matched size may differ from the one asked for, as with a font that comes in fixed sizes
    // only.
    const double pixels = DoubleOr(match_.get(), FC_PIXEL_SIZE, em_pixels);
    const double aspect = DoubleOr(match_.get(), FC_ASPECT, 1);
    // Sizes are in 1/64 pixel, so 12 pixels are passed as 768; zero resolutions mean 72 dpi, at
    // which a point is a pixel. The aspect stretches the width alone. A bitmap-only face gets its
    // first size.
    if (FT_IS_SCALABLE(face_.get()))
      FT_Set_Char_Size(face_.get(), static_cast<FT_F26Dot6>(pixels * aspect * 64),
                       static_cast<FT_F26Dot6>(pixels * 64), 0, 0);
    else if (face_->num_fixed_sizes > 0)
      FT_Select_Size(face_.get(), 0);
    // ApplyMatrix both sets the transform and tells LoadFlags whether there is one. This has to be
    // done before the first glyph is loaded.
    load_flags_ = LoadFlags(match_.get(), ApplyMatrix(match_.get(), face_.get()));
    mono_ = !BoolOr(match_.get(), FC_ANTIALIAS, true);
    embolden_ = BoolOr(match_.get(), FC_EMBOLDEN, false);
    ReadLineMetrics(pixels);
  }

  int ascent = 0;
  int descent = 0;

  std::string Family() const {
    FcChar8* family = nullptr;
    if (FcPatternGetString(match_.get(), FC_FAMILY, 0, &family) != FcResultMatch)
      return {};
    return reinterpret_cast<const char*>(family);
  }

  int Advance(char32_t code_point) const {
    // The caches go by glyph index, so characters the font lacks share the entry of index 0.
    const FT_UInt index = FcFreeTypeCharIndex(face_.get(), code_point);
    auto found = advances_.find(index);
    if (found == advances_.end())
      found = advances_.emplace(index, Load(index) ? AdvanceOfSlot() : 0).first;
    return found->second;
  }

  const FreeTypeGlyph& Glyph(char32_t code_point) const {
    const FT_UInt index = FcFreeTypeCharIndex(face_.get(), code_point);
    auto found = glyphs_.find(index);
    if (found == glyphs_.end())
      found = glyphs_.emplace(index, Render(index)).first;
    return found->second;
  }

 private:
  void ReadLineMetrics(double pixels) {
    const FT_Size_Metrics& metrics = face_->size->metrics;
    // Both are in 1/64 pixel. The descender is negative below the baseline, and shifting before
    // negating rounds it outwards: -200 becomes -4, a descent of 4.
    ascent = static_cast<int>(metrics.ascender >> 6);
    descent = static_cast<int>(-(metrics.descender >> 6));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_.get(), FT_SFNT_OS2));
    // The OS/2 table's Windows metrics replace FreeType's when they are present and not both zero.
    // In a 2048-unit em at 11 pixels, an ascent of 1900 gives 10.2, rounded to 10.
    if (os2 != nullptr && face_->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
      const double scale = pixels / face_->units_per_EM;
      ascent = static_cast<int>(std::lround(os2->usWinAscent * scale));
      descent = static_cast<int>(std::lround(os2->usWinDescent * scale));
    }
  }

  // Fills the face's single glyph slot, which the next load overwrites, so callers take what they
  // need from it straight away.
  bool Load(FT_UInt index) const {
    if (FT_Load_Glyph(face_.get(), index, load_flags_) != 0)
      return false;
    // Widens the advance along with the strokes; measuring and drawing both load through here, so
    // they agree.
    if (embolden_)
      FT_GlyphSlot_Embolden(face_->glyph);
    return true;
  }

  // Rounds 1/64 pixels to the nearest whole: 416, or 6.5 pixels, becomes 7.
  int AdvanceOfSlot() const { return static_cast<int>((face_->glyph->advance.x + 32) >> 6); }

  FreeTypeGlyph Render(FT_UInt index) const {
    FreeTypeGlyph glyph;
    if (!Load(index))
      return glyph;
    FT_GlyphSlot slot = face_->glyph;
    // Taken before rendering, so that a glyph that fails to render still moves the pen on.
    glyph.advance = AdvanceOfSlot();
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
      return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    CopyCoverage(slot->bitmap, glyph);
    return glyph;
  }

  // Declared before face_, and so initialised first: the face is opened from the file this match
  // names.
  UniquePattern match_;
  UniqueFace face_;
  FT_Int32 load_flags_ = FT_LOAD_DEFAULT;
  bool mono_ = false;
  bool embolden_ = false;
  // Filled by const methods without a lock, so a Face is for one thread at a time.
  mutable std::map<FT_UInt, FreeTypeGlyph> glyphs_;
  mutable std::map<FT_UInt, int> advances_;
};

FreeTypeFont::FreeTypeFont(const TFont& font, double scale) : scale_(scale) {
  // Has to come before the first Face, whose constructor does the font matching.
  MakeDesignedFontAvailable();
  // A negative height gives the em size directly, and 0 stands for -11.
  const int height = font.Height() == 0 ? -11 : font.Height();
  double em_pixels = std::abs(height);
  logical_ = std::make_unique<Face>(font, em_pixels);
  // A positive height is the line height: open again at the em size that gives it.
  if (height > 0 && LineHeight() != height && LineHeight() > 0) {
    // Scales the em by wanted over measured line height: a height of 16 that first measures 20
    // reopens at 16 * 16 / 20 = 12.8. This is done once, so rounding may leave a small difference.
    em_pixels = em_pixels * em_pixels / LineHeight();
    logical_ = std::make_unique<Face>(font, em_pixels);
  }
  // Uses the corrected em size, so both faces show the same font at different scales.
  if (scale != 1)
    device_ = std::make_unique<Face>(font, em_pixels * scale);
}

// Defined here because destroying the unique_ptr members needs the complete Face.
FreeTypeFont::~FreeTypeFont() = default;

int FreeTypeFont::Ascent() const {
  return logical_->ascent;
}

int FreeTypeFont::Descent() const {
  return logical_->descent;
}

int FreeTypeFont::TextWidth(const std::string& utf8) const {
  int width = 0;
  // Adds whole-pixel advances without kerning; an empty string is 0 wide.
  for (char32_t code_point : DecodeUtf8(utf8))
    width += logical_->Advance(code_point);
  return width;
}

std::string FreeTypeFont::Family() const {
  return logical_->Family();
}

const FreeTypeGlyph& FreeTypeFont::Glyph(char32_t code_point) const {
  // In device pixels when there is a device face, its advance included, whereas TextWidth stays in
  // logical ones.
  return (device_ ? *device_ : *logical_).Glyph(code_point);
}

const FreeTypeFont& FreeTypeFontCache::Get(const TFont& font) {
  const TFontStyles style = font.Style();
  // Fonts that differ in anything else share one entry, so whatever should change the glyphs must
  // be added to the key.
  Key key{font.Name(), font.Height(), style.Contains(TFontStyle::fsBold),
          style.Contains(TFontStyle::fsItalic)};
  auto& slot = fonts_[key];
  // If the constructor throws, the slot stays empty and the next call tries again.
  if (!slot)
    slot = std::make_unique<FreeTypeFont>(font, scale_);
  return *slot;
}

// FreeType is started first, so that it ends after the fonts.
FreeTypeFontCache& SharedFreeTypeFonts(double scale) {
  Library();
  static std::map<double, FreeTypeFontCache> caches;
  // Builds a cache only for a scale not seen before; scales must be exactly equal to share one.
  return caches.try_emplace(scale, scale).first->second;
}

}  // namespace platform
