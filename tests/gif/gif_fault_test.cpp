// A picture saved on a failing disk: whatever byte of the file fails, the picture saved before
// under the same name stays as it was, and no partial or temporary file is left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "gif_test_support.h"
#include "temporary_directory.h"
#include "gif_writer.h"

namespace {

// Saves a first picture, swaps the pixel source for a shifted pattern, and saves again under the
// same name while writes fail: at one byte offset after another, then on a filled device. The
// bytes read before the fault are the yardstick for what must remain afterwards. Once the fault is
// lifted, the same save has to succeed.
void InstallPicture(int shift) {
  SetGifPixelSource([shift](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 13 + shift) % 37); });
}

TEST(GifOnFailingDisk, AWriteFailingAtEveryByteKeepsTheOldPicture) {
  const TemporaryDirectory dir;
  const std::string name = (dir / "fit01.gif").string();
  InstallPicture(0);
  WriteGifFile(name, 0, 0, 39, 29);
  const std::vector<std::uint8_t> old = ReadFileBytes(name);
  InstallPicture(5);
  // A trial save under a second name gives the new file's length, so the loop can fail each of its
  // bytes once. It is removed because the directory listing below must hold fit01.gif alone.
  WriteGifFile((dir / "neu.gif").string(), 0, 0, 39, 29);
  const std::size_t size = ReadFileBytes(dir / "neu.gif").size();
  std::filesystem::remove(dir / "neu.gif");
  ASSERT_NE(ReadFileBytes(name), std::vector<std::uint8_t>()) << "setup";

  for (std::size_t offset = 0; offset < size; ++offset) {
    {
      // Lives only in this inner block, so the fault has ended before the file is read back.
      const FailingWrites failing(offset);
      try {
        WriteGifFile(name, 0, 0, 39, 29);
        ADD_FAILURE() << "no error at byte " << offset;
      } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
      }
    }
    ASSERT_EQ(ReadFileBytes(name), old) << "byte " << offset;
    ASSERT_EQ(dir.Names(), std::vector<std::string>{"fit01.gif"}) << "byte " << offset;
  }
  WriteGifFile(name, 0, 0, 39, 29);
  EXPECT_EQ(ReadFileBytes(name).size(), size);
  // Both corners are inclusive: 0..39 by 0..29 makes 40 x 30 = 1200 pixels.
  EXPECT_EQ(DecodeWithGiflib(name).pixels.size(), 40u * 30u);
}

TEST(GifOnFailingDisk, AFullDeviceKeepsTheOldPicture) {
  FullDevice device;
  SKIP_UNLESS_MOUNTED(device);
  const std::string name = device.File("fit01.gif");
  InstallPicture(0);
  WriteGifFile(name, 0, 0, 39, 29);
  const std::vector<std::uint8_t> old = ReadFileBytes(name);
  device.Fill();
  InstallPicture(3);
  EXPECT_THROW(WriteGifFile(name, 0, 0, 399, 299), std::runtime_error);
  EXPECT_EQ(ReadFileBytes(name), old);
  EXPECT_EQ(device.Names(), std::vector<std::string>{"fit01.gif"});
  device.Free();
  WriteGifFile(name, 0, 0, 399, 299);
  EXPECT_EQ(DecodeWithGiflib(name).width, 400);
}

}  // namespace
