#include "runner/graphics/draw/sequence_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/draw/text_draw.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/text.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/prim/primitives.h"
#include "runner/graphics/state/render_state.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"
#include "runner/sequences/sequence.h"
#include "runner/shell/frame/game_speed.h"

SequenceDrawHooks g_SequenceDrawHooks;

namespace {

int32_t g_clipMaskDepth = 0;
// Track indices from the root list down to the track being drawn: the instance path map's keys.
std::vector<int32_t> g_trackPath;

// Saves the world matrix and restores it on every exit.
class WorldScope {
  public:
    WorldScope() { GR_GetMatrix(kMatrixWorld, saved_); }
    ~WorldScope() {
        if (changed_) GR_SetMatrix(kMatrixWorld, saved_);
    }
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;
    // world = m x world
    void Prepend(const float* m) {
        float out[16];
        Matrix_Multiply(out, m, changed_ ? current_ : saved_);
        Set(out);
    }
    void Set(const float* m) {
        std::copy(m, m + 16, current_);
        changed_ = true;
        GR_SetMatrix(kMatrixWorld, current_);
    }
    const float* Current() const { return changed_ ? current_ : saved_; }

  private:
    float saved_[16];
    float current_[16];
    bool changed_ = false;
};

const char* TextMember(KKObjectBase* data, const char* member) {
    const RValue* v = data ? data->FindMember(member) : nullptr;
    return v && RValue_Kind(v) == VALUE_STRING ? RValue_StringText(v) : nullptr;
}

CSequenceBaseTrack* AsTrack(KKObjectBase* object) {
    return SequenceTrack_Type(object) >= 0 ? static_cast<CSequenceBaseTrack*>(object) : nullptr;
}

std::vector<KKObjectBase*> SubTracks(KKObjectBase* track) {
    return SequenceObject_List(track, "tracks", OBJECT_KIND_SEQUENCE_TRACK);
}

// Whether the walk gives the track a node: every enabled track that is no parameter track.
bool HasNode(CSequenceBaseTrack* track) {
    return !SequenceTrack_IsParameter(track->trackType) && track->IsEnabled();
}

// The rate at which a graphic track's key steps through its sprite's frames, in sprite frames per
// frame of the drawn sequence.
float GraphicRate(const SequenceDrawSprite& sprite, const CSequence* sequence) {
    const float drawnSpeed = sequence->playbackSpeed;
    if (const CSequence* own = sprite.frameSequence) {
        // Both speeds in frames per second: a sequence that counts per game frame runs at the game
        // speed times its own.
        const auto perSecond = [](const CSequence* seq) {
            return seq->playbackSpeedType == kSpeedFramesPerGameFrame
                       ? seq->playbackSpeed * static_cast<float>(GameSpeed_GetFPS())
                       : seq->playbackSpeed;
        };
        const float drawn = perSecond(sequence);
        return drawn != 0 ? perSecond(own) / drawn : own->playbackSpeed;
    }
    float rate = sprite.playbackSpeed;
    if (rate == 0)
        rate = 1;
    else if (sprite.playbackSpeedType == kSpeedFramesPerSecond && drawnSpeed != 0)
        rate /= drawnSpeed;
    return rate;
}

// The sprite frame a graphic track shows at the head; -1 (nothing drawn) where the sprite's own
// frame sequence has no key.
int32_t GraphicFrame(const SequenceDrawSprite& sprite, const TrackEvalNode& node, const IKeyframeStore* store,
                     int32_t key, float head, float prevHead, const CSequence* sequence) {
    if (node.paramFlags & kTrackParam_ImageIndex) {
        const float index = std::trunc(node.imageIndex);
        if (!(index >= 0)) return 0;
        return static_cast<int32_t>(std::min(index, static_cast<float>(sprite.frames - 1)));
    }
    if (sprite.frames < 2) return 0;
    const float start = SequenceKey_Start(store, key);
    const float length = store->GetKeyLength(key, sequence->length);
    const float t = std::min(std::max(head, start), start + length) - start;
    const float rate = GraphicRate(sprite, sequence);
    float position = rate * t;
    if ((node.paramFlags & kTrackParam_FramePosition) && node.framePosition >= 0)
        position = rate * node.framePosition;
    if (CSequence* own = sprite.frameSequence) {
        if (!std::isfinite(position)) return -1;
        float direction = head < prevHead ? -1.0f : 1.0f;
        bool finished = false, looped = false;
        Sequence_WrapHeadPosition(own, &position, &direction, &finished, &looped);
        const float frame = Sequence_SpriteFrameAt(own, Sequence_SpriteFramesTrack(own, true), position);
        if (!(frame >= 0 && frame < 2147483520.0f)) return frame < 0 ? -1 : 0;
        return static_cast<int32_t>(frame);
    }
    const double wrapped = std::fmod(std::trunc(static_cast<double>(position)), sprite.frames);
    if (!std::isfinite(wrapped)) return 0;
    return static_cast<int32_t>(wrapped < 0 ? wrapped + sprite.frames : wrapped);
}

void DrawMaskPart(const SequenceDrawContext& ctx, CSequenceBaseTrack* part, const TrackEvalNode* node,
                  float head, float prevHead, float direction, const CSequence* sequence) {
    if (!part || !node) return;
    SequenceEvalScope evaluating(part);
    Sequence_DrawTracks(ctx, node->firstChild, head, prevHead, direction, SubTracks(part), sequence);
}

void ClipStates(uint32_t stencilPass, uint32_t stencilRef) {
    RenderStateManager::SetRenderState(kRS_StencilRef, stencilRef);
    RenderStateManager::SetRenderState(kRS_StencilPass, stencilPass);
}

void MaskOnlyStates() {
    RenderStateManager::SetRenderState(kRS_ColourWriteEnable, 0);
    RenderStateManager::SetRenderState(kRS_ZWriteEnable, 0);
    RenderStateManager::SetRenderState(kRS_AlphaTestEnable, 1);
    RenderStateManager::SetRenderState(kRS_AlphaRef, 0);
    RenderStateManager::SetRenderState(kRS_AlphaFunc, 5);
}

}  // namespace

int32_t Sequence_ClipMaskDepth() {
    return g_clipMaskDepth;
}

void Sequence_TrackColour(const SequenceDrawElement& element, const TrackEvalNode& node, uint32_t* colour,
                          float* alpha) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const float channel = static_cast<float>((element.colour >> (8 * c)) & 0xFF);
        const float v = (node.colourMultiply[c] + node.colourAdd[c]) * channel;
        out |= static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, v))) << (8 * c);
    }
    *colour = out;
    const float a = (node.colourMultiply[3] + node.colourAdd[3]) * element.alpha;
    *alpha = std::max(0.0f, std::min(1.0f, a));
}

void Layer_DrawSequence(const RoomDrawRect& viewRect, const RoomDrawLayer& layer,
                        const RoomDrawElement& element) {
    SequenceDrawElement e;
    if (!g_SequenceDrawHooks.element || !g_SequenceDrawHooks.element(element.record, &e)) return;
    CSequenceInstance* instance = SequenceManager::GetInstance(e.instanceIndex);
    SequenceManager::EvaluateForDraw(instance);
    if (!instance || !instance->evalTree) return;
    CSequence* sequence = SequenceManager::GetSequence(instance);
    if (!sequence) return;
    WorldScope world;
    if (e.x != 0 || e.y != 0 || e.angle != 0 || e.xscale != 1 || e.yscale != 1) {
        // Scaled, rotated, then placed.
        float scale[16], rotation[16], transform[16];
        Matrix_Identity(scale);
        scale[0] = e.xscale;
        scale[5] = e.yscale;
        Matrix_BuildRotationZ(rotation, e.angle);
        Matrix_Multiply(transform, scale, rotation);
        transform[12] += e.x;
        transform[13] += e.y;
        world.Prepend(transform);
    }
    SequenceEvalScope evaluating(sequence);
    const SequenceDrawContext ctx{&viewRect, &layer, &e, instance};
    g_trackPath.clear();
    Sequence_DrawWithOrigin(ctx, instance->evalTree, instance->headPosition, instance->lastHeadPosition,
                            instance->headDirection, sequence, false);
}

void Sequence_DrawWithOrigin(const SequenceDrawContext& ctx, const TrackEvalNode* nodes, float head,
                             float prevHead, float direction, const CSequence* sequence, bool nested) {
    if (!sequence) return;
    WorldScope world;
    if (!nested && (sequence->xorigin != 0 || sequence->yorigin != 0)) {
        float origin[16];
        Matrix_Identity(origin);
        origin[12] = -sequence->xorigin;
        origin[13] = -sequence->yorigin;
        world.Prepend(origin);
    }
    Sequence_DrawTracks(ctx, nodes, head, prevHead, direction, const_cast<CSequence*>(sequence)->Tracks(),
                        sequence);
}

void Sequence_DrawTracks(const SequenceDrawContext& ctx, const TrackEvalNode* nodes, float head,
                         float prevHead, float direction, const std::vector<KKObjectBase*>& tracks,
                         const CSequence* sequence) {
    const TrackEvalNode* node = nodes;
    for (size_t i = 0; i < tracks.size(); ++i) {
        CSequenceBaseTrack* track = AsTrack(tracks[i]);
        if (!track || !HasNode(track)) continue;
        const TrackEvalNode* current = node;
        // A tree made for another track list (the sequence changed since it was evaluated) ends here.
        if (!current) return;
        node = node->next;
        if (!track->IsVisible()) continue;
        SequenceEvalScope evaluating(track);
        const int32_t type = track->trackType;
        if (type == ClipMask_Mask || type == ClipMask_Subject) continue;
        g_trackPath.push_back(static_cast<int32_t>(i));
        {
            WorldScope world;
            world.Prepend(current->matrix);
            switch (type) {
                case GraphicTrack:
                    Sequence_DrawGraphicTrack(ctx, *current, track, head, prevHead, direction, sequence);
                    break;
                case SequenceTrack:
                    Sequence_DrawSequenceTrack(ctx, *current, track, head, prevHead, direction, sequence);
                    break;
                case ClipMaskTrack:
                    Sequence_DrawClipMaskTrack(ctx, *current, track, head, prevHead, direction, sequence);
                    break;
                case InstanceTrack:
                    Sequence_DrawInstanceTrack(ctx, *current, track, head, prevHead, direction, sequence);
                    break;
                case TextTrack:
                    Sequence_DrawTextTrack(ctx, *current, track, head, prevHead, direction, sequence);
                    break;
                case ParticleTrack:
                    Sequence_DrawParticleTrack(ctx, *current, track, head, prevHead, direction, sequence);
                    break;
                default:
                    break;
            }
            // A sequence track's children are the nested sequence's, drawn by its drawer.
            if (type != SequenceTrack)
                Sequence_DrawTracks(ctx, current->firstChild, head, prevHead, direction, SubTracks(track),
                                    sequence);
        }
        g_trackPath.pop_back();
    }
}

void Sequence_DrawGraphicTrack(const SequenceDrawContext& ctx, const TrackEvalNode& node,
                               CSequenceBaseTrack* track, float head, float prevHead, float,
                               const CSequence* sequence) {
    const IKeyframeStore* store = track->GetLinkedKeyframeStore();
    const int32_t key = Sequence_FindKey(store, head, sequence->length);
    if (key < 0) return;
    const auto spriteIndex =
        static_cast<int32_t>(SequenceKey_Number(SequenceKey_Data(store, key), "spriteIndex", -1));
    SequenceDrawSprite sprite;
    if (!g_SequenceDrawHooks.sprite || !g_SequenceDrawHooks.sprite(spriteIndex, &sprite) ||
        sprite.frames <= 0)
        return;
    if (!g_RoomDrawHooks.drawSprite) return;
    const int32_t frame = GraphicFrame(sprite, node, store, key, head, prevHead, sequence);
    uint32_t colour = 0;
    float alpha = 1;
    Sequence_TrackColour(*ctx.element, node, &colour, &alpha);
    float xscale = 1, yscale = 1;
    WorldScope world;
    if (sprite.nineSlice) {
        // The slices keep their size: the node's scale is drawn by the sprite, not the matrix.
        const float sx = std::hypot(node.matrix[0], node.matrix[1]);
        const float sy = std::hypot(node.matrix[4], node.matrix[5]);
        if ((std::fabs(sx - 1) > 0.001f || std::fabs(sy - 1) > 0.001f) && sx > 0 && sy > 0) {
            float unscale[16];
            Matrix_Identity(unscale);
            unscale[0] = 1 / sx;
            unscale[5] = 1 / sy;
            world.Prepend(unscale);
            xscale = sx;
            yscale = sy;
        }
    }
    g_RoomDrawHooks.drawSprite(spriteIndex, static_cast<float>(frame), sprite.originX + ctx.layer->x,
                               sprite.originY + ctx.layer->y, xscale, yscale, 0, colour, alpha);
}

void Sequence_DrawSequenceTrack(const SequenceDrawContext& ctx, const TrackEvalNode& node,
                                CSequenceBaseTrack* track, float head, float prevHead, float,
                                const CSequence* sequence) {
    const IKeyframeStore* store = track->GetLinkedKeyframeStore();
    const int32_t key = Sequence_FindKey(store, head, sequence->length);
    if (key < 0) return;
    KKObjectBase* data = SequenceKey_Data(store, key);
    const CSequence* nested =
        SequenceManager::GetSequence(static_cast<int32_t>(SequenceKey_Number(data, "sequence", -1)));
    if (!nested) return;
    SequenceEvalScope keyScope(store->At(key));
    SequenceEvalScope dataScope(data);
    SequenceEvalScope nestedScope(const_cast<CSequence*>(nested));
    const float start = SequenceKey_Start(store, key);
    const float span = SequenceKey_NestedSpan(store, key, sequence->length);
    if (!(start <= std::trunc(head) && std::trunc(head) < start + span)) return;
    const float imageSpeed = (node.paramFlags & kTrackParam_FramePosition) ? node.imageSpeed : 1.0f;
    float local = Sequence_NestedHead(sequence, nested, start, span, head, imageSpeed);
    const float localPrev = Sequence_NestedHead(sequence, nested, start, span, prevHead, imageSpeed);
    float direction = head < prevHead ? -1.0f : 1.0f;
    bool finished = false, looped = false;
    Sequence_WrapHeadPosition(nested, &local, &direction, &finished, &looped);
    Sequence_DrawWithOrigin(ctx, node.firstChild, local, localPrev, direction, nested, true);
}

void Sequence_DrawClipMaskTrack(const SequenceDrawContext& ctx, const TrackEvalNode& node,
                                CSequenceBaseTrack* track, float head, float prevHead, float direction,
                                const CSequence* sequence) {
    // The mask and the subject, with their nodes among the track's children.
    CSequenceBaseTrack* mask = nullptr;
    CSequenceBaseTrack* subject = nullptr;
    const TrackEvalNode* maskNode = nullptr;
    const TrackEvalNode* subjectNode = nullptr;
    const TrackEvalNode* child = node.firstChild;
    for (KKObjectBase* object : SubTracks(track)) {
        CSequenceBaseTrack* sub = AsTrack(object);
        if (!sub || !HasNode(sub)) continue;
        if (!child) break;
        if (sub->trackType == ClipMask_Mask && !mask) {
            mask = sub;
            maskNode = child;
        } else if (sub->trackType == ClipMask_Subject && !subject) {
            subject = sub;
            subjectNode = child;
        }
        child = child->next;
    }

    // 1. The mask raises the stencil by one where it has alpha.
    RenderStateManager::Data::Entry saved;
    const bool outermost = g_clipMaskDepth == 0;
    if (outermost) RenderStateManager::SaveState(&saved);
    const uint32_t before[] = {RenderStateManager::GetRenderState(kRS_ColourWriteEnable),
                               RenderStateManager::GetRenderState(kRS_ZWriteEnable),
                               RenderStateManager::GetRenderState(kRS_AlphaTestEnable),
                               RenderStateManager::GetRenderState(kRS_AlphaRef),
                               RenderStateManager::GetRenderState(kRS_AlphaFunc)};
    MaskOnlyStates();
    RenderStateManager::SetRenderState(kRS_StencilEnable, 1);
    RenderStateManager::SetRenderState(kRS_StencilFunc, 3);
    ClipStates(7, static_cast<uint32_t>(g_clipMaskDepth));
    ++g_clipMaskDepth;
    DrawMaskPart(ctx, mask, maskNode, head, prevHead, direction, sequence);

    // 2. The subject where the stencil reached this depth.
    --g_clipMaskDepth;
    if (outermost) {
        const int32_t states[] = {kRS_ColourWriteEnable, kRS_ZWriteEnable, kRS_AlphaTestEnable, kRS_AlphaRef,
                                  kRS_AlphaFunc};
        for (size_t i = 0; i < std::size(states); ++i)
            RenderStateManager::SetRenderState(states[i], before[i]);
    }
    ClipStates(1, static_cast<uint32_t>(g_clipMaskDepth + 1));
    DrawMaskPart(ctx, subject, subjectNode, head, prevHead, direction, sequence);

    // 3. The mask again, taking its raise back so the stencil is left as it was found.
    RenderStateManager::SetRenderState(kRS_StencilPass, 8);
    MaskOnlyStates();
    ++g_clipMaskDepth;
    DrawMaskPart(ctx, mask, maskNode, head, prevHead, direction, sequence);
    --g_clipMaskDepth;
    if (outermost) RenderStateManager::RestoreState(saved, false);
}

void Sequence_DrawInstanceTrack(const SequenceDrawContext& ctx, const TrackEvalNode&,
                                CSequenceBaseTrack* track, float head, float, float,
                                const CSequence* sequence) {
    const IKeyframeStore* store = track->GetLinkedKeyframeStore();
    const int32_t key = Sequence_FindKey(store, head, sequence->length);
    if (key < 0 || !ctx.instance) return;
    SequenceEvalScope keyScope(store->At(key));
    // Instances carry room positions.
    WorldScope world;
    float identity[16];
    Matrix_Identity(identity);
    world.Set(identity);
    for (KKObjectBase* data : SequenceObject_List(store->At(key), "channels", OBJECT_KIND_TRACK_KEY)) {
        SequenceEvalScope dataScope(data);
        CInstance* inst = Instance_Find(SequenceInstance_OverrideAt(ctx.instance, g_trackPath));
        if (!inst) continue;
        constexpr uint32_t kAliveMask = InstanceFlags::Absent | InstanceFlags::Visible;
        if ((inst->instFlags & InstanceFlags::SequenceCreated) != InstanceFlags::SequenceCreated ||
            (inst->instFlags & kAliveMask) != InstanceFlags::Visible)
            continue;
        const CObject* object = Object_Get(inst->objectIndex);
        if (object && object->HasEvent(EVENT_DRAW, 0))
            Event_Perform(inst, inst, EVENT_DRAW, 0);
        else if (g_RoomDrawHooks.drawInstanceSprite)
            g_RoomDrawHooks.drawInstanceSprite(inst);
    }
}

namespace {

// The effect settings a text track's parameters give its font: the font's own, each one its node
// names replaced ("effectsEnabled" switches them on or off). False when the node names none.
bool TextTrackEffects(const TrackEvalNode& node, int32_t font, FontEffectParams* out) {
    if (!(node.paramFlags & kTrackParam_TextEffects)) return false;
    const CFontZV* data = Font_Data(font);
    *out = data ? data->effects : FontEffectParams{};
    struct Values {
        const TrackEvalNode& node;
        RValue cell;
    } values{node, {}};
    const auto find = [](const char* key, void* context) -> RValue* {
        auto* v = static_cast<Values*>(context);
        for (auto it = v->node.textEffects.rbegin(); it != v->node.textEffects.rend(); ++it)
            if (it->name == key) {
                v->cell = MakeReal(it->value);
                return &v->cell;
            }
        return nullptr;
    };
    FontEffectParams_Read(out, find, &values);
    if (RValue* enabled = find("effectsEnabled", &values)) out->enabled = enabled->real != 0;
    return true;
}

}  // namespace

void Sequence_DrawTextTrack(const SequenceDrawContext& ctx, const TrackEvalNode& node,
                            CSequenceBaseTrack* track, float head, float, float, const CSequence* sequence) {
    const IKeyframeStore* store = track->GetLinkedKeyframeStore();
    const int32_t key = Sequence_FindKey(store, head, sequence->length);
    if (key < 0) return;
    KKObjectBase* data = SequenceKey_Data(store, key);
    const char* text = TextMember(data, "text");
    if (!text || !*text) return;
    uint32_t colour = 0;
    float alpha = 1;
    Sequence_TrackColour(*ctx.element, node, &colour, &alpha);
    const bool framed = (node.paramFlags & kTrackParam_FrameSize) != 0;
    const auto spacing = [&](uint32_t bit, float value) { return (node.paramFlags & bit) ? value : 0.0f; };
    const auto font = static_cast<int32_t>(SequenceKey_Number(data, "fontIndex", -1));
    FontEffectParams effects;
    const bool ownEffects = TextTrackEffects(node, font, &effects);
    Text_DrawInFrame(text, font, colour, alpha,
                     framed ? node.frameSizeX : -1.0f, framed ? node.frameSizeY : -1.0f,
                     static_cast<int32_t>(SequenceKey_Number(data, "alignment", 0)),
                     SequenceKey_Number(data, "wrap", 0) != 0,
                     spacing(kTrackParam_CharacterSpacing, node.characterSpacing),
                     spacing(kTrackParam_LineSpacing, node.lineSpacing),
                     spacing(kTrackParam_ParagraphSpacing, node.paragraphSpacing), true,
                     ownEffects ? &effects : nullptr);
    // The glyphs go out under this track's world matrix, before the walk restores it.
    VertexBuilder_Flush();
}

void Sequence_DrawParticleTrack(const SequenceDrawContext& ctx, const TrackEvalNode& node,
                                CSequenceBaseTrack* track, float head, float, float,
                                const CSequence* sequence) {
    const IKeyframeStore* store = track->GetLinkedKeyframeStore();
    const int32_t key = Sequence_FindKey(store, head, sequence->length);
    const int32_t asset =
        key < 0 ? -1 : static_cast<int32_t>(SequenceKey_Number(SequenceKey_Data(store, key), "ps", -1));
    CSequenceInstance* instance = ctx.instance;
    if (!instance) return;
    const int32_t id = track->uniqueId;
    int32_t system = -1, shown = -1;
    instance->particleSystems.Find(id, &system);
    instance->particleAssets.Find(id, &shown);
    if (system >= 0 && shown != asset) {
        if (g_SequenceDrawHooks.destroyParticleSystem) g_SequenceDrawHooks.destroyParticleSystem(system);
        system = -1;
        instance->particleSystems.Insert(id, -1);
    }
    if (system < 0) {
        if (asset < 0 || !g_SequenceDrawHooks.createParticleSystem) {
            instance->particleAssets.Insert(id, -1);
            return;
        }
        system = g_SequenceDrawHooks.createParticleSystem(asset);
        instance->particleAssets.Insert(id, asset);
        if (system < 0) return;
        instance->particleSystems.Insert(id, system);
    }
    uint32_t colour = 0;
    float alpha = 1;
    Sequence_TrackColour(*ctx.element, node, &colour, &alpha);
    if (g_SequenceDrawHooks.drawParticleSystem) g_SequenceDrawHooks.drawParticleSystem(system, colour, alpha);
    instance->particleAssets.Insert(id, asset);
}
