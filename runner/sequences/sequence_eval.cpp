#include "runner/sequences/sequence_eval.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/sequences/sequence.h"

namespace {

// Sequences may show each other (or themselves): the evaluation stops this deep.
constexpr int32_t kMaxEvalDepth = 32;

bool InKey(const IKeyframeStore* store, int32_t index, float head) {
    const float start = SequenceKey_Start(store, index);
    return start <= head && head < start + SequenceKey_Span(store, index);
}

struct Evaluator {
    CSequenceInstance* instance;

    TrackEvalNode* NewNode() {
        TrackEvalNode& node = instance->evalNodes.emplace_back();
        return &node;
    }

    // The values the track's parameter sub-tracks hold at the head.
    static void ApplyParameters(TrackEvalNode* node, CSequenceBaseTrack* track, float head, float length) {
        for (KKObjectBase* sub : SequenceObject_List(track, "tracks", OBJECT_KIND_SEQUENCE_TRACK)) {
            auto* param = static_cast<CSequenceBaseTrack*>(sub);
            const int32_t type = param->trackType;
            if ((type != eSTT_Real && type != eSTT_Bool && type != eSTT_Color) || !param->IsEnabled()) continue;
            const RValue* name = param->FindMember("name");
            if (!name || RValue_Kind(name) != VALUE_STRING) continue;
            const char* text = RValue_StringText(name);
            const bool imageIndex = type == eSTT_Real && std::strcmp(text, "image_index") == 0;
            if (!imageIndex && track->trackType != TextTrack) continue;
            const IKeyframeStore* store = param->GetLinkedKeyframeStore();
            const int32_t key = Sequence_FindKey(store, head, length);
            if (key < 0) continue;
            const double value =
                SequenceKey_Number(SequenceKey_Data(store, key), type == eSTT_Color ? "colour" : "value", NAN);
            if (!std::isfinite(value)) continue;
            if (imageIndex) {
                node->imageIndex = static_cast<float>(value);
                node->paramFlags |= kTrackParam_ImageIndex;
            } else {
                node->textEffects.push_back({text, value});
                node->paramFlags |= kTrackParam_TextEffects;
            }
        }
    }

    TrackEvalNode* Tracks(const std::vector<KKObjectBase*>& tracks, const CSequence* seq, float head,
                          int32_t depth) {
        if (depth >= kMaxEvalDepth) return nullptr;
        TrackEvalNode* first = nullptr;
        TrackEvalNode* last = nullptr;
        for (KKObjectBase* object : tracks) {
            auto* track = static_cast<CSequenceBaseTrack*>(object);
            if (SequenceTrack_IsParameter(track->trackType) || !track->IsEnabled()) continue;
            TrackEvalNode* node = NewNode();
            (last ? last->next : first) = node;
            last = node;
            ApplyParameters(node, track, head, seq->length);
            if (track->trackType == SequenceTrack)
                node->firstChild = Nested(track, seq, head, node, depth);
            else
                node->firstChild = Tracks(SequenceObject_List(track, "tracks", OBJECT_KIND_SEQUENCE_TRACK),
                                          seq, head, depth + 1);
        }
        return first;
    }

    // A sequence track's node children: the nested sequence's tracks at its local head.
    TrackEvalNode* Nested(CSequenceBaseTrack* track, const CSequence* seq, float head,
                          const TrackEvalNode* node, int32_t depth) {
        const IKeyframeStore* store = track->GetLinkedKeyframeStore();
        const int32_t key = Sequence_FindKey(store, head, seq->length);
        if (key < 0) return nullptr;
        CSequence* nested = SequenceManager::GetSequence(
            static_cast<int32_t>(SequenceKey_Number(SequenceKey_Data(store, key), "sequence", -1)));
        if (!nested) return nullptr;
        const float start = SequenceKey_Start(store, key);
        const float span = SequenceKey_NestedSpan(store, key, seq->length);
        if (!(start <= std::trunc(head) && std::trunc(head) < start + span)) return nullptr;
        float local =
            Sequence_NestedHead(seq, nested, start, span, head,
                                (node->paramFlags & kTrackParam_FramePosition) ? node->imageSpeed : 1.0f);
        float direction = 1;
        bool finished = false, looped = false;
        Sequence_WrapHeadPosition(nested, &local, &direction, &finished, &looped);
        return Tracks(nested->Tracks(), nested, local, depth + 1);
    }
};

}  // namespace

bool TrackParticleMap::Find(int32_t trackId, int32_t* value) const {
    void* v = map_.Find(trackId);
    if (!v) return false;
    *value = Unpack(v);
    return true;
}

void TrackParticleMap::Insert(int32_t trackId, int32_t value) {
    map_.Insert(trackId, Pack(value));
}

bool SequenceTrack_IsParameter(int32_t type) {
    return (type >= eSTT_Real && type <= eSTT_String) || type == eSTT_AudioEffect;
}

float SequenceKey_Start(const IKeyframeStore* store, int32_t index) {
    return static_cast<float>(SequenceKey_Number(store ? store->At(index) : nullptr, "frame", 0));
}

float SequenceKey_Span(const IKeyframeStore* store, int32_t index) {
    KKObjectBase* key = store ? store->At(index) : nullptr;
    if (!key) return 0;
    if (SequenceKey_Number(key, "stretch", 0) == 0)
        return static_cast<float>(SequenceKey_Number(key, "length", 0));
    if (index + 1 >= store->Count()) return FLT_MAX;
    return SequenceKey_Start(store, index + 1) - SequenceKey_Start(store, index);
}

int32_t Sequence_FindKey(const IKeyframeStore* store, float head, float sequenceLength) {
    const int32_t m = store ? store->Count() : 0;
    if (m <= 0) return -1;
    int32_t lo = 0, hi = m, mid = m / 2;
    while (lo != mid) {
        if (InKey(store, mid, head)) return mid;
        if (head < SequenceKey_Start(store, mid))
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    if (InKey(store, mid, head)) return mid;
    const float start = SequenceKey_Start(store, mid);
    if (mid == m - 1 && head == sequenceLength && start + SequenceKey_Span(store, mid) == sequenceLength)
        return mid;
    return -1;
}

KKObjectBase* SequenceKey_Data(const IKeyframeStore* store, int32_t index) {
    KKObjectBase* keyframe = store ? store->At(index) : nullptr;
    if (!keyframe) return nullptr;
    const std::vector<KKObjectBase*> channels =
        SequenceObject_List(keyframe, "channels", OBJECT_KIND_TRACK_KEY);
    return channels.empty() ? nullptr : channels.front();
}

double SequenceKey_Number(KKObjectBase* data, const char* member, double fallback) {
    const RValue* v = data ? data->FindMember(member) : nullptr;
    if (!v) return fallback;
    if (RValue_Kind(v) == VALUE_REF) return static_cast<int32_t>(v->bits & 0xFFFFFFFFu);
    const uint32_t kind = RValue_Kind(v);
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL)
        return fallback;
    const double d = RValue_ToReal(v);
    return std::isfinite(d) ? d : fallback;
}

float SequenceKey_NestedSpan(const IKeyframeStore* store, int32_t index, float sequenceLength) {
    KKObjectBase* key = store ? store->At(index) : nullptr;
    if (!key) return 0;
    if (SequenceKey_Number(key, "stretch", 0) == 0)
        return static_cast<float>(SequenceKey_Number(key, "length", 0));
    const float end = index + 1 < store->Count() ? SequenceKey_Start(store, index + 1) : sequenceLength;
    return end - SequenceKey_Start(store, index);
}

float Sequence_NestedHead(const CSequence* parent, const CSequence* nested, float keyStart, float span,
                          float head, float imageSpeed) {
    const float local = std::fmin(std::fmax(head, keyStart), keyStart + span - 1) - keyStart;
    float rate = nested->playbackSpeed;
    if (parent->playbackSpeedType == kSpeedFramesPerSecond)
        rate = parent->playbackSpeed != 0 ? rate / parent->playbackSpeed : 1.0f;
    return local * rate * imageSpeed;
}

void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction, bool* finished,
                               bool* looped) {
    const float length = sequence->length;
    if (length <= 0) {
        *head = 0;
        *finished = true;
        return;
    }
    if (*head >= 0 && *head < length) return;
    switch (sequence->playback) {
        case eSequencePlayback_Loop:
            *head = std::fmod(std::fmod(*head, length) + length, length);
            *looped = true;
            break;
        case eSequencePlayback_PingPong:
            *head = *head < 0 ? -*head : 2 * length - *head;
            *head = std::fmin(std::fmax(*head, 0.0f), length);
            *direction = -*direction;
            *looped = true;
            break;
        default:
            *head = *head < 0 ? 0 : length;
            *finished = true;
            break;
    }
}

namespace SequenceManager {

void EvaluateForDraw(CSequenceInstance* instance) {
    if (!instance) return;
    instance->evalNodes.clear();
    instance->evalTree = nullptr;
    CSequence* seq = GetSequence(instance);
    if (!seq) return;
    Evaluator evaluator{instance};
    // An empty tree is still a tree: a sequence without tracks is evaluated and draws nothing.
    instance->evalTree = evaluator.Tracks(seq->Tracks(), seq, instance->headPosition, 0);
}

}  // namespace SequenceManager
