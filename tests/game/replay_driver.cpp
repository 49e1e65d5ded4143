#include "tests/game/replay_driver.h"

#include <cmath>

#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

ReplayDriver::ReplayDriver(E2EHarness& harness, GameSteps_Pad* pad) : h_(harness), pad_(pad) {}
ReplayDriver::~ReplayDriver() = default;

bool ReplayDriver::Where(const char* object, int* x, int* y) const {
    for (CInstance* inst : h_.Instances(object)) {
        if (h_.InstanceReal(inst, "visible") == 0) continue;
        const double left = h_.InstanceReal(inst, "bbox_left"), right = h_.InstanceReal(inst, "bbox_right");
        const double top = h_.InstanceReal(inst, "bbox_top"), bottom = h_.InstanceReal(inst, "bbox_bottom");
        if (std::isnan(left) || std::isnan(top) || right < left || bottom < top) continue;
        *x = static_cast<int>(std::lround((left + right) / 2));
        *y = static_cast<int>(std::lround((top + bottom) / 2));
        return true;
    }
    return false;
}

bool ReplayDriver::ClickOn(const char* object) {
    int x = 0, y = 0;
    if (!Where(object, &x, &y)) return false;
    Click(x, y);
    return true;
}

void ReplayDriver::MoveTo(int x, int y) {
    h_.MouseMove(x, y);
    Frames(1);
}

void ReplayDriver::Click(int x, int y) {
    h_.MouseMove(x, y);
    Frames(1);
    h_.MouseButton(1, true);
    Frames(1);
    h_.MouseButton(1, false);
    Frames(1);
}

void ReplayDriver::PressKey(int vk) {
    h_.KeyDown(vk);
    Frames(1);
    h_.KeyUp(vk);
    Frames(1);
}

void ReplayDriver::PressPad(int button) {
    if (!pad_) return;
    if (!focused_) {
        GameSteps_Pad::FocusWindow();
        focused_ = true;
        Frames(2);
    }
    pad_->Set(button, true);
    Frames(1);
    pad_->Set(button, false);
    Frames(2);
}

void ReplayDriver::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        if (h_.RunFrames(1) == 0) return;
        ++frames_;
        if (afterFrame_) afterFrame_(frames_);
    }
}

bool ReplayDriver::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        if (!h_.Running()) return false;
        Frames(1);
    }
    return pred();
}

bool ReplayDriver::WaitForRoom(int room, int maxFrames) {
    return RunUntil([&] { return h_.CurrentRoom() == room; }, maxFrames);
}
