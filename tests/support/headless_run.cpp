// SPDX-License-Identifier: MIT
#include "tests/support/headless_run.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/host/cli.h"
#include "platform/host_port.h"

namespace support {

// ---- files ---------------------------------------------------------------------------------

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so it gets a writable copy that ends in a null byte;
  // path_ is then taken from the changed buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "brakemoor-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure there instead of throwing, which a destructor
  // must not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, std::string_view contents) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // This also catches a failed open, because a stream that could not open stays failed through
  // write().
  if (!out) throw std::runtime_error("cannot write " + (path_ / name).string());
}

std::string TempDir::read(const std::string& name) const { return readFile(path_ / name); }

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // For a file that did not open this inserts nothing and only marks s as failed; str() still
  // works and gives "". A missing file and an empty one therefore look the same.
  s << in.rdbuf();
  return s.str();
}

// ---- screens -------------------------------------------------------------------------------

Screen capture(const pc::Video& video) {
  Screen s;
  s.info = video.info();
  for (int r = 1; r <= s.info.rows; ++r) {
    std::string row;
    for (int c = 1; c <= s.info.columns; ++c) {
      row.push_back(static_cast<char>(video.charAtVisible(r, c) & 0xFF));
      // Attributes go into one flat list in the same order as the cells are visited; attrAt()
      // relies on that for its index.
      s.attributes.push_back(video.attrAtVisible(r, c));
    }
    s.rows.push_back(std::move(row));
  }
  const auto width = static_cast<std::size_t>(s.info.width);
  // The whole picture is sized first, because renderIndexRow is handed a bare pointer to the start
  // of each row.
  s.pixels.resize(width * static_cast<std::size_t>(s.info.height));
  for (int y = 0; y < s.info.height; ++y) {
    pc::HostPort::renderIndexRow(video, y, s.pixels.data() + static_cast<std::size_t>(y) * width);
  }
  s.cursorRow = video.cursorRow();
  s.cursorColumn = video.cursorColumn();
  s.cursorVisible = video.cursorVisible();
  s.border = video.border();
  return s;
}

int Screen::charAt(int row, int column) const {
  // Without the cast a code above 127 could come out negative where char is signed: DBh would be
  // -37 instead of 219.
  return static_cast<unsigned char>(
      rows.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1)));
}

int Screen::attrAt(int row, int column) const {
  // The list is flat, so a wrong column would silently land in another row: on 80 columns, (1, 81)
  // has index 80, which is (2, 1). A wrong row falls outside the list, and at() throws.
  if (column < 1 || column > info.columns) throw std::out_of_range("column");
  return attributes.at(static_cast<std::size_t>((row - 1) * info.columns + (column - 1)));
}

int Screen::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= info.width || y >= info.height) return -1;
  return pixels[static_cast<std::size_t>(y * info.width + x)];
}

// Row 0 becomes a huge index when converted to an unsigned type, so at() throws for it as for a
// row past the end.
const std::string& Screen::row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }

std::string Screen::trimmedRow(int r) const {
  // Cells with code 0 are trimmed like spaces; those further left stay in the text.
  std::string s = row(r);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string Screen::text() const {
  std::string out;
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
    if (r > 1) out += '\n';
    out += trimmedRow(r);
  }
  return out;
}

// Found rows count from 1, so row 0 can only mean that nothing was found.
bool Screen::contains(std::string_view cp437Text) const { return find(cp437Text).first != 0; }

std::pair<int, int> Screen::find(std::string_view cp437Text) const {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Each row is searched by itself, from the top, so a text that wraps onto the next row is not
    // found. The byte offset plus 1 is the column.
    std::size_t at = rows[r].find(cp437Text);
    if (at != std::string::npos) return {static_cast<int>(r + 1), static_cast<int>(at + 1)};
  }
  return {0, 0};
}

std::size_t Screen::countPixels(int colour) const {
  return static_cast<std::size_t>(
      std::count(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(colour)));
}

// ---- runs ----------------------------------------------------------------------------------

HeadlessRun::HeadlessRun() = default;
HeadlessRun::~HeadlessRun() = default;

namespace {
std::string number(double v) {
  std::ostringstream s;
  // Seventeen significant digits are enough for a double to read back as the same value, so the
  // event keeps its exact time; 0.1 becomes 0.10000000000000001.
  s.precision(17);
  s << v;
  return s.str();
}
}  // namespace

HeadlessRun& HeadlessRun::key(double seconds, const std::string& name) {
  // Nothing is sent yet: the line waits in lines_ until run() sorts it and has it parsed as event
  // file text.
  lines_.emplace_back(seconds, "key " + name);
  return *this;
}
HeadlessRun& HeadlessRun::type(double seconds, const std::string& text) {
  lines_.emplace_back(seconds, "text " + text);
  return *this;
}
HeadlessRun& HeadlessRun::mouse(double seconds, int x, int y) {
  lines_.emplace_back(seconds, "mouse " + std::to_string(x) + " " + std::to_string(y));
  return *this;
}
HeadlessRun& HeadlessRun::click(double seconds, const std::string& button) {
  lines_.emplace_back(seconds, "click " + button);
  return *this;
}
HeadlessRun& HeadlessRun::snapshot(double seconds, const std::string& name) {
  lines_.emplace_back(seconds, "snapshot " + name);
  return *this;
}
HeadlessRun& HeadlessRun::quit(double seconds) {
  lines_.emplace_back(seconds, "quit");
  return *this;
}
HeadlessRun& HeadlessRun::at(double seconds, std::function<void(pc::Pc&)> callback) {
  callbacks_.push_back({seconds, std::move(callback)});
  return *this;
}
HeadlessRun& HeadlessRun::capture(double seconds, const std::string& name) {
  // The qualified name is needed, as the member capture() hides the free function here. A later
  // capture under the same name replaces the earlier one.
  return at(seconds, [this, name](pc::Pc& p) { shots_[name] = support::capture(p); });
}

int HeadlessRun::run(const pc::host::ProgramMain& main) {
  pc::headless::HeadlessOptions ho;
  {
    std::istringstream in(events);
    ho.events = pc::headless::parseEvents(in, "events");
  }
  // Stable, so lines for the same moment keep the order of the calls: key(2, "A"), key(1, "B"),
  // key(2, "C") gives B, A, C.
  std::stable_sort(lines_.begin(), lines_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string generated;
  for (const auto& [seconds, line] : lines_) generated += number(seconds) + " " + line + "\n";
  {
    std::istringstream in(generated);
    // These go after the events of the text in `events`; the two lists are not sorted together
    // here.
    for (auto& ev : pc::headless::parseEvents(in, "fixture events"))
      ho.events.push_back(std::move(ev));
  }
  ho.snapshotDirectory = dir.path();
  ho.untilSeconds = until;
  if (tones) ho.tonesFile = dir / "tones.txt";

  // The previous run's Pc was built on the previous host, so it must go before the next line
  // destroys that host.
  pc_.reset();
  host_ = std::make_unique<pc::headless::HeadlessHost>(std::move(ho));
  // The callbacks are copied and lines_ is left as it is, so a second run() plays the same input
  // again.
  for (auto& c : callbacks_) host_->at(c.seconds, c.callback);

  pc::PcOptions po;
  po.profile = machine.empty() ? pc::Profile{} : pc::parseProfile(machine);
  po.commandTail = tail;
  po.startSecondsOfDay = startSecondsOfDay;
  po.startDate = date;
  po.passesPerSecond = passesPerSecond;
  po.kiosk = kiosk;
  po.currentDirectory = dir.path();
  po.dataExport = dataExport;
  pc_ = std::make_unique<pc::Pc>(*host_, po);

  errors.clear();
  try {
    main(*pc_);
    exitCode = 0;
  } catch (const pc::Halt& halt) {
    // Halt is how a program ends early with a code of its own, so it leaves `errors` empty.
    exitCode = halt.exitCode;
  } catch (const std::exception& e) {
    errors = std::string("internal error: ") + e.what();
    exitCode = 70;
  }
  // A host failure leaves the exit code as it is, so a test that looks only at the code would miss
  // it. The text is added behind an internal error, if there was one.
  if (!host_->failure().empty()) errors += host_->failure();
  host_->finish();
  return exitCode;
}

pc::Pc& HeadlessRun::pc() {
  if (!pc_) throw std::logic_error("HeadlessRun::pc() before run()");
  // The reference holds until the next run() or the end of the fixture, as run() replaces the Pc.
  return *pc_;
}

pc::headless::HeadlessHost& HeadlessRun::host() {
  if (!host_) throw std::logic_error("HeadlessRun::host() before run()");
  return *host_;
}

double HeadlessRun::endSeconds() { return host().now(); }

Screen HeadlessRun::screen() const {
  if (!pc_) throw std::logic_error("HeadlessRun::screen() before run()");
  // A fresh copy on each call, so it shows what was done to the Pc after run(); shot() returns the
  // copy made at its moment.
  return support::capture(*pc_);
}

const Screen& HeadlessRun::shot(const std::string& name) const {
  auto it = shots_.find(name);
  if (it == shots_.end()) throw std::out_of_range("no screen captured as '" + name + "'");
  return it->second;
}

bool HeadlessRun::hasShot(const std::string& name) const { return shots_.count(name) != 0; }

void pushKey(pc::Pc& pc, const std::string& name) {
  auto k = pc::keyFromName(name);
  if (!k) throw std::invalid_argument("unknown key name '" + name + "'");
  pc::HostPort::push(pc.keyboard(), *k);
}

void pushText(pc::Pc& pc, const std::string& text) {
  for (char c : text) pc::HostPort::push(pc.keyboard(), pc::keyForChar(c));
}

CliResult runCli(const std::vector<std::string>& args, const pc::host::ProgramMain& main,
                 const std::string& programName) {
  CliResult result;
  std::ostringstream out, err;
  // Unless the test names a settings file itself, the settings of whoever runs the tests are
  // never read.
  const bool noSettingsNamed = std::getenv("BRAKEMOOR_CONFIG") == nullptr;
  if (noSettingsNamed) ::setenv("BRAKEMOOR_CONFIG", "none", 1);
  result.exitCode = pc::host::runProgram(
      args, pc::host::ProgramInfo{programName, "9.9", "a test program", ""}, main, out, err);
  // Removed only if it was set here: a file named by the test stays named, and the next runCli()
  // finds the environment as this one did.
  if (noSettingsNamed) ::unsetenv("BRAKEMOOR_CONFIG");
  result.out = out.str();
  result.err = err.str();
  return result;
}

// ---- PNG -----------------------------------------------------------------------------------

namespace {

// What readPng(), decodePng() and the libpng error handler share. readPng() owns the file and the
// image, and the message is a plain array so that it can be filled just before a longjmp.
struct PngRead {
  std::FILE* file = nullptr;
  PngImage* image = nullptr;
  char message[200] = {};
};

void pngReadError(png_structp png, png_const_charp message) {
  auto* r = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", message);
  // A libpng error handler must not return. This jumps to the setjmp in decodePng(), after the
  // message was copied, cut to 199 characters if longer.
  png_longjmp(png, 1);
}

// Only trivially destructible objects live in this frame (libpng errors longjmp here).
bool decodePng(PngRead* r) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r, pngReadError, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // The first pass gets 0 and goes on; a libpng error in any later call comes back here with 1. It
  // has to stand before the first read, or the handler would have nowhere to jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, r->file);
  png_read_info(png, info);
  r->image->width = static_cast<int>(png_get_image_width(png, info));
  r->image->height = static_cast<int>(png_get_image_height(png, info));
  r->image->bitDepth = png_get_bit_depth(png, info);
  r->image->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (!r->image->indexed) {
    // libpng sees no error in such a file, so the message is written here for readPng() to throw.
    std::snprintf(r->message, sizeof r->message, "not an indexed PNG");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  for (int i = 0; i < count; ++i)
    r->image->palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
  // Spreads packed pixels to one byte each; otherwise a row of 640 four-bit pixels would arrive as
  // 320 bytes with two colour numbers in each. bitDepth keeps the file's own value.
  if (r->image->bitDepth < 8) png_set_packing(png);
  // Has to follow the packing request and come before the first row, as it puts the requested
  // conversion into effect.
  png_read_update_info(png, info);
  const auto width = static_cast<std::size_t>(r->image->width);
  r->image->indices.resize(width * static_cast<std::size_t>(r->image->height));
  for (int y = 0; y < r->image->height; ++y) {
    png_read_row(png, r->image->indices.data() + static_cast<std::size_t>(y) * width, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PngImage readPng(const std::filesystem::path& path) {
  PngImage image;
  PngRead r;
  r.image = &image;
  r.file = std::fopen(path.string().c_str(), "rb");
  if (r.file == nullptr) throw std::runtime_error("cannot open " + path.string());
  bool ok = decodePng(&r);
  // Closed before the result is looked at, so the throw below leaves no open file.
  std::fclose(r.file);
  if (!ok) throw std::runtime_error("cannot read PNG " + path.string() + ": " + r.message);
  return image;
}

}  // namespace support
