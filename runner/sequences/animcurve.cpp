#include "runner/sequences/animcurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/sequences/sequence_objects.h"
#include "runner/sequences/slot_table.h"

namespace {

constexpr uint32_t kChunkVersion = 1;
constexpr int32_t kDefaultIterations = 16;
// Bounds on what a data file may ask for: curves, channels per curve, points per channel, and the
// samples a smooth channel makes per segment.
constexpr uint32_t kMaxCurves = 1u << 16, kMaxChannels = 1u << 12, kMaxPoints = 1u << 16;
constexpr int32_t kMaxIterations = 1024;

std::vector<CAnimCurve*> g_slots;
int32_t g_live = 0;

void SetupObject(KKObjectBase* object, int32_t kind, const char* className) {
    object->objectKind = kind;
    Struct_SetupGenericObjectOn(object);
    object->className = className;
    GC_RegisterObject(object);
}

// The elements of an array member, or none.
int32_t ListLength(KKObjectBase* object, const char* name, RValue** items) {
    RValue* list = object ? object->FindMember(name) : nullptr;
    if (!list || RValue_Kind(list) != VALUE_ARRAY || !list->arr || !list->arr->items) return 0;
    *items = list->arr->items;
    return list->arr->length;
}

KKObjectBase* ObjectOfKind(RValue* v, int32_t kind) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj || v->obj->objectKind != kind) return nullptr;
    return v->obj;
}

double MemberReal(KKObjectBase* object, const char* name, double fallback) {
    RValue* v = object->FindMember(name);
    return v ? RValue_ToReal(v) : fallback;
}

struct Sample {
    float x, value;
};

// Catmull-Rom between b and c, with a and d the neighbours.
float Smooth(float a, float b, float c, float d, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
}

std::vector<Sample> Samples(KKObjectBase* channel) {
    std::vector<Sample> points;
    RValue* items = nullptr;
    const int32_t n = ListLength(channel, "points", &items);
    for (int32_t i = 0; i < n; ++i)
        if (KKObjectBase* p = ObjectOfKind(&items[i], OBJECT_KIND_CURVE_POINT))
            points.push_back(Sample{static_cast<float>(MemberReal(p, "posx", 0)),
                                    static_cast<float>(MemberReal(p, "value", 0))});
    if (MemberReal(channel, "type", 0) != 1 || points.size() < 2) return points;
    const auto iterations = static_cast<int32_t>(std::clamp(
        MemberReal(channel, "iterations", kDefaultIterations), 1.0, static_cast<double>(kMaxIterations)));
    std::vector<Sample> smooth;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Sample& a = points[i == 0 ? 0 : i - 1];
        const Sample& b = points[i];
        const Sample& c = points[i + 1];
        const Sample& d = points[std::min(i + 2, points.size() - 1)];
        for (int32_t k = 0; k < iterations; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(iterations);
            smooth.push_back(
                Sample{Smooth(a.x, b.x, c.x, d.x, t), Smooth(a.value, b.value, c.value, d.value, t)});
        }
    }
    smooth.push_back(points.back());
    return smooth;
}

void ReleaseSlot(int32_t index) {
    CAnimCurve* curve = g_slots[static_cast<size_t>(index)];
    g_slots[static_cast<size_t>(index)] = nullptr;
    --g_live;
    curve->index = -1;
    GC_RemoveRoot(curve);
}

}  // namespace

CAnimCurve::CAnimCurve() : KKObjectBase(4, VALUE_UNSET) {
    SetupObject(this, OBJECT_KIND_ANIMCURVE, "AnimCurve");
    AddString("name", "", 0);
    SequenceObject_SetList(this, "channels", {});
}

namespace AnimCurveManager {

CAnimCurve* CreateCurve() {
    const size_t slot = Slots_FirstEmpty(g_slots);
    auto* curve = new CAnimCurve();
    curve->index = static_cast<int32_t>(slot);
    g_slots[slot] = curve;
    ++g_live;
    GC_AddRoot(curve);
    return curve;
}

CAnimCurve* GetCurve(int32_t index) {
    if (index < 0 || index >= Capacity()) return nullptr;
    return g_slots[static_cast<size_t>(index)];
}

int32_t Capacity() {
    return static_cast<int32_t>(g_slots.size());
}

int32_t LiveCount() {
    return g_live;
}

bool Holds(const KKObjectBase* object) {
    return object && std::find(g_slots.begin(), g_slots.end(), object) != g_slots.end();
}

}  // namespace AnimCurveManager

void AnimCurve_Destroy(CAnimCurve* curve) {
    if (curve && curve->index >= 0 && AnimCurveManager::GetCurve(curve->index) == curve)
        ReleaseSlot(curve->index);
}

bool AnimCurve_Exists(int32_t index) {
    return AnimCurveManager::GetCurve(index) != nullptr;
}

const char* AnimCurve_GetName(int32_t index) {
    CAnimCurve* curve = AnimCurveManager::GetCurve(index);
    if (!curve) return nullptr;
    RValue* name = curve->FindMember("name");
    return name && RValue_StringText(name) ? RValue_StringText(name) : "";
}

int32_t AnimCurve_FindByName(const char* name) {
    for (int32_t i = 0; i < AnimCurveManager::Capacity(); ++i) {
        const char* own = AnimCurve_GetName(i);
        if (own && name && std::strcmp(own, name) == 0) return i;
    }
    return -1;
}

int32_t AnimCurve_ChannelCount(KKObjectBase* curve) {
    RValue* items = nullptr;
    return ListLength(curve, "channels", &items);
}

KKObjectBase* AnimCurve_Channel(KKObjectBase* curve, int32_t i) {
    RValue* items = nullptr;
    const int32_t n = ListLength(curve, "channels", &items);
    if (i < 0 || i >= n) return nullptr;
    return ObjectOfKind(&items[i], OBJECT_KIND_ANIMCURVE_CHANNEL);
}

const char* AnimCurveChannel_Name(KKObjectBase* channel) {
    RValue* name = channel ? channel->FindMember("name") : nullptr;
    return name ? RValue_StringText(name) : nullptr;
}

KKObjectBase* AnimCurveChannel_New() {
    auto* channel = new KKObjectBase(4, VALUE_UNSET);
    SetupObject(channel, OBJECT_KIND_ANIMCURVE_CHANNEL, "AnimCurveChannel");
    channel->AddString("name", "", 0);
    channel->AddNumber("type", 0, 0);
    channel->AddNumber("iterations", kDefaultIterations, 0);
    SequenceObject_SetList(channel, "points", {});
    return channel;
}

KKObjectBase* CurvePoint_New(float posx, float value) {
    auto* point = new KKObjectBase(2, VALUE_UNSET);
    SetupObject(point, OBJECT_KIND_CURVE_POINT, "AnimCurvePoint");
    point->AddNumber("posx", posx, 0);
    point->AddNumber("value", value, 0);
    return point;
}

float AnimCurveChannel_Evaluate(KKObjectBase* channel, float position) {
    const std::vector<Sample> samples = Samples(channel);
    if (samples.empty()) return 0.0f;
    const float x = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    if (x <= samples.front().x) return samples.front().value;
    if (x >= samples.back().x) return samples.back().value;
    // The last sample at or before x, by halving.
    size_t low = 0, high = samples.size() - 1;
    while (high - low > 1) {
        const size_t mid = low + (high - low) / 2;
        if (samples[mid].x <= x)
            low = mid;
        else
            high = mid;
    }
    const Sample& a = samples[low];
    const Sample& b = samples[high];
    const float span = b.x - a.x;
    return span > 0 ? a.value + (b.value - a.value) * (x - a.x) / span : b.value;
}

bool AnimCurve_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    if (!file.Has(bodyOffset, bodyLength)) return false;
    const size_t end = bodyOffset + bodyLength;
    uint32_t version = 0, count = 0;
    if (bodyLength < 8 || !file.Read(bodyOffset, &version) || !file.Read(bodyOffset + 4, &count))
        return false;
    if (version != kChunkVersion || count > kMaxCurves || count > (bodyLength - 8) / 4) return false;

    // Everything is read and checked before a single object is made.
    struct ChannelRecord {
        const char* name;
        int32_t type, iterations;
        std::vector<Sample> points;
    };
    struct CurveRecord {
        const char* name = nullptr;
        std::vector<ChannelRecord> channels;
        bool present = false;
    };
    std::vector<CurveRecord> records(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        file.Read(bodyOffset + 8 + 4 * static_cast<size_t>(i), &at);
        if (at == 0) continue;
        CurveRecord& r = records[i];
        r.present = true;
        size_t p = at;
        auto word = [&](auto* v) {
            if (p < bodyOffset || p + 4 > end || !file.Read(p, v)) return false;
            p += 4;
            return true;
        };
        uint32_t nameOffset = 0, channels = 0;
        if (!word(&nameOffset) || !word(&channels) || channels > kMaxChannels) return false;
        r.name = file.Text(nameOffset);
        if (!r.name) return false;
        for (uint32_t c = 0; c < channels; ++c) {
            ChannelRecord ch{};
            uint32_t channelName = 0, points = 0;
            if (!word(&channelName) || !word(&ch.type) || !word(&ch.iterations) || !word(&points) ||
                points > kMaxPoints || points > (end - p) / 8)
                return false;
            ch.name = file.Text(channelName);
            if (!ch.name) return false;
            for (uint32_t k = 0; k < points; ++k) {
                Sample s{};
                word(&s.x);
                word(&s.value);
                ch.points.push_back(s);
            }
            r.channels.push_back(std::move(ch));
        }
    }

    AnimCurve_FreeAll();
    g_slots.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        if (!records[i].present) continue;
        auto* curve = new CAnimCurve();
        curve->fromGameData = true;
        curve->index = static_cast<int32_t>(i);
        curve->AddString("name", records[i].name, 0);
        std::vector<KKObjectBase*> channels;
        for (const ChannelRecord& ch : records[i].channels) {
            KKObjectBase* channel = AnimCurveChannel_New();
            channel->AddString("name", ch.name, 0);
            channel->AddNumber("type", ch.type, 0);
            channel->AddNumber("iterations", ch.iterations, 0);
            std::vector<KKObjectBase*> points;
            for (const Sample& s : ch.points) points.push_back(CurvePoint_New(s.x, s.value));
            SequenceObject_SetList(channel, "points", points);
            channels.push_back(channel);
        }
        SequenceObject_SetList(curve, "channels", channels);
        g_slots[i] = curve;
        ++g_live;
        // Read before the root set exists: it joins the roots when the set is made.
        GC_AddRoot(curve);
    }
    return true;
}

void AnimCurve_FreeAll() {
    for (int32_t i = 0; i < AnimCurveManager::Capacity(); ++i)
        if (g_slots[static_cast<size_t>(i)]) ReleaseSlot(i);
    g_slots.clear();
    g_live = 0;
}
