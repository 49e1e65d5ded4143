// The runner's one pseudo-random generator (WELL512a). Its state is global so that seeding, saving
// and restoring it reproduce a game exactly.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t words[16];
    uint32_t index;  // 0-15
    uint32_t seed;   // the seed last set
};

extern RandomState g_RandomState;
// Set while the rollback layer owns the generator: scripts may not reseed it then.
extern bool Random_SeedReadOnly;

// Fills the state from a seed (seed 0 at start-up).
void Random_SetSeed(uint32_t seed);
uint32_t Random_GetSeed();
uint32_t Random_Next();
// Random_Next() modulo |n|; 0 for a bound of 0, which has no number below it.
uint32_t Random_IntBelow(int64_t n);
// A real in [0, x).
double Random_RealBelow(double x);
