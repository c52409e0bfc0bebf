// Encoding time of a 1920 x 1080 screen picture: the project's GIF writer (pixels one by one through
// the pixel source) against giflib's encoder (pixels a row at a time) on the same pixels.
#include "gif_writer.h"

#include <gif_lib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Each value is an index into the colour table from PaletteTable(), and is stored as is in the
// screen bytes.
enum : std::uint8_t { kBlack = 0, kBlue = 1, kRed = 4, kLightGray = 7, kDarkGray = 8, kLightRed = 12, kWhite = 15 };

// A plot window: white ground, a light grid, framed axes with tick marks, two curves of data points
// and a fitted line, and lines of 8 x 14 glyphs standing in for the text around it.
std::vector<std::uint8_t> MakeScreen() {
  // One byte per pixel, row after row: pixel (x, y) lies at y * 1920 + x, the layout both
  // encoders' callers rely on.
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(kWidth) * kHeight, kWhite);
  // Drops points outside the picture and overwrites what is there, so the drawing order below
  // decides which colour shows.
  auto put = [&screen](int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) screen[static_cast<std::size_t>(y) * kWidth + x] = colour;
  };
  const int left = 120, right = 1800, top = 80, bottom = 900;
  for (int x = left; x <= right; x += 60)
    for (int y = top; y <= bottom; y += 2) put(x, y, kLightGray);
  for (int y = top; y <= bottom; y += 41)
    for (int x = left; x <= right; x += 2) put(x, y, kLightGray);
  for (int x = left; x <= right; ++x) {
    put(x, top, kBlack);
    put(x, bottom, kBlack);
  }
  for (int y = top; y <= bottom; ++y) {
    put(left, y, kBlack);
    put(right, y, kBlack);
  }
  for (int x = left; x <= right; x += 30)
    for (int d = 1; d <= 8; ++d) put(x, bottom - d, kBlack);

  // An eclipse-like dip: data points scattered about the curve, the fitted curve drawn through.
  std::uint32_t noise = 12345;
  auto next = [&noise] {
    noise = noise * 1664525u + 1013904223u;
    return static_cast<int>(noise >> 24) - 128;
  };
  // Rows count downwards, so the peak is a dip on screen: row 300 far from the middle, row 650 at
  // t = 0.5. The second curve, scaled by 0.6 and moved by 380, runs from row 560 to 770.
  auto curve = [](double t) { return 300.0 + 350.0 * std::exp(-std::pow((t - 0.5) / 0.08, 2.0)); };
  for (int x = left + 1; x < right; x += 3) {
    const double t = double(x - left) / (right - left);
    const int y = static_cast<int>(curve(t)) + next() / 16;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) put(x + dx, y + dy, kBlue);
    const int y2 = static_cast<int>(curve(t) * 0.6 + 380.0) + next() / 20;
    put(x, y2, kRed);
    put(x + 1, y2, kRed);
  }
  // Drawn after the markers so that the line lies over them.
  for (int x = left + 1; x < right; ++x) {
    const double t = double(x - left) / (right - left);
    put(x, static_cast<int>(curve(t)), kLightRed);
  }

  // Each glyph a fixed pseudo-random 8 x 14 bit pattern, some words in colour.
  // Text: a title line above the plot and eight lines below it.
  for (int line = 0; line < 9; ++line) {
    // Title at row 30, the others from 930 to 1042 in steps of 16; the last inked row is 1042 + 12
    // = 1054, still inside the picture.
    const int y0 = line == 0 ? 30 : 914 + line * 16;
    for (int column = 0; column < 200; ++column) {
      if ((column * 7 + line * 3) % 11 == 0) continue;  // a space
      // Unsigned arithmetic wraps, and % 64 leaves at most 64 different glyphs, so patterns recur
      // as letters do in text.
      const std::uint32_t glyph = static_cast<std::uint32_t>((column * 2654435761u) ^ (line * 40503u)) % 64;
      const std::uint8_t ink = (column / 20) % 5 == 2 ? kBlue : (line == 0 ? kDarkGray : kBlack);
      // Bit 3 of the sum decides the ink: glyph 0 at gy 2, gx 1 gives 62 + 17 = 79, 79 >> 3 = 9,
      // odd, so drawn. The outermost rows and columns of the cell stay blank.
      for (int gy = 1; gy < 13; ++gy)
        for (int gx = 1; gx < 7; ++gx)
          if (((glyph * 7919u + gy * 31u + gx * 17u) >> 3) & 1u) put(8 + column * 9 + gx, y0 + gy, ink);
    }
  }
  return screen;
}

// Built once, on the first call, and kept until the program ends, so both benchmarks read
// identical pixels and may hold references to them.
const std::vector<std::uint8_t>& Screen() {
  static const std::vector<std::uint8_t> screen = MakeScreen();
  return screen;
}

GifColourTable PaletteTable() {
  static constexpr std::uint8_t kBase[16][3] = {
      {0, 0, 0},    {0, 0, 40},   {0, 40, 0},   {0, 40, 40},  {40, 7, 7},   {40, 0, 40},
      {40, 30, 0},  {49, 49, 49}, {26, 26, 26}, {0, 0, 63},   {9, 63, 9},   {0, 63, 63},
      {63, 10, 10}, {44, 0, 63},  {63, 63, 18}, {63, 63, 63}};
  GifColourTable table{};
  // The 16 base colours repeat through all 256 entries. Components must stay below 64 to fit a
  // byte after the factor 4; 63 becomes only 252, hence the separate full white below.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) table[i][c] = static_cast<std::uint8_t>(kBase[i % 16][c] * 4);
  table[kWhite] = {255, 255, 255};
  return table;
}

fs::path OutputFile(const char* name) {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / "eclipsefit-gif-bench";
    fs::create_directories(d);
    return d;
  }();
  return dir / name;
}

void BM_WriteGifFile(benchmark::State& state) {
  const std::vector<std::uint8_t>& screen = Screen();
  SetGifColourTable(PaletteTable());
  // The source captures a reference, which stays valid because Screen() returns a static object.
  SetGifPixelSource([&screen](int x, int y) { return screen[static_cast<std::size_t>(y) * kWidth + x]; });
  const fs::path file = OutputFile("eclipsefit.gif");
  for (auto _ : state) WriteGifFile(file.string(), 0, 0, kWidth - 1, kHeight - 1);
  // Read after the loop, since the file must have been written first.
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void EncodeWithGiflib(const fs::path& file, const std::vector<std::uint8_t>& screen, const GifColourTable& table) {
  int error = 0;
  // false lets giflib overwrite the file left by the previous iteration.
  GifFileType* gif = EGifOpenFileName(file.c_str(), false, &error);
  if (gif == nullptr) throw std::runtime_error(std::string("giflib: ") + GifErrorString(error));
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {table[i][0], table[i][1], table[i][2]};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, false);
  // The chain stops at the first failure. Without a local colour map (nullptr) the image uses the
  // screen's global one.
  bool ok = map != nullptr && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(kWidth);
  for (int y = 0; ok && y < kHeight; ++y) {
    // EGifPutLine takes a non-const row, so each line is copied out of the shared constant screen.
    std::copy_n(screen.begin() + static_cast<std::ptrdiff_t>(y) * kWidth, kWidth, row.begin());
    ok = EGifPutLine(gif, row.data(), kWidth) == GIF_OK;
  }
  // Saved now because EGifCloseFile releases gif. The close stands first in the condition below,
  // so it runs even after a failed write.
  const int lastError = gif->Error;
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
    throw std::runtime_error(std::string("giflib: ") + GifErrorString(ok ? error : lastError));
  }
}

void BM_Giflib(benchmark::State& state) {
  const std::vector<std::uint8_t>& screen = Screen();
  const GifColourTable table = PaletteTable();
  const fs::path file = OutputFile("giflib.gif");
  for (auto _ : state) EncodeWithGiflib(file, screen, table);
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * state.iterations() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_WriteGifFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
