// The demo reader against arbitrary bytes: every input is refused with one line that says why,
// or read as a header and whole events that, written again, give back the input up to where the
// reader stopped, and stopped only where it says, without a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/demofile.h"

namespace {

[[noreturn]] void Wrong(const char* what) {
  std::fprintf(stderr, "demo reader: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::platform;
  Demo demo;
  std::string error;
  if (!ParseDemo(data, size, demo, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) Wrong("a refusal without one line");
    if (!demo.events.empty()) Wrong("events from a refused demo");
    return 0;
  }
  if (!error.empty()) Wrong("an error from a demo read");
  const DemoHeader& h = demo.header;
  if (h.format != kDemoFormat || h.speed < 10 || h.speed > 100 || h.gameVersion.empty() ||
      h.gameVersion.size() > 32)
    Wrong("a header out of its bounds");
  std::string again = DemoHeaderBytes(h);
  std::size_t ticks = 0;
  for (const DemoEvent& event : demo.events) {
    if (event.kind == DemoKind::MainTick) {
      ++ticks;
      if (event.keys > 0x7F) Wrong("a tick's answers beyond seven polls");
    }
    AppendDemoEvent(again, event);
  }
  if (ticks != demo.ticks) Wrong("the ticks miscounted");
  if (again.size() > size || std::memcmp(again.data(), data, again.size()) != 0)
    Wrong("what was read does not write back as the input");
  if (demo.cut.empty() != (again.size() == size)) Wrong("stopped short without saying so");
  if (!demo.cut.empty() && demo.cut.find(std::to_string(again.size())) == std::string::npos)
    Wrong("the cut does not name where it stopped");
  return 0;
}
