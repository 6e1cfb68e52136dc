// The files the game keeps for its player: the XDG folders, a lock, atomic replacement, and a
// damaged file kept aside.
#pragma once

#include <string>
#include <string_view>

namespace kv::platform {

// $XDG_DATA_HOME/kiuvola2004, else $HOME/.local/share/kiuvola2004 (a relative XDG value is
// ignored, as the XDG rules say). Empty when neither gives an absolute folder.
std::string DataFolder();
// $XDG_CONFIG_HOME/kiuvola2004, else $HOME/.config/kiuvola2004. Empty likewise.
std::string ConfigFolder();

// Makes the folder and any missing parents (mode 0700 for those it makes). False with the reason.
bool MakeFolders(const std::string& folder, std::string& error);

// An exclusive advisory lock (flock) on the file at path (created if missing), waited for.
// Answers the descriptor, or -1 with the reason. Unlock closes it.
int Lock(const std::string& path, std::string& error);
void Unlock(int fd);

// Replaces the file at path with contents atomically: a new file beside it (unique name),
// written whole, fsync'd, renamed over path, then the folder fsync'd. On failure path is as it
// was, the new file removed, and error says why.
bool ReplaceFile(const std::string& path, std::string_view contents, std::string& error);

// Renames an unreadable file aside as path + ".damaged-YYYYMMDDTHHMMSSZ" (UTC now; "-2", "-3"
// ... added while that name is taken; never overwrites). Answers the new path, or empty with error.
std::string SetAside(const std::string& path, std::string& error);

}  // namespace kv::platform
