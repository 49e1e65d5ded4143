#include "runner/sequences/sequence.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "runner/core/gc/collector.h"
#include "runner/core/object/object_model.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object.h"
#include "runner/sequences/slot_table.h"

namespace {

// Bounds on what a data file may ask for: tracks in the whole chunk and how deep they nest.
constexpr uint32_t kMaxTracks = 1u << 16;
constexpr int32_t kMaxTrackDepth = 32;

std::vector<CSequence*> g_slots;
int32_t g_live = 0;
std::vector<CSequenceInstance*> g_instances;
std::vector<KKObjectBase*> g_evalStack;
KKObjectBase* g_sequencePrototype = nullptr;

// Every object is already gone: only the pointers are dropped.
void ForgetAll() {
    g_slots.clear();
    g_live = 0;
    g_instances.clear();
    g_evalStack.clear();
    g_sequencePrototype = nullptr;
}

void ListenForFreeAll() {
    static bool listening = false;
    if (!listening) GC_AddFreeAllListener(ForgetAll);
    listening = true;
}

// An object a table lets go of: the collector's once roots are in use, else deleted here.
void Release(KKObjectBase* object) {
    if (!object) return;
    if (g_GCRootContainer) {
        GC_RemoveRoot(object);
        return;
    }
    GC_FreeObject(object, false);
}

CSequence* SequenceOf(CInstance* self) {
    KKObjectBase* object = Self_AsObject(self);
    return object && object->objectKind == OBJECT_KIND_SEQUENCE ? static_cast<CSequence*>(object) : nullptr;
}

RValue* Sequence_GetNameProperty(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    CSequence* seq = SequenceOf(self);
    FreeValueIfCounted(result);
    result->flags = 0;
    RValue_AssignString(result, seq ? seq->name.c_str() : "");
    return result;
}
RValue* Sequence_SetNameProperty(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CSequence* seq = SequenceOf(self);
    const char* text = RValue_Kind(args[0]) == VALUE_STRING ? RValue_StringText(args[0]) : nullptr;
    if (seq && text) seq->name = text;
    return result;
}
RValue* Sequence_GetLengthProperty(CInstance* self, CInstance*, RValue* result, int, RValue**) {
    CSequence* seq = SequenceOf(self);
    AssignReal(result, seq ? seq->length : 0.0);
    return result;
}
RValue* Sequence_SetLengthProperty(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
    CSequence* seq = SequenceOf(self);
    const double v = RValue_ToReal(args[0]);
    if (seq && std::isfinite(v)) seq->length = static_cast<float>(std::max(v, 0.0));
    return result;
}
const ObjectPropertyEntry kSequenceProperties[] = {
    {"name", Sequence_GetNameProperty, Sequence_SetNameProperty},
    {"length", Sequence_GetLengthProperty, Sequence_SetLengthProperty},
};

// ---- the track tree -----------------------------------------------------------------------------

// The key data of every channel of every keyframe of the track.
std::vector<KKObjectBase*> KeysOf(KKObjectBase* track) {
    std::vector<KKObjectBase*> keys;
    if (SequenceTrack_Type(track) < 0) return keys;
    IKeyframeStore* store = static_cast<CSequenceBaseTrack*>(track)->store;
    if (!store) return keys;
    for (KKObjectBase* keyframe : store->keyframes)
        for (KKObjectBase* key : SequenceObject_List(keyframe, "channels", OBJECT_KIND_TRACK_KEY))
            keys.push_back(key);
    return keys;
}

// Visits each track below the list once, depth first, with its path of indices; a track reached
// again (scripts may link a track into its own sub-tracks) is not walked twice.
template <typename Visit>
void WalkTracks(const std::vector<KKObjectBase*>& tracks, std::vector<int32_t>& path,
                std::unordered_set<KKObjectBase*>& seen, const Visit& visit) {
    if (static_cast<int32_t>(path.size()) >= kMaxTrackDepth) return;
    for (size_t i = 0; i < tracks.size(); ++i) {
        KKObjectBase* track = tracks[i];
        if (!seen.insert(track).second) continue;
        SequenceEvalScope evaluating(track);
        path.push_back(static_cast<int32_t>(i));
        visit(track, path);
        WalkTracks(SequenceObject_List(track, "tracks", OBJECT_KIND_SEQUENCE_TRACK), path, seen, visit);
        path.pop_back();
    }
}

template <typename Visit>
void WalkTracks(const std::vector<KKObjectBase*>& tracks, const Visit& visit) {
    std::vector<int32_t> path;
    std::unordered_set<KKObjectBase*> seen;
    WalkTracks(tracks, path, seen, visit);
}

// ---- the SEQN chunk -----------------------------------------------------------------------------

struct KeyRecord {
    float frame, length;
    int32_t value;  // by the track's type: an asset index, a text offset or a real's bits
    const char* text = nullptr;
    int32_t font = -1;  // a text key's font
};
struct TrackRecord {
    int32_t type = 0;
    const char* name = nullptr;
    std::vector<KeyRecord> keys;
    std::vector<TrackRecord> tracks;
};
struct SequenceRecord {
    const char* name = nullptr;
    int32_t playback = 0, playbackSpeedType = kSpeedFramesPerGameFrame;
    float playbackSpeed = 1, length = 0;
    float xorigin = 0, yorigin = 0;
    std::vector<TrackRecord> tracks;
};

// Reads records through the chunk's window; texts may lie anywhere in the file.
class ChunkReader {
  public:
    ChunkReader(const ByteView& f, size_t begin, size_t end) : cursor(f, begin, begin, end) {}

    bool Fail(const char* reason) { return cursor.Fail(reason); }
    std::string Failure() const { return cursor.failure ? cursor.failure : ""; }
    template <typename T>
    bool Word(T* v) {
        static_assert(sizeof(T) == 4, "records hold words");
        return cursor.Next(v);
    }
    bool Text(const char** text) {
        uint32_t offset = 0;
        return Word(&offset) && (*text = cursor.view.Text(offset)) != nullptr;
    }
    size_t Left() const { return cursor.end - cursor.at; }
    bool Tracks(std::vector<TrackRecord>* out, int32_t depth) {
        uint32_t count = 0;
        if (!Word(&count)) return Fail("a track count lies outside the chunk");
        if (depth >= kMaxTrackDepth) return Fail("tracks nest too deep");
        if (count > kMaxTracks - tracksRead || count > Left() / 16) return Fail("too many tracks");
        tracksRead += count;
        out->resize(count);
        for (TrackRecord& t : *out) {
            uint32_t keys = 0;
            if (!Word(&t.type) || !Text(&t.name) || !Word(&keys))
                return Fail("a track lies outside the chunk or names no text");
            if (keys > Left() / 12) return Fail("a track's keys lie outside the chunk");
            t.keys.resize(keys);
            for (KeyRecord& k : t.keys) {
                Word(&k.frame);
                Word(&k.length);
                Word(&k.value);
                if (!std::isfinite(k.frame) || !std::isfinite(k.length))
                    return Fail("a key's frame is not a number");
                if (t.type == eSTT_Real) {
                    float value = 0;
                    std::memcpy(&value, &k.value, sizeof value);
                    if (!std::isfinite(value)) return Fail("a key's value is not a number");
                }
                if ((t.type == TextTrack || t.type == eSTT_Message) && k.value != 0 &&
                    !(k.text = cursor.view.Text(static_cast<uint32_t>(k.value))))
                    return Fail("a text key names no text");
                if (t.type == TextTrack && !Word(&k.font))
                    return Fail("a text key's font lies outside the chunk");
            }
            if ((t.type == eSTT_Moment || t.type == eSTT_Message) && depth > 0)
                return Fail("a moment or message track lies below another track");
            if (!Tracks(&t.tracks, depth + 1)) return false;
        }
        return true;
    }

    ByteCursor cursor;
    uint32_t tracksRead = 0;
};

// The keyframes of a track record, one key each holding the record's value in the member its
// track type keeps it in; false when the type has no keyframes.
bool MakeKeyframes(const TrackRecord& r, std::vector<KKObjectBase*>* keyframes, std::string* why) {
    for (const KeyRecord& k : r.keys) {
        KKObjectBase* keyframe = SequenceKeyframe_New(r.type);
        if (!keyframe) {
            if (why) *why = "a track of type " + std::to_string(r.type) + " holds no keys";
            return false;
        }
        keyframe->AddNumber("frame", k.frame, 0);
        keyframe->AddNumber("length", k.length, 0);
        KKObjectBase* key = SequenceKeyData_New(r.type);
        switch (r.type) {
            case InstanceTrack:
                key->AddNumber("objectIndex", k.value, 0);
                break;
            case GraphicTrack:
                key->AddNumber("spriteIndex", k.value, 0);
                break;
            case SequenceTrack:
                key->AddNumber("sequence", k.value, 0);
                break;
            case ParticleTrack:
                key->AddNumber("ps", k.value, 0);
                break;
            case eSTT_SpriteFrames:
                key->AddNumber("value", k.value, 0);
                break;
            case eSTT_Moment:
                key->AddNumber("event", k.value, 0);
                break;
            case eSTT_Real: {
                float value = 0;
                std::memcpy(&value, &k.value, sizeof value);
                key->AddNumber("value", value, 0);
                break;
            }
            case TextTrack:
                key->AddString("text", k.text ? k.text : "", 0);
                key->AddNumber("fontIndex", k.font, 0);
                break;
            case eSTT_Message: {
                // A key without a text holds no message: its list is empty and it broadcasts nothing.
                RValue events;
                events.flags = 0;
                events.kind = VALUE_UNDEFINED;
                Array_MakeValue(&events, k.text ? 1 : 0,
                                [&](RValue* slot, int32_t) { RValue_AssignString(slot, k.text); });
                key->AddValue("events", &events, 0);
                FreeValue(&events);
                break;
            }
            default:
                break;
        }
        SequenceObject_SetList(keyframe, "channels", {key});
        keyframes->push_back(keyframe);
    }
    return true;
}

bool BuildKeys(const TrackRecord& r, CSequenceBaseTrack* track, std::string* why) {
    std::vector<KKObjectBase*> keyframes;
    if (!track->store) {
        if (why) *why = "a track of type " + std::to_string(r.type) + " holds no keys";
        return false;
    }
    if (!MakeKeyframes(r, &keyframes, why)) return false;
    track->store->SetKeyframes(keyframes);
    return true;
}

// The objects of a track record, or false (and nothing kept) when its type makes no such track.
bool BuildTracks(const std::vector<TrackRecord>& records, std::vector<KKObjectBase*>* out, std::string* why) {
    for (const TrackRecord& r : records) {
        CSequenceBaseTrack* track = SequenceTrack_New(r.type);
        if (!track) {
            if (why) *why = "track type " + std::to_string(r.type) + " makes no track";
            return false;
        }
        out->push_back(track);
        track->AddString("name", r.name, 0);
        if (!r.keys.empty() && !BuildKeys(r, track, why)) return false;
        std::vector<KKObjectBase*> children;
        if (!BuildTracks(r.tracks, &children, why)) return false;
        SequenceObject_SetList(track, "tracks", children);
    }
    return true;
}

}  // namespace

CSequence::CSequence() : CSequenceBaseClass(OBJECT_KIND_SEQUENCE, "Sequence") {
    ListenForFreeAll();
    InitWithPrototype(&g_sequencePrototype, "Sequence", "SequencePrototype", kSequenceProperties, 2);
    SequenceObject_SetList(this, "tracks", {});
}

std::vector<KKObjectBase*> CSequence::Tracks() {
    return SequenceObject_List(this, "tracks", OBJECT_KIND_SEQUENCE_TRACK);
}

CSequenceInstance::CSequenceInstance()
    : CSequenceBaseClass(OBJECT_KIND_SEQUENCE_INSTANCE, "SequenceInstance") {}

namespace {

// Reads one record at `at`, checked as it goes; false with the reason (the record's words name no
// sequence index: the caller puts its own in front).
bool ReadRecord(ChunkReader& reader, size_t at, SequenceRecord* r) {
    reader.cursor.at = at;
    const bool read = reader.Text(&r->name) && reader.Word(&r->playback) && reader.Word(&r->playbackSpeed) &&
                      reader.Word(&r->playbackSpeedType) && reader.Word(&r->length) &&
                      reader.Word(&r->xorigin) && reader.Word(&r->yorigin);
    if (!read) return reader.Fail("it lies outside the chunk");
    if (!std::isfinite(r->length) || !std::isfinite(r->playbackSpeed) || !std::isfinite(r->xorigin) ||
        !std::isfinite(r->yorigin))
        return reader.Fail("its length, speed or origin is not a number");
    return reader.Tracks(&r->tracks, 0);
}

// The sequence of a record, off the table; null (and nothing kept) when a track type turns out
// unusable.
CSequence* BuildSequence(const SequenceRecord& r, std::string* why) {
    auto* seq = new CSequence();
    seq->name = r.name;
    seq->playback = r.playback;
    seq->playbackSpeed = r.playbackSpeed;
    seq->playbackSpeedType = r.playbackSpeedType;
    seq->length = r.length;
    seq->xorigin = r.xorigin;
    seq->yorigin = r.yorigin;
    seq->fromGameData = true;
    // Root tracks of moments and messages are the sequence's own keyframe lists, not tracks.
    std::vector<TrackRecord> drawn;
    std::vector<KKObjectBase*> moments, messages, tracks;
    bool built = true;
    for (const TrackRecord& t : r.tracks) {
        if (t.type == eSTT_Moment)
            built = built && MakeKeyframes(t, &moments, why);
        else if (t.type == eSTT_Message)
            built = built && MakeKeyframes(t, &messages, why);
        else
            drawn.push_back(t);
    }
    SequenceObject_SetList(seq, kSequenceMomentsMember, moments);
    SequenceObject_SetList(seq, kSequenceMessagesMember, messages);
    if (!built || !BuildTracks(drawn, &tracks, why)) {
        Release(seq);
        return nullptr;
    }
    SequenceObject_SetList(seq, "tracks", tracks);
    return seq;
}

}  // namespace

bool Sequence_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength, std::string* why) {
    ChunkReader reader(file, bodyOffset, bodyOffset + bodyLength);
    uint32_t n = 0;
    if (bodyLength < 4 || !file.Has(bodyOffset, bodyLength) || !file.Read(bodyOffset, &n) ||
        (bodyLength - 4) / 4 < n) {
        if (why) *why = "the sequence count does not fit the chunk";
        return false;
    }
    // Every record is read and checked before the table changes.
    std::vector<SequenceRecord> records(n);
    std::vector<bool> present(n, false);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t record = 0;
        file.Read(bodyOffset + 4 + size_t{4} * k, &record);
        if (record == 0) continue;
        present[k] = true;
        if (!ReadRecord(reader, record, &records[k])) {
            if (why) *why = "sequence " + std::to_string(k) + ": " + reader.Failure();
            return false;
        }
    }
    // Made off the table; dropped again when a track type turns out unusable.
    std::vector<CSequence*> loaded(n, nullptr);
    for (uint32_t k = 0; k < n; ++k) {
        if (!present[k]) continue;
        std::string reason;
        loaded[k] = BuildSequence(records[k], &reason);
        if (!loaded[k]) {
            for (CSequence* made : loaded) Release(made);
            if (why) *why = "sequence " + std::to_string(k) + ": " + reason;
            return false;
        }
        loaded[k]->index = static_cast<int32_t>(k);
    }
    Sequence_Clear();
    g_slots = std::move(loaded);
    for (CSequence* seq : g_slots) {
        if (!seq) continue;
        ++g_live;
        GC_AddRoot(seq);
    }
    return true;
}

CSequence* Sequence_LoadRecord(const ByteView& file, size_t offset, std::string* why) {
    ChunkReader reader(file, 0, file.Size());
    SequenceRecord record;
    if (!ReadRecord(reader, offset, &record)) {
        if (why) *why = reader.Failure();
        return nullptr;
    }
    return BuildSequence(record, why);
}

void Sequence_Release(CSequence* sequence) {
    Release(sequence);
}

void Sequence_AddRoots() {
    for (CSequence* seq : g_slots)
        if (seq) GC_AddRoot(seq);
    SequenceObjects_RootPrototypes(g_sequencePrototype);
}

void Sequence_Clear() {
    SequenceInstance_DestroyAll();
    for (CSequence* seq : g_slots)
        if (seq) {
            seq->index = -1;
            Release(seq);
        }
    g_slots.clear();
    g_live = 0;
}

int32_t Sequence_Count() {
    return SequenceManager::Capacity();
}

CSequence* Sequence_Get(int32_t index) {
    return SequenceManager::GetSequence(index);
}

bool Sequence_Exists(int32_t index) {
    return Sequence_Get(index) != nullptr;
}

const char* Sequence_GetName(int32_t index) {
    CSequence* seq = Sequence_Get(index);
    return seq ? seq->name.c_str() : nullptr;
}

int32_t Sequence_FindByName(const char* name) {
    CSequence* seq = SequenceManager::FindSequenceByName(name);
    return seq ? seq->index : -1;
}

namespace SequenceManager {

CSequence* CreateSequence() {
    const size_t slot = Slots_FirstEmpty(g_slots);
    auto* seq = new CSequence();
    seq->index = static_cast<int32_t>(slot);
    g_slots[slot] = seq;
    ++g_live;
    GC_AddRoot(seq);
    return seq;
}

CSequence* GetSequence(int32_t index) {
    if (index < 0 || index >= Capacity()) return nullptr;
    return g_slots[static_cast<size_t>(index)];
}

CSequence* FindSequenceByName(const char* name) {
    if (!name) return nullptr;
    for (CSequence* seq : g_slots)
        if (seq && seq->name == name) return seq;
    return nullptr;
}

bool HasSequence(const KKObjectBase* object) {
    return object && std::find(g_slots.begin(), g_slots.end(), object) != g_slots.end();
}

void DestroySequence(CSequence* sequence) {
    if (!HasSequence(sequence)) return;
    // Instances playing it play nothing from now on, not whatever sequence takes the slot next.
    for (CSequenceInstance* inst : g_instances)
        if (inst && inst->sequenceIndex == sequence->index) inst->sequenceIndex = -1;
    g_slots[static_cast<size_t>(sequence->index)] = nullptr;
    --g_live;
    sequence->index = -1;
    Release(sequence);
}

int32_t Capacity() {
    return static_cast<int32_t>(g_slots.size());
}

int32_t LiveCount() {
    return g_live;
}

CSequenceInstance* GetInstance(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_instances.size())) return nullptr;
    return g_instances[static_cast<size_t>(index)];
}

CSequence* GetSequence(const CSequenceInstance* instance) {
    return instance ? GetSequence(instance->sequenceIndex) : nullptr;
}

void PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype) {
    const char* member = SequenceEvent_MemberName(type, subtype);
    CSequence* seq = GetSequence(instance);
    if (!member || !seq) return;
    Object_CallMethodMember(seq, member, Object_AsSelf(instance), 0, nullptr);
}

}  // namespace SequenceManager

const char* SequenceEvent_MemberName(int32_t type, int32_t subtype) {
    static const struct {
        int32_t type, subtype;
        const char* member;
    } kMembers[] = {
        {EVENT_CREATE, 0, "event_create"},
        {EVENT_DESTROY, 0, "event_destroy"},
        {EVENT_CLEANUP, 0, "event_clean_up"},
        {EVENT_STEP, 0, "event_step"},
        {EVENT_STEP, 1, "event_step_begin"},
        {EVENT_STEP, 2, "event_step_end"},
        {EVENT_OTHER, 60, "event_async_image_loaded"},
        {EVENT_OTHER, 61, "event_async_sound_loaded"},
        {EVENT_OTHER, 62, "event_async_http"},
        {EVENT_OTHER, 63, "event_async_dialog"},
        {EVENT_OTHER, 67, "event_async_cloud"},
        {EVENT_OTHER, 68, "event_async_networking"},
        {EVENT_OTHER, 69, "event_async_steam"},
        {EVENT_OTHER, 70, "event_async_social"},
        {EVENT_OTHER, 71, "event_async_push"},
        {EVENT_OTHER, 72, "event_async_save_load"},
        {EVENT_OTHER, 73, "event_async_audio_recording"},
        {EVENT_OTHER, 74, "event_async_audio_playback"},
        {EVENT_OTHER, 75, "event_async_system"},
        {EVENT_OTHER, 80, "event_async_audio_playback_ended"},
    };
    for (const auto& m : kMembers)
        if (m.type == type && m.subtype == subtype) return m.member;
    return nullptr;
}

int32_t SequenceInstance_Create(int32_t sequence, float headPosition, float speedScale) {
    if (!Sequence_Get(sequence)) return -1;
    ListenForFreeAll();
    auto* inst = new CSequenceInstance();
    inst->sequenceIndex = sequence;
    inst->headPosition = inst->lastHeadPosition = headPosition;
    inst->speedScale = speedScale;
    GC_AddRoot(inst);
    // Slots of destroyed instances are reused, so the table stays as large as the most alive at once.
    auto empty = std::find(g_instances.begin(), g_instances.end(), nullptr);
    if (empty == g_instances.end()) empty = g_instances.insert(g_instances.end(), nullptr);
    inst->index = static_cast<int32_t>(empty - g_instances.begin());
    *empty = inst;
    return inst->index;
}

SequenceHooks g_SequenceHooks;

void SequenceInstance_Destroy(int32_t index) {
    CSequenceInstance* inst = SequenceManager::GetInstance(index);
    if (!inst) return;
    // The systems its particle tracks made go with it. Its evaluated nodes stay until the object
    // itself goes: a drawing walk over them may be under way (a Draw event can destroy the element).
    if (g_SequenceHooks.destroyParticleSystem)
        inst->particleSystems.ForEach([](int32_t, int32_t system) {
            if (system >= 0) g_SequenceHooks.destroyParticleSystem(system);
        });
    inst->particleSystems.Clear();
    inst->particleAssets.Clear();
    g_instances[static_cast<size_t>(index)] = nullptr;
    inst->index = -1;
    Release(inst);
}

void SequenceInstance_Pause(CSequenceInstance* instance) {
    if (!instance || instance->paused) return;
    instance->paused = true;
    // The instances it made are let go: a paused sequence no longer drives them.
    Instance_ForEachInCurrentRoom([instance](CInstance* inst) {
        if (inst->sequenceOwner != instance) return;
        inst->instFlags &= ~InstanceFlags::SequenceCreated;
        inst->sequenceOwner = nullptr;
    });
}

void SequenceInstance_Resume(CSequenceInstance* instance) {
    if (instance) instance->paused = false;
}

void SequenceInstance_DestroyAll() {
    for (int32_t i = 0; i < static_cast<int32_t>(g_instances.size()); ++i) SequenceInstance_Destroy(i);
    g_instances.clear();
}

namespace {

// The key data of one list of the sequence's own keyframes crossed by one stretch of a head move,
// in the order crossed: going forward the frames from `from` (included) up to `to`, going backward
// those from `from` down to `to` (excluded).
void CrossStretch(CSequence* seq, const char* member, float from, float to, std::vector<KKObjectBase*>* out) {
    std::vector<std::pair<float, KKObjectBase*>> crossed;
    for (KKObjectBase* keyframe : SequenceObject_List(seq, member, OBJECT_KIND_KEYFRAME)) {
        const float frame = static_cast<float>(SequenceKey_Number(keyframe, "frame", -1));
        const bool inside = from <= to ? (from <= frame && frame < to) : (to < frame && frame <= from);
        if (!inside) continue;
        for (KKObjectBase* key : SequenceObject_List(keyframe, "channels", OBJECT_KIND_TRACK_KEY))
            crossed.emplace_back(frame, key);
    }
    std::stable_sort(crossed.begin(), crossed.end(), [&](const auto& a, const auto& b) {
        return from <= to ? a.first < b.first : a.first > b.first;
    });
    for (const auto& crossing : crossed) out->push_back(crossing.second);
}

}  // namespace

std::vector<KKObjectBase*> Sequence_CrossedKeys(CSequence* seq, const char* member, float from, float to,
                                                bool forward, bool looped) {
    std::vector<KKObjectBase*> keys;
    if (!seq) return keys;
    if (!looped) {
        CrossStretch(seq, member, from, to, &keys);
        return keys;
    }
    // Past an end: up to it, then on from where the playback mode starts again; a bounce off the
    // start does not cross frame 0 twice.
    CrossStretch(seq, member, from, forward ? seq->length : -1.0f, &keys);
    const bool bounced = seq->playback == eSequencePlayback_PingPong;
    const float restart =
        bounced ? (forward ? seq->length : std::nextafter(0.0f, 1.0f)) : (forward ? 0.0f : seq->length);
    CrossStretch(seq, member, restart, to, &keys);
    return keys;
}

std::vector<int32_t> Sequence_CrossedMoments(CSequence* seq, float from, float to, bool forward,
                                             bool looped) {
    std::vector<int32_t> scripts;
    for (KKObjectBase* key : Sequence_CrossedKeys(seq, kSequenceMomentsMember, from, to, forward, looped)) {
        const double script = SequenceKey_Number(key, "event", -1);
        if (script >= 0 && script < kScriptIdBase) scripts.push_back(static_cast<int32_t>(script));
    }
    return scripts;
}

std::vector<std::string> SequenceKey_Messages(KKObjectBase* key) {
    std::vector<std::string> texts;
    RValue* events = key ? key->FindMember("events") : nullptr;
    if (!events || RValue_Kind(events) != VALUE_ARRAY) return texts;
    for (int32_t i = 0; RValue* text = Array_ElementOrNull(events, i); ++i)
        if (RValue_Kind(text) == VALUE_STRING && RValue_StringText(text))
            texts.emplace_back(RValue_StringText(text));
    return texts;
}

CSequenceBaseTrack* Sequence_SpriteFramesTrack(CSequence* seq, bool last) {
    if (!seq) return nullptr;
    const std::vector<KKObjectBase*> tracks = seq->Tracks();
    if (tracks.empty()) return nullptr;
    KKObjectBase* track = last ? tracks.back() : tracks.front();
    return SequenceTrack_Type(track) == eSTT_SpriteFrames ? static_cast<CSequenceBaseTrack*>(track) : nullptr;
}

float Sequence_SpriteFrameAt(const CSequence* seq, const CSequenceBaseTrack* track, float head) {
    if (!seq || !track) return -1.0f;
    const IKeyframeStore* store = track->GetLinkedKeyframeStore();
    const int32_t key = Sequence_FindKey(store, head, seq->length);
    if (key < 0) return -1.0f;
    const double value = SequenceKey_Number(SequenceKey_Data(store, key), "value", -1);
    return std::isfinite(value) ? static_cast<float>(value) : -1.0f;
}

void Sequence_AdvanceInstances(double gameSpeed) {
    struct QueuedMoment {
        int32_t instance;
        int32_t script;
    };
    std::vector<QueuedMoment> moments;
    for (CSequenceInstance* inst : g_instances) {
        if (!inst || inst->paused || inst->finished) continue;
        CSequence* seq = Sequence_Get(inst->sequenceIndex);
        if (!seq) continue;
        double step = seq->playbackSpeed * inst->speedScale * inst->headDirection;
        if (seq->playbackSpeedType != kSpeedFramesPerGameFrame) step = gameSpeed > 0 ? step / gameSpeed : 0;
        const float from = inst->headPosition;
        inst->lastHeadPosition = from;
        inst->headPosition += static_cast<float>(step);
        bool looped = false;
        Sequence_WrapHeadPosition(seq, &inst->headPosition, &inst->headDirection, &inst->finished, &looped);
        for (int32_t script : Sequence_CrossedMoments(seq, from, inst->headPosition, step > 0, looped))
            moments.push_back({inst->index, script});
    }
    // Run once every head has moved: a moment's script may create or destroy sequence instances.
    for (const QueuedMoment& m : moments) {
        CSequenceInstance* inst = SequenceManager::GetInstance(m.instance);
        if (!inst) continue;
        RValue result = MakeUnset();
        Script_Run(kScriptIdBase + m.script, Object_AsSelf(inst), Object_AsSelf(inst), 0, &result, nullptr);
        FreeValueIfCounted(&result);
    }
}

std::vector<int32_t> Sequence_GetObjects(CSequence* sequence) {
    std::vector<int32_t> objects;
    if (!sequence) return objects;
    WalkTracks(sequence->Tracks(), [&](KKObjectBase* track, const std::vector<int32_t>&) {
        if (SequenceTrack_Type(track) != InstanceTrack) return;
        for (KKObjectBase* key : KeysOf(track)) {
            const int32_t object = SequenceKey_ObjectIndex(key);
            if (object != -1 && std::find(objects.begin(), objects.end(), object) == objects.end())
                objects.push_back(object);
        }
    });
    return objects;
}

void SequenceInstance_OverrideObject(CSequenceInstance* instance, const std::vector<KKObjectBase*>& tracks,
                                     int32_t objectIndex, int32_t instanceId) {
    if (!instance) return;
    WalkTracks(tracks, [&](KKObjectBase* track, const std::vector<int32_t>& path) {
        if (SequenceTrack_Type(track) != InstanceTrack) return;
        const std::vector<KKObjectBase*> keys = KeysOf(track);
        if (std::none_of(keys.begin(), keys.end(),
                         [&](KKObjectBase* key) { return SequenceKey_ObjectIndex(key) == objectIndex; }))
            return;
        for (CSequenceInstance::Override& o : instance->overrides)
            if (o.path == path) {
                o.instanceId = instanceId;
                return;
            }
        instance->overrides.push_back({path, instanceId});
    });
}

int32_t SequenceInstance_OverrideAt(const CSequenceInstance* instance, const std::vector<int32_t>& path) {
    if (!instance) return -1;
    for (const CSequenceInstance::Override& o : instance->overrides)
        if (o.path == path) return o.instanceId;
    return -1;
}

void SequenceEvalStack_Push(KKObjectBase* item) {
    if (g_evalStack.size() == g_evalStack.capacity())
        g_evalStack.reserve(std::max<size_t>(4, g_evalStack.size() * 2));
    g_evalStack.push_back(item);
}

void SequenceEvalStack_Pop() {
    if (!g_evalStack.empty()) g_evalStack.pop_back();
}

int32_t SequenceEvalStack_Depth() {
    return static_cast<int32_t>(g_evalStack.size());
}
