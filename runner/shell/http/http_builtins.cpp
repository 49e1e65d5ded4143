#include "runner/shell/http/http_builtins.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/shell/datafile/game_data.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/http/http_request.h"

namespace {

HttpHooks g_hooks;
int32_t g_connectTimeout = 60000;

bool IsHttpUrl(const char* url) {
    return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The result's "status": 0 when the answer brought at least one byte (a 404 page counts), -1 when it
// brought none (a refused connection, an empty 200). A transfer that failed part-way (cut short of its
// announced length, stalled, past the size cap) is -1 too, whatever it received: its bytes are not
// the answer, and calling it a success would hand a script a truncated body as a good one.
int32_t ReceivedStatus(const HTTP_REQ_CONTEXT* record) {
    const auto* r = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(record);
    return r->errorText || record->received <= 0 ? -1 : 0;
}
// Whether the transfer finished without an error, whatever it brought.
bool TransferCompleted(const HTTP_REQ_CONTEXT* record) {
    return static_cast<const HTTP_REQ_CONTEXT_WIN32*>(record)->errorText == nullptr;
}

void FillHeaders(HTTP_REQ_CONTEXT* record) {
    const auto* r = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(record);
    if (record->headersMap < 0 || !g_hooks.mapAddText) return;
    for (const auto& kv : r->responseHeaders)
        g_hooks.mapAddText(record->headersMap, kv.first.c_str(), kv.second.c_str());
}

int32_t MakeMap(const AsyncMapEntry* entries, int32_t count) {
    const AsyncHooks& hooks = Async_Hooks();
    return hooks.createMapFromEntries ? hooks.createMapFromEntries(entries, count) : -1;
}

// Builder A: the body as text.
int32_t BuildTextResult(HTTP_REQ_CONTEXT* record, void*, int32_t* asyncLoad) {
    FillHeaders(record);
    const std::string body =
        record->data && record->received > 0
            ? std::string(reinterpret_cast<const char*>(record->data), static_cast<size_t>(record->received))
            : std::string();
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"url", record->url ? record->url : "", 0},
        {"result", body.c_str(), 0},
        {"http_status", nullptr, static_cast<double>(record->httpStatus)},
        {"response_headers", nullptr, static_cast<double>(record->headersMap)},
        {"status", nullptr, static_cast<double>(ReceivedStatus(record))},
    };
    *asyncLoad = MakeMap(entries, 6);
    return ASYNC_HTTP;
}

// Builder B: the body written as a file of the save area; user is the owned path.
int32_t BuildFileResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad) {
    FillHeaders(record);
    const char* path = static_cast<const char*>(user);
    // A transfer that failed writes nothing, so a broken download never replaces a good file.
    const bool written = TransferCompleted(record) &&
                         LoadSave_WriteSaveFile(path, record->data, static_cast<size_t>(record->received));
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"url", record->url ? record->url : "", 0},
        {"result", path, 0},
        {"http_status", nullptr, static_cast<double>(record->httpStatus)},
        {"response_headers", nullptr, static_cast<double>(record->headersMap)},
        {"status", nullptr, written ? 0.0 : -1.0},
    };
    *asyncLoad = MakeMap(entries, 6);
    return ASYNC_HTTP;
}

void FreeFilePath(HTTP_REQ_CONTEXT* record) {
    if (record->user) MemoryManager_FreeDefault(record->user);
    record->user = nullptr;
}

// Builder C: the body copied into a buffer; user carries the buffer index.
int32_t BuildBufferResult(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad) {
    FillHeaders(record);
    const auto buffer = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    // Called with nothing received too: the result is then the buffer's position as it stands.
    const int64_t position =
        g_hooks.bufferDeliver
            ? g_hooks.bufferDeliver(buffer, record->data, record->data ? std::max(record->received, 0) : 0)
            : -1;
    const AsyncMapEntry entries[] = {
        {"id", nullptr, static_cast<double>(record->id)},
        {"url", record->url ? record->url : "", 0},
        {"result", nullptr, static_cast<double>(std::max<int64_t>(position, 0))},
        {"http_status", nullptr, static_cast<double>(record->httpStatus)},
        {"response_headers", nullptr, static_cast<double>(record->headersMap)},
        {"contentLength", nullptr, static_cast<double>(record->received)},
        {"sizeDownloaded", nullptr, static_cast<double>(record->received)},
        {"status", nullptr, static_cast<double>(ReceivedStatus(record))},
    };
    *asyncLoad = MakeMap(entries, 8);
    return ASYNC_HTTP;
}

void ReleaseBuffer(HTTP_REQ_CONTEXT* record) {
    if (g_hooks.bufferRelease)
        g_hooks.bufferRelease(static_cast<int32_t>(reinterpret_cast<intptr_t>(record->user)));
    record->user = nullptr;
}

// The result is the id of the request that start makes; -1, with nothing started, for a url that is
// neither http nor https.
template <typename Start>
void StartRequest(RValue& result, const char* url, Start start) {
    Arg_ResultReal(result, -1);
    if (!IsHttpUrl(url)) return;
    HTTP_SetUsed(true);
    const int32_t id = Async_PeekNextId();
    if (start()) Arg_ResultReal(result, id);
}

void F_HttpGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    GameData_RefusedInWallpaper("http_get");
    const char* url = Arg_GetString(args, 0);
    StartRequest(result, url, [&] {
        HTTP_Get(url, BuildTextResult, nullptr, nullptr, g_connectTimeout);
        return true;
    });
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    GameData_RefusedInWallpaper("http_get_file");
    const char* url = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    StartRequest(result, url, [&] {
        char path[kResolvedPathSize];
        if (LoadSave_ResolveSavePath(path, sizeof path, name) != 0 || !path[0]) return false;
        HTTP_Get(url, BuildFileResult, FreeFilePath, String_Duplicate(path), g_connectTimeout);
        return true;
    });
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    GameData_RefusedInWallpaper("http_post_string");
    const char* url = Arg_GetString(args, 0);
    const char* body = Arg_GetString(args, 1);
    StartRequest(result, url, [&] {
        HTTP_Post(url, body, BuildTextResult, nullptr, nullptr, g_connectTimeout);
        return true;
    });
}

struct HeaderText {
    std::string text;
    int64_t bodyLength = -1;  // -1: none known yet
    bool noCookies = false;
};

// First pass over the header map: a "Content-Length" entry (any case) can only shorten the body.
void TakeBodyLength(const char* key, bool keyIsString, const char* value, void* user) {
    auto* h = static_cast<HeaderText*>(user);
    if (!keyIsString || strcasecmp(key, "Content-Length") != 0) return;
    const long long given = std::strtoll(value, nullptr, 10);
    if (given >= 0 && (h->bodyLength < 0 || given < h->bodyLength)) h->bodyLength = given;
}

// Second pass: one line per entry in the map's order; the exact spelling "Content-Length" states the
// length that is really sent, so the header and the body never disagree.
void AddHeaderLine(const char* key, bool keyIsString, const char* value, void* user) {
    auto* h = static_cast<HeaderText*>(user);
    if (keyIsString && strcasecmp(key, "Cookie") == 0) h->noCookies = true;
    h->text += key;
    h->text += ": ";
    if (keyIsString && std::strcmp(key, "Content-Length") == 0)
        h->text += std::to_string(std::max<int64_t>(h->bodyLength, 0));
    else
        h->text += value;
    h->text += "\r\n";
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    GameData_RefusedInWallpaper("http_request");
    Arg_ResultReal(result, -1);
    const char* url = Arg_GetString(args, 0);
    const char* method = Arg_GetString(args, 1);
    HeaderText headers;
    const char* textBody = nullptr;
    const uint8_t* bufferBody = nullptr;
    int32_t targetBuffer = -1;
    if (RValue_Kind(&args[3]) == VALUE_STRING) {
        textBody = Arg_GetString(args, 3);
        headers.bodyLength = static_cast<int64_t>(std::strlen(textBody));
    } else {
        const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, 3, REFTYPE_BUFFER, true));
        const uint8_t* bytes = nullptr;
        int64_t used = 0;
        if (g_hooks.bufferBytes && g_hooks.bufferBytes(index, &bytes, &used)) {
            if (used > 0) {
                bufferBody = bytes;
                headers.bodyLength = used;
            } else {
                targetBuffer = index;
            }
        }
    }
    if (RValue_Kind(&args[2]) != VALUE_STRING && g_hooks.mapVisit) {
        const auto map = static_cast<int32_t>(Arg_GetRefIndex(args, 2, REFTYPE_DS_MAP, true));
        if (g_hooks.mapVisit(map, TakeBodyLength, &headers)) g_hooks.mapVisit(map, AddHeaderLine, &headers);
    }
    const int64_t length = std::min<int64_t>(headers.bodyLength, 0x7FFFFFFF);
    StartRequest(result, url, [&] {
        if (targetBuffer >= 0) {
            if (g_hooks.bufferHold) g_hooks.bufferHold(targetBuffer);
            HTTP_Request(url, method, headers.text.c_str(), nullptr, BuildBufferResult, ReleaseBuffer,
                         reinterpret_cast<void*>(static_cast<intptr_t>(targetBuffer)), g_connectTimeout, 0,
                         headers.noCookies);
        } else {
            const void* body = textBody ? static_cast<const void*>(textBody) : bufferBody;
            HTTP_Request(url, method, headers.text.c_str(), body, BuildTextResult, nullptr, nullptr,
                         g_connectTimeout, body ? static_cast<int32_t>(length) : 0, headers.noCookies);
        }
        return true;
    });
}

void F_HttpGetConnectTimeout(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    GameData_RefusedInWallpaper("http_get_connect_timeout");
    Arg_ResultInt32(result, g_connectTimeout);
}

void F_HttpSetConnectTimeout(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    GameData_RefusedInWallpaper("http_set_connect_timeout");
    // Anything below 1 ms (a fraction, a negative, not a number) becomes 1: a time-out of 0 is none.
    const double ms = Arg_GetReal(args, 0);
    g_connectTimeout = !(ms >= 1) ? 1 : ms > 600000 ? 600000 : static_cast<int32_t>(ms);
    Arg_ResultReal(result, 0);
}

void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    GameData_RefusedInWallpaper("http_get_request_crossorigin");
    FreeValue(&result);
    RValue_InitString(&result, "");
}

void F_HttpSetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    GameData_RefusedInWallpaper("http_set_request_crossorigin");
    Arg_ResultReal(result, 0);
}

}  // namespace

void Http_SetHooks(const HttpHooks& hooks) {
    g_hooks = hooks;
}

const HttpHooks& Http_Hooks() {
    return g_hooks;
}

int32_t Http_GetConnectTimeout() {
    return g_connectTimeout;
}

void Http_RegisterBuiltins() {
    Function_Register("http_get", F_HttpGet, 1);
    Function_Register("http_get_file", F_HttpGetFile, 2);
    Function_Register("http_post_string", F_HttpPostString, 2);
    Function_Register("http_request", F_HttpRequest, 4);
    Function_Register("http_get_connect_timeout", F_HttpGetConnectTimeout, 0);
    Function_Register("http_set_connect_timeout", F_HttpSetConnectTimeout, 1);
    Function_Register("http_get_request_crossorigin", F_HttpGetRequestCrossorigin, 0);
    Function_Register("http_set_request_crossorigin", F_HttpSetRequestCrossorigin, 1);
}
