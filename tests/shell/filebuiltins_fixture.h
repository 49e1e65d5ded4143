// Calls file and ini built-ins by name against a private save area and program folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/builtins/ini_builtins.h"
#include "runner/shell/files/folders.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/ini/ini_file.h"
#include "runner/shell/support/csv.h"
#include "tests/core/error/raise_capture.h"
#include "tests/shell/files_fixture.h"

// One argument: a number or a text.
struct Arg {
    Arg(double r) : isText(false), real(r) {}
    Arg(int r) : isText(false), real(r) {}
    Arg(const char* t) : isText(true), text(t) {}
    Arg(const std::string& t) : isText(true), text(t) {}
    bool isText;
    double real = 0;
    std::string text;
};

class FileBuiltinsTest : public GameFilesTest {
  protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        // Another suite may have emptied the function table since the last registration.
        int32_t probe = -1;
        if (!Function_FindIdByName("file_text_open_read", &probe)) File_RegisterBuiltins();
        File_ResetTables();
        Ini_Reset();
    }
    void TearDown() override {
        File_ResetTables();
        Ini_Reset();
        Csv_SetHooks(CsvHooks{});
        FreeValue(&result_);
        GameFilesTest::TearDown();
    }

    std::string Bundle() const { return root.Sub("bundle/"); }

    const RValue& Call(const char* name, std::vector<Arg> in = {}) {
        std::vector<RValue> args(in.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < in.size(); ++i) {
            args[i].flags = 0;
            if (in[i].isText)
                RValue_InitString(&args[i], in[i].text.c_str());
            else
                ConstructValueReal(&args[i], in[i].real);
            pointers.push_back(&args[i]);
        }
        int32_t id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        struct Release {
            std::vector<RValue>& a;
            ~Release() {
                for (RValue& v : a) FreeValue(&v);
            }
        } release{args};
        Function_CallByIndex(nullptr, nullptr, result_, static_cast<int32_t>(args.size()), id,
                             pointers.data());
        return result_;
    }
    double Real(const char* name, std::vector<Arg> in = {}) {
        const RValue& r = Call(name, std::move(in));
        EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_REAL)) << name;
        return r.real;
    }
    std::string Text(const char* name, std::vector<Arg> in = {}) {
        const RValue& r = Call(name, std::move(in));
        const char* t = RValue_StringText(&r);
        EXPECT_NE(t, nullptr) << name;
        return t ? t : "";
    }
    // The message of the runtime error the call raises, or "<no error>".
    std::string ErrorOf(const char* name, std::vector<Arg> in = {}) {
        return raise.MessageOf([&] { Call(name, in); });
    }

    RaiseCapture raise;
    ConsoleCapture console{kCatchMain | kCatchDebug};

  private:
    RValue result_{};
};
