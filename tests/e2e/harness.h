// End-to-end harness: starts the whole runner in-process on a data file built in code, off-screen,
// with an injected clock, runs frames with scripted input and lets a test look at the result
// (instances, variables, console lines, saved files, pixels).
//
// One harness at a time: the runner keeps its state in globals. The destructor ends the game and
// shuts the runner down, so the next test starts clean.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runner/shell/datafile/compiled_table.h"

class CInstance;
struct DialogDriver;
struct RValue;

struct E2EOptions {
    // The data file's bytes (DataFileWriter::Build() of tools/zvpack/lib/writer.h).
    std::vector<uint8_t> dataFile;
    // Or, when dataFile is empty, a data file already on disk (a build the test run keeps), linked in
    // place of writing its bytes: the game's 20 MB are then neither copied with each set of options nor
    // written again for each harness.
    std::string dataFileFrom;
    // The compiled functions the CODE entries name; null: an empty table.
    const CompiledFunctionTable* functions = nullptr;
    // Further command-line switches, e.g. {"-headless"} or {"-exit", "/path/other.win"}; "-game" with
    // the harness's own file always comes first.
    std::vector<std::string> arguments;
    // The command line names no game ("-game" is left out) and the data file is written as
    // "chosen.win": the runner then asks the player to pick one with the open-file dialog.
    bool withoutGameSwitch = false;
    // The dialog driver from start (e.g. Dialog_ScriptedDriver); null: every dialog goes unanswered.
    const DialogDriver* dialogDriver = nullptr;
    // Files written beside the data file before start (name -> bytes), e.g. "options.ini", "splash.png".
    std::map<std::string, std::string> files;
    // true: the window is the system's (the window layer's SDL driver, on the display the environment
    // names) in place of the in-memory stand-in; the test provides that display and takes the driver
    // down after the harness ends.
    bool systemWindow = false;
    // true: the OpenGL device in an off-screen context of its own (llvmpipe), so pixels can be read; false:
    // the recording device, which draws nothing (faster).
    bool realGpu = false;
    // true: the sound streams' workers run one pass after each frame on the test's thread instead of
    // on their own threads, so what a stream does by the next frame does not hang on the machine's
    // speed.
    bool handPacedStreams = false;
    // true: audio_group_load waits for the group's loader, so a group asked for is found loaded by the
    // next frame, never some frames later on a busy machine.
    bool waitedSoundGroupLoads = false;
    // The injected clock: where it starts and how far each RunFrames step moves it.
    int64_t startMicroseconds = 1'000'000;
    int64_t frameMicroseconds = 16'667;
};

class E2EHarness {
  public:
    explicit E2EHarness(E2EOptions options);
    ~E2EHarness();
    E2EHarness(const E2EHarness&) = delete;
    E2EHarness& operator=(const E2EHarness&) = delete;

    // Writes the files, parses the command line and runs start-up up to the first room. False when
    // the run did not start (the reason is in the console lines).
    bool Start();
    // Whether the game is running (started and not yet ended).
    bool Running() const;
    // Ends the pass (game end, shutdown). When the run asked for a restart (-exit, a game change) the
    // next pass starts at once on the rebuilt command line and this answers true.
    bool EndPass();
    // Runs up to n frames (stops early when the game ends); answers how many ran.
    int RunFrames(int n);
    // Whether the frames run from now on are rasterised (the real device only; on at start). Off,
    // the game's drawing runs and the device takes every call as before, but the driver shades and
    // clears no pixel: frames stepped only to wait cost little. A surface drawn into in such a frame
    // keeps what it held before, so a frame whose pixels are looked at is run rasterised.
    void SetRasterising(bool on);
    // Runs frames until pred answers true or max frames ran; answers whether pred became true.
    template <typename Pred>
    bool RunUntil(Pred pred, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            if (RunFrames(1) == 0) return pred();
        }
        return pred();
    }

    // Scripted input, delivered as window messages before the next frame.
    void KeyDown(int vk);
    void KeyUp(int vk);
    void PressKey(int vk);  // down, one frame, up
    void TypeText(const std::string& utf8);
    void MouseMove(int x, int y);
    void MouseButton(int button, bool down);   // 1 left, 2 right, 3 middle
    void Click(int x, int y, int button = 1);  // move, down, one frame, up

    // The clock.
    int64_t NowMicroseconds() const;
    void AdvanceClock(int64_t microseconds);

    // The world. Object names are the data file's; "" or null means every object.
    int32_t CurrentRoom() const;  // room index, -1 before the first room
    std::vector<CInstance*> Instances(const char* objectName = nullptr) const;
    int InstanceCount(const char* objectName = nullptr) const;
    CInstance* FirstInstance(const char* objectName) const;  // null when none
    // A variable of an instance read as a number / text (built-in variables such as "x" too); NaN and
    // "" when it is not set or not of that kind.
    double InstanceReal(CInstance* instance, const char* variable) const;
    std::string InstanceString(CInstance* instance, const char* variable) const;
    double GlobalReal(const char* variable) const;
    std::string GlobalString(const char* variable) const;
    // Sets a global variable (made when new) to a copy of value, or to a number or a text; false
    // before the game runs.
    bool SetGlobal(const char* variable, const RValue& value);
    bool SetGlobal(const char* variable, double value);
    bool SetGlobal(const char* variable, const std::string& value);
    // Sets an instance variable of a live instance to a copy of value; false when it cannot.
    bool SetInstanceVar(CInstance* instance, const char* variable, const RValue& value);
    // Runs the game's script of that name (without its "zvl_Script_" prefix), or else the built-in
    // function of that name (instance_create_layer, ...), at once, with instance as
    // self and other (null: the global object), between frames; the result is written to *result
    // when given (the caller releases it). False when no script has that name.
    bool RunScript(const char* name, CInstance* instance, const std::vector<RValue>& args = {},
                   RValue* result = nullptr);

    // Console lines of every console since start (output, debug and verbose), line by line.
    const std::vector<std::string>& ConsoleLines() const;
    bool ConsoleHas(const std::string& text) const;  // some line contains text
    std::string ConsoleText() const;                 // every line, one a line: for failure messages

    // The folder the data file and its side files live in, and the save area (a temporary folder).
    const std::string& GameFolder() const;
    const std::string& SaveFolder() const;
    // The further switches, which a test may change before Start: to name a file of the harness's own
    // folders, known only once it is made.
    std::vector<std::string>& Arguments();
    // A file the game saved (relative to the save area); false when missing.
    bool ReadSavedFile(const std::string& name, std::string* content) const;
    // Writes a file into the running game's save area (where LoadSave_WriteSaveFile puts its files).
    bool WriteSavedFile(const std::string& name, const std::string& content) const;

    // The last drawn frame's pixel (0xAABBGGRR); false without a real device.
    bool Pixel(int x, int y, uint32_t* rgba) const;

    // The process exit code the run left (0 unless the game ended with another).
    int ExitCode() const;

  private:
    struct State;
    State* state_;
};
