// The demo reader against arbitrary bytes: every input is refused with one line that says why,
// or read as a header and whole events that, written again, give back the input up to where the
// reader stopped, and stopped only where it says, without a crash, a sanitizer report or a hang.
// Read as a file as it plays, in pieces, it gives the same.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "play/demo_format.h"

namespace {

[[noreturn]] void Wrong(const char* what) {
  std::fprintf(stderr, "demo reader: %s\n", what);
  std::abort();
}

}  // namespace

// The input as a file, read as a replay reads it: the same refusal, or the same events and cut.
void Streamed(const std::uint8_t* data, std::size_t size,
              const kv::Result<kv::demo::Demo>& parsed) {
  using namespace kv::demo;
  const int fd = memfd_create("demo", MFD_CLOEXEC);
  if (fd < 0) return;
  for (std::size_t done = 0; done < size;) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote <= 0) {
      close(fd);
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
  kv::Result<DemoReader> file = DemoReader::Open("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  if (file.ok() != parsed.ok()) Wrong("read as a file, refused otherwise");
  if (!parsed) {
    if (file.error() != parsed.error()) Wrong("refused as a file for another reason");
    return;
  }
  const Demo& demo = *parsed;
  if (file->ticks() != demo.ticks || file->cut() != demo.cut) Wrong("another cut as a file");
  std::size_t n = 0;
  while (const std::optional<DemoEvent> event = file->Next()) {
    if (n >= demo.events.size() || event->kind != demo.events[n].kind ||
        event->keys != demo.events[n].keys ||
        std::memcmp(&event->seed, &demo.events[n].seed, sizeof event->seed) != 0)
      Wrong("other events as a file");
    ++n;
  }
  if (n != demo.events.size()) Wrong("fewer events as a file");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::demo;
  const kv::Result<Demo> parsed = ParseDemo(data, size);
  Streamed(data, size, parsed);
  if (!parsed) {
    const std::string& error = parsed.error();
    if (error.empty() || error.find('\n') != std::string::npos) Wrong("a refusal without one line");
    return 0;
  }
  const Demo& demo = *parsed;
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
