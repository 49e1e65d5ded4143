// The rollback state stream: a headerless little-endian encoding of script values, of the structs,
// methods, arrays and animation curves they reach (shared objects and cycles written once), and of
// the managed instances of a saved frame. RollbackStateWriter writes it; RollbackRefMap reads it back
// into live values. RollbackStream_Check walks a stream without building anything, so a damaged
// stream is refused before a load changes the game.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runner/core/value/value.h"
#include "runner/net/rollback/byte_stream.h"

class CInstance;
class KKObjectBase;

// The reference header in front of every array and non-instance object body.
enum class ReferenceKind : uint8_t {
    New = 0,
    BackReference = 1,
    Owner = 2,
    NewWithoutId = 3,
};

class RollbackStateWriter {
  public:
    // With a non-empty list, references to instances are written as their position in it.
    explicit RollbackStateWriter(const std::vector<CInstance*>& instances);

    bool WriteValue(RollbackByteWriter& buffer, KKObjectBase* owner, const RValue* value);
    bool WriteObject(RollbackByteWriter& buffer, KKObjectBase* owner, const RValue* value);
    // True when the header says all (Owner, BackReference); false when the body must follow.
    bool WriteReference(RollbackByteWriter& buffer, KKObjectBase* owner, const void* identity);
    bool WriteMembers(RollbackByteWriter& buffer, KKObjectBase* owner, KKObjectBase* object, int32_t* count);
    bool WriteCurveChannel(RollbackByteWriter& buffer, KKObjectBase* owner, KKObjectBase* channel);
    bool WriteCurvePoint(RollbackByteWriter& buffer, KKObjectBase* owner, KKObjectBase* point);
    bool WriteInstance(RollbackByteWriter& buffer, CInstance* instance);

  private:
    // Writes the member count placeholder and the members, and patches the count.
    bool WriteCountedMembers(RollbackByteWriter& buffer, KKObjectBase* owner, KKObjectBase* object);

    int32_t nextRefId_ = 0;
    std::unordered_map<const void*, int32_t> identities_;
    std::map<int32_t, int32_t> instancePositions_;
};

class RollbackRefMap {
  public:
    // With a non-empty list, instance positions read are mapped back to these ids.
    explicit RollbackRefMap(const std::vector<int32_t>& instanceIds);
    ~RollbackRefMap();
    RollbackRefMap(const RollbackRefMap&) = delete;
    RollbackRefMap& operator=(const RollbackRefMap&) = delete;

    // The value must be an initialised value; its old content is released.
    bool ReadValue(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container, RValue* value);
    bool ReadObject(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container, RValue* value);
    bool ReadReference(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container, RValue* value,
                       int32_t objectKind);
    KKObjectBase* CreateObject(RValue* value, int32_t objectKind, KKObjectBase* container);
    bool ReadMember(RollbackByteReader& buffer, CInstance* owner, KKObjectBase* container);
    void ReadCurve(RollbackByteReader& buffer, KKObjectBase* curve);
    void ReadCurveChannel(RollbackByteReader& buffer, KKObjectBase* channel);
    void ReadCurvePoint(RollbackByteReader& buffer, KKObjectBase* point);
    bool ReadInstance(RollbackByteReader& buffer, CInstance* instance, bool applyObjectIndex,
                      bool joinObjectLists = true);
    // Fills the references to instances that did not exist yet when they were read.
    void ResolvePendingInstances();

  private:
    // A reference to an instance not there yet: the container and the member id or element index
    // that receives it, never a pointer into storage that may move before resolution.
    struct PendingInstanceRef {
        KKObjectBase* container;  // the struct or instance, the array holder, or the method
        int32_t slot;             // member variable id, element index, or -1 for a method's bound self
        int32_t id;
        int32_t objectIndex;
        bool inArray;
    };
    bool ReadArray(RollbackByteReader& buffer, CInstance* owner, RValue* value);
    // Where the value being read will be stored, for a pending reference.
    struct Destination {
        KKObjectBase* container = nullptr;
        int32_t slot = 0;
        bool inArray = false;
        bool known = false;
    };

    std::vector<int32_t> instanceIds_;
    std::unordered_map<int32_t, KKObjectBase*> refIds_;
    std::vector<PendingInstanceRef> pending_;
    Destination destination_;
};

// Walks `count` instance records (or one value with `value` true) without building anything: false
// when a field runs past the end, a kind or header is unknown, a back-reference names no earlier
// object, or a position falls outside an instance list of `listLength` entries (0: no mapping).
bool RollbackStream_CheckValue(RollbackByteReader& buffer, int32_t listLength);
bool RollbackStream_CheckInstances(RollbackByteReader& buffer, int32_t count, int32_t listLength);

// Sanity bound on counts and lengths read from a stream (elements, members, channels, points).
constexpr int32_t kRollbackMaxCount = 1 << 24;
