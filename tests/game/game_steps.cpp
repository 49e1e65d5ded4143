#include "tests/game/game_steps.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <utility>
#include <vector>

#include "content_ids/game.h"
#include "game/game_table.h"
#include "game/game_variables.h"
#include "game/support/asset_refs.h"
#include "runner/audio/voice/voice.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/graphics/image/png_quick.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/library/date/date.h"
#include "runner/library/maths/maths.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/world/builtins/instance_ops.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "platform/window/window.h"
#include "runner/shell/window/main_window.h"
#include "tests/e2e/content_game.h"
#include "tests/e2e/harness.h"

namespace {

constexpr int32_t kWhole = static_cast<int32_t>(0x80000000u);

void WriteGlobal(const char* variable, zv::Value value) {
    const int32_t id = Variable_FindInstanceVarId(variable);
    if (id >= 0 && g_GlobalObject) Variable_SetGlobal(id, kWhole, value.raw());
}

// "alarm[1]" as the name and the element; a plain name as itself and the whole variable.
std::string SplitElement(const char* variable, int32_t* element) {
    const char* open = std::strchr(variable, '[');
    *element = open ? std::atoi(open + 1) : kWhole;
    return open ? std::string(variable, open) : std::string(variable);
}

std::time_t g_fixedNow = 0;
std::time_t FixedNow() {
    return g_fixedNow;
}
uint32_t g_fixedSeed = 0;
int g_liveClocks = 0;
uint32_t FixedSeed() {
    return g_fixedSeed;
}

}  // namespace

bool GameSteps_RunScript(const char* name, CInstance* self, const std::vector<double>& arguments,
                         std::string* result) {
    const CompiledFunctionTable& table = Game_CompiledFunctions();
    const std::string wanted = std::string("zvl_Script_") + name;
    for (size_t i = 0; i < table.count; ++i) {
        if (wanted != table.entries[i].name) continue;
        std::vector<zv::Value> values(arguments.begin(), arguments.end());
        std::vector<RValue*> pointers;
        for (zv::Value& v : values) pointers.push_back(v.raw());
        zv::Value out;
        table.entries[i].function(self, self, out.raw(), static_cast<int>(pointers.size()), pointers.data());
        if (result) *result = out.Text();
        return true;
    }
    return false;
}

std::string GameSteps_GlobalText(const char* variable) {
    const int32_t id = Variable_FindInstanceVarId(variable);
    if (id < 0 || !g_GlobalObject) return std::string();
    zv::Value held;
    if (!Variable_GetGlobal(id, kWhole, held.raw(), false, false)) return std::string();
    return held.IsUndefined() ? std::string() : held.Text();
}

void GameSteps_SetGlobal(const char* variable, double value) {
    WriteGlobal(variable, zv::Value(value));
}

void GameSteps_SetRoundTally(const GameSteps_RoundTally& tally) {
    GameSteps_SetGlobal("scoreobjectiveid", tally.round);
    GameSteps_SetGlobal("Score", tally.score);
    GameSteps_SetGlobal("nbfamilyunlocked", tally.families);
    GameSteps_SetGlobal("NbCoins", tally.coins);
    GameSteps_SetGlobal("nbfamily", tally.family);
    GameSteps_SetGlobal("CountObject", tally.count);
    GameSteps_SetGlobal("NbMalusInfinitemode", tally.malus);
}

void GameSteps_SetGlobalValue(const char* variable, zv::Value value) {
    const int32_t id = Variable_FindInstanceVarId(variable);
    ASSERT_GE(id, 0) << variable;
    Variable_SetGlobal(id, kWhole, value.raw());
}

void GameSteps_SetGlobalArray(const char* variable, const std::vector<double>& values) {
    zv::Value array = zv::Value::Array({});
    for (size_t i = 0; i < values.size(); ++i) array[static_cast<int32_t>(i)] = values[i];
    WriteGlobal(variable, array);
}

void GameSteps_SetGlobalObjects(const char* variable, const std::vector<double>& objects) {
    zv::Value array = zv::Value::Array({});
    for (size_t i = 0; i < objects.size(); ++i)
        array[static_cast<int32_t>(i)] = zv::ObjectRef(static_cast<int32_t>(objects[i]));
    WriteGlobal(variable, array);
}

void GameSteps_SetGlobalStruct(const char* variable, const std::map<std::string, double>& members) {
    zv::Value made = zv::Value::Struct();
    for (const auto& [name, number] : members) {
        // Members named at run time (a piece's counters) are new names, as variable_struct_set makes them.
        const int32_t id = Variable_FindOrAddInstanceVar(name.c_str());
        zv::Value value(number);
        if (id >= 0) Variable_SetOnObject(made.raw()->obj, id, kWhole, value.raw());
    }
    WriteGlobal(variable, made);
}

CInstance* GameSteps_CreateInstance(const char* object, double x, double y, const char* layer) {
    const int32_t index = Object_FindByName(object);
    if (!g_RunRoom || index < 0) return nullptr;
    return Instance_CreateLayerByName(index, static_cast<float>(x), static_cast<float>(y), layer, nullptr,
                                      nullptr);
}

void GameSteps_SetInstanceReal(CInstance* instance, const char* variable, double value) {
    if (!instance || !variable) return;
    zv::Value v(value);
    int32_t element = kWhole;
    const std::string name = SplitElement(variable, &element);
    const int32_t builtin = BuiltinVar_FindIndex(name.c_str());
    if (builtin >= 0) {
        BuiltinVar_Write(instance, builtin, element, v.raw());
        return;
    }
    const int32_t id = Variable_FindInstanceVarId(name.c_str());
    if (id >= 0) Variable_SetOnObject(instance, id, kWhole, v.raw());
}

namespace {
bool ReadInstance(CInstance* instance, const char* variable, zv::Value* v) {
    if (!instance || !variable) return false;
    int32_t element = kWhole;
    const std::string name = SplitElement(variable, &element);
    const int32_t builtin = BuiltinVar_FindIndex(name.c_str());
    if (builtin >= 0) return BuiltinVar_Read(instance, builtin, element, v->raw());
    const int32_t id = Variable_FindInstanceVarId(name.c_str());
    return id >= 0 && Variable_GetFromObject(instance, id, kWhole, v->raw(), false, false);
}
}  // namespace

std::string GameSteps_InstanceText(CInstance* instance, const char* variable) {
    zv::Value v;
    return ReadInstance(instance, variable, &v) && !v.IsUndefined() ? v.Text() : std::string();
}

double GameSteps_InstanceReal(CInstance* instance, const char* variable) {
    zv::Value v;
    const bool read = ReadInstance(instance, variable, &v);
    const uint32_t kind = v.Kind();
    const bool number =
        kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    return read && number ? v.Real() : std::nan("");
}

void GameSteps_GotoRoom(int32_t room) {
    Room_RequestGoto(room);
}

std::vector<double> GameSteps_Numbers(const std::string& text) {
    std::vector<double> out;
    static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

int GameSteps_CountOf(const std::vector<double>& values, double value) {
    return static_cast<int>(std::count(values.begin(), values.end(), value));
}

std::string GameTest::Console() const {
    return h ? h->ConsoleText() : "";
}

void GameTest::StartGame(E2EOptions options) {
    h.reset();  // one runner at a time
    h = std::make_unique<E2EHarness>(std::move(options));
    ASSERT_TRUE(h->Start()) << Console();
}

void GameTest::GoTo(int32_t room, int frames) {
    GameSteps_GotoRoom(room);
    h->RunFrames(frames);
    ASSERT_EQ(h->CurrentRoom(), room) << Console();
}

void GameTest::StartNewRun(zv::Value& datas) {
    ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame()));
    ASSERT_EQ(h->RunFrames(1), 1);
    CInstance* manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(GameSteps_RunScript("CreateGame", manager, {0}));
    // The menus ask for the arena room themselves.
    ASSERT_NO_FATAL_FAILURE(GoTo(game::Arena, 2));
    GameSteps_SetGlobalValue("createstate", 1);
    GameSteps_SetGlobalValue("Score", 0);
    datas = zv::Value::Struct();
    datas[g_VAR_NbDestroy] = 0;
    datas[g_VAR_NbCreated] = 0;
    datas[g_VAR_NbPlayed] = 0;
    GameSteps_SetGlobalValue("Datas", datas);
}

void GameTest::StartCreatedGame(bool realGpu) {
    ASSERT_NO_FATAL_FAILURE(StartGame(ContentGame_RealGame(realGpu)));
    h->RunFrames(1);
    manager = h->FirstInstance("GlobalManager");
    ASSERT_NE(manager, nullptr);
    Run("CreateGame", manager, {0});
    Global("loadgame", false);
    Global("DataAllTime", zv::Value::Struct());
}

zv::Value GameTest::Run(const char* name, CInstance* self, std::vector<zv::Value> args) {
    std::vector<RValue> raw;
    for (const zv::Value& a : args) raw.push_back(*a.raw());
    RValue out;
    EXPECT_TRUE(h->RunScript(name, self, raw, &out)) << name << "\n" << Console();
    return zv::Value::Adopt(out);
}

void GameTest::Global(const char* name, const zv::Value& value) {
    ASSERT_TRUE(h->SetGlobal(name, *value.raw())) << name;
}

CInstance* GameTest::Make(int32_t object, double x, double y, const char* layer) {
    const std::vector<CInstance*> before = h->Instances();
    Run("instance_create_layer", nullptr, {x, y, layer, object});
    for (CInstance* inst : h->Instances())
        if (std::find(before.begin(), before.end(), inst) == before.end()) return inst;
    ADD_FAILURE() << "no instance made of object " << object << "\n" << Console();
    return nullptr;
}

zv::Value GameTest::Global(const CompiledNameEntry& name) {
    zv::Script scope("test", manager, manager);
    return zv::global[name];
}

void GameTest::SetGlobal(const CompiledNameEntry& name, const zv::Value& v) {
    zv::Script scope("test", manager, manager);
    zv::global[name] = v;
}

int GameSteps_SoundsPlaying(int32_t sound) {
    int n = 0;
    for (const AudioNoise* noise : g_Voices.noises)
        if (noise && noise->active && noise->asset == sound) ++n;
    return n;
}

int GameSteps_ClicksPlaying() {
    return GameSteps_SoundsPlaying(game::snd_confirm);
}

bool GameSteps_Descends(const CInstance* instance, int32_t object) {
    const CObject* ancestor = Object_Get(object);
    for (const CObject* o = instance->object; o; o = o->parent)
        if (o == ancestor) return true;
    return false;
}

GameSteps_FixedClock::GameSteps_FixedClock(uint32_t seed, int year, int month, int day) {
    ++g_liveClocks;
    g_fixedSeed = seed;
    Math_SetClockSeedSource(FixedSeed);
    Date_SetNowSource(nullptr);
    if (year > 0) {
        std::tm noon{};
        noon.tm_year = year - 1900;
        noon.tm_mon = month - 1;
        noon.tm_mday = day;
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        g_fixedNow = std::mktime(&noon);
        Date_SetNowSource(FixedNow);
    }
}

// A clock that replaces another (clock = make_unique<...>) is made before the old one ends: only
// the last clock's end hands the date and the seed back to the real ones.
GameSteps_FixedClock::~GameSteps_FixedClock() {
    if (--g_liveClocks > 0) return;
    Math_SetClockSeedSource(nullptr);
    Date_SetNowSource(nullptr);
}

GameSteps_Screen::GameSteps_Screen(int height, int largestHeight) {
    OsHeadless_SetDisplay(OsDisplayInfo{1920, height, 60});
    OsHeadless_SetLargestWindow(largestHeight ? 1920 : 0, largestHeight);
}

GameSteps_Screen::~GameSteps_Screen() {
    OsHeadless_SetDisplay(OsDisplayInfo{1920, 1080, 60});
    OsHeadless_SetLargestWindow(0, 0);
}

void GameSteps_WritePicture(const std::string& folderName, const std::string& name) {
    int32_t w = 0, hgt = 0;
    OsWindow_GetClientSize(OsWindow_Main(), &w, &hgt);
    uint32_t kind = 0;
    uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &hgt, &kind);
    ASSERT_NE(px, nullptr) << "no picture of " << name;
    std::vector<uint8_t> rgba(px, px + static_cast<size_t>(w) * hgt * 4);
    MemoryManager_Free(px, false);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    std::filesystem::path folder = std::filesystem::current_path() / folderName;
    if (const char* data = std::getenv("ZV_GAME_DATA"))
        folder = std::filesystem::path(data).parent_path() / folderName;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    ASSERT_TRUE(Image_WritePNGFileQuick(path.c_str(), rgba.data(), w, hgt)) << path;
    std::printf("picture: %s\n", std::filesystem::absolute(path).string().c_str());
}

GameSteps_Pad::GameSteps_Pad() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return;
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    if (index_ >= 0) stick_ = SDL_JoystickOpen(index_);
}

GameSteps_Pad::~GameSteps_Pad() {
    if (stick_) SDL_JoystickClose(stick_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

void GameSteps_Pad::FocusWindow() {
    OsInputEvent focus;
    focus.kind = OsInputEvent::FocusGained;
    OsWindow_InjectInput(g_MainWindow.window, focus);
}

void GameSteps_Pad::Set(int button, bool down) {
    if (stick_) SDL_JoystickSetVirtualButton(stick_, button, down ? 1 : 0);
}

void GameSteps_Pad::Press(E2EHarness& harness, int button) {
    Set(button, true);
    harness.RunFrames(1);
    Set(button, false);
    harness.RunFrames(2);
}

void GameSteps_Pad::SetAxis(int axis, double value) {
    const double clamped = std::fmax(-1.0, std::fmin(1.0, value));
    if (stick_) SDL_JoystickSetVirtualAxis(stick_, axis, static_cast<Sint16>(std::lround(clamped * 32767)));
}

bool GameSteps_Pad::SteerCursor(E2EHarness& harness, double x, double y, int maxFrames) {
    constexpr double kNear = 4;
    // Each step moves the cursor by ten times the deflection (times the cursor speed); a deflection
    // under the dead zone moves nothing.
    const auto deflection = [](double distance) {
        if (std::fabs(distance) <= kNear) return 0.0;
        const double v = distance / 12.0;
        return std::fabs(v) < 0.3 ? std::copysign(0.3, v) : v;
    };
    bool there = false;
    for (int frame = 0; frame < maxFrames; ++frame) {
        CInstance* cursor = harness.FirstInstance("CursorController");
        if (!cursor) break;
        const double dx = x - harness.InstanceReal(cursor, "_x"), dy = y - harness.InstanceReal(cursor, "_y");
        if (std::fabs(dx) <= kNear && std::fabs(dy) <= kNear) {
            there = true;
            break;
        }
        SetAxis(SDL_CONTROLLER_AXIS_LEFTX, deflection(dx));
        SetAxis(SDL_CONTROLLER_AXIS_LEFTY, deflection(dy));
        if (harness.RunFrames(1) == 0) break;
    }
    SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    harness.RunFrames(1);
    return there;
}
