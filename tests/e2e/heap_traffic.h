// The C heap's traffic with the system over a stretch of frames, read from the process itself: the
// page faults (each page the heap hands back and takes again faults and is cleared anew) and the
// system time. A heap that gives its top back and takes it again every frame shows hundreds of
// faults a frame; a settled one next to none.
#pragma once

#include <sys/resource.h>

#include <cstdint>

struct HeapTraffic {
    int64_t minorFaults = 0;
    double systemSeconds = 0;
};

inline HeapTraffic HeapTraffic_Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_minflt, static_cast<double>(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6};
}

inline HeapTraffic HeapTraffic_Since(const HeapTraffic& before) {
    const HeapTraffic now = HeapTraffic_Now();
    return {now.minorFaults - before.minorFaults, now.systemSeconds - before.systemSeconds};
}
