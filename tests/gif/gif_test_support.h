// Helpers shared by the GIF writer tests: raw file bytes, and reading files back with giflib, which
// serves as the independent decoder.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& file);

// Low 16 bits of the little-endian number at offset.
int WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset);

struct DecodedGif {
  int screenWidth = 0;
  int screenHeight = 0;
  int colourResolution = 0;
  int backgroundColour = 0;
  int aspectByte = 0;
  int imageCount = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  bool hasLocalColourMap = false;
  std::vector<std::array<std::uint8_t, 3>> globalColours;
  std::vector<std::uint8_t> pixels;  // first image, rows top to bottom
};

// Reads the whole file with DGifSlurp; throws std::runtime_error with giflib's message on failure.
DecodedGif DecodeWithGiflib(const std::filesystem::path& file);

// The LZW codes of the first image as giflib reads them (DGifGetLZCodes), clear codes included,
// up to but not including the end code; throws when the code stream is not well formed.
std::vector<int> ReadLzwCodesWithGiflib(const std::filesystem::path& file);
