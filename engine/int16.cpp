/*
 * Turns a 16-bit range failure into a fatal, translated message.
 */
#include "engine/int16.h"

#include "language/language.h"
#include "platform/system.h"

namespace kv {

void OverflowError() { platform::Fatal(language::CommandText("Overflow")); }

}  // namespace kv
