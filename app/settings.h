// The settings file on disk: where it is, read at the start, and a setting written back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "platform/result.h"

namespace kv::app {

// $XDG_CONFIG_HOME/kiuvola2004/kiuvola2004.conf, ~/.config/... without it; none where neither
// names an absolute folder.
std::optional<std::string> SettingsPath();

// Reads the file at path into options. Answers one message for each problem, a bad line or a
// file that cannot be read (then nothing of it is used); a missing file is none.
std::vector<std::string> LoadSettings(const std::string& path, Options& options);

// Sets name to value in the file at path, under the file's lock (read once it is held) and
// atomically, the player's other lines, comments and order kept. A file far larger than any
// settings file is set aside first, never overwritten, and a new one begun; one that cannot be
// read now, or that is a link, is left as it is; a missing one is made, its folders too. Answers
// a note to show (empty when all went well; "kept, but perhaps not yet on disk ..." where the
// folder could not be synced), or why it failed.
Result<std::string> StoreSetting(const std::string& path, std::string_view name,
                                 std::string_view value);

}  // namespace kv::app
