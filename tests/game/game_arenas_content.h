// The game's content with rooms of the arenas' tests in front: room 0 holds the game's GlobalManager
// (whose Game Start sets the game's defaults, as in the game's own first room) in a physics world, and
// each later room holds one arena object at the room's centre in a world of 32 pixels a metre and
// gravity (0, 80); the last holds the arena copy. The tests drop ZzArenasTest_Piece: a piece of the
// game's CirclesBehavior family with a 64-pixel sprite (origin at its centre) and a 16-pixel circle,
// named to come last in the objects' name order so that no anchored index moves.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

struct ArenasTestCase {
    const char* object;
    const char* outline;
    double lo, hi;  // the dropper's range, room pixels
};
inline const ArenasTestCase kArenasTest[] = {
    {"Arena_1", "Arena1_N", 605, 1310},      {"Arena_1_Large", "Arena1_L", 495, 1420},
    {"Arena_2", "Arena2_Normal", 590, 1310}, {"Arena_2_Large", "Arena2_L", 490, 1410},
    {"Arena_3", "Arena3_N", 590, 1320},      {"Arena_3_Large", "Arena3_L", 500, 1410},
    {"Arena_4", "Arena4_N", 590, 1315},      {"Arena_4_Large", "Arena4_L", 490, 1415},
    {"Arena_5", "Arena5_N", 590, 1310},      {"Arena_5_Large", "Arena5_L", 490, 1415},
    {"Arena_6", "Arena6_N", 50, 1870},       {"Arena_6_Large", "Arena6_L", 50, 1870},
    {"Arena_7", "Arena3_N", 575, 1345},      {"Arena_7_Large", "Arena3_L", 470, 1450},
    {"Arena_Aux", "Arena3_N", 575, 1345},    {"Arena_Aux_Large", "Arena3_L", 470, 1450},
    {"Arena_DC_1", "FixDC_1", 590, 1315},    {"Arena_DC_1_L", "FixDC_1_L", 500, 1410},
    {"Arena_DC_2", "FixDC_2", 590, 1315},    {"Arena_DC_2_L", "FixDC_2_L", 530, 1380},
    {"Arena_DC_3", "FixDC_3", 600, 1280},    {"Arena_DC_3_L", "FixDC_3_L", 535, 1305},
    {"Arena_DC_4", "FixDC_4", 640, 1280},    {"Arena_DC_4_L", "FixDC_4_L", 575, 1335},
    {"Arena_DC_5", "FixDC_5", 540, 1370},    {"Arena_DC_5_L", "FixDC_5_L", 500, 1410},
    {"Arena_DC_6", "FixDC_6", 590, 1320},    {"Arena_DC_6_L", "FixDC_6_L", 580, 1330},
    {"Arena_DC_7", "FixDC7_N", 590, 1315},   {"Arena_DC_7_L", "FixDC_7_L", 500, 1410},
    {"Arena_DC_8", "FixDC_8", 590, 1315},    {"Arena_DC_8_L", "FixDC_8_L", 520, 1390},
};

// A copy of the game's content (game: the content/game folder) in scratch with the rooms in front:
// room 0 holds the GlobalManager, room k + 1 holds kArenasTest[k], then a room for the arena copy. cleared:
// the rooms clear the screen each frame (for pictures); else nothing is cleared. The copy's room has the
// game's wall layer too. "" when game.json has no
// include list to put the rooms in.
inline std::string ArenasTest_ContentFolder(const std::string& game, const std::string& scratch,
                                            bool cleared = false) {
    namespace fs = std::filesystem;
    // One folder a process: test programs run side by side and share the scratch folder.
    const fs::path folder = fs::path(scratch) / ((cleared ? "zv_arenas_pictures_" : "zv_arenas_content_") +
                                                 std::to_string(static_cast<long>(getpid())));
    fs::remove_all(folder);
    // The copy goes when the process ends.
    static struct Sweeper {
        std::vector<fs::path> folders;
        ~Sweeper() {
            std::error_code ignored;
            for (const fs::path& f : folders) fs::remove_all(f, ignored);
        }
    } sweeper;
    sweeper.folders.push_back(folder);
    fs::copy(game, folder, fs::copy_options::recursive);
    std::ostringstream rooms;
    const auto room = [&](const std::string& name, const std::string& instances, const char* more = "") {
        rooms
            << (rooms.tellp() > 20 ? ",\n" : "") << R"({"name": ")" << name
            << R"(", "width": 1920, "height": 1080, "physics": {"gravity": [0, 80], "pixels_per_metre": 32},)"
            // Nothing cleared: clearing 1920 by 1080 pixels in software costs more than the rest.
            << (cleared ? R"( "colour": "#181820",)" : R"( "show_colour": false, "clear_display": false,)")
            << R"( "layers": [)" << more << R"({"name": "Instances", "type": "instances", "instances": [)"
            << instances << "]}]}";
    };
    rooms << "{\"rooms\": [\n";
    room("ArenasTest_Empty", R"({"object": "GlobalManager"})");
    for (const ArenasTestCase& a : kArenasTest)
        room(std::string("ArenasTest_") + a.object,
             std::string(R"({"object": ")") + a.object + R"(", "x": 960, "y": 540})");
    // The copy's wall management puts the run's arena on the game's wall layer.
    room("ArenasTest_Copy", R"({"object": "ArenaCopyManager"})",
         R"({"name": "Wall0", "type": "instances", "depth": 500, "instances": []}, )");
    rooms
        << "\n],\n"
        << R"("sprites": [{"name": "spr_ArenasTest_Circle", "draw": {"shape": "disc", "size": 64, "radius": 16, )"
        << R"("inner": "#F0C040", "outer": "#A06010"}, "xorigin": 32, "yorigin": 32, "texture_group": "tg_arena"}],)"
        << "\n"
        << R"("objects": [{"name": "ZzArenasTest_Piece", "parent": "CirclesBehavior", )"
        << R"("sprite": "spr_ArenasTest_Circle", "physics": {"shape": "circle", "radius": 16, )"
        << R"("density": 1, "restitution": 0.1, "friction": 0.2}})"
        // The largest piece a deck holds (the apple of the legendary pool; larger pieces only come of
        // merges in the arena) and the smallest, as the dropper holds them.
        << R"(, {"name": "ZzArenasTest_Large", "parent": "CirclesBehavior", "sprite": "spr_ArenasTest_Circle", )"
        << R"("physics": {"shape": "circle", "radius": 96, "density": 1, "restitution": 0.1, "friction": 0.2}})"
        << R"(, {"name": "ZzArenasTest_Small", "parent": "CirclesBehavior", "sprite": "spr_ArenasTest_Circle", )"
        << R"("physics": {"shape": "circle", "radius": 28, "density": 1, "restitution": 0.1, "friction": 0.2}}]})"
        << "\n";
    std::ofstream(folder / "arenas_test_rooms.json") << rooms.str();
    std::ifstream in(folder / "game.json");
    std::string top((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = top.find("\"include\": [");
    if (at == std::string::npos) return "";
    top.insert(at + 12, "\"arenas_test_rooms.json\", ");
    std::ofstream(folder / "game.json") << top;
    return folder.string();
}

inline const char* const kArenasTestPiece = "ZzArenasTest_Piece";
inline const char* const kArenasTestLarge = "ZzArenasTest_Large";
inline const char* const kArenasTestSmall = "ZzArenasTest_Small";

inline std::string ArenasTest_RoomOf(const char* object) {
    std::string room = "ArenasTest_";
    room += object;
    return room;
}
