// Every registered built-in called by a running game with no arguments, with one argument of each
// kind, and with too many: each either works or raises the runtime error. The arguments sit in a
// heap block exactly as long as the call gateway hands over, so under the sanitizer build a built-in
// that reads a slot it was not given is caught at once. Each built-in is also called as a method value
// and as a struct's toString with no arguments, over a native stack filled with leftover bytes: it
// must read none of them, and an error it raises names it. The built-ins are swept in shards named by
// their first index, and a sanitizer report names the built-in that was running.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

#include "runner/core/call/call.h"
#include "runner/core/compiled/string_constant.h"
#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/argument_slots.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "tests/core/exception/exception_message.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_builtin_sweep {

namespace {

constexpr int32_t kShardSize = 100;
constexpr int32_t kShards = 30;   // room for 3,000 built-ins; the last test checks that it suffices
constexpr int32_t kTooMany = 20;  // past the gateway's native-stack block too

// Built-ins left out, and why.
// clang-format off
const std::set<std::string> kSkipped = {
    // End the game or restart it: the sweep needs the run to go on.
    "game_end", "game_restart", "game_change", "game_load", "game_load_buffer",
    // Block the caller: a huge count of milliseconds, or a modal answer.
    "sleep", "show_message", "show_message_async", "show_question", "show_question_async", "show_error",
    "get_string", "get_integer", "get_string_async", "get_integer_async", "get_login_async",
    "get_open_filename", "get_open_filename_ext", "get_save_filename", "get_save_filename_ext",
    // Start other programs, or reach beyond this machine (a text argument is taken as a host name).
    "url_open", "url_open_ext", "url_open_full", "execute_shell", "network_connect", "network_connect_raw",
    "network_connect_async", "network_connect_raw_async", "network_send_broadcast", "network_send_udp",
    "network_send_udp_raw", "network_resolve", "http_get", "http_get_file", "http_post_string", "http_request",
    // The delete operator releases the value in the slot it is handed: its caller gives up the variable.
    "@@delete@@",
};
// clang-format on

const char* g_running = "";  // the built-in being called, for the report of a crash

// Leaves the stack below the caller full of bytes that are no value: what a call made next reads
// without writing it first is garbage, not zero.
[[gnu::noinline]] void PoisonStack() {
    unsigned char block[16384];
    std::memset(block, 0xA5, sizeof block);
    asm volatile("" : : "r"(block) : "memory");
}

// The message of a raised runtime error.
std::string MessageOf(const KKZVLException& e) {
    const char* message = ExceptionMessage(&e.value);
    return message ? message : "";
}

#if defined(__SANITIZE_ADDRESS__)
void ReportRunning() {
    std::fprintf(stderr, "builtin sweep: the report above came from %s\n", g_running);
}
#endif

// The values of one call, owned here; the built-in gets bit copies, as through the gateway.
struct Arguments {
    std::string label;
    std::vector<RValue> values;
};

RValue Real(double d) {
    RValue v = MakeUndefined();
    ConstructValueReal(&v, d);
    return v;
}

int32_t BuiltinId(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    return id;
}

// Runs the call over a poisoned stack; the message of the error it raises, or "" when none.
std::string RaisedBy(const std::function<void()>& call) {
    PoisonStack();
    try {
        call();
    } catch (const KKZVLException& e) {
        return MessageOf(e);
    }
    return "";
}

// Built-in `index` as a method value called with no arguments, as bytecode's call.v 0 calls one.
std::string CallAsMethodValue(CInstance* self, int32_t index) {
    RValue callee = MakeUndefined(), result = MakeUndefined();
    if (!Method_CreateForFunctionId(index, &callee)) return "no method value";
    GC_AddRoot(callee.obj);  // a collecting built-in must not take it while it runs
    const std::string error = RaisedBy([&] { Method_Call(self, self, &result, 0, &callee, nullptr); });
    FreeValueIfCounted(&result);
    GC_RemoveRoot(callee.obj);
    FreeValueIfCounted(&callee);
    return error;
}

// Built-in `index` as the toString of a struct that is turned into text (it gets no arguments at
// all); the text goes to *text.
std::string CallAsStructToString(CInstance* self, int32_t index, RValue* text) {
    RValue holder = MakeUndefined(), method = MakeUndefined(), a[2] = {MakeUndefined(), Real(index)};
    Object_NewPlain(&holder);
    GC_AddRoot(holder.obj);
    RValue* p[2] = {&a[0], &a[1]};
    Function_CallByIndex(self, self, method, 2, BuiltinId("method"), p);
    holder.obj->AddValue("toString", &method, PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    FreeValueIfCounted(&method);
    RValue* q[1] = {&holder};
    const std::string error =
        RaisedBy([&] { Function_CallByIndex(self, self, *text, 1, BuiltinId("string"), q); });
    GC_RemoveRoot(holder.obj);
    FreeValueIfCounted(&holder);
    return error;
}

class BuiltinSweep : public ::testing::TestWithParam<int32_t> {
  protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_set_death_callback(ReportRunning);
#endif
        StepProbe_Reset();
        harness_ = std::make_unique<E2EHarness>(ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}));
        ASSERT_TRUE(harness_->Start());
        MakeValues();
    }
    void TearDown() override {
        if (structValue_.kind == VALUE_OBJECT) GC_RemoveRoot(structValue_.obj);
        FreeValueIfCounted(&text_);
        FreeValueIfCounted(&newline_);
        FreeValueIfCounted(&array_);
        FreeValueIfCounted(&structValue_);
        harness_.reset();
        StepProbe_Reset();
    }

    void MakeValues() {
        text_ = MakeUndefined();
        RValue_InitString(&text_, "zv sweep");
        newline_ = MakeUndefined();
        ConstructValueCopy(&newline_, "\n"_k.raw());
        array_ = MakeUndefined();
        Array_MakeValue(&array_, 2, [](RValue* cell, int32_t i) { ConstructValueReal(cell, i + 1); });
        structValue_ = MakeUndefined();
        Object_NewPlain(&structValue_);
        GC_AddRoot(structValue_.obj);
        // Held by the rooted struct too, so that the collector of a frame never takes it from the test.
        structValue_.obj->AddValue("array", &array_,
                                   PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    }

    std::vector<Arguments> ArgumentSets() const {
        std::vector<Arguments> sets;
        sets.push_back({"no arguments", {}});
        sets.push_back({"undefined", {MakeUndefined()}});
        sets.push_back({"a huge number", {Real(1e300)}});
        sets.push_back({"NaN", {Real(std::numeric_limits<double>::quiet_NaN())}});
        sets.push_back({"a string", {text_}});
        // A literal of compiled code: shared by every use, so a count dropped by one call would free
        // it under the next.
        sets.push_back({"a string constant", {newline_}});
        sets.push_back({"an array", {array_}});
        sets.push_back({"a struct", {structValue_}});
        Arguments many{"too many", {}};
        for (int32_t i = 0; i < kTooMany; ++i) many.values.push_back(i % 2 ? text_ : Real(i));
        sets.push_back(many);
        return sets;
    }

    // The instance the calls run as: the probe, or a new one once a built-in has destroyed it.
    CInstance* Self() {
        for (CInstance* inst : harness_->Instances("obj_probe"))
            if (!(inst->instFlags & InstanceFlags::Absent)) return inst;
        int32_t create = -1;
        EXPECT_TRUE(Function_FindIdByName("instance_create_depth", &create));
        RValue a[4] = {Real(0), Real(0), Real(0), Real(0)}, r = MakeUndefined();
        RValue* p[4] = {&a[0], &a[1], &a[2], &a[3]};
        Function_CallByIndex(nullptr, nullptr, r, 4, create, p);
        FreeValueIfCounted(&r);
        for (CInstance* inst : harness_->Instances("obj_probe"))
            if (!(inst->instFlags & InstanceFlags::Absent)) return inst;
        return nullptr;
    }

    // One call: the built-in's own implementation over a block exactly as long as the gateway's.
    void CallOnce(const FunctionEntry* entry, const Arguments& set) {
        CInstance* self = Self();
        ASSERT_NE(self, nullptr);
        const auto argc = static_cast<int32_t>(set.values.size());
        const int32_t slots = Function_ArgumentSlots(entry, argc);
        std::unique_ptr<RValue[]> block(new RValue[static_cast<size_t>(slots)]);
        if (argc > 0) std::memcpy(block.get(), set.values.data(), sizeof(RValue) * static_cast<size_t>(argc));
        Function_PadArguments(block.get(), argc, slots);
        RValue result = MakeUndefined();
        // The calls borrow their strings: none may give up a count it was lent, so each keeps at
        // least the counts of its known holders (the test; the constant and the test's copy of it).
        const CountedString* strings[2] = {text_.str, newline_.str};
        constexpr int32_t kHolders[2] = {1, 2};
        const FunctionEntry* saved = Function_GetCurrentEntry();
        Function_SetCurrentEntry(entry);
        try {
            entry->implementation(result, self, self, argc, block.get());
        } catch (const KKZVLException&) {
            ++raised_;
        }
        Function_SetCurrentEntry(saved);
        FreeValueIfCounted(&result);
        for (int i = 0; i < 2; ++i)
            EXPECT_GE(strings[i]->refCount, kHolders[i]) << "a string argument lost a count it was lent";
        // A room change asked for stays unanswered: the sweep stays in its room.
        PendingRoomCode = kPendingRoomNone;
    }

    // The built-in a runtime error names (the text before its first blank, colon or parenthesis) must
    // be the one that raised it, never "Unknown Function" nor the built-in that happened to run before.
    // Another spelling of the same built-in (colour and color) may name its own.
    void ExpectNamed(const FunctionEntry* entry, const std::string& message) {
        EXPECT_EQ(message.find("Unknown Function"), std::string::npos) << message;
        const std::string first = message.substr(0, message.find_first_of(" :("));
        int32_t id = -1;
        // The two-equation form's count error is worded as the one-equation form's.
        if (std::string(entry->name) == "gpu_set_blendequation_sepalpha") return;
        // "x must be called before <this built-in>" names the call it waits for first.
        if (message.find(std::string(" must be called before ") + entry->name) != std::string::npos) return;
        if (first.empty() || first == entry->name || !Function_FindIdByName(first.c_str(), &id)) return;
        const FunctionEntry* named = Function_EntryAt(id);
        if (named && named->implementation != entry->implementation)
            ADD_FAILURE() << "the error names " << first << ": " << message;
    }

    // The built-in called with no arguments at all, as a method value and as a struct's toString.
    void CallWithoutArguments(const FunctionEntry* entry, int32_t index) {
        CInstance* self = Self();
        ASSERT_NE(self, nullptr);
        {
            SCOPED_TRACE(std::string(entry->name) + " as a method value");
            ExpectNamed(entry, CallAsMethodValue(self, index));
        }
        PendingRoomCode = kPendingRoomNone;
        self = Self();
        ASSERT_NE(self, nullptr);
        RValue text = MakeUndefined();
        {
            SCOPED_TRACE(std::string(entry->name) + " as a struct's toString");
            ExpectNamed(entry, CallAsStructToString(self, index, &text));
        }
        FreeValueIfCounted(&text);
        PendingRoomCode = kPendingRoomNone;
    }

    std::unique_ptr<E2EHarness> harness_;
    RValue text_{}, newline_{}, array_{}, structValue_{};
    int raised_ = 0;
};

TEST_P(BuiltinSweep, EveryBuiltinWorksOrRaisesWhateverItIsGiven) {
    const int32_t first = GetParam();
    const int32_t last = std::min(first + kShardSize, Function_Count());
    const std::vector<Arguments> sets = ArgumentSets();
    for (int32_t i = first; i < last; ++i) {
        const FunctionEntry* entry = Function_EntryAt(i);
        ASSERT_NE(entry, nullptr);
        if (!entry->implementation || kSkipped.count(entry->name)) continue;
        g_running = entry->name;
        for (const Arguments& set : sets) {
            SCOPED_TRACE(std::string(entry->name) + " with " + set.label);
            CallOnce(entry, set);
        }
        CallWithoutArguments(entry, i);
        // What the calls left behind is met by a whole frame, drawing included.
        ASSERT_EQ(harness_->RunFrames(1), 1) << "the game ended after " << entry->name;
    }
    g_running = "";
}

INSTANTIATE_TEST_SUITE_P(Shards, BuiltinSweep, ::testing::Range(0, kShards* kShardSize, kShardSize),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "From" + std::to_string(info.param);
                         });

// The calls the sweep's method-value and toString passes make, spelled out for built-ins that once
// read what they were not given or named another built-in in their error.
TEST(BuiltinSweepTable, BuiltinsCalledAsMethodValuesReadOnlyWhatTheyAreGivenAndNameThemselves) {
    StepProbe_Reset();
    E2EHarness harness(ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}));
    ASSERT_TRUE(harness.Start());
    CInstance* self = harness.FirstInstance("obj_probe");
    ASSERT_NE(self, nullptr);
    RValue text = MakeUndefined();
    EXPECT_EQ(CallAsStructToString(self, BuiltinId("array_length"), &text), "");
    EXPECT_EQ(RValue_Kind(&text), VALUE_STRING);
    FreeValueIfCounted(&text);
    EXPECT_EQ(CallAsStructToString(self, BuiltinId("string_length"), &text),
              "string_length expects 1 arguments, got 0");
    FreeValueIfCounted(&text);
    EXPECT_EQ(CallAsMethodValue(self, BuiltinId("place_empty")), "place_empty expects 2 arguments, got 0");
    for (const char* name : {"array_push", "struct_set"}) {
        const std::string error = CallAsMethodValue(self, BuiltinId(name));
        EXPECT_EQ(error.rfind(name, 0), 0u) << error;
    }
}

// The shards above reach the end of the table.
TEST(BuiltinSweepTable, TheShardsCoverEveryBuiltin) {
    StepProbe_Reset();
    E2EHarness harness(ProbeGameOptions(StepProbe_Table(), ProbeGameSetup{}));
    ASSERT_TRUE(harness.Start());
    EXPECT_LE(Function_Count(), kShards * kShardSize);
    EXPECT_GT(Function_Count(), 2000);
}

}  // namespace

}  // namespace e2e_builtin_sweep
