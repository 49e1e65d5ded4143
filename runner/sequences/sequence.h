// Sequences: the sequence table (records of the data file and sequences made by scripts), the
// instances that play one on a layer element (head position and direction, speed scale, pause,
// finish) and their advance once per frame, and the queries the sequence built-ins make of a
// sequence's track tree. Sequences and their instances are collected structs: a table slot keeps
// one alive, and once out of its table it lives as long as scripts hold it.
//
// A sequence shows scripts the members "name" and "length" (its own fields), "tracks" (its root
// track list, see sequence_objects.h), and its moment and broadcast-message keyframes (members
// below). A moment key's "event" is the script the moment runs when a playing head crosses its frame,
// with the sequence instance as self; a message key's "events" is a list of message texts.
//
// Scripts give a sequence event handlers as method members; each runs with the playing instance as
// self: "event_create", "event_destroy", "event_clean_up", "event_step_begin", "event_step",
// "event_step_end", and for the asynchronous events "event_async_image_loaded",
// "event_async_sound_loaded", "event_async_http", "event_async_dialog", "event_async_cloud",
// "event_async_networking", "event_async_steam", "event_async_social", "event_async_push",
// "event_async_save_load", "event_async_audio_recording", "event_async_audio_playback",
// "event_async_system" and "event_async_audio_playback_ended" (SequenceEvent_MemberName).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/sequences/playback_speed.h"
#include "runner/sequences/sequence_eval.h"
#include "runner/sequences/sequence_objects.h"

constexpr const char* kSequenceMomentsMember = "momentKeyframes";
constexpr const char* kSequenceMessagesMember = "messageEventKeyframes";

enum SequencePlayback : int32_t {
    eSequencePlayback_Once = 0,
    eSequencePlayback_Loop = 1,
    eSequencePlayback_PingPong = 2,
};

class CSequence : public CSequenceBaseClass {
  public:
    CSequence();
    // The root tracks, in order.
    std::vector<KKObjectBase*> Tracks();

    int32_t index = -1;
    std::string name;
    int32_t playback = eSequencePlayback_Once;
    float playbackSpeed = 1.0f;
    int32_t playbackSpeedType = kSpeedFramesPerGameFrame;
    float length = 0.0f;  // in frames
    float xorigin = 0.0f, yorigin = 0.0f;
    bool fromGameData = false;
};

class CSequenceInstance : public CSequenceBaseClass {
  public:
    CSequenceInstance();

    int32_t index = -1;
    int32_t sequenceIndex = -1;
    float headPosition = 0.0f;
    float lastHeadPosition = 0.0f;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    bool paused = false;
    bool finished = false;
    // The instances shown in place of an object, by the path of track indices from the root list.
    struct Override {
        std::vector<int32_t> path;
        int32_t instanceId;
    };
    std::vector<Override> overrides;
    // The evaluation for drawing: the nodes (kept between frames) and the root list among them.
    std::deque<TrackEvalNode> evalNodes;
    TrackEvalNode* evalTree = nullptr;
    // Particle tracks: the system each one made, and the asset it was made from, by track id.
    TrackParticleMap particleSystems;
    TrackParticleMap particleAssets;
};

// What the sequence instances need of the particles, installed at start-up.
struct SequenceHooks {
    // Frees a particle system that a destroyed instance's particle track made.
    void (*destroyParticleSystem)(int32_t system) = nullptr;
};
extern SequenceHooks g_SequenceHooks;

// The SEQN chunk: a u32 count and as many record offsets (0: empty slot). A record: the name (text
// offset), playback (i32), playback speed (f32), its type (i32), the length (f32), the origin x and y
// (f32 each: the point of the sequence's canvas drawn at the element's position), then its root
// tracks: a u32 count and that many tracks. A track: type (i32), name (text offset), a u32 key
// count and that many keys (frame f32, length f32, then a word by the track's type: the object an
// instance key shows, the sprite of a graphic key, the sequence of a sequence key, the particle
// asset of a particle key (i32 each), a text key's text (text offset, 0: empty), a real key's value
// (f32); ignored by other types), then its sub-tracks as a u32 count and that many tracks. Root tracks
// of moments (16: the key's word is a script index, -1 none) and of broadcast messages (15: a text
// offset) become the sequence's moment and message keyframes; below the root they are refused. False,
// with the reason in `why` and the table unchanged, when the chunk is damaged.
bool Sequence_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength,
                        std::string* why = nullptr);
// One record (laid out as in the SEQN chunk) at a file offset, read by itself: the sequence of a
// sprite. The sequence is in no table (index -1) and nothing holds it yet; null, with the reason in
// `why`, when the record is damaged.
CSequence* Sequence_LoadRecord(const ByteView& file, size_t offset, std::string* why);
// Lets go of a sequence its holder kept out of the table: the collector's once roots are in use
// (the holder rooted it), else deleted at once.
void Sequence_Release(CSequence* sequence);
// The loaded sequences become collector roots once the root set exists (after the data is read).
void Sequence_AddRoots();
void Sequence_Clear();
// The table's capacity: the bound of sequence indices.
int32_t Sequence_Count();
CSequence* Sequence_Get(int32_t index);
bool Sequence_Exists(int32_t index);
const char* Sequence_GetName(int32_t index);  // null when there is no sequence
// The index of the first sequence whose name equals the text exactly; -1 when none.
int32_t Sequence_FindByName(const char* name);

namespace SequenceManager {
// A new empty sequence in the first empty slot (the capacity doubles, to 1 from 0, when full).
CSequence* CreateSequence();
CSequence* GetSequence(int32_t index);
CSequence* FindSequenceByName(const char* name);
bool HasSequence(const KKObjectBase* object);
// Empties the sequence's slot; the sequence is left to the collector (deleted at once when no
// collector runs).
void DestroySequence(CSequence* sequence);
int32_t Capacity();
int32_t LiveCount();

CSequenceInstance* GetInstance(int32_t index);
CSequence* GetSequence(const CSequenceInstance* instance);
// Runs the handler member of the instance's sequence for the event (type, subtype) with the
// instance as self; nothing when the instance, its sequence or a method in the member is missing.
void PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype);
}  // namespace SequenceManager

// The sequence member that handles an event (type, subtype) of the object events' numbering; null
// for an event sequences have no handler for.
const char* SequenceEvent_MemberName(int32_t type, int32_t subtype);

// A new playing instance of the sequence at a head position; its index, -1 when there is no such
// sequence.
int32_t SequenceInstance_Create(int32_t sequence, float headPosition, float speedScale);
void SequenceInstance_Destroy(int32_t index);
void SequenceInstance_Pause(CSequenceInstance* instance);
void SequenceInstance_Resume(CSequenceInstance* instance);
void SequenceInstance_DestroyAll();
// Moves every playing instance's head by its speed (per game frame, or per second at the game
// speed given) and applies the playback mode at the ends; then runs the scripts of the moments each
// head crossed (over an end too: up to it, then on from where the playback mode restarts), in the
// order crossed.
void Sequence_AdvanceInstances(double gameSpeed);

// The scripts of the moments one head move crosses, in the order crossed: going forward the frames
// from `from` (included) up to `to`, going backward those from `from` down to `to` (excluded); when
// the move passed an end (`looped`), those up to that end, then those from where the playback mode
// starts again (the other end for a loop, the same end for a bounce).
std::vector<int32_t> Sequence_CrossedMoments(CSequence* seq, float from, float to, bool forward, bool looped);
// The same walk over any list of the sequence's own keyframes (kSequenceMomentsMember,
// kSequenceMessagesMember): the key data of every channel of each keyframe crossed, in that order.
std::vector<KKObjectBase*> Sequence_CrossedKeys(CSequence* seq, const char* member, float from, float to,
                                                bool forward, bool looped);
// The texts of a message key's "events" list, in order (texts only).
std::vector<std::string> SequenceKey_Messages(KKObjectBase* key);

// A sprite's frame sequence: its first (or last) root track when that is a sprite-frames track
// (type 13), else null; and the image index such a track names at a head (its key's "value"), -1
// where no key covers the head.
CSequenceBaseTrack* Sequence_SpriteFramesTrack(CSequence* seq, bool last);
float Sequence_SpriteFrameAt(const CSequence* seq, const CSequenceBaseTrack* track, float head);

// The distinct object indices the keys of the sequence's instance tracks name (sub-tracks
// included), in first-seen order, -1 skipped.
std::vector<int32_t> Sequence_GetObjects(CSequence* sequence);
// Makes the playing instance show the instance id wherever the track tree below `tracks` (the
// sequence's root list) shows the object: each instance track with a key naming it.
void SequenceInstance_OverrideObject(CSequenceInstance* instance, const std::vector<KKObjectBase*>& tracks,
                                     int32_t objectIndex, int32_t instanceId);
// The instance shown for an instance track at a path, -1 when none overrides it.
int32_t SequenceInstance_OverrideAt(const CSequenceInstance* instance, const std::vector<int32_t>& path);

// The stack of what is under evaluation (sequences and tracks).
void SequenceEvalStack_Push(KKObjectBase* item);
void SequenceEvalStack_Pop();
int32_t SequenceEvalStack_Depth();
// Pushes on construction and pops on every exit, exceptions included.
class SequenceEvalScope {
  public:
    explicit SequenceEvalScope(KKObjectBase* item) { SequenceEvalStack_Push(item); }
    ~SequenceEvalScope() { SequenceEvalStack_Pop(); }
    SequenceEvalScope(const SequenceEvalScope&) = delete;
    SequenceEvalScope& operator=(const SequenceEvalScope&) = delete;
};
