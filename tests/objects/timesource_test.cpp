#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "tests/core/console_lines.h"
#include "tests/core/error/raise_capture.h"
#include "runner/core/error/error.h"
#include "runner/objects/timesource/timesource.h"

namespace test_objects_timesource {

namespace {

std::vector<double> g_Fired;  // the first argument of each call, in call order

RValue* RecordCall(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
    g_Fired.push_back(argc > 0 ? args[0]->real : -1.0);
    return result;
}

class TimeSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Fired.clear();
        TimeSource_CreateRoots();
        callback.flags = 0;
        Method_Create(&callback, RecordCall, nullptr);
    }
    void TearDown() override {
        TimeSource_FreeRoots();
        FreeValue(&callback);
        SuppressErrors = false;
    }
    // One frame of the stage with the given microseconds on the game root.
    void Frame(int64_t micros) {
        GameTimeSourceRoot->AddTime(micros);
        GameTimeSourceRoot->TickChildren();
        GameTimeSourceRoot->Update();
    }
    // An argument array holding one number, as a script would pass it.
    RValue Args(double tag) {
        RValue a = MakeUnset();
        RValue n = MakeReal(tag);
        Array_SetElement(&a, &n, nullptr, 0);
        return a;
    }
    CConfigurableTimeSource* Make(double period, uint32_t units, double tag, int64_t reps = -1,
                                  uint32_t expiry = TIME_SOURCE_EXPIRY_AFTER) {
        RValue a = Args(tag);
        CConfigurableTimeSource* s =
            GameTimeSourceRoot->CreateChild(period, units, &callback, &a, reps, expiry);
        FreeValue(&a);
        return s;
    }

    RValue callback;
    ConsoleCapture console;
};

TEST_F(TimeSourceTest, RootsAndIdsFollowCreationOrder) {
    EXPECT_EQ(GlobalTimeSourceRoot->GetIndex(), 0);
    EXPECT_EQ(GameTimeSourceRoot->GetIndex(), 1);
    EXPECT_EQ(GameTimeSourceRoot->state, TIME_SOURCE_ACTIVE);
    EXPECT_EQ(CallLaterTimeSourceRoot->GetIndex(), 2);
    EXPECT_EQ(Make(1, TIME_SOURCE_FRAMES, 0)->GetIndex(), 3);
    CConfigurableTimeSource* second = Make(1, TIME_SOURCE_FRAMES, 0);
    EXPECT_EQ(second->GetIndex(), 4);
    EXPECT_EQ(second->GetState(), TIME_SOURCE_INITIAL);
    EXPECT_EQ(second->GetParent(), GameTimeSourceRoot);
}

TEST_F(TimeSourceTest, SourcesFireInOrderEachFrame) {
    CConfigurableTimeSource* a = Make(2, TIME_SOURCE_FRAMES, 1);
    CConfigurableTimeSource* b = Make(1, TIME_SOURCE_FRAMES, 2);
    CConfigurableTimeSource* c = Make(2, TIME_SOURCE_FRAMES, 3);
    for (auto* s : {a, b, c}) s->Start();
    for (int f = 0; f < 4; ++f) Frame(16000);
    EXPECT_EQ(g_Fired, (std::vector<double>{2, 1, 2, 3, 2, 1, 2, 3}));
}

TEST_F(TimeSourceTest, FractionalFramePeriodWarnsAndTruncates) {
    CConfigurableTimeSource* s = Make(2.7, TIME_SOURCE_FRAMES, 7);
    EXPECT_NE(console.Text().find("Non-integral period"), std::string::npos);
    EXPECT_DOUBLE_EQ(s->GetPeriod(), 2);
    s->Start();
    for (int f = 0; f < 6; ++f) Frame(1);
    EXPECT_EQ(g_Fired.size(), 3u);
}

TEST_F(TimeSourceTest, RepetitionsRunOutThenStartRestarts) {
    CConfigurableTimeSource* s = Make(0.5, TIME_SOURCE_SECONDS, 1, 3);
    s->Start();
    for (int f = 0; f < 10; ++f) Frame(500000);
    EXPECT_EQ(g_Fired.size(), 3u);
    EXPECT_EQ(s->GetState(), TIME_SOURCE_STOPPED);
    EXPECT_EQ(s->elapsed, s->period);
    EXPECT_EQ(s->GetFireCount(), 3u);
    s->Start();
    EXPECT_EQ(s->GetRepetitionsLeft(), 3);
    for (int f = 0; f < 10; ++f) Frame(500000);
    EXPECT_EQ(g_Fired.size(), 6u);
}

TEST_F(TimeSourceTest, ExpiryNearestFiresEarlyAndCarriesTheDebt) {
    CConfigurableTimeSource* nearest = Make(0.05, TIME_SOURCE_SECONDS, 1, -1, TIME_SOURCE_EXPIRY_NEAREST);
    CConfigurableTimeSource* after = Make(0.05, TIME_SOURCE_SECONDS, 2, -1, TIME_SOURCE_EXPIRY_AFTER);
    nearest->Start();
    after->Start();
    for (int f = 0; f < 3; ++f) Frame(16000);
    EXPECT_EQ(g_Fired, std::vector<double>{1});
    EXPECT_EQ(nearest->elapsed, -2000);
    Frame(16000);
    EXPECT_EQ(g_Fired, (std::vector<double>{1, 2}));
    EXPECT_EQ(after->elapsed, 14000);
}

TEST_F(TimeSourceTest, CallLaterRemovesItselfUnlessLooping) {
    CallLaterTimeSourceRoot->CreateSelfDestructingChild(1, TIME_SOURCE_FRAMES, &callback, false);
    CConfigurableTimeSource* loop =
        CallLaterTimeSourceRoot->CreateSelfDestructingChild(1, TIME_SOURCE_FRAMES, &callback, true);
    for (int f = 0; f < 3; ++f) {
        CallLaterTimeSourceRoot->AddTime(1);
        CallLaterTimeSourceRoot->TickChildren();
        CallLaterTimeSourceRoot->Update();
    }
    EXPECT_EQ(g_Fired.size(), 4u);
    ASSERT_EQ(CallLaterTimeSourceRoot->GetChildCount(), 1);
    EXPECT_EQ(CallLaterTimeSourceRoot->children[0], loop);
}

TEST_F(TimeSourceTest, PauseAndResumeWalkTheSubtree) {
    CConfigurableTimeSource* parent = Make(1, TIME_SOURCE_FRAMES, 1);
    RValue a = Args(2);
    CConfigurableTimeSource* child = parent->CreateChild(1, TIME_SOURCE_FRAMES, &callback, &a, -1, 1);
    CConfigurableTimeSource* idle = parent->CreateChild(1, TIME_SOURCE_FRAMES, &callback, &a, -1, 1);
    FreeValue(&a);
    parent->Start();
    idle->SetState(TIME_SOURCE_INITIAL);
    parent->Pause();
    EXPECT_EQ(child->GetState(), TIME_SOURCE_PAUSED);
    EXPECT_EQ(idle->GetState(), TIME_SOURCE_INITIAL);
    Frame(1);
    EXPECT_TRUE(g_Fired.empty());
    parent->Resume();
    EXPECT_EQ(child->GetState(), TIME_SOURCE_ACTIVE);
    EXPECT_EQ(idle->GetState(), TIME_SOURCE_INITIAL);
    Frame(1);
    EXPECT_EQ(g_Fired, (std::vector<double>{1, 2}));
    EXPECT_EQ(GameTimeSourceRoot->children[0]->GetChildCount(), 2);
    EXPECT_EQ(parent->FindById(idle->GetIndex()), idle);
}

TEST_F(TimeSourceTest, BadConfigurationsRaise) {
    RaiseCapture raised;
    RValue notCallable = MakeReal(-7);
    RValue notArray = MakeReal(1);
    struct Case {
        double period;
        uint32_t units;
        RValue* cb;
        RValue* args;
        int64_t reps;
        uint32_t expiry;
        const char* message;
    } cases[] = {
        {1, 5, &callback, nullptr, 1, 1, "Illegal time source unit type: 5"},
        {1, 0, &notCallable, nullptr, 1, 1, "Time source callback must be a method or function"},
        {1, 0, &callback, &notArray, 1, 1, "Time source callback arguments must be an array"},
        {1, 0, &callback, nullptr, 0, 1, "Illegal time source repetition value: 0"},
        {1, 0, &callback, nullptr, -2, 1, "Illegal time source repetition value: -2"},
        {1, 0, &callback, nullptr, 1, 2, "Illegal time source expiry type: 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raised.MessageOf([&] {
            GameTimeSourceRoot->CreateChild(c.period, c.units, c.cb, c.args, c.reps, c.expiry);
        }),
                  c.message);
    }
}

}  // namespace

}  // namespace test_objects_timesource
