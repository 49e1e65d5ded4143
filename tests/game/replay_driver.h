// A scripted player for recorded runs: it drives a started harness frame by frame with the mouse at
// the instances of the current room, keys and a gamepad, all through the window's input, so that a
// harness started with "-record" writes the same stream a person at the window would have. Button
// places are read from the room's instances when they are needed, never written down in pixels.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CInstance;
class E2EHarness;
class GameSteps_Pad;

class ReplayDriver {
  public:
    // The pad, when given, is one the test attached before the runner started (so that the runner
    // found it at start-up).
    explicit ReplayDriver(E2EHarness& harness, GameSteps_Pad* pad = nullptr);
    ~ReplayDriver();

    // The centre of the first visible instance of the object (its bounding box) in the current room;
    // false when there is none.
    bool Where(const char* object, int* x, int* y) const;
    // The mouse moves there and clicks: down for a frame, up, another frame. False without it.
    bool ClickOn(const char* object);
    void Click(int x, int y);
    void MoveTo(int x, int y);
    void PressKey(int vk);
    // A gamepad button (SDL numbering) of the driver's pad down for a frame, then up for two; the
    // window is told it has the focus at the first use (pads are read only then).
    void PressPad(int button);
    // Frames until pred holds (at most maxFrames); false when it never did or the game ended.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames);
    bool WaitForRoom(int room, int maxFrames = 600);
    void Frames(int n);
    int FramesRun() const { return frames_; }
    // Called after every frame the driver runs, with the number of frames run so far.
    void SetAfterFrame(std::function<void(int)> afterFrame) { afterFrame_ = std::move(afterFrame); }

  private:
    E2EHarness& h_;
    GameSteps_Pad* pad_;
    bool focused_ = false;
    int frames_ = 0;
    std::function<void(int)> afterFrame_;
};
