#include "tests/support/png_image.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& what) {
  throw std::runtime_error(path.string() + ": " + what);
}

}  // namespace

// libpng's simplified interface converts every colour type and bit depth to 8-bit RGB for us
// and reports errors through the control structure instead of longjmp.
RgbImage ReadPng(const std::filesystem::path& path) {
  png_image control;
  std::memset(&control, 0, sizeof control);
  control.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&control, path.c_str())) {
    std::string why = control.message;
    png_image_free(&control);
    Fail(path, "cannot read PNG (" + why + ")");
  }
  control.format = PNG_FORMAT_RGB;
  RgbImage image(static_cast<int>(control.width), static_cast<int>(control.height));
  if (!png_image_finish_read(&control, nullptr, image.rgb.data(), 0, nullptr)) {
    std::string why = control.message;
    png_image_free(&control);
    Fail(path, "damaged PNG (" + why + ")");
  }
  return image;
}

void WritePng(const std::filesystem::path& path, const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
    Fail(path, "picture has no pixels or a wrong buffer size");
  png_image control;
  std::memset(&control, 0, sizeof control);
  control.version = PNG_IMAGE_VERSION;
  control.width = static_cast<png_uint_32>(image.width);
  control.height = static_cast<png_uint_32>(image.height);
  control.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&control, path.c_str(), 0, image.rgb.data(), 0, nullptr)) {
    std::string why = control.message;
    png_image_free(&control);
    Fail(path, "cannot write PNG (" + why + ")");
  }
}

}  // namespace testsupport
