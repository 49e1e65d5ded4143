// The script-visible HTTP operations (http_*) and the result maps of their HTTP events.
#pragma once

#include <cstdint>

// What the built-ins need of the data structures and the buffers, which sit above the shell; start-up
// installs them. Unset members behave as if the map or buffer did not exist.
struct HttpHooks {
    // Adds a text value under a text key to a ds_map (the response headers).
    void (*mapAddText)(int32_t map, const char* key, const char* value) = nullptr;
    // Visits every entry of a ds_map in its iteration order as texts; false when the map does not exist.
    bool (*mapVisit)(int32_t map,
                     void (*visit)(const char* key, bool keyIsString, const char* value, void* user),
                     void* user) = nullptr;
    // A buffer's bytes and used size; false when no buffer has the index.
    bool (*bufferBytes)(int32_t index, const uint8_t** data, int64_t* used) = nullptr;
    // Raises / lowers the buffer's asynchronous-use count.
    void (*bufferHold)(int32_t index) = nullptr;
    void (*bufferRelease)(int32_t index) = nullptr;
    // Copies bytes in at the buffer's position (a grow buffer grows) and moves the position behind
    // them; the position afterwards, or -1 when the buffer is gone.
    int64_t (*bufferDeliver)(int32_t index, const uint8_t* data, int64_t count) = nullptr;
};
void Http_SetHooks(const HttpHooks& hooks);
const HttpHooks& Http_Hooks();

int32_t Http_GetConnectTimeout();

// Registers the http_* built-ins.
void Http_RegisterBuiltins();
