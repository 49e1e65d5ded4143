#include "runner/shell/platform/random.h"

RandomState g_RandomState;
bool Random_SeedReadOnly = false;

namespace {

// Seeded at start-up, so that a game that never seeds still draws the same sequence.
struct StartSeed {
    StartSeed() { Random_SetSeed(0); }
} g_startSeed;

}  // namespace

void Random_SetSeed(uint32_t seed) {
    uint32_t s = seed;
    for (uint32_t& word : g_RandomState.words) {
        s = (s * 214013u + 2531011u) >> 16;
        word = s;
    }
    g_RandomState.index = 0;
    g_RandomState.seed = seed;
}

uint32_t Random_GetSeed() {
    return g_RandomState.seed;
}

uint32_t Random_Next() {
    uint32_t* s = g_RandomState.words;
    uint32_t i = g_RandomState.index & 15;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_RandomState.index = i;
    return s[i];
}

uint32_t Random_IntBelow(int64_t n) {
    const uint64_t bound = n < 0 ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
    const uint32_t r = Random_Next();
    return bound == 0 ? 0 : static_cast<uint32_t>(r % bound);
}

double Random_RealBelow(double x) {
    return static_cast<double>(Random_Next()) * (1.0 / 4294967296.0) * x;
}
