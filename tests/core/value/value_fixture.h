// Common set-up for value tests: a known copy-on-write state and helpers to make values.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runner/core/call/call.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/collected.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "tests/core/error/raise_capture.h"

// `levels` arrays, each the only item of the one around it, with the real 1 innermost.
inline RValue NestedArrays(int levels) {
    RValue v = MakeReal(1);
    for (int i = 0; i < levels; ++i) {
        RValue outer = MakeUnset();
        Array_SetElementInValue(&outer, &v, nullptr, 0);
        FreeValueIfCounted(&v);
        v = outer;
    }
    return v;
}

class ValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedSwitch_ = g_ArrayCopyOnWrite;
        savedOwner_ = g_CurrentArrayOwner;
        g_ArrayCopyOnWrite = true;
        g_CurrentArrayOwner = 0;
        g_ArrayIndexError = {};
    }
    void TearDown() override {
        g_ArrayCopyOnWrite = savedSwitch_;
        g_CurrentArrayOwner = savedOwner_;
        GC_PopWriteOwners(1 << 30);
    }

    static RValue Real(double d) {
        RValue v = MakeReal(d);
        return v;
    }
    static RValue Str(const char* text) {
        RValue v;
        v.flags = 0;
        RValue_InitString(&v, text);
        return v;
    }
    static RValue Unset() {
        RValue v = MakeUnset();
        return v;
    }
    static RValue Of(uint32_t kind, uint64_t bits = 0) {
        RValue v;
        v.bits = bits;
        v.flags = 0;
        v.kind = kind;
        return v;
    }
    // A new struct whose member `name` is a method over the built-in.
    static RValue StructWithMethod(const char* name, BuiltinFunction method) {
        RValue v = Unset();
        Object_NewPlain(&v);
        v.obj->AddObject(name, Call_MakeFunctionObject(method, name, 0), 0);
        return v;
    }
    static std::string Text(const RValue& v) {
        struct Cursor {
            Cursor() { TextCursor_Init(&c, 4); }
            ~Cursor() { TextCursor_Free(&c); }
            TextCursor c;
        } cursor;
        RValue_AppendText(&cursor.c, &v);
        return cursor.c.start;
    }

    RaiseCapture errors;

  private:
    bool savedSwitch_ = true;
    int64_t savedOwner_ = 0;
};
