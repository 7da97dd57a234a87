/*
 * Decodes a PNG through libpng's simplified API into one integer per pixel, turning libpng's
 * failures into exceptions while a small owner frees the decoder's state on every way out.
 */
#include "tests/support/wayland/gnome_shell_png.h"

#include <png.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace testsupport::gnome_shell {
namespace {

class PngReader {
 public:
  PngReader() { image_.version = PNG_IMAGE_VERSION; }
  ~PngReader() { png_image_free(&image_); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_image& Get() { return image_; }

 private:
  png_image image_{};
};

[[noreturn]] void Fail(const std::string& path, const png_image& image) {
  throw std::runtime_error("cannot read the screenshot " + path + ": " + image.message);
}

}  // namespace

Image ReadPng(const std::string& path, int x, int y) {
  PngReader reader;
  png_image& png = reader.Get();
  if (!png_image_begin_read_from_file(&png, path.c_str()))
    Fail(path, png);
  // Set between the two libpng calls, since both PNG_IMAGE_SIZE and the finishing read go by this
  // format: three bytes a pixel, alpha dropped.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr))
    Fail(path, png);

  Image image{x, y, static_cast<int>(png.width), static_cast<int>(png.height), {}};
  image.pixels.reserve(rgb.size() / 3);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    // Red goes highest and blue lowest: the bytes 0x12, 0x34, 0x56 become 0x123456.
    image.pixels.push_back(static_cast<std::uint32_t>(rgb[i]) << 16 |
                           static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
  }
  return image;
}

}  // namespace testsupport::gnome_shell
