// Demo files as bytes: read in pieces as they are, from where reading was set; only regular files
// read or recorded; every tick's keys kept across the writes; a write that fails said once, and
// the recording then incomplete.
#include "platform/demofile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_files.h"
#include "support/fixtures.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

// Five bytes, as a main tick's would be: the key answers' byte, then four more.
std::string Tick(std::uint8_t keys, std::uint8_t seed) {
  return std::string{static_cast<char>(keys), static_cast<char>(seed), 0, 0, 0};
}

class DemoFileTest : public testing::Test {
 protected:
  void SetUp() override { folder = test::MakeTempFolder(); }
  void TearDown() override {
    CloseRecording();
    fs::remove_all(folder);
  }
  std::string folder;
};

// The bytes come back as they are in the file, however they are asked for, and from where
// reading was set; a read past the end answers what is left, then nothing.
TEST_F(DemoFileTest, ReadGivesTheFilesBytesInOrder) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
  test::WriteFile(folder + "/d", bytes);
  Result<DemoFile> file = DemoFile::Open(folder + "/d");
  ASSERT_TRUE(file) << file.error();
  std::string got;
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{5}, std::size_t{65536}, std::size_t{3}, std::size_t{1} << 20}) {
    std::vector<unsigned char> into(piece);
    const Result<std::size_t> n = file->Read(into.data(), into.size());
    ASSERT_TRUE(n) << n.error();
    got.append(reinterpret_cast<const char*>(into.data()), *n);
  }
  EXPECT_EQ(got, bytes);
  unsigned char more[8];
  EXPECT_EQ(*file->Read(more, sizeof more), 0u);
  ASSERT_TRUE(file->Seek(bytes.size() - 3));
  EXPECT_EQ(*file->Read(more, sizeof more), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(more), 3), bytes.substr(bytes.size() - 3));
  const Result<std::vector<unsigned char>> whole = ReadDemoBytes(folder + "/d");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(std::string(whole->begin(), whole->end()), bytes);
}

// A FIFO, a device or a folder is no demo, and reading one never waits.
TEST_F(DemoFileTest, OnlyARegularFileIsADemo) {
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  for (const std::string& path : {folder + "/fifo", std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const Result<DemoFile> streamed = DemoFile::Open(path);
    ASSERT_FALSE(streamed);
    EXPECT_EQ(streamed.error(), "not a regular file");
    EXPECT_EQ(ReadDemoBytes(path).error(), "not a regular file");
  }
  EXPECT_EQ(DemoFile::Open(folder).error(), std::strerror(EISDIR));
  EXPECT_EQ(DemoFile::Open(folder + "/missing").error(), std::strerror(ENOENT));
}

// --record: a FIFO with or without a reader, a device and a folder are refused at once; a new
// file is the player's alone, whatever the umask.
TEST_F(DemoFileTest, ARecordingGoesOnlyIntoARegularFile) {
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(OpenRecording(fifo).error(), "not a regular file");
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenRecording(fifo).error(), "not a regular file");
  close(reader);
  EXPECT_EQ(OpenRecording("/dev/full").error(), "not a regular file");
  EXPECT_EQ(OpenRecording(folder).error(), std::strerror(EISDIR));
  EXPECT_FALSE(Recording());

  for (const mode_t umasked : {mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE("umask " + std::to_string(umasked));
    const std::string path = folder + "/new" + std::to_string(umasked) + ".kvdemo";
    const mode_t mask = umask(umasked);
    const Result<void> opened = OpenRecording(path);
    umask(mask);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    CloseRecording();
  }
  // An old file is written over from its start.
  test::WriteFile(folder + "/old.kvdemo", std::string(10000, 'x'));
  ASSERT_TRUE(OpenRecording(folder + "/old.kvdemo"));
  Record("abc");
  CloseRecording();
  EXPECT_TRUE(RecordingComplete());
  EXPECT_EQ(test::ReadFile(folder + "/old.kvdemo"), "abc");
}

// A tick's key answers come after its seed: every tick keeps them, also the one that filled the
// bytes kept before a write.
TEST_F(DemoFileTest, EveryTicksKeysAreKeptAcrossTheWrites) {
  const std::string path = folder + "/keys.kvdemo";
  ASSERT_TRUE(OpenRecording(path));
  constexpr int kTicks = 3000;
  for (int i = 0; i < kTicks; ++i) {
    Record(Tick(0, static_cast<std::uint8_t>(i)));
    AmendRecorded(5, 0x01);
    AmendRecorded(5, 0x10);
  }
  CloseRecording();
  const std::string bytes = test::ReadFile(path);
  ASSERT_EQ(bytes.size(), 5u * kTicks);
  int lost = 0;
  for (int i = 0; i < kTicks; ++i) lost += bytes[5 * i] != 0x11;
  EXPECT_EQ(lost, 0) << "ticks whose keys did not reach the file";
}

// A write, the sync or the close that fails: one line naming the file and the error, at once;
// the game plays on, and the recording is incomplete.
TEST_F(DemoFileTest, AFailedWriteIsSaidOnceAndTheRecordingIsIncomplete) {
  struct Case {
    const char* name;
    int writesBeforeFull;  // -1: never full
    int syncError;
  };
  const Case cases[] = {
      {"a full disk at once", 0, 0},
      {"a full disk later", 2, 0},
      {"an error at the end", -1, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/full.kvdemo";
    ASSERT_TRUE(OpenRecording(path));
    fake::Files files;
    int writes = 0;
    files.write = [&] {
      return c.writesBeforeFull >= 0 && writes++ >= c.writesBeforeFull ? ENOSPC : 0;
    };
    files.fsync = [&](bool) { return c.syncError; };
    const int expected = c.syncError ? c.syncError : ENOSPC;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5000; ++i) Record(Tick(1, 1));
    CloseRecording();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(RecordingComplete());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_NE(said.find(std::strerror(expected)), std::string::npos) << said;
  }
  // A recording that went well is complete, and says nothing.
  ASSERT_TRUE(OpenRecording(folder + "/good.kvdemo"));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5000; ++i) Record(Tick(1, 1));
  CloseRecording();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(RecordingComplete());
}

}  // namespace
}  // namespace kv::platform
