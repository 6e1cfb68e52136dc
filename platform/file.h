// Reading a whole file, safely: only regular files, never waiting on a FIFO, within a size bound.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kv::platform {

// Reads the regular file at path whole into bytes (whose capacity is reused between calls).
// Answers 0, or an errno value: ENOENT where the file is missing, EISDIR for a folder, EINVAL for
// anything else that is not a regular file, EFBIG where it holds more than maxBytes (also if it
// grew past that while being read), or what opening and reading it said.
int ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes);

}  // namespace kv::platform
