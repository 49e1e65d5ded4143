// HTTP and HTTPS requests on short-lived threads (at most kHttpMaxThreads at a time). Each request is
// a request record of the asynchronous queue: its result reaches scripts through the record's
// process callback once its thread has ended, with progress events while the body arrives.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runner/shell/async/async_queue.h"

constexpr int32_t kHttpMaxThreads = 8;
constexpr int32_t kHttpInitialBuffer = 0x20000;
constexpr int64_t kHttpDefaultResponseCap = 256LL * 1024 * 1024;

enum HttpRequestKind : int32_t { HTTP_KIND_GET = 0, HTTP_KIND_POST = 1, HTTP_KIND_FULL = 2 };

struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    HTTP_REQ_CONTEXT_WIN32(const char* url, AsyncProcessFunction process, AsyncRecordFunction cleanup,
                           void* user, int32_t connectTimeout, HttpRequestKind kind);
    ~HTTP_REQ_CONTEXT_WIN32() override;

    int32_t bodyLength = 0;
    char* errorText = nullptr;  // the last transport failure, made on the first one
    int32_t connectTimeout = 60000;
    HttpRequestKind kind = HTTP_KIND_GET;
    // Written by the request's thread, read by the main thread's poll: the record's own fields are
    // only ever written on the main thread.
    std::atomic<int32_t> liveState{ASYNC_STATE_CREATED};
    std::atomic<int32_t> liveReceived{0};
    std::atomic<int32_t> liveContentLength{-1};
    // The final response's headers in arrival order, first occurrence of a key kept; read once the
    // thread has been joined.
    std::vector<std::pair<std::string, std::string>> responseHeaders;
};

struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
    using HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32;
    ~HTTP_REQ_CONTEXT_FULL() override;

    char* method = nullptr;
    char* headers = nullptr;  // "Key: value\r\n" lines, sent unchanged
    uint8_t noCookies = 0;
};

void HTTP_Get(const char* url, AsyncProcessFunction process, AsyncRecordFunction cleanup, void* user,
              int32_t connectTimeout);
void HTTP_Post(const char* url, const char* bodyText, AsyncProcessFunction process,
               AsyncRecordFunction cleanup, void* user, int32_t connectTimeout);
// bodyLength -1: body is a NUL-terminated text; otherwise bodyLength bytes. body may be null.
void HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                  AsyncProcessFunction process, AsyncRecordFunction cleanup, void* user,
                  int32_t connectTimeout, int32_t bodyLength, bool noCookies);

// False when every thread slot is taken; otherwise the thread runs (or the record is gone when the
// thread could not be made).
bool HTTP_StartThread(HTTP_REQ_CONTEXT_WIN32* record);
// Joins ended threads, finishes their records and starts waiting requests in the freed slots.
void HTTP_ReapThreads();
// Threads running now.
int32_t HTTP_RunningThreads();
// Aborts and joins every request thread and removes every HTTP record without events (game end).
void HTTP_Shutdown();

// The url a request goes to: port 443 means a secure connection whatever the scheme says.
std::string HTTP_CrackUrl(const char* url);

// A response body larger than the cap ends the request as a failure; the body is never sized from
// what the server announces.
void HTTP_SetResponseCap(int64_t bytes);
int64_t HTTP_GetResponseCap();
// A response that sends nothing for this many seconds fails.
void HTTP_SetReceiveTimeout(int32_t seconds);
// While set, the reaper prints the error text of failed requests.
void HTTP_SetUsed(bool used);
