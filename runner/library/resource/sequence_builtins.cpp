// The sequence built-ins: sequences made, found, tested and destroyed, the objects a sequence
// places, a playing instance shown in place of an object, and new keyframes, key data and tracks
// for sequences built at run time.
#include <vector>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/library/resource/asset_lookup.h"
#include "runner/library/resource/resource_builtins.h"
#include "runner/objects/object/object_table.h"
#include "runner/sequences/sequence.h"

namespace {

// The sequence the argument names that the table still holds; a struct of a destroyed sequence
// names none.
CSequence* HeldSequence(RValue* args, int32_t i) {
    CSequence* seq = Sequence_FromValue(args, i);
    return SequenceManager::HasSequence(seq) ? seq : nullptr;
}

void F_SequenceCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1);
    CSequence* seq = SequenceManager::CreateSequence();
    if (!seq) return Error_Raise("sequence_create() - could not create new sequence");
    Asset_ResultObject(result, seq);
}

void F_SequenceDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 1) return Error_Raise("sequence_destroy() - requires a sequence ID or object");
    CSequence* seq = HeldSequence(args, 0);
    if (!seq) return Error_Raise("sequence_destroy() - specified sequence not valid");
    if (seq->fromGameData)
        return Error_Raise("sequence_destroy() - can't delete a sequence created in the IDE");
    SequenceManager::DestroySequence(seq);
}

void F_SequenceExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 1) return Error_Raise("sequence_exists() - requires a sequence ID or struct");
    bool exists = false;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        KKObjectBase* object = args[0].obj;
        exists = object && object->objectKind == OBJECT_KIND_SEQUENCE && SequenceManager::HasSequence(object);
    } else {
        exists = Sequence_Exists(
            Arg_GetRef(args, 0, REFTYPE_SEQUENCE, SequenceManager::Capacity(), nullptr, true, true));
    }
    Arg_ResultReal(result, exists ? 1 : 0);
}

void F_SequenceGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 1) return Error_Raise("sequence_get() - requires a sequence ID");
    CSequence* seq = HeldSequence(args, 0);
    if (!seq) return Error_Raise("sequence_get() - specified sequence not valid");
    Asset_ResultObject(result, seq);
}

void F_SequenceGetObjects(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 1) return Error_Raise("sequence_get_objects() - wrong number of arguments");
    CSequence* seq = HeldSequence(args, 0);
    if (!seq) return;
    const std::vector<int32_t> objects = Sequence_GetObjects(seq);
    RValue list;
    list.flags = 0;
    list.kind = VALUE_ARRAY;
    list.arr = Array_Create();
    list.arr->ownerStamp = g_CurrentArrayOwner;
    // From the last element, so the array is sized once.
    for (size_t i = objects.size(); i-- > 0;) {
        RValue ref;
        ref.flags = 0;
        ref.kind = VALUE_UNDEFINED;
        Asset_MakeRef(&ref, ASSET_OBJECT, objects[i]);
        if (RValue* cell = GetArrayElementForWrite(&list, static_cast<int32_t>(i))) AssignValue(cell, &ref);
    }
    FreeValueIfCounted(&result);
    result = list;
}

void F_SequenceInstanceOverrideObject(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc != 3) return Error_Raise("sequence_instance_override_object() - wrong number of arguments");
    KKObjectBase* object = RValue_Kind(&args[0]) == VALUE_OBJECT ? args[0].obj : nullptr;
    if (!object || object->objectKind != OBJECT_KIND_SEQUENCE_INSTANCE)
        return Error_Raise("sequence_instance_override_object() - specified sequence instance is not valid");
    auto* inst = static_cast<CSequenceInstance*>(object);
    CSequence* seq = SequenceManager::GetSequence(inst);
    if (!seq) return;
    const int32_t objectIndex = Arg_GetRef(args, 1, REFTYPE_OBJECT, g_ObjectCount, nullptr, false, false);
    const int32_t instanceId = Arg_GetInt32(args, 2);
    SequenceEvalScope evaluating(seq);
    SequenceInstance_OverrideObject(inst, seq->Tracks(), objectIndex, instanceId);
}

// The three constructors: a type code read from the one argument, the class the code makes.
template <KKObjectBase* (*Make)(int32_t)>
void Construct(RValue& result, int32_t argc, RValue* args, const char* countError, const char* typeError) {
    Arg_ResultReal(result, -1);
    if (argc != 1) return Error_Raise("%s", countError);
    KKObjectBase* made = Make(Arg_GetInt32(args, 0));
    if (!made) return Error_Raise("%s", typeError);
    Asset_ResultObject(result, made);
}

KKObjectBase* NewTrack(int32_t type) {
    return SequenceTrack_New(type);
}

void F_SequenceKeyframeNew(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Construct<SequenceKeyframe_New>(result, argc, args, "sequencekeyframe_new() - requires a type parameter",
                                    "Unsupported keyframe type");
}

void F_SequenceKeyframedataNew(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Construct<SequenceKeyData_New>(result, argc, args,
                                   "sequencekeyframedata_new() - requires a type parameter",
                                   "Unsupported keyframe type");
}

void F_SequenceTrackNew(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Construct<NewTrack>(result, argc, args, "sequencetrack_new() - requires a type parameter",
                        "Unsupported track type");
}

}  // namespace

CSequence* Sequence_FromValue(RValue* args, int32_t i) {
    switch (RValue_Kind(&args[i])) {
        case VALUE_OBJECT: {
            KKObjectBase* object = args[i].obj;
            return object && object->objectKind == OBJECT_KIND_SEQUENCE ? static_cast<CSequence*>(object)
                                                                        : nullptr;
        }
        case VALUE_STRING:
            return SequenceManager::FindSequenceByName(RValue_StringText(&args[i]));
        default:
            return SequenceManager::GetSequence(
                Arg_GetRef(args, i, REFTYPE_SEQUENCE, SequenceManager::Capacity(), nullptr, false, false));
    }
}

void Resource_RegisterSequenceBuiltins() {
    Function_Register("sequence_create", F_SequenceCreate, 0);
    Function_Register("sequence_destroy", F_SequenceDestroy, 1);
    Function_Register("sequence_exists", F_SequenceExists, 1);
    Function_Register("sequence_get", F_SequenceGet, 1);
    Function_Register("sequence_get_objects", F_SequenceGetObjects, 1);
    Function_Register("sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3);
    Function_Register("sequence_keyframe_new", F_SequenceKeyframeNew, 1);
    Function_Register("sequence_keyframedata_new", F_SequenceKeyframedataNew, 1);
    Function_Register("sequence_track_new", F_SequenceTrackNew, 1);
}
