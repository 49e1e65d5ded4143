#include "runner/shell/http/http_request.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "runner/core/error/console.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/http/http_library.h"

namespace {

struct ThreadSlot {
    std::thread thread;
    HTTP_REQ_CONTEXT_WIN32* record = nullptr;
    std::atomic<bool> done{false};
};

// Touched by the main thread only (starting and reaping).
std::unique_ptr<ThreadSlot> g_slots[kHttpMaxThreads];
int32_t g_slotCount = 0;

std::atomic<int64_t> g_responseCap{kHttpDefaultResponseCap};
std::atomic<int32_t> g_receiveTimeout{60};
std::atomic<bool> g_abort{false};
bool g_used = false;

void HTTP_SetRecordError(HTTP_REQ_CONTEXT_WIN32* r, const char* operation, const char* message) {
    constexpr size_t kSize = 512;
    if (!r->errorText) r->errorText = static_cast<char*>(std::calloc(kSize, 1));
    if (r->errorText) std::snprintf(r->errorText, kSize, "%s: %s\n", operation, message);
}

// The request's thread-side state.
struct Transfer {
    HTTP_REQ_CONTEXT_WIN32* record;
    int64_t received = 0;
    bool capHit = false;
    bool headersEnded = false;
};

size_t HTTP_ReadResponse(char* bytes, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    HTTP_REQ_CONTEXT_WIN32* r = t->record;
    const auto n = static_cast<int64_t>(size * count);
    const int64_t cap = g_responseCap.load();
    if (t->received + n > cap) {
        t->capHit = true;
        return 0;  // ends the transfer
    }
    // Room for the bytes and the 0 the text result puts after them.
    const int64_t need = t->received + n + 1;
    if (need > r->capacity) {
        int64_t grown = std::max<int64_t>(r->capacity, 1);
        while (grown < need) grown = grown * 3 / 2 + 1;
        grown = std::min<int64_t>(grown, cap + 1);
        void* block = MemoryManager_Realloc(r->data, static_cast<uint64_t>(grown), __FILE__, __LINE__);
        if (!block) return 0;
        r->data = static_cast<uint8_t*>(block);
        r->capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(r->data + t->received, bytes, static_cast<size_t>(n));
    t->received += n;
    r->liveReceived.store(static_cast<int32_t>(t->received));
    return static_cast<size_t>(n);
}

size_t HTTP_ParseResponseHeaders(char* bytes, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    HTTP_REQ_CONTEXT_WIN32* r = t->record;
    const size_t n = size * count;
    std::string line(bytes, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect or an interim answer): only the last one's headers and
        // announced length count.
        r->responseHeaders.clear();
        r->liveContentLength.store(-1);
        t->headersEnded = false;
        return n;
    }
    if (line.empty()) {
        t->headersEnded = true;
        r->liveState.store(ASYNC_STATE_RECEIVING);
        return n;
    }
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) return n;
    std::string key = line.substr(0, colon);
    for (const auto& kv : r->responseHeaders)
        if (kv.first == key) return n;
    r->responseHeaders.emplace_back(std::move(key), line.substr(colon + 2));
    if (line.size() >= 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
        const long long announced = std::strtoll(line.c_str() + 15, nullptr, 10);
        r->liveContentLength.store(announced > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(announced));
    }
    return n;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return g_abort.load() ? 1 : 0;
}

bool HasHeader(const char* headers, const char* name) {
    const size_t len = std::strlen(name);
    for (const char* line = headers; line && *line;) {
        if (strncasecmp(line, name, len) == 0 && line[len] == ':') return true;
        const char* end = std::strstr(line, "\r\n");
        if (!end) break;
        line = end + 2;
    }
    return false;
}

void RunRequest(HTTP_REQ_CONTEXT_WIN32* r) {
    std::string why;
    const HttpLibrary* lib = HttpLibrary_Open(&why);
    CURL* c = lib ? lib->curl_easy_init() : nullptr;
    if (!c) {
        r->httpStatus = 0;  // no server answered
        HTTP_SetRecordError(r, "Open request", lib ? "no transfer handle" : why.c_str());
        return;
    }
    char detail[CURL_ERROR_SIZE] = {0};
    Transfer t{r};
    curl_slist* headerList = nullptr;
    const std::string url = HTTP_CrackUrl(r->url ? r->url : "");
    lib->curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    lib->curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib->curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    lib->curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r->connectTimeout));
    lib->curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(g_receiveTimeout.load()));
    lib->curl_easy_setopt(c, CURLOPT_USERAGENT, "Zorvant HTTP");
    lib->curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    lib->curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, HTTP_ReadResponse);
    lib->curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    lib->curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, HTTP_ParseResponseHeaders);
    lib->curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    lib->curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib->curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    // The request body sits at the start of the record's buffer, which the response overwrites.
    const bool hasBody = r->bodyLength > 0 && r->data;
    if (hasBody) {
        lib->curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(r->bodyLength));
        lib->curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, reinterpret_cast<const char*>(r->data));
    }
    // A GET names no accepted types; every other request accepts "*/*", the library's own line.
    constexpr const char* kNoAcceptedTypes = "Accept:";
    int32_t opened = ASYNC_STATE_OPENED;
    if (r->kind == HTTP_KIND_GET) {
        lib->curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        headerList = lib->curl_slist_append(headerList, kNoAcceptedTypes);
    } else if (r->kind == HTTP_KIND_POST) {
        if (!hasBody) {
            lib->curl_easy_setopt(c, CURLOPT_POST, 1L);
            lib->curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
        }
        headerList = lib->curl_slist_append(headerList, "Content-Type: application/x-www-form-urlencoded");
    } else {
        auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(r);
        const char* method = full->method ? full->method : "GET";
        if (std::strcmp(method, "POST") == 0)
            opened = ASYNC_STATE_OPENED_POST;
        else if (std::strcmp(method, "GET") != 0)
            opened = ASYNC_STATE_CREATED;
        lib->curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
        if (std::strcmp(method, "HEAD") == 0) lib->curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        const char* text = full->headers ? full->headers : "";
        for (const char* line = text; *line;) {
            const char* end = std::strstr(line, "\r\n");
            const std::string one = end ? std::string(line, end) : std::string(line);
            if (!one.empty()) headerList = lib->curl_slist_append(headerList, one.c_str());
            if (!end) break;
            line = end + 2;
        }
        if (opened == ASYNC_STATE_OPENED && !HasHeader(text, "Accept"))
            headerList = lib->curl_slist_append(headerList, kNoAcceptedTypes);
        // Only what the script gives is sent as the body's type; no waiting for a go-ahead.
        if (hasBody && !HasHeader(text, "Content-Type"))
            headerList = lib->curl_slist_append(headerList, "Content-Type:");
        // Transfers keep no cookies of their own, so with or without noCookies a script's Cookie
        // header is the only one sent.
    }
    headerList = lib->curl_slist_append(headerList, "Expect:");
    lib->curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList);
    r->liveState.store(opened);

    const CURLcode result = lib->curl_easy_perform(c);
    long status = 0;
    lib->curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r->httpStatus = static_cast<int32_t>(status);
    if (t.capHit) {
        char message[96];
        std::snprintf(message, sizeof message, "the response is larger than %lld bytes",
                      static_cast<long long>(g_responseCap.load()));
        HTTP_SetRecordError(r, "Read response", message);
    } else if (result != CURLE_OK) {
        HTTP_SetRecordError(r, t.headersEnded ? "Read response" : "Send request",
                            detail[0] ? detail : lib->curl_easy_strerror(result));
    }
    lib->curl_slist_free_all(headerList);
    lib->curl_easy_cleanup(c);
}

void ThreadMain(ThreadSlot* slot) {
    RunRequest(slot->record);
    slot->done.store(true);
}

HTTP_REQ_CONTEXT_WIN32* OldestWaiting() {
    HTTP_REQ_CONTEXT_WIN32* found = nullptr;
    for (HTTP_REQ_CONTEXT* r = Async_RequestListHead(); r; r = r->next)
        if (r->active && r->state >= ASYNC_STATE_WAIT_POST && r->state <= ASYNC_STATE_WAIT_FULL)
            if (auto* http = dynamic_cast<HTTP_REQ_CONTEXT_WIN32*>(r)) found = http;
    return found;
}

// Mirrors the thread's progress into the record's fields before the dispatch looks at them.
void PollRecord(HTTP_REQ_CONTEXT* record) {
    auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(record);
    if (r->state == ASYNC_STATE_FINISHED || r->state >= ASYNC_STATE_WAIT_POST) return;
    r->state = r->liveState.load();
    r->received = r->liveReceived.load();
    r->contentLength = r->liveContentLength.load();
}

void Start(HTTP_REQ_CONTEXT_WIN32* r, int32_t waitState) {
    if (!HTTP_StartThread(r)) r->state = waitState;
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(const char* urlText, AsyncProcessFunction processFn,
                                               AsyncRecordFunction cleanupFn, void* userRecord,
                                               int32_t timeout, HttpRequestKind requestKind)
    : HTTP_REQ_CONTEXT(urlText, kHttpInitialBuffer, processFn, cleanupFn, userRecord, false),
      connectTimeout(timeout),
      kind(requestKind) {
    poll = PollRecord;
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
    std::free(errorText);
}

HTTP_REQ_CONTEXT_FULL::~HTTP_REQ_CONTEXT_FULL() {
    if (method) MemoryManager_FreeDefault(method);
    if (headers) MemoryManager_FreeDefault(headers);
}

namespace {

// Copies a body into the start of the record's buffer, which grows to exactly its length.
void StoreBody(HTTP_REQ_CONTEXT_WIN32* r, const void* body, int32_t length) {
    if (!body || length <= 0) return;
    if (length > r->capacity) {
        MemoryManager_FreeDefault(r->data);
        r->data = static_cast<uint8_t*>(
            MemoryManager_Alloc(static_cast<uint64_t>(length), __FILE__, __LINE__, false));
        r->capacity = length;
    }
    std::memcpy(r->data, body, static_cast<size_t>(length));
    r->bodyLength = length;
}

}  // namespace

void HTTP_Get(const char* url, AsyncProcessFunction process, AsyncRecordFunction cleanup, void* user,
              int32_t connectTimeout) {
    auto* r = new HTTP_REQ_CONTEXT_WIN32(url, process, cleanup, user, connectTimeout, HTTP_KIND_GET);
    Start(r, ASYNC_STATE_WAIT_GET);
}

void HTTP_Post(const char* url, const char* bodyText, AsyncProcessFunction process,
               AsyncRecordFunction cleanup, void* user, int32_t connectTimeout) {
    auto* r = new HTTP_REQ_CONTEXT_WIN32(url, process, cleanup, user, connectTimeout, HTTP_KIND_POST);
    if (bodyText) StoreBody(r, bodyText, static_cast<int32_t>(std::strlen(bodyText)));
    Start(r, ASYNC_STATE_WAIT_POST);
}

void HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                  AsyncProcessFunction process, AsyncRecordFunction cleanup, void* user,
                  int32_t connectTimeout, int32_t bodyLength, bool noCookies) {
    auto* r = new HTTP_REQ_CONTEXT_FULL(url, process, cleanup, user, connectTimeout, HTTP_KIND_FULL);
    r->method = String_Duplicate(method ? method : "GET");
    r->headers = String_Duplicate(headers ? headers : "");
    r->noCookies = noCookies ? 1 : 0;
    if (body)
        StoreBody(
            r, body,
            bodyLength < 0 ? static_cast<int32_t>(std::strlen(static_cast<const char*>(body))) : bodyLength);
    Start(r, ASYNC_STATE_WAIT_FULL);
}

bool HTTP_StartThread(HTTP_REQ_CONTEXT_WIN32* record) {
    if (g_slotCount >= kHttpMaxThreads) return false;
    auto slot = std::make_unique<ThreadSlot>();
    slot->record = record;
    try {
        slot->thread = std::thread(ThreadMain, slot.get());
    } catch (const std::system_error& e) {
        MainConsole->Output("Create Http Thread: %s\n", e.what());
        Async_RemoveRequest(record);
        return true;
    }
    g_slots[g_slotCount++] = std::move(slot);
    return true;
}

void HTTP_ReapThreads() {
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    for (int32_t i = 0; i < g_slotCount;) {
        ThreadSlot* slot = g_slots[i].get();
        if (!slot->done.load()) {
            ++i;
            continue;
        }
        slot->thread.join();
        HTTP_REQ_CONTEXT_WIN32* r = slot->record;
        if (r->errorText && g_used) MainConsole->Output("HttpError:%s\n", r->errorText);
        r->received = r->liveReceived.load();
        r->contentLength = r->liveContentLength.load();
        r->state = ASYNC_STATE_FINISHED;
        g_slots[i] = std::move(g_slots[g_slotCount - 1]);
        --g_slotCount;
        // Each freed slot starts the oldest waiting request.
        if (HTTP_REQ_CONTEXT_WIN32* waiting = OldestWaiting()) {
            waiting->state = ASYNC_STATE_CREATED;
            HTTP_StartThread(waiting);
        }
    }
}

int32_t HTTP_RunningThreads() {
    return g_slotCount;
}

void HTTP_Shutdown() {
    g_abort.store(true);
    for (int32_t i = 0; i < g_slotCount; ++i) g_slots[i]->thread.join();
    for (int32_t i = 0; i < g_slotCount; ++i) g_slots[i].reset();
    g_slotCount = 0;
    g_abort.store(false);
    std::lock_guard<std::recursive_mutex> guard(HttpMutex());
    for (HTTP_REQ_CONTEXT* r = Async_RequestListHead(); r;) {
        HTTP_REQ_CONTEXT* next = r->next;
        if (auto* http = dynamic_cast<HTTP_REQ_CONTEXT_WIN32*>(r)) {
            if (http->cleanup) http->cleanup(http);
            Async_RemoveRequest(http);
        }
        r = next;
    }
}

std::string HTTP_CrackUrl(const char* url) {
    std::string result = url;
    std::string why;
    const HttpLibrary* lib = HttpLibrary_Open(&why);
    if (!lib) return result;
    CURLU* h = lib->curl_url();
    if (!h) return result;
    if (lib->curl_url_set(h, CURLUPART_URL, url, 0) == CURLUE_OK) {
        char* port = nullptr;
        char* scheme = nullptr;
        if (lib->curl_url_get(h, CURLUPART_PORT, &port, 0) == CURLUE_OK &&
            lib->curl_url_get(h, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && std::strcmp(port, "443") == 0 &&
            std::strcmp(scheme, "http") == 0) {
            char* rewritten = nullptr;
            if (lib->curl_url_set(h, CURLUPART_SCHEME, "https", 0) == CURLUE_OK &&
                lib->curl_url_get(h, CURLUPART_URL, &rewritten, 0) == CURLUE_OK)
                result = rewritten;
            lib->curl_free(rewritten);
        }
        lib->curl_free(port);
        lib->curl_free(scheme);
    }
    lib->curl_url_cleanup(h);
    return result;
}

void HTTP_SetResponseCap(int64_t bytes) {
    g_responseCap.store(std::max<int64_t>(1, std::min<int64_t>(bytes, 0x7FFFFFFE)));
}

int64_t HTTP_GetResponseCap() {
    return g_responseCap.load();
}

void HTTP_SetReceiveTimeout(int32_t seconds) {
    g_receiveTimeout.store(std::max(1, seconds));
}

void HTTP_SetUsed(bool used) {
    g_used = used;
}
