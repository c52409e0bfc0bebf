// FileExists never blocks and counts regular files only: a FIFO without a writer once held the
// program forever, since opening it for reading waits for one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <sys/stat.h>

#include "fenster_graf.h"

namespace {

TEST(FileExistsSpecialFiles, AreNoFilesAndAnswerAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string fifo = dir.filePath("pipe.csv").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileExists(name)) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
  }
}

}  // namespace
