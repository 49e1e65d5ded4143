// Native extension functions: every call form through a package built into the test program, a
// library the tests build loaded from the program folder, the definition limits, libraries outside
// the program folder refused, failed loads explained, and the runner interface the library receives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/extension/native_call.h"
#include "runner/core/value/value.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/extension/runner_interface.h"
#include "runner/shell/datafile/game_data.h"
#include "tools/zvpack/lib/extn.h"
#include "runner/core/extension/extension_chunk.h"
#include "tests/core/console_lines.h"

namespace test_extension_extension_native {

namespace fs = std::filesystem;

namespace {

// ---- every call form, through a built-in package -----------------------------------------------

// What the last probe received: per argument, a number or a text.
struct Received {
    std::vector<std::string> args;
};
Received g_received;
std::string g_textResult;

void Note(double d) {
    char line[32];
    std::snprintf(line, sizeof line, "%g", d);
    g_received.args.push_back(line);
}
void Note(const char* text) {
    g_received.args.push_back(text ? std::string("'") + text + "'" : "null");
}

template <typename R, typename... A>
R Probe(A... args) {
    g_received = {};
    (Note(args), ...);
    if constexpr (std::is_same_v<R, double>) {
        return 1000 + static_cast<double>(sizeof...(A));
    } else {
        g_textResult = "text" + std::to_string(sizeof...(A));
        return g_textResult.c_str();
    }
}

template <bool IsText>
using Arg = std::conditional_t<IsText, const char*, double>;

template <typename R, uint32_t Mask, size_t... I>
void* ProbeFor(std::index_sequence<I...>) {
    return reinterpret_cast<void*>(&Probe<R, Arg<((Mask >> I) & 1u) != 0>...>);
}

struct FormEntry {
    std::string name;
    int32_t n;
    uint32_t mask;
    bool text;
};
std::vector<FormEntry> g_forms;
std::vector<std::string> g_formNames;
std::vector<ExtensionBuiltinSymbol> g_formSymbols;

template <typename R, size_t N, uint32_t Mask>
void AddForm() {
    const bool text = std::is_same_v<R, const char*>;
    g_forms.push_back({"form_" + std::to_string(N) + "_" + std::to_string(Mask) + (text ? "_t" : "_n"),
                       static_cast<int32_t>(N), Mask, text});
    g_formSymbols.push_back({nullptr, ProbeFor<R, Mask>(std::make_index_sequence<N>{})});
}

template <typename R, size_t N, size_t... M>
void AddMixed(std::index_sequence<M...>) {
    (AddForm<R, N, static_cast<uint32_t>(M)>(), ...);
}
template <typename R, size_t... K>
void AddMany(std::index_sequence<K...>) {
    (AddForm<R, K + 5, 0>(), ...);
}
template <typename R>
void AddAll() {
    AddMixed<R, 0>(std::make_index_sequence<1>{});
    AddMixed<R, 1>(std::make_index_sequence<2>{});
    AddMixed<R, 2>(std::make_index_sequence<4>{});
    AddMixed<R, 3>(std::make_index_sequence<8>{});
    AddMixed<R, 4>(std::make_index_sequence<16>{});
    AddMany<R>(std::make_index_sequence<12>{});
}

void RegisterForms() {
    if (!g_forms.empty()) return;
    AddAll<double>();
    AddAll<const char*>();
    for (size_t i = 0; i < g_forms.size(); ++i) g_formSymbols[i].name = g_forms[i].name.c_str();
    Extension_RegisterBuiltinPackage("forms.so", g_formSymbols.data(), g_formSymbols.size());
}

RValue Real(double d) {
    RValue v{};
    v.kind = VALUE_REAL;
    v.real = d;
    return v;
}
RValue String(const char* text) {
    RValue v{};
    RValue_InitString(&v, text);
    return v;
}

struct Values {
    std::vector<RValue> v;
    ~Values() {
        for (RValue& x : v) FreeValueIfCounted(&x);
    }
};

class NativeCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("zv_ext_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        fs::copy_file(ZV_TEST_NATIVE_LIBRARY, folder_ / "native.so", fs::copy_options::overwrite_existing);
        SaveArea_Reset();
        LoadSave_SetGameFilePath((folder_ / "game.win").c_str());
        RegisterForms();
    }
    void TearDown() override {
        Extension_Shutdown();
        SaveArea_Reset();
        fs::remove_all(folder_);
    }
    // Defines name in library with the argument types (1 text) and calls it.
    RValue DefineAndCall(const char* library, const char* name, std::vector<int32_t> types, bool returnsText,
                         std::vector<RValue> args, int32_t* index = nullptr) {
        const int32_t id = Extension_DefineFunctionInLibrary(
            library, name, 0, static_cast<int32_t>(types.size()), types.data(), returnsText);
        if (index) *index = id;
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        Extension_CallNative(nullptr, nullptr, id, static_cast<int32_t>(args.size()), args.data(), &result);
        for (RValue& a : args) FreeValueIfCounted(&a);
        return result;
    }
    fs::path folder_;
};

std::string Text(const RValue& v) {
    const char* t = RValue_StringText(&v);
    return t ? t : "";
}

TEST_F(NativeCalls, EveryCallFormPassesItsArgumentsAndResult) {
    ASSERT_EQ(g_forms.size(), 86u);
    for (const FormEntry& form : g_forms) {
        std::vector<int32_t> types;
        std::vector<RValue> args;
        std::vector<std::string> expected;
        for (int32_t i = 0; i < form.n; ++i) {
            const bool text = (form.mask >> i) & 1u;
            types.push_back(text ? 1 : 0);
            if (text) {
                const std::string t = "a" + std::to_string(i);
                args.push_back(String(t.c_str()));
                expected.push_back("'" + t + "'");
            } else {
                args.push_back(Real(i + 0.5));
                char line[32];
                std::snprintf(line, sizeof line, "%g", i + 0.5);
                expected.push_back(line);
            }
        }
        g_received = {};
        RValue result = DefineAndCall("forms.so", form.name.c_str(), types, form.text, std::move(args));
        EXPECT_EQ(g_received.args, expected) << form.name;
        if (form.text) {
            EXPECT_EQ(Text(result), "text" + std::to_string(form.n)) << form.name;
        } else {
            ASSERT_EQ(RValue_Kind(&result), VALUE_REAL) << form.name;
            EXPECT_EQ(result.real, 1000 + form.n) << form.name;
        }
        FreeValueIfCounted(&result);
    }
}

TEST_F(NativeCalls, ArgumentsOfTheOtherKindArriveAsZeroOrNull) {
    RValue r = DefineAndCall("forms.so", "form_2_2_n", {0, 1}, false, {String("s"), Real(3)});
    EXPECT_EQ(g_received.args, (std::vector<std::string>{"0", "null"}));
    EXPECT_EQ(r.real, 1002);
    // The wrong number of arguments calls nothing and answers the real 0.
    g_received.args = {"untouched"};
    r = DefineAndCall("forms.so", "form_2_0_n", {0, 0}, false, {Real(1), Real(2), Real(3)});
    EXPECT_EQ(g_received.args, (std::vector<std::string>{"untouched"}));
    EXPECT_EQ(RValue_Kind(&r), VALUE_REAL);
    EXPECT_EQ(r.real, 0);
}

// A function found under its decorated name ("_%s@%d") with five or more arguments answers a null
// text as a string record without text; with fewer, or found under its plain name, as no record.
const char* NullText5(double, double, double, double, double) {
    return nullptr;
}
const char* NullText1(double) {
    return nullptr;
}

TEST_F(NativeCalls, ANullTextResultOfADecoratedFunctionWithFiveArgumentsIsARecordWithoutText) {
    static const ExtensionBuiltinSymbol symbols[] = {
        {"_null5@40", reinterpret_cast<void*>(&NullText5)},
        {"_null1@8", reinterpret_cast<void*>(&NullText1)},
        {"plain5", reinterpret_cast<void*>(&NullText5)},
    };
    Extension_RegisterBuiltinPackage("nulls.so", symbols, std::size(symbols));
    struct Case {
        const char* name;
        int32_t n;
        bool record;
    } cases[] = {{"null5", 5, true}, {"null1", 1, false}, {"plain5", 5, false}};
    for (const Case& c : cases) {
        RValue r = DefineAndCall("nulls.so", c.name, std::vector<int32_t>(static_cast<size_t>(c.n), 0), true,
                                 std::vector<RValue>(static_cast<size_t>(c.n), Real(1)));
        EXPECT_EQ(RValue_Kind(&r), VALUE_STRING) << c.name;
        if (c.record) {
            ASSERT_NE(r.str, nullptr) << c.name;
            EXPECT_EQ(r.str->text, nullptr) << c.name;
        } else {
            EXPECT_EQ(r.str, nullptr) << c.name;
        }
        FreeValueIfCounted(&r);
    }
}

TEST_F(NativeCalls, DefinitionLimitsAndReuse) {
    ConsoleCapture console(kCatchMain | kCatchDebug);
    std::vector<int32_t> numbers(17, 0);
    EXPECT_EQ(Extension_DefineFunctionInLibrary("forms.so", "form_16_0_n", 0, 17, numbers.data(), false), -1);
    EXPECT_NE(console.text.find(
                  "ERROR :: Extension function form_16_0_n has too many parameters (limit 16) - has 17"),
              std::string::npos);
    const int32_t oneText[5] = {0, 1, 0, 0, 0};
    EXPECT_EQ(Extension_DefineFunctionInLibrary("forms.so", "form_5_0_n", 0, 5, oneText, false), -1);
    EXPECT_NE(console.text.find("has more than 4 parameters and they are not all numbers"),
              std::string::npos);
    EXPECT_EQ(Extension_DefineFunctionInLibrary("forms.so", "no_such", 0, 2, oneText, false), -1);
    EXPECT_NE(
        console.text.find("Could not find function \"no_such\" in \"forms.so\" with argument types [0, 1]."),
        std::string::npos);

    const int32_t none[2] = {0, 0};
    const int32_t first = Extension_DefineFunctionInLibrary("forms.so", "form_2_0_n", 0, 2, none, false);
    ASSERT_GE(first, 0);
    // A second definition keeps the record and takes the new count and types.
    EXPECT_EQ(Extension_DefineFunctionInLibrary("forms.so", "form_2_0_n", 0, 1, oneText + 1, true), first);
    EXPECT_EQ(Extension_GetNativeFunction(first)->argCount, 1);
    EXPECT_EQ(Extension_GetNativeFunction(first)->argFlags[0], 1);
    EXPECT_TRUE(Extension_GetNativeFunction(first)->returnsText);
    EXPECT_EQ(Extension_GetNativeFunction(9999), nullptr);
}

TEST_F(NativeCalls, LibraryOfTheProgramFolderIsCalledAndFreed) {
    RValue r = DefineAndCall("native.so", "tl_answer", {}, false, {});
    EXPECT_EQ(r.real, 42);
    r = DefineAndCall("native.so", "tl_add", {0, 0}, false, {Real(2.25), Real(4)});
    EXPECT_EQ(r.real, 6.25);
    r = DefineAndCall("native.so", "tl_length", {1}, false, {String("héllo")});
    EXPECT_EQ(r.real, 6);
    r = DefineAndCall("native.so", "tl_concat", {1, 1}, true, {String("ab"), String("cd")});
    EXPECT_EQ(Text(r), "abcd");
    FreeValueIfCounted(&r);
    r = DefineAndCall("native.so", "tl_describe", {0, 1}, true, {Real(1.5), String("x")});
    EXPECT_EQ(Text(r), "1.5:x");
    FreeValueIfCounted(&r);
    std::vector<RValue> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(Real(1));
    r = DefineAndCall("native.so", "tl_weighted16", std::vector<int32_t>(16, 0), false, sixteen);
    EXPECT_EQ(r.real, 136);
    // A null text result is a string value without a record.
    r = DefineAndCall("native.so", "tl_nothing", {}, true, {});
    EXPECT_EQ(RValue_Kind(&r), VALUE_STRING);
    EXPECT_EQ(r.str, nullptr);
    // A definition whose name holds "RegisterCallbacks" hands over the four callbacks at once.
    DefineAndCall("native.so", "tl_RegisterCallbacks", {}, false, {});
    r = DefineAndCall("native.so", "tl_registered", {}, false, {});
    EXPECT_EQ(r.real, 1);

    int32_t add = -1;
    DefineAndCall("native.so", "tl_add", {0, 0}, false, {Real(1), Real(1)}, &add);
    Extension_FreeLibraryByPath("native.so");
    RValue after{};
    RValue args[2] = {Real(1), Real(1)};
    Extension_CallNative(nullptr, nullptr, add, 2, args, &after);
    EXPECT_EQ(RValue_Kind(&after), VALUE_REAL);
    EXPECT_EQ(after.real, 0);
    // Defined again, the library is loaded afresh.
    r = DefineAndCall("native.so", "tl_add", {0, 0}, false, {Real(1), Real(1)});
    EXPECT_EQ(r.real, 2);
}

// The packages of a data file: their libraries are loaded by the preparation, which hands each the
// runner interface table, and their functions are called by id.
TEST_F(NativeCalls, PreparedPackagesGetTheRunnerInterfaceAndAreCalledById) {
    ExtensionPackageInfo p;
    p.folderName = "native";
    p.name = "native_package";
    p.version = "2.0.1";
    ExtensionFileInfo f;
    f.fileName = "native.so";
    f.functions = {{.name = "native_add", .externalName = "tl_add", .id = 0, .argTypes = {2, 2}},
                   {.name = "native_table_size", .externalName = "tl_table_size", .id = 1, .argTypes = {}},
                   {.name = "native_b64", .externalName = "tl_base64_fits", .id = 2, .argTypes = {2}},
                   {.name = "native_version",
                    .externalName = "tl_version_of",
                    .id = 4,
                    .returnType = 1,
                    .argTypes = {1}},
                   {.name = "native_builtin", .externalName = "tl_builtin", .id = 5, .argTypes = {}},
                   {.name = "native_missing", .externalName = "tl_not_there", .id = 6, .argTypes = {}}};
    p.files = {f};
    DataFileWriter w;
    Zvpack_WriteEXTN(w, {p});
    const std::vector<uint8_t> file = w.Build();
    const size_t body = w.PayloadOffset("EXTN");
    uint32_t length = 0;
    std::memcpy(&length, file.data() + body - 4, 4);
    std::string error;
    ConsoleCapture console(kCatchMain | kCatchDebug);
    ASSERT_TRUE(Extension_LoadChunk(file.data(), file.size(), body, length, &error)) << error;
    Extension_Prepare();
    EXPECT_NE(console.text.find("Could not find function \"tl_not_there\""), std::string::npos);

    auto call = [](int32_t id, std::vector<RValue> args) {
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        EXPECT_TRUE(Extension_CallById(nullptr, nullptr, 500000 + id, static_cast<int32_t>(args.size()),
                                       args.data(), &result));
        for (RValue& a : args) FreeValueIfCounted(&a);
        return result;
    };
    EXPECT_EQ(call(0, {Real(3), Real(4)}).real, 7);
    EXPECT_EQ(call(1, {}).real, 800);
    // The Base64 entry refuses a destination that cannot hold the text.
    EXPECT_EQ(call(2, {Real(3)}).real, 0);
    EXPECT_EQ(call(2, {Real(12)}).real, 1);
    RValue version = call(4, {String("native_package")});
    EXPECT_EQ(Text(version), "2.0.1");
    FreeValueIfCounted(&version);
    RValue unknown = call(4, {String("nope")});
    EXPECT_EQ(Text(unknown), "undefined");
    FreeValueIfCounted(&unknown);
    // The built-in signature takes any number of arguments and writes the result itself.
    RValue builtin = call(5, {String("first"), Real(2), Real(3)});
    EXPECT_EQ(Text(builtin), "builtin 3 first");
    FreeValueIfCounted(&builtin);
    EXPECT_EQ(Extension_GetNativeFunction(Extension_NativeIndexOf(5))->callKind, kExtensionCallBuiltin);
    // A function whose symbol is missing has no native index but is still defined: calls give 0.
    EXPECT_EQ(Extension_NativeIndexOf(6), -1);
    EXPECT_EQ(Extension_KindOf(6), 0);
    EXPECT_EQ(call(6, {}).real, 0);
    // Ids without a function, and ids beyond the tables.
    EXPECT_EQ(Extension_KindOf(3), -1);
    RValue none{};
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 500003, 0, nullptr, &none));
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 500099, 0, nullptr, &none));
    EXPECT_FALSE(Extension_CallById(nullptr, nullptr, 499999, 0, nullptr, &none));
}

// A game file may name its library by another platform's file name: the library of the same base
// name is loaded, and freeing the given name releases it.
TEST_F(NativeCalls, LibraryFoundUnderItsBaseNameIsFreedByTheGivenName) {
    int32_t index = -1, direct = -1;
    RValue r = DefineAndCall("native.dll", "tl_answer", {}, false, {}, &index);
    EXPECT_EQ(r.real, 42);
    EXPECT_EQ(Extension_GetNativeFunction(index)->path, (folder_ / "native.dll").string());
    // The same library under its own name shares the loaded library.
    r = DefineAndCall("native.so", "tl_answer", {}, false, {}, &direct);
    EXPECT_EQ(r.real, 42);
    Extension_FreeLibraryByPath("native.dll");
    for (int32_t freed : {index, direct}) {
        RValue after{};
        Extension_CallNative(nullptr, nullptr, freed, 0, nullptr, &after);
        EXPECT_EQ(after.real, 0);
    }
    r = DefineAndCall("native.dll", "tl_answer", {}, false, {});
    EXPECT_EQ(r.real, 42);
}

// The table a library receives: every entry filled, and the entries whose answers the library relies
// on.
TEST_F(NativeCalls, RunnerInterfaceTableIsWhole) {
    KKRunnerInterface table;
    RunnerInterface_Fill(&table);
    void* entries[100];
    std::memcpy(entries, &table, sizeof entries);
    for (int i = 0; i < 100; ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i;

    char out[16];
    EXPECT_FALSE(table.Extension_Base64Encode("abc", 3, out, 3));
    EXPECT_FALSE(table.Extension_Base64Encode("abc", 3, out, 7));
    EXPECT_TRUE(table.Extension_Base64Encode("abc", 3, out, 8));
    EXPECT_STREQ(out, "YWJj");
    RValue undefined{};
    undefined.kind = VALUE_UNDEFINED;
    EXPECT_EQ(table.Array_GetLengthOrMinusOne(&undefined), -1);
    RValue array{};
    const double reals[3] = {1, 2, 3};
    table.RValue_MakeRealArrayFrom(&array, 3, reals);
    EXPECT_EQ(table.Array_GetLengthOrMinusOne(&array), 3);
    EXPECT_EQ(table.ValueAsReal(&array.arr->items[2]), 3);
    table.RValue_MakeRealArrayFrom(&array, 0, reals);
    EXPECT_EQ(table.Array_GetLengthOrMinusOne(&array), 0);
    table.RValue_SetUndefined(&array);
    const uint32_t saved = g_GameData.header.windowFlags;
    g_GameData.header.windowFlags = 0x10000;
    EXPECT_EQ(table.Game_GetOptionFlag16(), 1);
    g_GameData.header.windowFlags = ~0x10000u;
    EXPECT_EQ(table.Game_GetOptionFlag16(), 0);
    g_GameData.header.windowFlags = saved;
    // A library widens the allow lists for what it needs; a covered path adds no second entry.
    const std::string elsewhere = (folder_.parent_path() / "elsewhere").string();
    const auto listed = [](FileAllowList& list) {
        int n = 0;
        for (FileAllowListEntry* e = list.head; e; e = e->next) ++n;
        return n;
    };
    FileAccess_ClearList(&BundleReadList);
    FileAccess_ClearList(&SaveWriteList);
    EXPECT_FALSE(table.Extension_IsReadDirectoryAllowed((elsewhere + "/x").c_str()));
    EXPECT_TRUE(table.Extension_AllowReadDirectory(elsewhere.c_str()));
    EXPECT_TRUE(table.Extension_IsReadDirectoryAllowed((elsewhere + "/x").c_str()));
    EXPECT_TRUE(table.Extension_AllowReadDirectory((elsewhere + "/x").c_str()));
    EXPECT_TRUE(table.Extension_AllowReadFile((elsewhere + "/x/f.txt").c_str()));
    EXPECT_EQ(listed(BundleReadList), 1);
    EXPECT_FALSE(table.Extension_IsWritePathAllowed(elsewhere.c_str()));
    EXPECT_TRUE(table.Extension_AllowWriteFile(elsewhere.c_str()));
    EXPECT_TRUE(table.Extension_IsWritePathAllowed(elsewhere.c_str()));
    EXPECT_TRUE(table.Extension_AllowWriteFile(elsewhere.c_str()));
    EXPECT_EQ(listed(SaveWriteList), 1);
    table.FileAccess_AddAllowedPath((elsewhere + "2").c_str(), true);
    EXPECT_TRUE(table.Extension_IsReadDirectoryAllowed((elsewhere + "2/y").c_str()));
    FileAccess_ClearList(&BundleReadList);
    FileAccess_ClearList(&SaveWriteList);
    // Attributes: bit 0 for a folder, every bit above the low byte for a missing path, the
    // reparse-point bit for a link.
    EXPECT_EQ(table.File_GetAttributesUtf8(folder_.c_str()), 1u);
    EXPECT_EQ(table.File_GetAttributesUtf8((folder_ / "native.so").c_str()), 0u);
    EXPECT_EQ(table.File_GetAttributesUtf8((folder_ / "missing").c_str()), 0xFFFFFF00u);
    std::filesystem::create_directory_symlink(folder_, folder_ / "link_to_folder");
    EXPECT_EQ(table.File_GetAttributesUtf8((folder_ / "link_to_folder").c_str()), 0x401u);
    // A mutex made, taken and left through the table.
    void* mutex = table.Extension_MutexCreate("lib");
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(table.Extension_MutexLock(mutex));
    table.Extension_MutexUnlock(mutex);
    table.Extension_MutexDestroy(mutex);
    table.Extension_MutexDestroy(nullptr);
}

TEST_F(NativeCalls, NativeCallsSwitchedOffLeaveZero) {
    g_ExtensionNativeCalls = false;
    RValue r = DefineAndCall("native.so", "tl_answer", {}, false, {});
    g_ExtensionNativeCalls = true;
    EXPECT_EQ(r.real, 0);
}

TEST_F(NativeCalls, LibrariesOutsideTheProgramFolderAreRefused) {
    ConsoleCapture console(kCatchMain | kCatchDebug);
    const fs::path outside = folder_.parent_path() / ("zv_outside_" + std::to_string(getpid()) + ".so");
    fs::copy_file(ZV_TEST_NATIVE_LIBRARY, outside, fs::copy_options::overwrite_existing);
    const std::string relative = "../" + outside.filename().string();
    for (const std::string& name : {outside.string(), relative}) {
        EXPECT_FALSE(Extension_LibraryAllowed(name.c_str())) << name;
        char path[1024];
        EXPECT_EQ(Extension_LoadLibrary(name.c_str(), path, sizeof path), nullptr) << name;
    }
    EXPECT_NE(console.text.find("refused: libraries load only from the program folder"), std::string::npos);
    // A bare name is looked for in the program folder only, never on the system's search path.
    char path[1024];
    EXPECT_EQ(Extension_LoadLibrary("libm.so.6", path, sizeof path), nullptr);
    EXPECT_EQ(std::string(path), (folder_ / "libm.so.6").string());
    EXPECT_NE(console.text.find("File doesn't exist."), std::string::npos);
    // A link inside the folder that leads out is refused as well.
    fs::create_symlink(outside, folder_ / "link.so");
    EXPECT_FALSE(Extension_LibraryAllowed("link.so"));
    // The save area is not a place libraries load from.
    EXPECT_TRUE(Extension_LibraryAllowed("native.so"));
    EXPECT_TRUE(Extension_LibraryAllowed((folder_ / "native.so").c_str()));
    EXPECT_TRUE(Extension_LibraryAllowed("forms.so"));
    fs::remove(outside);
}

TEST_F(NativeCalls, FailedLoadsAreExplained) {
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    };
    std::string pe(128, '\0');
    pe[0] = 'M', pe[1] = 'Z';
    write("windows.dll", pe);
    write("empty.so", "");
    write("small.so", "tiny");
    std::string elf32(128, '\0');
    const char elfHead[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
    std::memcpy(elf32.data(), elfHead, sizeof elfHead);
    elf32[18] = 3;  // x86
    write("x86.so", elf32);
    fs::create_directory(folder_ / "dir.so");
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"missing.so", "File doesn't exist."},
        {"dir.so", "Path points to a directory, not a file."},
        {"empty.so", "The file is empty."},
        {"small.so", "The file is too small to be a valid shared library."},
        {"windows.dll",
         "The file is not a valid shared library (expected a 0x464c457f signature, got 0x00005a4d). Looks "
         "like a "
         "Windows binary (PE)."},
        {"x86.so", "Machine type mismatch - library is type 3 (x86/I386), game is type 62 (x86-64)."},
    };
    for (const auto& c : cases) {
        ConsoleCapture console(kCatchMain | kCatchDebug);
        EXPECT_EQ(Extension_InspectLibraryFile((folder_ / c.name).c_str()), c.expected) << c.name;
        char path[1024];
        EXPECT_EQ(Extension_LoadLibrary(c.name, path, sizeof path), nullptr);
        EXPECT_NE(console.text.find("dlopen(\"" + (folder_ / c.name).string() + "\") failed"),
                  std::string::npos)
            << console.text;
        EXPECT_NE(console.text.find(c.expected), std::string::npos) << console.text;
    }
    EXPECT_EQ(Extension_InspectLibraryFile((folder_ / "native.so").c_str()), "");
    EXPECT_STREQ(Extension_MachineTypeName(183), "ARM64");
    EXPECT_STREQ(Extension_MachineTypeName(9999), "Unknown");
}

}  // namespace

}  // namespace test_extension_extension_native
