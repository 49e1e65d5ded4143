// Animations (keyed timelines) and the animation state: tracks, mixing from one animation to the
// next, and the events keyed in the time each step covers.
#include <algorithm>
#include <cmath>

#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/timelines.h"

namespace skl {

namespace {

float WrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d >= 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

void SetKeyToSetup(Skeleton& skeleton, int32_t key) {
    const int32_t kind = key >> 16, index = key & 0xFFFF;
    if (index < 0 || size_t(index) >= skeleton.bones.size()) return;
    Bone& b = *skeleton.bones[size_t(index)];
    if (kind == 0) {
        b.rotation = b.data.rotation;
    } else if (kind == 1) {
        b.x = b.data.x;
        b.y = b.data.y;
    } else {
        b.scaleX = b.data.scaleX;
        b.scaleY = b.data.scaleY;
    }
}

// Moves a keyed property towards its setup value by alpha.
void MixKeyToSetup(Skeleton& skeleton, int32_t key, float alpha) {
    const int32_t kind = key >> 16, index = key & 0xFFFF;
    if (index < 0 || size_t(index) >= skeleton.bones.size()) return;
    Bone& b = *skeleton.bones[size_t(index)];
    if (kind == 0) {
        b.rotation += WrapDegrees(b.data.rotation - b.rotation) * alpha;
    } else if (kind == 1) {
        b.x += (b.data.x - b.x) * alpha;
        b.y += (b.data.y - b.y) * alpha;
    } else {
        b.scaleX += (b.data.scaleX - b.scaleX) * alpha;
        b.scaleY += (b.data.scaleY - b.scaleY) * alpha;
    }
}

// The last key at or before the time; -1 before the first.
int32_t KeyAt(const std::vector<float>& times, float time) {
    return static_cast<int32_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
}

void CollectKeys(const TrackEntry* e, std::vector<int32_t>* keys) {
    for (; e; e = e->mixingFrom.get())
        if (e->animation)
            keys->insert(keys->end(), e->animation->boneKeys.begin(), e->animation->boneKeys.end());
}

bool HasKey(const Animation* a, int32_t key) {
    return a && std::binary_search(a->boneKeys.begin(), a->boneKeys.end(), key);
}

}  // namespace

// ---- timelines ----

int32_t CurveTimeline::FrameAt(float time) const {
    return KeyAt(times, time);
}

void CurveTimeline::Sample(float time, float* out) const {
    const auto n = static_cast<int32_t>(times.size());
    const int32_t f = FrameAt(time);
    const size_t w = size_t(width);
    if (f < 0 || f >= n - 1 || stepped[size_t(f)]) {
        const size_t k = size_t(std::max(f, 0));
        std::copy(values.begin() + static_cast<std::ptrdiff_t>(k * w),
                  values.begin() + static_cast<std::ptrdiff_t>(k * w + w), out);
        return;
    }
    const float t0 = times[size_t(f)], t1 = times[size_t(f) + 1];
    const float p = t1 > t0 ? (time - t0) / (t1 - t0) : 0;
    for (size_t i = 0; i < w; ++i) {
        const float a = values[size_t(f) * w + i], b = values[(size_t(f) + 1) * w + i];
        out[i] = a + (b - a) * p;
    }
}

void RotateTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                           float alpha) const {
    float v;
    Sample(time, &v);
    Bone& b = *skeleton.bones[size_t(bone)];
    const float target = b.data.rotation + v;
    b.rotation = alpha >= 1 ? target : b.rotation + WrapDegrees(target - b.rotation) * alpha;
}

void TranslateTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                              float alpha) const {
    float v[2];
    Sample(time, v);
    Bone& b = *skeleton.bones[size_t(bone)];
    b.x += (b.data.x + v[0] - b.x) * alpha;
    b.y += (b.data.y + v[1] - b.y) * alpha;
}

void ScaleTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                          float alpha) const {
    float v[2];
    Sample(time, v);
    Bone& b = *skeleton.bones[size_t(bone)];
    b.scaleX += (b.data.scaleX * v[0] - b.scaleX) * alpha;
    b.scaleY += (b.data.scaleY * v[1] - b.scaleY) * alpha;
}

void ColorTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                          float alpha) const {
    float v[4];
    Sample(time, v);
    Color& c = skeleton.slots[size_t(slot)]->color;
    c.r += (v[0] - c.r) * alpha;
    c.g += (v[1] - c.g) * alpha;
    c.b += (v[2] - c.b) * alpha;
    c.a += (v[3] - c.a) * alpha;
}

void AttachmentTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*,
                               float) const {
    const int32_t f = KeyAt(times, time);
    if (f < 0) return;
    const std::string& name = names[size_t(f)];
    skeleton.slots[size_t(slot)]->attachment = name.empty() ? nullptr : skeleton.GetAttachment(slot, name);
}

void EventTimeline::Apply(Skeleton&, float lastTime, float time, std::vector<const Event*>* out,
                          float) const {
    if (!out) return;
    for (const Event& e : events) {
        const bool after = lastTime < 0 ? e.time >= 0 : e.time > lastTime;
        if (after && e.time <= time) out->push_back(&e);
    }
}

const EventTimeline* Animation::FirstEventTimeline() const {
    for (const auto& t : timelines)
        if (auto* e = dynamic_cast<const EventTimeline*>(t.get())) return e;
    return nullptr;
}

void Animation::Apply(Skeleton& skeleton, float lastTime, float time, bool loop,
                      std::vector<const Event*>* events, float alpha) const {
    float t = time, last = lastTime;
    if (loop && duration > 0) {
        t = std::fmod(time, duration);
        if (events && lastTime >= 0 && std::floor(time / duration) > std::floor(lastTime / duration)) {
            // The step wrapped: the end of the last loop, then the start of this one.
            const float lastWrapped = std::fmod(lastTime, duration);
            for (const auto& tl : timelines)
                if (auto* e = dynamic_cast<const EventTimeline*>(tl.get()))
                    e->Apply(skeleton, lastWrapped, duration, events, 1);
            last = -1;
        } else if (lastTime >= 0) {
            last = std::fmod(lastTime, duration);
        }
    } else if (t > duration) {
        t = duration;
    }
    for (const auto& tl : timelines) tl->Apply(skeleton, last, t, events, alpha);
}

// ---- mixes ----

bool AnimationStateData::SetMix(const std::string& from, const std::string& to, float duration) {
    const Animation* a = data.FindAnimation(from);
    const Animation* b = data.FindAnimation(to);
    if (!a || !b) return false;
    SetMix(a, b, duration);
    return true;
}

void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration) {
    mixes_[std::make_pair(from, to)] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
    auto it = mixes_.find(std::make_pair(from, to));
    return it == mixes_.end() ? defaultMix : it->second;
}

// ---- the state ----

float TrackEntry::AnimationTime() const {
    const float d = animation ? animation->duration : 0;
    if (loop && d > 0) return std::fmod(trackTime, d);
    return std::min(trackTime, d);
}

const Animation* AnimationState::EmptyAnimation() {
    static const Animation empty = [] {
        Animation a;
        a.name = "<empty>";
        return a;
    }();
    return &empty;
}

TrackEntry* AnimationState::GetCurrent(int32_t track) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return nullptr;
    return tracks_[size_t(track)].get();
}

namespace {

std::unique_ptr<TrackEntry> NewEntry(std::unique_ptr<TrackEntry> previous, const Animation* animation,
                                     bool loop, float mix, int32_t track) {
    auto e = std::make_unique<TrackEntry>();
    e->animation = animation;
    e->loop = loop;
    e->trackIndex = track;
    e->mixDuration = mix;
    if (previous && mix > 0) e->mixingFrom = std::move(previous);
    return e;
}

}  // namespace

TrackEntry* AnimationState::SetAnimation(int32_t track, const Animation* animation, bool loop) {
    if (track < 0 || track > kMaxTracks || !animation) return nullptr;
    if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1);
    std::unique_ptr<TrackEntry>& slot = tracks_[size_t(track)];
    const float mix = slot && slot->animation ? data.GetMix(slot->animation, animation) : 0;
    slot = NewEntry(std::move(slot), animation, loop, mix, track);
    return slot.get();
}

TrackEntry* AnimationState::SetEmptyAnimation(int32_t track, float mixDuration) {
    if (track < 0 || track > kMaxTracks) return nullptr;
    if (size_t(track) >= tracks_.size()) tracks_.resize(size_t(track) + 1);
    std::unique_ptr<TrackEntry>& slot = tracks_[size_t(track)];
    slot = NewEntry(std::move(slot), EmptyAnimation(), false, std::max(mixDuration, 0.0f), track);
    return slot.get();
}

void AnimationState::ClearTrack(int32_t track) {
    if (track >= 0 && size_t(track) < tracks_.size()) tracks_[size_t(track)].reset();
}

void AnimationState::ClearTracks() {
    tracks_.clear();
}

namespace {

void UpdateEntry(TrackEntry* e, float delta) {
    e->trackTime += delta * e->timeScale;
    if (!e->mixingFrom) return;
    UpdateEntry(e->mixingFrom.get(), delta);
    e->mixTime += delta;
    if (e->mixTime >= e->mixDuration) {
        std::vector<int32_t> keys;
        CollectKeys(e->mixingFrom.get(), &keys);
        for (int32_t k : keys)
            if (!HasKey(e->animation, k)) e->setupKeys.push_back(k);
        e->mixingFrom.reset();
    }
}

// Poses the entry's chain: whatever it mixes from at full weight, then the entry itself at mix alpha,
// then the properties only the older animations keyed back towards their setup values.
void ApplyChain(Skeleton& skeleton, TrackEntry* e, std::vector<const Event*>* events) {
    for (int32_t k : e->setupKeys) SetKeyToSetup(skeleton, k);
    e->setupKeys.clear();
    if (e->mixingFrom) {
        std::vector<int32_t> keys;
        CollectKeys(e, &keys);
        for (int32_t k : keys) SetKeyToSetup(skeleton, k);
        ApplyChain(skeleton, e->mixingFrom.get(), nullptr);
        const float m = e->mixDuration > 0 ? std::min(1.0f, e->mixTime / e->mixDuration) : 1.0f;
        e->animation->Apply(skeleton, e->trackLast, e->trackTime, e->loop, events, m);
        keys.clear();
        CollectKeys(e->mixingFrom.get(), &keys);
        for (int32_t k : keys)
            if (!HasKey(e->animation, k)) MixKeyToSetup(skeleton, k, m);
    } else {
        e->animation->Apply(skeleton, e->trackLast, e->trackTime, e->loop, events, 1.0f);
    }
    e->trackLast = e->trackTime;
}

}  // namespace

void AnimationState::Update(float delta) {
    for (auto& slot : tracks_) {
        if (!slot) continue;
        UpdateEntry(slot.get(), delta);
        // An empty animation that finished mixing out leaves the track empty.
        if (slot->animation == EmptyAnimation() && !slot->mixingFrom && slot->mixTime >= slot->mixDuration)
            slot.reset();
    }
}

void AnimationState::Apply(Skeleton& skeleton) {
    std::vector<const Event*> events;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        TrackEntry* e = tracks_[i].get();
        if (!e) continue;
        events.clear();
        // Time that went backwards raises no events.
        const bool forwards = e->trackLast < 0 || e->trackTime >= e->trackLast;
        ApplyChain(skeleton, e, forwards ? &events : nullptr);
        if (!listener) continue;
        for (const Event* ev : events) {
            listener(this, EventKind::Event, e, ev);
            // The listener may have changed the tracks.
            if (i >= tracks_.size() || tracks_[i].get() != e) break;
        }
    }
}

}  // namespace skl
