// Steps for the game's end-to-end tests beside the harness: run a game script by name on an
// instance, set and read globals of any kind, make instances, change rooms, and fix the date and the
// seed randomize applies. Use them on a started harness (E2EHarness) of the game's data.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/compiled/script_value.h"
#include "tests/e2e/harness.h"

class CInstance;
struct CompiledNameEntry;

// Runs the game's script zvl_Script_<name> with self as self and other and number arguments; the
// result's text form goes to result. False when the game has no such script.
bool GameSteps_RunScript(const char* name, CInstance* self, const std::vector<double>& arguments = {},
                         std::string* result = nullptr);

// The numbers of an array's text form, in order ("[ 3,4 ]" gives 3, 4).
std::vector<double> GameSteps_Numbers(const std::string& text);
// How many of values are value.
int GameSteps_CountOf(const std::vector<double>& values, double value);

// A global's text form as string() gives it (arrays "[ 1,2 ]", structs "{ a : 1 }"); "" when unset.
std::string GameSteps_GlobalText(const char* variable);
void GameSteps_SetGlobal(const char* variable, double value);
// What a round's end tallies, in the globals its gold recap reads.
struct GameSteps_RoundTally {
    double round, score, families, coins, family, count, malus;
};
void GameSteps_SetRoundTally(const GameSteps_RoundTally& tally);
// Any value into a global; fails the test when the game has no such global.
void GameSteps_SetGlobalValue(const char* variable, zv::Value value);
void GameSteps_SetGlobalArray(const char* variable, const std::vector<double>& values);
// An array of object references, as the scripts' object constants and the saved lists are.
void GameSteps_SetGlobalObjects(const char* variable, const std::vector<double>& objects);
// A new struct of number members.
void GameSteps_SetGlobalStruct(const char* variable, const std::map<std::string, double>& members);

// An instance of the object made in the current room on the named layer (its Create runs); null when
// it could not be made.
CInstance* GameSteps_CreateInstance(const char* object, double x, double y, const char* layer = "Instances");
// An instance variable, a built-in one, or an element of a built-in array ("alarm[1]").
void GameSteps_SetInstanceReal(CInstance* instance, const char* variable, double value);
double GameSteps_InstanceReal(CInstance* instance, const char* variable);
// Any instance variable's text form (a reference reads "ref object 12").
std::string GameSteps_InstanceText(CInstance* instance, const char* variable);
// Asks for a room change, as room_goto does: it happens at the end of the next frame.
void GameSteps_GotoRoom(int32_t room);
// How many copies of the sound were started and still play; the buttons' click sound's.
int GameSteps_SoundsPlaying(int32_t sound);
int GameSteps_ClicksPlaying();
// True when the instance's object is object or descends from it.
bool GameSteps_Descends(const CInstance* instance, int32_t object);

// While it lives, the game's local date is the given day (at noon) and every randomize applies seed.
class GameSteps_FixedClock {
  public:
    GameSteps_FixedClock(uint32_t seed, int year = 0, int month = 0, int day = 0);
    ~GameSteps_FixedClock();
    GameSteps_FixedClock(const GameSteps_FixedClock&) = delete;
    GameSteps_FixedClock& operator=(const GameSteps_FixedClock&) = delete;
};

// The game tests' fixture: the one started game (h), its console for failure messages, and the
// room change a test waits for.
class GameTest : public ::testing::Test {
  protected:
    void TearDown() override { h.reset(); }
    // Every console line so far, one a line; "" before a game was made.
    std::string Console() const;
    // Ends the last game, then starts one of these options; the test fails when it did not start.
    void StartGame(E2EOptions options);
    // Asks for the room as room_goto does, runs frames, and fails the test when the room was not
    // entered by then.
    void GoTo(int32_t room, int frames = 1);
    // A new run of the real game in its arena as the menus start one, nothing scored yet; datas is
    // the run's statistics struct (destroyed, created and played at 0), shared with the global.
    void StartNewRun(zv::Value& datas);
    // The real game started (on the real device when realGpu) and a new game's state made by the
    // manager's CreateGame, with no save loaded and no all-time records: what a room of a run is
    // entered from.
    void StartCreatedGame(bool realGpu = false);

    // A script or built-in by name on self (the global scope when null); the test fails when the
    // game has none of that name.
    zv::Value Run(const char* name, CInstance* self, std::vector<zv::Value> args = {});
    // Any value into a global by name.
    void Global(const char* name, const zv::Value& value);
    // An instance of the object made on the layer by instance_create_layer (its Create runs); null,
    // and a failed test, when none was made.
    CInstance* Make(int32_t object, double x, double y, const char* layer = "Instances");
    // A global read or written in the manager's scope, as its scripts do.
    zv::Value Global(const CompiledNameEntry& name);
    void SetGlobal(const CompiledNameEntry& name, const zv::Value& v);

    std::unique_ptr<E2EHarness> h;
    CInstance* manager = nullptr;  // the game's GlobalManager, where a fixture looks it up
};

// While it lives, the stand-in system reports a screen of 1920 x height and grants windows up to
// 1920 x largestHeight (0: any size), as a window manager that will not grow a window past a size
// does; afterwards the 1920 x 1080 screen that grants any size.
class GameSteps_Screen {
  public:
    explicit GameSteps_Screen(int height, int largestHeight = 0);
    ~GameSteps_Screen();
    GameSteps_Screen(const GameSteps_Screen&) = delete;
    GameSteps_Screen& operator=(const GameSteps_Screen&) = delete;
};

// The picture the started runner's window shows now, written opaque for a person to look at as
// <folder>/<name>.png beside the game's data file in the build folder (or in the working folder);
// its path goes to the test's output. The test fails when it could not be read or written.
void GameSteps_WritePicture(const std::string& folder, const std::string& name);

// A virtual gamepad in slot 0 while it lives, with the window focused so that the runner reads it.
class GameSteps_Pad {
  public:
    GameSteps_Pad();
    ~GameSteps_Pad();
    GameSteps_Pad(const GameSteps_Pad&) = delete;
    GameSteps_Pad& operator=(const GameSteps_Pad&) = delete;
    bool Attached() const { return stick_ != nullptr; }
    // Tells the started runner's window it has the focus (pads are read only then).
    static void FocusWindow();
    // An SDL game-controller button down or up.
    void Set(int button, bool down);
    // Down for one frame, then up for two: the press is seen once.
    void Press(E2EHarness& harness, int button);
    // An SDL game-controller axis at value (-1 to 1).
    void SetAxis(int axis, double value);
    // Steers the game's gamepad cursor (CursorController's _x, _y) with the left stick until it
    // stands within 4 pixels of (x, y), then lets the stick go; false when the room has no cursor or
    // it did not get there within maxFrames.
    bool SteerCursor(E2EHarness& harness, double x, double y, int maxFrames = 400);

  private:
    int index_ = -1;
    struct _SDL_Joystick* stick_ = nullptr;
};
