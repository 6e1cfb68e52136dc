// Demos read as they play, from their file in pieces: the same header, events and cut as a whole
// reading, however the events fall across the pieces.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "play/demo_format.h"
#include "support/fixtures.h"

namespace kv::demo {
namespace {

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

class DemoReaderTest : public testing::Test {
 protected:
  void SetUp() override { folder = test::MakeTempFolder(); }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

// Each demo streamed gives what the whole reading gives: its header, its events, its ticks and
// where it stops short. A byte that is no event kind (0x80, 0x86 and above) is damage.
TEST_F(DemoReaderTest, ReadAsItPlaysIsReadWhole) {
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
    const Result<Demo> whole =
        ParseDemo(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    ASSERT_TRUE(whole) << whole.error();
    Result<DemoReader> streamed = DemoReader::Open(path);
    ASSERT_TRUE(streamed) << streamed.error();
    EXPECT_EQ(streamed->header().speed, 60);
    EXPECT_EQ(streamed->header().gameVersion, "1.0");
    EXPECT_EQ(streamed->ticks(), whole->ticks);
    EXPECT_EQ(streamed->cut(), whole->cut);
    if (c.cut.empty()) {
      EXPECT_EQ(whole->cut, "");
    } else {
      EXPECT_EQ(whole->cut.rfind(c.cut.substr(0, c.cut.size() - 1) + "at byte ", 0), 0u)
          << whole->cut;
    }
    std::size_t n = 0;
    bool same = true;
    while (const std::optional<DemoEvent> event = streamed->Next()) {
      same = same && n < whole->events.size() && event->kind == whole->events[n].kind &&
             event->keys == whole->events[n].keys && event->seed == whole->events[n].seed;
      ++n;
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(n, whole->events.size());
  }
  // The damaged byte and the ticks before it, exactly.
  const std::string bytes = Header() + Tick(1, 1) + Tick(2, 2) + Tick(3, 3) + "\x86";
  test::WriteFile(folder + "/d", bytes);
  EXPECT_EQ(DemoReader::Open(folder + "/d")->cut(),
            "damaged at byte " + std::to_string(bytes.size() - 1) + ", after tick 3");
}

// What the file cannot be read as, it says; a header cut short is damage, not a file to wait for.
TEST_F(DemoReaderTest, OpeningSaysWhatStopsIt) {
  EXPECT_EQ(DemoReader::Open(folder).error(), std::strerror(EISDIR));
  EXPECT_EQ(DemoReader::Open("/dev/zero").error(), "not a regular file");
  test::WriteFile(folder + "/short", "KIUVDEMO\x01");
  EXPECT_EQ(DemoReader::Open(folder + "/short").error().rfind("damaged header", 0), 0u);
  test::WriteFile(folder + "/picture", "\x89PNG\r\n\x1a\n....");
  EXPECT_EQ(DemoReader::Open(folder + "/picture").error(), "not a demo");
}

}  // namespace
}  // namespace kv::demo
