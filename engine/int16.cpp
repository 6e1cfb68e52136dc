#include "engine/int16.h"

#include "platform/system.h"

namespace kv {

void OverflowError() { platform::Fatal("Overflow"); }

}  // namespace kv
