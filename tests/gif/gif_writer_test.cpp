// Tests of the GIF87a writer: exact bytes for pictures whose LZW stream can be worked out by hand,
// and giflib read-backs for everything else.
#include "gif_writer.h"
#include "system_error_text.h"

#include "gif_test_support.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;

// A table unlike the default one, so that a given table is told apart from a built one.
GifColourTable RampColourTable() {
  GifColourTable table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                static_cast<std::uint8_t>((i * 37) & 0xFF)};
  }
  return table;
}

// Pixel source over a row-major picture that starts at surface position (x0, y0). Calls outside
// the picture are recorded as a failure.
GifPixelSource PictureSource(const std::vector<std::uint8_t>& pixels, int width, int height, int x0, int y0) {
  return [&pixels, width, height, x0, y0](int x, int y) -> std::uint8_t {
    const int column = x - x0;
    const int row = y - y0;
    if (column < 0 || column >= width || row < 0 || row >= height) {
      ADD_FAILURE() << "pixel source asked for (" << x << ", " << y << ") outside the picture";
      return 0;
    }
    return pixels[static_cast<std::size_t>(row) * width + column];
  };
}

void WritePicture(const fs::path& file, const std::vector<std::uint8_t>& pixels, int width, int height,
                  int x0 = 0, int y0 = 0) {
  SetGifPixelSource(PictureSource(pixels, width, height, x0, y0));
  WriteGifFile(file.string(), x0, y0, x0 + width - 1, y0 + height - 1);
}

// The whole file for one width x height image: header, the given colour table, image descriptor,
// minimum code size 8, `data` cut into sub-blocks of at most 255 bytes, terminator and trailer.
std::vector<std::uint8_t> ExpectedFile(int width, int height, const GifColourTable& table,
                                       const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
  auto word = [&out](int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  word(width);
  word(height);
  // Global colour table present (0x80), colour resolution 8 bits (7 << 4), not sorted,
  // 2^(7 + 1) = 256 table entries (7).
  out.push_back(0x80 | 0x70 | 0x07);
  out.push_back(0);  // background colour index
  out.push_back(0);  // no aspect ratio given
  for (const auto& entry : table) out.insert(out.end(), entry.begin(), entry.end());
  out.push_back(0x2C);
  word(0);
  word(0);
  word(width);
  word(height);
  out.push_back(0x00);
  out.push_back(0x08);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t count = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(count));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + count));
  }
  out.push_back(0x00);
  out.push_back(0x3B);
  return out;
}

// Packs codes of given widths the GIF way: least significant bit first, bytes filled from bit 0.
class CodePacker {
public:
  void Add(int code, int width) {
    for (int bit = 0; bit < width; ++bit) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((code >> bit) & 1) bytes_.back() |= static_cast<std::uint8_t>(1 << (used_ % 8));
      ++used_;
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

// xorshift32: a reproducible pixel stream without the standard library's distributions.
class NoiseGenerator {
public:
  explicit NoiseGenerator(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

private:
  std::uint32_t state_;
};

// ---------------------------------------------------------------------------------------------
// Exact bytes

// One pixel: clear 256, the pixel, end 257, each 9 bits, packed by hand below.
struct OnePixelCase {
  std::uint8_t pixel;
  std::vector<std::uint8_t> data;
};

class GifOnePixelTest : public ::testing::TestWithParam<OnePixelCase> {};

TEST_P(GifOnePixelTest, WholeFileMatchesHandPackedBytes) {
  const OnePixelCase& c = GetParam();
  TemporaryDirectory dir;
  const fs::path file = dir / "one.gif";
  const GifColourTable table = RampColourTable();
  SetGifColourTable(table);
  const std::vector<std::uint8_t> pixels = {c.pixel};
  WritePicture(file, pixels, 1, 1, 40, 30);

  std::vector<std::uint8_t> expected = {'G', 'I', 'F', '8', '7', 'a', 0x01, 0x00, 0x01, 0x00, 0xF7, 0x00, 0x00};
  for (const auto& entry : table) expected.insert(expected.end(), entry.begin(), entry.end());
  const std::vector<std::uint8_t> descriptor = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x08};
  expected.insert(expected.end(), descriptor.begin(), descriptor.end());
  expected.push_back(0x04);
  expected.insert(expected.end(), c.data.begin(), c.data.end());
  expected.push_back(0x00);
  expected.push_back(0x3B);

  const std::vector<std::uint8_t> actual = ReadFileBytes(file);
  ASSERT_EQ(actual.size(), 799u);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(actual[781], 0x2C) << "image descriptor must start at offset 781";
}

// Bit layout, lowest bit first: clear = 256 gives bits 0-7 zero and bit 8 set; pixel p fills bits
// 9-17; end = 257 fills bits 18-26 (bits 18 and 26 set); bits 27-31 stay zero.
//   byte 0 = bits 0-7   = 0
//   byte 1 = bits 8-15  = 1 | (p & 0x7F) << 1
//   byte 2 = bits 16-23 = (p >> 7) | 1 << 2
//   byte 3 = bits 24-31 = 1 << 2
INSTANTIATE_TEST_SUITE_P(Pixels, GifOnePixelTest,
                         ::testing::Values(OnePixelCase{0x00, {0x00, 0x01, 0x04, 0x04}},
                                           OnePixelCase{0x05, {0x00, 0x0B, 0x04, 0x04}},
                                           OnePixelCase{0x80, {0x00, 0x01, 0x05, 0x04}},
                                           OnePixelCase{0xFF, {0x00, 0xFF, 0x05, 0x04}}));

// Pixel values in which no adjacent pair occurs twice: runs of 256 steps x := x + d (mod 256) for
// d = 1, 3, 5, ...; with d odd a run meets every x once, so it yields each pair (x, x + d) once.
// LZW over such a stream never finds a string longer than one pixel, so the code for every pixel
// but the last is the pixel itself, and one new string is made per code.
std::vector<std::uint8_t> DistinctPairPixels(std::size_t count) {
  std::vector<std::uint8_t> pixels;
  unsigned x = 0;
  pixels.push_back(0);
  for (unsigned d = 1; pixels.size() < count; d += 2) {
    for (int step = 0; step < 256 && pixels.size() < count; ++step) {
      x = (x + d) & 0xFF;
      pixels.push_back(static_cast<std::uint8_t>(x));
    }
  }
  return pixels;
}

// The k-th code after a clear makes string 257 + k. A code is as wide as the largest string made
// so far needs, except that 4095 ends the table: strings 258..512 go with 9-bit codes, ..1024
// with 10, ..2048 with 11 and ..4095 with 12, which makes 3838 codes per table; after the code for
// string 4095 comes a 12-bit clear code and the count restarts.
constexpr int kCodesPerTable = 3838;
int CodeWidth(int k) {
  if (k <= 255) return 9;
  if (k <= 767) return 10;
  if (k <= 1791) return 11;
  return 12;
}

std::vector<std::uint8_t> ExpectedDataForDistinctPairs(const std::vector<std::uint8_t>& pixels) {
  CodePacker packer;
  packer.Add(kClear, 9);
  int k = 0;
  for (std::size_t i = 0; i + 1 < pixels.size(); ++i) {
    ++k;
    packer.Add(pixels[i], CodeWidth(k));
    if (k == kCodesPerTable) {
      packer.Add(kClear, 12);
      k = 0;
    }
  }
  // The last pixel and the end code make no new string; both use the width reached so far.
  packer.Add(pixels.back(), CodeWidth(k + 1));
  packer.Add(kEnd, CodeWidth(k + 1));
  return packer.bytes();
}

struct StreamCase {
  const char* name;
  int width;
  int height;
};

class GifCodeStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(GifCodeStreamTest, WholeFileMatchesCodesWorkedOutFromPixels) {
  const StreamCase& c = GetParam();
  TemporaryDirectory dir;
  const fs::path file = dir / "stream.gif";
  const GifColourTable table = RampColourTable();
  SetGifColourTable(table);
  const std::vector<std::uint8_t> pixels = DistinctPairPixels(static_cast<std::size_t>(c.width) * c.height);
  WritePicture(file, pixels, c.width, c.height, 3, 7);

  const std::vector<std::uint8_t> expected =
      ExpectedFile(c.width, c.height, table, ExpectedDataForDistinctPairs(pixels));
  const std::vector<std::uint8_t> actual = ReadFileBytes(file);
  ASSERT_EQ(actual.size(), expected.size());
  const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin());
  EXPECT_EQ(mismatch.first, actual.end()) << "first differing byte at offset " << (mismatch.first - actual.begin());

  const DecodedGif decoded = DecodeWithGiflib(file);
  EXPECT_EQ(decoded.pixels, pixels);
}

// Data lengths: n pixels with at most 255 codes give (n + 2) 9-bit codes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GifCodeStreamTest,
    ::testing::Values(StreamCase{"ByteAlignedEnd", 222, 1},         // 224 codes, 2016 bits = 252 bytes
                      StreamCase{"OneFullSubBlock", 1, 224},        // 226 codes, 2034 bits -> 255 bytes
                      StreamCase{"SecondSubBlockOfOne", 225, 1},    // 227 codes, 2043 bits -> 256 bytes
                      StreamCase{"CodesGrowTo10Bits", 300, 1},      // 9 then 10 bits
                      StreamCase{"OneColumnUpTo12Bits", 1, 2281},   // one pixel per row, up to 12 bits
                      StreamCase{"ThreeClearCodes", 97, 131},       // 12706 codes
                      StreamCase{"FullWidthRows", 2681, 5}),        // 13404 codes
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Size and position of the picture

struct CutCase {
  const char* name;
  int x1, y1;
  int requestedWidth, requestedHeight;
  int savedWidth, savedHeight;
};

class GifCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(GifCutTest, KeepsTopLeftCornerAndAtMost2681By2281) {
  const CutCase& c = GetParam();
  TemporaryDirectory dir;
  const fs::path file = dir / "cut.gif";
  auto surface = [](int x, int y) { return static_cast<std::uint8_t>(x * 31 + y * 17 + ((x ^ y) >> 2)); };
  long long calls = 0;
  int minX = std::numeric_limits<int>::max(), maxX = std::numeric_limits<int>::min();
  int minY = minX, maxY = maxX;
  SetGifPixelSource([&](int x, int y) {
    ++calls;
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    return surface(x, y);
  });
  WriteGifFile(file.string(), c.x1, c.y1, c.x1 + c.requestedWidth - 1, c.y1 + c.requestedHeight - 1);

  const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  EXPECT_EQ(WordAt(bytes, 6), c.savedWidth) << "logical screen width";
  EXPECT_EQ(WordAt(bytes, 8), c.savedHeight) << "logical screen height";
  EXPECT_EQ(WordAt(bytes, 782), 0) << "image left";
  EXPECT_EQ(WordAt(bytes, 784), 0) << "image top";
  EXPECT_EQ(WordAt(bytes, 786), c.savedWidth) << "image width";
  EXPECT_EQ(WordAt(bytes, 788), c.savedHeight) << "image height";

  EXPECT_EQ(calls, static_cast<long long>(c.savedWidth) * c.savedHeight);
  EXPECT_EQ(minX, c.x1);
  EXPECT_EQ(maxX, c.x1 + c.savedWidth - 1);
  EXPECT_EQ(minY, c.y1);
  EXPECT_EQ(maxY, c.y1 + c.savedHeight - 1);

  const DecodedGif decoded = DecodeWithGiflib(file);
  ASSERT_EQ(decoded.width, c.savedWidth);
  ASSERT_EQ(decoded.height, c.savedHeight);
  int wrong = 0;
  for (int row = 0; row < c.savedHeight; ++row) {
    for (int column = 0; column < c.savedWidth; ++column) {
      const std::uint8_t got = decoded.pixels[static_cast<std::size_t>(row) * c.savedWidth + column];
      if (got != surface(c.x1 + column, c.y1 + row) && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << column << ", " << row << ") is " << int(got);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, GifCutTest,
    ::testing::Values(CutCase{"Request3000By3000", 40, 25, 3000, 3000, 2681, 2281},
                      CutCase{"ExactlyTheMaximum", 0, 0, 2681, 2281, 2681, 2281},
                      CutCase{"OneColumnTooWide", 5, 9, 2682, 3, 2681, 3},
                      CutCase{"OneRowTooHigh", 11, 2, 2, 2282, 2, 2281},
                      CutCase{"SmallAwayFromOrigin", 1000, 700, 13, 4, 13, 4}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Colour table

TEST(GifColourTableTest, GivenTableIsWrittenAsGiven) {
  TemporaryDirectory dir;
  GifColourTable reversedGrey{};
  for (int i = 0; i < 256; ++i) reversedGrey[i].fill(static_cast<std::uint8_t>(255 - i));
  const std::vector<GifColourTable> tables = {RampColourTable(), reversedGrey};
  const std::vector<std::uint8_t> pixels = {1, 2, 3, 4};
  for (std::size_t t = 0; t < tables.size(); ++t) {
    SCOPED_TRACE("table " + std::to_string(t));
    const fs::path file = dir / ("table" + std::to_string(t) + ".gif");
    SetGifColourTable(tables[t]);
    WritePicture(file, pixels, 2, 2);

    const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    std::vector<std::uint8_t> expected;
    for (const auto& entry : tables[t]) expected.insert(expected.end(), entry.begin(), entry.end());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 13, bytes.begin() + 781), expected);

    const DecodedGif decoded = DecodeWithGiflib(file);
    ASSERT_EQ(decoded.globalColours.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(decoded.globalColours[i], tables[t][i]) << "entry " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Read back by giflib

enum class Pattern { Noise256, Noise4, ConstantColour, DiagonalBands };

std::vector<std::uint8_t> MakePixels(Pattern pattern, int width, int height, std::uint32_t seed) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  NoiseGenerator noise(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t v = 0;
      switch (pattern) {
        case Pattern::Noise256: v = static_cast<std::uint8_t>(noise.Next() >> 24); break;
        case Pattern::Noise4: v = static_cast<std::uint8_t>(noise.Next() >> 30); break;
        case Pattern::ConstantColour: v = 15; break;
        case Pattern::DiagonalBands: v = static_cast<std::uint8_t>(((x + 2 * y) / 5) % 16); break;
      }
      pixels[static_cast<std::size_t>(y) * width + x] = v;
    }
  }
  return pixels;
}

struct RoundTripCase {
  const char* name;
  Pattern pattern;
  int width;
  int height;
  // Clear codes after the leading one that the stream must at least contain. Noise over 256
  // values leaves nearly every pair new, so about one code per pixel and a table per ~3838 pixels;
  // the bounds below stay far under that estimate.
  int minExtraClears;
};

class GifRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GifRoundTripTest, GiflibReadsBackEveryPixel) {
  const RoundTripCase& c = GetParam();
  TemporaryDirectory dir;
  const fs::path file = dir / "roundtrip.gif";
  SetGifColourTable(RampColourTable());
  const std::vector<std::uint8_t> pixels = MakePixels(c.pattern, c.width, c.height, 0x9E3779B9u);
  WritePicture(file, pixels, c.width, c.height, 21, 4);

  const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF87a");

  const DecodedGif decoded = DecodeWithGiflib(file);
  EXPECT_EQ(decoded.screenWidth, c.width);
  EXPECT_EQ(decoded.screenHeight, c.height);
  EXPECT_EQ(decoded.colourResolution, 8);
  EXPECT_EQ(decoded.backgroundColour, 0);
  EXPECT_EQ(decoded.aspectByte, 0);
  EXPECT_EQ(decoded.imageCount, 1);
  EXPECT_EQ(decoded.left, 0);
  EXPECT_EQ(decoded.top, 0);
  EXPECT_FALSE(decoded.interlaced);
  EXPECT_FALSE(decoded.hasLocalColourMap);
  ASSERT_EQ(decoded.width, c.width);
  ASSERT_EQ(decoded.height, c.height);
  const auto mismatch = std::mismatch(decoded.pixels.begin(), decoded.pixels.end(), pixels.begin());
  EXPECT_EQ(mismatch.first, decoded.pixels.end())
      << "first wrong pixel at index " << (mismatch.first - decoded.pixels.begin());

  const std::vector<int> codes = ReadLzwCodesWithGiflib(file);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), kClear) << "the stream starts with a clear code";
  const auto clears = std::count(codes.begin() + 1, codes.end(), kClear);
  EXPECT_GE(clears, c.minExtraClears);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, GifRoundTripTest,
    ::testing::Values(RoundTripCase{"Noise640x480", Pattern::Noise256, 640, 480, 40},
                      RoundTripCase{"NoiseFullSize", Pattern::Noise256, 2681, 2281, 1000},
                      RoundTripCase{"FourColourNoise", Pattern::Noise4, 640, 480, 5},
                      RoundTripCase{"Bands", Pattern::DiagonalBands, 1000, 700, 0},
                      RoundTripCase{"ConstantColour", Pattern::ConstantColour, 500, 500, 0},
                      RoundTripCase{"OneRow", Pattern::Noise256, 2681, 1, 0},
                      RoundTripCase{"OneColumn", Pattern::Noise256, 1, 2281, 0},
                      RoundTripCase{"Row255", Pattern::Noise256, 255, 1, 0},
                      RoundTripCase{"Row256", Pattern::Noise256, 256, 1, 0},
                      RoundTripCase{"Column255", Pattern::Noise256, 1, 255, 0},
                      RoundTripCase{"Column256", Pattern::Noise256, 1, 256, 0},
                      RoundTripCase{"TwoByTwo", Pattern::Noise256, 2, 2, 0}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Files

TEST(GifFileTest, SavingAgainReplacesTheFile) {
  TemporaryDirectory dir;
  const fs::path file = dir / "again.gif";
  const GifColourTable table = RampColourTable();
  SetGifColourTable(table);
  const std::vector<std::uint8_t> large = MakePixels(Pattern::Noise256, 640, 480, 7);
  WritePicture(file, large, 640, 480);
  ASSERT_GT(fs::file_size(file), 300000u);

  const std::vector<std::uint8_t> small = {0x05};
  WritePicture(file, small, 1, 1);
  // Clear, 5, end as 9-bit codes: see the one-pixel cases.
  EXPECT_EQ(ReadFileBytes(file), ExpectedFile(1, 1, table, {0x00, 0x0B, 0x04, 0x04}));
  EXPECT_EQ(fs::file_size(file), 799u);
  EXPECT_EQ(DecodeWithGiflib(file).pixels, small);
}

struct BadFileCase {
  const char* name;
  std::function<fs::path(const TemporaryDirectory&)> fileName;
  int width;
  int height;
  const char* problem;  // what the message says after the file name
};

class GifBadFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(GifBadFileTest, ThrowsAGermanMessageNamingTheFileAndTheReason) {
  const BadFileCase& c = GetParam();
  TemporaryDirectory dir;
  const fs::path file = c.fileName(dir);
  if (file == "/dev/full" && !fs::exists(file)) GTEST_SKIP() << "no /dev/full here";
  const std::vector<std::uint8_t> pixels = MakePixels(Pattern::Noise256, c.width, c.height, 3);
  try {
    WritePicture(file, pixels, c.width, c.height);
    FAIL() << "no exception for " << file;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Datei \"" + file.string() + "\": " + c.problem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, GifBadFileTest,
    ::testing::Values(
        BadFileCase{"MissingDirectory", [](const TemporaryDirectory& d) { return d / "missing" / "picture.gif"; }, 4, 4,
                    "kann nicht geschrieben werden (Datei oder Verzeichnis nicht gefunden)"},
        BadFileCase{"NameOfADirectory", [](const TemporaryDirectory& d) { return d.path(); }, 4, 4,
                    "ist ein Verzeichnis, keine Datei"},
        BadFileCase{"InsideAFile", [](const TemporaryDirectory& d) {
                      std::ofstream(d / "plain.txt") << "x";
                      return d / "plain.txt" / "picture.gif";
                    }, 4, 4, "kann nicht geschrieben werden (Ein Teil des Pfades ist kein Verzeichnis)"},
        // A picture only ever replaces a regular file (a full disk: see the fault tests).
        BadFileCase{"Device", [](const TemporaryDirectory&) { return fs::path("/dev/full"); }, 4, 4,
                    "ist ein Gerät, keine gewöhnliche Datei"}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

struct EmptyCase {
  const char* name;
  int x1, y1, x2, y2;
};

class GifEmptyRectangleTest : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(GifEmptyRectangleTest, IsRefusedWithoutCreatingAFile) {
  const EmptyCase& c = GetParam();
  TemporaryDirectory dir;
  const fs::path file = dir / "empty.gif";
  SetGifPixelSource([](int, int) { return std::uint8_t{0}; });
  EXPECT_THROW(WriteGifFile(file.string(), c.x1, c.y1, c.x2, c.y2), std::invalid_argument);
  EXPECT_FALSE(fs::exists(file));
}

INSTANTIATE_TEST_SUITE_P(Rectangles, GifEmptyRectangleTest,
                         ::testing::Values(EmptyCase{"NoColumns", 10, 10, 9, 20},
                                           EmptyCase{"NoRows", 10, 10, 20, 9},
                                           EmptyCase{"Reversed", 5, 5, 0, 0}),
                         [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

TEST(SystemErrorTextTest, NamesTheReasonInGerman) {
  EXPECT_EQ(SystemErrorText(EACCES), "Keine Berechtigung");
  EXPECT_EQ(SystemErrorText(EROFS), "Dateisystem ist nur lesbar");
  EXPECT_EQ(SystemErrorText(EDQUOT), "Speicherplatzkontingent überschritten");
  EXPECT_EQ(SystemErrorText(0), "Grund unbekannt");
  EXPECT_EQ(SystemErrorText(4095), "Systemfehler 4095");
}

}  // namespace
