// The variable layer in a running game: a read of "all" in a room whose instances are all asleep, the
// slot store by instance id, and built-in variables read from the game data, the font settings and a
// pass that follows another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/variable.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/datafile/game_data.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_variable_table {

namespace {

Val ReadBuiltin(CInstance* self, const char* name) {
    Val v;
    const int32_t index = BuiltinVar_FindIndex(name);
    EXPECT_GE(index, 0) << name;
    BuiltinVar_Read(self, index, ARRAY_INDEX_NONE, &v.v);
    return v;
}

bool WriteBuiltin(CInstance* self, const char* name, Val value) {
    const int32_t index = BuiltinVar_FindIndex(name);
    EXPECT_GE(index, 0) << name;
    return BuiltinVar_Write(self, index, ARRAY_INDEX_NONE, &value.v);
}

struct VariableTable : StepProbeTest {
    void Start(const ProbeGameSetup& setup = {}, std::vector<std::string> arguments = {}) {
        E2EOptions options = ProbeGameOptions(StepProbe_Table(), setup);
        options.arguments = std::move(arguments);
        harness_ = std::make_unique<E2EHarness>(std::move(options));
        ASSERT_TRUE(harness_->Start()) << GameData_LastError().message;
    }
};

TEST_F(VariableTable, AllInARoomOfSleepersReportsTheReadAndTheSlotStoreReachesASleeperById) {
    Start();
    InStep([](CInstance* self) {
        const int32_t hp = Variable_FindOrAddInstanceVar("hp");
        ASSERT_GE(hp, 0);
        Call(self, "instance_deactivate_all", {Val(0)});
        ASSERT_TRUE(self->HasFlag(InstanceFlags::Deactivated));
        // The room is there but holds no live instance: the numeric target's own report.
        Val read;
        EXPECT_EQ(
            ErrorOf([&] { Variable_GetFromNumericTarget(-3, hp, ARRAY_INDEX_NONE, &read.v, false, false); }),
            "Variable Get -3 (" + std::to_string(hp) + ", -2147483648)");
        // "all" and the object pass over the sleeper; its id names it.
        Val seven(7.0);
        EXPECT_TRUE(Variable_SetSlotOnInstances(-3, hp, ARRAY_INDEX_NONE, &seven.v));
        EXPECT_TRUE(Variable_SetSlotOnInstances(0, hp, ARRAY_INDEX_NONE, &seven.v));
        EXPECT_EQ(Self_AsObject(self)->FindMapMember(hp), nullptr);
        EXPECT_TRUE(Variable_SetSlotOnInstances(self->id, hp, ARRAY_INDEX_NONE, &seven.v));
        const RValue* stored = Self_AsObject(self)->FindMapMember(hp);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->real, 7.0);
    });
}

TEST_F(VariableTable, DebugModeFollowsTheGameDatasReleaseByte) {
    for (const uint8_t release : {uint8_t{1}, uint8_t{0}}) {
        ProbeGameSetup setup;
        setup.releaseFlag = release;
        Start(setup);
        InStep([&](CInstance* self) { EXPECT_EQ(ReadBuiltin(self, "debug_mode").Real(), release ? 0 : 1); });
        harness_.reset();
    }
}

TEST_F(VariableTable, TheFontPageSizeIsA64BitIntegerKeptAsWritten) {
    Start();
    InStep([](CInstance* self) {
        Val start = ReadBuiltin(self, "font_texture_page_size");
        EXPECT_EQ(start.Kind(), VALUE_INT64);
        EXPECT_EQ(start.v.i64, 1024);
        // Written as a script's integer: 2^32 + 300 is 300 after its high word goes.
        const struct {
            double written;
            int64_t reads;
        } cases[] = {{100000, 100000}, {4, 4}, {4294967596.0, 300}, {2048.7, 2048}};
        for (const auto& c : cases) {
            EXPECT_TRUE(WriteBuiltin(self, "font_texture_page_size", Val(c.written)));
            Val now = ReadBuiltin(self, "font_texture_page_size");
            EXPECT_EQ(now.Kind(), VALUE_INT64) << c.written;
            EXPECT_EQ(now.v.i64, c.reads) << c.written;
        }
        WriteBuiltin(self, "font_texture_page_size", Val(1024.0));
    });
}

TEST_F(VariableTable, CaptionsStartWithOnlyTheHealthTextAndWhatAScriptGaveIsGoneInThePassThatFollows) {
    // The pass that follows runs the same game from another file.
    const std::string next = ::testing::TempDir() + "zv_e2e_variable_table_next_" + std::to_string(getpid()) + ".win";
    {
        const std::vector<uint8_t> bytes = ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}).dataFile;
        std::ofstream out(next, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Start({}, {"-exit", next});
    InStep([](CInstance* self) {
        EXPECT_EQ(ReadBuiltin(self, "caption_score").Text(), "");
        EXPECT_EQ(ReadBuiltin(self, "caption_lives").Text(), "");
        EXPECT_EQ(ReadBuiltin(self, "caption_health").Text(), "Health: ");
        EXPECT_TRUE(WriteBuiltin(self, "caption_score", Val("Points: ")));
        EXPECT_TRUE(WriteBuiltin(self, "caption_health", Val("Hull: ")));
        EXPECT_EQ(ReadBuiltin(self, "caption_score").Text(), "Points: ");
        Call(self, "game_end");
    });
    harness_->RunUntil([&] { return !harness_->Running(); }, 10);
    ASSERT_TRUE(harness_->EndPass());
    InStep([](CInstance* self) {
        EXPECT_EQ(ReadBuiltin(self, "caption_score").Text(), "");
        EXPECT_EQ(ReadBuiltin(self, "caption_health").Text(), "Health: ");
    });
    EXPECT_FALSE(harness_->EndPass());
    std::filesystem::remove(next);
}

}  // namespace

}  // namespace e2e_variable_table
