#include "runner/library/buffer/buffer_async.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer.h"
#include "runner/shell/files/save_area.h"

namespace {

struct AsyncFileEntry {
    int32_t bufferIndex = -1;
    std::string name;
    std::vector<uint8_t> data;  // the bytes to save; empty for loads
    int64_t size = 0;
    int64_t offset = 0;
    void* user = nullptr;
};

}  // namespace

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFunction processFn, void* userRecord)
        : HTTP_REQ_CONTEXT(nullptr, 0, processFn, nullptr, userRecord, true) {}
    std::vector<AsyncFileEntry> entries;
    std::string groupName;
    bool save = false;
    int32_t status = 1;
    int32_t error = 0;
    bool noFolder = false;
    void* saveContext = nullptr;
};

namespace {

struct GroupState {
    bool open = false;
    std::string name;
    std::vector<AsyncFileEntry> loads;
    std::vector<AsyncFileEntry> saves;
    std::map<std::string, std::string> options;  // platform save-service settings, kept only
};
GroupState g_group;

// The long-path escape would step around the save-area rules, so such names are refused.
bool IsEscapedName(const std::string& name) {
    return name.rfind("\\\\?\\", 0) == 0;
}

std::string EntryPath(const ASYNC_SAVE_LOAD_REQ_CONTEXT* r, const std::string& name) {
    if (r->groupName.empty() || r->noFolder) return name;
    return r->groupName + "/" + name;
}

void* ReadEither(const std::string& path, int32_t* length) {
    if (LoadSave_SaveFileExists(path.c_str())) return LoadSave_ReadSaveFile(path.c_str(), length);
    return LoadSave_ReadBundleFile(path.c_str(), length);
}

// The file work of a request, once, in the asynchronous stage.
void WorkRequest(HTTP_REQ_CONTEXT* record) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    if (r->state == ASYNC_STATE_FINISHED) return;
    for (AsyncFileEntry& e : r->entries) {
        if (IsEscapedName(e.name)) {
            r->status = 0;
            continue;
        }
        const std::string path = EntryPath(r, e.name);
        if (r->save) {
            if (!LoadSave_WriteSaveFile(path.c_str(), e.data.data(), e.data.size())) r->status = 0;
            continue;
        }
        int32_t length = 0;
        void* block = ReadEither(path, &length);
        if (block == nullptr && path != e.name) block = ReadEither(e.name, &length);
        if (block == nullptr) {
            r->status = 0;
            continue;
        }
        CBuffer* b = BufferManager_GetBuffer(e.bufferIndex);
        if (b && length > 0)
            CBuffer::CopyFromMemory(b, block, length, 0, e.size, e.offset, true, b->type == kBufferWrap,
                                    false);
        MemoryManager_Free(block, false);
    }
    r->state = ASYNC_STATE_FINISHED;
}

void ReleaseBuffer(int32_t index) {
    if (index < 0 || index >= BufferManager_Count()) {
        MainConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
        return;
    }
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) {
        MainConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                            index);
        return;
    }
    if (--b->asyncUseCount < 0) {
        MainConsole->Output("Decrementing buffer ref count to less than zero\n");
        b->asyncUseCount = 0;
    }
}

void ReleaseLoadBuffers(ASYNC_SAVE_LOAD_REQ_CONTEXT* r) {
    if (!r->save)
        for (const AsyncFileEntry& e : r->entries) ReleaseBuffer(e.bufferIndex);
}

int32_t FinishRequest(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    ReleaseLoadBuffers(r);
    const AsyncMapEntry entries[] = {{"id", nullptr, static_cast<double>(r->id)},
                                     {"status", nullptr, static_cast<double>(r->status)},
                                     {"error", nullptr, 0.0}};
    const AsyncHooks& hooks = Async_Hooks();
    *asyncLoad = hooks.createMapFromEntries ? hooks.createMapFromEntries(entries, 3) : -1;
    return ASYNC_SAVE_LOAD;
}

int32_t MakeRequest(std::vector<AsyncFileEntry>* entries, bool save, const std::string& group,
                    AsyncProcessFunction process, void* user, void* saveContext) {
    auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT(process ? process : FinishRequest, user);
    r->entries.swap(*entries);
    r->groupName = group;
    r->save = save;
    r->noFolder = group.empty();
    r->saveContext = saveContext;
    r->poll = WorkRequest;
    return r->id;
}

int32_t SubmitLoads(const std::string& group, AsyncProcessFunction process, void* user, void* saveContext) {
    const auto count = static_cast<int32_t>(g_group.loads.size());
    if (count > 1) {
        for (const AsyncFileEntry& e : g_group.loads) {
            MainConsole->Output("LOAD: checking file %s\n", e.name.c_str());
            if (LoadSave_BundleFileExists(e.name.c_str())) {
                MainConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 1);
                // The refused loads no longer hold their buffers.
                for (const AsyncFileEntry& held : g_group.loads) ReleaseBuffer(held.bufferIndex);
                g_group.loads.clear();
                Error_Raise("Do not mix buffer loads from bundle and savedata in one group.");
                return -1;
            }
        }
    }
    MainConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, 0);
    return MakeRequest(&g_group.loads, false, group, process, user, saveContext);
}

const char* GroupFor(bool groupAware, const char* groupName) {
    if (groupName) return groupName;
    return groupAware && g_group.open ? g_group.name.c_str() : "default";
}

}  // namespace

namespace {

// The buffer a new entry names, unless the other kind of request is pending or the slot is empty.
CBuffer* QueueableBuffer(const std::vector<AsyncFileEntry>& otherKind, int32_t index) {
    if (!otherKind.empty()) {
        Error_Raise("mixing async save and loads in the same group");
        return nullptr;
    }
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr) Error_Raise("Illegal Buffer Index %d", index);
    return b;
}

AsyncFileEntry MakeEntry(int32_t index, const char* name, int64_t offset, int64_t size, void* user) {
    AsyncFileEntry e;
    e.bufferIndex = index;
    e.name = name ? name : "";
    e.size = size;
    e.offset = offset;
    e.user = user;
    return e;
}

}  // namespace

int32_t BufferManager_LoadAsync(int32_t index, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFunction process, void* user, void* saveContext, bool groupAware,
                                const char* groupName) {
    CBuffer* b = QueueableBuffer(g_group.saves, index);
    if (b == nullptr) return -1;
    ++b->asyncUseCount;
    g_group.loads.push_back(MakeEntry(index, name, offset, size, user));
    if (groupAware && g_group.open) return -1;
    return SubmitLoads(GroupFor(false, groupName), process, user, saveContext);
}

int32_t BufferManager_SaveAsync(int32_t index, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFunction process, void* user, void* saveContext, bool groupAware,
                                const char* groupName) {
    CBuffer* b = QueueableBuffer(g_group.loads, index);
    if (b == nullptr) return -1;
    const int64_t start = std::clamp<int64_t>(offset, 0, b->usedSize);
    int64_t count = size;
    if (count < 0 || start + count > b->usedSize) count = b->usedSize - start;
    AsyncFileEntry e = MakeEntry(index, name, start, count, user);
    e.data.assign(b->data + start, b->data + start + count);
    if (groupAware && g_group.open) {
        g_group.saves.push_back(std::move(e));
        return -1;
    }
    std::vector<AsyncFileEntry> one;
    one.push_back(std::move(e));
    return MakeRequest(&one, true, GroupFor(false, groupName), process, user, saveContext);
}

bool BufferAsync_FinishCustom(HTTP_REQ_CONTEXT* record, std::string* fileName) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
    if (fileName) *fileName = r->entries.empty() ? std::string() : r->entries.front().name;
    ReleaseLoadBuffers(r);
    return r->status == 1;
}

bool BufferManager_IsAsyncGroupActive() {
    return g_group.open;
}

void BufferAsync_Reset() {
    for (const AsyncFileEntry& e : g_group.loads)
        if (CBuffer* b = BufferManager_GetBuffer(e.bufferIndex))
            b->asyncUseCount = std::max(0, b->asyncUseCount - 1);
    g_group = GroupState();
}

namespace {

using AsyncQueueFunction = int32_t (*)(int32_t, const char*, int32_t, int32_t, AsyncProcessFunction, void*,
                                       void*, bool, const char*);

// buffer, file name, offset, size: queued as scripts queue, aware of the open group.
template <AsyncQueueFunction Queue>
void F_BufferQueueAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_BUFFER, BufferManager_Count(), nullptr, false, false);
    const char* name = Arg_GetString(args, 1);
    const int32_t offset = Arg_GetInt32(args, 2);
    const int32_t size = Arg_GetInt32(args, 3);
    Arg_ResultReal(result, Queue(index, name, offset, size, nullptr, nullptr, nullptr, true, nullptr));
}

void F_BufferAsyncGroupBegin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const char* name = Arg_GetString(args, 0);
    if (g_group.open) {
        Error_Raise("only one buffer group at a time");
        return;
    }
    if (std::strpbrk(name, " \t\r\n\\/") != nullptr) {
        Error_Raise("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_group.name = name;
    g_group.open = true;
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1);
    if (!g_group.open) {
        Error_Raise("no matching buffer_group_begin");
        return;
    }
    if (g_group.loads.empty() && g_group.saves.empty()) {
        Error_Raise("no content in group to save");
        return;
    }
    // The group closes before its submission, which may raise: a refused group does not stay open.
    const std::string name = g_group.name;
    g_group.options["accountindex"] = "-1";
    g_group.open = false;
    g_group.name.clear();
    int32_t id;
    if (!g_group.loads.empty()) {
        id = SubmitLoads(name, nullptr, nullptr, nullptr);
    } else {
        id = MakeRequest(&g_group.saves, true, name, nullptr, nullptr, nullptr);
        g_group.saves.clear();
    }
    Arg_ResultReal(result, id);
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, 0);
    const std::string option = Arg_GetString(args, 0);
    static const char* const kTexts[] = {"subtitle", "slottitle"};
    static const char* const kKeptTexts[] = {"ps4_titleid", "ps4_fingerprint", "ps5_titleid",
                                             "ps5_fingerprint"};
    static const char* const kNumbers[] = {
        "savepadindex",     "saveslotsize",       "vita_outofspace_msg",     "accountindex",
        "ps_create_backup", "ps5_nospace_dialog", "ps5_retrysavewhennospace"};
    for (const char* n : kTexts)
        if (option == n) {
            g_group.options[option] = Arg_GetString(args, 1);
            Arg_ResultReal(result, 1);
            return;
        }
    for (const char* n : kKeptTexts)
        if (option == n) {
            const char* text = Arg_GetString(args, 1);
            if (*text) g_group.options[option] = text;
            Arg_ResultReal(result, 1);
            return;
        }
    if (option == "showdialog") {
        g_group.options[option] = Arg_GetBool(args, 1) ? "1" : "0";
        Arg_ResultReal(result, 1);
        return;
    }
    // Scripts may not widen the save area's allow list: the folder is accepted and ignored.
    if (option == "temprloc") return;
    for (const char* n : kNumbers)
        if (option == n) {
            g_group.options[option] = std::to_string(Arg_GetInt32(args, 1));
            return;
        }
    MainConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option.c_str());
}

}  // namespace

void BufferAsync_Register() {
    Function_Register("buffer_save_async", F_BufferQueueAsync<BufferManager_SaveAsync>, 4);
    Function_Register("buffer_load_async", F_BufferQueueAsync<BufferManager_LoadAsync>, 4);
    Function_Register("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1);
    Function_Register("buffer_async_group_end", F_BufferAsyncGroupEnd, 0);
    Function_Register("buffer_async_group_option", F_BufferAsyncGroupOption, 2);
}
