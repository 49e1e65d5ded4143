// The script-visible objects that sequences are built from: tracks (by type code), keyframes,
// the key data a keyframe holds per channel, and the keyframe stores of tracks. All are collected
// structs whose members scripts read and write; nothing here evaluates or draws them.
//
// A track has the members "name", "type" and "tracks" (its sub-tracks); a track with a store shows
// the store's keyframes as its own "keyframes" property. A keyframe has "frame", "length",
// "stretch", "disabled" and "channels" (an array: channel number -> key data). Key data has
// "channel" and the value members of its type (an instance key: "objectIndex").
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/gc/object_base.h"

// Track type codes (the drawn kinds named as the drawing code knows them).
enum SequenceTrackType : int32_t {
    GraphicTrack = 1,
    eSTT_Audio = 2,
    eSTT_Real = 3,
    eSTT_Color = 4,
    eSTT_Bool = 5,
    eSTT_String = 6,
    SequenceTrack = 7,
    ClipMaskTrack = 8,
    ClipMask_Mask = 9,
    ClipMask_Subject = 10,
    eSTT_Group = 11,
    eSTT_SpriteFrames = 13,
    InstanceTrack = 14,
    eSTT_Message = 15,
    eSTT_Moment = 16,
    TextTrack = 17,
    ParticleTrack = 18,
    eSTT_AudioEffect = 19,
};

// The common part: object kind, class name, registration with the collector and the generic struct
// behaviour (members added freely).
class CSequenceBaseClass : public KKObjectBase {
  public:
    CSequenceBaseClass(int32_t kind, const char* name);
};

// ---- keys and keyframes ----------------------------------------------------------------------------

class CTrackKeyBase : public CSequenceBaseClass {
  public:
    explicit CTrackKeyBase(int32_t type);
    int32_t keyType;
};

#define SEQUENCE_KEY_CLASS(Name, code)         \
    class Name : public CTrackKeyBase {        \
      public:                                  \
        static constexpr int32_t kType = code; \
        Name() : CTrackKeyBase(code) {}        \
    };
SEQUENCE_KEY_CLASS(CGraphicTrackKey, GraphicTrack)
SEQUENCE_KEY_CLASS(CAudioTrackKey, eSTT_Audio)
SEQUENCE_KEY_CLASS(CRealTrackKey, eSTT_Real)
SEQUENCE_KEY_CLASS(CColorTrackKey, eSTT_Color)
SEQUENCE_KEY_CLASS(CBoolTrackKey, eSTT_Bool)
SEQUENCE_KEY_CLASS(CStringTrackKey, eSTT_String)
SEQUENCE_KEY_CLASS(CSequenceTrackKey, SequenceTrack)
SEQUENCE_KEY_CLASS(CSpriteFramesTrackKey, eSTT_SpriteFrames)
SEQUENCE_KEY_CLASS(CInstanceTrackKey, InstanceTrack)
SEQUENCE_KEY_CLASS(CMessageEventKey, eSTT_Message)
SEQUENCE_KEY_CLASS(CMomentEventKey, eSTT_Moment)
SEQUENCE_KEY_CLASS(CTextTrackKey, TextTrack)
SEQUENCE_KEY_CLASS(CParticleTrackKey, ParticleTrack)
#undef SEQUENCE_KEY_CLASS

// The keyframe of one key class; its channels start empty.
class KeyframeBase : public CSequenceBaseClass {
  public:
    explicit KeyframeBase(int32_t type);
    int32_t keyType;
};
template <typename K>
class Keyframe : public KeyframeBase {
  public:
    explicit Keyframe(int32_t type) : KeyframeBase(type) {}
};

// ---- keyframe stores ---------------------------------------------------------------------------------

// The keyframes of one track, in order, behind the "keyframes" property.
class IKeyframeStore : public CSequenceBaseClass {
  public:
    IKeyframeStore();
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    // Replaces the keyframes (every one of kind 15); capacity grows to the next power of two.
    void SetKeyframes(const std::vector<KKObjectBase*>& keyframes);
    int32_t Count() const { return count; }
    KKObjectBase* At(int32_t i) const {
        return i >= 0 && i < count ? keyframes[static_cast<size_t>(i)] : nullptr;
    }
    // The key's length, or for a stretched key (the next key's start, or the sequence length for
    // the last key) minus its start minus 1; 0 for no such key.
    float GetKeyLength(int32_t index, float sequenceLength) const;

    std::vector<KKObjectBase*> keyframes;
    int32_t count = 0;
    int32_t capacity = 0;
};
template <typename K>
class CKeyFrameStore : public IKeyframeStore {};

// ---- tracks ----------------------------------------------------------------------------------------

class CSequenceBaseTrack : public CSequenceBaseClass {
  public:
    explicit CSequenceBaseTrack(int32_t type);
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    // Gives the track its members, and its "keyframes" property when it has a store.
    virtual void SetupScriptInterface();
    // Holds the store (with the write barrier).
    void SetStore(IKeyframeStore* s);
    // The store the track's keys come from (tracks keep their own; none links another's yet).
    IKeyframeStore* GetLinkedKeyframeStore() const { return store; }
    // Scripts turn a track off or hide it with its "enabled" and "visible" members.
    bool IsEnabled();
    bool IsVisible();

    int32_t trackType;
    int32_t uniqueId;  // tells the tracks apart in an instance's per-track maps
    IKeyframeStore* store = nullptr;
};

#define SEQUENCE_TRACK_CLASS(Name, code)     \
    class Name : public CSequenceBaseTrack { \
      public:                                \
        Name() : CSequenceBaseTrack(code) {} \
    };
SEQUENCE_TRACK_CLASS(CSequenceGraphicTrack, GraphicTrack)
SEQUENCE_TRACK_CLASS(CSequenceRealTrack, eSTT_Real)
SEQUENCE_TRACK_CLASS(CSequenceColorTrack, eSTT_Color)
SEQUENCE_TRACK_CLASS(CSequenceBoolTrack, eSTT_Bool)
SEQUENCE_TRACK_CLASS(CSequenceStringTrack, eSTT_String)
SEQUENCE_TRACK_CLASS(CSequenceSequenceTrack, SequenceTrack)
SEQUENCE_TRACK_CLASS(CSequenceClipMaskTrack, ClipMaskTrack)
SEQUENCE_TRACK_CLASS(CSequenceClipMask_MaskTrack, ClipMask_Mask)
SEQUENCE_TRACK_CLASS(CSequenceClipMask_SubjectTrack, ClipMask_Subject)
SEQUENCE_TRACK_CLASS(CSequenceGroupTrack, eSTT_Group)
SEQUENCE_TRACK_CLASS(CSequenceSpriteFramesTrack, eSTT_SpriteFrames)
SEQUENCE_TRACK_CLASS(CSequenceInstanceTrack, InstanceTrack)
SEQUENCE_TRACK_CLASS(CSequenceTextTrack, TextTrack)
SEQUENCE_TRACK_CLASS(CSequenceParticleTrack, ParticleTrack)
#undef SEQUENCE_TRACK_CLASS

// The audio tracks build their own store and interface.
class CSequenceAudioTrack : public CSequenceBaseTrack {
  public:
    CSequenceAudioTrack();
};
class CSequenceAudioEffectTrack : public CSequenceBaseTrack {
  public:
    CSequenceAudioEffectTrack();
};

// ---- constructors by type code -----------------------------------------------------------------------

// New objects of the class a type code makes; null for a code that makes none.
KKObjectBase* SequenceKeyframe_New(int32_t type);
KKObjectBase* SequenceKeyData_New(int32_t type);
CSequenceBaseTrack* SequenceTrack_New(int32_t type);

// ---- reading the tree ---------------------------------------------------------------------------------

// A new array value holding the objects.
void SequenceObject_MakeArray(RValue* out, const std::vector<KKObjectBase*>& items);
// The elements of an array member that are objects of the kind, in order (others skipped).
std::vector<KKObjectBase*> SequenceObject_List(KKObjectBase* object, const char* member, int32_t kind);
// Sets an array member to the objects.
void SequenceObject_SetList(KKObjectBase* object, const char* member,
                            const std::vector<KKObjectBase*>& items);
// The track's type code, or -1 when the object is no track.
int32_t SequenceTrack_Type(KKObjectBase* track);
// The object index that an instance key names (a number or an object reference), -1 when none.
int32_t SequenceKey_ObjectIndex(KKObjectBase* key);

// Forgets the shared prototypes once every object is freed.
void SequenceObjects_ForgetPrototypes();
// Roots the shared prototypes (and `more`): those made while the game data was read, before the
// root set existed, would otherwise go with the last object that uses them.
void SequenceObjects_RootPrototypes(KKObjectBase* more);
