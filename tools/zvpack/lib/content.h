// Builds a whole game data file from the game's content described as text (content/game.json):
// general settings, texture pages drawn here, objects with parents and the compiled handlers of their
// events, and rooms with layers and instances. CODE, SCPT and GLOB come from the compiled-function
// names, the same list the runner links CODE entries to, so code indices agree.
//
// game.json is one object:
//   "general": {"name", "caption", "width", "height", "speed"}            (all optional)
//   "texture_pages": [{"width", "height", "pattern": "checker", "cell", "colours": [two "#RRGGBB"],
//                      "entries": [{"x", "y", "width", "height"}]}]        (entries: TPAG, in order)
//   "sprites": [{"name", "file" (a PNG beside game.json, its frames side by side), "frames",
//                "xorigin", "yorigin", "precise"}]                         (index = list position)
//              or "draw": {"shape": "disc", "size", "radius", "inner", "outer", "fade"} in place of "file"
//   "objects": [{"name", "sprite", "parent", "visible", "solid", "persistent", "depth",
//                "events": ["zvl_Object_<name>_<Event>_<number>", ...]}]   (index = list position)
//   "rooms": [{"name", "caption", "width", "height", "speed", "persistent", "colour",
//              "physics": {"gravity": [x, y] (metres per second squared), "pixels_per_metre"},
//              "layers": [{"name", "type": "instances" | "background", "depth", "visible",
//                          "colour" (background), "instances": [{"object", "x", "y"}]}]}]
//   "sounds": [{"name", "wave": "sine" | "square" | "saw" | "noise", "frequency", "seconds", "amplitude",
//               "rate", "channels", "attack", "decay", "sustain", "release", "seed", "gain",
//               "format": "wav" | "ogg", "decode": "load" | "play" (ogg only)}]  (index = list position)
//   "fonts": [{"name", "file" | "family" + "style", "size", "tags", ...}]   (index = list position)
//   "font_files": ["fonts/fonts.json"]   (more "fonts", then "msdf_fonts" and "sprite_fonts", which
//                                         become sprites after the described ones)
// Rooms are played in list order. Every compiled function named zvl_Script_<name> becomes script
// <name>; every zvl_GlobalScript_<name> runs once at game start.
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

// The data file's bytes from the text of a game description; false with a message naming the
// offending entry when the text or a name in it is wrong (nothing is written then).
// Files the description names are looked for in folder (the working folder when empty).
bool Zvpack_BuildContentText(const std::string& json, const ContentNames& functions,
                             std::vector<uint8_t>* out, std::string* error, const std::string& folder = "",
                             ContentSideFiles* sideFiles = nullptr);
// The same from <folder>/game.json.
bool Zvpack_BuildContentFolder(const std::string& folder, const ContentNames& functions,
                               std::vector<uint8_t>* out, std::string* error,
                               ContentSideFiles* sideFiles = nullptr);
