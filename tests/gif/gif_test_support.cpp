// giflib-backed readers for the GIF writer tests.
#include "gif_test_support.h"

#include <gif_lib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

// Reads saved pictures back for the tests in three ways: as raw bytes, as a decoded picture, and
// as the bare LZW code sequence. Both giflib readers open the file afresh through an owning
// handle, so it is closed on return and on a throw alike. Failures surface as std::runtime_error.
std::vector<std::uint8_t> ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bounds-checked at() makes a file that is too short throw std::out_of_range. Bytes 0x79 0x0A
// give 0x79 | 0x0A00 = 2681.
int WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return bytes.at(offset) | (bytes.at(offset + 1) << 8);
}

namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    // A deleter cannot report a failure, so the close error is dropped.
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

GifHandle OpenWithGiflib(const fs::path& file) {
  int error = 0;
  GifHandle gif(DGifOpenFileName(file.c_str(), &error));
  // Without a handle there is no gif->Error to ask, so the reason comes from the local code.
  if (!gif) throw std::runtime_error("giflib cannot open " + file.string() + ": " + GifErrorString(error));
  return gif;
}

[[noreturn]] void GiflibFailed(const GifFileType* gif, const std::string& what) {
  // GifErrorString returns null for a code it does not know.
  const char* reason = GifErrorString(gif->Error);
  throw std::runtime_error("giflib " + what + ": " + (reason != nullptr ? reason : "unknown error"));
}

}  // namespace

DecodedGif DecodeWithGiflib(const fs::path& file) {
  GifHandle gif = OpenWithGiflib(file);
  if (DGifSlurp(gif.get()) != GIF_OK) GiflibFailed(gif.get(), "cannot decode " + file.string());

  DecodedGif result;
  result.screenWidth = gif->SWidth;
  result.screenHeight = gif->SHeight;
  result.colourResolution = gif->SColorResolution;
  result.backgroundColour = gif->SBackGroundColor;
  result.aspectByte = gif->AspectByte;
  result.imageCount = gif->ImageCount;
  if (gif->SColorMap != nullptr) {
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      result.globalColours.push_back({c.Red, c.Green, c.Blue});
    }
  }
  // Without an image the size stays 0 x 0 and pixels stays empty.
  if (gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    result.left = image.ImageDesc.Left;
    result.top = image.ImageDesc.Top;
    result.width = image.ImageDesc.Width;
    result.height = image.ImageDesc.Height;
    result.interlaced = image.ImageDesc.Interlace;
    result.hasLocalColourMap = image.ImageDesc.ColorMap != nullptr;
    const std::size_t count = static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height);
    // RasterBits holds one byte per pixel and is freed with the handle, hence the copy.
    result.pixels.assign(image.RasterBits, image.RasterBits + count);
  }
  return result;
}

std::vector<int> ReadLzwCodesWithGiflib(const fs::path& file) {
  GifHandle gif = OpenWithGiflib(file);
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    if (DGifGetRecordType(gif.get(), &record) != GIF_OK) GiflibFailed(gif.get(), "cannot read a record");
    if (record == TERMINATE_RECORD_TYPE) throw std::runtime_error("no image in " + file.string());
  } while (record != IMAGE_DESC_RECORD_TYPE);
  if (DGifGetImageDesc(gif.get()) != GIF_OK) GiflibFailed(gif.get(), "cannot read the image descriptor");

  std::vector<int> codes;
  for (;;) {
    int code = 0;
    if (DGifGetLZCodes(gif.get(), &code) != GIF_OK) GiflibFailed(gif.get(), "cannot read an LZW code");
    // giflib reports the end code as -1. A single pixel of value 5 therefore yields {256, 5}.
    if (code == -1) return codes;
    codes.push_back(code);
  }
}
