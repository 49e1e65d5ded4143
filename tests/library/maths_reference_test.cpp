// Maths built-ins against an outside reference: the same functions evaluated by Python's math
// module at test time, compared to within a few units in the last place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "tests/library/maths_call.h"

namespace test_library_maths_reference {

namespace {

struct Case {
    const char* builtin;
    std::vector<double> args;
    const char* python;  // an expression over a, b
};

const Case kCases[] = {
    {"sin", {0.5}, "math.sin(a)"},
    {"cos", {2.0}, "math.cos(a)"},
    {"tan", {1.2}, "math.tan(a)"},
    // arcsin reads its argument in single precision.
    {"arcsin", {0.3}, "math.asin(struct.unpack('f', struct.pack('f', a))[0])"},
    {"arccos", {-0.7}, "math.acos(a)"},
    {"arctan", {3.0}, "math.atan(a)"},
    {"arctan2", {-2.0, 5.0}, "math.atan2(a, b)"},
    {"dsin", {30.0}, "math.sin(math.radians(a))"},
    {"dcos", {225.0}, "math.cos(math.radians(a))"},
    {"darctan2", {1.0, -1.0}, "math.degrees(math.atan2(a, b))"},
    {"degtorad", {123.0}, "math.radians(a)"},
    {"radtodeg", {2.5}, "math.degrees(a)"},
    {"sqrt", {2.0}, "math.sqrt(a)"},
    {"power", {1.7, 3.3}, "math.pow(a, b)"},
    {"exp", {1.25}, "math.exp(a)"},
    {"ln", {10.0}, "math.log(a)"},
    {"log2", {1000.0}, "math.log2(a)"},
    {"log10", {12345.0}, "math.log10(a)"},
    {"logn", {3.0, 81.0}, "math.log(b, a)"},
    // point_distance works in single precision.
    {"point_distance", {0.0, 0.0, 1.0, 2.0}, "struct.unpack('f', struct.pack('f', math.sqrt(5.0)))[0]"},
    {"floor", {-2.5}, "math.floor(a)"},
    {"ceil", {-2.5}, "math.ceil(a)"},
};

// Python's answers, one line per case; empty when no Python with math is on the machine.
std::vector<double> PythonAnswers() {
    // The arguments go over exactly, as hexadecimal floats.
    std::string program = "import math, struct\n";
    char line[256];
    for (const Case& c : kCases) {
        const double a = c.args[0], b = c.args.size() > 1 ? c.args[1] : 0.0;
        std::snprintf(line, sizeof line, "a = float.fromhex('%a'); b = float.fromhex('%a'); print(repr(float(%s)))\n",
                      a, b, c.python);
        program += line;
    }
    const std::string path = testing::TempDir() + "maths_reference.py";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return {};
    std::fputs(program.c_str(), f);
    std::fclose(f);
    FILE* p = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    if (!p) return {};
    std::vector<double> out;
    while (std::fgets(line, sizeof line, p)) out.push_back(std::strtod(line, nullptr));
    pclose(p);
    return out;
}

TEST(MathsReference, BuiltinsAgreeWithPythonsMathModule) {
    const std::vector<double> expected = PythonAnswers();
    if (expected.size() != std::size(kCases)) GTEST_SKIP() << "python3 is not available";
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        std::vector<RValue> args;
        for (double d : c.args) {
            RValue v = MakeReal(d);
            args.push_back(v);
        }
        RValue result;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        ASSERT_TRUE(MathsCall(result, c.builtin, static_cast<int32_t>(args.size()), args.data())) << c.builtin;
        const double got = RValue_ToReal(&result);
        EXPECT_NEAR(got, expected[i], 4 * std::nextafter(std::fabs(expected[i]), INFINITY) - 4 * std::fabs(expected[i]) +
                                          1e-15)
            << c.builtin;
    }
}

}  // namespace

}  // namespace test_library_maths_reference
