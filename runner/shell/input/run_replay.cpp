#include "runner/shell/input/run_replay.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include <cinttypes>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/window/window.h"
#include "runner/core/containers/byte_view.h"
#include "runner/core/error/console.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/gamepad/gamepad.h"
#include "runner/shell/platform/random.h"
#include "runner/shell/support/file_write.h"
#include "runner/shell/support/timing.h"
#include "runner/shell/support/version.h"
#include "runner/shell/window/main_window.h"

namespace {

#define SAY(...)                                           \
    do {                                                   \
        if (MainConsole) MainConsole->Output(__VA_ARGS__); \
    } while (0)

constexpr char kMagic[8] = {'Z', 'V', 'R', 'U', 'N', 'L', 'O', 'G'};
// Format 2 keeps the world itself in each record (format 1 kept a check of it) and the window's
// size at the start in the header.
constexpr uint32_t kFormatVersion = 2;
constexpr uint32_t kRecordMark = 0x4D415246u;  // "FRAM": a record that starts elsewhere is damage
constexpr int64_t kNoDate = INT64_MIN;
// No undamaged recording comes near these counts: larger ones are damage, not data.
constexpr uint32_t kMaxSeedsPerFrame = 1u << 20;
constexpr uint32_t kMaxPadBytes = 1u << 16;
constexpr uint32_t kMaxInstances = 1u << 22;
// The header's bytes: magic, format, runner version, block size, data-file digest, the generator,
// the window's and the screen's size.
constexpr size_t kHeaderSize = 8 + 4 + 16 + 4 + 8 + 4 + 4 * 16 + 4 + 4 + 8 + 8;
// A companion is read whole: none that this runner writes comes near this, an hour of play with a
// few hundred instances holding a fraction of it.
constexpr size_t kMaxCompanionBytes = size_t{1} << 30;
// The most a record can hold (its fixed part, every pad, seed and instance at their bounds), and how
// much of the companion is read at a time.
constexpr size_t kMaxRecordBytes = 64 + 255 * (5 + size_t{kMaxPadBytes}) + 4 + size_t{kMaxSeedsPerFrame} * 4 +
                                   13 + size_t{kMaxInstances} * 16;
constexpr size_t kCompanionReadBytes = size_t{1} << 20;
// The largest window or screen side, and frame rate, a recording may hold.
constexpr int32_t kMaxWindowSide = 16384;
constexpr double kMaxFrameRate = 10000;

struct PadEntry {
    uint8_t slot = 0;
    std::vector<uint8_t> bytes;
};

struct Record {
    int64_t micros = 0;
    double fps = 0;
    int64_t unixSeconds = kNoDate;  // the date's first read in the frame, if any
    uint8_t focus = 0;
    int32_t width = 0, height = 0;
    std::vector<PadEntry> pads;  // slots whose state changed since the last record
    std::vector<uint32_t> seeds;
    uint8_t hasWorld = 0;  // the last record of a recording, finished at game end, has none
    RunReplayWorld world;
};

struct Replay {
    RunReplayHooks hooks;
    bool recording = false, playing = false;
    bool refused = false, over = false;
    std::string name;
    std::string divergence;  // set during a frame; the playback stops at the next frame's start
    FILE* out = nullptr;
    Record current;
    size_t seedAt = 0;
    // The companion's bytes from the record being read on; the rest is read as records need it, so
    // that a damage early in a large file is met without reading the file whole.
    std::vector<uint8_t> data;
    size_t at = 0;
    int fd = -1;
    size_t fileLeft = 0;
    int64_t framesPlayed = 0;
    std::vector<std::vector<uint8_t>> lastPads;
} g;

// ---- bytes ------------------------------------------------------------------------------------------

template <typename T>
void Put(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    const auto n = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
    Put(out, n);
    out.insert(out.end(), text.begin(), text.begin() + n);
}

// A text as PutText writes it: a u16 length, then the bytes.
std::string GetText(ByteCursor& r) {
    const uint16_t n = r.Next<uint16_t>();
    const uint8_t* bytes = r.Bytes(n);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), n) : std::string();
}

// ---- the data file's digest ---------------------------------------------------------------------------

bool Digest(uint64_t* size, uint32_t* crc) {
    const char* path = g.hooks.gameFile ? g.hooks.gameFile() : nullptr;
    *size = 0;
    *crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    if (!path || !*path) return false;
    FILE* f = File_FOpenUtf8(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> chunk(1 << 20);
    uLong c = crc32(0, nullptr, 0);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
        c = crc32(c, chunk.data(), static_cast<uInt>(n));
        *size += n;
    }
    std::fclose(f);
    *crc = static_cast<uint32_t>(c);
    return true;
}

// ---- gamepads ---------------------------------------------------------------------------------------

template <typename T>
void PutArray(std::vector<uint8_t>& out, const std::vector<T>& now, const std::vector<T>& before) {
    Put(out, static_cast<uint16_t>(now.size()));
    for (T v : now) Put(out, v);
    for (size_t i = 0; i < now.size(); ++i) Put(out, i < before.size() ? before[i] : T{});
}

template <typename T>
bool GetArray(ByteCursor& r, std::vector<T>* now, std::vector<T>* before) {
    const uint16_t n = r.Next<uint16_t>();
    now->assign(n, T{});
    before->assign(n, T{});
    for (T& v : *now) v = r.Next<T>();
    for (T& v : *before) v = r.Next<T>();
    return r.ok;
}

std::vector<uint8_t> PadState(const GamepadDevice& d) {
    std::vector<uint8_t> out;
    Put(out, static_cast<uint8_t>(d.connected ? 1 : 0));
    PutText(out, d.guid);
    PutText(out, d.description);
    PutArray(out, d.buttons, d.previousButtons);
    PutArray(out, d.axes, d.previousAxes);
    PutArray(out, d.hats, d.previousHats);
    return out;
}

bool ApplyPadState(GamepadDevice& d, const std::vector<uint8_t>& bytes) {
    ByteCursor r(ByteView(bytes.data(), bytes.size()), 0);
    const bool connected = r.Next<uint8_t>() != 0;
    std::string guid = GetText(r), description = GetText(r);
    std::vector<float> buttons, previousButtons, axes, previousAxes;
    std::vector<int32_t> hats, previousHats;
    if (!GetArray(r, &buttons, &previousButtons) || !GetArray(r, &axes, &previousAxes) ||
        !GetArray(r, &hats, &previousHats))
        return false;
    // The connection change comes first: it queues the same System event the recording saw.
    if (connected != d.connected) d.SetConnected(connected);
    d.guid = std::move(guid);
    d.description = std::move(description);
    d.buttons = std::move(buttons);
    d.previousButtons = std::move(previousButtons);
    d.axes = std::move(axes);
    d.previousAxes = std::move(previousAxes);
    d.hats = std::move(hats);
    d.previousHats = std::move(previousHats);
    return true;
}

// ---- records ----------------------------------------------------------------------------------------

void LiveWindow(Record* r) {
    OsWindow* w = OsWindow_Main();
    int width = 0, height = 0;
    if (w) OsWindow_GetClientSize(w, &width, &height);
    r->focus = w && OsWindow_HasFocus(w) ? 1 : 0;
    r->width = width;
    r->height = height;
}

Record LiveRecord() {
    Record r;
    r.micros = Timing_GetMicroseconds();
    r.fps = g_FrameDriver.fps;
    LiveWindow(&r);
    return r;
}

void WriteRecord(const Record& r) {
    std::vector<uint8_t> out;
    Put(out, kRecordMark);
    Put(out, r.micros);
    Put(out, r.fps);
    Put(out, r.unixSeconds);
    Put(out, r.focus);
    Put(out, r.width);
    Put(out, r.height);
    Put(out, static_cast<uint8_t>(r.pads.size()));
    for (const PadEntry& p : r.pads) {
        Put(out, p.slot);
        Put(out, static_cast<uint32_t>(p.bytes.size()));
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    }
    Put(out, static_cast<uint32_t>(r.seeds.size()));
    for (uint32_t s : r.seeds) Put(out, s);
    Put(out, r.hasWorld);
    if (r.hasWorld) {
        Put(out, r.world.random);
        Put(out, r.world.room);
        Put(out, static_cast<uint32_t>(r.world.instances.size()));
        for (const RunReplayInstance& i : r.world.instances) {
            Put(out, i.id);
            Put(out, i.object);
            Put(out, i.x);
            Put(out, i.y);
        }
    }
    // Flushed each frame: a run that crashes still leaves every frame before the crash.
    if (g.out && (std::fwrite(out.data(), 1, out.size(), g.out) != out.size() || std::fflush(g.out) != 0))
        RunReplay_WriteFailed(g.name, errno);
}

// False at the end of the data (nothing left) or on damage (*damaged set).
// More of the companion after what was read: at least as much again as is left unread, the records
// read dropped first. False when the file has no more.
bool ReadMore() {
    if (g.fd < 0 || g.fileLeft == 0) return false;
    g.data.erase(g.data.begin(), g.data.begin() + static_cast<std::ptrdiff_t>(g.at));
    g.at = 0;
    const size_t want = std::min(g.fileLeft, std::max(kCompanionReadBytes, g.data.size()));
    const size_t had = g.data.size();
    g.data.resize(had + want);
    const size_t got = File_ReadFully(g.fd, reinterpret_cast<char*>(g.data.data()) + had, want);
    g.data.resize(had + got);
    g.fileLeft = got < want ? 0 : g.fileLeft - got;
    return got > 0;
}

bool ParseRecord(Record* rec, bool* damaged, bool* cut);

// The next record, reading more of the file while one may be cut at the end of what was read (never
// past the largest a record can be).
bool ReadRecord(Record* rec, bool* damaged) {
    for (;;) {
        bool cut = false;
        if (ParseRecord(rec, damaged, &cut)) return true;
        if (!cut || g.data.size() - g.at > kMaxRecordBytes || !ReadMore()) return false;
        *damaged = false;
    }
}

// One record from what was read; cut when it may go on past it.
bool ParseRecord(Record* rec, bool* damaged, bool* cut) {
    *damaged = false;
    *cut = g.at + 4 > g.data.size();
    if (g.at >= g.data.size()) return false;
    ByteCursor r(ByteView(g.data.data(), g.data.size()), g.at);
    Record out;
    const uint32_t mark = r.Next<uint32_t>();
    out.micros = r.Next<int64_t>();
    out.fps = r.Next<double>();
    out.unixSeconds = r.Next<int64_t>();
    out.focus = r.Next<uint8_t>();
    out.width = r.Next<int32_t>();
    out.height = r.Next<int32_t>();
    const uint8_t pads = r.Next<uint8_t>();
    for (uint8_t i = 0; r.ok && i < pads; ++i) {
        PadEntry p;
        p.slot = r.Next<uint8_t>();
        const uint32_t n = r.Next<uint32_t>();
        const uint8_t* bytes = r.ok && n <= kMaxPadBytes ? r.Bytes(n) : nullptr;
        if (!bytes) {
            r.ok = false;
            break;
        }
        p.bytes.assign(bytes, bytes + n);
        out.pads.push_back(std::move(p));
    }
    const uint32_t seeds = r.Next<uint32_t>();
    if (seeds > kMaxSeedsPerFrame || !r.Within(r.at, size_t{seeds} * 4)) r.ok = false;
    for (uint32_t i = 0; r.ok && i < seeds; ++i) out.seeds.push_back(r.Next<uint32_t>());
    out.hasWorld = r.Next<uint8_t>();
    if (r.ok && out.hasWorld) {
        out.world.random = r.Next<uint32_t>();
        out.world.room = r.Next<int32_t>();
        const uint32_t count = r.Next<uint32_t>();
        if (count > kMaxInstances || !r.Within(r.at, size_t{count} * 16)) r.ok = false;
        for (uint32_t i = 0; r.ok && i < count; ++i) {
            RunReplayInstance inst;
            inst.id = r.Next<int32_t>();
            inst.object = r.Next<int32_t>();
            inst.x = r.Next<float>();
            inst.y = r.Next<float>();
            out.world.instances.push_back(inst);
        }
    }
    // A window no system makes, or a frame rate that is no number, is no record of a run.
    const bool sized =
        out.width >= 0 && out.width <= kMaxWindowSide && out.height >= 0 && out.height <= kMaxWindowSide;
    const bool rate = std::isfinite(out.fps) && out.fps >= 0 && out.fps <= kMaxFrameRate;
    if (!r.ok || mark != kRecordMark || !sized || !rate) {
        *damaged = true;
        *cut = *cut || (!r.ok && mark == kRecordMark);
        return false;
    }
    g.at = r.at;
    *rec = std::move(out);
    return true;
}

std::string RoomText(int32_t room) {
    const char* name = g.hooks.roomName ? g.hooks.roomName(room) : nullptr;
    return name && *name ? std::string(name) : "room " + std::to_string(room);
}

std::string ObjectText(int32_t object) {
    const char* name = g.hooks.objectName ? g.hooks.objectName(object) : nullptr;
    return name && *name ? std::string(name) : "object " + std::to_string(object);
}

std::string InstanceText(const RunReplayInstance& i) {
    return "instance " + std::to_string(i.id) + " (" + ObjectText(i.object) + ")";
}

std::string PlaceText(float x, float y) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.9g, %.9g)", x, y);
    return text;
}

// What differs between the world here and the recording's, first the random generator, then the
// room, then the instances; empty when nothing does.
std::string WorldDifference(const RunReplayWorld& live, const RunReplayWorld& recorded) {
    if (live.random != recorded.random) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "the random generator's state differs (its check is %08x here, %08x in the recording)",
                      live.random, recorded.random);
        return text;
    }
    if (live.room != recorded.room)
        return "the room is " + RoomText(live.room) + " here, " + RoomText(recorded.room) +
               " in the recording";
    std::map<int32_t, const RunReplayInstance*> recordedById;
    for (const RunReplayInstance& i : recorded.instances) recordedById[i.id] = &i;
    std::map<int32_t, const RunReplayInstance*> liveById;
    for (const RunReplayInstance& i : live.instances) {
        liveById[i.id] = &i;
        auto it = recordedById.find(i.id);
        if (it == recordedById.end()) return InstanceText(i) + " exists here, not in the recording";
        const RunReplayInstance& r = *it->second;
        if (r.object != i.object)
            return "instance " + std::to_string(i.id) + " is of " + ObjectText(i.object) + " here, of " +
                   ObjectText(r.object) + " in the recording";
        if (r.x != i.x || r.y != i.y)
            return InstanceText(i) + " is at " + PlaceText(i.x, i.y) + " here, at " + PlaceText(r.x, r.y) +
                   " in the recording";
    }
    for (const RunReplayInstance& r : recorded.instances)
        if (!liveById.count(r.id)) return InstanceText(r) + " of the recording does not exist here";
    for (size_t k = 0; k < live.instances.size(); ++k)
        if (live.instances[k].id != recorded.instances[k].id)
            return "the instances run in another order from " + InstanceText(live.instances[k]) + " on";
    return {};
}

void EndGame(int32_t code) {
    g.over = true;
    if (g.hooks.endGame) g.hooks.endGame(code);
}

void Diverged(const std::string& what) {
    if (g.playing && !g.over && g.divergence.empty()) g.divergence = what;
}

// The recorded focus and size, given to the window as its events would have been, before the frame.
void ApplyWindow(const Record& r) {
    OsWindow* w = OsWindow_Main();
    if (!w) return;
    Record live;
    LiveWindow(&live);
    bool changed = false;
    if (live.focus != r.focus) {
        OsInputEvent e;
        e.kind = r.focus ? OsInputEvent::FocusGained : OsInputEvent::FocusLost;
        OsWindow_InjectInput(w, e);
        changed = true;
    }
    if ((live.width != r.width || live.height != r.height) && r.width > 0 && r.height > 0) {
        OsInputEvent e;
        e.kind = OsInputEvent::Resized;
        e.x = r.width;
        e.y = r.height;
        OsWindow_InjectInput(w, e);
        changed = true;
    }
    if (changed) Win32_ProcessMessages();
}

bool OpenPlayback(const std::string& file, int64_t blockSize) {
    size_t size = 0;
    FileReadStatus status = FileReadStatus::Missing;
    std::string why;
    const int fd = File_OpenRegular(file.c_str(), SIZE_MAX, &size, &status, &why);
    if (status == FileReadStatus::NotAFile) {
        RunReplay_Refuse(file + " is not a regular file");
        return false;
    }
    if (fd < 0) return true;  // a plain stream
    // The header is checked before the records are read: a file that is no recording of this
    // runner, or one larger than any recording, is refused without reading it.
    std::vector<uint8_t> bytes(std::min(size, kHeaderSize));
    bytes.resize(File_ReadFully(fd, reinterpret_cast<char*>(bytes.data()), bytes.size()));
    const bool wholeHeader = bytes.size() == kHeaderSize;
    struct CloseAtEnd {
        int fd;
        ~CloseAtEnd() { close(fd); }
    } closeAtEnd{fd};
    const char* shown = file.c_str();
    auto refuse = [&](const char* format, auto... args) {
        char text[512];
        std::snprintf(text, sizeof text, format, args...);
        RunReplay_Refuse(text);
        return false;
    };
    ByteCursor r(ByteView(bytes.data(), bytes.size()), 0);
    char magic[8] = {};
    for (char& c : magic) c = static_cast<char>(r.Next<uint8_t>());
    if (!r.ok || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return refuse("%s is not a recording of this runner", shown);
    const uint32_t format = r.Next<uint32_t>();
    if (format != kFormatVersion)
        return refuse("%s is of recording format %u, this runner reads format %u", shown, format,
                      kFormatVersion);
    int32_t version[4];
    for (int32_t& v : version) v = r.Next<int32_t>();
    if (std::memcmp(version, kRunnerVersion, sizeof version) != 0)
        return refuse("%s was recorded by runner version %d.%d.%d.%d, this is version %d.%d.%d.%d", shown,
                      version[0], version[1], version[2], version[3], kRunnerVersion[0], kRunnerVersion[1],
                      kRunnerVersion[2], kRunnerVersion[3]);
    const uint32_t block = r.Next<uint32_t>();
    if (block != static_cast<uint64_t>(blockSize))
        return refuse("%s holds input frames of %u bytes, this runner's are %d bytes", shown, block,
                      static_cast<int>(blockSize));
    const uint64_t dataSize = r.Next<uint64_t>();
    const uint32_t dataCrc = r.Next<uint32_t>();
    uint64_t liveSize = 0;
    uint32_t liveCrc = 0;
    Digest(&liveSize, &liveCrc);
    if (r.ok && (dataSize != liveSize || dataCrc != liveCrc))
        return refuse("%s was recorded with another data file (digest %08x of %" PRIu64
                      " bytes; this data file's is %08x of %" PRIu64 " bytes)",
                      shown, dataCrc, dataSize, liveCrc, liveSize);
    RandomState random;
    for (uint32_t& w : random.words) w = r.Next<uint32_t>();
    random.index = r.Next<uint32_t>() & 15u;
    random.seed = r.Next<uint32_t>();
    const int32_t startWidth = r.Next<int32_t>(), startHeight = r.Next<int32_t>();
    const int32_t screenWidth = r.Next<int32_t>(), screenHeight = r.Next<int32_t>();
    if (!r.ok || !wholeHeader) return refuse("%s is cut short in its header", shown);
    const auto side = [](int32_t v) { return v >= 1 && v <= kMaxWindowSide; };
    if (!side(startWidth) || !side(startHeight))
        return refuse("%s starts in a window of %dx%d; a side is 1 to %d pixels", shown, startWidth,
                      startHeight, kMaxWindowSide);
    if (!side(screenWidth) || !side(screenHeight))
        return refuse("%s was recorded on a screen of %dx%d; a side is 1 to %d pixels", shown, screenWidth,
                      screenHeight, kMaxWindowSide);
    if (size > kMaxCompanionBytes)
        return refuse("%s holds %zu bytes, more than the %zu a recording may hold", shown, size,
                      kMaxCompanionBytes);
    // The records are read as the playback needs them.
    g.data = std::move(bytes);
    g.at = r.at;
    g.fd = dup(fd);
    g.fileLeft = g.fd < 0 ? 0 : size - kHeaderSize;
    if (g.fd < 0) return refuse("%s cannot be read on", shown);
    bool damaged = false;
    if (!ReadRecord(&g.current, &damaged)) return refuse("%s holds no start record", shown);
    g.playing = true;
    g_RandomState = random;
    // The run starts at the recording's window and screen size: what start-up and the game lay out
    // depends on them (a full-screen window takes the screen's). An off-screen screen takes any size;
    // a real one of another size is said, since the run may then go another way.
    OsDisplayInfo screen;
    OsWindow_GetDisplayInfo(&screen);
    const bool taken = g.hooks.takeScreenSize && g.hooks.takeScreenSize(screenWidth, screenHeight);
    if (!taken && (screen.width != screenWidth || screen.height != screenHeight)) {
        SAY("Playback: %s was recorded on a screen of %dx%d, this one is %dx%d\n", shown, screenWidth,
            screenHeight, screen.width, screen.height);
    }
    if (OsWindow* w = OsWindow_Main()) OsWindow_SetClientSize(w, startWidth, startHeight);
    Record start = g.current;
    start.width = startWidth;
    start.height = startHeight;
    ApplyWindow(start);
    return true;
}

}  // namespace

void RunReplay_SetHooks(const RunReplayHooks& hooks) {
    g.hooks = hooks;
}

const RunReplayHooks& RunReplay_Hooks() {
    return g.hooks;
}

bool RunReplay_Open(const std::string& streamFile, bool playing, int64_t streamBlockSize) {
    RunReplay_Close();
    g.name = streamFile + ".run";
    if (playing) return OpenPlayback(g.name, streamBlockSize);

    std::string why;
    const int fd = File_OpenOutput(g.name.c_str(), &why);
    g.out = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!g.out) {
        if (fd >= 0) close(fd);
        RunReplay_RefuseRecording(g.name + " " + why);
        return false;
    }
    std::vector<uint8_t> header(kMagic, kMagic + sizeof kMagic);
    Put(header, kFormatVersion);
    for (int32_t v : kRunnerVersion) Put(header, v);
    Put(header, static_cast<uint32_t>(streamBlockSize));
    uint64_t size = 0;
    uint32_t crc = 0;
    Digest(&size, &crc);
    Put(header, size);
    Put(header, crc);
    for (uint32_t w : g_RandomState.words) Put(header, w);
    Put(header, g_RandomState.index);
    Put(header, g_RandomState.seed);
    Record start;
    LiveWindow(&start);
    Put(header, start.width);
    Put(header, start.height);
    OsDisplayInfo screen;
    OsWindow_GetDisplayInfo(&screen);
    Put(header, static_cast<int32_t>(screen.width));
    Put(header, static_cast<int32_t>(screen.height));
    g.recording = true;
    if (std::fwrite(header.data(), 1, header.size(), g.out) != header.size() || std::fflush(g.out) != 0) {
        RunReplay_WriteFailed(g.name, errno);
        return false;
    }
    g.current = LiveRecord();
    return true;
}

void RunReplay_Refuse(const std::string& why) {
    SAY("Playback refused: %s\n", why.c_str());
    g.refused = true;
    g.playing = true;
}

void RunReplay_RefuseRecording(const std::string& why) {
    SAY("Recording refused: %s\n", why.c_str());
    g.refused = true;
}

void RunReplay_WriteFailed(const std::string& file, int error) {
    if (g.over) return;
    SAY("Recording stopped: %s cannot be written: %s\n", file.c_str(), std::strerror(error));
    if (g.out) std::fclose(g.out);
    g.out = nullptr;
    g.recording = false;
    EndGame(1);
}

void RunReplay_Close() {
    if (g.fd >= 0) close(g.fd);
    if (g.recording) {
        // Finished after the game's end: its world would not be the last frame's.
        g.current.hasWorld = 0;
        WriteRecord(g.current);
    }
    if (g.out) std::fclose(g.out);
    RunReplayHooks hooks = g.hooks;
    g = Replay{};
    g.hooks = hooks;
}

bool RunReplay_BeginFrame() {
    if (g.recording) {
        g.current.hasWorld = 1;
        if (g.hooks.world) g.hooks.world(&g.current.world);
        WriteRecord(g.current);
        g.current = LiveRecord();
        return true;
    }
    if (g.refused && !g.over) {
        EndGame(1);
        return false;
    }
    if (g.over) return false;
    if (!g.playing) return true;
    const int64_t frame = g.framesPlayed;
    if (g.divergence.empty() && g.seedAt != g.current.seeds.size())
        Diverged("randomize ran " + std::to_string(g.seedAt) + " times, in the recording " +
                 std::to_string(g.current.seeds.size()));
    if (g.divergence.empty() && g.current.hasWorld) {
        RunReplayWorld live;
        if (g.hooks.world) g.hooks.world(&live);
        const std::string what = WorldDifference(live, g.current.world);
        if (!what.empty()) Diverged(what);
    }
    if (!g.divergence.empty()) {
        SAY("Playback diverged from the recording in frame %" PRId64 ": %s\n", frame, g.divergence.c_str());
        EndGame(1);
        return false;
    }
    bool damaged = false;
    Record next;
    if (!ReadRecord(&next, &damaged)) {
        if (damaged) {
            SAY("Playback stopped: %s is damaged after frame %" PRId64 "\n", g.name.c_str(), frame);
            EndGame(1);
        } else {
            SAY("Playback finished: the recording's %" PRId64 " frames were played back\n", frame);
            EndGame(0);
        }
        return false;
    }
    g.current = std::move(next);
    g.seedAt = 0;
    ApplyWindow(g.current);
    ++g.framesPlayed;
    return true;
}

bool RunReplay_Active() {
    return g.recording || (g.playing && !g.refused);
}

void RunReplay_StreamRanOut(int64_t blocksPlayed) {
    if (g.over) return;
    // With a companion the recording's records end first: a stream that ends before them was cut.
    if (g.playing && !g.refused && (g.at < g.data.size() || g.fileLeft > 0)) {
        SAY("Playback stopped: the input stream ran out after %" PRId64
            " frames, before the recording in %s "
            "ends\n",
            blocksPlayed, g.name.c_str());
        EndGame(1);
        return;
    }
    SAY("Playback finished: the input stream ran out after %" PRId64 " frames\n", blocksPlayed);
    EndGame(0);
}

void RunReplay_Gamepads() {
    if (g.recording) {
        const int32_t count = Gamepad_DeviceCount();
        if (static_cast<int32_t>(g.lastPads.size()) < count) g.lastPads.resize(count);
        for (int32_t slot = 0; slot < count && slot < 256; ++slot) {
            const GamepadDevice* d = Gamepad_Device(slot);
            if (!d) continue;
            std::vector<uint8_t> state = PadState(*d);
            if (state == g.lastPads[slot]) continue;
            g.lastPads[slot] = state;
            g.current.pads.push_back({static_cast<uint8_t>(slot), std::move(state)});
        }
        return;
    }
    if (!g.playing || g.over) return;
    for (const PadEntry& p : g.current.pads) {
        GamepadDevice* d = Gamepad_Device(p.slot);
        if (!d) {
            Diverged("the recording's gamepad slot " + std::to_string(p.slot) + " does not exist here");
            continue;
        }
        if (!ApplyPadState(*d, p.bytes)) Diverged("a gamepad state of the recording is damaged");
    }
}

int64_t RunReplay_Microseconds() {
    return g.recording || (g.playing && !g.refused) ? g.current.micros : Timing_GetMicroseconds();
}

double RunReplay_Fps(double live) {
    return g.recording || (g.playing && !g.refused) ? g.current.fps : live;
}

std::time_t RunReplay_UnixSeconds(std::time_t live) {
    if (g.recording) {
        if (g.current.unixSeconds == kNoDate) g.current.unixSeconds = static_cast<int64_t>(live);
        return static_cast<std::time_t>(g.current.unixSeconds);
    }
    if (!g.playing || g.refused) return live;
    if (g.current.unixSeconds == kNoDate) {
        Diverged("the date was read where the recording did not read it");
        return live;
    }
    return static_cast<std::time_t>(g.current.unixSeconds);
}

uint32_t RunReplay_Seed(uint32_t live) {
    if (g.recording) {
        g.current.seeds.push_back(live);
        return live;
    }
    if (!g.playing || g.refused) return live;
    if (g.seedAt < g.current.seeds.size()) return g.current.seeds[g.seedAt++];
    ++g.seedAt;
    return live;
}
