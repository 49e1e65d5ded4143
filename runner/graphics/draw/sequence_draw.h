// Drawing of sequence elements (layer element kind 8): the element's transform, then the playing
// sequence's tracks walked with the nodes their evaluation made, each drawable track showing its
// key under the head: sprites, nested sequences, clip masks, instances, text and particle systems.
// Sprites, particle systems and the world's element records sit above the renderer and are reached
// through the hooks the start-up installs.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/graphics/draw/room_draw.h"
#include "runner/sequences/playback_speed.h"

class CSequence;
class CSequenceInstance;
class CSequenceBaseTrack;
class KKObjectBase;
struct TrackEvalNode;

// What the drawing reads of one sequence element.
struct SequenceDrawElement {
    int32_t instanceIndex = -1;
    float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
    uint32_t colour = 0xFFFFFF;  // 0xBBGGRR
    float alpha = 1;
};

// What a graphic track reads of its sprite.
struct SequenceDrawSprite {
    int32_t frames = 0;
    float originX = 0, originY = 0;
    float playbackSpeed = 0;
    int32_t playbackSpeedType = kSpeedFramesPerSecond;
    bool nineSlice = false;
    CSequence* frameSequence = nullptr;  // the sprite's own frame sequence, or none
};

struct SequenceDrawHooks {
    // The element record's values; false when the record is none.
    bool (*element)(const void* record, SequenceDrawElement* out) = nullptr;
    // The sprite's values; false when it does not exist.
    bool (*sprite)(int32_t index, SequenceDrawSprite* out) = nullptr;
    // A particle system made from the asset (at depth 0 of the current room) that neither draws nor
    // updates by itself; -1 when none could be made.
    int32_t (*createParticleSystem)(int32_t asset) = nullptr;
    void (*destroyParticleSystem)(int32_t system) = nullptr;
    void (*drawParticleSystem)(int32_t system, uint32_t colour, float alpha) = nullptr;
};
extern SequenceDrawHooks g_SequenceDrawHooks;

void Layer_DrawSequence(const RoomDrawRect& viewRect, const RoomDrawLayer& layer,
                        const RoomDrawElement& element);

// The walk's context: where it draws and what it draws for.
struct SequenceDrawContext {
    const RoomDrawRect* viewRect;
    const RoomDrawLayer* layer;
    const SequenceDrawElement* element;
    CSequenceInstance* instance;
};

void Sequence_DrawWithOrigin(const SequenceDrawContext& ctx, const TrackEvalNode* nodes, float head,
                             float prevHead, float direction, const CSequence* sequence, bool nested);
void Sequence_DrawTracks(const SequenceDrawContext& ctx, const TrackEvalNode* nodes, float head,
                         float prevHead, float direction, const std::vector<KKObjectBase*>& tracks,
                         const CSequence* sequence);

// The drawers of the track types, each for one track and its node.
#define SEQUENCE_TRACK_DRAWER(Name)                                                                 \
    void Name(const SequenceDrawContext& ctx, const TrackEvalNode& node, CSequenceBaseTrack* track, \
              float head, float prevHead, float direction, const CSequence* sequence);
SEQUENCE_TRACK_DRAWER(Sequence_DrawGraphicTrack)
SEQUENCE_TRACK_DRAWER(Sequence_DrawSequenceTrack)
SEQUENCE_TRACK_DRAWER(Sequence_DrawClipMaskTrack)
SEQUENCE_TRACK_DRAWER(Sequence_DrawInstanceTrack)
SEQUENCE_TRACK_DRAWER(Sequence_DrawTextTrack)
SEQUENCE_TRACK_DRAWER(Sequence_DrawParticleTrack)
#undef SEQUENCE_TRACK_DRAWER

// The clip-mask depth: 0 outside every clip-mask track.
int32_t Sequence_ClipMaskDepth();

// The colour a track is drawn in: the element's colour and alpha through the node's multiply and add.
void Sequence_TrackColour(const SequenceDrawElement& element, const TrackEvalNode& node, uint32_t* colour,
                          float* alpha);
