// A small world for the event tests: an object table built in memory, handlers whose code is a
// test function, a current room whose active list the test fills, and instances of the objects.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/code/code.h"
#include "runner/core/error/error.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/event/stages.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"

class EventWorld : public ::testing::Test {
  public:
    using Body = std::function<void(CInstance* self, CInstance* other)>;

    static EventWorld*& Current() {
        static EventWorld* world = nullptr;
        return world;
    }

    void SetUp() override {
        Current() = this;
        Object_FreeAll();
        Object_CreateTable();
        EventStages_ResetObjectLists();
        PendingRoomCode = kPendingRoomNone;
        SuppressErrors = false;
        SuppressedErrorRaised = false;
        event_type = 0;
        event_number = 0;
        event_object = -1;
        EventRecursionDepth = 0;
        g_InstanceWorldHooks = InstanceWorldHooks{};
        g_InstanceWorldHooks.currentRoomLists = [](CInstance** active, CInstance** deactivated) {
            EventWorld* w = Current();
            if (!w || !w->roomExists) return false;
            *active = w->roomHead;
            *deactivated = nullptr;
            return true;
        };
        g_EventRoomHooks = EventRoomHooks{};
        g_EventStageHooks = EventStageHooks{};
    }

    void TearDown() override {
        Object_FreeAll();
        EventStages_ResetObjectLists();
        g_InstanceWorldHooks = InstanceWorldHooks{};
        g_EventStageHooks = EventStageHooks{};
        PendingRoomCode = kPendingRoomNone;
        SuppressErrors = false;
        SuppressedErrorRaised = false;
        Current() = nullptr;
    }

    // An object with a parent index; objects are linked when Finish runs.
    CObject* AddObject(int32_t index, int32_t parent = -1, const char* name = nullptr) {
        CObject* o = new CObject(index);
        o->parentIndex = parent;
        o->SetName(name);
        g_ObjectTable->Insert(index, o);
        if (index + 1 > g_ObjectCount) g_ObjectCount = index + 1;
        return o;
    }

    // A handler of `object` for (type, subtype) running body; a null body gives a handler without code.
    CEvent* AddHandler(CObject* object, int32_t type, int32_t subtype, Body body = {}) {
        CEvent* e = Object_NewEvent(object->index);
        if (body) {
            bodies_.push_back(std::move(body));
            auto* entry = new CompiledFunctionEntry{
                "test", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&RunBody)), nullptr};
            entries_.emplace_back(entry);
            CCode* code = new CCode(static_cast<int32_t>(bodies_.size() - 1), 0);
            code->compiledEntry = entry;
            code->start = 0;
            codes_.push_back(code);
            e->code = code;
        }
        object->events.Insert(Event_MakeKey(type, subtype), e);
        return e;
    }

    void Finish() { Object_FinishLoad(); }

    // A handler that the caller gives away (a timeline's moment); its code is freed with the test.
    CEvent* LooseHandler(Body body) {
        CEvent* e = new CEvent(nullptr, -1);
        bodies_.push_back(std::move(body));
        auto* entry = new CompiledFunctionEntry{
            "test", reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&RunBody)), nullptr};
        entries_.emplace_back(entry);
        e->code = new CCode(static_cast<int32_t>(bodies_.size() - 1), 0);
        e->code->compiledEntry = entry;
        looseCodes_.emplace_back(e->code);
        return e;
    }

    // A new instance of the object, appended to the room's active list.
    CInstance* Spawn(int32_t objectIndex, float x = 0, float y = 0) {
        CInstance* inst = new CInstance(x, y, nextId_++, objectIndex, true);
        inst->instFlags |= InstanceFlags::Created;
        if (!roomHead) {
            roomHead = inst;
        } else {
            CInstance* t = roomHead;
            while (t->roomNext) t = t->roomNext;
            t->roomNext = inst;
            inst->roomPrev = t;
        }
        return inst;
    }

    bool roomExists = true;
    CInstance* roomHead = nullptr;

  private:
    static void RunBody(CInstance* self, CInstance* other, CCode* code, RValue*) {
        Current()->bodies_[static_cast<size_t>(code->codeIndex)](self, other);
    }

    std::vector<Body> bodies_;
    std::vector<std::unique_ptr<CompiledFunctionEntry>> entries_;
    std::vector<CCode*> codes_;
    std::vector<std::unique_ptr<CCode>> looseCodes_;
    int32_t nextId_ = 100000;
};
