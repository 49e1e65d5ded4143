#include "runner/audio/runner/audio_chunks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/runner/runner_audio.h"
#include "runner/audio/voice/groups.h"
#include "runner/core/containers/byte_view.h"
#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/input/run_replay.h"
#include "runner/shell/support/support.h"

namespace {

constexpr uint32_t kAudoId = 0x4F445541u;  // "AUDO"
constexpr size_t kSoundRecordBytes = 40;

// The head of an audio-group file: the container, then its one AUDO chunk (the blob table follows).
struct AudioGroupFile {
    uint32_t containerTag = 0;  // "FORM", not tested
    uint32_t containerLength = 0;
    uint32_t chunkId = 0;
    uint32_t chunkLength = 0;
};

// A group file read and waiting to be handed to the library.
struct AudioGroupFileLoad {
    std::string fileName;
    int32_t state = 0;  // 0 being read, 2 read and ready
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t group = 0;
};
std::vector<AudioGroupFileLoad> g_pending;  // newest first
bool g_loadsWaited = false;

// The offsets table of an AUDO payload at `at`: count and the place of the first offset, with every
// non-zero blob (a length word and its bytes) inside the file.
bool CheckBlobTable(ByteView file, size_t at, uint32_t* count) {
    if (!file.List(at, count)) return false;
    for (uint32_t i = 0; i < *count; ++i) {
        uint32_t offset = 0, length = 0;
        file.U32(at + 4 + 4 * size_t{i}, &offset);
        if (offset == 0) continue;
        if (!file.U32(offset, &length) || !file.Has(size_t{offset} + 4, length)) return false;
    }
    return true;
}

// Hands each blob of a checked table to the library's slot of that group.
void SetBlobs(ByteView file, size_t at, uint32_t count, int32_t group) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        file.U32(at + 4 + 4 * size_t{i}, &offset);
        Audio_ReportError(
            KKAL_AssetSetData(group, static_cast<int32_t>(i), offset ? file.Image() + offset : nullptr));
    }
}

// The count and offsets table at the start of a payload must lie inside it; an empty payload holds
// nothing.
bool TableFits(ByteView file, size_t at, size_t length, uint32_t* count) {
    *count = 0;
    if (length == 0) return true;
    return file.Has(at, length) && ByteView(file.Image(), at + length).List(at, count);
}

bool Fail(const char** error, const char* text) {
    *error = text;
    return false;
}

// Runs a reader over a walked chunk; a damaged payload fails the load with the reader's reason.
template <class Read>
bool Walked(Read read) {
    const char* error = "";
    return read(&error) || GameData_Fail("%s", error);
}

}  // namespace

bool Sound_ReadChunk(const uint8_t* image, size_t size, size_t at, size_t length, const char** error) {
    if (!Audio_IsEnabled()) return true;
    const ByteView file(image, size);
    uint32_t count = 0;
    if (!TableFits(file, at, length, &count))
        return Fail(error, "SOND chunk: the sound table runs past the end of the file");
    // Every record is checked before the first is registered, so a damaged chunk adds nothing.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        file.U32(at + 4 + 4 * size_t{i}, &offset);
        if (offset != 0 && !file.Has(offset, kSoundRecordBytes))
            return Fail(error, "SOND chunk: a sound record lies outside the file");
    }
    char path[1024];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = 0;
        file.U32(at + 4 + 4 * size_t{i}, &offset);
        SoundAssetDesc desc;
        if (offset == 0) {
            desc.name = "unused";
        } else {
            // The record was checked whole above.
            ByteCursor record(file, offset);
            desc.name = file.Text(record.At<uint32_t>(offset));
            const uint32_t kind = record.At<uint32_t>(offset + 4);
            const uint32_t fileName = record.At<uint32_t>(offset + 12);
            desc.kind = static_cast<int32_t>(kind);
            desc.gain = record.At<float>(offset + 20);
            desc.group = record.At<int32_t>(offset + 28);
            desc.groupSlot = record.At<int32_t>(offset + 32);
            desc.duration = record.At<float>(offset + 36);
            if (kind == 100) {
                std::memset(path, 0, sizeof path);
                const char* text = file.Text(fileName);
                if (text) LoadSave_ResolveBundlePath(path, sizeof path, text);
                desc.path = path;
            }
        }
        int32_t index = -1;
        Audio_ReportError(KKAL_AssetAdd(&desc, &index));
    }
    return true;
}

bool AudioData_ReadChunk(const uint8_t* image, size_t size, size_t at, size_t length, int32_t group,
                         const char** error) {
    if (!Audio_IsEnabled() || length == 0) return true;
    const ByteView file(image, size);
    uint32_t count = 0;
    if (!TableFits(file, at, length, &count) || !CheckBlobTable(file, at, &count))
        return Fail(error, "AUDO chunk: a sound blob lies outside the file");
    SetBlobs(file, at, count, group);
    return true;
}

bool AudioGroup_ReadChunk(const uint8_t* image, size_t size, size_t at, size_t length, const char** error) {
    if (!Audio_IsEnabled()) return true;
    const ByteView file(image, size);
    uint32_t count = 0;
    if (!TableFits(file, at, length, &count))
        return Fail(error, "AGRP chunk: the group table runs past the end of the file");
    // Every record and its name are checked before the first group is made, so a damaged chunk adds
    // nothing.
    // A record offset of 0 skips the entry; a name reference of 0 makes a group without a name.
    auto nameOf = [&](uint32_t i, bool* present, const char** text) {
        uint32_t offset = 0, name = 0;
        file.U32(at + 4 + 4 * size_t{i}, &offset);
        *text = nullptr;
        *present = offset != 0;
        if (offset == 0) return true;
        if (!file.U32(offset, &name)) return Fail(error, "AGRP chunk: a group record lies outside the file");
        if (name == 0) return true;
        *text = file.Text(name);
        return *text ? true : Fail(error, "AGRP chunk: a group's name lies outside the file");
    };
    const char* text = nullptr;
    bool present = false;
    for (uint32_t i = 0; i < count; ++i)
        if (!nameOf(i, &present, &text)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!nameOf(i, &present, &text) || !present) continue;
        int32_t id = -1;
        Audio_ReportError(KKAL_GroupCreate(text, &id));
    }
    return true;
}

bool Sound_LoadChunk(const GameDataChunk& chunk) {
    return Walked([&](const char** error) {
        return Sound_ReadChunk(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length,
                               error);
    });
}

bool AudioData_LoadChunk(const GameDataChunk& chunk) {
    return Walked([&](const char** error) {
        return AudioData_ReadChunk(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length,
                                   0, error);
    });
}

bool AudioGroup_LoadChunk(const GameDataChunk& chunk) {
    return Walked([&](const char** error) {
        return AudioGroup_ReadChunk(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length,
                                    error);
    });
}

bool AudioGroup_LoadFile(int32_t group) {
    if (!Audio_IsEnabled()) return false;
    int32_t count = 0;
    Audio_ReportError(KKAL_GroupGetCount(&count));
    if (group == 0 || group >= count) return false;
    int32_t state = 0;
    if (Audio_ReportError(KKAL_GroupGetState(group, &state)) != KKAL_RESULT_OK) return false;
    if (state != 0) {
        const char* name = nullptr;
        if (KKAL_GroupGetName(group, &name) != KKAL_RESULT_OK || !name) name = "";
        const char* what = state == 1   ? "currently loading"
                           : state == 2 ? "already loaded"
                           : state == 3 ? "currently unloading"
                                        : "in an unknown state";
        if (DebugConsole) DebugConsole->Output("audio_group_load() -> Group '%s' is %s\n", name, what);
        return false;
    }
    char fileName[128];
    std::snprintf(fileName, sizeof fileName, "audiogroup%d.dat", group);
    AudioGroupFileLoad load;
    load.fileName = fileName;
    load.group = group;
    load.data = static_cast<uint8_t*>(LoadSave_ReadBundleFile(fileName, &load.size));
    if (!load.data) {
        Console_Printf("Failed to load %s\n", fileName);
        return false;
    }
    load.state = 2;
    g_pending.insert(g_pending.begin(), load);
    AudioGroup_ProcessLoadedFiles();
    return true;
}

void AudioGroup_ProcessLoadedFiles() {
    for (size_t i = 0; i < g_pending.size();) {
        AudioGroupFileLoad& load = g_pending[i];
        if (load.state != 2) {
            ++i;
            continue;
        }
        const ByteView file(load.data, static_cast<size_t>(load.size));
        AudioGroupFile head;
        file.Read(0, &head);
        const uint32_t id = head.chunkId, length = head.chunkLength;
        uint32_t count = 0;
        const bool wellFormed = length != 0 && id == kAudoId && CheckBlobTable(file, 16, &count);
        bool handedOver = false;
        if (wellFormed) {
            SetBlobs(file, 16, count, load.group);
            handedOver = Audio_ReportError(KKAL_GroupLoad(load.group, load.data)) == KKAL_RESULT_OK;
            // A recorded run's group must be found loaded in the same frame when it is played back:
            // its loader is waited for here rather than left to this machine's pace.
            if (handedOver && (g_loadsWaited || RunReplay_Active()))
                if (AudioGroup* g = g_AudioGroups.Find(load.group)) g->JoinLoader();
            // The library refused the group: its slots must not keep pointers into the image freed below.
            if (!handedOver)
                for (uint32_t slot = 0; slot < count; ++slot)
                    KKAL_AssetSetData(load.group, static_cast<int32_t>(slot), nullptr);
        } else {
            Console_Printf("Format error loading %s, id=%08x, size=%08x\n", load.fileName.c_str(), id,
                           length);
        }
        if (!handedOver) MemoryManager_FreeDefault(load.data);
        g_pending.erase(g_pending.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void AudioGroup_SetLoadsWaited(bool waited) {
    g_loadsWaited = waited;
}

void AudioGroup_DropPending() {
    for (AudioGroupFileLoad& load : g_pending) MemoryManager_FreeDefault(load.data);
    g_pending.clear();
}
