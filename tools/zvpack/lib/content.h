// Builds a whole game data file from the game's content described as text (content/game.json):
// general settings, texture pages drawn here, objects with parents and the compiled handlers of their
// events, and rooms with layers and instances. CODE, SCPT and GLOB come from the compiled-function
// names, the same list the runner links CODE entries to, so code indices agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ContentNames {
    const char* const* names = nullptr;  // in code-index order
    size_t count = 0;
};

// The data file's bytes from the text of a game description; false with a message naming the
// offending entry when the text or a name in it is wrong (nothing is written then).
bool Zvpack_BuildContentText(const std::string& json, const ContentNames& functions,
                             std::vector<uint8_t>* out, std::string* error);
// The same from <folder>/game.json.
bool Zvpack_BuildContentFolder(const std::string& folder, const ContentNames& functions,
                               std::vector<uint8_t>* out, std::string* error);
