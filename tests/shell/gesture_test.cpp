// The gesture recogniser frame by frame: a scripted pointer device, a driven clock, and one object
// with every global gesture event, whose runs are logged with the values of their maps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runner/shell/async/async_queue.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/gesture_internal.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/support/timing.h"

namespace test_shell_gesture {

namespace {

struct Frame {
    bool down;
    int32_t x, y;
};

int64_t g_now = 0;
Frame g_device{false, 0, 0};
Frame g_second{false, 0, 0};  // device 1, the second finger
std::vector<std::map<std::string, double>> g_maps;
std::vector<bool> g_mapLive;
std::string g_log;
int g_frame = 0;
CInstance* const kInstance = reinterpret_cast<CInstance*>(0x1000);

void Log(int32_t subtype) {
    const std::map<std::string, double>& m = g_maps.at(static_cast<size_t>(Gesture_EventDataMap()));
    std::string e = std::to_string(g_frame) + ":";
    switch (subtype - 64) {
        case kGestureEventTap:
            e += "tap" + std::to_string(static_cast<int>(m.at("tapcount")));
            break;
        case kGestureEventDoubleTap:
            e += m.count("tapcount") ? "double+count" : "double";
            break;
        case kGestureEventDragStart:
            e += "dragstart@" + std::to_string(static_cast<int>(m.at("rawposX"))) + "," +
                 std::to_string(static_cast<int>(m.at("rawposY"))) + "d" +
                 std::to_string(static_cast<int>(m.at("rawdiffX")));
            break;
        case kGestureEventDragging:
            e += "dragging";
            break;
        case kGestureEventDragEnd:
            e += "dragend" + std::to_string(static_cast<int>(m.at("isflick")));
            break;
        case kGestureEventFlick:
            e += "flick";
            break;
        case 6:
            e += "pinchstart";
            break;
        case 7:
        case 8:
            e += (subtype == 71 ? "pinchin" : "pinchout") +
                 std::to_string(std::lround(m.at("absolutescale") * 100));
            break;
        case 9:
            e += "pinchend" + std::to_string(std::lround(m.at("relativescale")));
            break;
        case 10:
            e += "rotatestart";
            break;
        case 11:
            e += "rotating" + std::to_string(std::lround(m.at("relativeangle")));
            break;
        case 12:
            e += "rotateend" + std::to_string(std::lround(m.at("absoluteangle")));
            break;
        default:
            e += "?";
    }
    g_log += (g_log.empty() ? "" : " ") + e;
}

class Gestures : public ::testing::Test {
  protected:
    void SetUp() override {
        g_now = 1'000'000;
        g_device = g_second = {false, 0, 0};
        g_maps.clear();
        g_mapLive.clear();
        g_log.clear();
        g_frame = 0;
        g_GestureSettings = GestureSettings{};
        Timing_SetClockSource([] { return g_now; });
        Timing_Init();

        AsyncHooks a;
        a.createMapFromEntries = [](const AsyncMapEntry* entries, int32_t count) {
            std::map<std::string, double> m;
            for (int32_t i = 0; i < count; ++i) m[entries[i].key] = entries[i].real;
            g_maps.push_back(m);
            g_mapLive.push_back(true);
            return static_cast<int32_t>(g_maps.size() - 1);
        };
        a.destroyMap = [](int32_t index) { g_mapLive.at(static_cast<size_t>(index)) = false; };
        Async_SetHooks(a);

        InputEventWorld w;
        w.takeDispatchStamp = [] { return int64_t{1}; };
        w.forEachInstanceWithEvent = [](int32_t, int32_t subtype, InputInstanceVisitor visit, void* context) {
            if (subtype >= 64) visit(kInstance, context);
        };
        w.instanceFlags = [](CInstance*) { return uint32_t{0}; };
        w.eventStamp = [](CInstance*) { return int64_t{0}; };
        w.collidesWithPoint = [](CInstance*, float, float, bool) { return true; };
        w.performEvent = [](CInstance*, CInstance*, int32_t type, int32_t subtype) {
            EXPECT_EQ(type, kEventGesture);
            Log(subtype);
        };
        Input_SetEventWorld(w);

        GestureHooks h;
        h.objectsWithEvent = [](int32_t, int32_t subtype) { return subtype >= 64 ? 1 : 0; };
        Gesture_SetHooks(h);
    }
    void TearDown() override {
        Gesture_FreeAll();
        Gesture_SetHooks(GestureHooks{});
        IO_ClearDeviceMouse(0);
        IO_ClearDeviceMouse(1);
        Input_SetEventWorld(InputEventWorld{});
        Async_SetHooks(AsyncHooks{});
        Timing_SetClockSource(nullptr);
        Timing_Init();
    }
    void Run(const std::vector<Frame>& frames) {
        for (const Frame& f : frames) {
            g_device = f;
            Step();
        }
    }
    // Two fingers: devices 0 and 1.
    void Run2(const std::vector<std::pair<Frame, Frame>>& frames) {
        for (const auto& [first, second] : frames) {
            g_device = first;
            g_second = second;
            Step();
        }
    }
    // A finger as the input module's frame holds it: the left button of its device and its position.
    static void Touch(int32_t device, const Frame& f) {
        g_InputFrame.mouseHeld[device * kIOButtonCount] = f.down;
        g_InputFrame.deviceX[device] = f.x;
        g_InputFrame.deviceY[device] = f.y;
    }
    // One gesture step per frame, the clock a 60th of a second further each time.
    void Step() {
        Touch(0, g_device);
        Touch(1, g_second);
        Gesture_Step();
        ++g_frame;
        g_now += 16'667;
    }
};

std::vector<Frame> Held(int frames, int32_t x = 10, int32_t y = 10) {
    return std::vector<Frame>(static_cast<size_t>(frames), Frame{true, x, y});
}
std::vector<Frame> Up(int frames, int32_t x = 10, int32_t y = 10) {
    return std::vector<Frame>(static_cast<size_t>(frames), Frame{false, x, y});
}
std::vector<Frame> Join(std::initializer_list<std::vector<Frame>> parts) {
    std::vector<Frame> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}
std::vector<Frame> SlowDrag() {
    std::vector<Frame> frames;
    for (int i = 0; i < 10; ++i) frames.push_back({true, 5 * i, 0});  // 5 px a frame: under 0.1 inch
    return Join({frames, Held(2, 45, 0), Up(3, 45, 0)});
}

TEST_F(Gestures, FramesOfOneDeviceBecomeTheEventsOfTheirGestures) {
    const struct {
        const char* name;
        bool tapCounting;
        std::vector<Frame> frames;
        const char* events;
    } cases[] = {
        {"a short press is one tap in the frame of the release", true, Join({Held(2), Up(10)}), "2:tap1"},
        {"two quick taps count and double, a third only counts", true,
         Join({Held(1), Up(1), Held(1), Up(1), Held(1), Up(10)}), "1:tap1 3:tap2 3:double 5:tap3"},
        {"taps far apart are single taps", true, Join({Held(1), Up(1), Held(1, 40, 10), Up(10, 40, 10)}),
         "1:tap1 3:tap1"},
        {"counting off: a tap waits out the double-tap time", false, Join({Held(1), Up(10)}), "7:tap1"},
        {"counting off: a double tap has no taps", false, Join({Held(1), Up(1), Held(1), Up(10)}),
         "3:double"},
        {"counting off: a second press held gives the withheld tap and a drag there", false,
         Join({Held(1), Up(1), Held(11, 12, 10), Up(2, 12, 10)}), "12:tap1 12:dragstart@12,10d0 13:dragend0"},
        {"a slow drag starts after the drag time at the press", true, SlowDrag(),
         "10:dragstart@0,0d0 12:dragend0"},
        {"a fast release is a flick", true,
         Join({Held(1, 0, 0), Held(1, 30, 0), Held(1, 60, 0), Up(3, 60, 0)}),
         "1:dragstart@0,0d0 2:dragging 3:dragend1 3:flick"},
        {"a press between two frames is never seen", true, Up(5), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_GestureSettings.tapCounting = c.tapCounting;
        Run(c.frames);
        EXPECT_EQ(g_log, c.events);
        TearDown();
    }
}

TEST_F(Gestures, MapsLiveUntilTheNextStepAndEveryMapIsFreed) {
    Run(Join({Held(1), Up(1)}));
    ASSERT_EQ(g_maps.size(), 1u);
    EXPECT_TRUE(g_mapLive[0]);  // scripts may still read it until the next step
    EXPECT_EQ(g_maps[0].size(), 21u);
    EXPECT_EQ(g_maps[0].at("touch"), 0);
    EXPECT_EQ(g_maps[0].at("rawstartposX"), 10);
    Run(Up(1));
    EXPECT_FALSE(g_mapLive[0]);
    Run(Join({Held(1), Up(1)}));
    Gesture_FreeAll();
    for (bool live : g_mapLive) EXPECT_FALSE(live);
}

TEST_F(Gestures, AReleasedDeviceGetsANewTrackWhenPressedAgain) {
    Run(Held(2));
    ASSERT_EQ(Gesture_Tracks().size(), 1u);
    const int32_t first = Gesture_Tracks().front().id;
    Run(Up(1));
    EXPECT_TRUE(Gesture_Tracks().front().released);
    Run(Held(1));
    ASSERT_EQ(Gesture_Tracks().size(), 1u);
    EXPECT_EQ(Gesture_Tracks().front().id, first + 1);
    EXPECT_EQ(Gesture_Tracks().front().start.rawX, 10);
}

TEST_F(Gestures, NothingIsSampledWithoutObjectsThatHaveGestureEvents) {
    GestureHooks h = Gesture_Hooks();
    h.objectsWithEvent = [](int32_t, int32_t) { return 0; };
    Gesture_SetHooks(h);
    Run(Join({Held(2), Up(2)}));
    EXPECT_TRUE(Gesture_Tracks().empty());
    EXPECT_EQ(g_log, "");
}

// Only the two-finger events of the log (the fingers also make single-finger drags).
std::string TwoFingerEvents() {
    std::string out;
    size_t at = 0;
    while (at < g_log.size()) {
        size_t end = g_log.find(' ', at);
        if (end == std::string::npos) end = g_log.size();
        const std::string e = g_log.substr(at, end - at);
        if (e.find("pinch") != std::string::npos || e.find("rotat") != std::string::npos)
            out += (out.empty() ? "" : " ") + e;
        at = end + 1;
    }
    return out;
}

TEST_F(Gestures, FingersMovingApartPinchOutUntilOneIsLifted) {
    std::vector<std::pair<Frame, Frame>> frames;
    for (int k = 0; k <= 4; ++k) frames.push_back({{true, 100 - 5 * k, 100}, {true, 200 + 5 * k, 100}});
    frames.push_back({{true, 80, 100}, {false, 220, 100}});
    Run2(frames);
    // Detected at the end of frame 2 (10 pixels each: past 0.1 inch); 140 / 130 pixels at frame 4.
    EXPECT_EQ(TwoFingerEvents(), "3:pinchstart 4:pinchout108 5:pinchend1");
}

TEST_F(Gestures, FingersMovingTheSameWayDoNotPinch) {
    std::vector<std::pair<Frame, Frame>> frames;
    for (int k = 0; k <= 6; ++k) frames.push_back({{true, 100 + 5 * k, 100}, {true, 200 + 5 * k, 100}});
    Run2(frames);
    EXPECT_EQ(TwoFingerEvents(), "");
}

TEST_F(Gestures, OneFingerMovingTowardsAStillOnePinchesIn) {
    std::vector<std::pair<Frame, Frame>> frames;
    for (int k = 0; k <= 4; ++k) frames.push_back({{true, 100, 100}, {true, 300 - 6 * k, 100}});
    Run2(frames);
    // 12 pixels by frame 2; the distance at the start is 182 pixels, 176 a frame later.
    EXPECT_EQ(TwoFingerEvents(), "3:pinchstart 4:pinchin97");
}

TEST_F(Gestures, AJoiningLineTurningBackAndForthDoesNotRotate) {
    std::vector<std::pair<Frame, Frame>> frames;
    for (int k = 0; k <= 14; ++k) frames.push_back({{true, 200, 200}, {true, k % 2 ? 260 : 150, 700}});
    Run2(frames);
    EXPECT_EQ(TwoFingerEvents(), "");
}

TEST_F(Gestures, AJoiningLineTurningForTheRotateTimeRotates) {
    std::vector<std::pair<Frame, Frame>> frames;
    // The second finger circles the first by 2 degrees a frame, starting straight below it (+y).
    for (int k = 0; k <= 12; ++k) {
        const double a = 2.0 * k * 3.14159265358979323846 / 180;
        frames.push_back({{true, 200, 200},
                          {true, 200 + static_cast<int32_t>(std::lround(500 * std::sin(a))),
                           200 + static_cast<int32_t>(std::lround(500 * std::cos(a)))}});
    }
    frames.push_back({{true, 200, 200}, {false, 0, 0}});
    Run2(frames);
    EXPECT_EQ(TwoFingerEvents(), "11:rotatestart 12:rotating2 13:rotateend2");
}

TEST(GestureRing, KeepsTheNewestSixtyThreeSamples) {
    TouchTrack t;
    EXPECT_EQ(t.Latest(), nullptr);
    for (int i = 0; i < 100; ++i) t.AddSample(i, i, 0);
    EXPECT_EQ(t.Latest()->rawX, 99);
    EXPECT_EQ((t.writeIndex - t.oldestIndex + TouchTrack::kRing) % TouchTrack::kRing, 63);
    EXPECT_EQ(t.samples[t.oldestIndex].rawX, 37);
}

}  // namespace

}  // namespace test_shell_gesture
