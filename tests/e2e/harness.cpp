#include "tests/e2e/harness.h"

#include "runner/shell/files/save_area.h"
#include "runner/core/error/console_lock.h"
#include "runner/core/gc/collector.h"

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "platform/dialog/dialog.h"
#include "platform/gpu/recording.h"
#include "runner/core/memory/memory.h"
#include "runner/graphics/image/image.h"
#include "platform/window/window.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/core/script/script.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/graphics/device/graphics.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "runner/shell/frame/frame_sleep.h"
#include "runner/app/command_line.h"
#include "runner/app/entry.h"
#include "runner/app/startup.h"
#include "runner/audio/runner/audio_chunks.h"
#include "runner/audio/stream/ogg_thread.h"
#include "runner/shell/support/timing.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"
#include "tests/core/console_lines.h"

namespace {

// The clock every part of the runner reads while a harness runs; job workers read it too.
std::atomic<int64_t> g_now{0};
int64_t HarnessClock() {
    return g_now;
}
void HarnessWait(int64_t microseconds) {
    if (microseconds > 0) g_now += microseconds;
}
// The frame sleeper spins on the clock for its last margin; each spin moves time on a little.
void HarnessSpin() {
    g_now += 100;
}

// Nobody answers the runner's dialogs unless a test installs its own answers.
const DialogDriver kNoAnswer{
    "no answer", [](const std::string&, const std::string&, const char* const*, int) { return -1; }};

std::vector<std::string>* g_lines = nullptr;
std::string g_partial;

// Console lines may come from any thread: the console's own lock keeps the list whole.
void Collect(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(Console_OutputLock());
    if (!g_lines || !text) return;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            g_lines->push_back(g_partial);
            g_partial.clear();
        } else if (*p != '\r') {
            g_partial += *p;
        }
    }
}

// The verbose console: kept in the line list, never printed.
class CollectingConsole : public tagIConsole {
  public:
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char line[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        Collect(line);
    }
};

std::string MakeTempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zv_e2e_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

bool Live(CInstance* inst) {
    return inst && !(inst->instFlags & (InstanceFlags::Destroyed | InstanceFlags::Deactivated));
}

bool ReadValue(CInstance* inst, const char* variable, RValue* out) {
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    if (!inst || !variable) return false;
    const int32_t builtin = BuiltinVar_FindIndex(variable);
    if (builtin >= 0 && BuiltinVar_Read(inst, builtin, static_cast<int32_t>(0x80000000u), out) &&
        RValue_Kind(out) != VALUE_UNDEFINED)
        return true;
    // Fields whose built-in variables have no accessors yet are read from the instance.
    const struct {
        const char* name;
        double value;
    } fields[] = {{"x", inst->x},
                  {"y", inst->y},
                  {"id", static_cast<double>(inst->id)},
                  {"object_index", static_cast<double>(inst->objectIndex)},
                  {"xstart", inst->xstart},
                  {"ystart", inst->ystart},
                  {"speed", inst->speed},
                  {"direction", inst->direction},
                  {"image_index", inst->imageIndex},
                  {"sprite_index", static_cast<double>(inst->spriteIndex)}};
    for (const auto& f : fields)
        if (std::strcmp(f.name, variable) == 0) {
            FreeValueIfCounted(out);
            *out = MakeReal(f.value);
            return true;
        }
    if (builtin >= 0) return RValue_Kind(out) != VALUE_UNDEFINED;
    const int32_t id = Variable_FindInstanceVarId(variable);
    if (id < 0) return false;
    return Variable_GetFromObject(inst, id, static_cast<int32_t>(0x80000000u), out, false, false);
}

// The value as a number (NaN for other kinds) or text ("" for other kinds); the value is released.
double TakeNumber(RValue* v) {
    const uint32_t kind = RValue_Kind(v);
    const bool number =
        kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    const double d = number ? RValue_ToReal(v) : std::nan("");
    FreeValueIfCounted(v);
    return d;
}

std::string TakeText(RValue* v) {
    std::string text;
    if (RValue_Kind(v) == VALUE_STRING && RValue_StringText(v)) text = RValue_StringText(v);
    FreeValueIfCounted(v);
    return text;
}

}  // namespace

namespace {

// The game's pages decoded once a test program: most tests start the same game, whose loading
// screen waits for the same pages each time. An image is recalled only for the very same bytes.
struct KeptImage {
    std::string blob;
    bool allowWhite = false, whiteAlpha = false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};
std::mutex g_keptLock;
std::multimap<size_t, KeptImage> g_kept;  // by the compressed image's size

void* RecallImage(const void* blob, size_t size, bool allowWhite, int32_t* width, int32_t* height,
                  bool* whiteAlpha) {
    std::lock_guard<std::mutex> held(g_keptLock);
    const auto [first, last] = g_kept.equal_range(size);
    for (auto it = first; it != last; ++it) {
        const KeptImage& k = it->second;
        if (k.allowWhite != allowWhite || std::memcmp(k.blob.data(), blob, size) != 0) continue;
        void* copy = MemoryManager_Alloc(k.pixels.size(), __FILE__, __LINE__, false);
        std::memcpy(copy, k.pixels.data(), k.pixels.size());
        *width = k.width;
        *height = k.height;
        *whiteAlpha = k.whiteAlpha;
        return copy;
    }
    return nullptr;
}

void KeepImage(const void* blob, size_t size, bool allowWhite, const void* pixels, int32_t width,
               int32_t height, bool whiteAlpha) {
    KeptImage k;
    k.blob.assign(static_cast<const char*>(blob), size);
    k.allowWhite = allowWhite;
    k.whiteAlpha = whiteAlpha;
    k.width = width;
    k.height = height;
    const size_t bytes = size_t(width) * size_t(height) * (whiteAlpha ? 1 : 4);
    k.pixels.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + bytes);
    std::lock_guard<std::mutex> held(g_keptLock);
    // Two threads may have decoded the same image at once: one copy is enough.
    const auto [first, last] = g_kept.equal_range(size);
    for (auto it = first; it != last; ++it)
        if (it->second.allowWhite == allowWhite && it->second.blob == k.blob) return;
    g_kept.emplace(size, std::move(k));
}

const QoifDecodeMemo kImageMemo{RecallImage, KeepImage};

}  // namespace

struct E2EHarness::State {
    E2EOptions options;
    std::string root, gameFolder, saveFolder, dataPath;
    std::vector<std::string> lines;
    bool begun = false;
    std::string savedXdgData, savedXdgConfig;
    bool hadXdgData = false, hadXdgConfig = false;
    std::optional<ScopedConsole<CollectingConsole>> verbose;
    bool envSet = false;
    int mouseX = 0, mouseY = 0;  // where the scripted mouse last moved to
};

E2EHarness::E2EHarness(E2EOptions options) : state_(new State) {
    QoifImage_SetMemo(&kImageMemo);
    state_->options = std::move(options);
    state_->root = MakeTempFolder();
    state_->gameFolder = state_->root + "/game";
    state_->saveFolder = state_->root + "/save";
    mkdir(state_->gameFolder.c_str(), 0755);
    mkdir(state_->saveFolder.c_str(), 0755);
    // Unnamed, the game is not where the runner looks on its own (data.win beside the program).
    state_->dataPath = state_->gameFolder + (state_->options.withoutGameSwitch ? "/chosen.win" : "/data.win");
    g_now = state_->options.startMicroseconds;
}

E2EHarness::~E2EHarness() {
    if (state_->begun) {
        Runner_EndPass();
        state_->begun = false;
    }
    Runner_Exit();
    if (state_->options.handPacedStreams) OggStream_SetManualPacing(false);
    AudioGroup_SetLoadsWaited(false);
    {
        std::lock_guard<std::recursive_mutex> lock(Console_OutputLock());
        g_ConsoleHooks.logLine = nullptr;
        state_->verbose.reset();
        g_lines = nullptr;
        g_partial.clear();
    }
    Timing_SetClockSource(nullptr);
    GC_SetClock(nullptr);
    Timing_SetSleepHooks({});
    Dialog_SetDriver(nullptr);
    g_GRPacer.now = nullptr;
    g_GRPacer.sleep = nullptr;
    Splash_SetWait(nullptr);
    Splash_SetFolder("");
    Runner_SetProgramFolder("");
    GR_D3D_SetDeviceFactory(nullptr);
    if (state_->envSet) {
        if (state_->hadXdgData)
            setenv("XDG_DATA_HOME", state_->savedXdgData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        if (state_->hadXdgConfig)
            setenv("XDG_CONFIG_HOME", state_->savedXdgConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    if (!state_->root.empty()) std::filesystem::remove_all(state_->root, ignored);
    delete state_;
}

bool E2EHarness::Start() {
    State& s = *state_;
    // A start that cannot set the game up says why among the console lines a failing test prints.
    const auto refuse = [&s](const std::string& why) {
        s.lines.push_back("harness: " + why);
        return false;
    };
    if (s.root.empty()) return refuse("no temporary folder for the game could be made");
    const E2EOptions& o = s.options;
    if (!o.dataFile.empty()) {
        if (!WriteFile(s.dataPath, o.dataFile.data(), o.dataFile.size()))
            return refuse("the data file could not be written to " + s.dataPath);
    } else if (!o.dataFileFrom.empty() && ::link(o.dataFileFrom.c_str(), s.dataPath.c_str()) != 0) {
        // Another file system: a copy the kernel makes.
        std::error_code failed;
        if (!std::filesystem::copy_file(o.dataFileFrom, s.dataPath, failed))
            return refuse("the data file " + o.dataFileFrom + " could not be copied: " + failed.message());
    }
    for (const auto& [name, bytes] : o.files) {
        // The data file may be a link to the run's kept build: a file written over it gets its own
        // copy rather than writing into the build every other test reads.
        std::error_code ignored;
        std::filesystem::remove(s.gameFolder + "/" + name, ignored);
        if (!WriteFile(s.gameFolder + "/" + name, bytes.data(), bytes.size()))
            return refuse("the game file " + name + " could not be written");
    }

    if (const char* v = std::getenv("XDG_DATA_HOME")) s.hadXdgData = true, s.savedXdgData = v;
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) s.hadXdgConfig = true, s.savedXdgConfig = v;
    s.envSet = true;
    setenv("XDG_DATA_HOME", s.saveFolder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", s.saveFolder.c_str(), 1);
    // The save area is worked out again under this harness's own data folder.
    SaveArea_Reset();

    g_lines = &s.lines;
    g_ConsoleHooks.logLine = Collect;
    s.verbose.emplace(kCatchTrace);

    g_now = o.startMicroseconds;
    if (o.handPacedStreams) OggStream_SetManualPacing(true);
    AudioGroup_SetLoadsWaited(o.waitedSoundGroupLoads);
    Timing_SetClockSource(HarnessClock);
    // The collector's time budget too: how much it collects in a frame then never hangs on how fast
    // the machine runs the test.
    GC_SetClock(HarnessClock);
    TimingSleepHooks sleep;
    sleep.wait = HarnessWait;
    sleep.pumpMessages = HarnessSpin;
    Timing_SetSleepHooks(sleep);
    Dialog_SetDriver(o.dialogDriver ? o.dialogDriver : &kNoAnswer);
    g_GRPacer = GR_FramePacer{};
    g_GRPacer.now = HarnessClock;
    g_GRPacer.sleep = HarnessWait;
    Splash_SetWait([](int32_t milliseconds) { g_now += int64_t{milliseconds} * 1000; });
    Runner_SetProgramFolder(s.gameFolder);
    Splash_SetFolder(s.gameFolder);
    // The window lives in memory unless the test asks for the system's; the real device draws into
    // its own off-screen context.
    const OsWindowDriver* windows = o.systemWindow ? OsWindow_SdlDriver() : OsWindow_HeadlessDriver();
    if (OsWindow_Driver() != windows) OsWindow_Init(windows);
    if (o.realGpu) {
        // The video subsystem stays up for the whole test program: taking the GL driver down and up
        // again with every harness only churns the driver's own allocations.
        static const bool videoUp =
            SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        (void)videoUp;
    }
    if (o.realGpu)
        GR_D3D_SetDeviceFactory([](void*, std::string* error) { return GpuDevice_CreateGL(nullptr, error); });
    else
        GR_D3D_SetDeviceFactory([](void*, std::string*) -> GpuDevice* {
            auto* device = new GpuRecordingDevice;
            // A few frames' worth: the tests that read the log read the last frames'.
            device->SetLogLimit(1 << 15);
            return device;
        });
    static const CompiledFunctionTable kEmpty{};
    Runner_SetCompiledFunctions(o.functions ? o.functions : &kEmpty);

    // Each harness is a new process as far as the switches go.
    g_CommandLine = CommandLineSettings{};
    RunnerExitCode = 0;
    std::string line = o.withoutGameSwitch ? "zorvant" : "zorvant -game " + Quote(s.dataPath);
    for (const std::string& a : o.arguments) line += " " + Quote(a);
    g_CommandLineText = line;
    s.begun = true;
    if (!Runner_BeginPass(g_CommandLineText.c_str())) return false;
    return g_Startup.runStarted;
}

bool E2EHarness::Running() const {
    return state_->begun && Runner_IsRunning();
}

bool E2EHarness::EndPass() {
    if (!state_->begun) return false;
    state_->begun = false;
    if (!Runner_EndPass()) return false;
    state_->begun = true;
    Runner_BeginPass(g_CommandLineText.c_str());
    return true;
}

int E2EHarness::RunFrames(int n) {
    int ran = 0;
    for (; ran < n; ++ran) {
        if (!Running() || !Runner_LoopStep()) {
            // The frame ran even when the game ended in it.
            if (Running() || ran < n) ++ran;
            break;
        }
        if (state_->options.handPacedStreams) OggStream_ServicePasses();
    }
    return ran;
}

void E2EHarness::KeyDown(int vk) {
    OsWindow_InjectKey(g_MainWindow.window, vk, true);
}
void E2EHarness::KeyUp(int vk) {
    OsWindow_InjectKey(g_MainWindow.window, vk, false);
}
void E2EHarness::PressKey(int vk) {
    KeyDown(vk);
    RunFrames(1);
    KeyUp(vk);
}
void E2EHarness::TypeText(const std::string& utf8) {
    OsWindow_InjectTyping(g_MainWindow.window, utf8);
}
void E2EHarness::MouseMove(int x, int y) {
    state_->mouseX = x;
    state_->mouseY = y;
    OsWindow_InjectMouseMove(g_MainWindow.window, x, y);
}
void E2EHarness::MouseButton(int button, bool down) {
    OsWindow_InjectMouseButton(g_MainWindow.window, button, down, state_->mouseX, state_->mouseY);
}
void E2EHarness::Click(int x, int y, int button) {
    MouseMove(x, y);
    OsWindow_InjectMouseButton(g_MainWindow.window, button, true, x, y);
    RunFrames(1);
    OsWindow_InjectMouseButton(g_MainWindow.window, button, false, x, y);
}

int64_t E2EHarness::NowMicroseconds() const {
    return g_now;
}
void E2EHarness::AdvanceClock(int64_t microseconds) {
    if (microseconds > 0) g_now += microseconds;
}

int32_t E2EHarness::CurrentRoom() const {
    return g_RunRoom ? g_Run.currentRoomIndex : -1;
}

std::vector<CInstance*> E2EHarness::Instances(const char* objectName) const {
    std::vector<CInstance*> out;
    if (!g_RunRoom) return out;
    const int32_t object = objectName && *objectName ? Object_FindByName(objectName) : -1;
    if (objectName && *objectName && object < 0) return out;
    for (CInstance* inst = g_RunRoom->active.first; inst; inst = inst->roomNext)
        if (Live(inst) && (object < 0 || inst->objectIndex == object)) out.push_back(inst);
    return out;
}

int E2EHarness::InstanceCount(const char* objectName) const {
    return static_cast<int>(Instances(objectName).size());
}

CInstance* E2EHarness::FirstInstance(const char* objectName) const {
    const std::vector<CInstance*> all = Instances(objectName);
    return all.empty() ? nullptr : all.front();
}

double E2EHarness::InstanceReal(CInstance* instance, const char* variable) const {
    RValue v;
    return ReadValue(instance, variable, &v) ? TakeNumber(&v) : std::nan("");
}

std::string E2EHarness::InstanceString(CInstance* instance, const char* variable) const {
    RValue v;
    return ReadValue(instance, variable, &v) ? TakeText(&v) : std::string();
}

namespace {
bool ReadGlobal(const char* variable, RValue* out) {
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
    if (!variable || !g_GlobalObject) return false;
    const int32_t id = Variable_FindInstanceVarId(variable);
    if (id < 0) return false;
    return Variable_GetGlobal(id, static_cast<int32_t>(0x80000000u), out, false, false);
}
}  // namespace

double E2EHarness::GlobalReal(const char* variable) const {
    RValue v;
    return ReadGlobal(variable, &v) ? TakeNumber(&v) : std::nan("");
}

std::string E2EHarness::GlobalString(const char* variable) const {
    RValue v;
    return ReadGlobal(variable, &v) ? TakeText(&v) : std::string();
}

bool E2EHarness::SetGlobal(const char* variable, const RValue& value) {
    if (!variable || !g_GlobalObject) return false;
    // The compiled code's numbering, shared by instance and global variables.
    const int32_t id = Variable_FindOrAddInstanceVar(variable);
    if (id < 0) return false;
    RValue copy;
    ConstructValueCopy(&copy, &value);
    Variable_SetGlobal(id, static_cast<int32_t>(0x80000000u), &copy);
    FreeValueIfCounted(&copy);
    return true;
}

bool E2EHarness::SetGlobal(const char* variable, double value) {
    RValue v = MakeReal(value);
    return SetGlobal(variable, v);
}

bool E2EHarness::SetGlobal(const char* variable, const std::string& value) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    RValue_InitString(&v, value.c_str());
    const bool done = SetGlobal(variable, v);
    FreeValueIfCounted(&v);
    return done;
}

bool E2EHarness::SetInstanceVar(CInstance* instance, const char* variable, const RValue& value) {
    if (!Live(instance) || !variable) return false;
    const int32_t id = Variable_FindOrAddInstanceVar(variable);
    if (id < 0) return false;
    RValue copy;
    ConstructValueCopy(&copy, &value);
    const bool done =
        Variable_SetOnObject(Self_AsObject(instance), id, static_cast<int32_t>(0x80000000u), &copy);
    FreeValueIfCounted(&copy);
    return done;
}

bool E2EHarness::RunScript(const char* name, CInstance* instance, const std::vector<RValue>& args,
                           RValue* result) {
    int32_t id = Script_FindIndexByName(name);
    if (id < 0 && !Function_FindIdByName(name, &id)) return false;
    std::vector<RValue> copies(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        ConstructValueCopy(&copies[i], &args[i]);
    }
    RValue out;
    out.flags = 0;
    out.kind = VALUE_UNDEFINED;
    CInstance* self = instance ? instance : reinterpret_cast<CInstance*>(g_GlobalObject);
    bool ran = false;
    try {
        ran = Script_Run(id, self, self, static_cast<int32_t>(copies.size()), &out,
                         copies.empty() ? nullptr : copies.data());
    } catch (const KKZVLException& e) {
        // The error the script threw, as text, among the console lines.
        RValue thrown = e.value, text;
        text.flags = 0;
        text.kind = VALUE_UNDEFINED;
        int32_t stringId = -1;
        if (Function_FindIdByName("string", &stringId)) Script_Run(stringId, self, self, 1, &text, &thrown);
        state_->lines.push_back(std::string("RunScript ") + name + " threw: " + TakeText(&text));
    } catch (...) {
        state_->lines.push_back(std::string("RunScript ") + name + " stopped on an exception");
    }
    for (RValue& c : copies) FreeValueIfCounted(&c);
    if (result)
        *result = out;
    else
        FreeValueIfCounted(&out);
    return ran;
}

const std::vector<std::string>& E2EHarness::ConsoleLines() const {
    return state_->lines;
}

std::string E2EHarness::ConsoleText() const {
    std::string all;
    for (const std::string& line : state_->lines) all += line + "\n";
    return all;
}

bool E2EHarness::ConsoleHas(const std::string& text) const {
    std::lock_guard<std::recursive_mutex> lock(Console_OutputLock());
    for (const std::string& line : state_->lines)
        if (line.find(text) != std::string::npos) return true;
    return g_partial.find(text) != std::string::npos;
}

const std::string& E2EHarness::GameFolder() const {
    return state_->gameFolder;
}
const std::string& E2EHarness::SaveFolder() const {
    return state_->saveFolder;
}

std::vector<std::string>& E2EHarness::Arguments() {
    return state_->options.arguments;
}

bool E2EHarness::WriteSavedFile(const std::string& name, const std::string& content) const {
    return LoadSave_WriteSaveFile(name.c_str(), content.data(), content.size());
}

bool E2EHarness::ReadSavedFile(const std::string& name, std::string* content) const {
    // The save area is a folder named after the game inside the data folder.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(state_->saveFolder, ec)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        if (path.size() < name.size() + 1 ||
            path.compare(path.size() - name.size(), name.size(), name) != 0 ||
            path[path.size() - name.size() - 1] != '/')
            continue;
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        if (content) content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    return false;
}

void E2EHarness::SetRasterising(bool on) {
    if (!state_->options.realGpu || !Running()) return;
    // The driver's own switch: vertices are still worked, but every draw and clear is dropped before
    // a pixel is touched. Each device makes a context of its own, so the next harness starts with it on.
    using Toggle = void (*)(unsigned);
    constexpr unsigned kRasterizerDiscard = 0x8C89;
    auto toggle = reinterpret_cast<Toggle>(SDL_GL_GetProcAddress(on ? "glDisable" : "glEnable"));
    if (toggle) toggle(kRasterizerDiscard);
}

bool E2EHarness::Pixel(int x, int y, uint32_t* rgba) const {
    if (!state_->options.realGpu || !rgba) return false;
    return GR_ReadPixel(x, y, rgba);
}

int E2EHarness::ExitCode() const {
    return RunnerExitCode;
}
