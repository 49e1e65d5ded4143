// The playing state of one skeleton: frames of the instance's image index turned into time steps of
// the animation state, tracks and mixes, and the animation events sent to the owning instance.
#include <algorithm>
#include <cmath>

#include "runner/core/error/console.h"
#include "runner/core/gc/object_base.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/maths/maths.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/frame/game_speed.h"
#include "runner/shell/input/gesture.h"
#include "runner/sprites/skeleton/skeleton.h"
#include "runner/sprites/sprite.h"

namespace {

constexpr int32_t kEventOther = 7, kOtherSkeletonUpdate = 58, kOtherSkeletonEvent = 59;

void Warn(const char* format, const char* a, const char* b = "") {
    if (MainConsole) MainConsole->Output(format, a, b);
}

bool IsInstance(CInstance* inst) {
    KKObjectBase* o = Self_AsObject(inst);
    return o && o->objectKind == OBJECT_KIND_INSTANCE;
}

float WrapInto(float v, float length) {
    if (length <= 0 || (v >= 0 && v < length)) return v;
    float w = std::fmod(v, length);
    if (w < 0) w += length;
    return w >= length ? 0 : w;
}

// The user event keyed in an animation goes to the instance being updated or drawn, with its
// values in the event_data map for the length of its Other 59 event.
void OnAnimationEvent(skl::AnimationState*, skl::EventKind kind, skl::TrackEntry* entry,
                      const skl::Event* e) {
    if (kind != skl::EventKind::Event || !e || !e->data) return;
    CInstance* owner = g_CurrentDrawInstance;
    if (!owner) return;
    const std::string& text = e->hasString ? e->stringValue : e->data->stringValue;
    const DsMapTriple entries[] = {{"name", 0, e->data->name.c_str()},
                                   {"track", static_cast<double>(entry ? entry->trackIndex : 0), nullptr},
                                   {"integer", static_cast<double>(e->intValue), nullptr},
                                   {"float", static_cast<double>(e->floatValue), nullptr},
                                   {"string", 0, text.c_str()}};
    const int32_t map = DsMap_CreateFromEntries(entries, 5);
    const int32_t old = Gesture_SwapEventDataMap(map);
    Event_Perform(owner, owner, kEventOther, kOtherSkeletonEvent);
    DsMap_Destroy(map);
    Gesture_SwapEventDataMap(old);
}

}  // namespace

double Skeleton_FrameRate(const CSprite* sprite) {
    if (sprite && sprite->playbackSpeedType == kSpeedFramesPerSecond) return sprite->playbackSpeed;
    return GameSpeed_GetFPS();
}

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* s) : sprite(s), spriteSerial(s ? s->serial : 0) {
    if (s && s->data) Init(s->data.get());
}

CSkeletonInstance::~CSkeletonInstance() {
    DetachSkinObject();
    state.reset();
    stateData.reset();
    bounds.reset();
    skeleton.reset();
    custom.clear();
}

void CSkeletonInstance::Init(const skl::SkeletonData* d) {
    data = d;
    if (!d) return;
    skeleton = std::make_unique<skl::Skeleton>(*d);
    stateData = std::make_unique<skl::AnimationStateData>(*d);
    state = std::make_unique<skl::AnimationState>(*stateData);
    state->listener = OnAnimationEvent;
    state->rendererObject = this;
    if (!d->animations.empty()) {
        state->SetAnimation(0, d->animations.front().get(), true);
        currentAnimation = d->animations.front().get();
    }
    if (d->defaultSkin) {
        skeleton->SetSkin(d->defaultSkin);
        skeleton->SetSlotsToSetupPose();
    }
    bounds = std::make_unique<skl::SkeletonBounds>();
}

bool CSkeletonInstance::Update(float frame, float x, float y, float xscale, float yscale, float a,
                               CInstance* inst, CSprite* spr) {
    if (!skeleton) return false;
    bool result = false;
    const bool changed = std::fabs(frame - lastFrame) > Math_GetEpsilon();
    if (dirty || changed || x != skeleton->x || y != skeleton->y || xscale != skeleton->scaleX ||
        yscale != skeleton->scaleY || a != angle) {
        if (!spr && inst) spr = Sprite_Data(inst->spriteIndex);
        // An instance's state keeps counting frames at its sprite's rate whichever call poses it.
        if (!spr && spriteIndex >= 0) spr = Sprite_Data(spriteIndex);
        const double fps = Skeleton_FrameRate(spr);
        const skl::TrackEntry* t0 = state->GetCurrent(0);
        const float length = t0 && t0->animation ? static_cast<float>(t0->animation->duration * fps) : 0;
        if (dirty && length == 0) {
            state->Update(1);
        } else if (changed && frame != lastFrame) {
            int32_t d = 0;
            if (length / 2 > std::fabs(frame - lastFrame)) d = frame > lastFrame ? 1 : -1;
            float from = lastFrame, to = frame;
            if (direction == 1 && lastFrame > frame)
                to = frame + length;  // wrapped forwards
            else if (direction == -1 && frame > lastFrame)
                from = lastFrame + length;  // wrapped backwards
            const auto seconds = static_cast<float>((to - from) / fps);
            if (seconds < 0) {
                for (int32_t i = 0; i < state->TrackCount(); ++i) {
                    skl::TrackEntry* e = state->GetCurrent(i);
                    if (!e) continue;
                    e->trackTime += seconds;
                    std::vector<skl::TrackEntry*> chain;
                    for (skl::TrackEntry* f = e; f->mixingFrom; f = f->mixingFrom.get()) chain.push_back(f);
                    for (size_t k = chain.size(); k-- > 0;) {
                        skl::TrackEntry* from = chain[k]->mixingFrom.get();
                        from->trackTime = std::max(from->trackTime + seconds * from->timeScale, 0.0f);
                        chain[k]->mixTime += std::fabs(seconds);
                    }
                    if (e->trackTime < 0) {
                        const float dur = e->animation ? e->animation->duration : 0;
                        e->trackTime = e->loop && dur > 0 ? dur - std::fmod(-e->trackTime, dur) : 0;
                    }
                }
                state->Update(0);
            } else {
                state->Update(seconds);
            }
            lastFrame = length > 0 ? WrapInto(frame, length) : frame;
            direction = d;
        } else if (dirty && frame == lastFrame) {
            state->Update(0);
        }
        state->Apply(*skeleton);
        skeleton->x = x;
        skeleton->y = y;
        skeleton->scaleX = xscale;
        skeleton->scaleY = yscale;
        angle = a;
        dirty = false;
        result = true;
    } else if (!inst) {
        return false;
    }
    if (inst && IsInstance(inst)) Event_Perform(inst, inst, kEventOther, kOtherSkeletonUpdate);
    UpdateWorldAndBounds();
    return result;
}

bool CSkeletonInstance::UpdateForInstance(CInstance* inst) {
    const float frame = inst->GetImageIndex() + inst->wrapCarry;
    inst->wrapCarry = 0;
    CInstance* saved = g_CurrentDrawInstance;
    g_CurrentDrawInstance = inst;
    const bool r = Update(frame, inst->x, inst->y, inst->imageXScale, inst->imageYScale, inst->imageAngle,
                          nullptr, Sprite_Data(inst->spriteIndex));
    g_CurrentDrawInstance = saved;
    return r;
}

void CSkeletonInstance::UpdateWorldAndBounds() {
    if (!skeleton) return;
    skeleton->UpdateWorldTransform();
    if (!bounds) return;
    bounds->Update(*skeleton, true);
    const double r = -angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double px = skeleton->x, py = skeleton->y;
    for (auto& poly : bounds->polygons)
        for (size_t i = 0; i + 1 < poly.size(); i += 2) {
            const double x = poly[i] - px, y = poly[i + 1] - py;
            poly[i] = static_cast<float>(c * x - s * y + px);
            poly[i + 1] = static_cast<float>(c * y + s * x + py);
        }
    bounds->UpdateAabb();
}

// ---- tracks ----

bool CSkeletonInstance::SetTrack(const char* name, int32_t track, bool loop, CInstance* inst) {
    if (!data || !state) return false;
    const skl::Animation* anim = nullptr;
    if (name)
        anim = data->FindAnimation(name);
    else if (track == 0 && !data->animations.empty())
        anim = data->animations.front().get();
    // An unknown name is answered quietly: the built-ins then restart the current animation.
    if (!anim) return false;
    const skl::TrackEntry* cur = state->GetCurrent(track);
    if (cur && cur->animation && stateData->GetMix(cur->animation, anim) == 0) {
        state->SetEmptyAnimation(track, 0);
        if (inst && inst->imageSpeed == 0) state->Update(0.001f);
    }
    const skl::TrackEntry* e = state->SetAnimation(track, anim, loop);
    if (!e) return false;
    if (track != 0) return false;
    currentAnimation = anim;
    if (e->mixDuration == 0) {
        lastFrame = 0;
        dirty = true;
        return false;
    }
    return true;
}

bool CSkeletonInstance::SetAnimation(const char* name, bool loop, CInstance* inst) {
    return SetTrack(name, 0, loop, inst);
}

bool CSkeletonInstance::SetAnimationOnTrack(const char* name, int32_t track, bool loop, CInstance* inst) {
    if (track < 0 || track > skl::kMaxTracks) return false;
    return SetTrack(name, track, loop, inst);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float seconds) {
    if (stateData) stateData->SetMix(from ? from : "", to ? to : "", seconds);
}

void CSkeletonInstance::ClearTrack(int32_t track, bool reset, float seconds) {
    if (!state || track < 0 || track >= state->TrackCount()) return;
    if (reset)
        state->SetEmptyAnimation(track, seconds);
    else
        state->ClearTrack(track);
}

std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const {
    const skl::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && e->animation ? e->animation->name : "";
}

bool CSkeletonInstance::IsTrackFinished(int32_t track) const {
    const skl::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && !e->loop && e->animation && e->trackTime >= e->animation->duration;
}

bool CSkeletonInstance::IsTrackLooping(int32_t track) const {
    const skl::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    return e && e->loop;
}

float CSkeletonInstance::GetTrackFrameCount(const CSprite* spr, int32_t track) const {
    const skl::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    if (!e || !e->animation) return 0;
    return static_cast<float>(e->animation->duration * Skeleton_FrameRate(spr));
}

float CSkeletonInstance::GetTrackFrame(int32_t track) const {
    const skl::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    const auto fps = static_cast<float>(std::trunc(GameSpeed_GetFPS()));
    if (fps <= 0 || !e || !e->animation) return 0;
    return WrapInto(fps * e->trackTime, fps * e->animation->duration);
}

void CSkeletonInstance::SetTrackFrame(int32_t track, float frame) {
    skl::TrackEntry* e = state ? state->GetCurrent(track) : nullptr;
    const auto fps = static_cast<float>(std::trunc(GameSpeed_GetFPS()));
    if (fps <= 0 || !e || !e->animation) return;
    e->trackTime = WrapInto(frame, fps * e->animation->duration) / fps;
    // The keyed events of the new place are not replayed.
    e->trackLast = e->trackTime;
    dirty = true;
}

double CSkeletonInstance::GetAnimationDuration(const char* name) const {
    const skl::Animation* a = data && name ? data->FindAnimation(name) : nullptr;
    if (!a) {
        Warn("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return a->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name) const {
    const skl::Animation* a = data && name ? data->FindAnimation(name) : nullptr;
    if (!a) {
        Warn("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    const double frames = std::trunc(GameSpeed_GetFPS()) * a->duration + 0.5;
    return static_cast<int32_t>(std::clamp(frames, -2147483648.0, 2147483647.0));
}

bool CSkeletonInstance::GetEventFrames(const char* animation, const char* event,
                                       std::vector<float>* frames) const {
    const skl::Animation* a = data && animation ? data->FindAnimation(animation) : nullptr;
    if (!a) {
        Warn("WARNING: Could not find animation \"%s\"\n", animation ? animation : "");
        return false;
    }
    if (a->timelines.empty()) {
        Warn("WARNING: Animation \"%s\" has no timelines\n", animation);
        return false;
    }
    const skl::EventTimeline* t = a->FirstEventTimeline();
    if (!t) {
        Warn("WARNING: Could not find any events in animation \"%s\"\n", animation);
        return false;
    }
    const double fps = GameSpeed_GetFPS();
    for (const skl::Event& e : t->events)
        if (e.data && e.data->name == event) frames->push_back(static_cast<float>(fps * e.time));
    if (frames->empty()) {
        Warn("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", event, animation);
        return false;
    }
    return true;
}

void CSkeletonInstance::CopyFrom(const CSkeletonInstance& src) {
    sprite = src.sprite;
    Init(src.data);
    if (!skeleton || !src.skeleton) return;
    for (int32_t i = 0; i < src.state->TrackCount(); ++i) {
        const skl::TrackEntry* e = src.state->GetCurrent(i);
        if (e && e->animation && data->FindAnimation(e->animation->name))
            SetAnimationOnTrack(e->animation->name.c_str(), i, true, nullptr);
    }
    if (src.skinObject) {
        SetSkinObject(src.skinObject);
    } else {
        const std::string skin = src.GetSkinName();
        if (skin != GetSkinName() && skeleton->SetSkinByName(skin)) skeleton->SetSlotsToSetupPose();
    }
    for (const CustomAttachment& c : src.custom) {
        const skl::RegionAttachment& a = *c.attachment;
        CustomAttachment copy;
        copy.texture = c.texture;
        copy.atlas = std::make_unique<skl::Atlas>();
        const skl::AtlasPage* page = a.region ? a.region->page : nullptr;
        skl::AtlasPage* p =
            copy.atlas->AddPage(page ? page->name : a.name, page ? page->width : 0, page ? page->height : 0,
                                new SkeletonPageTexture{nullptr, c.texture, true});
        const skl::AtlasRegion* r = a.region;
        skl::AtlasRegion* region =
            copy.atlas->AddRegion(p, a.name, r ? r->width : 0, r ? r->height : 0, r ? r->u : 0, r ? r->v : 0,
                                  r ? r->u2 : 0, r ? r->v2 : 0);
        copy.attachment = skl::NewRegionAttachment(a.name, region);
        *copy.attachment = a;
        copy.attachment->region = region;
        custom.push_back(std::move(copy));
    }
    for (const auto& slot : src.skeleton->slots)
        if (slot->attachment) SetAttachment(slot->data.name.c_str(), slot->attachment->name.c_str(), false);
    for (const auto& [key, seconds] : src.stateData->Mixes())
        stateData->SetMix(key.first, key.second, seconds);
    drawCollision = src.drawCollision;
    skeleton->x = -src.skeleton->x;
    Update(src.lastFrame, src.skeleton->x, src.skeleton->y, src.skeleton->scaleX, src.skeleton->scaleY,
           src.angle, nullptr, nullptr);
    direction = 0;
    dirty = false;
}
