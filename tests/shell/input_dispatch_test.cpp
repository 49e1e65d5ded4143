// The keyboard and mouse update stages against a small recorded world of instances, a headless
// game window and the real gesture recogniser.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "platform/window/window.h"
#include "runner/shell/input/gesture.h"
#include "runner/shell/input/gesture_internal.h"
#include "runner/shell/input/io_dispatch.h"
#include "runner/shell/input/io_hooks.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/window/main_window.h"

namespace test_shell_input_dispatch {

namespace {

struct FakeInstance {
    int id;
    std::set<std::pair<int, int>> events;
    float left, top, right, bottom;
    uint32_t flags = 0;
    int64_t stamp = 0;
    uint16_t over = 2;
};

struct Ran {
    int id, type, subtype;
    bool operator==(const Ran& o) const { return id == o.id && type == o.type && subtype == o.subtype; }
};
std::ostream& operator<<(std::ostream& os, const Ran& r) {
    return os << "{" << r.id << ", " << r.type << ", " << r.subtype << "}";
}

std::vector<std::unique_ptr<FakeInstance>> g_instances;
std::vector<Ran> g_ran;
int64_t g_counter = 0;
int32_t g_roomX = 0, g_roomY = 0;
bool g_overlayKeys = false, g_overlayMouse = false;
std::function<void(FakeInstance*, int, int)> g_onEvent;

FakeInstance* F(CInstance* i) {
    return reinterpret_cast<FakeInstance*>(i);
}

FakeInstance* Add(int id, std::set<std::pair<int, int>> events, float l = -1, float t = -1, float r = -1,
                  float b = -1) {
    g_instances.push_back(std::make_unique<FakeInstance>(FakeInstance{id, std::move(events), l, t, r, b}));
    g_instances.back()->stamp = g_counter;  // as instance creation does
    return g_instances.back().get();
}

InputEventWorld World() {
    InputEventWorld w;
    w.takeDispatchStamp = [] { return g_counter++; };
    w.forEachInstanceWithEvent = [](int32_t type, int32_t subtype, InputInstanceVisitor visit, void* ctx) {
        // Instances made during the walk are reached too: only their stamp keeps them out.
        for (size_t i = 0; i < g_instances.size(); ++i)
            if (g_instances[i]->events.count({type, subtype}))
                visit(reinterpret_cast<CInstance*>(g_instances[i].get()), ctx);
    };
    w.instanceFlags = [](CInstance* i) { return F(i)->flags; };
    w.eventStamp = [](CInstance* i) { return F(i)->stamp; };
    w.setEventStamp = [](CInstance* i, int64_t s) { F(i)->stamp = s; };
    w.mouseOverState = [](CInstance* i) { return F(i)->over; };
    w.setMouseOverState = [](CInstance* i, uint16_t s) { F(i)->over = s; };
    w.collidesWithPoint = [](CInstance* i, float x, float y, bool) {
        const FakeInstance* f = F(i);
        return x >= f->left && x <= f->right && y >= f->top && y <= f->bottom;
    };
    w.performEvent = [](CInstance* self, CInstance* other, int32_t type, int32_t subtype) {
        EXPECT_EQ(self, other);
        g_ran.push_back(Ran{F(self)->id, type, subtype});
        if (g_onEvent) g_onEvent(F(self), type, subtype);
    };
    w.overlayWantsKeyboard = [] { return g_overlayKeys; };
    w.overlayWantsMouse = [] { return g_overlayMouse; };
    return w;
}

class InputDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        g_instances.clear();
        g_ran.clear();
        g_counter = 100;
        g_roomX = g_roomY = 0;
        g_overlayKeys = g_overlayMouse = false;
        g_onEvent = nullptr;
        InputHooks hooks;
        hooks.mouseRoomX = [](int32_t) { return g_roomX; };
        hooks.mouseRoomY = [](int32_t) { return g_roomY; };
        Input_SetHooks(hooks);
        Input_SetEventWorld(World());
        // One object has gesture events, so each gesture step starts a gesture for a held finger.
        GestureHooks gestures;
        gestures.objectsWithEvent = [](int32_t, int32_t) { return 1; };
        Gesture_SetHooks(gestures);
        ASSERT_TRUE(OsWindow_Init(OsWindow_HeadlessDriver()));
        g_MainWindow.window = OsWindow_Create(OsWindowDesc{});
        ASSERT_NE(g_MainWindow.window, nullptr);
        IO_Init();
        IO_Update();
    }
    void TearDown() override {
        Gesture_FreeAll();
        Gesture_SetHooks(GestureHooks{});
        g_MainWindow.window = nullptr;
        OsWindow_Shutdown();
        Input_SetEventWorld(InputEventWorld{});
        Input_SetHooks(InputHooks{});
    }
    static std::vector<Ran> KeyboardStage() {
        g_ran.clear();
        IO_Update();
        IO_DispatchKeyboardEvents();
        return g_ran;
    }
    static std::vector<Ran> MouseStage(int x, int y) {
        g_ran.clear();
        g_roomX = x;
        g_roomY = y;
        IO_Update();
        IO_DispatchMouseEvents();
        return g_ran;
    }
    // Shows or hides the game window, its messages pumped as the frame does.
    static void SetWindowVisible(bool visible) {
        OsWindow_SetVisible(g_MainWindow.window, visible);
        OsMessage m;
        while (OsWindow_PeekMessage(&m)) OsWindow_DispatchMessage(m);
    }
    static std::vector<Ran> Of(int id) {
        std::vector<Ran> out;
        for (const Ran& r : g_ran)
            if (r.id == id) out.push_back(r);
        return out;
    }
};

const std::set<std::pair<int, int>> kKeyEvents = {{5, 65}, {9, 65}, {10, 65}, {5, 0},  {9, 0},
                                                  {10, 0}, {5, 1},  {9, 1},   {10, 1}, {5, 3}};

TEST_F(InputDispatch, KeyPressRunsTheKeyThenTheAnyKeyForms) {
    Add(1, kKeyEvents);
    IO_OnKeyDown(65, 0, false);
    EXPECT_EQ(KeyboardStage(), (std::vector<Ran>{{1, 5, 65}, {1, 9, 65}, {1, 5, 1}, {1, 9, 1}, {1, 10, 0}}));
    EXPECT_EQ(KeyboardStage(), (std::vector<Ran>{{1, 5, 65}, {1, 5, 1}, {1, 9, 0}, {1, 10, 0}}));
    IO_OnKeyUp(65, 0);
    EXPECT_EQ(KeyboardStage(), (std::vector<Ran>{{1, 10, 65}, {1, 5, 0}, {1, 9, 0}, {1, 10, 1}}));
    EXPECT_EQ(KeyboardStage(), (std::vector<Ran>{{1, 5, 0}, {1, 9, 0}, {1, 10, 0}}));
}

TEST_F(InputDispatch, LowKeyCodesHaveNoEventsOfTheirOwnAndTheOverlayStopsTheStage) {
    Add(1, kKeyEvents);
    IO_OnKeyDown(3, 0, false);
    EXPECT_EQ(KeyboardStage(), (std::vector<Ran>{{1, 5, 0}, {1, 9, 0}, {1, 10, 0}}));
    g_overlayKeys = true;
    IO_OnKeyDown(65, 0, false);
    EXPECT_TRUE(KeyboardStage().empty());
}

TEST_F(InputDispatch, PlaybackAnyKeyFlagsCountAsKeys) {
    Add(1, kKeyEvents);
    IO_Update();
    g_InputFrame.anyKeyPressed = 1;
    g_ran.clear();
    IO_DispatchKeyboardEvents();
    EXPECT_EQ(g_ran, (std::vector<Ran>{{1, 5, 1}, {1, 9, 1}, {1, 10, 0}}));
}

TEST_F(InputDispatch, EventsSkipInstancesThatAreNotLiveOrNewerThanThePass) {
    Add(1, kKeyEvents)->flags = kIOInstanceDeactivated;
    Add(2, kKeyEvents)->flags = kIOInstanceDestroyPending;
    Add(3, kKeyEvents);
    // An instance created by an event of a pass does not receive that pass's event.
    g_onEvent = [](FakeInstance* self, int type, int subtype) {
        if (self->id == 3 && type == 5 && subtype == 0) Add(4, kKeyEvents);
    };
    KeyboardStage();
    EXPECT_EQ(g_ran, (std::vector<Ran>{{3, 5, 0}, {3, 9, 0}, {4, 9, 0}, {3, 10, 0}, {4, 10, 0}}));
}

const std::set<std::pair<int, int>> kMouseEvents = {{6, 0},  {6, 3},  {6, 4},  {6, 7}, {6, 50},
                                                    {6, 53}, {6, 56}, {6, 60}, {6, 61}};

TEST_F(InputDispatch, LeftButtonOverAnInstanceAndItsGlobalForms) {
    Add(1, kMouseEvents, 0, 0, 10, 10);
    Add(2, kMouseEvents, 50, 50, 60, 60);
    IO_OnMouseDown(1, 5, 5);
    MouseStage(5, 5);
    EXPECT_EQ(Of(1), (std::vector<Ran>{{1, 6, 4}, {1, 6, 53}, {1, 6, 0}, {1, 6, 50}}));
    EXPECT_EQ(Of(2), (std::vector<Ran>{{2, 6, 53}, {2, 6, 50}}));
    MouseStage(5, 5);
    EXPECT_EQ(Of(1), (std::vector<Ran>{{1, 6, 0}, {1, 6, 50}}));
    IO_OnMouseUp(1, 5, 5);
    MouseStage(5, 5);
    EXPECT_EQ(Of(1), (std::vector<Ran>{{1, 6, 3}, {1, 6, 7}, {1, 6, 56}}));
    EXPECT_EQ(Of(2), (std::vector<Ran>{{2, 6, 56}}));
}

TEST_F(InputDispatch, EachMouseStageStepsTheGestures) {
    IO_OnMouseDown(1, 5, 5);  // the finger on the input module's pointer device
    MouseStage(5, 5);
    ASSERT_EQ(Gesture_List().size(), 1u);  // the held finger's gesture, not yet known
    EXPECT_EQ(Gesture_List().front()->state, 0);
    MouseStage(5, 5);
    EXPECT_EQ(Gesture_List().size(), 1u);  // the finger keeps its gesture
}

TEST_F(InputDispatch, NoButtonGoesOnlyToInstancesUnderTheCursorAndWheelToAll) {
    Add(1, kMouseEvents, 0, 0, 10, 10);
    Add(2, kMouseEvents, 50, 50, 60, 60);
    EXPECT_EQ(MouseStage(55, 55), (std::vector<Ran>{{2, 6, 3}}));
    IO_SetPendingWheelDelta(0, -1);
    IO_OnWheelDown();
    EXPECT_EQ(MouseStage(100, 100), (std::vector<Ran>{{1, 6, 61}, {2, 6, 61}}));
}

TEST_F(InputDispatch, EnterAndLeaveFollowTheCursorOnce) {
    Add(1, {{6, 10}, {6, 11}}, 0, 0, 10, 10);
    EXPECT_TRUE(MouseStage(50, 50).empty());  // made away from the cursor: no leave
    EXPECT_EQ(MouseStage(5, 5), (std::vector<Ran>{{1, 6, 10}}));
    EXPECT_TRUE(MouseStage(6, 6).empty());
    EXPECT_EQ(MouseStage(20, 5), (std::vector<Ran>{{1, 6, 11}}));
    EXPECT_TRUE(MouseStage(30, 5).empty());

    Add(2, {{6, 10}}, 25, 0, 35, 10);  // made under the cursor: enter at the next stage
    EXPECT_EQ(MouseStage(30, 5), (std::vector<Ran>{{2, 6, 10}}));
}

TEST_F(InputDispatch, GuiOverGuiInstancesMeetTheTransformedRawPoint) {
    static const float m[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    InputHooks hooks = Input_Hooks();
    hooks.guiTransform = [] { return m; };
    Input_SetHooks(hooks);
    FakeInstance* gui = Add(1, kMouseEvents, 0, 0, 10, 10);
    gui->flags = kIOInstanceGuiOverGui;
    IO_OnMouseMove(16, 16);  // raw (16, 16) is gui (8, 8); the room point is far away
    EXPECT_EQ(MouseStage(500, 500), (std::vector<Ran>{{1, 6, 3}}));
}

TEST_F(InputDispatch, HiddenWindowOrOverlayRunsNoMouseEventsNorGestures) {
    Add(1, kMouseEvents, 0, 0, 10, 10);
    IO_OnMouseDown(1, 5, 5);  // the finger on the input module's pointer device
    SetWindowVisible(false);
    ASSERT_FALSE(OsWindow_IsVisible(g_MainWindow.window));
    EXPECT_TRUE(MouseStage(5, 5).empty());
    SetWindowVisible(true);
    g_overlayMouse = true;
    EXPECT_TRUE(MouseStage(5, 5).empty());
    EXPECT_TRUE(Gesture_List().empty());
    g_overlayMouse = false;  // shown again, no overlay: the stage runs, the finger held down
    EXPECT_EQ(MouseStage(5, 5), (std::vector<Ran>{{1, 6, 0}, {1, 6, 50}}));
    EXPECT_EQ(Gesture_List().size(), 1u);
}

}  // namespace

}  // namespace test_shell_input_dispatch
