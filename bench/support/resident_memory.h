// The benchmark process's resident memory, for the start-up figures.
#pragma once

#include <unistd.h>

#include <cstdio>

// Kilobytes resident now, from /proc/self/statm; 0 when it cannot be read.
inline long Bench_ResidentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
