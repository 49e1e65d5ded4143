#include "runner/sequences/sequence_objects.h"

#include <cmath>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/sequences/sequence_eval.h"

namespace {

KKObjectBase* g_storePrototype = nullptr;
KKObjectBase* g_trackWithStorePrototype = nullptr;
KKObjectBase* g_genericPrototype = nullptr;  // the plain struct prototype the objects start from

void ListenForFreeAll() {
    static bool listening = false;
    if (!listening) GC_AddFreeAllListener(SequenceObjects_ForgetPrototypes);
    listening = true;
}

// The element index the runtime hands an accessor for the whole property.
bool IsWhole(int64_t index) {
    return static_cast<int32_t>(index) == ARRAY_INDEX_NONE;
}

// A store itself, or the store of a track.
IKeyframeStore* StoreOf(CInstance* self) {
    KKObjectBase* object = Self_AsObject(self);
    if (!object) return nullptr;
    if (object->objectKind == OBJECT_KIND_KEYFRAME_STORE) return static_cast<IKeyframeStore*>(object);
    if (object->objectKind == OBJECT_KIND_SEQUENCE_TRACK)
        return static_cast<CSequenceBaseTrack*>(object)->store;
    return nullptr;
}

RValue* Keyframes_Get(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    IKeyframeStore* store = StoreOf(self);
    const int64_t index = args[0]->i64;
    FreeValueIfCounted(result);
    result->flags = 0;
    if (IsWhole(index)) {
        SequenceObject_MakeArray(result, store ? store->keyframes : std::vector<KKObjectBase*>{});
        return result;
    }
    const int32_t count = store ? store->Count() : 0;
    if (index < 0 || index >= count) {
        result->bits = 0;
        result->kind = VALUE_UNDEFINED;
        Error_Raise("trying to access index %d from an array with %d elements", static_cast<int32_t>(index),
                    count);
        return result;
    }
    SetValueToObject(result, store->At(static_cast<int32_t>(index)));
    return result;
}

RValue* Keyframes_Set(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    if (!IsWhole(args[1]->i64)) {
        Error_Raise("Can't currently set an individual element of the keyframes property");
        return result;
    }
    const RValue* value = args[0];
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return result;
    std::vector<KKObjectBase*> keyframes;
    for (int32_t i = 0; i < value->arr->length; ++i) {
        const RValue& item = value->arr->items[i];
        if (RValue_Kind(&item) != VALUE_OBJECT || !item.obj || item.obj->objectKind != OBJECT_KIND_KEYFRAME) {
            Error_Raise("Invalid value found in keyframe array passed to keyframes property");
            return result;
        }
        keyframes.push_back(item.obj);
    }
    if (IKeyframeStore* store = StoreOf(self)) store->SetKeyframes(keyframes);
    return result;
}

const ObjectPropertyEntry kKeyframesProperty[] = {{"keyframes", Keyframes_Get, Keyframes_Set}};

// The value members of each key type, beside "channel".
struct KeyMember {
    int32_t type;
    const char* name;
    enum { Number, Text, Bool, List } kind;
    double number;
};
const KeyMember kKeyMembers[] = {
    {GraphicTrack, "spriteIndex", KeyMember::Number, -1},
    {eSTT_Audio, "soundIndex", KeyMember::Number, -1},
    {eSTT_Audio, "emitterIndex", KeyMember::Number, -1},
    {eSTT_Audio, "playbackMode", KeyMember::Number, 0},
    {eSTT_Real, "value", KeyMember::Number, 0},
    {eSTT_Color, "colour", KeyMember::Number, 0},
    {eSTT_Bool, "value", KeyMember::Bool, 0},
    {eSTT_String, "value", KeyMember::Text, 0},
    {SequenceTrack, "sequence", KeyMember::Number, -1},
    {eSTT_SpriteFrames, "value", KeyMember::Number, 0},
    {InstanceTrack, "objectIndex", KeyMember::Number, -1},
    {eSTT_Message, "events", KeyMember::List, 0},
    {eSTT_Moment, "event", KeyMember::Number, -1},
    {TextTrack, "text", KeyMember::Text, 0},
    {ParticleTrack, "ps", KeyMember::Number, -1},
};

template <typename K>
KKObjectBase* NewKeyframe() {
    return new Keyframe<K>(K::kType);
}
template <typename K>
KKObjectBase* NewKeyData() {
    return new K();
}
template <typename Track, typename K>
CSequenceBaseTrack* NewTrackWithStore() {
    auto* track = new Track();
    track->SetStore(new CKeyFrameStore<K>());
    track->SetupScriptInterface();
    return track;
}
template <typename Track>
CSequenceBaseTrack* NewBareTrack() {
    auto* track = new Track();
    track->SetupScriptInterface();
    return track;
}
template <typename Track>
CSequenceBaseTrack* NewSelfBuiltTrack() {
    return new Track();
}

// What each type code makes; a null entry refuses the code for that constructor.
struct TypeRow {
    int32_t type;
    KKObjectBase* (*keyframe)();
    KKObjectBase* (*keyData)();
    CSequenceBaseTrack* (*track)();
};
const TypeRow kTypes[] = {
    {GraphicTrack, NewKeyframe<CGraphicTrackKey>, NewKeyData<CGraphicTrackKey>,
     NewTrackWithStore<CSequenceGraphicTrack, CGraphicTrackKey>},
    {eSTT_Audio, NewKeyframe<CAudioTrackKey>, NewKeyData<CAudioTrackKey>,
     NewSelfBuiltTrack<CSequenceAudioTrack>},
    {eSTT_Real, NewKeyframe<CRealTrackKey>, NewKeyData<CRealTrackKey>,
     NewTrackWithStore<CSequenceRealTrack, CRealTrackKey>},
    {eSTT_Color, NewKeyframe<CColorTrackKey>, NewKeyData<CColorTrackKey>,
     NewTrackWithStore<CSequenceColorTrack, CColorTrackKey>},
    {eSTT_Bool, NewKeyframe<CBoolTrackKey>, NewKeyData<CBoolTrackKey>,
     NewTrackWithStore<CSequenceBoolTrack, CBoolTrackKey>},
    {eSTT_String, NewKeyframe<CStringTrackKey>, NewKeyData<CStringTrackKey>,
     NewTrackWithStore<CSequenceStringTrack, CStringTrackKey>},
    {SequenceTrack, NewKeyframe<CSequenceTrackKey>, NewKeyData<CSequenceTrackKey>,
     NewTrackWithStore<CSequenceSequenceTrack, CSequenceTrackKey>},
    {ClipMaskTrack, nullptr, nullptr, NewBareTrack<CSequenceClipMaskTrack>},
    {ClipMask_Mask, nullptr, nullptr, NewBareTrack<CSequenceClipMask_MaskTrack>},
    {ClipMask_Subject, nullptr, nullptr, NewBareTrack<CSequenceClipMask_SubjectTrack>},
    {eSTT_Group, nullptr, nullptr, NewBareTrack<CSequenceGroupTrack>},
    {eSTT_SpriteFrames, NewKeyframe<CSpriteFramesTrackKey>, NewKeyData<CSpriteFramesTrackKey>,
     NewTrackWithStore<CSequenceSpriteFramesTrack, CSpriteFramesTrackKey>},
    {InstanceTrack, NewKeyframe<CInstanceTrackKey>, NewKeyData<CInstanceTrackKey>,
     NewTrackWithStore<CSequenceInstanceTrack, CInstanceTrackKey>},
    {eSTT_Message, NewKeyframe<CMessageEventKey>, NewKeyData<CMessageEventKey>, nullptr},
    {eSTT_Moment, NewKeyframe<CMomentEventKey>, NewKeyData<CMomentEventKey>, nullptr},
    {TextTrack, NewKeyframe<CTextTrackKey>, NewKeyData<CTextTrackKey>,
     NewTrackWithStore<CSequenceTextTrack, CTextTrackKey>},
    {ParticleTrack, NewKeyframe<CParticleTrackKey>, NewKeyData<CParticleTrackKey>,
     NewTrackWithStore<CSequenceParticleTrack, CParticleTrackKey>},
    {eSTT_AudioEffect, nullptr, nullptr, NewSelfBuiltTrack<CSequenceAudioEffectTrack>},
};

const TypeRow* RowOf(int32_t type) {
    for (const TypeRow& row : kTypes)
        if (row.type == type) return &row;
    return nullptr;
}

uint32_t NextPowerOfTwo(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < (1u << 30)) p <<= 1;
    return p;
}

}  // namespace

CSequenceBaseClass::CSequenceBaseClass(int32_t kind, const char* name) : KKObjectBase(4, VALUE_UNSET) {
    objectKind = kind;
    Struct_SetupGenericObjectOn(this);
    g_genericPrototype = prototype;
    ListenForFreeAll();
    className = name;
    GC_RegisterObject(this);
}

CTrackKeyBase::CTrackKeyBase(int32_t type)
    : CSequenceBaseClass(OBJECT_KIND_TRACK_KEY, "TrackKey"), keyType(type) {
    AddNumber("channel", 0, 0);
    for (const KeyMember& m : kKeyMembers) {
        if (m.type != type) continue;
        switch (m.kind) {
            case KeyMember::Number:
                AddNumber(m.name, m.number, 0);
                break;
            case KeyMember::Text:
                AddString(m.name, "", 0);
                break;
            case KeyMember::Bool:
                AddBool(m.name, 0, 0);
                break;
            case KeyMember::List:
                SequenceObject_SetList(this, m.name, {});
                break;
        }
    }
}

KeyframeBase::KeyframeBase(int32_t type)
    : CSequenceBaseClass(OBJECT_KIND_KEYFRAME, "Keyframe"), keyType(type) {
    AddNumber("frame", 0, 0);
    AddNumber("length", 0, 0);
    AddBool("stretch", 0, 0);
    AddBool("disabled", 0, 0);
    SequenceObject_SetList(this, "channels", {});
}

IKeyframeStore::IKeyframeStore() : CSequenceBaseClass(OBJECT_KIND_KEYFRAME_STORE, "SequenceKeyframeStore") {
    ListenForFreeAll();
    InitWithPrototype(&g_storePrototype, "SequenceKeyframeStore", "SequenceKeyframeStorePrototype",
                      kKeyframesProperty, 1);
}

bool IKeyframeStore::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    const bool marking = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marking)
        for (KKObjectBase* keyframe : keyframes)
            if (keyframe) KKObjectBase::PushOnMarkStack(keyframe, false);
    return marking;
}

void IKeyframeStore::SetKeyframes(const std::vector<KKObjectBase*>& list) {
    // Keyframes dropped here stay with the collector: scripts may still hold them.
    keyframes = list;
    count = static_cast<int32_t>(list.size());
    const auto wanted = static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(count)));
    if (wanted > capacity) capacity = wanted;
    keyframes.reserve(static_cast<size_t>(capacity));
    for (KKObjectBase* keyframe : keyframes) GC_WriteBarrier(this, keyframe);
}

CSequenceBaseTrack::CSequenceBaseTrack(int32_t type)
    : CSequenceBaseClass(OBJECT_KIND_SEQUENCE_TRACK, "Track"), trackType(type) {
    static int32_t lastId = 0;
    uniqueId = ++lastId;
}

bool CSequenceBaseTrack::IsEnabled() {
    const RValue* v = FindMember("enabled");
    return !v || RValue_Kind(v) == VALUE_UNDEFINED || RValue_ToReal(v) > 0.5;
}

bool CSequenceBaseTrack::IsVisible() {
    const RValue* v = FindMember("visible");
    return !v || RValue_Kind(v) == VALUE_UNDEFINED || RValue_ToReal(v) > 0.5;
}

float IKeyframeStore::GetKeyLength(int32_t index, float sequenceLength) const {
    if (!At(index)) return 0;
    const float start = SequenceKey_Start(this, index);
    if (SequenceKey_Number(At(index), "stretch", 0) == 0)
        return static_cast<float>(SequenceKey_Number(At(index), "length", 0));
    const float end = index + 1 < count ? SequenceKey_Start(this, index + 1) : sequenceLength;
    return end - start - 1;
}

bool CSequenceBaseTrack::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    const bool marking = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marking && store) KKObjectBase::PushOnMarkStack(store, false);
    return marking;
}

void CSequenceBaseTrack::SetupScriptInterface() {
    if (store) {
        ListenForFreeAll();
        InitWithPrototype(&g_trackWithStorePrototype, "Track", "TrackPrototype", kKeyframesProperty, 1);
    }
    AddString("name", "", 0);
    AddNumber("type", trackType, 0);
    SequenceObject_SetList(this, "tracks", {});
}

void CSequenceBaseTrack::SetStore(IKeyframeStore* s) {
    store = s;
    if (s) GC_WriteBarrier(this, s);
}

CSequenceAudioTrack::CSequenceAudioTrack() : CSequenceBaseTrack(eSTT_Audio) {
    SetStore(new CKeyFrameStore<CAudioTrackKey>());
    SetupScriptInterface();
}

// Its parameters are real-valued channels.
CSequenceAudioEffectTrack::CSequenceAudioEffectTrack() : CSequenceBaseTrack(eSTT_AudioEffect) {
    SetStore(new CKeyFrameStore<CRealTrackKey>());
    SetupScriptInterface();
}

KKObjectBase* SequenceKeyframe_New(int32_t type) {
    const TypeRow* row = RowOf(type);
    return row && row->keyframe ? row->keyframe() : nullptr;
}

KKObjectBase* SequenceKeyData_New(int32_t type) {
    const TypeRow* row = RowOf(type);
    return row && row->keyData ? row->keyData() : nullptr;
}

CSequenceBaseTrack* SequenceTrack_New(int32_t type) {
    const TypeRow* row = RowOf(type);
    return row && row->track ? row->track() : nullptr;
}

void SequenceObject_MakeArray(RValue* out, const std::vector<KKObjectBase*>& items) {
    out->flags = 0;
    if (items.empty()) {
        out->kind = VALUE_ARRAY;
        out->arr = Array_Create();
        out->arr->ownerStamp = g_CurrentArrayOwner;
        return;
    }
    out->kind = VALUE_UNDEFINED;
    // From the last element, so the array is sized once.
    for (size_t i = items.size(); i-- > 0;) {
        RValue item;
        item.flags = 0;
        SetValueToObject(&item, items[i]);
        if (RValue* slot = GetArrayElementForWrite(out, static_cast<int32_t>(i))) AssignValue(slot, &item);
    }
}

std::vector<KKObjectBase*> SequenceObject_List(KKObjectBase* object, const char* member, int32_t kind) {
    std::vector<KKObjectBase*> found;
    RValue* list = object ? object->FindMember(member) : nullptr;
    if (!list || RValue_Kind(list) != VALUE_ARRAY || !list->arr || !list->arr->items) return found;
    for (int32_t i = 0; i < list->arr->length; ++i) {
        const RValue& item = list->arr->items[i];
        if (RValue_Kind(&item) == VALUE_OBJECT && item.obj && item.obj->objectKind == kind)
            found.push_back(item.obj);
    }
    return found;
}

void SequenceObject_SetList(KKObjectBase* object, const char* member,
                            const std::vector<KKObjectBase*>& items) {
    RValue list;
    SequenceObject_MakeArray(&list, items);
    object->AddValue(member, &list, 0);
    FreeValue(&list);
}

int32_t SequenceTrack_Type(KKObjectBase* track) {
    if (!track || track->objectKind != OBJECT_KIND_SEQUENCE_TRACK) return -1;
    return static_cast<CSequenceBaseTrack*>(track)->trackType;
}

int32_t SequenceKey_ObjectIndex(KKObjectBase* key) {
    RValue* v = key ? key->FindMember("objectIndex") : nullptr;
    if (!v) return -1;
    if (RValue_Kind(v) == VALUE_REF) return static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
    const double d = RValue_ToReal(v);
    if (!std::isfinite(d) || d < -1 || d > INT32_MAX) return -1;
    return static_cast<int32_t>(d);
}

void SequenceObjects_ForgetPrototypes() {
    g_storePrototype = nullptr;
    g_trackWithStorePrototype = nullptr;
    g_genericPrototype = nullptr;
}

void SequenceObjects_RootPrototypes(KKObjectBase* more) {
    for (KKObjectBase* proto : {g_storePrototype, g_trackWithStorePrototype, g_genericPrototype, more})
        if (proto) GC_AddRoot(proto);
}
