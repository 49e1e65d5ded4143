// Stands in for the platform's program starter for as long as it lives: every argument vector the
// runner would start is kept in `started`, the start answers `works`, and the hooks that were in
// place come back when it goes (or at Restore, for a test that checks after putting them back).
#pragma once

#include <string>
#include <vector>

#include "runner/shell/platform/platform_query.h"

class SpawnCatcher {
  public:
    SpawnCatcher() : saved_(Platform_Hooks()) {
        Current() = this;
        PlatformHooks hooks = saved_;
        hooks.spawn = [](const std::vector<std::string>& argv) {
            Current()->started.push_back(argv);
            return Current()->works;
        };
        Platform_SetHooks(hooks);
    }
    ~SpawnCatcher() { Restore(); }
    SpawnCatcher(const SpawnCatcher&) = delete;
    SpawnCatcher& operator=(const SpawnCatcher&) = delete;

    void Restore() {
        if (Current() != this) return;
        Platform_SetHooks(saved_);
        Current() = nullptr;
    }

    std::vector<std::vector<std::string>> started;
    bool works = true;

  private:
    // The spawn hook is a plain function: it finds the catcher through this.
    static SpawnCatcher*& Current() {
        static SpawnCatcher* current = nullptr;
        return current;
    }
    PlatformHooks saved_;
};
