#include "runner/library/maths/maths.h"
#include "runner/sprites/sprite_sequence.h"

#include <algorithm>
#include <cmath>

#include "runner/core/gc/object_base.h"
#include "runner/core/script/script.h"
#include "runner/core/value/value.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/async/async_queue.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/sprites/sprite.h"
#include "runner/world/layer.h"
#include "runner/world/room.h"
#include "runner/world/run/run.h"

namespace {

std::vector<SpriteBroadcast> g_broadcasts;

// How the last wrap of a head went; the moments of the same move read it (the hook tables hand
// the wrap and the crossing over in two calls).
struct LastWrap {
    const CSequence* sequence = nullptr;
    bool looped = false;
    bool forward = true;  // past the end (else past the start)
} g_lastWrap;

CSequence* SequenceOf(int32_t sprite) {
    const CSprite* s = Sprite_Data(sprite);
    return s ? s->sequence : nullptr;
}

// The playback mode applied to a head; answers whether the head passed an end it stops at or
// wraps from (`stopped`: it stands at an end it had not reached before).
bool WrapHead(CSequence* seq, float* position, float* direction, float before, bool* stopped) {
    const float unwrapped = *position;
    bool finished = false, looped = false;
    Sequence_WrapHeadPosition(seq, position, direction, &finished, &looped);
    g_lastWrap = {seq, looped, !(unwrapped < 0)};
    *stopped = finished && *position != before;
    return looped;
}

void QueueCrossed(CSequence* seq, float from, float to, int32_t elementId, int32_t instanceId) {
    const bool looped = g_lastWrap.sequence == seq && g_lastWrap.looped;
    const bool forward = looped ? g_lastWrap.forward : to >= from;
    g_lastWrap = {};
    for (int32_t script : Sequence_CrossedMoments(seq, from, to, forward, looped))
        g_broadcasts.push_back({script, {}, elementId, instanceId});
    for (KKObjectBase* key : Sequence_CrossedKeys(seq, kSequenceMessagesMember, from, to, forward, looped))
        for (std::string& text : SequenceKey_Messages(key))
            g_broadcasts.push_back({-1, std::move(text), elementId, instanceId});
}

// ---- sprite elements -------------------------------------------------------------------------

bool FrameSequence(int32_t sprite, SpriteFrameSequence* out) {
    CSequence* seq = SequenceOf(sprite);
    if (!seq) return false;
    // The keys are copied out for the caller: scripts may change them between two frames.
    static std::vector<SpriteFrameKey> keys;
    keys.clear();
    *out = SpriteFrameSequence{};
    out->sequence = seq;
    out->length = seq->length;
    if (CSequenceBaseTrack* frames = Sequence_SpriteFramesTrack(seq, false)) {
        out->framesTrack = true;
        const IKeyframeStore* store = frames->GetLinkedKeyframeStore();
        for (int32_t k = 0; store && k < store->Count(); ++k) {
            const double value = SequenceKey_Number(SequenceKey_Data(store, k), "value", -1);
            keys.push_back({SequenceKey_Start(store, k), SequenceKey_Span(store, k),
                            std::isfinite(value) ? static_cast<float>(value) : -1.0f});
        }
    }
    out->keys = keys.data();
    out->keyCount = static_cast<int32_t>(keys.size());
    return true;
}

void WrapElementHead(const void* sequence, float* position, float* direction) {
    bool stopped = false;
    WrapHead(static_cast<CSequence*>(const_cast<void*>(sequence)), position, direction, *position, &stopped);
}

void QueueElementMoments(const void* sequence, float from, float to, int32_t elementId) {
    QueueCrossed(static_cast<CSequence*>(const_cast<void*>(sequence)), from, to, elementId, -1);
}

// ---- instances --------------------------------------------------------------------------------

bool FirstKey(int32_t sprite, float* position) {
    CSequenceBaseTrack* frames = Sequence_SpriteFramesTrack(SequenceOf(sprite), true);
    const IKeyframeStore* store = frames ? frames->GetLinkedKeyframeStore() : nullptr;
    if (!store || store->Count() <= 0) return false;
    *position = SequenceKey_Start(store, 0);
    return true;
}

// The key a script's image index names: the index as a share of the frames, over the keys; a
// fraction within the epsilon of the next key counts as that key.
int32_t KeyOfImageIndex(float imageIndex, int32_t frames, int32_t keys) {
    if (!std::isfinite(imageIndex) || frames <= 0) return 0;
    double k = static_cast<double>(imageIndex) / frames * keys;
    const double up = std::ceil(k);
    k = up - k <= Math_GetEpsilon() ? up : std::floor(k);
    return static_cast<int32_t>(std::clamp(k, 0.0, static_cast<double>(keys - 1)));
}

bool AdvanceInstance(CInstance* inst) {
    const CSprite* sprite = Sprite_Data(inst->spriteIndex);
    CSequence* seq = sprite ? sprite->sequence : nullptr;
    if (!seq) return false;
    CSequenceBaseTrack* frames = Sequence_SpriteFramesTrack(seq, true);
    const IKeyframeStore* store = frames ? frames->GetLinkedKeyframeStore() : nullptr;
    if (store && store->Count() > 0) {
        // A script moved image_index away from what the head shows: the head follows it first.
        const float shown = Sequence_SpriteFrameAt(seq, frames, inst->sequenceHead);
        if (std::fabs(shown - inst->imageIndex) > Math_GetEpsilon()) {
            const int32_t key = KeyOfImageIndex(inst->imageIndex, sprite->frameCount, store->Count());
            Instance_SetSequenceFrame(inst, SequenceKey_Start(store, key), true);
        }
    }
    double step = static_cast<double>(inst->imageSpeed) * inst->sequenceSpeed * seq->playbackSpeed;
    if (seq->playbackSpeedType != kSpeedFramesPerGameFrame) {
        const double fps = GameSpeed_GetFPS();
        step = fps != 0.0 ? step / fps : 0.0;
    }
    const float next = static_cast<float>(inst->sequenceHead + step);
    Instance_SetSequenceFrame(inst, std::isfinite(next) ? next : inst->sequenceHead, false);
    return true;
}

bool WrapInstanceHead(CInstance* inst, float* position, float* imageIndex) {
    CSequence* seq = SequenceOf(inst->spriteIndex);
    if (!seq) return false;
    // An instance keeps no direction of its own: a bounce turns its head's speed factor round.
    float direction = 1;
    bool stopped = false;
    const bool looped = WrapHead(seq, position, &direction, inst->sequenceHead, &stopped);
    if (direction < 0) inst->sequenceSpeed = -inst->sequenceSpeed;
    *imageIndex = Sequence_SpriteFrameAt(seq, Sequence_SpriteFramesTrack(seq, true), *position);
    return looped || stopped;
}

void QueueInstanceMoments(CInstance* inst, float from, float to) {
    CSequence* seq = SequenceOf(inst->spriteIndex);
    if (!seq) return;
    const auto* element =
        g_RunRoom ? static_cast<const CLayerElementBase*>(g_RunRoom->instanceElementMap.Find(inst->id))
                  : nullptr;
    QueueCrossed(seq, from, to, element ? element->id : -1, inst->id);
}

// ---- hand-out ---------------------------------------------------------------------------------

void Broadcast(const SpriteBroadcast& b) {
    const AsyncHooks& hooks = Async_Hooks();
    if (!hooks.createMapFromEntries) return;
    const AsyncMapEntry entries[] = {{"event_type", "sprite event", 0},
                                     {"message", b.message.c_str(), 0},
                                     {"element_id", nullptr, static_cast<double>(b.elementId)}};
    const int32_t map = hooks.createMapFromEntries(entries, 3);
    const int32_t saved = g_AsyncLoadMap;
    g_AsyncLoadMap = map;
    Event_PerformForAll(EVENT_OTHER, kOtherBroadcastMessage);
    g_AsyncLoadMap = saved;
    if (hooks.destroyMap) hooks.destroyMap(map);
}

void RunMoment(const SpriteBroadcast& b) {
    CInstance* self = nullptr;
    if (b.instanceId >= 0) {
        self = Instance_Find(b.instanceId);
        // An instance destroyed since the move misses its moment.
        if (!self || (self->instFlags & InstanceFlags::Destroyed)) return;
    } else {
        self = Object_AsSelf(g_GlobalObject);
    }
    RValue result = MakeUnset();
    Script_Run(kScriptIdBase + b.script, self, self, 0, &result, nullptr);
    FreeValueIfCounted(&result);
}

}  // namespace

const std::vector<SpriteBroadcast>& SpriteBroadcasts_Pending() {
    return g_broadcasts;
}

void SpriteBroadcasts_Dispatch() {
    // The events may move heads again: what they queue waits for the next frame.
    std::vector<SpriteBroadcast> taken = std::move(g_broadcasts);
    g_broadcasts.clear();
    for (const SpriteBroadcast& b : taken) {
        if (b.script >= 0)
            RunMoment(b);
        else
            Broadcast(b);
    }
}

void SpriteBroadcasts_Clear() {
    g_broadcasts.clear();
}

void Sprite_InstallSequenceHooks() {
    g_InstanceWorldHooks.spriteSequenceFirstKey = FirstKey;
    g_RoomWorldHooks.spriteFrameSequence = FrameSequence;
    g_RoomWorldHooks.wrapSequenceHead = WrapElementHead;
    g_RoomWorldHooks.queueSequenceMoments = QueueElementMoments;
    g_RunHooks.advanceSequenceSprite = AdvanceInstance;
    g_RunHooks.sequenceWrap = WrapInstanceHead;
    g_RunHooks.sequenceMoments = QueueInstanceMoments;
    g_RunHooks.spriteMessages = SpriteBroadcasts_Dispatch;
}
