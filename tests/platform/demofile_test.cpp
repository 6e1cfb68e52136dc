// Demos as files: read as they play, in pieces, to the same events and the same cut as a whole
// reading; only regular files read or recorded; every tick's keys kept across the writes; a
// write that fails said once, and the recording then incomplete.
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

std::string Tick(std::uint8_t keys, float seed) {
  std::string bytes;
  DemoEvent event;
  event.keys = keys;
  event.seed = seed;
  AppendDemoEvent(bytes, event);
  return bytes;
}

std::string Header() {
  DemoHeader header;
  header.gameVersion = "1.0";
  header.speed = 60;
  return DemoHeaderBytes(header);
}

// Main ticks with a side timer's tick every seventh, n events in all: the 5-byte ticks fall
// across every boundary of a reader's pieces.
std::string Body(int n) {
  std::string body;
  for (int i = 0; i < n; ++i) {
    if (i % 7 == 3) {
      body.push_back(static_cast<char>(0x81 + i % 5));
    } else {
      body += Tick(static_cast<std::uint8_t>(i % 128), static_cast<float>(i) * 0.5f);
    }
  }
  return body;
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

// Each demo streamed gives what the whole reading gives: its header, its events, its ticks and
// where it stops short. A byte that is no event kind (0x80, 0x86 and above) is damage.
TEST_F(DemoFileTest, ReadAsItPlaysIsReadWhole) {
  const std::string big = Body(60000);  // about 260 kB: several pieces
  struct Case {
    const char* name;
    std::string body;
    std::string cut;  // expected, with "@" for the byte where it stops
  };
  const Case cases[] = {
      {"no events", "", ""},
      {"whole", Body(40), ""},
      {"cut in a tick", Body(40) + Tick(1, 2).substr(0, 3), "cut off in the middle of a tick @"},
      {"0x86 after three ticks", Tick(1, 1) + Tick(2, 2) + Tick(3, 3) + "\x86" + Tick(4, 4),
       "damaged @"},
      {"0x80", Tick(1, 1) + "\x80", "damaged @"},
      {"0xff", "\xff", "damaged @"},
      {"long", big, ""},
      {"long, cut in its last tick", big + Tick(5, 5).substr(0, 4),
       "cut off in the middle of a tick @"},
      {"long, damaged past its first pieces", big + "\x86" + big, "damaged @"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Header() + c.body;
    const std::string path = folder + "/demo.kvdemo";
    test::WriteFile(path, bytes);
    Demo whole;
    std::string error;
    ASSERT_TRUE(
        ParseDemo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), whole, error))
        << error;
    Result<DemoFile> streamed = DemoFile::Open(path);
    ASSERT_TRUE(streamed) << streamed.error();
    EXPECT_EQ(streamed->header().speed, 60);
    EXPECT_EQ(streamed->header().gameVersion, "1.0");
    EXPECT_EQ(streamed->ticks(), whole.ticks);
    EXPECT_EQ(streamed->cut(), whole.cut);
    if (c.cut.empty()) {
      EXPECT_EQ(whole.cut, "");
    } else {
      EXPECT_EQ(whole.cut.rfind(c.cut.substr(0, c.cut.size() - 1) + "at byte ", 0), 0u)
          << whole.cut;
    }
    std::size_t n = 0;
    bool same = true;
    while (const std::optional<DemoEvent> event = streamed->Next()) {
      same = same && n < whole.events.size() && event->kind == whole.events[n].kind &&
             event->keys == whole.events[n].keys && event->seed == whole.events[n].seed;
      ++n;
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(n, whole.events.size());
  }
  // The damaged byte and the ticks before it, exactly.
  const std::string bytes = Header() + Tick(1, 1) + Tick(2, 2) + Tick(3, 3) + "\x86";
  test::WriteFile(folder + "/d", bytes);
  EXPECT_EQ(DemoFile::Open(folder + "/d")->cut(),
            "damaged at byte " + std::to_string(bytes.size() - 1) + ", after tick 3");
}

// A FIFO, a device or a folder is no demo, and reading one never waits.
TEST_F(DemoFileTest, OnlyARegularFileIsADemo) {
  ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
  for (const std::string& path : {folder + "/fifo", std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    const Result<DemoFile> streamed = DemoFile::Open(path);
    ASSERT_FALSE(streamed);
    EXPECT_EQ(streamed.error(), "not a regular file");
    Demo demo;
    std::string error;
    EXPECT_FALSE(ReadDemo(path, demo, error));
    EXPECT_EQ(error, "not a regular file");
  }
  EXPECT_EQ(DemoFile::Open(folder).error(), std::strerror(EISDIR));
  EXPECT_EQ(DemoFile::Open(folder + "/missing").error(), std::strerror(ENOENT));
  test::WriteFile(folder + "/short", "KIUVDEMO\x01");
  EXPECT_NE(DemoFile::Open(folder + "/short").error().find("damaged header"), std::string::npos);
}

// --record: a FIFO with or without a reader, a device and a folder are refused at once; a new
// file is the player's alone, whatever the umask.
TEST_F(DemoFileTest, ARecordingGoesOnlyIntoARegularFile) {
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(OpenRecording(fifo, error));
  EXPECT_EQ(error, "not a regular file");
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_FALSE(OpenRecording(fifo, error));
  EXPECT_EQ(error, "not a regular file");
  close(reader);
  EXPECT_FALSE(OpenRecording("/dev/full", error));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(OpenRecording(folder, error));
  EXPECT_FALSE(Recording());

  for (const mode_t umasked : {mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE("umask " + std::to_string(umasked));
    const std::string path = folder + "/new" + std::to_string(umasked) + ".kvdemo";
    const mode_t mask = umask(umasked);
    const bool opened = OpenRecording(path, error);
    umask(mask);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    CloseRecording();
  }
  // An old file is written over from its start.
  test::WriteFile(folder + "/old.kvdemo", std::string(10000, 'x'));
  ASSERT_TRUE(OpenRecording(folder + "/old.kvdemo", error)) << error;
  Record("abc");
  CloseRecording();
  EXPECT_TRUE(RecordingComplete());
  EXPECT_EQ(test::ReadFile(folder + "/old.kvdemo"), "abc");
}

// A tick's key answers come after its seed: every tick keeps them, also the one that filled the
// bytes kept before a write.
TEST_F(DemoFileTest, EveryTicksKeysAreKeptAcrossTheWrites) {
  const std::string path = folder + "/keys.kvdemo";
  std::string error;
  ASSERT_TRUE(OpenRecording(path, error)) << error;
  constexpr int kTicks = 3000;
  for (int i = 0; i < kTicks; ++i) {
    Record(Tick(0, static_cast<float>(i)));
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
    std::string error;
    ASSERT_TRUE(OpenRecording(path, error)) << error;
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
  std::string error;
  ASSERT_TRUE(OpenRecording(folder + "/good.kvdemo", error));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5000; ++i) Record(Tick(1, 1));
  CloseRecording();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(RecordingComplete());
}

}  // namespace
}  // namespace kv::platform
