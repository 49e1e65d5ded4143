// Values the runner shell hands a running game: 64-bit integers in JSON text, ini values no ini file
// can hold, and the window's client size as browser_width and browser_height.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runner/core/variable/variable.h"
#include "tests/e2e/builtin_order.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/step_probe.h"

namespace e2e_shell_values {

namespace {

class ShellValues : public StepProbeTest {
  protected:
    void SetUp() override { StartProbeGame(); }
};

double Builtin(CInstance* self, const char* name) {
    Val v;
    BuiltinVar_Read(self, BuiltinVar_FindIndex(name), ARRAY_INDEX_NONE, &v.v);
    return v.Real();
}

TEST_F(ShellValues, WideIntegersTakeTheDoubleFormWhenADoubleHoldsThem) {
    InStep([](CInstance* self) {
        const auto stringify = [&](const char* expression) {
            return Call(self, "json_stringify", {Call(self, "int64", {Val(expression)})}).Text();
        };
        EXPECT_EQ(stringify("1099511627776"), "1099511627776.0");  // 2^40
        EXPECT_EQ(stringify("-5"), "-5");
        EXPECT_EQ(stringify("72057594037927937"), "\"@i64@100000000000001$i64$\"");  // 2^56 + 1
        // Both forms read back as the same number.
        EXPECT_EQ(Call(self, "json_parse", {Val("1099511627776.0")}).Real(), 1099511627776.0);
        const Val wide = Call(self, "json_parse", {Val("\"@i64@100000000000001$i64$\"")});
        EXPECT_EQ(wide.Kind(), VALUE_INT64);
        EXPECT_EQ(wide.v.i64, (int64_t{1} << 56) + 1);
    });
}

// json_parse and json_encode declare their one needed argument and still take the optional ones.
TEST_F(ShellValues, JsonBuiltinsDeclareTheirCountsAndTakeTheirOptionalArguments) {
    const std::pair<const char*, int32_t> declared[] = {
        {"json_stringify", -1}, {"json_parse", 1}, {"json_encode", 1}, {"json_decode", 1}};
    for (const auto& [name, want] : declared) EXPECT_EQ(BuiltinDeclaredCount(name), want) << name;
    InStep([](CInstance* self) {
        // The third argument keeps strings that begin with @.
        EXPECT_EQ(Call(self, "json_parse", {Val("\"@@nan$$\""), Val(), Val(1.0)}).Text(), "@@nan$$");
        const Val map = Call(self, "json_decode", {Val("{\"a\":1}")});
        EXPECT_EQ(Call(self, "json_encode", {map, Val(0.0)}).Text(), "{\"a\":1.0}");
    });
}

TEST_F(ShellValues, IniValuesTheFileCannotHoldLastTheSession) {
    InStep([](CInstance* self) {
        Call(self, "ini_open", {Val("prefs.ini")});
        Call(self, "ini_write_string", {Val("player"), Val("name"), Val("ann")});
        Call(self, "ini_write_string", {Val("player"), Val("motto"), Val("two\nlines")});
        Call(self, "ini_write_string", {Val("player"), Val("a=b"), Val("kept")});
        EXPECT_EQ(Call(self, "ini_read_string", {Val("player"), Val("motto"), Val("none")}).Text(),
                  "two\nlines");
        EXPECT_EQ(Call(self, "ini_read_string", {Val("player"), Val("a=b"), Val("none")}).Text(), "kept");
        EXPECT_EQ(Call(self, "ini_key_exists", {Val("player"), Val("motto")}).Real(), 1);
        EXPECT_EQ(Call(self, "ini_close").Text(), "[player]\r\nname=\"ann\"\r\n");
    });
    std::string file;
    ASSERT_TRUE(harness_->ReadSavedFile("prefs.ini", &file));
    EXPECT_EQ(file, "[player]\r\nname=\"ann\"\r\n");
    EXPECT_TRUE(harness_->ConsoleHas(
        "ini: [player] motto is kept for this session only: an ini file cannot hold its value"));
    EXPECT_TRUE(harness_->ConsoleHas(
        "ini: [player] a=b is kept for this session only: an ini file cannot hold its key"));
    // Opened again, the file holds what it could.
    InStep([](CInstance* self) {
        Call(self, "ini_open", {Val("prefs.ini")});
        EXPECT_EQ(Call(self, "ini_read_string", {Val("player"), Val("name"), Val("none")}).Text(), "ann");
        EXPECT_EQ(Call(self, "ini_read_string", {Val("player"), Val("motto"), Val("none")}).Text(), "none");
        Call(self, "ini_close");
    });
}

TEST_F(ShellValues, BrowserSizeFollowsTheWindowsClientArea) {
    double width = 0, height = 0;
    InStep([&](CInstance* self) {
        width = Builtin(self, "browser_width");
        height = Builtin(self, "browser_height");
        Call(self, "window_set_size", {Val(300), Val(200)});
    });
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    harness_->RunFrames(15);
    InStep([&](CInstance* self) {
        width = Builtin(self, "browser_width");
        height = Builtin(self, "browser_height");
    });
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
}

}  // namespace

}  // namespace e2e_shell_values
