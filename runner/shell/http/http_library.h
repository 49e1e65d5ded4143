// The HTTP transfer library is opened at the first request, not when the runner starts: it and what
// it depends on (TLS, name lookup, compression, directory and ticket services) are a few dozen shared
// objects that a game making no request should not pay for at start-up. Requests call it through
// this table.
#pragma once

#include <curl/curl.h>

#include <string>

#include "platform/loader/lazy_library.h"

#define ZV_HTTP_LIBRARY_FUNCTIONS(X) \
    X(0, curl_global_init)           \
    X(0, curl_easy_init)             \
    X(0, curl_easy_setopt)           \
    X(0, curl_easy_perform)          \
    X(0, curl_easy_getinfo)          \
    X(0, curl_easy_strerror)         \
    X(0, curl_easy_cleanup)          \
    X(0, curl_slist_append)          \
    X(0, curl_slist_free_all)        \
    X(0, curl_url)                   \
    X(0, curl_url_set)               \
    X(0, curl_url_get)               \
    X(0, curl_url_cleanup)           \
    X(0, curl_free)

struct HttpLibrary {
    ZV_HTTP_LIBRARY_FUNCTIONS(ZV_LAZY_LIBRARY_POINTER)
    ZV_LAZY_LIBRARY_FILL(HttpLibrary, ZV_HTTP_LIBRARY_FUNCTIONS)
};

// Opens the library and starts it (its global set-up, once) on the first call and answers the table
// from then on; null with the loader's reason when it cannot be opened, and a later call tries
// again. Safe to call from any thread.
const HttpLibrary* HttpLibrary_Open(std::string* error);
// True once the library has been opened.
bool HttpLibrary_IsOpen();
// The file opened. Tests put another name in to see the error, and reset it after.
void HttpLibrary_SetFileName(const std::string& name);
void HttpLibrary_ResetFileName();
