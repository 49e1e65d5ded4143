// Gamepad mappings and records: lines parsed into entries, raw inputs turned into standard values,
// mapping text written back, and the dead zone and threshold rules of the record reads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runner/shell/gamepad/gamepad.h"

namespace test_shell_gamepad {

namespace {

std::unique_ptr<GamepadMapping> Parse(const char* line) {
    return std::unique_ptr<GamepadMapping>(GamepadMapping_ParseLine(line));
}

constexpr int32_t kA = 0, kLeftTrigger = 6, kLeftX = 16, kPlusLeftX = 17, kMinusLeftX = 18, kDpUp = 12;

TEST(GamepadMapping, LinesBecomeEntries) {
    EXPECT_EQ(Parse("guid,name"), nullptr) << "fewer than two commas";
    auto m = Parse("0300abcd,My Pad,a:b2,-leftx:-a0,+leftx:b3,lefty:a1~,righty:a10~,dpup:h0.4,dpdown:h10.4,"
                   "x:q5,platform:Linux,");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->guid, "0300abcd");
    EXPECT_EQ(m->name, "My Pad");
    EXPECT_EQ(m->platform, kMappingLinux);
    EXPECT_EQ(m->entries[kA].type, kEntryButton);
    EXPECT_EQ(m->entries[kA].index, 2);
    EXPECT_EQ(m->entries[kMinusLeftX].flags, kEntryNegative);
    EXPECT_EQ(m->entries[kPlusLeftX].flags, 0) << "the sign belongs to the value, not the key";
    EXPECT_EQ(m->entries[19].flags, kEntryInverted) << "a1~ is inverted";
    EXPECT_EQ(m->entries[25].flags, 0) << "a10~: the ~ is not two places after the letter";
    EXPECT_EQ(m->entries[kDpUp].hatMask, 4);
    EXPECT_EQ(m->entries[13].hatMask, 0) << "h10.4 reads the mask three places after the letter";
    EXPECT_EQ(m->entries[2].type, kEntryNone) << "an unknown source letter leaves the entry";
    // A trailing comma changes nothing; an unknown platform counts as Windows.
    auto a = Parse("g,n,a:b1"), b = Parse("g,n,a:b1,platform:Amiga,");
    EXPECT_EQ(a->entries[kA].index, b->entries[kA].index);
    EXPECT_EQ(b->platform, kMappingWindows);
    EXPECT_EQ(GamepadMapping_ToText(b.get()), "g,n,platform:Windows,a:b1,");
    EXPECT_EQ(GamepadMapping_ToText(m.get()),
              "0300abcd,My Pad,platform:linux,a:b2,dpup:h0.4,dpdown:h10.0,+leftx:b3,-leftx:a0,lefty:a1,righty:a10,");
}

TEST(GamepadMapping, RawInputsGiveStandardValues) {
    struct Case {
        const char* line;
        int32_t input;
        std::vector<float> axes, buttons;
        float expected;
    };
    const Case cases[] = {
        {"g,n,-leftx:-a0", kLeftX, {-0.5f}, {}, -0.5f},
        {"g,n,leftx:a0", kLeftX, {-1.0f}, {}, -1.0f},
        {"g,n,leftx:a0", kLeftX, {1.0f}, {}, 1.0f},
        {"g,n,lefttrigger:a2", kLeftTrigger, {0, 0, -1.0f}, {}, 0.0f},
        {"g,n,lefttrigger:a2", kLeftTrigger, {0, 0, 1.0f}, {}, 1.0f},
        // The positive half always applies to a button, so the negative button is never read.
        {"g,n,+leftx:b3,-leftx:b2", kLeftX, {}, {0, 0, 1, 0}, 0.0f},
        {"g,n,+leftx:b3,-leftx:b2", kLeftX, {}, {0, 0, 0, 1}, 1.0f},
        {"g,n,a:b7", kA, {}, {1, 1}, 0.0f},  // beyond the raw count
    };
    for (const Case& c : cases) {
        auto m = Parse(c.line);
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(getMappedPadValueForMappingInput(m.get(), c.input, c.axes.data(),
                                                         static_cast<int32_t>(c.axes.size()), c.buttons.data(),
                                                         static_cast<int32_t>(c.buttons.size()), nullptr, 0),
                        c.expected)
            << c.line;
    }
    auto hat = Parse("g,n,dpup:h0.1");
    const int32_t hats[] = {3};
    EXPECT_EQ(getMappedPadValueForMappingInput(hat.get(), kDpUp, nullptr, 0, nullptr, 0, hats, 1), 1.0f);
}

TEST(GamepadMapping, LaterLinesWinAndOtherPlatformsAreNotFound) {
    GamepadMapping_FreeAll();
    const char text[] = "# comment\r\nabc,Old,a:b1,platform:Linux,\n\nabc,New,a:b2,platform:Linux,\r\n"
                        "def,Elsewhere,a:b0,platform:Windows,\nbroken line\n";
    EXPECT_EQ(GamepadMapping_ParseText(text, std::strlen(text)), 3);
    ASSERT_NE(GamepadMapping_FindForGuid("ABC"), nullptr);
    EXPECT_EQ(GamepadMapping_FindForGuid("abc")->name, "New");
    EXPECT_EQ(GamepadMapping_FindForGuid("def"), nullptr);
    GamepadMapping_FreeAll();
}

TEST(GamepadDevice, DeadZoneThresholdAndAxisHalves) {
    GamepadDevice pad(4, 2);
    pad.connected = true;
    pad.SetState({0, 0, 0, 0}, {0.15f, -0.15f});
    pad.SetState({0.05f, 0, 0, 0}, {0.15f, -0.15f});
    pad.axisDeadZone = 0.2f;
    pad.buttonThreshold = 0.1f;
    EXPECT_TRUE(pad.ButtonDown(0x1000)) << "positive half of axis 0 at 0.15";
    EXPECT_FALSE(pad.ButtonDown(0x3001)) << "negative half of axis 1 at -0.15 is inside the dead zone";
    EXPECT_EQ(pad.AxisValue(0), 0.0f);
    pad.buttonThreshold = 0.0f;
    EXPECT_TRUE(pad.ButtonDown(3)) << "threshold 0 holds every button";
    pad.axisDeadZone = 1.0f;
    pad.SetState({0, 0, 0, 0}, {0.5f, -1.0f});
    EXPECT_EQ(pad.AxisValue(0), 0.0f);
    EXPECT_EQ(pad.AxisValue(1), -1.0f);
    EXPECT_EQ(pad.AxisValue(0x8001), 1.0f) << "inverted";
    pad.axisDeadZone = 0.2f;
    pad.SetState({0, 0, 0, 0}, {-0.1f, 0});
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x1000), -0.1f) << "positive half of an axis at -0.1";
    EXPECT_EQ(pad.AxisValue(7), 0.0f);
    EXPECT_EQ(pad.AxisValue(-3), 0.0f);
}

}  // namespace

}  // namespace test_shell_gamepad
