// Builds a whole game data file from the game's content described as text: content/<game>/game.json and
// the files its "include" names, each kind of asset in its own list (docs/content-format.md says
// every key). CODE, SCPT and GLOB come from the compiled-function names, the same list the runner
// links CODE entries to, so code indices agree; every other asset is numbered by the catalogue's
// documented rules, and the same numbering gives the manifest and the header of asset ids the
// game's code is compiled with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ContentNames {
    const char* const* names = nullptr;  // in code-index order
    size_t count = 0;
    // The scripts among them that are constructors (their SCPT records carry the flag).
    const char* const* constructors = nullptr;
    size_t constructorCount = 0;
};

// Files the game reads beside its data file (name -> bytes), such as the MSDF font descriptions.
using ContentSideFiles = std::map<std::string, std::string>;

// The asset ids of a description: the manifest (JSON: each kind's names in index order) and a C++
// header of constants in a namespace of the caller's choice.
struct ContentIds {
    std::string manifest;
    std::string header;
    // What the build met and went past, one line each (a translation table's empty texts), for the
    // command to say.
    std::vector<std::string> notes;
};

// The data file's bytes from the text of a game description (game.json); false with a message
// naming the file, the place in it and what is wrong (nothing is written then). Files the
// description names are looked for in folder (the working folder when empty). ids, when given,
// receives the manifest. debugger clears the debugger-off byte whatever the description says;
// developer keeps the room instances marked "developer", which are left out otherwise.
bool Zvpack_BuildContentText(const std::string& json, const ContentNames& functions,
                             std::vector<uint8_t>* out, std::string* error, const std::string& folder = "",
                             ContentSideFiles* sideFiles = nullptr, ContentIds* ids = nullptr,
                             bool debugger = false, bool developer = false);
// The same from <folder>/game.json.
bool Zvpack_BuildContentFolder(const std::string& folder, const ContentNames& functions,
                               std::vector<uint8_t>* out, std::string* error,
                               ContentSideFiles* sideFiles = nullptr, ContentIds* ids = nullptr,
                               bool debugger = false, bool developer = false);
// Only the ids (manifest and header), without drawing or encoding anything: what the build runs
// before it compiles the game's code.
bool Zvpack_ContentIdsText(const std::string& json, const ContentNames& functions, const std::string& folder,
                           const std::string& codeNamespace, ContentIds* ids, std::string* error);
bool Zvpack_ContentIdsFolder(const std::string& folder, const ContentNames& functions,
                             const std::string& codeNamespace, ContentIds* ids, std::string* error);
