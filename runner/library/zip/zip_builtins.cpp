#include "runner/library/zip/zip_builtins.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/buffer/buffer_async.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/job/job_manager.h"
#include "runner/shell/zip/zip_archive.h"

namespace {

void QueueResult(int32_t id, int32_t status) {
    const AsyncMapEntry entries[] = {{"id", nullptr, static_cast<double>(id)},
                                     {"status", nullptr, static_cast<double>(status)}};
    const AsyncHooks& hooks = Async_Hooks();
    Async_QueueEvent(hooks.createMapFromEntries ? hooks.createMapFromEntries(entries, 2) : -1,
                     ASYNC_SAVE_LOAD);
}

void Hold(int32_t index) {
    if (CBuffer* b = BufferManager_GetBuffer(index)) ++b->asyncUseCount;
}

void Release(int32_t index) {
    CBuffer* b = BufferManager_GetBuffer(index);
    if (!b) return;
    if (--b->asyncUseCount < 0) {
        MainConsole->Output("Decrementing buffer ref count to less than zero\n");
        b->asyncUseCount = 0;
    }
}

void ReleaseAndFree(int32_t index) {
    Release(index);
    BufferManager_FreeBuffer(index);
}

// Work handed to a worker whose outcome the main thread picks up: a record in the request list
// whose poll finishes the work once the worker is done, then raises nothing of its own.
struct WorkerHandoff : HTTP_REQ_CONTEXT {
    using Finish = void (*)(WorkerHandoff* self);
    WorkerHandoff(JobFunction work, Finish finishFn)
        : HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, true), run(work), finish(finishFn) {
        poll = Poll;
    }
    static void Poll(HTTP_REQ_CONTEXT* record) {
        auto* h = static_cast<WorkerHandoff*>(record);
        if (h->state == ASYNC_STATE_FINISHED || !h->done.load()) return;
        h->finish(h);
        h->state = ASYNC_STATE_FINISHED;
    }
    static void Work(void* user) {
        auto* h = static_cast<WorkerHandoff*>(user);
        h->run(h);
        h->done.store(true);
    }
    // Runs the work on a worker, or at once when there is no job manager.
    void Submit() {
        if (!g_JobManager || g_JobManager->SubmitJob(Work, this, -1, nullptr, 0, false) < 0) Work(this);
    }
    JobFunction run;
    Finish finish;
    std::atomic<bool> done{false};
};

// ---- unpacking in the background -------------------------------------------------------------

struct AsyncFileRequest : WorkerHandoff {
    AsyncFileRequest() : WorkerHandoff(Unzip_ExtractJob, Unzip_WriteFilesJob) {}
    static void Unzip_ExtractJob(void* user);
    static void Unzip_WriteFilesJob(WorkerHandoff* self);

    int32_t requestId = -1;
    std::string zipPath;
    std::string destination;
    int32_t zipBuffer = -1;
    const uint8_t* zipBytes = nullptr;
    size_t zipSize = 0;
    bool opened = false;
    bool refused = false;
    std::vector<ZipExtracted> files;
};

void AsyncFileRequest::Unzip_ExtractJob(void* user) {
    auto* r = static_cast<AsyncFileRequest*>(user);
    r->opened = Zip_ExtractMemory(r->zipBytes, r->zipSize, r->zipPath.c_str(), r->destination.c_str(),
                                  &r->files, &r->refused);
}

void AsyncFileRequest::Unzip_WriteFilesJob(WorkerHandoff* self) {
    auto* r = static_cast<AsyncFileRequest*>(self);
    ReleaseAndFree(r->zipBuffer);
    int32_t status = r->opened && !r->refused ? 0 : -1;
    if (!r->opened) MainConsole->Output("Unable to open %s for decompression\n", r->zipPath.c_str());
    for (const ZipExtracted& f : r->files) {
        if (!LoadSave_WriteSaveFile(f.path.c_str(), f.bytes.data(), f.bytes.size())) {
            MainConsole->Output("Couldn't write file: %s\n", f.path.c_str());
            status = -1;
        }
    }
    r->files.clear();
    // Also an archive with nothing to unpack answers at once.
    QueueResult(r->requestId, status);
}

struct UnzipLoad {
    std::string zipPath;
    std::string destination;
    int32_t buffer;
};

int32_t Unzip_OnZipLoaded(HTTP_REQ_CONTEXT* record, void* user, int32_t*) {
    auto* load = static_cast<UnzipLoad*>(user);
    const bool loaded = BufferAsync_FinishCustom(record);
    CBuffer* b = BufferManager_GetBuffer(load->buffer);
    if (loaded && b) {
        auto* r = new AsyncFileRequest();
        r->requestId = record->id;
        r->zipPath = load->zipPath;
        r->destination = load->destination;
        r->zipBuffer = load->buffer;
        r->zipBytes = b->data;
        r->zipSize = static_cast<size_t>(b->usedSize);
        Hold(load->buffer);
        r->Submit();
    } else {
        if (!b)
            MainConsole->Output("Couldn't load zip file: %s, as buffer %d no longer exists\n",
                                load->zipPath.c_str(), load->buffer);
        else
            MainConsole->Output("Couldn't load zip file: %s\n", load->zipPath.c_str());
        QueueResult(record->id, -1);
        BufferManager_FreeBuffer(load->buffer);
    }
    delete load;
    record->user = nullptr;
    return 0;
}

}  // namespace

int32_t Zip_UnzipAsync(const char* zipName, const char* destination) {
    if (BufferManager_IsAsyncGroupActive()) {
        Error_Raise(
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() "
            "block");
        return -1;
    }
    const int32_t buffer = BufferManager_CreateBuffer(0, kBufferGrow, 1);
    if (buffer < 0) return -1;
    auto* load = new UnzipLoad{zipName, destination, buffer};
    const int32_t id =
        BufferManager_LoadAsync(buffer, zipName, 0, -1, Unzip_OnZipLoaded, load, nullptr, false, nullptr);
    if (id < 0) {
        delete load;
        BufferManager_FreeBuffer(buffer);
    }
    return id;
}

// ---- archives saved in the background --------------------------------------------------------

namespace {

// The buffer table belongs to the main thread: buffers of archives the collector frees wait here.
thread_local bool t_onCollectorThread = false;
std::mutex g_orphanLock;
std::vector<int32_t> g_orphanBuffers;

void FreeOnMainThread(int32_t index) {
    if (index < 0) return;
    if (!t_onCollectorThread) {
        BufferManager_FreeBuffer(index);
        return;
    }
    std::lock_guard<std::mutex> guard(g_orphanLock);
    g_orphanBuffers.push_back(index);
}

void FreeOrphanBuffers() {
    std::vector<int32_t> orphans;
    {
        std::lock_guard<std::mutex> guard(g_orphanLock);
        orphans.swap(g_orphanBuffers);
    }
    for (int32_t index : orphans) BufferManager_FreeBuffer(index);
}

KKZipFile* AsZip(RValue* v) {
    KKObjectBase* obj = RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
    return obj && obj->objectKind == OBJECT_KIND_ZIPFILE ? static_cast<KKZipFile*>(obj) : nullptr;
}

// The end of a save, with its event.
void EndSave(KKZipFile* zip) {
    QueueResult(zip->requestId, zip->status);
    // Only the buffers held for building are let go: a save whose loads failed never held them.
    for (KKZipFile::Entry& e : zip->entries) {
        if (e.held) Release(e.buffer);
        e.held = false;
    }
    Release(zip->outputBuffer);
    zip->saving = false;
    GC_RemoveRoot(zip);
}

struct ZipBuild : WorkerHandoff {
    ZipBuild() : WorkerHandoff(Build, Write) {}
    static void Build(void* user) {
        auto* b = static_cast<ZipBuild*>(user);
        b->built = Zip_BuildMemory(b->sources.data(), b->sources.size(), b->outputPath.c_str(), &b->archive);
    }
    static void Write(WorkerHandoff* self) {
        auto* b = static_cast<ZipBuild*>(self);
        KKZipFile* zip = b->zip;
        if (!b->built) zip->status = -1;
        if (zip->status == 0) {
            CBuffer* out = BufferManager_GetBuffer(zip->outputBuffer);
            if (out) {
                out->Resize(0);
                BufferManager_WriteBytes(zip->outputBuffer, b->archive.data(),
                                         static_cast<int64_t>(b->archive.size()));
            }
            if (!LoadSave_WriteSaveFile(zip->outputPath.c_str(), b->archive.data(), b->archive.size())) {
                MainConsole->Output("Couldn't write file: %s\n", zip->outputPath.c_str());
                zip->status = -1;
            }
        }
        EndSave(zip);
    }
    KKZipFile* zip = nullptr;
    std::string outputPath;
    std::vector<std::string> names;
    std::vector<ZipSourceEntry> sources;
    std::vector<uint8_t> archive;
    bool built = false;
};

int32_t OnSourceLoaded(HTTP_REQ_CONTEXT* record, void* user, int32_t*) {
    auto* zip = static_cast<KKZipFile*>(user);
    std::string source;
    if (!BufferAsync_FinishCustom(record, &source)) {
        MainConsole->Output("Couldn't load file: %s to add to zip: %s\n", source.c_str(),
                            zip->outputPath.c_str());
        zip->status = -1;
    }
    if (--zip->pendingLoads > 0) return 0;
    if (zip->status != 0) {
        EndSave(zip);
        return 0;
    }
    // The entry buffers stay held until the archive is written; the worker reads them in place.
    auto* build = new ZipBuild();
    build->zip = zip;
    build->outputPath = zip->outputPath;
    for (KKZipFile::Entry& e : zip->entries) {
        CBuffer* b = BufferManager_GetBuffer(e.buffer);
        if (!b) continue;
        Hold(e.buffer);
        e.held = true;
        build->sources.push_back(
            ZipSourceEntry{e.destination.c_str(), b->data, static_cast<size_t>(b->usedSize)});
    }
    build->Submit();
    return 0;
}

void F_ZipCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    int32_t level = 0;
    if (argc > 0) {
        level = Arg_GetInt32(args, 0);
        if (level < 0 || level > 9) {
            MainConsole->Output(
                "zip_create() - compression level must be between 0 and 9 but specified value was %d - "
                "reverting "
                "to default\n",
                level);
            level = 0;
        }
    }
    FreeOrphanBuffers();
    auto* zip = new KKZipFile();
    zip->compressionLevel = level;
    FreeValue(&result);
    SetValueToObject(&result, zip);
}

void F_ZipAddFile(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc < 3) return Error_Raise("zip_add_file() - wrong number of arguments passed to function");
    KKZipFile* zip = AsZip(&args[0]);
    if (!zip) return Error_Raise("zip_add_file() - first argument should be zip file object");
    if (RValue_Kind(&args[1]) != VALUE_STRING)
        return Error_Raise(
            "zip_add_file() - second argument should be path to destination location in zip file");
    if (RValue_Kind(&args[2]) != VALUE_STRING)
        return Error_Raise("zip_add_file() - third argument should be path to source file");
    if (zip->saving)
        return Error_Raise(
            "zip_add_file() - can't add new file as specified zip file is currently being saved");
    KKZipFile::Entry e;
    e.destination = Arg_GetString(args, 1);
    e.source = Arg_GetString(args, 2);
    e.value = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    zip->entries.push_back(std::move(e));
    Arg_ResultReal(result, 0);
}

void F_ZipSave(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (BufferManager_IsAsyncGroupActive())
        return Error_Raise(
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    if (argc != 2) return Error_Raise("zip_save() - wrong number of arguments passed to function");
    KKZipFile* zip = AsZip(&args[0]);
    if (!zip) return Error_Raise("zip_save() - first argument should be zip file object");
    if (RValue_Kind(&args[1]) != VALUE_STRING)
        return Error_Raise("zip_save() - second argument should be output path");
    if (zip->saving)
        return Error_Raise(
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    if (zip->entries.empty()) return;  // nothing to save: no event
    FreeOrphanBuffers();
    zip->status = 0;
    zip->outputPath = Arg_GetString(args, 1);
    if (zip->outputBuffer >= 0) BufferManager_FreeBuffer(zip->outputBuffer);
    zip->outputBuffer = BufferManager_CreateBuffer(0, kBufferGrow, 1);
    if (zip->outputBuffer < 0) return Error_Raise("zip_save() - couldn't create buffer for output zip");
    for (KKZipFile::Entry& e : zip->entries) {
        if (e.buffer >= 0) BufferManager_FreeBuffer(e.buffer);
        e.buffer = -1;
    }
    GC_AddRoot(zip);
    zip->saving = true;
    Hold(zip->outputBuffer);
    zip->pendingLoads = static_cast<int32_t>(zip->entries.size());
    int32_t queued = 0;
    for (size_t i = 0; i < zip->entries.size(); ++i) {
        KKZipFile::Entry& e = zip->entries[i];
        e.buffer = BufferManager_CreateBuffer(0, kBufferGrow, 1);
        const int32_t id = e.buffer < 0
                               ? -1
                               : BufferManager_LoadAsync(e.buffer, e.source.c_str(), 0, -1, OnSourceLoaded,
                                                         zip, nullptr, false, nullptr);
        if (id < 0) {
            --zip->pendingLoads;
            if (e.buffer >= 0) BufferManager_FreeBuffer(e.buffer);
            e.buffer = -1;
            continue;
        }
        ++queued;
        if (i == 0) zip->requestId = id;
    }
    if (queued == 0) {
        zip->saving = false;
        Release(zip->outputBuffer);
        GC_RemoveRoot(zip);
        return;
    }
    Arg_ResultReal(result, zip->requestId);
}

// The archive: its save path when it exists in the save area, else beside the game when it is there.
std::string ResolveArchive(const char* name) {
    char path[kResolvedPathSize] = {0};
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name))
        LoadSave_ResolveBundlePath(path, sizeof path, name);
    else
        LoadSave_ResolveSavePath(path, sizeof path, name);
    return path;
}

std::string ResolveDestination(const char* name) {
    char path[kResolvedPathSize] = {0};
    LoadSave_ResolveSavePath(path, sizeof path, name);
    std::string s = path;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const std::string zipPath = ResolveArchive(Arg_GetString(args, 0));
    const std::string destination = ResolveDestination(Arg_GetString(args, 1));
    const int32_t count = zipPath.empty() || destination.empty()
                              ? 0
                              : Zip_Unzip(zipPath.c_str(), destination.c_str(), 0, 0, nullptr);
    Arg_ResultReal(result, count);
}

void F_ZipUnzipAsync(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const char* zipName = Arg_GetString(args, 0);
    const std::string destination = ResolveDestination(Arg_GetString(args, 1));
    if (destination.empty()) return;
    Arg_ResultReal(result, Zip_UnzipAsync(zipName, destination.c_str()));
}

}  // namespace

KKZipFile::KKZipFile() {
    objectKind = OBJECT_KIND_ZIPFILE;
    GC_RegisterObject(this);
}

KKZipFile::~KKZipFile() {
    for (Entry& e : entries) FreeOnMainThread(e.buffer);
    FreeOnMainThread(outputBuffer);
}

void KKZipFile::Free(bool keepTable) {
    ClearWeakRefs();
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void KKZipFile::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ClearWeakRefs();
    ReleaseMembers(keepTable, list);
    t_onCollectorThread = true;
    delete this;
    t_onCollectorThread = false;
}

void Zip_RegisterBuiltins() {
    Function_Register("zip_create", F_ZipCreate, -1);
    Function_Register("zip_add_file", F_ZipAddFile, 3);
    Function_Register("zip_save", F_ZipSave, 2);
    Function_Register("zip_unzip", F_ZipUnzip, 2);
    Function_Register("zip_unzip_async", F_ZipUnzipAsync, 2);
}
