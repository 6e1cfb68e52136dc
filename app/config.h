// The settings file's text: its lines read into the options, and one setting changed in place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace kv::app {

// Applies a settings file's lines to options: one "name=value" a line (spaces around either
// allowed), blank lines, and "#" to the end of a line for comments. The names are speed, scale,
// fullscreen, mute, pause-unfocused and pad; a flag is true or false (also yes/no, on/off, 1/0);
// pad-throw, pad-refill, pad-single, pad-whisk and pad-score each move a game key to a pad's
// button, named as in SDL's mappings ("leftshoulder"), any but start and back. A
// line that cannot be used changes nothing and is named in the answer, one message each,
// "file:line: why", the rest used as they are. Of a setting given twice, the last counts.
std::vector<std::string> ReadSettings(std::string_view text, std::string_view file,
                                      Options& options);

// The text with the setting `name` at `value`: every line that sets it gets the new value in
// place, its spaces and comment kept; where none does, "name=value" is added at the end. All
// the other lines stay byte for byte.
std::string WriteSetting(std::string_view text, std::string_view name, std::string_view value);

}  // namespace kv::app
