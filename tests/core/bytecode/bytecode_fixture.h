// A clean runtime for bytecode tests: code objects over bytecode assembled from the text form, with
// the names it uses bound as the loader binds them, runtime errors thrown, and the machine installed.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "runner/core/bytecode/vm.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "tests/core/bytecode/bytecode_text.h"
#include "tests/core/call/call_fixture.h"
#include "tools/zvpack/lib/bytecode_asm.h"

class BytecodeTest : public CallTest {
  protected:
    void SetUp() override {
        CallTest::SetUp();
        raise_ = std::make_unique<RaiseCapture>();
        Variable_InitNameTables(0, 64);
        g_VMHooks.stringTable = [](uint32_t index) -> const char* {
            return index < current_->strings_.size() ? current_->strings_[index].c_str() : nullptr;
        };
        current_ = this;
    }
    void TearDown() override {
        codes_.clear();
        Variable_FreeNameTables();
        g_VMHooks.stringTable = nullptr;
        raise_.reset();
        current_ = nullptr;
        CallTest::TearDown();
    }

    // Limits of the names the tests bind.
    VMLimits Limits() const {
        return VM_RuntimeLimits(static_cast<uint32_t>(strings_.size()));
    }

    // Assembles text and binds its names: functions by Function_FindIdByName, variables by
    // Variable_FindOrAddInstanceVar. The bytes live as long as the test.
    std::vector<uint8_t>* Assemble(const std::string& text) {
        BytecodeAssembly a;
        std::string why;
        EXPECT_TRUE(Zvpack_AssembleBytecode(text, &strings_, &a, &why)) << why;
        for (const auto& [name, at] : a.functionRefs) {
            int32_t id = -1;
            EXPECT_TRUE(Function_FindIdByName(name.c_str(), &id)) << name;
            std::memcpy(a.bytecode.data() + at, &id, 4);
        }
        for (const auto& [name, at] : a.variableRefs) {
            const int32_t id = Variable_FindOrAddInstanceVar(name.c_str());
            uint32_t word;
            std::memcpy(&word, a.bytecode.data() + at, 4);
            word = (word & 0xF8000000u) | (static_cast<uint32_t>(id) & 0x07FFFFFFu);
            std::memcpy(a.bytecode.data() + at, &word, 4);
        }
        bytes_.push_back(std::move(a.bytecode));
        return &bytes_.back();
    }

    // A code object over assembled text, checked by the reader first.
    CCode* Code(const std::string& text, int32_t locals = 4, int32_t arguments = 0, const char* name = "bc") {
        std::vector<uint8_t>* bytes = Assemble(text);
        std::string why;
        EXPECT_TRUE(VM_VerifyBytecode(bytes->data(), static_cast<uint32_t>(bytes->size()), 0, Limits(), &why))
            << why;
        auto code = std::make_unique<CCode>(-1, 0);
        code->codeBuffer =
            new VMBuffer(static_cast<int32_t>(bytes->size()), locals, arguments, bytes->data());
        code->localsCount = locals;
        code->argumentCount = arguments;
        code->name = name;
        codes_.push_back(std::move(code));
        return codes_.back().get();
    }

    // Makes a table of scripts named name0, name1, ... whose code is the given text.
    void Scripts(const std::vector<std::pair<std::string, std::pair<std::string, int32_t>>>& scripts) {
        names_.clear();
        std::vector<std::pair<const char*, uint32_t>> slots;
        for (const auto& s : scripts) names_.push_back(s.first);
        for (size_t i = 0; i < scripts.size(); ++i)
            slots.push_back({names_[i].c_str(), static_cast<uint32_t>(i)});
        scriptImage_ = ScriptChunkImage(slots);
        ASSERT_TRUE(LoadScripts(scriptImage_));
        // Calls name scripts: the table exists before their code is assembled.
        for (size_t i = 0; i < scripts.size(); ++i) {
            CCode* code = Code(scripts[i].second.first, 4, scripts[i].second.second, names_[i].c_str());
            // The script owns its code object from now on.
            for (auto it = codes_.begin(); it != codes_.end(); ++it)
                if (it->get() == code) {
                    it->release();
                    codes_.erase(it);
                    break;
                }
            Script_GetRecord(static_cast<int32_t>(i))->code = code;
        }
    }

    // Runs code and answers its result (undefined when it returns none).
    RValue Run(CCode* code, std::vector<RValue> args = {}, KKObjectBase* self = nullptr) {
        RValue result = Undefined();
        CInstance* s = self ? Object_AsSelf(self) : nullptr;
        // The caller's arguments are released also when the code raises.
        struct Release {
            std::vector<RValue>& values;
            ~Release() {
                for (RValue& a : values) FreeValueIfCounted(&a);
            }
        } release{args};
        VM_Execute(code, s, s, &result, nullptr, static_cast<int32_t>(args.size()),
                   args.empty() ? nullptr : args.data());
        return result;
    }
    // The text form of what code returns, or "error: <message>" when it raises.
    std::string Outcome(CCode* code, std::vector<RValue> args = {}, KKObjectBase* self = nullptr) {
        try {
            RValue r = Run(code, std::move(args), self);
            std::string text = Describe(&r);
            FreeValueIfCounted(&r);
            return text;
        } catch (const KKZVLException& e) {
            raise_->Record(&e.value);
            return "error: " + raise_->last.message;
        }
    }
    // Kind and text of a value: "real 3", "int32 -1", "string ab".
    static std::string Describe(const RValue* v) {
        const char* kind = "?";
        switch (RValue_Kind(v)) {
            case VALUE_REAL:
                kind = "real";
                break;
            case VALUE_STRING:
                kind = "string";
                break;
            case VALUE_INT32:
                kind = "int32";
                break;
            case VALUE_INT64:
                kind = "int64";
                break;
            case VALUE_BOOL:
                kind = "bool";
                break;
            case VALUE_UNDEFINED:
                return "undefined";
            case VALUE_ARRAY:
                kind = "array";
                break;
            case VALUE_OBJECT:
                kind = "struct";
                break;
            default:
                break;
        }
        return std::string(kind) + " " + Text(v);
    }
    static RValue Str(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitString(&v, text);
        return v;
    }
    static RValue I32(int32_t i) {
        RValue v;
        v.flags = 0;
        v.bits = 0;
        v.i32 = i;
        v.kind = VALUE_INT32;
        return v;
    }
    static RValue I64(int64_t i) {
        RValue v = MakeInt64(i);
        return v;
    }
    static RValue Bool(bool b) {
        RValue v = MakeBool(b ? 1 : 0);
        return v;
    }

    std::unique_ptr<RaiseCapture> raise_;
    std::vector<std::string> strings_;
    std::deque<std::vector<uint8_t>> bytes_;
    std::vector<std::unique_ptr<CCode>> codes_;
    std::vector<std::string> names_;
    std::vector<uint8_t> scriptImage_;
    static inline BytecodeTest* current_ = nullptr;
};
