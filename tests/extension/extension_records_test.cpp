// Extension packages as zvpack writes them into the EXTN chunk and the runner reads them back: the
// records, the lookups by name, option values, and damaged chunks refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runner/core/extension/extension_chunk.h"
#include "runner/core/extension/extension_class.h"
#include "runner/core/value/value.h"
#include "runner/shell/extension/extension_main.h"
#include "tools/zvpack/lib/extn.h"

namespace test_extension_extension_records {

namespace {

struct BuiltChunk {
    std::vector<uint8_t> file;
    size_t body = 0;
    size_t length = 0;
};

BuiltChunk Build(const std::vector<std::optional<ExtensionPackageInfo>>& packages) {
    DataFileWriter w;
    Zvpack_WriteEXTN(w, packages);
    BuiltChunk out;
    out.file = w.Build();
    out.body = w.PayloadOffset("EXTN");
    std::memcpy(&out.length, out.file.data() + out.body - 4, 4);
    return out;
}

bool Load(const BuiltChunk& c, std::string* error = nullptr) {
    std::string ignored;
    return Extension_LoadChunk(c.file.data(), c.file.size(), c.body, c.length, error ? error : &ignored);
}

ExtensionPackageInfo Package(const std::string& name) {
    ExtensionPackageInfo p;
    p.folderName = name + "_folder";
    p.name = name;
    p.version = "1.2.3";
    p.fourthText = "kept";
    ExtensionFileInfo f;
    f.fileName = name + ".so";
    f.initName = name + "_init";
    f.finalName = name + "_final";
    f.kind = 1;
    ExtensionFunctionInfo shared;
    shared.name = "shared_name";
    shared.externalName = name + "_shared";
    shared.id = name == "first" ? 3 : 7;
    shared.returnType = 1;
    shared.argTypes = {1, 2};
    f.functions = {shared};
    p.files = {f};
    return p;
}

std::string Text(const RValue& v) {
    const char* t = RValue_StringText(&v);
    return t ? t : "";
}

class ExtensionRecords : public ::testing::Test {
  protected:
    void TearDown() override { Extension_FreePackages(); }
};

TEST_F(ExtensionRecords, ChunkRoundTripsEveryField) {
    ExtensionPackageInfo p = Package("first");
    ExtensionFunctionInfo wide;
    wide.name = "wide";
    wide.externalName = "wide_native";
    wide.id = 4;
    wide.kind = 11;
    for (int i = 0; i < 18; ++i) wide.argTypes.push_back(i % 2 ? 1 : 2);
    p.files[0]->functions.push_back(wide);
    p.files.push_back(std::nullopt);
    p.options = {{"flag", "True", 0}, {"speed", "12.5", 1}, {"title", "hello", 2}};
    ASSERT_TRUE(Load(Build({std::nullopt, p})));

    ASSERT_EQ(ExtensionPackageTable.count, 2);
    EXPECT_EQ(Extension_PackageAt(0), nullptr);
    const CExtensionPackage* pkg = Extension_PackageAt(1);
    ASSERT_NE(pkg, nullptr);
    EXPECT_STREQ(pkg->GetFolderName(), "first_folder");
    EXPECT_STREQ(pkg->GetName(), "first");
    EXPECT_STREQ(pkg->GetVersion(), "1.2.3");
    EXPECT_STREQ(pkg->GetFourthText(), "kept");
    ASSERT_EQ(pkg->GetFileCount(), 2);
    const CExtensionFile* file = pkg->GetFile(0);
    EXPECT_STREQ(file->GetFileName(), "first.so");
    EXPECT_STREQ(file->GetInitName(), "first_init");
    EXPECT_STREQ(file->GetFinalName(), "first_final");
    EXPECT_EQ(file->GetKind(), 1);
    // The skipped file slot keeps a record in its initial state.
    EXPECT_EQ(pkg->GetFile(1)->GetFileName(), nullptr);
    EXPECT_EQ(pkg->GetFile(2), nullptr);
    ASSERT_EQ(file->GetFunctionCount(), 2);
    const CExtensionFunction* f = file->GetFunction(1);
    EXPECT_STREQ(f->GetName(), "wide");
    EXPECT_STREQ(f->GetExternalName(), "wide_native");
    EXPECT_EQ(f->GetId(), 4);
    EXPECT_EQ(f->GetKind(), 11);
    EXPECT_EQ(f->GetArgCount(), 18);
    EXPECT_EQ(f->GetArgType(1), 1);
    EXPECT_EQ(f->GetArgType(15), 1);
    // Types past the sixteenth are dropped: those positions read as numbers.
    EXPECT_EQ(f->GetArgType(17), 2);
    EXPECT_EQ(f->GetArgType(-1), 2);
    ASSERT_EQ(pkg->GetOptionCount(), 3);
    EXPECT_STREQ(pkg->GetOption(2)->GetName(), "title");
    EXPECT_STREQ(pkg->GetOption(2)->GetValue(), "aGVsbG8=");
    EXPECT_EQ(pkg->GetOption(1)->GetKind(), 1);
}

TEST_F(ExtensionRecords, LookupsTakeTheFirstMatchAndSkipEmptySlots) {
    ASSERT_TRUE(Load(Build({Package("first"), std::nullopt, Package("second")})));
    EXPECT_EQ(Extension_FindPackageIndex("second"), 2);
    EXPECT_EQ(Extension_FindPackageIndex("Second"), -1);
    EXPECT_EQ(Extension_FindPackageIndex(nullptr), -1);
    EXPECT_EQ(Extension_FindFunctionId("shared_name"), 3);
    EXPECT_EQ(Extension_FindFunctionId("missing"), -1);
    EXPECT_EQ(Extension_PackageAt(2)->FindFunction("shared_name")->GetId(), 7);
    EXPECT_EQ(Extension_PackageAt(2)->FindOption("none"), nullptr);
}

TEST_F(ExtensionRecords, OptionValuesDecodeByKind) {
    ExtensionPackageInfo p = Package("opts");
    p.options = {{"on", "True", 0}, {"lower", "true", 0}, {"trail", "True ", 0}, {"n", "12.5x", 1},
                 {"nan", "abc", 1}, {"text", "héllo", 2}, {"odd", "zz", 7}};
    ASSERT_TRUE(Load(Build({p})));
    struct Case {
        const char* option;
        uint32_t kind;
        double real;
        const char* text;
    } cases[] = {
        {"on", VALUE_BOOL, 1, nullptr},       {"lower", VALUE_BOOL, 0, nullptr},
        {"trail", VALUE_BOOL, 0, nullptr},    {"n", VALUE_REAL, 12.5, nullptr},
        {"nan", VALUE_REAL, 0, nullptr},      {"text", VALUE_STRING, 0, "héllo"},
        {"odd", VALUE_UNDEFINED, 0, nullptr}, {"absent", VALUE_UNDEFINED, 0, nullptr},
    };
    for (const Case& c : cases) {
        RValue v{};
        v.kind = VALUE_UNDEFINED;
        Extension_GetOptionValue(0, c.option, &v);
        EXPECT_EQ(RValue_Kind(&v), c.kind) << c.option;
        if (c.kind == VALUE_BOOL) {
            EXPECT_EQ(v.i64 != 0, c.real != 0) << c.option;
        } else if (c.kind == VALUE_REAL) {
            EXPECT_EQ(v.real, c.real) << c.option;
        } else if (c.text) {
            EXPECT_EQ(Text(v), c.text);
        }
        FreeValueIfCounted(&v);
    }

    RValue v{};
    v.kind = VALUE_UNDEFINED;
    Extension_GetVersionValue(0, &v);
    EXPECT_EQ(Text(v), "1.2.3");
    Extension_GetOptionCount(0, &v);
    EXPECT_EQ(v.real, 7);
    for (int32_t bad : {-1, 1}) {
        Extension_GetVersionValue(bad, &v);
        EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
        Extension_GetOptionCount(bad, &v);
        EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
        Extension_GetOptionValue(bad, "on", &v);
        EXPECT_EQ(RValue_Kind(&v), VALUE_UNDEFINED);
    }
}

TEST_F(ExtensionRecords, RecordCountsResizeAndResetKeepsAFolderName) {
    CExtensionPackage package;
    package.SetName("p");
    package.SetFileCount(3);
    package.GetFile(2)->SetFunctionCount(2);
    EXPECT_EQ(package.GetFile(2)->GetFunction(1)->GetArgCount(), -1);
    EXPECT_EQ(package.GetFile(2)->GetFunction(1)->GetReturnType(), 2);
    package.SetFileCount(-4);
    EXPECT_EQ(package.GetFileCount(), 0);
    package.SetOptionCount(2);
    package.Reset();
    EXPECT_EQ(package.GetOptionCount(), 0);
    EXPECT_EQ(package.GetName(), nullptr);
    EXPECT_EQ(std::strncmp(package.GetFolderName(), "temp", 4), 0);
}

// Each damage is refused with a message and leaves no package behind.
TEST_F(ExtensionRecords, DamagedChunksAreRefusedWhole) {
    const BuiltChunk good = Build({Package("first"), Package("second")});
    auto word = [](BuiltChunk& c, size_t at, uint32_t v) { std::memcpy(c.file.data() + at, &v, 4); };
    uint32_t firstPackage = 0;
    std::memcpy(&firstPackage, good.file.data() + good.body + 4, 4);
    uint32_t fileList = 0;
    std::memcpy(&fileList, good.file.data() + firstPackage + 16, 4);
    uint32_t fileRecord = 0;
    std::memcpy(&fileRecord, good.file.data() + fileList + 4, 4);
    uint32_t functionRecord = 0;
    std::memcpy(&functionRecord, good.file.data() + fileRecord + 20, 4);

    struct Damage {
        const char* what;
        std::function<void(BuiltChunk&)> apply;
    } damages[] = {
        {"package count beyond the chunk", [&](BuiltChunk& c) { word(c, c.body, 1000000); }},
        {"package offset outside the chunk", [&](BuiltChunk& c) { word(c, c.body + 4, 8); }},
        {"file count beyond the chunk", [&](BuiltChunk& c) { word(c, fileList, 0x7FFFFFFF); }},
        {"function offset past the end",
         [&](BuiltChunk& c) { word(c, fileRecord + 20, uint32_t(c.body + c.length)); }},
        {"text reference outside the file",
         [&](BuiltChunk& c) { word(c, firstPackage + 4, uint32_t(c.file.size() + 10)); }},
        {"function id beyond the tables", [&](BuiltChunk& c) { word(c, functionRecord + 4, 0x7FFFFFF0); }},
        {"argument count beyond the chunk", [&](BuiltChunk& c) { word(c, functionRecord + 20, 0x40000000); }},
        {"chunk cut short", [&](BuiltChunk& c) { c.length = 12; }},
    };
    for (const Damage& d : damages) {
        BuiltChunk c = good;
        d.apply(c);
        std::string error;
        EXPECT_FALSE(Load(c, &error)) << d.what;
        EXPECT_NE(error.find("EXTN chunk damaged"), std::string::npos) << d.what << ": " << error;
        EXPECT_EQ(ExtensionPackageTable.count, 0) << d.what;
        EXPECT_EQ(Extension_FindPackageIndex("first"), -1) << d.what;
    }
    EXPECT_TRUE(Load(good));
    EXPECT_EQ(ExtensionPackageTable.count, 2);
}

// The refusal names what failed and the file offset of the word it was read from; the first
// failure is the one told.
TEST_F(ExtensionRecords, ARefusalSaysWhereTheChunkFailed) {
    BuiltChunk c = Build({Package("first"), Package("second")});
    uint32_t firstPackage = 0;
    std::memcpy(&firstPackage, c.file.data() + c.body + 4, 4);
    const auto outside = static_cast<uint32_t>(c.file.size() + 10);
    std::memcpy(c.file.data() + firstPackage + 4, &outside, 4);
    std::memcpy(c.file.data() + firstPackage + 8, &outside, 4);
    std::string error;
    EXPECT_FALSE(Load(c, &error));
    EXPECT_EQ(error,
              "EXTN chunk damaged: text outside the file at file offset " + std::to_string(firstPackage + 4));

    BuiltChunk counted = Build({Package("first")});
    const uint32_t tooMany = 1000000;
    std::memcpy(counted.file.data() + counted.body, &tooMany, 4);
    EXPECT_FALSE(Load(counted, &error));
    EXPECT_EQ(error,
              "EXTN chunk damaged: count beyond the chunk at file offset " + std::to_string(counted.body));
}

}  // namespace

}  // namespace test_extension_extension_records
