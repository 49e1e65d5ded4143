// Recording a run's input with the vrq_* built-ins and replaying it in a new run: the replay sees
// the same keys in the same frames and draws the same random numbers; a recording of another version
// or frame size is refused. The command-line stream (-record, -playback) replays a scripted session
// frame by frame; a stream that is missing, no regular file, empty or of another block size is refused, and
// so is a recording that cannot be written (the data file, a folder, a pipe, a device, a missing folder).
// Beside the stream, its companion file carries the clock, the seeds, the window's focus and size, so a
// playback with another clock reads what the recording read; a playback that goes its own way, or one of a
// recording made for something else, stops with a non-zero exit status, one that runs out with 0.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/support/script_toolkit.h"
#include "platform/window/codes.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "platform/window/window.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/input/input_recording.h"
#include "runner/shell/platform/random.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_input_recording {

namespace {

constexpr int kEventOther = 7;
constexpr int kKeyA = 'A';

struct Probe {
    std::function<void(CInstance*)> step;
    std::vector<std::string> seen;  // per frame: "held pressed random"
    std::vector<std::string> system;
};
Probe g_probe;

void ProbeStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_probe.step) {
        auto step = std::move(g_probe.step);
        g_probe.step = nullptr;
        step(self);
    }
    g_probe.seen.push_back(
        std::to_string(static_cast<int>(Call(self, "keyboard_check", {Val(kKeyA)}).Real())) + " " +
        std::to_string(static_cast<int>(Call(self, "keyboard_check_pressed", {Val(kKeyA)}).Real())) + " " +
        std::to_string(static_cast<int>(Call(self, "irandom", {Val(1000)}).Real())));
}

// System events of other kinds (audio status) share the number: keep the replay's own.
void ProbeSystem(CInstance* self, CInstance*, CCode*, RValue*) {
    Val map;
    ASSERT_TRUE(AsyncLoad(self, &map));
    const Val type = Call(self, "ds_map_find_value", {map, Val("type")});
    if (type.Kind() == VALUE_STRING && type.Text() == "ReplayPlaybackStopped")
        g_probe.system.push_back(type.Text());
}

const CompiledFunctionDef kDefs[] = {
    {"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)},
    {"zvl_Object_obj_probe_Other_75", AsCompiled(&ProbeSystem)},
};
const CompiledFunctionTable kTable{kDefs, 2};

std::unique_ptr<E2EHarness> StartGame() {
    ProbeGameSetup setup;
    setup.displayName = "e2e input recording";
    setup.probeEvents.resize(8);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[kEventOther] = {{75, 1}};
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    EXPECT_TRUE(harness->Start());
    return harness;
}

TEST(InputRecordingE2E, AReplayedRunSeesTheRecordedKeysAndRandomNumbers) {
    InputRecording_Reset();
    g_probe = Probe{};
    std::vector<std::string> recorded;
    std::string savedFile;
    {
        auto harness = StartGame();
        // Frame 1 starts recording keyboard input; the recorder stores what this frame's scripts
        // see from the next frame on.
        g_probe.step = [](CInstance* self) { Call(self, "vrq_record_input_playback", {Val(4)}); };
        harness->RunFrames(1);
        g_probe.seen.clear();
        harness->RunFrames(1);
        harness->KeyDown(kKeyA);
        harness->RunFrames(3);
        harness->KeyUp(kKeyA);
        harness->RunFrames(2);
        recorded = g_probe.seen;
        g_probe.step = [](CInstance* self) { Call(self, "vrq_save_input_playback", {Val("run.rec")}); };
        harness->RunFrames(1);
        ASSERT_TRUE(harness->ReadSavedFile("run.rec", &savedFile));
    }
    ASSERT_EQ(recorded.size(), 6u);
    int pressedFrames = 0, heldFrames = 0;
    for (const std::string& frame : recorded) {
        pressedFrames += frame.compare(0, 4, "1 1 ") == 0;
        heldFrames += frame[0] == '1';
    }
    EXPECT_EQ(pressedFrames, 1);
    EXPECT_GE(heldFrames, 2);
    ASSERT_FALSE(savedFile.empty());

    InputRecording_Reset();
    g_probe = Probe{};
    auto harness = StartGame();
    ASSERT_TRUE(harness->WriteSavedFile("run.rec", savedFile));
    // Loading puts the generator back where the recording began; nothing is pressed here.
    g_probe.step = [](CInstance* self) { Call(self, "vrq_input_playback", {Val("run.rec")}); };
    harness->RunFrames(1);
    g_probe.seen.clear();
    harness->RunFrames(6);
    std::vector<std::string> replayed(g_probe.seen.begin(), g_probe.seen.begin() + 6);
    EXPECT_EQ(replayed, recorded);
    harness->RunFrames(2);
    EXPECT_FALSE(InputRecording_IsPlaying());
    EXPECT_EQ(g_probe.system.size(), 1u) << "the end of the replay is announced once";
    EXPECT_TRUE(harness->ConsoleHas("Found input playback of 7 frames"));
}

// The bytes of a recorder file (compressed) and back.
std::string Unpack(const std::string& packed) {
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    out.resize(size);
    return out;
}
std::string Pack(const std::string& bytes) {
    std::string out(compressBound(bytes.size()), '\0');
    uLongf size = out.size();
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
              Z_OK);
    out.resize(size);
    return out;
}

TEST(InputRecordingE2E, RecordingsOfAnotherVersionOrFrameSizeAreRefused) {
    InputRecording_Reset();
    g_probe = Probe{};
    std::string savedFile;
    {
        auto harness = StartGame();
        g_probe.step = [](CInstance* self) { Call(self, "vrq_record_input_playback", {Val(4)}); };
        harness->RunFrames(1);
        harness->KeyDown(kKeyA);
        harness->RunFrames(3);
        g_probe.step = [](CInstance* self) { Call(self, "vrq_save_input_playback", {Val("run.rec")}); };
        harness->RunFrames(1);
        ASSERT_TRUE(harness->ReadSavedFile("run.rec", &savedFile));
    }
    const std::string plain = Unpack(savedFile);
    ASSERT_GT(plain.size(), 100u);
    std::string otherVersion = plain;
    otherVersion[0] = static_cast<char>(otherVersion[0] + 1);   // 20818
    std::string cutFrame = plain.substr(0, plain.size() - 84);  // a frame of one pointer less
    std::string longerFrames = plain + std::string(12, '\0');
    std::string moreFrames = plain;
    moreFrames[80] = static_cast<char>(moreFrames[80] + 1);  // the frame count
    const struct {
        const char* name;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"version.rec", Pack(otherVersion), "Version mismatch in input playback 20818 to 20817"},
        {"cut.rec", Pack(cutFrame), "Input playback cut.rec does not hold 4 frames of 3092 bytes: refused"},
        {"longer.rec", Pack(longerFrames), "Input playback longer.rec does not hold 4 frames of 3092 bytes"},
        {"more.rec", Pack(moreFrames), "Input playback more.rec does not hold 5 frames of 3092 bytes"},
    };
    InputRecording_Reset();
    g_probe = Probe{};
    auto harness = StartGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(harness->WriteSavedFile(c.name, c.bytes));
        // A refused file neither plays nor puts the generator back.
        bool generatorKept = false;
        const std::string name = c.name;
        g_probe.step = [&](CInstance* self) {
            const RandomState before = g_RandomState;
            Call(self, "vrq_input_playback", {Val(name.c_str())});
            generatorKept = std::memcmp(&before, &g_RandomState, sizeof before) == 0;
        };
        harness->RunFrames(1);
        EXPECT_TRUE(generatorKept);
        EXPECT_TRUE(harness->ConsoleHas(c.line));
        EXPECT_FALSE(InputRecording_IsPlaying());
        harness->RunFrames(2);
        EXPECT_FALSE(harness->ConsoleHas("Unable to find PlayBuffer"));
        EXPECT_FALSE(harness->ConsoleHas("Found input playback"));
    }
    // The file as saved still plays.
    ASSERT_TRUE(harness->WriteSavedFile("run.rec", savedFile));
    g_probe.step = [](CInstance* self) { Call(self, "vrq_input_playback", {Val("run.rec")}); };
    harness->RunFrames(1);
    EXPECT_TRUE(InputRecording_IsPlaying());
    EXPECT_TRUE(harness->ConsoleHas("Found input playback of 4 frames"));
}

// ---- the command-line stream ---------------------------------------------------------------------

ScriptBuiltin f_keyboard_check("keyboard_check");
ScriptBuiltin f_keyboard_check_pressed("keyboard_check_pressed");
ScriptBuiltin f_mouse_check_button_pressed("mouse_check_button_pressed");
ScriptBuiltin f_window_mouse_get_x("window_mouse_get_x");

// Step, in the terse form:
//   x += (keyboard_check(vk_right) - keyboard_check(vk_left)) * 3;
//   if (mouse_check_button_pressed(mb_left)) y = window_mouse_get_x() / 4;
//   if (keyboard_check_pressed(ord("A"))) image_angle += 45;
void StreamStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    using namespace zv;
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    self.x() += (Call(f_keyboard_check, VK_RIGHT) - Call(f_keyboard_check, VK_LEFT)) * 3;
    Line(2);
    if (Call(f_mouse_check_button_pressed, 1)) self.y() = Call(f_window_mouse_get_x) / 4;
    Line(3);
    if (Call(f_keyboard_check_pressed, kKeyA)) self.image_angle() += 45;
}

const CompiledFunctionDef kStreamDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&StreamStep)}};
CompiledNameEntry* const kStreamFunctionNames[] = {&f_keyboard_check.entry, &f_keyboard_check_pressed.entry,
                                                   &f_mouse_check_button_pressed.entry,
                                                   &f_window_mouse_get_x.entry, nullptr};
const CompiledFunctionTable kStreamTable{kStreamDefs, 1, kStreamFunctionNames, nullptr};

class InputStreamE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("zv-input-stream-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        file_ = (folder_ / "session.stream").string();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    static std::unique_ptr<E2EHarness> Start(std::vector<std::string> arguments) {
        ProbeGameSetup setup;
        setup.displayName = "e2e input stream";
        setup.probeX = 40;
        setup.probeY = 50;
        E2EOptions options = ProbeGameOptions(kStreamTable, setup);
        options.arguments = std::move(arguments);
        auto harness = std::make_unique<E2EHarness>(std::move(options));
        EXPECT_TRUE(harness->Start());
        return harness;
    }
    // The probe's x, y and angle after one more frame.
    static std::string Frame(E2EHarness& harness) {
        harness.RunFrames(1);
        CInstance* probe = harness.FirstInstance("obj_probe");
        if (!probe) return "gone";
        return std::to_string(harness.InstanceReal(probe, "x")) + " " +
               std::to_string(harness.InstanceReal(probe, "y")) + " " +
               std::to_string(harness.InstanceReal(probe, "image_angle"));
    }
    std::filesystem::path folder_;
    std::string file_;
};

TEST_F(InputStreamE2E, APlayedBackSessionReachesTheSameStateFrameByFrame) {
    std::vector<std::string> recorded;
    {
        auto harness = Start({"-record", file_});
        recorded.push_back(Frame(*harness));
        harness->KeyDown(VK_RIGHT);
        for (int i = 0; i < 4; ++i) recorded.push_back(Frame(*harness));
        harness->KeyUp(VK_RIGHT);
        harness->MouseMove(120, 100);
        harness->MouseButton(1, true);
        recorded.push_back(Frame(*harness));
        harness->MouseButton(1, false);
        harness->KeyDown(kKeyA);
        for (int i = 0; i < 2; ++i) recorded.push_back(Frame(*harness));
        harness->KeyUp(kKeyA);
        harness->KeyDown(VK_LEFT);
        for (int i = 0; i < 2; ++i) recorded.push_back(Frame(*harness));
        harness->KeyUp(VK_LEFT);
        recorded.push_back(Frame(*harness));
    }
    EXPECT_EQ(recorded.front(), "40.000000 50.000000 0.000000");
    // The session moved, clicked and turned the probe.
    EXPECT_EQ(recorded.back().substr(recorded.back().find(' ') + 1), "30.000000 45.000000");
    ASSERT_EQ(std::filesystem::file_size(file_) % 5146, 0u);
    EXPECT_GE(std::filesystem::file_size(file_) / 5146, recorded.size());

    // Played back, the run goes through the same states, frame by frame: the stream replaces the
    // window's input, so a key held through the whole playback moves nothing, and the stream is left
    // as it was.
    const auto sizeBefore = std::filesystem::file_size(file_);
    auto harness = Start({"-playback", file_});
    harness->KeyDown(VK_RIGHT);
    harness->KeyDown(kKeyA);
    std::vector<std::string> played;
    for (size_t i = 0; i < recorded.size(); ++i) played.push_back(Frame(*harness));
    EXPECT_EQ(played, recorded);
    EXPECT_EQ(std::filesystem::file_size(file_), sizeBefore);
}

// ---- the run's companion: clock, seeds, window -------------------------------------------------

// Step: what the frame read of the clock, the date, the generator, the window and the mouse.
void ClockStep(CInstance* self, CInstance*, CCode*, RValue*) {
    auto number = [&](const char* name, std::vector<Val> args = {}) {
        return std::to_string(Call(self, name, std::move(args)).Real());
    };
    auto variable = [&](const char* name) {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        BuiltinVar_Read(self, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v);
        const double d = RValue_ToReal(&v);
        FreeValueIfCounted(&v);
        return std::to_string(d);
    };
    std::string line = number("get_timer") + " " + variable("current_time") + " " + variable("delta_time") +
                       " " + variable("fps") + " " + variable("fps_real") + " " +
                       number("date_current_datetime") + " " + variable("current_second") + " " +
                       number("window_has_focus") + " " + number("window_get_width") + " " +
                       number("window_mouse_get_x") + " " + number("display_get_width") + " " +
                       number("display_get_height");
    // Every third frame reseeds from the clock.
    if (g_probe.seen.size() % 3 == 0) line += " seed " + number("randomize");
    line += " " + number("irandom", {Val(1000000)});
    g_probe.seen.push_back(line);
}

const CompiledFunctionDef kClockDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ClockStep)}};
const CompiledFunctionTable kClockTable{kClockDefs, 1};

class RunCompanionE2E : public InputStreamE2E {
  protected:
    static std::unique_ptr<E2EHarness> StartClock(std::vector<std::string> arguments, int64_t start,
                                                  int64_t step) {
        ProbeGameSetup setup;
        setup.displayName = "e2e run companion";
        E2EOptions options = ProbeGameOptions(kClockTable, setup);
        options.arguments = std::move(arguments);
        options.startMicroseconds = start;
        options.frameMicroseconds = step;
        auto harness = std::make_unique<E2EHarness>(std::move(options));
        EXPECT_TRUE(harness->Start());
        return harness;
    }
    // A session of eight frames: the window loses the focus and changes size, the mouse moves.
    std::vector<std::string> Record() {
        g_probe = Probe{};
        auto harness = StartClock({"-record", file_}, 1'000'000, 16'667);
        harness->RunFrames(2);
        OsInputEvent event;
        event.kind = OsInputEvent::FocusLost;
        OsWindow_InjectInput(OsWindow_Main(), event);
        harness->MouseMove(33, 44);
        harness->RunFrames(2);
        event.kind = OsInputEvent::Resized;
        event.x = 500;
        event.y = 300;
        OsWindow_InjectInput(OsWindow_Main(), event);
        event.kind = OsInputEvent::FocusGained;
        OsWindow_InjectInput(OsWindow_Main(), event);
        harness->AdvanceClock(250'000);  // a slow frame
        harness->RunFrames(4);
        CInstance* probe = harness->FirstInstance("obj_probe");
        EXPECT_NE(probe, nullptr);
        if (probe) probe_ = {probe->id, probe->objectIndex, probe->x, probe->y};
        return g_probe.seen;
    }
    // The probe as each record of the companion holds it: id, object, x, y.
    std::string ProbeBytes(float x) const {
        std::string bytes(16, '\0');
        std::memcpy(&bytes[0], &probe_.id, 4);
        std::memcpy(&bytes[4], &probe_.object, 4);
        std::memcpy(&bytes[8], &x, 4);
        std::memcpy(&bytes[12], &probe_.y, 4);
        return bytes;
    }
    struct {
        int32_t id = 0, object = 0;
        float x = 0, y = 0;
    } probe_;
    std::string Companion() const { return ReadBytes(file_ + ".run"); }
    void WriteCompanion(const std::string& bytes) const {
        std::ofstream(file_ + ".run", std::ios::binary) << bytes;
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(RunCompanionE2E, APlaybackWithAnotherClockReadsWhatTheRecordingReadAndEndsWhenTheStreamDoes) {
    const std::vector<std::string> recorded = Record();
    ASSERT_EQ(recorded.size(), 8u);
    // The session saw its own clock move, the focus go and come back and the size change.
    EXPECT_NE(recorded[0].substr(0, 12), recorded[7].substr(0, 12));
    EXPECT_NE(recorded[1], recorded[4]);

    g_probe = Probe{};
    auto harness = StartClock({"-playback", file_}, 9'000'000'000, 40'000);
    harness->RunFrames(20);
    EXPECT_EQ(g_probe.seen, recorded);
    EXPECT_FALSE(harness->Running());
    EXPECT_EQ(harness->ExitCode(), 0);
    EXPECT_TRUE(harness->ConsoleHas("Playback finished: the recording's 8 frames were played back"));

    // With -record beside -playback (either order) the stream plays back and nothing is recorded.
    const std::string again = (folder_ / "again.stream").string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-playback", file_, "-record", again},
          std::vector<std::string>{"-record", again, "-playback", file_}}) {
        harness.reset();
        g_probe = Probe{};
        harness = StartClock(arguments, 9'000'000'000, 40'000);
        harness->RunFrames(20);
        EXPECT_EQ(g_probe.seen, recorded);
        EXPECT_EQ(harness->ExitCode(), 0);
        EXPECT_TRUE(harness->ConsoleHas("-record " + again +
                                        " beside -playback: the run is played back and nothing is recorded"))
            << harness->ConsoleText();
        EXPECT_FALSE(std::filesystem::exists(again));
        EXPECT_FALSE(std::filesystem::exists(again + ".run"));
    }

    // Without its companion the stream plays as plain input, and ends the game when it runs out.
    harness.reset();
    std::filesystem::remove(file_ + ".run");
    g_probe = Probe{};
    harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    EXPECT_FALSE(harness->Running());
    EXPECT_EQ(harness->ExitCode(), 0);
    EXPECT_TRUE(harness->ConsoleHas("Playback finished: the input stream ran out after 8 frames"));
}

TEST_F(RunCompanionE2E, APlaybackThatGoesItsOwnWayStopsWithAnError) {
    const std::vector<std::string> recorded = Record();
    // The seed of frame 3's randomize, as the recording keeps it, is made another.
    const std::string line = recorded[3];
    const uint32_t seed = static_cast<uint32_t>(std::stod(line.substr(line.find("seed ") + 5)));
    const std::string original = Companion();
    std::string bytes = original;
    const std::string needle(reinterpret_cast<const char*>(&seed), 4);
    const size_t at = bytes.find(needle);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    WriteCompanion(bytes);

    g_probe = Probe{};
    auto harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    EXPECT_FALSE(harness->Running());
    EXPECT_EQ(harness->ExitCode(), 1);
    EXPECT_TRUE(
        harness->ConsoleHas("Playback diverged from the recording in frame 4: the random generator's state "
                            "differs (its check is"));
    // The frames before the changed seed played as recorded.
    ASSERT_GE(g_probe.seen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(g_probe.seen.begin(), g_probe.seen.begin() + 3),
              std::vector<std::string>(recorded.begin(), recorded.begin() + 3));

    // Where an instance stood, as the recording keeps it for frame 5, is made another: the line names
    // the instance and both places.
    harness.reset();
    bytes = original;
    size_t probeAt = 0;
    for (int record = 0; record <= 5; ++record) {
        probeAt = bytes.find(ProbeBytes(probe_.x), probeAt + (record ? 1 : 0));
        ASSERT_NE(probeAt, std::string::npos);
    }
    bytes.replace(probeAt, 16, ProbeBytes(probe_.x + 2.5f));
    WriteCompanion(bytes);
    g_probe = Probe{};
    harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    EXPECT_EQ(harness->ExitCode(), 1);
    char place[160];
    std::snprintf(place, sizeof place, "is at (%g, %g) here, at (%g, %g) in the recording", probe_.x,
                  probe_.y, probe_.x + 2.5f, probe_.y);
    EXPECT_TRUE(harness->ConsoleHas("Playback diverged from the recording in frame 5: instance " +
                                    std::to_string(probe_.id) + " (obj_probe) " + place));

    // A companion cut inside its last record stops there, as damaged.
    harness.reset();
    WriteCompanion(original.substr(0, original.size() - 6));
    g_probe = Probe{};
    harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    EXPECT_EQ(harness->ExitCode(), 1);
    EXPECT_TRUE(harness->ConsoleHas("Playback stopped: " + file_ + ".run is damaged after frame 7"));
    EXPECT_EQ(g_probe.seen, std::vector<std::string>(recorded.begin(), recorded.begin() + 7));

    // One damaged early in a gibibyte (a record of zeros after the third) stops there, having read a
    // little of it, never the whole.
    harness.reset();
    {
        std::string early = original;
        size_t third = 0;
        for (int record = 0; record <= 3; ++record) {
            third = early.find(ProbeBytes(probe_.x), third + (record ? 1 : 0));
            ASSERT_NE(third, std::string::npos);
        }
        early.resize(third + 16);
        WriteCompanion(early);
        std::filesystem::resize_file(file_ + ".run", uintmax_t{1} << 30);  // sparse: zeros unwritten
    }
    const auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:") return value;
        return uint64_t{0};
    };
    const uint64_t readBefore = bytesRead();
    g_probe = Probe{};
    harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    EXPECT_EQ(harness->ExitCode(), 1);
    EXPECT_TRUE(harness->ConsoleHas("Playback stopped: " + file_ + ".run is damaged after frame 3"))
        << harness->ConsoleText();
    EXPECT_LT(bytesRead() - readBefore, uint64_t{256} << 20);
    EXPECT_EQ(g_probe.seen, std::vector<std::string>(recorded.begin(), recorded.begin() + 3));

    // A stream cut by two frames ends before the recording does: stopped, not finished.
    harness.reset();
    WriteCompanion(original);
    const std::string stream = ReadBytes(file_);
    std::ofstream(file_, std::ios::binary) << stream.substr(0, stream.size() - 2 * 5146);
    g_probe = Probe{};
    harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    EXPECT_EQ(harness->ExitCode(), 1);
    const int64_t framesLeft = static_cast<int64_t>(stream.size() / 5146) - 2;
    EXPECT_TRUE(harness->ConsoleHas("Playback stopped: the input stream ran out after " +
                                    std::to_string(framesLeft) + " frames, before the recording in " + file_ +
                                    ".run ends"))
        << harness->ConsoleText();
    EXPECT_FALSE(harness->ConsoleHas("Playback finished"));
}

// A run recorded on another screen than the one playing it back: an off-screen playback takes the
// recording's screen size, which a full-screen window and the game's layout go by.
TEST_F(RunCompanionE2E, AnOffScreenPlaybackTakesTheRecordingsScreenSize) {
    const std::vector<std::string> recorded = Record();
    ASSERT_EQ(recorded.size(), 8u);
    // The header's last words: the window's size at the start, then the screen's.
    std::string bytes = Companion();
    constexpr size_t kScreenAt = 124;
    const int32_t screen[2] = {2560, 1440};
    int32_t recordedScreen[2];
    std::memcpy(recordedScreen, &bytes[kScreenAt], 8);
    ASSERT_NE(recordedScreen[0], 2560);
    std::memcpy(&bytes[kScreenAt], screen, 8);
    WriteCompanion(bytes);

    // A screen that is a stand-in, as an off-screen one is.
    OsDisplayInfo standIn;
    OsWindow_GetDisplayInfo(&standIn);
    ASSERT_EQ(standIn.width, recordedScreen[0]);
    standIn.offscreen = true;
    OsHeadless_SetDisplay(standIn);
    g_probe = Probe{};
    auto harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    standIn.offscreen = false;
    OsHeadless_SetDisplay(standIn);
    EXPECT_EQ(harness->ExitCode(), 0);
    ASSERT_EQ(g_probe.seen.size(), 8u);
    const std::string was = std::to_string(static_cast<double>(recordedScreen[0])) + " " +
                            std::to_string(static_cast<double>(recordedScreen[1]));
    for (size_t i = 0; i < recorded.size(); ++i) {
        std::string expected = recorded[i];
        expected.replace(expected.find(was), was.size(), "2560.000000 1440.000000");
        EXPECT_EQ(g_probe.seen[i], expected);
    }

    // A real screen keeps its size, and the playback says that it differs.
    harness.reset();
    g_probe = Probe{};
    harness = StartClock({"-playback", file_}, 1'000'000, 16'667);
    harness->RunFrames(20);
    EXPECT_EQ(g_probe.seen, recorded);
    EXPECT_TRUE(harness->ConsoleHas(
        "Playback: " + file_ + ".run was recorded on a screen of 2560x1440, this one is " +
        std::to_string(recordedScreen[0]) + "x" + std::to_string(recordedScreen[1])));
}

TEST_F(RunCompanionE2E, ARecordingMadeForSomethingElseIsRefusedSayingWhat) {
    Record();
    const std::string good = Companion();
    auto patched = [&](size_t at, int32_t value) {
        std::string bytes = good;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    const std::string run = file_ + ".run";
    const std::string stream = ReadBytes(file_);
    // The start record's frame rate, which follows its mark and its clock.
    std::string noRate = good;
    const double nan = std::nan("");
    std::memcpy(&noRate[132 + 12], &nan, 8);
    // A case may also damage the stream or the companion after the companion's bytes are written.
    const auto fifo = [](const std::string& path) {
        return [path] {
            std::filesystem::remove(path);
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        };
    };
    const struct {
        const char* what;
        std::string bytes;
        std::string line;
        std::function<void()> damage;
        std::vector<std::string> arguments = {};  // none: -playback names the stream
    } cases[] = {
        {"foreign", "not a recording at all", run + " is not a recording of this runner", {}},
        {"format", patched(8, 1), run + " is of recording format 1, this runner reads format 2", {}},
        {"runner version",
         patched(16, 7),
         run + " was recorded by runner version 2024.7.0.0, this is version 2024.1.0.0",
         {}},
        {"frame size",
         patched(28, 3092),
         run + " holds input frames of 3092 bytes, this runner's are 5146 bytes",
         {}},
        {"data file", patched(40, 0x1234), run + " was recorded with another data file", {}},
        {"cut short", good.substr(0, 60), run + " is cut short in its header", {}},
        {"no frames", good.substr(0, 132), run + " holds no start record", {}},
        // Sizes and rates no run has.
        {"a window no pixel wide", patched(116, 0), run + " starts in a window of 0x", {}},
        {"a window of negative height",
         patched(120, -1),
         run + " starts in a window of 640x-1; a side is 1 to 16384 pixels",
         {}},
        {"a screen wider than any", patched(124, 100000), run + " was recorded on a screen of 100000x", {}},
        {"a frame rate that is no number", noRate, run + " holds no start record", {}},
        {"companion is a pipe", good, run + " is not a regular file", fifo(run)},
        // The stream itself: a playback that cannot play it ends rather than run the live game.
        {"no stream", good, file_ + " cannot be read: No such file or directory",
         [this] { std::filesystem::remove(file_); }},
        {"stream is a pipe", good, file_ + " is not a regular file", fifo(file_)},
        {"stream is a folder", good, file_ + " is not a regular file",
         [this] {
             std::filesystem::remove(file_);
             std::filesystem::create_directory(file_);
         }},
        {"stream of another block size", good, file_ + " is not a whole number of 5146-byte input frames",
         [this] { std::ofstream(file_, std::ios::binary) << std::string(5146 * 2 + 7, '\1'); }},
        {"empty stream", good, file_ + " holds no input frame",
         [this] { std::ofstream(file_, std::ios::binary); }},
        {"no stream named", good, "-playback names no stream", {}, {"-playback"}},
        // Refused on its header, unread: a file of a gibibyte is never taken in whole.
        {"companion larger than any recording", good,
         run + " holds 1073741825 bytes, more than the 1073741824 a recording may hold",
         [run] { std::filesystem::resize_file(run, (uintmax_t{1} << 30) + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file_);
        std::ofstream(file_, std::ios::binary) << stream;
        WriteCompanion(c.bytes);
        if (c.damage) c.damage();
        g_probe = Probe{};
        auto harness =
            StartClock(c.arguments.empty() ? std::vector<std::string>{"-playback", file_} : c.arguments,
                       1'000'000, 16'667);
        harness->RunFrames(5);
        EXPECT_TRUE(harness->ConsoleHas("Playback refused: " + c.line));
        EXPECT_FALSE(harness->Running());
        EXPECT_EQ(harness->ExitCode(), 1);
        EXPECT_TRUE(g_probe.seen.empty()) << "no frame of a refused playback runs";
        std::filesystem::remove(run);
    }
}

// A recording goes only where a file can take it, and never over a file the runner reads: each is
// refused at the start, saying why, with status 1, and the file named is left as it was.
TEST_F(RunCompanionE2E, ARecordingThatCannotBeWrittenIsRefusedSayingWhy) {
    // The game runs from a file of this folder, so that it can be named here by links of its own.
    ProbeGameSetup setup;
    setup.displayName = "e2e run companion";
    const std::vector<uint8_t> data = ProbeGameOptions(kClockTable, setup).dataFile;
    const std::string game = (folder_ / "game.win").string(), symlink = (folder_ / "link.win").string(),
                      folder = (folder_ / "a folder").string(), pipe = (folder_ / "pipe").string();
    std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
    std::filesystem::create_symlink(game, symlink);
    std::filesystem::create_directory(folder);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(file_ + ".run");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {"the data file, through a hard link", {"-record", game}, game + " is the game's data file"},
        {"the data file, through a symbolic link",
         {"-record", symlink},
         symlink + " is the game's data file"},
        {"a folder", {"-record", folder}, folder + " is a folder, not a file"},
        {"a missing folder",
         {"-record", folder + "/missing/run.stream"},
         folder + "/missing/run.stream cannot be written: No such file or directory"},
        {"a device that takes nothing", {"-record", "/dev/full"}, "/dev/full is a device, not a file"},
        {"a named pipe nobody reads", {"-record", pipe}, pipe + " is a named pipe, not a file"},
        {"no file named", {"-record"}, "-record names no file"},
        {"a companion that cannot be written", {"-record", file_}, file_ + ".run is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_probe = Probe{};
        ProbeGameSetup gameSetup;
        gameSetup.displayName = "e2e run companion";
        E2EOptions options = ProbeGameOptions(kClockTable, gameSetup);
        options.dataFile.clear();
        options.dataFileFrom = game;
        options.arguments = c.arguments;
        auto harness = std::make_unique<E2EHarness>(std::move(options));
        EXPECT_FALSE(harness->Start());
        harness->RunFrames(5);
        EXPECT_TRUE(harness->ConsoleHas("Recording refused: " + c.line)) << harness->ConsoleText();
        EXPECT_FALSE(harness->Running());
        EXPECT_EQ(harness->ExitCode(), 1);
        EXPECT_TRUE(g_probe.seen.empty()) << "no frame of a refused recording runs";
        harness.reset();
        EXPECT_EQ(std::filesystem::file_size(game), data.size());
    }

    // A recording whose writes fail on the way (here: files may not grow past three frames) stops the
    // run, saying so, with status 1.
    std::filesystem::remove(file_ + ".run");
    g_probe = Probe{};
    auto harness = StartClock({"-record", file_}, 1'000'000, 16'667);
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = 3 * 5146;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    harness->RunFrames(8);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(harness->ConsoleHas("Recording stopped: " + file_ + " cannot be written: File too large"))
        << harness->ConsoleText();
    EXPECT_FALSE(harness->Running());
    EXPECT_EQ(harness->ExitCode(), 1);
    EXPECT_LT(g_probe.seen.size(), 8u);
}

}  // namespace

}  // namespace e2e_input_recording
