// SPDX-License-Identifier: MIT
// make_icons: the package's icon set, cut from a snapshot of a program's own picture (a PNG
// the headless host wrote), for the hicolor icon theme:
//
//   make_icons SNAPSHOT.png X Y W H NAME OUTDIR
//   make_icons --screenshot SNAPSHOT.png OUT.png
//
// The rectangle X Y W H of the snapshot is scaled to squares of 48, 64, 128 and 256 pixels
// (each pixel the average of the snapshot's pixels it covers), with rounded corners, written
// as OUTDIR/SIZExSIZE/apps/NAME.png, and drawn as OUTDIR/scalable/apps/NAME.svg: the
// rectangle's pixels as runs of one colour each, over the colour most of them have. With
// --screenshot it writes the whole snapshot at 4:3, 1280 x 960, as the window shows it (each
// pixel the snapshot's pixel under it, so the picture stays crisp), for the metadata. The
// same snapshot gives byte-identical files. Exit code 0, or 1 with a one-line message.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // width x height x 4
  const unsigned char* at(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)) *
                 4];
  }
};

Image readPng(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str()))
    throw std::runtime_error(file.string() + ": " + image.message);
  image.format = PNG_FORMAT_RGBA;
  Image out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error(file.string() + ": " + why);
  }
  return out;
}

void writePng(const fs::path& file, const Image& img) {
  fs::create_directories(file.parent_path());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(img.width);
  image.height = static_cast<png_uint_32>(img.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, file.c_str(), 0, img.rgba.data(), 0, nullptr))
    throw std::runtime_error(file.string() + ": " + image.message);
}

// How much of the pixel (x, y) of a size x size icon lies inside the square with corners
// rounded by a radius of size / 8 (a 4 x 4 grid of samples).
double coverage(int x, int y, int size) {
  const double r = size / 8.0;
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      const double cx = std::clamp(px, r, size - r), cy = std::clamp(py, r, size - r);
      if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r) ++inside;
    }
  }
  return inside / 16.0;
}

// The rectangle (x0, y0, w, h) of `src` scaled to size x size: each icon pixel is the area
// weighted average of the source pixels under it.
Image scaled(const Image& src, int x0, int y0, int w, int h, int size) {
  Image out;
  out.width = out.height = size;
  out.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  const double sx = static_cast<double>(w) / size, sy = static_cast<double>(h) / size;
  for (int y = 0; y < size; ++y) {
    const double top = y0 + y * sy, bottom = top + sy;
    for (int x = 0; x < size; ++x) {
      const double left = x0 + x * sx, right = left + sx;
      double sum[3] = {0, 0, 0}, total = 0;
      for (int v = static_cast<int>(std::floor(top)); v < static_cast<int>(std::ceil(bottom));
           ++v) {
        const double wy = std::min<double>(bottom, v + 1) - std::max<double>(top, v);
        for (int u = static_cast<int>(std::floor(left)); u < static_cast<int>(std::ceil(right));
             ++u) {
          const double wx = std::min<double>(right, u + 1) - std::max<double>(left, u);
          const unsigned char* p = src.at(u, v);
          for (int c = 0; c < 3; ++c) sum[c] += wx * wy * p[c];
          total += wx * wy;
        }
      }
      unsigned char* q = &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                    static_cast<std::size_t>(x)) *
                                   4];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>(std::lround(sum[c] / total));
      q[3] = static_cast<unsigned char>(std::lround(255 * coverage(x, y, size)));
    }
  }
  return out;
}

std::string hexColour(const unsigned char* p) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p[0], p[1], p[2]);
  return buf;
}

// The rectangle as vector shapes: a rounded square of its most common colour, and for every
// other colour one path of its horizontal runs, clipped to the rounded square.
std::string svg(const Image& src, int x0, int y0, int w, int h) {
  std::map<std::string, std::string> paths;
  std::map<std::string, long> counts;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) counts[hexColour(src.at(x0 + x, y0 + y))]++;
  }
  const std::string background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      const std::string colour = hexColour(src.at(x0 + x, y0 + y));
      int run = 1;
      while (x + run < w && hexColour(src.at(x0 + x + run, y0 + y)) == colour) ++run;
      if (colour != background) {
        paths[colour] += "M" + std::to_string(x) + " " + std::to_string(y) + "h" +
                         std::to_string(run) + "v1h-" + std::to_string(run) + "z";
      }
      x += run;
    }
  }
  std::ostringstream out;
  const double r = std::min(w, h) / 8.0;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 "
      << w << " " << h << "\" preserveAspectRatio=\"none\" shape-rendering=\"crispEdges\">\n"
      << "<defs><clipPath id=\"corners\"><rect width=\"" << w << "\" height=\"" << h << "\" rx=\""
      << r << "\" ry=\"" << r << "\"/></clipPath></defs>\n"
      << "<g clip-path=\"url(#corners)\">\n"
      << "<rect width=\"" << w << "\" height=\"" << h << "\" fill=\"" << background << "\"/>\n";
  for (const auto& [colour, d] : paths)
    out << "<path fill=\"" << colour << "\" d=\"" << d << "\"/>\n";
  out << "</g>\n</svg>\n";
  return out.str();
}

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error(file.string() + ": cannot write");
}

// The whole snapshot at 4:3 on `width` x `height`, each pixel the snapshot's pixel under its
// centre.
Image at43(const Image& src, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    const int v = static_cast<int>((y + 0.5) * src.height / height);
    for (int x = 0; x < width; ++x) {
      const int u = static_cast<int>((x + 0.5) * src.width / width);
      const unsigned char* p = src.at(u, v);
      unsigned char* q = &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   4];
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
      q[3] = 255;
    }
  }
  return out;
}

int toInt(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > 100000)
    throw std::runtime_error(std::string("not a number: ") + text);
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--screenshot") {
      writePng(argv[3], at43(readPng(argv[2]), 1280, 960));
      return 0;
    }
    if (argc != 8) {
      std::fprintf(stderr,
                   "usage: make_icons SNAPSHOT.png X Y W H NAME OUTDIR\n"
                   "       make_icons --screenshot SNAPSHOT.png OUT.png\n");
      return 1;
    }
    const Image src = readPng(argv[1]);
    const int x = toInt(argv[2]), y = toInt(argv[3]), w = toInt(argv[4]), h = toInt(argv[5]);
    if (w == 0 || h == 0 || x + w > src.width || y + h > src.height)
      throw std::runtime_error("the rectangle is not inside the " + std::to_string(src.width) +
                               " x " + std::to_string(src.height) + " snapshot");
    const std::string name = argv[6];
    const fs::path dir = argv[7];
    for (int size : {48, 64, 128, 256}) {
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      writePng(dir / folder / "apps" / (name + ".png"), scaled(src, x, y, w, h, size));
    }
    writeText(dir / "scalable/apps" / (name + ".svg"), svg(src, x, y, w, h));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icons: %s\n", e.what());
    return 1;
  }
  return 0;
}
