// Makes runtime errors throw during a test and records what the thrown exception struct holds.
#pragma once

#include <string>
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/exception/exception.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"

struct RaisedError {
    std::string message;
    std::string longMessage;
    std::string script;
    int line = 0;
    std::vector<std::string> stack;
};

class RaiseCapture {
  public:
    RaiseCapture() : savedHooks_(g_ErrorHooks) {
        g_ErrorHooks.variableTablesExist = [] { return true; };
    }
    ~RaiseCapture() {
        g_ErrorHooks = savedHooks_;
    }
    RaiseCapture(const RaiseCapture&) = delete;
    RaiseCapture& operator=(const RaiseCapture&) = delete;

    // Runs f; returns true and fills last() when it raised.
    template <typename F>
    bool Raises(F&& f) {
        try {
            f();
        } catch (const KKZVLException& e) {
            Record(&e.value);
            return true;
        }
        return false;
    }
    // The message of the error f raises, or "<no error>".
    template <typename F>
    std::string MessageOf(F&& f) {
        return Raises(f) ? last.message : std::string("<no error>");
    }

    RaisedError last;

    // Reads the members of a caught exception struct into last; any other thrown value leaves it
    // as it was.
    void Record(const RValue* thrown) {
        if (!Exception_IsExceptionStruct(thrown)) return;
        KKObjectBase* ex = thrown->obj;
        auto text = [ex](const char* name) {
            RValue* cell = ex->FindMember(name);
            const char* t = cell ? RValue_StringText(cell) : nullptr;
            return std::string(t ? t : "");
        };
        RaisedError e;
        e.message = text("message");
        e.longMessage = text("longMessage");
        e.script = text("script");
        RValue* line = ex->FindMember("line");
        e.line = line ? RValue_ToInt32(line) : 0;
        RValue* trace = ex->FindMember("stacktrace");
        if (trace && RValue_Kind(trace) == VALUE_ARRAY && trace->arr)
            for (int32_t i = 0; i < trace->arr->length; ++i) {
                const char* entry = RValue_StringText(&trace->arr->items[i]);
                e.stack.emplace_back(entry ? entry : "");
            }
        last = e;
    }

  private:
    ErrorHooks savedHooks_;
};
