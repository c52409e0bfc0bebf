// GIF87a writer: the module's state (pixel source, colour table, LZW string table, bit packing and
// sub-block assembly) and the writing of one picture file from it.
#include "gif_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "text_file.h"

namespace {

constexpr int kMaxImageWidth = 2681;
constexpr int kMaxImageHeight = 2281;

constexpr int kBitsPerPixel = 8;
constexpr int kMinCodeSize = 8;
constexpr int kInitialCodeSize = kMinCodeSize + 1;
constexpr int kMaxCodeSize = 12;
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kEndCode = kClearCode + 1;

constexpr int kHashSize = 5101;
constexpr int kHashShift = 4;
constexpr int kEmptySlot = -1;

constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kBlockTerminator = 0x00;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGlobalColourTableFlag = 0x80;
constexpr std::uint8_t kSortFlag = 0x00;
constexpr std::uint8_t kBackgroundIndex = 0;
constexpr std::uint8_t kPixelAspectRatio = 0;
constexpr std::size_t kMaxSubBlock = 255;

// The sixteen base colours of the drawing surface as six-bit red, green, blue.
constexpr std::uint8_t kBaseColours[16][3] = {
    {0, 0, 0},    {0, 0, 40},   {0, 40, 0},   {0, 40, 40},  {40, 7, 7},   {40, 0, 40},
    {40, 30, 0},  {49, 49, 49}, {26, 26, 26}, {0, 0, 63},   {9, 63, 9},   {0, 63, 63},
    {63, 10, 10}, {44, 0, 63},  {63, 63, 18}, {63, 63, 63},
};

// Buffered output to one file, which replaces the named file only once it is complete: the bytes
// go to a temporary file beside it (ReplacementFile). Every failure throws std::runtime_error naming
// the file; a sink abandoned by an exception leaves the named file as it was and no partial file.
class ByteSink {
public:
  explicit ByteSink(const std::string& fileName) : file_(fileName) { buffer_.reserve(kCapacity); }
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  void Put(std::uint8_t b) {
    if (buffer_.size() == kCapacity) Drain();
    buffer_.push_back(b);
  }
  void Put(const std::uint8_t* data, std::size_t count) {
    if (buffer_.size() + count > kCapacity) Drain();
    buffer_.insert(buffer_.end(), data, data + count);
  }
  void PutWord(int value) {
    Put(static_cast<std::uint8_t>(value & 0xFF));
    Put(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }

  void Close() {
    Drain();
    file_.Commit();
  }

private:
  static constexpr std::size_t kCapacity = 64 * 1024;

  void Drain() {
    if (buffer_.empty()) return;
    file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  ReplacementFile file_;
  std::vector<std::uint8_t> buffer_;
};

// All state of one writer; the program uses a single instance.
class GifWriter {
public:
  void SetPixelSource(GifPixelSource source) { pixelSource_ = std::move(source); }

  void SetColourTable(const GifColourTable& table) {
    colourTable_ = table;
    colourTableGiven_ = true;
  }

  void WriteFile(const std::string& fileName, int x1, int y1, int x2, int y2) {
    if (x2 < x1 || y2 < y1) {
      throw std::invalid_argument("empty rectangle for GIF file '" + fileName + "'");
    }
    if (!pixelSource_) {
      throw std::logic_error("no pixel source installed for GIF file '" + fileName + "'");
    }
    // Widened so that rectangles spanning most of the int range do not overflow.
    width_ = static_cast<int>(std::min<long long>(static_cast<long long>(x2) - x1 + 1, kMaxImageWidth));
    height_ = static_cast<int>(std::min<long long>(static_cast<long long>(y2) - y1 + 1, kMaxImageHeight));
    xOffset_ = x1;
    yOffset_ = y1;
    blockLength_ = 0;

    ByteSink sink(fileName);
    sink_ = &sink;
    try {
      WriteHeader();
      WriteColourTable();
      WriteImageDescriptor();
      WriteImageData();
      sink.Put(kBlockTerminator);
      sink.Put(kTrailer);
      sink.Close();
    } catch (...) {
      sink_ = nullptr;
      throw;
    }
    sink_ = nullptr;
  }

private:
  void WriteHeader() {
    accumulator_ = 0;
    bitMask_ = 1;
    started_ = false;
    ResetCodeTable();

    static constexpr std::uint8_t kSignature[6] = {'G', 'I', 'F', '8', '7', 'a'};
    sink_->Put(kSignature, sizeof kSignature);
    sink_->PutWord(width_);
    sink_->PutWord(height_);
    // Packed fields: global colour table flag (bit 7), colour resolution - 1 (bits 6-4), sort flag
    // (bit 3), size of global colour table: 2^(n + 1) entries for n in bits 2-0.
    sink_->Put(static_cast<std::uint8_t>(((kBitsPerPixel - 1) << 4) | kGlobalColourTableFlag | kSortFlag |
                                         (kBitsPerPixel - 1)));
    sink_->Put(kBackgroundIndex);
    sink_->Put(kPixelAspectRatio);
  }

  void WriteColourTable() {
    if (!colourTableGiven_) {
      BuildDefaultColourTable();
      colourTableGiven_ = true;
    }
    for (const auto& entry : colourTable_) sink_->Put(entry.data(), entry.size());
  }

  void BuildDefaultColourTable() {
    for (std::size_t i = 0; i < colourTable_.size(); ++i) {
      for (std::size_t channel = 0; channel < 3; ++channel) {
        colourTable_[i][channel] = static_cast<std::uint8_t>(kBaseColours[i % 16][channel] << 2);
      }
    }
  }

  void WriteImageDescriptor() {
    sink_->Put(kImageSeparator);
    sink_->PutWord(0);
    sink_->PutWord(0);
    sink_->PutWord(width_);
    sink_->PutWord(height_);
    // No local colour table, not interlaced: the global table applies, rows are in order.
    sink_->Put(0x00);
  }

  void WriteImageData() {
    sink_->Put(static_cast<std::uint8_t>(kMinCodeSize));
    // A clear code opens the stream so that decoders start from an initialised table.
    OutputCode(kClearCode);
    std::uint8_t row[kMaxImageWidth];
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) row[x] = pixelSource_(xOffset_ + x, yOffset_ + y);
      CompressBytes(row, width_);
    }
    OutputCode(prefix_);
    OutputCode(kEndCode);
    FlushCodes();
  }

  void ResetCodeTable() {
    codeSize_ = kInitialCodeSize;
    nextCode_ = kEndCode + 1;
    codeLimit_ = 1 << kInitialCodeSize;
    code_.fill(kEmptySlot);
  }

  int FindSlot(int prefix, int byte) const {
    int i = (byte << kHashShift) ^ prefix;
    const int step = i == 0 ? 1 : kHashSize - i;
    while (code_[i] != kEmptySlot && (prefixCode_[i] != prefix || appendedByte_[i] != byte)) {
      i -= step;
      if (i < 0) i += kHashSize;
    }
    return i;
  }

  void CompressBytes(const std::uint8_t* buffer, int count) {
    int start = 0;
    if (!started_) {
      prefix_ = buffer[0];
      started_ = true;
      start = 1;
    }
    for (int k = start; k < count; ++k) {
      const int c = buffer[k];
      const int i = FindSlot(prefix_, c);
      if (code_[i] != kEmptySlot) {
        prefix_ = code_[i];
        continue;
      }
      code_[i] = nextCode_;
      prefixCode_[i] = prefix_;
      appendedByte_[i] = c;
      OutputCode(prefix_);
      prefix_ = c;
      ++nextCode_;
      if (nextCode_ > codeLimit_) {
        if (codeSize_ == kMaxCodeSize) {
          // Codes never exceed 12 bits, so a full table is cleared, and the clear code still goes
          // out at the width the decoder is reading.
          OutputCode(kClearCode);
          ResetCodeTable();
        } else {
          ++codeSize_;
          codeLimit_ *= 2;
          // The last 12-bit string is 4095; one more makes the table full.
          if (codeSize_ == kMaxCodeSize) --codeLimit_;
        }
      }
    }
  }

  // Codes are packed least significant bit first, filling each byte from its low bit up.
  void OutputCode(int code) {
    for (int bit = 0; bit < codeSize_; ++bit) {
      if (code & (1 << bit)) accumulator_ |= bitMask_;
      bitMask_ <<= 1;
      if (bitMask_ > 0x80) {
        EmitByte(static_cast<std::uint8_t>(accumulator_));
        accumulator_ = 0;
        bitMask_ = 1;
      }
    }
  }

  // Image data goes out in sub-blocks: a count byte (1..255) followed by that many bytes.
  void EmitByte(std::uint8_t b) {
    block_[blockLength_++] = b;
    if (blockLength_ == kMaxSubBlock) WriteBlock();
  }

  void FlushCodes() {
    if (bitMask_ != 1) {
      EmitByte(static_cast<std::uint8_t>(accumulator_));
      accumulator_ = 0;
      bitMask_ = 1;
    }
    if (blockLength_ > 0) WriteBlock();
  }

  void WriteBlock() {
    sink_->Put(static_cast<std::uint8_t>(blockLength_));
    sink_->Put(block_.data(), blockLength_);
    blockLength_ = 0;
  }

  GifPixelSource pixelSource_;
  GifColourTable colourTable_{};
  bool colourTableGiven_ = false;

  int width_ = 0;
  int height_ = 0;
  int xOffset_ = 0;
  int yOffset_ = 0;

  std::array<std::int32_t, kHashSize> code_{};
  std::array<std::int32_t, kHashSize> prefixCode_{};
  std::array<std::int32_t, kHashSize> appendedByte_{};
  int codeSize_ = kInitialCodeSize;
  int nextCode_ = kEndCode + 1;
  int codeLimit_ = 1 << kInitialCodeSize;
  int prefix_ = 0;
  bool started_ = false;

  unsigned accumulator_ = 0;
  unsigned bitMask_ = 1;
  std::array<std::uint8_t, kMaxSubBlock> block_{};
  std::size_t blockLength_ = 0;

  ByteSink* sink_ = nullptr;
};

GifWriter& TheGifWriter() {
  static GifWriter writer;
  return writer;
}

}  // namespace

void SetGifPixelSource(GifPixelSource source) { TheGifWriter().SetPixelSource(std::move(source)); }

void SetGifColourTable(const GifColourTable& table) { TheGifWriter().SetColourTable(table); }

void WriteGifFile(const std::string& fileName, int x1, int y1, int x2, int y2) {
  TheGifWriter().WriteFile(fileName, x1, y1, x2, y2);
}
