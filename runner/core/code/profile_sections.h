// The profiler's timing sections as the layers below the debug area reach them. The profiler fills
// the two operations at start-up and sets g_profiler_active for the frames it measures; every site
// tests the flag first, so an unprofiled frame costs one test per site.
#pragma once

#include <cstdint>

extern bool g_profiler_active;

enum ProfileGroup : int32_t { PROFILE_BUILTIN = 0, PROFILE_CODE = 1, PROFILE_RUNNER = 6 };

// Runner sections (group 6) by number.
enum ProfileRunnerSection : int32_t {
    PROFILE_HANDLE_COLLISION = 0,
    PROFILE_COLLISION_INSTANCE = 1,
    PROFILE_COMPUTE_BOUNDING_BOX = 2,
    PROFILE_PRECISE_COLLISION = 3,
    PROFILE_HANDLE_STEP = 4,
    PROFILE_HANDLE_INSTANCE_MOVEMENT = 5,
    PROFILE_PHYSICS_WORLD_UPDATE = 6,
    PROFILE_UPDATE_ACTIVE_LISTS = 7,
    PROFILE_HANDLE_ALARM = 8,
    PROFILE_HANDLE_MOUSE = 9,
    PROFILE_HANDLE_OTHER = 10,
    PROFILE_PARTICLE_SYSTEM_UPDATE_ALL = 11,
    PROFILE_DRAW_ROOM = 12,
    PROFILE_DRAW_THE_ROOM = 13,
    PROFILE_GRAPHICS_FLUSH = 14,
    PROFILE_SPRITE_DRAW = 15,
    PROFILE_SPRITE_DRAW_SIMPLE = 16,
    PROFILE_SOUND_TICK = 17,
    PROFILE_PROCESS_MESSAGES = 18,
    PROFILE_MAINLOOP_PROCESS = 19,
    PROFILE_ROOM_SPEED_SYNC = 20,
    PROFILE_DO_A_STEP = 21,
    PROFILE_ROUND_TRIP = 22,
    PROFILE_PROFILE_CODE = 23,
    PROFILE_TICK_DEBUGGER = 24,
    PROFILE_START_FRAME = 25,
    PROFILE_END_FRAME = 26,
};
constexpr int32_t kProfileRunnerSectionCount = 27;

struct ProfilerSectionHooks {
    void (*begin)(int32_t group, int32_t id) = nullptr;
    void (*end)() = nullptr;
    // The frame's update step (section "DoAStep" with the step's own totals).
    void (*beginStep)() = nullptr;
    void (*endStep)() = nullptr;
    // Time spent taking the application surface off the target stack after the views.
    void (*addSurfacePopTime)(int64_t microseconds) = nullptr;
};
extern ProfilerSectionHooks g_ProfilerSections;

// One section around a scope: opened only when the frame is profiled, and then always closed on
// the way out (exceptions included), even when profiling stopped in between.
class ProfileScope {
  public:
    ProfileScope(int32_t group, int32_t id) : open_(g_profiler_active && g_ProfilerSections.begin) {
        if (open_) g_ProfilerSections.begin(group, id);
    }
    ~ProfileScope() {
        if (open_ && g_ProfilerSections.end) g_ProfilerSections.end();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

  private:
    bool open_;
};

// The frame's update step, bracketed like a section.
class ProfileStepScope {
  public:
    ProfileStepScope() : open_(g_profiler_active && g_ProfilerSections.beginStep) {
        if (open_) g_ProfilerSections.beginStep();
    }
    ~ProfileStepScope() {
        if (open_ && g_ProfilerSections.endStep) g_ProfilerSections.endStep();
    }
    ProfileStepScope(const ProfileStepScope&) = delete;
    ProfileStepScope& operator=(const ProfileStepScope&) = delete;

  private:
    bool open_;
};
