// SPDX-License-Identifier: MIT
#include "platform/host/pictures/picture43.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/host_port.h"

namespace pc::host {

// Scales the visible screen to a 4:3 picture of colour numbers and writes such a picture as a PNG.
// leastScaleFor picks a size, takePicture43 fills the caller's Picture43 by repeating or skipping
// whole pixels, without blending, and writeIndexedPng hands the result to encode. They share no
// state, so one Picture43 can be filled again and again, reusing its buffer.
int leastScaleFor(int width, int height) {
  // 720 x 348 needs 3, since 2 gives only 640 columns; 320 x 200 would fit at 1 but is raised to 2
  // below.
  int scale = 1;
  while (scale < 16 && (320 * scale < width || 240 * scale < height)) ++scale;
  return std::max(scale, 2);
}

void takePicture43(const Video& video, int scale, Picture43& out) {
  scale = std::clamp(scale, 1, 16);
  const ModeInfo& info = video.info();
  out.mode = info.mode;
  out.screenWidth = info.width;
  out.screenHeight = info.height;
  out.width = 320 * scale;
  out.height = 240 * scale;
  out.indices.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int i = 0; i < 16; ++i)
    out.palette[static_cast<std::size_t>(i)] = HostPort::colourOf(video, i);
  const int w = std::max(info.width, 1), h = std::max(info.height, 1);
  std::vector<std::uint8_t> screenRow(static_cast<std::size_t>(w));
  // Worked out once for all rows. With 640 columns shown on 960, x = 959 maps to 639; the result
  // stays below w, so no row is read past its end.
  std::vector<int> columnOf(static_cast<std::size_t>(out.width));
  for (int x = 0; x < out.width; ++x)
    columnOf[static_cast<std::size_t>(x)] =
        static_cast<int>(static_cast<long long>(x) * w / out.width);
  int lastY = -1;
  for (int y = 0; y < out.height; ++y) {
    std::uint8_t* row =
        out.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
    const int sy = static_cast<int>(static_cast<long long>(y) * h / out.height);
    // The same source row as the line above, so that line is copied. lastY starts at -1, so the
    // first row, which has none above it, is drawn in full.
    if (sy == lastY) {
      std::copy_n(row - out.width, out.width, row);
      continue;
    }
    lastY = sy;
    const std::uint8_t* source = HostPort::graphicsRow(video, sy);
    // Without a ready row of pixels, the row is rendered into screenRow instead.
    if (source == nullptr) {
      HostPort::renderIndexRow(video, sy, screenRow.data());
      source = screenRow.data();
    }
    for (int x = 0; x < out.width; ++x) row[x] = source[columnOf[static_cast<std::size_t>(x)]] & 15;
  }
}

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives in this frame.
bool encode(const Picture43& p, std::FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    const Rgb& c = p.palette[static_cast<std::size_t>(i)];
    palette[i] = png_color{c.r, c.g, c.b};
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  char comment[96];
  std::snprintf(comment, sizeof comment, "screen mode %d, %d x %d pixels, shown at 4:3", p.mode,
                p.screenWidth, p.screenHeight);
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<png_charp>("Comment");
  text.text = comment;
  // Set before png_write_info, so that the comment goes out ahead of the picture data.
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y)
    png_write_row(
        png, p.indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writeIndexedPng(const Picture43& picture, const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return false;
  const bool encoded = encode(picture, f);
  // Closed whether or not the encoding worked. fclose also flushes, so its failure counts as a
  // failed write and the partial file is removed.
  const bool closed = std::fclose(f) == 0;
  if (encoded && closed) return true;
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return false;
}

}  // namespace pc::host
