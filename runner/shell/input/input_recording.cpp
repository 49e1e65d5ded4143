#include "runner/shell/input/input_recording.h"

#include <zlib.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/core/error/console.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/platform/random.h"
#include "runner/shell/support/file_write.h"

namespace {

// Every message of the recorder goes to the runner console.
#define SAY(...)                                           \
    do {                                                   \
        if (MainConsole) MainConsole->Output(__VA_ARGS__); \
    } while (0)

// ---- the command-line stream ------------------------------------------------------------------------

struct Stream {
    std::string recordFile, playbackFile;
    bool recording = false, playing = false;
    // -record given beside -playback: the stream plays back and nothing is recorded.
    bool recordAsked = false;
    FILE* file = nullptr;
    int64_t blocksPlayed = 0;
} g_stream;

// One frame block of the stream, fields in their fixed order.
template <typename Visit>
void StreamFields(InputFrameState& f, Visit visit) {
    visit(&f.lastChar, sizeof f.lastChar);
    visit(f.keyString, sizeof(uint32_t) * 1025);
    visit(&f.lastKey, sizeof f.lastKey);
    visit(&f.key, sizeof f.key);
    visit(f.keyHeld, sizeof f.keyHeld);
    visit(f.keyReleased, sizeof f.keyReleased);
    visit(f.keyPressed, sizeof f.keyPressed);
    visit(f.mouseLastButton, sizeof f.mouseLastButton);
    visit(f.mouseButton, sizeof f.mouseButton);
    visit(f.mouseHeld, sizeof f.mouseHeld);
    visit(f.mouseReleased, sizeof f.mouseReleased);
    visit(f.mousePressed, sizeof f.mousePressed);
    visit(f.wheelUp, sizeof f.wheelUp);
    visit(f.wheelDown, sizeof f.wheelDown);
    visit(f.cursorScreen, sizeof f.cursorScreen);
    visit(&f.mouseX, sizeof f.mouseX);
    visit(&f.mouseY, sizeof f.mouseY);
}
static_assert(kIOKeyStringSlots >= 1025, "the stream block holds 1025 key-string words");

int64_t StreamBlockSize() {
    static InputFrameState probe;
    int64_t size = 0;
    StreamFields(probe, [&](void*, size_t n) { size += static_cast<int64_t>(n); });
    return size;
}
const int64_t kStreamBlockSize = StreamBlockSize();

void CloseStreamFile() {
    if (g_stream.file) std::fclose(g_stream.file);
    g_stream.file = nullptr;
    File_ReleaseInput(kHeldStream);
}

int64_t FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::rewind(file);
    return size;
}

// ---- the recorder -----------------------------------------------------------------------------------

struct Recorder {
    std::string label;
    bool hasLabel = false;
    int32_t reserved = 0;
    bool hasRecordBuffer = false;
    std::vector<uint8_t> record;
    bool hasPlayBuffer = false;
    std::vector<uint8_t> play;
    size_t playAt = 0;
    int32_t frameCount = 0;
    size_t countPosition = 0;
    int32_t playSize = 0;
    int32_t flags = 0;
    int32_t framesDone = 0;
    bool playing = false, recording = false;
} g_rec;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads past the end give 0: a short file plays as empty input rather than reading outside.
uint32_t Get32(Recorder& r = g_rec) {
    ByteCursor cursor(ByteView(r.play.data(), r.play.size()), r.playAt);
    const uint32_t v = cursor.U32();
    r.playAt = cursor.at;
    return v;
}

// The frame block in order, through one visitor for both directions.
template <typename Visit>
void FrameFields(InputFrameState& f, int32_t flags, Visit visit) {
    const int32_t devices = (flags & kRecordTenPointers)  ? kIODeviceCount
                            : (flags & kRecordOnePointer) ? 1
                                                          : 0;
    for (int32_t d = 0; d < devices; ++d) {
        visit.Int(f.deviceX[d]);
        visit.Int(f.deviceY[d]);
        visit.Int(f.mouseLastButton[d]);
        visit.Int(f.mouseButton[d]);
        for (int32_t b = 0; b < kIOButtonCount; ++b) {
            const int32_t i = d * kIOButtonCount + b;
            visit.Flag(f.mouseHeld[i]);
            visit.Flag(f.mouseReleased[i]);
            visit.Flag(f.mousePressed[i]);
        }
        visit.Flag(f.wheelUp[d]);
        visit.Flag(f.wheelDown[d]);
    }
    if (flags & kRecordKeyboard) {
        visit.Int(f.lastKey);
        visit.Int(f.key);
        for (int32_t k = 0; k < kIOKeyCount; ++k) {
            visit.Flag(f.keyHeld[k]);
            visit.Flag(f.keyReleased[k]);
            visit.Flag(f.keyPressed[k]);
        }
        visit.Flag(f.anyKeyPressed);
        visit.Flag(f.anyKeyReleased);
        visit.Flag(f.anyKeyHeld);
    }
}

// Bytes of one frame block for these flags: 21 words per pointer device, 773 for the keyboard.
int64_t FrameBlockSize(int32_t flags) {
    const int64_t devices = (flags & kRecordTenPointers)  ? kIODeviceCount
                            : (flags & kRecordOnePointer) ? 1
                                                          : 0;
    return 4 * (devices * (4 + 3 * kIOButtonCount + 2) +
                ((flags & kRecordKeyboard) ? 2 + 3 * kIOKeyCount + 3 : 0));
}

struct Writer {
    std::vector<uint8_t>& out;
    void Int(int32_t& v) { Put32(out, static_cast<uint32_t>(v)); }
    void Flag(uint8_t& v) { Put32(out, v ? 1 : 0); }
};
struct Reader {
    void Int(int32_t& v) { v = static_cast<int32_t>(Get32()); }
    void Flag(uint8_t& v) { v = Get32() != 0 ? 1 : 0; }
};

bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    uint8_t chunk[16384];
    int rc = Z_OK;
    // A hostile file could claim to grow without end: stop well before memory runs out.
    constexpr size_t kLimit = size_t{256} << 20;
    while (rc == Z_OK && out->size() < kLimit) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out->insert(out->end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

// ---- command-line stream ----------------------------------------------------------------------------

void InputStream_Configure(bool record, const std::string& recordFile, bool playback,
                           const std::string& playbackFile) {
    g_stream.recordFile = recordFile;
    g_stream.playbackFile = playbackFile;
    g_stream.playing = playback;
    g_stream.recording = !playback && record;
    g_stream.recordAsked = record;
}

void InputStream_Open() {
    InputStream_Close();
    g_stream.blocksPlayed = 0;
    if (!g_stream.playing && !g_stream.recording) return;
    const std::string& name = g_stream.playing ? g_stream.playbackFile : g_stream.recordFile;
    if (g_stream.playing) {
        // A playback that cannot play its stream ends the game rather than run it live: whoever asked
        // for the recorded run would otherwise take a live one for it.
        if (name.empty()) {
            RunReplay_Refuse("-playback names no stream");
            return;
        }
        // Playback wins; the line tells whoever asked for both why no recording appears.
        if (g_stream.recordAsked)
            SAY("-record %s beside -playback: the run is played back and nothing is recorded\n",
                g_stream.recordFile.empty() ? "(nothing)" : g_stream.recordFile.c_str());
        bool notRegular = false;
        g_stream.file = File_FOpenRegularUtf8(name.c_str(), &notRegular);
        if (!g_stream.file) {
            const int error = errno;
            RunReplay_Refuse(name + (notRegular ? " is not a regular file"
                                                : " cannot be read: " + std::string(std::strerror(error))));
            return;
        }
        std::setvbuf(g_stream.file, nullptr, _IONBF, 0);
        // The stream has no header: a file whose size is no whole number of this runner's blocks was
        // written by another version (or is cut off) and would replay as made-up keys and clicks.
        const int64_t size = FileSize(g_stream.file);
        if (size <= 0 || size % kStreamBlockSize != 0) {
            InputStream_Close();
            RunReplay_Refuse(name + (size == 0
                                         ? std::string(" holds no input frame")
                                         : " is not a whole number of " + std::to_string(kStreamBlockSize) +
                                               "-byte input frames"));
            return;
        }
        File_HoldInput(kHeldStream, fileno(g_stream.file));
    } else {
        // The recording never replaces a file the runner reads, nor waits on a pipe.
        std::string why;
        const int fd = File_OpenOutput(name.c_str(), &why);
        g_stream.file = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (!g_stream.file) {
            if (fd >= 0) close(fd);
            RunReplay_RefuseRecording((name.empty() ? std::string("-record") : name) + " " + why);
            return;
        }
        std::setvbuf(g_stream.file, nullptr, _IONBF, 0);
    }
    // The rest of what makes a run differ goes in the companion file; a refused one plays nothing,
    // and the refusal stays for the first frame to end the game with.
    if (!RunReplay_Open(name, g_stream.playing, kStreamBlockSize)) CloseStreamFile();
}

void InputStream_Close() {
    CloseStreamFile();
    RunReplay_Close();
}

bool InputStream_PlayFrame() {
    if (!g_stream.playing || !g_stream.file) return false;
    // A block is read whole or not at all, so a cut-off file leaves the last full frame in place.
    InputFrameState copy = g_InputFrame;
    bool whole = true;
    StreamFields(copy, [&](void* field, size_t size) {
        if (whole && std::fread(field, 1, size, g_stream.file) != size) whole = false;
    });
    if (!whole) {
        RunReplay_StreamRanOut(g_stream.blocksPlayed);
        return false;
    }
    copy.keyString[1024] = 0;
    // The block carries the mouse position but not the devices': with message input replaced the
    // mouse is device 0, so the position scripts read follows the recorded one.
    copy.deviceX[0] = copy.mouseX;
    copy.deviceY[0] = copy.mouseY;
    g_InputFrame = copy;
    ++g_stream.blocksPlayed;
    RunReplay_Gamepads();
    return true;
}

void InputStream_RecordFrame() {
    if (!g_stream.recording || !g_stream.file) return;
    bool written = true;
    StreamFields(g_InputFrame, [&](void* field, size_t size) {
        if (written && std::fwrite(field, 1, size, g_stream.file) != size) written = false;
    });
    if (!written || std::fflush(g_stream.file) != 0) {
        // A full disk must not pass for a recording: the run ends saying so.
        const int error = errno;
        CloseStreamFile();
        RunReplay_WriteFailed(g_stream.recordFile, error);
        return;
    }
    RunReplay_Gamepads();
}

// ---- recorder ---------------------------------------------------------------------------------------

bool InputRecording_LoadPlayback(const char* name) {
    const char* shown = name ? name : "";
    int32_t size = 0;
    void* bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) bytes = LoadSave_ReadSaveFile(name, &size);
    if (!bytes) {
        SAY("Unable to load file unable to playback input %s\n", shown);
        return false;
    }
    std::vector<uint8_t> data;
    const bool ok = Inflate(static_cast<const uint8_t*>(bytes), static_cast<size_t>(size), &data);
    MemoryManager_FreeDefault(bytes);
    if (!ok) {
        SAY("Unable to load file unable to playback input %s\n", shown);
        return false;
    }
    // The file is checked whole before anything changes: a recording of another version, or one
    // whose frames are not this runner's size, would replay as made-up keys and clicks.
    Recorder probe;
    probe.play = std::move(data);
    const int32_t version = static_cast<int32_t>(Get32(probe));
    if (version != kInputRecordingVersion) {
        SAY("Version mismatch in input playback %d to %d \n", version, kInputRecordingVersion);
        return false;
    }
    RandomState random;
    random.seed = Get32(probe);
    random.index = Get32(probe) & 15u;
    for (uint32_t& w : random.words) w = Get32(probe);
    (void)Get32(probe);  // reserved
    probe.frameCount = static_cast<int32_t>(Get32(probe));
    probe.flags = static_cast<int32_t>(Get32(probe));
    std::string label;
    while (probe.playAt < probe.play.size() && probe.play[probe.playAt] != 0)
        label += static_cast<char>(probe.play[probe.playAt++]);
    ++probe.playAt;
    const int64_t frameBytes = FrameBlockSize(probe.flags);
    const int64_t left = static_cast<int64_t>(probe.play.size()) - static_cast<int64_t>(probe.playAt);
    if (probe.frameCount < 0 || left < 0 || left != int64_t{probe.frameCount} * frameBytes) {
        SAY("Input playback %s does not hold %d frames of %d bytes: refused\n", shown, probe.frameCount,
            static_cast<int>(frameBytes));
        return false;
    }
    g_RandomState = random;
    g_rec.play = std::move(probe.play);
    g_rec.hasPlayBuffer = true;
    g_rec.playAt = probe.playAt;
    g_rec.frameCount = probe.frameCount;
    g_rec.flags = probe.flags;
    g_rec.label = label;
    g_rec.hasLabel = true;
    g_rec.playSize = static_cast<int32_t>(g_rec.play.size());
    g_rec.framesDone = 0;
    SAY("Found input playback of %d frames \n", g_rec.frameCount);
    return true;
}

void InputRecording_BeginPlayback() {
    if (g_rec.playing) {
        SAY("Input already playing back\n");
        return;
    }
    if (g_rec.recording) {
        SAY("Input already recording, can't playback\n");
        return;
    }
    g_rec.playing = true;
}

void InputRecording_BeginRecord(int32_t flags) {
    if (g_rec.playing) {
        SAY("Input already playing back, can't record\n");
        return;
    }
    if (g_rec.recording) {
        SAY("Input already recording, can't record\n");
        return;
    }
    if (g_rec.hasRecordBuffer) {
        SAY("Record buffer already set, can't record\n");
        return;
    }
    g_rec.record.clear();
    g_rec.record.reserve(1024);
    g_rec.hasRecordBuffer = true;
    g_rec.recording = true;
    g_rec.flags = flags;
    std::vector<uint8_t>& out = g_rec.record;
    Put32(out, kInputRecordingVersion);
    Put32(out, g_RandomState.seed);
    Put32(out, g_RandomState.index);
    for (uint32_t w : g_RandomState.words) Put32(out, w);
    Put32(out, static_cast<uint32_t>(g_rec.reserved));
    g_rec.countPosition = out.size();
    g_rec.frameCount = 0;
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(flags));
    if (g_rec.hasLabel) {
        out.insert(out.end(), g_rec.label.begin(), g_rec.label.end());
        out.push_back(0);
    } else {
        out.push_back(0x04);
        out.push_back(0x00);
    }
    g_rec.framesDone = 0;
}

void InputRecording_RecordFrame() {
    if (!g_rec.recording) {
        SAY("Not recording, can't record frame\n");
        return;
    }
    if (!g_rec.hasRecordBuffer) {
        SAY("Unable to find RecordBuffer, can't record frame\n");
        return;
    }
    ++g_rec.frameCount;
    ++g_rec.framesDone;
    FrameFields(g_InputFrame, g_rec.flags, Writer{g_rec.record});
}

void InputRecording_PlaybackFrame() {
    if (g_rec.recording) {
        SAY("Recording, can't playback frame\n");
        return;
    }
    if (!g_rec.hasPlayBuffer) {
        SAY("Unable to find PlayBuffer, can't playback frame\n");
        return;
    }
    if (static_cast<int64_t>(g_rec.playAt) >= int64_t{g_rec.playSize} - 16) {
        SAY("Ending playback as we have reached the end of the buffer %d\n", g_rec.playSize);
        g_rec.playing = false;
        const AsyncHooks& hooks = Async_Hooks();
        if (hooks.createMapFromEntries) {
            const AsyncMapEntry entry{"type", "ReplayPlaybackStopped", 0};
            const int32_t map = hooks.createMapFromEntries(&entry, 1);
            if (map >= 0) Async_QueueEvent(map, 75);
        }
        return;
    }
    ++g_rec.framesDone;
    FrameFields(g_InputFrame, g_rec.flags, Reader{});
}

void InputRecording_Save(const char* name) {
    g_rec.recording = false;
    if (!g_rec.hasRecordBuffer) {
        SAY("Unable to find RecordBuffer, can't save recording\n");
        return;
    }
    const uint32_t count = static_cast<uint32_t>(g_rec.frameCount);
    for (int i = 0; i < 4; ++i)
        g_rec.record[g_rec.countPosition + i] = static_cast<uint8_t>(count >> (8 * i));
    uLongf packedSize = compressBound(static_cast<uLong>(g_rec.record.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, g_rec.record.data(), static_cast<uLong>(g_rec.record.size())) !=
            Z_OK ||
        packedSize == 0) {
        SAY("Unable to Compress buffer\n");
        return;
    }
    LoadSave_WriteSaveFile(name, packed.data(), packedSize);
    g_rec.record.clear();
    g_rec.hasRecordBuffer = false;
}

void InputRecording_Step() {
    if (g_rec.recording)
        InputRecording_RecordFrame();
    else if (g_rec.playing)
        InputRecording_PlaybackFrame();
}

bool InputRecording_IsPlaying() {
    return g_rec.playing;
}

bool InputRecording_IsRecording() {
    return g_rec.recording;
}

void InputRecording_Reset() {
    g_rec = Recorder{};
}

namespace {

void F_VrqInputPlayback(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    // A refused file starts nothing: there is nothing sound to play.
    if (InputRecording_LoadPlayback(Arg_GetString(args, 0))) InputRecording_BeginPlayback();
}

void F_VrqRecordInputPlayback(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) InputRecording_BeginRecord(Arg_GetInt32(args, 0));
}

void F_VrqSaveInputPlayback(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (Arg_HasCount(argc, 1)) InputRecording_Save(Arg_GetString(args, 0));
}

}  // namespace

void InputRecording_RegisterBuiltins() {
    Function_Register("vrq_input_playback", F_VrqInputPlayback, 1);
    Function_Register("vrq_record_input_playback", F_VrqRecordInputPlayback, 1);
    Function_Register("vrq_save_input_playback", F_VrqSaveInputPlayback, 1);
}
