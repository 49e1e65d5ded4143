// Independent steps of a build (one font, one texture page) run side by side on the machine's cores.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "runner/shell/thread/thread.h"

// work(i) once for every i below count, on up to one thread a core; returns when all are done. A step
// keeps its own fault for the caller to report in order; an exception (out of memory) stops the other
// threads taking new steps and is thrown again here, on the caller's thread, once all have joined.
template <typename Work>
void Zvpack_ForEachIndex(size_t count, Work&& work) {
    const size_t threads = std::min(count, static_cast<size_t>(Thread_HardwareConcurrency()));
    std::atomic<size_t> next{0};
    std::exception_ptr fault;
    std::mutex faultLock;
    const auto loop = [&] {
        try {
            for (size_t i = next++; i < count; i = next++) work(i);
        } catch (...) {
            next = count;
            const std::lock_guard<std::mutex> hold(faultLock);
            if (!fault) fault = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(loop);
    loop();
    for (std::thread& t : pool) t.join();
    if (fault) std::rethrow_exception(fault);
}
