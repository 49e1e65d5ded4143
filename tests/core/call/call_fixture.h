// A clean runtime for gateway, script and exception tests: an empty collector, function table,
// script table and code table, with runtime errors thrown as KKZVLException.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runner/core/call/call.h"
#include "runner/core/compiled/frame.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "tests/core/error/raise_capture.h"

class CallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedErrorHooks_ = g_ErrorHooks;
        SuppressedErrorRaised = false;  // another suite may leave it set
        GC_FreeAllObjects();
        GC_Reset();
        root_ = new GCObjectContainer();
        GC_SetRootContainer(root_);
        Function_FreeTable();
        Script_Init();
        Code_FreeTable();
    }
    void TearDown() override {
        Script_Free();
        Code_FreeTable();
        Function_FreeTable();
        // The hooks reach objects of this test; other suites must not find them.
        g_ErrorHooks = savedErrorHooks_;
        g_NewExecution = true;
        g_GameDataCodeIndexCount = 0;
        CompiledLinkData_Init(nullptr);
        GC_PopWriteOwners(1 << 30);
        g_StackTraceHead = nullptr;
        GC_FreeAllObjects();
        KKObjectBase_FreeRecycledObjects();
        GC_Reset();
    }

    static RValue Real(double d) {
        RValue v = MakeReal(d);
        return v;
    }
    static RValue Undefined() {
        RValue v;
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    static std::string Text(const RValue* v) {
        TextCursor c;
        TextCursor_Init(&c, 8);
        RValue_AppendText(&c, v);
        std::string s = c.start;
        TextCursor_Free(&c);
        return s;
    }
    static std::string StringMember(KKObjectBase* obj, const char* name) {
        RValue* cell = obj->FindMember(name);
        return cell && RValue_StringText(cell) ? RValue_StringText(cell) : std::string("<none>");
    }

    GCObjectContainer* root_ = nullptr;
    ErrorHooks savedErrorHooks_;
};

// A compiled-code descriptor over a fixed list of functions, named as compiled scripts are.
struct FakeLink {
    explicit FakeLink(std::initializer_list<std::pair<const char*, CompiledFunction>> fns) {
        for (auto& f : fns) entries.push_back(CompiledFunctionEntry{f.first, f.second, nullptr});
        link.functions = entries.data();
        link.codeCount = static_cast<int32_t>(entries.size());
        CompiledLinkData_Init(&link);
    }
    ~FakeLink() { CompiledLinkData_Init(nullptr); }
    std::vector<CompiledFunctionEntry> entries;
    CompiledLinkData link{};
};

// A SCPT chunk image: the chunk at offset 8 (a file head before it), names after the records.
inline std::vector<uint8_t> ScriptChunkImage(const std::vector<std::pair<const char*, uint32_t>>& slots) {
    std::vector<uint8_t> image(8, 0);
    auto put = [&image](size_t at, uint32_t v) {
        if (image.size() < at + 4) image.resize(at + 4);
        std::memcpy(&image[at], &v, 4);
    };
    const size_t chunk = 8;
    put(chunk, static_cast<uint32_t>(slots.size()));
    size_t at = chunk + 4 + 4 * slots.size();
    std::vector<size_t> records(slots.size(), 0);
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i].first) continue;
        records[i] = at;
        put(chunk + 4 + 4 * i, static_cast<uint32_t>(at));
        put(at + 4, slots[i].second);
        at += 8;
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!records[i]) continue;
        put(records[i], static_cast<uint32_t>(image.size()));
        const char* name = slots[i].first;
        image.insert(image.end(), name, name + std::strlen(name) + 1);
    }
    return image;
}

inline bool LoadScripts(const std::vector<uint8_t>& image) {
    return Script_LoadChunk(image.data(), image.size(), 8, image.size() - 8);
}
