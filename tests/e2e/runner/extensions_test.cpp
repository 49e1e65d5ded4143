// Extension packages in a running game: a data file whose EXTN chunk names a native library shipped
// beside it; the probe's handler reads the package's options, calls its functions as compiled code
// does, and defines and calls library functions with external_define and external_call.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/shell/platform/random.h"
#include "tests/e2e/build_paths.h"
#include "tests/e2e/ds_probe.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"
#include "tests/shell/local_http_server.h"
#include "tools/zvpack/lib/extn.h"

namespace e2e_extensions {

namespace {

const CompiledFunctionTable& kTable = StepProbe_Table();

void WritePackages(DataFileWriter& w) {
    ExtensionPackageInfo p;
    p.folderName = "native";
    p.name = "native_package";
    p.version = "2.0.1";
    ExtensionFileInfo f;
    f.fileName = "native.so";
    f.initName = "native_on_init";
    f.functions = {{.name = "native_add", .externalName = "tl_add", .id = 0, .argTypes = {2, 2}},
                   {.name = "native_on_init", .externalName = "tl_on_init", .id = 1, .argTypes = {}},
                   {.name = "native_init_calls", .externalName = "tl_init_calls", .id = 2, .argTypes = {}},
                   {.name = "native_table_size", .externalName = "tl_table_size", .id = 3, .argTypes = {}},
                   {.name = "native_make_map", .externalName = "tl_make_map", .id = 4, .argTypes = {1}}};
    p.files = {f};
    p.options = {{"speed", "12.5", 1}, {"title", "Native", 2}, {"enabled", "True", 0}};
    Zvpack_WriteEXTN(w, {p});
}

class Extensions : public StepProbeTest {
  protected:
    void SetUp() override {
        ProbeGameSetup setup;
        setup.displayName = "e2e extensions";
        setup.moreChunks = WritePackages;
        E2EOptions options = ProbeGameOptions(kTable, setup);
        options.files["native.so"] = E2E_NativeLibraryBytes();
        // The first listed library that exists gets the pre-graphics call.
        options.files["options.ini"] =
            "[native]\nPreGraphicsInitFile=absent.so|native.so\nPreGraphicsInitArg=early words\n";
        harness_ = std::make_unique<E2EHarness>(options);
        ASSERT_TRUE(harness_->Start());
    }
};

// Calls extension function `name` the way compiled code does: by its id through the gateway.
Val CallExtension(CInstance* self, const char* name, std::vector<Val> args) {
    int32_t id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    EXPECT_GE(id, kFunctionIdExtensionBase) << name;
    std::vector<RValue*> pointers;
    for (Val& a : args) pointers.push_back(&a.v);
    Val result;
    Extension_CallByIndex(self, self, result.v, static_cast<int32_t>(pointers.size()), id, pointers.data());
    return result;
}

TEST_F(Extensions, PackageOptionsReachScripts) {
    InStep([](CInstance* self) {
        EXPECT_EQ(Call(self, "extension_exists", {Val("native_package")}).Real(), 1);
        EXPECT_EQ(Call(self, "extension_exists", {Val("missing")}).Real(), 0);
        EXPECT_EQ(Call(self, "extension_get_version", {Val("native_package")}).Text(), "2.0.1");
        EXPECT_EQ(Call(self, "extension_get_version", {Val("missing")}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(Call(self, "extension_get_option_count", {Val("native_package")}).Real(), 3);
        EXPECT_EQ(Call(self, "extension_get_option_value", {Val("native_package"), Val("speed")}).Real(),
                  12.5);
        EXPECT_EQ(Call(self, "extension_get_option_value", {Val("native_package"), Val("title")}).Text(),
                  "Native");
        EXPECT_EQ(Call(self, "extension_get_option_value", {Val("missing"), Val("x")}).Kind(),
                  VALUE_UNDEFINED);
        Val names = Call(self, "extension_get_option_names", {Val("native_package")});
        ASSERT_EQ(names.Kind(), VALUE_ARRAY);
        ASSERT_EQ(names.v.arr->length, 3);
        EXPECT_STREQ(RValue_StringText(&names.v.arr->items[2]), "enabled");
        Val options = Call(self, "extension_get_options", {Val("native_package")});
        ASSERT_EQ(options.Kind(), VALUE_OBJECT);
        RValue* enabled = options.v.obj->FindMember("enabled");
        ASSERT_NE(enabled, nullptr);
        EXPECT_EQ(RValue_Kind(enabled), VALUE_BOOL);
        EXPECT_EQ(RValue_ToReal(enabled), 1);
        EXPECT_EQ(RValue_ToReal(options.v.obj->FindMember("speed")), 12.5);
        EXPECT_EQ(ErrorOf([&] { Call(self, "extension_exists"); }),
                  "extension_exists() - requires one argument to be passed in");
        EXPECT_EQ(ErrorOf([&] { Call(self, "extension_get_option_value", {Val("native_package")}); }),
                  "extension_get_option_value() - requires two arguments to be passed in");
    });
}

TEST_F(Extensions, PackageFunctionsAreCalledFromCompiledCode) {
    InStep([](CInstance* self) {
        EXPECT_EQ(CallExtension(self, "native_add", {Val(3), Val(4.5)}).Real(), 7.5);
        // The initialisation function ran once at game start; the library got the 800-byte table.
        EXPECT_EQ(CallExtension(self, "native_init_calls", {}).Real(), 1);
        EXPECT_EQ(CallExtension(self, "native_table_size", {}).Real(), 800);
        // A map made by the library through the table is a ds_map scripts read.
        const Val map = CallExtension(self, "native_make_map", {Val("seven")});
        ASSERT_GE(map.Real(), 0);
        EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("seven")}).Real(), 7);
        EXPECT_EQ(Call(self, "ds_map_find_value", {map, Val("name")}).Text(), "lib");
    });
}

TEST_F(Extensions, ExternalDefineAndCallInTheProgramFolderOnly) {
    InStep([](CInstance* self) {
        const Val concat = Call(self, "external_define",
                                {Val("native.so"), Val("tl_concat"), Val(0), Val(1), Val(2), Val(1), Val(1)});
        ASSERT_GE(concat.Real(), 0);
        EXPECT_EQ(Call(self, "external_call", {concat, Val("ab"), Val("cd")}).Text(), "abcd");
        EXPECT_EQ(Call(self, "external_call", {Val(-1)}).Real(), -1);
        const Val early = Call(self, "external_define",
                               {Val("native.so"), Val("tl_pregraphics_argument"), Val(0), Val(1), Val(0)});
        EXPECT_EQ(Call(self, "external_call", {early}).Text(), "early words");
        const Val add = Call(self, "external_define",
                             {Val("native.so"), Val("tl_add"), Val(0), Val(0), Val(2), Val(0), Val(0)});
        EXPECT_EQ(Call(self, "external_call", {add, Val(1), Val(2)}).Real(), 3);
        Call(self, "external_free", {Val("native.so")});
        EXPECT_EQ(Call(self, "external_call", {add, Val(1), Val(2)}).Real(), 0);

        EXPECT_EQ(
            ErrorOf([&] {
                Call(
                    self, "external_define",
                    {Val("/usr/lib/x86_64-linux-gnu/libm.so.6"), Val("cos"), Val(0), Val(0), Val(1), Val(0)});
            }),
            "external_define() - library \"/usr/lib/x86_64-linux-gnu/libm.so.6\" is outside the program "
            "folder: native libraries load only from there");
        EXPECT_EQ(ErrorOf([&] {
                      Call(self, "external_define",
                           {Val("native.so"), Val("tl_add"), Val(0), Val(0), Val(5), Val(0), Val(1), Val(0),
                            Val(0), Val(0)});
                  }),
                  "DLL functions with more than 4 arguments cannot have string arguments");
        std::vector<Val> tooMany = {Val("native.so"), Val("tl_add"), Val(0), Val(0), Val(17)};
        for (int i = 0; i < 17; ++i) tooMany.push_back(Val(0));
        EXPECT_EQ(ErrorOf([&] { Call(self, "external_define", tooMany); }),
                  "DLL functions can have at most 16 arguments");
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "external_define", {Val("native.so"), Val("tl_add"), Val(0), Val(0), Val(2)});
            }),
            "Wrong number of arguments to external_define()");
        EXPECT_EQ(
            ErrorOf([&] {
                Call(self, "external_define", {Val("native.so"), Val("tl_none"), Val(0), Val(0), Val(0)});
            }),
            "Error defining an external function.");
    });
}

}  // namespace

namespace {

// A damaged EXTN chunk ends the load with a message naming the damage, in the header pass: before
// the window is made.
TEST(ExtensionsDamaged, ChunkFailsTheLoad) {
    ProbeGameSetup setup;
    setup.displayName = "e2e damaged extensions";
    setup.moreChunks = [](DataFileWriter& w) { w.Chunk("EXTN").U32(1000); };
    E2EHarness harness(ProbeGameOptions(kTable, setup));
    EXPECT_FALSE(harness.Start());
    EXPECT_TRUE(harness.ConsoleHas("EXTN chunk damaged: count beyond the chunk"));
    EXPECT_FALSE(harness.ConsoleHas("CreateWindowEx"));
}

}  // namespace

namespace {

// The first two numbers of the runner's generator seen by a game that never seeds, started on a
// data file with `packages` packages (no files, so no library is loaded).
std::vector<uint32_t> FirstDraws(int packages) {
    ProbeGameSetup setup;
    setup.displayName = "e2e extension draws";
    setup.moreChunks = [packages](DataFileWriter& w) {
        std::vector<std::optional<ExtensionPackageInfo>> list;
        for (int i = 0; i < packages; ++i) {
            ExtensionPackageInfo p;
            p.folderName = "pkg";
            p.name = "package_" + std::to_string(i);
            list.push_back(p);
        }
        Zvpack_WriteEXTN(w, list);
    };
    Random_SetSeed(0);  // as a fresh runner starts
    E2EHarness harness(ProbeGameOptions(kTable, setup));
    std::vector<uint32_t> draws;
    if (!harness.Start()) return draws;
    EXPECT_TRUE(StepProbe_Run(harness, [&](CInstance*) {
        draws.push_back(Random_Next());
        draws.push_back(Random_Next());
        draws.push_back(Random_Next());
    }));
    return draws;
}

// Each package made by the loader draws its "temp%d" folder number from the runner's generator, so
// an unseeded game carrying packages starts its sequence that many numbers on.
TEST(ExtensionsFolderNames, EachPackageDrawsFromTheRunnersGenerator) {
    const std::vector<uint32_t> none = FirstDraws(0);
    const std::vector<uint32_t> two = FirstDraws(2);
    ASSERT_EQ(none.size(), 3u);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0], none[2]);
}

}  // namespace

namespace {

// With -ext the package's functions are defined but never called: results stay at 0.
TEST(ExtensionsSwitchedOff, ExtSwitchLeavesResultsAtZero) {
    ProbeGameSetup setup;
    setup.displayName = "e2e extensions off";
    setup.moreChunks = WritePackages;
    E2EOptions options = ProbeGameOptions(kTable, setup);
    options.files["native.so"] = E2E_NativeLibraryBytes();
    options.arguments = {"-ext"};
    E2EHarness harness(options);
    ASSERT_TRUE(harness.Start());
    EXPECT_TRUE(StepProbe_Run(harness, [](CInstance* self) {
        const Val sum = CallExtension(self, "native_add", {Val(3), Val(4)});
        EXPECT_EQ(sum.Kind(), VALUE_REAL);
        EXPECT_EQ(sum.Real(), 0);
    }));
}

}  // namespace

TEST_F(Extensions, LibrariesMakeHttpRequestsThroughTheRunner) {
    LocalHttpServer server;
    const std::string url = server.Url("/hello");
    Val get, status, body;
    InStep([&](CInstance* self) {
        get = Call(self, "external_define",
                   {Val("native.so"), Val("tl_http_get"), Val(0), Val(0), Val(1), Val(1)});
        status =
            Call(self, "external_define", {Val("native.so"), Val("tl_http_status"), Val(0), Val(0), Val(0)});
        body = Call(self, "external_define", {Val("native.so"), Val("tl_http_body"), Val(0), Val(1), Val(0)});
        EXPECT_EQ(Call(self, "external_call", {get, Val(url.c_str())}).Real(), 0);
    });
    double answer = -1;
    // The request runs on a thread: on a busy machine 600 unpaced frames pass before it is served.
    ASSERT_TRUE(harness_->RunUntil(
        [&] {
            InStep([&](CInstance* self) { answer = Call(self, "external_call", {status}).Real(); });
            return answer >= 0;
        },
        200000));
    EXPECT_EQ(answer, 200);
    InStep([&](CInstance* self) { EXPECT_EQ(Call(self, "external_call", {body}).Text(), "hello"); });
}

// A library's thread writing into a buffer waits for the frame to end: the frame holds the lock
// the buffer entries take, so scripts never see a buffer change under them mid-frame.
TEST_F(Extensions, ALibraryThreadWritesABufferOnlyBetweenFrames) {
    Val buffer, write, state, join;
    int stateInFrame = -1;
    InStep([&](CInstance* self) {
        buffer = Call(self, "buffer_create", {Val(16), Val(0), Val(1)});
        write = Call(self, "external_define",
                     {Val("native.so"), Val("tl_buffer_write_async"), Val(0), Val(0), Val(1), Val(0)});
        state = Call(self, "external_define",
                     {Val("native.so"), Val("tl_buffer_write_state"), Val(0), Val(0), Val(0)});
        join = Call(self, "external_define",
                    {Val("native.so"), Val("tl_buffer_write_join"), Val(0), Val(0), Val(0)});
        ASSERT_EQ(Call(self, "external_call", {write, buffer}).Real(), 0);
        // Ample time for an unguarded write to land; a guarded one cannot while this frame runs.
        for (int i = 0; i < 200000 && stateInFrame != 2; ++i) {
            stateInFrame = static_cast<int>(Call(self, "external_call", {state}).Real());
            std::this_thread::yield();
        }
        EXPECT_EQ(Call(self, "buffer_peek", {buffer, Val(0), Val(1)}).Real(), 0);
    });
    EXPECT_EQ(stateInFrame, 1);
    // Between frames the write goes through.
    Val written;
    ASSERT_TRUE(harness_->RunScript("external_call", nullptr, {join.v}, &written.v));
    EXPECT_EQ(written.Real(), 2);
    InStep([&](CInstance* self) {
        EXPECT_EQ(Call(self, "buffer_peek", {buffer, Val(0), Val(1)}).Real(), 'z');
        EXPECT_EQ(Call(self, "buffer_peek", {buffer, Val(1), Val(1)}).Real(), 'v');
    });
}


namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A pre-graphics list that names no library there is reported on the debug console's file, not on
// the main console's.
TEST(ExtensionsPreGraphics, AListOfNoLibraryIsReportedOnTheDebugConsole) {
    ProbeGameSetup setup;
    setup.displayName = "e2e pre-graphics";
    E2EOptions options = ProbeGameOptions(kTable, setup);
    options.files["options.ini"] = "[native]\nPreGraphicsInitFile=absent.so|gone.so\n";
    E2EHarness harness(options);
    const std::string output = harness.GameFolder() + "/main.txt";
    const std::string debug = harness.GameFolder() + "/debug.txt";
    harness.Arguments().insert(harness.Arguments().end(), {"-output", output, "-debugoutput", debug});
    ASSERT_TRUE(harness.Start());
    EXPECT_EQ(harness.RunFrames(1), 1);
    const std::string line = "Failed to initialized extension, tried files: absent.so|gone.so.";
    EXPECT_NE(FileText(debug).find(line), std::string::npos) << FileText(debug);
    EXPECT_EQ(FileText(output).find(line), std::string::npos) << FileText(output);
}

}  // namespace

}  // namespace e2e_extensions
