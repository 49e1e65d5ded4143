// What the drawing of a playing sequence reads: the keyframe lookup of a track's store, the
// evaluation of a sequence instance into one node per drawn track (its matrix, colour and the
// parameters its parameter sub-tracks set at the head), and the per-track integer maps an instance
// keeps (the particle systems its particle tracks made).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runner/core/containers/int_hash_map.h"
#include "runner/sequences/sequence_objects.h"

class CSequence;
class CSequenceInstance;

// Bits of TrackEvalNode::paramFlags: which parameters a track's parameter sub-tracks gave.
constexpr uint32_t kTrackParam_FramePosition = 0x4;
constexpr uint32_t kTrackParam_ImageIndex = 0x8;
constexpr uint32_t kTrackParam_FrameSize = 0x100000;
constexpr uint32_t kTrackParam_CharacterSpacing = 0x200000;
constexpr uint32_t kTrackParam_LineSpacing = 0x400000;
constexpr uint32_t kTrackParam_ParagraphSpacing = 0x800000;
constexpr uint32_t kTrackParam_TextEffects = 0x1000000;

// A parameter's value at the head, by the parameter track's name.
struct TrackEvalValue {
    std::string name;
    double value = 0;
};

// One drawn track's evaluated state; siblings in track order, children for its sub-tracks (for a
// sequence track: the nested sequence's root tracks).
struct TrackEvalNode {
    TrackEvalNode* next = nullptr;
    TrackEvalNode* firstChild = nullptr;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t paramFlags = 0;
    float colourMultiply[4] = {1, 1, 1, 1};
    float colourAdd[4] = {0, 0, 0, 0};
    float imageIndex = 0, imageSpeed = 1, framePosition = 0;
    float frameSizeX = 0, frameSizeY = 0;
    float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    // A text track's effect settings for its font, as its real, bool and colour parameter tracks
    // give them (the drawing knows the names).
    std::vector<TrackEvalValue> textEffects;
};

// Integer values by track id (-1 stands for none where a caller needs it).
class TrackParticleMap {
  public:
    bool Find(int32_t trackId, int32_t* value) const;
    void Insert(int32_t trackId, int32_t value);
    template <typename F>
    void ForEach(F&& f) const {
        map_.ForEach([&](int32_t key, void* value) { f(key, Unpack(value)); });
    }
    void Clear() { map_.Init(); }

  private:
    // Values are stored one above themselves, so that -1 is kept apart from an empty slot.
    static void* Pack(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value) + 1); }
    static int32_t Unpack(void* stored) {
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(stored) - 1);
    }

    IntHashMap map_;
};

// Track types with no node of their own (real, colour, bool, string and audio-effect parameters).
bool SequenceTrack_IsParameter(int32_t type);

// The key under head among the store's keyframes (sorted by frame), found by binary search; -1 when
// none. A head at the sequence length still finds a last key that ends there.
int32_t Sequence_FindKey(const IKeyframeStore* store, float head, float sequenceLength);
float SequenceKey_Start(const IKeyframeStore* store, int32_t index);
// The key's span for the lookup: its length, or for a stretched key up to the next key's start
// (without end for the last key).
float SequenceKey_Span(const IKeyframeStore* store, int32_t index);
// The data of the key's first channel that holds any; null when none.
KKObjectBase* SequenceKey_Data(const IKeyframeStore* store, int32_t index);
// A number member of key data (or a reference's index); `fallback` when absent or not a number.
double SequenceKey_Number(KKObjectBase* data, const char* member, double fallback);

// The head inside a nested sequence shown by a sequence track's key: the parent head kept within
// the key and made local, scaled by the nested sequence's speed relative to the parent's (and by
// `imageSpeed`); `span` is the key's span within the parent.
float Sequence_NestedHead(const CSequence* parent, const CSequence* nested, float keyStart, float span,
                          float head, float imageSpeed);
// The key's span within its sequence for a nested sequence: for a stretched key up to the next
// key's start or the sequence's length, else the key's length.
float SequenceKey_NestedSpan(const IKeyframeStore* store, int32_t index, float sequenceLength);
// The playback mode of the sequence applied to a head; direction and the flags are updated.
void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction, bool* finished,
                               bool* looped);

namespace SequenceManager {
// Evaluates the instance's tracks at its head into its node tree (instance->evalTree).
void EvaluateForDraw(CSequenceInstance* instance);
}  // namespace SequenceManager
