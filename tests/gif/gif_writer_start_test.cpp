// The GIF writer as a program finds it at start-up: no pixel source and no colour table given.
// This runs as a program of its own because both are process-wide and are never reset.
#include "gif_writer.h"

#include "gif_test_support.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The sixteen base colours in eight bits per channel: the six-bit values times 4.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kBaseColours8Bit = {{
    {0, 0, 0},       {0, 0, 160},     {0, 160, 0},    {0, 160, 160},  {160, 28, 28},   {160, 0, 160},
    {160, 120, 0},   {196, 196, 196}, {104, 104, 104}, {0, 0, 252},   {36, 252, 36},   {0, 252, 252},
    {252, 40, 40},   {176, 0, 252},   {252, 252, 72}, {252, 252, 252},
}};

TEST(GifWriterAtStartTest, NeedsAPixelSourceThenWritesTheDefaultColourTable) {
  TemporaryDirectory dir;
  const fs::path refused = dir / "refused.gif";
  EXPECT_THROW(WriteGifFile(refused.string(), 0, 0, 3, 3), std::logic_error);
  EXPECT_FALSE(fs::exists(refused));

  const fs::path file = dir / "default.gif";
  SetGifPixelSource([](int x, int y) { return static_cast<std::uint8_t>(16 * y + x); });
  WriteGifFile(file.string(), 0, 0, 15, 15);

  const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  ASSERT_GE(bytes.size(), 781u);
  for (int i = 0; i < 256; ++i) {
    const auto& want = kBaseColours8Bit[i % 16];
    const std::array<std::uint8_t, 3> got = {bytes[13 + 3 * i], bytes[14 + 3 * i], bytes[15 + 3 * i]};
    EXPECT_EQ(got, want) << "entry " << i;
  }
  const std::array<std::uint8_t, 3> nearWhite = {252, 252, 252};
  const std::array<std::uint8_t, 3> black = {0, 0, 0};
  const std::array<std::uint8_t, 3> yellow = {252, 252, 72};

  const DecodedGif decoded = DecodeWithGiflib(file);
  ASSERT_EQ(decoded.globalColours.size(), 256u);
  EXPECT_EQ(decoded.globalColours[15], nearWhite);
  EXPECT_EQ(decoded.globalColours[255], nearWhite);
  EXPECT_EQ(decoded.globalColours[16], black);
  EXPECT_EQ(decoded.globalColours[30], yellow);
  std::vector<std::uint8_t> expectedPixels(256);
  for (int i = 0; i < 256; ++i) expectedPixels[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(decoded.pixels, expectedPixels);
}

}  // namespace
