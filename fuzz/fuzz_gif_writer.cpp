// Fuzzes the GIF writer: random sizes, pixels, colour tables (or none, for the default table) and
// offsets; every file is decoded again with giflib and compared with the input pixel by pixel, and
// its colour table entry by entry.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "gif_writer.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The sixteen base colours as six-bit triples, as the writer's default table repeats them.
constexpr std::uint8_t kBaseColours[16][3] = {
    {0, 0, 0},    {0, 0, 40},   {0, 40, 0},   {0, 40, 40},  {40, 7, 7},   {40, 0, 40},
    {40, 30, 0},  {49, 49, 49}, {26, 26, 26}, {0, 0, 63},   {9, 63, 9},   {0, 63, 63},
    {63, 10, 10}, {44, 0, 63},  {63, 63, 18}, {63, 63, 63},
};

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  int Int() {
    int v = 0;
    for (int i = 0; i < 4; ++i) v = static_cast<int>(static_cast<unsigned>(v) << 8 | Byte());
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string fileName = "/dev/shm/fuzz_gif_" + std::to_string(::getpid()) + ".gif";
  static bool tableGiven = false;  // the writer keeps a given table for good, like the program
  Reader in{data, size};

  const int width = 1 + in.Byte() % 97;
  const int height = 1 + in.Byte() % 61;
  const std::uint8_t flags = in.Byte();
  // Offsets anywhere in the int range, the rectangle kept inside it.
  int x1 = in.Int(), y1 = in.Int();
  if (x1 > INT32_MAX - width) x1 = INT32_MAX - width;
  if (y1 > INT32_MAX - height) y1 = INT32_MAX - height;
  const int x2 = x1 + width - 1, y2 = y1 + height - 1;

  static GifColourTable table;
  if ((flags & 1) != 0) {
    for (auto& entry : table)
      for (auto& channel : entry) channel = in.Byte();
    SetGifColourTable(table);
    tableGiven = true;
  }
  // Pixels: a few palette indices, so that runs and long strings occur; or the raw bytes.
  const int palette = (flags & 2) != 0 ? 256 : 1 + in.Byte() % 8;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (auto& p : pixels) p = static_cast<std::uint8_t>(in.Byte() % palette);
  SetGifPixelSource([&](int x, int y) -> std::uint8_t {
    const long long column = static_cast<long long>(x) - x1, row = static_cast<long long>(y) - y1;
    Check(column >= 0 && column < width && row >= 0 && row < height);
    return pixels[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column)];
  });

  WriteGifFile(fileName, x1, y1, x2, y2);

  int error = 0;
  GifFileType* gif = DGifOpenFileName(fileName.c_str(), &error);
  Check(gif != nullptr);
  Check(DGifSlurp(gif) == GIF_OK);
  Check(gif->SWidth == width && gif->SHeight == height && gif->ImageCount == 1);
  const SavedImage& image = gif->SavedImages[0];
  Check(image.ImageDesc.Width == width && image.ImageDesc.Height == height);
  Check(gif->SColorMap != nullptr && gif->SColorMap->ColorCount == 256);
  for (int i = 0; i < 256; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    if (tableGiven) {
      Check(c.Red == table[i][0] && c.Green == table[i][1] && c.Blue == table[i][2]);
    } else {
      Check(c.Red == kBaseColours[i % 16][0] * 4 && c.Green == kBaseColours[i % 16][1] * 4 &&
            c.Blue == kBaseColours[i % 16][2] * 4);
    }
  }
  Check(std::memcmp(image.RasterBits, pixels.data(), pixels.size()) == 0);
  DGifCloseFile(gif, &error);
  ::unlink(fileName.c_str());
  return 0;
}
