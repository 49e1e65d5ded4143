// The game-speed controller: the target speed and the game's own frame clock. Other threads read
// it, so every field is an atomic 64-bit word.
#pragma once

#include <atomic>
#include <cstdint>

struct GameSpeedController {
    std::atomic<int64_t> accumulated{0};  // microseconds
    std::atomic<int64_t> lastStamp{0};    // microseconds, 0 when no speed is set
    std::atomic<int64_t> paused{0};       // while set, time does not accumulate
    std::atomic<double> targetSpeed{0};   // frames per second; <= 0 follows the measured frame time
    std::atomic<int64_t> lastDelta{0};    // microseconds
};
extern GameSpeedController g_GameSpeed;

// The target speed when > 0, else 1 000 000 / the last delta, or 30 before a delta was measured.
double GameSpeed_GetFPS();
// The same in whole frames per second, within 0 to INT32_MAX whatever speed a script set.
int32_t GameSpeed_GetWholeFPS();
// Stores the speed and restarts the clock; returns the old stamp.
int64_t GameSpeed_SetFPS(double speed);
// Restarts the clock at the current speed.
int64_t GameSpeed_Restart();
void GameSpeed_Tick();
void GameSpeed_SetPaused(bool paused);
