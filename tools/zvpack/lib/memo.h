// Results of slow, pure builder steps (rasterised fonts, distance fields) kept for the rest of the
// process under a key naming every input, so a process that builds the same content again (tests,
// tools) pays for it once.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Whether results are kept (the default). A process that builds its content once, such as the
// command, turns it off: there keeping a result only copies it, and a font's page is large.
inline std::atomic<bool>& Zvpack_MemoKeeps() {
    static std::atomic<bool> keeps{true};
    return keeps;
}

// make(out, error) runs when the key is new; only successes are kept.
template <typename T, typename Make>
bool Zvpack_Memo(const std::string& key, T* out, std::string* error, Make&& make) {
    if (!Zvpack_MemoKeeps()) return make(out, error);
    static std::mutex lock;
    static std::map<std::string, T> kept;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (auto it = kept.find(key); it != kept.end()) {
            *out = it->second;
            return true;
        }
    }
    if (!make(out, error)) return false;
    const std::lock_guard<std::mutex> hold(lock);
    kept.emplace(key, *out);
    return true;
}

// The key part of a character list.
inline std::string Zvpack_MemoChars(const std::vector<uint32_t>& chars) {
    std::string key;
    for (uint32_t c : chars) key += std::to_string(c) + ",";
    return key;
}
