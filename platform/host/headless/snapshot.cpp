// SPDX-License-Identifier: MIT
#include "platform/host/headless/snapshot.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/cp437.h"
#include "platform/host_port.h"
#include "platform/pc.h"

namespace pc::headless {

namespace {

// Turns the state of a Video into text, attribute, JSON and indexed PNG forms, and saves them side
// by side under one name. The text forms walk the visible grid cell by cell, while the picture
// goes from index rows through a palette into libpng, whose output a callback collects in memory.
// writeSnapshot drives the rest: it checks the name, makes the folder, then builds and writes one
// form after another. No state outlives a call, and failures surface as std::runtime_error.
struct PngSink {
  std::vector<std::uint8_t>* bytes;
};

// libpng calls this with each finished piece of output, and the pieces are appended in order. An
// exception must not unwind through libpng's C frames, so a failed insert is turned into
// png_error, which ends in encodePng's setjmp branch.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->bytes->insert(sink->bytes->end(), data, data + length);
  } catch (...) {
    png_error(png, "out of memory");
  }
}

void pngFlush(png_structp) {}

// Encodes an 8-bit indexed picture. Only trivially destructible objects live in this frame,
// because libpng reports errors by longjmp back to the setjmp below.
bool encodePng(const std::uint8_t* indices, int width, int height, const png_color* palette,
               int paletteSize, PngSink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Set only once both structs exist, so this branch can free both. Neither pointer is assigned
  // between here and a jump, so their values are still defined after it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, pngWrite, pngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, paletteSize);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

char hexDigit(int v) { return "0123456789ABCDEF"[v & 15]; }

// A failed open skips the write, and close comes before the last test because it flushes the
// buffer: a disk that fills up late is still reported. An existing file is replaced.
void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (out) out.close();
  if (!out) throw std::runtime_error("cannot write snapshot file " + path.string());
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  writeFile(path, text.data(), text.size());
}

}  // namespace

std::string snapshotText(const Video& video) {
  const ModeInfo& info = video.info();
  std::string out;
  for (int row = 1; row <= info.rows; ++row) {
    std::string cells;
    cells.reserve(static_cast<std::size_t>(info.columns));
    for (int column = 1; column <= info.columns; ++column) {
      int code = video.charAtVisible(row, column) & 0xFF;
      // Code 0 shows as a blank, like the screen does.
      cells.push_back(static_cast<char>(code == 0 ? 32 : code));
    }
    // Converted a whole row at a time. Codes above 127 become several bytes, so the lines are
    // equal in characters but not in bytes.
    out += cp437ToUtf8(cells);
    out += '\n';
  }
  return out;
}

std::string snapshotAttributes(const Video& video) {
  const ModeInfo& info = video.info();
  std::string out;
  // Two digits per cell and a line end per row: 25 rows of 80 columns take 25 x 161 = 4025 bytes.
  out.reserve(static_cast<std::size_t>(info.rows * (info.columns * 2 + 1)));
  for (int row = 1; row <= info.rows; ++row) {
    for (int column = 1; column <= info.columns; ++column) {
      int attr = video.attrAtVisible(row, column) & 0xFF;
      out += hexDigit(attr >> 4);
      out += hexDigit(attr);
    }
    out += '\n';
  }
  return out;
}

std::string snapshotJson(const Video& video) {
  const ModeInfo& info = video.info();
  // Each field ends in a comma, so something must follow the last one: the cursor object does,
  // without a comma of its own.
  auto field = [](const char* name, int value) {
    return std::string("  \"") + name + "\": " + std::to_string(value) + ",\n";
  };
  std::string out = "{\n";
  out += field("mode", info.mode);
  out += field("columns", info.columns);
  out += field("rows", info.rows);
  out += field("width", info.width);
  out += field("height", info.height);
  out += field("page", video.visualPage());
  out += field("border", video.border());
  out += "  \"cursor\": {\"row\": " + std::to_string(video.cursorRow()) +
         ", \"column\": " + std::to_string(video.cursorColumn()) +
         ", \"visible\": " + (video.cursorVisible() ? "true" : "false") + "}\n}\n";
  return out;
}

std::vector<std::uint8_t> snapshotIndices(const Video& video) {
  const ModeInfo& info = video.info();
  // A negative size would turn into a huge unsigned number; here it becomes 0 and the picture is
  // empty.
  const auto width = static_cast<std::size_t>(std::max(info.width, 0));
  const auto height = static_cast<std::size_t>(std::max(info.height, 0));
  std::vector<std::uint8_t> indices(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    HostPort::renderIndexRow(video, static_cast<int>(y), indices.data() + y * width);
  }
  return indices;
}

std::vector<std::uint8_t> snapshotPng(const Video& video) {
  const ModeInfo& info = video.info();
  std::vector<std::uint8_t> indices = snapshotIndices(video);
  // The palette covers every colour number of the mode, and any index the picture holds.
  int highest = indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end());
  // A pixel's index must have a palette entry: with info.colours 4 and a highest index of 5 the
  // palette gets 6 entries. The clamp keeps to the 1 to 256 entries that a PNG palette may have.
  int paletteSize = std::clamp(std::max(info.colours, highest + 1), 1, 256);
  std::vector<png_color> palette(static_cast<std::size_t>(paletteSize));
  for (int i = 0; i < paletteSize; ++i) {
    Rgb rgb = HostPort::colourOf(video, i);
    palette[static_cast<std::size_t>(i)] = png_color{rgb.r, rgb.g, rgb.b};
  }
  std::vector<std::uint8_t> bytes;
  PngSink sink{&bytes};
  if (info.width <= 0 || info.height <= 0 ||
      !encodePng(indices.data(), info.width, info.height, palette.data(), paletteSize, &sink)) {
    throw std::runtime_error("cannot encode the snapshot picture");
  }
  return bytes;
}

void writeSnapshot(const Video& video, const std::filesystem::path& directory,
                   const std::string& name) {
  // Tested before anything is created, because the name becomes part of four paths.
  if (!validSnapshotName(name)) throw std::runtime_error("bad snapshot name '" + name + "'");
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) {
    throw std::runtime_error("cannot create snapshot folder " + directory.string() + ": " +
                             ec.message());
  }
  writeFile(directory / (name + ".txt"), snapshotText(video));
  writeFile(directory / (name + ".attr"), snapshotAttributes(video));
  // Encoded in full before the .png is opened, so a picture that cannot be encoded leaves no
  // partial .png; the .txt and .attr written above stay.
  std::vector<std::uint8_t> png = snapshotPng(video);
  writeFile(directory / (name + ".png"), png.data(), png.size());
  writeFile(directory / (name + ".json"), snapshotJson(video));
}

void writeSnapshot(const Pc& pc, const std::filesystem::path& directory, const std::string& name) {
  writeSnapshot(pc.video(), directory, name);
}

}  // namespace pc::headless
