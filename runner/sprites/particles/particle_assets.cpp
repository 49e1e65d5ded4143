// PSEM and PSYS: emitter templates (each with its particle type) and system assets, read with every
// offset and count checked against the bytes present, since a data file may be damaged.
#include "runner/sprites/particles/particle_assets.h"

#include <cstring>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/core/containers/byte_view.h"
#include "runner/shell/datafile/game_data.h"

namespace {

std::vector<std::unique_ptr<ParticleEmitter>> g_templates;
std::vector<std::unique_ptr<std::string>> g_templateNames;  // the names the templates point at
std::vector<ParticleSystemAsset> g_assets;

constexpr size_t kEmitterRecordBytes = 236;

struct Record {
    const ByteView& file;
    size_t at;
    uint32_t U32(size_t offset) const {
        uint32_t v = 0;
        file.Read(at + offset, &v);
        return v;
    }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    float F32(size_t offset) const {
        float v = 0;
        file.Read(at + offset, &v);
        return v;
    }
    bool Flag(size_t offset) const { return U32(offset) != 0; }
};

// The record offsets of a chunk body: count at +4, offsets from +8. False when they do not fit.
bool Offsets(const ByteView& file, size_t body, size_t length, std::vector<uint32_t>* out) {
    uint32_t n = 0;
    if (length < 8 || !file.Has(body, length) || !file.Read(body + 4, &n) || (length - 8) / 4 < n)
        return false;
    out->resize(n);
    for (uint32_t k = 0; k < n; ++k) file.Read(body + 8 + size_t{4} * k, &(*out)[k]);
    return true;
}

void FillType(ParticleType* t, const Record& r) {
    t->sprite = r.I32(72);
    t->shape = r.I32(76);
    t->frame = static_cast<int32_t>(r.F32(80));
    t->animate = r.Flag(84), t->stretch = r.Flag(88), t->random = r.Flag(92);
    const uint32_t c[3] = {r.U32(96), r.U32(100), r.U32(104)};
    for (int i = 0; i < 3; ++i) t->colour[i] = static_cast<int32_t>(c[i]);
    t->alpha1 = static_cast<float>(c[0] >> 24) / 255.0f;
    t->alpha2 = static_cast<float>(c[1] >> 24) / 255.0f;
    t->alpha3 = static_cast<float>(c[2] >> 24) / 255.0f;
    t->additive = r.Flag(108);
    t->lifeMin = static_cast<int32_t>(r.F32(112)), t->lifeMax = static_cast<int32_t>(r.F32(116));
    float* floats[] = {&t->xScale,   &t->yScale,    &t->sizeXMin,  &t->sizeXMax,    &t->sizeYMin,
                       &t->sizeYMax, &t->sizeXIncr, &t->sizeYIncr, &t->sizeXWiggle, &t->sizeYWiggle,
                       &t->speedMin, &t->speedMax,  &t->speedIncr, &t->speedWiggle, &t->gravAmount,
                       &t->gravDir,  &t->dirMin,    &t->dirMax,    &t->dirIncr,     &t->dirWiggle,
                       &t->angMin,   &t->angMax,    &t->angIncr,   &t->angWiggle};
    for (size_t i = 0; i < std::size(floats); ++i) *floats[i] = r.F32(120 + 4 * i);
    t->angRelative = r.Flag(216);
    t->deathType = r.I32(220), t->deathNumber = r.I32(224);
    t->stepType = r.I32(228), t->stepNumber = r.I32(232);
    t->colourMode = 2;
}

void FillEmitter(ParticleEmitter* em, const Record& r) {
    em->enabled = r.Flag(4);
    em->mode = r.I32(8);
    em->number = r.F32(12);
    em->relative = r.Flag(16);
    em->delayMin = r.F32(20), em->delayMax = r.F32(24), em->delayUnit = r.I32(28);
    em->intervalMin = r.F32(32), em->intervalMax = r.F32(36), em->intervalUnit = r.I32(40);
    em->distribution = r.I32(44), em->shape = r.I32(48);
    const float cx = r.F32(52), cy = r.F32(56), w = r.F32(60), h = r.F32(64);
    em->xMin = cx - w * 0.5f, em->xMax = cx + w * 0.5f;
    em->yMin = cy - h * 0.5f, em->yMax = cy + h * 0.5f;
}

}  // namespace

bool ParticleEmitter_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    std::vector<uint32_t> offsets;
    if (!Offsets(file, bodyOffset, bodyLength, &offsets))
        return GameData_Fail("Damaged PSEM chunk: the emitter list does not fit");
    for (size_t k = 0; k < offsets.size(); ++k) {
        if (offsets[k] == 0) continue;
        if (!file.Has(offsets[k], kEmitterRecordBytes))
            return GameData_Fail("Damaged PSEM chunk: emitter %zu does not fit", k);
        const uint32_t name = Record{file, offsets[k]}.U32(0);
        if (name != 0 && !file.Text(name)) return GameData_Fail("Damaged PSEM chunk: emitter %zu name", k);
    }
    // Checked in full before anything changes: a damaged chunk makes no types.
    g_templates.clear();
    g_templateNames.clear();
    g_templates.resize(offsets.size());
    for (size_t k = 0; k < offsets.size(); ++k) {
        if (offsets[k] == 0) continue;
        const Record r{file, offsets[k]};
        const int32_t type = ParticleType_Create();
        FillType(ParticleType_Get(type), r);
        auto em = std::make_unique<ParticleEmitter>();
        if (const char* text = file.Text(r.U32(0))) {
            g_templateNames.push_back(std::make_unique<std::string>(text));
            em->name = g_templateNames.back()->c_str();
        }
        FillEmitter(em.get(), r);
        em->type = type;
        g_templates[k] = std::move(em);
    }
    return true;
}

bool ParticleSystem_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    std::vector<uint32_t> offsets;
    if (!Offsets(file, bodyOffset, bodyLength, &offsets))
        return GameData_Fail("Damaged PSYS chunk: the system list does not fit");
    std::vector<ParticleSystemAsset> loaded;
    for (size_t k = 0; k < offsets.size(); ++k) {
        if (offsets[k] == 0) continue;
        const Record r{file, offsets[k]};
        uint32_t count = 0;
        if (!file.Has(offsets[k], 24) || !file.Read(offsets[k] + 20, &count) ||
            !file.Has(size_t{offsets[k]} + 24, size_t{count} * 4))
            return GameData_Fail("Damaged PSYS chunk: system %zu does not fit", k);
        ParticleSystemAsset a;
        if (const uint32_t name = r.U32(0)) {
            const char* text = file.Text(name);
            if (!text) return GameData_Fail("Damaged PSYS chunk: system %zu name", k);
            a.name = text;
            a.hasName = true;
        }
        a.xOrigin = r.I32(4), a.yOrigin = r.I32(8), a.drawOrder = r.I32(12), a.globalSpace = r.Flag(16);
        a.index = static_cast<int32_t>(loaded.size());
        for (uint32_t e = 0; e < count; ++e) a.emitters.push_back(r.I32(24 + size_t{4} * e));
        loaded.push_back(std::move(a));
    }
    g_assets = std::move(loaded);
    return true;
}

void ParticleAssets_FreeAll() {
    g_templates.clear();
    g_templateNames.clear();
    g_assets.clear();
}

bool ParticleSystemAsset_Exists(int32_t asset) {
    return asset >= 0 && asset < static_cast<int32_t>(g_assets.size());
}

const ParticleSystemAsset* ParticleSystemAsset_Get(int32_t asset) {
    return ParticleSystemAsset_Exists(asset) ? &g_assets[static_cast<size_t>(asset)] : nullptr;
}

int32_t ParticleSystemAsset_Count() {
    return static_cast<int32_t>(g_assets.size());
}

const ParticleEmitter* ParticleEmitter_Template(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_templates.size())) return nullptr;
    return g_templates[static_cast<size_t>(index)].get();
}

int32_t ParticleSystemAsset_CreateInstance(int32_t asset, int32_t layerId, bool persistent,
                                           int32_t elementId) {
    const int32_t system = elementId != -1 ? ParticleSystem_CreateOnElement(-1, persistent, elementId)
                                           : ParticleSystem_Create(layerId, persistent);
    ParticleSystem* ps = ParticleSystem_Get(system);
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (!ps || !a) return system;
    ps->asset = asset;
    ps->oldToNew = a->drawOrder == 0;
    ps->globalSpace = a->globalSpace;
    for (size_t k = a->emitters.size(); k-- > 0;) {
        const ParticleEmitter* t = ParticleEmitter_Template(a->emitters[k]);
        if (!t) continue;
        const int32_t e = ParticleEmitter_Create(system);
        ParticleEmitter* em = ps->emitters[static_cast<size_t>(e)];
        em->name = t->name;
        em->enabled = t->enabled, em->mode = t->mode, em->number = t->number, em->relative = t->relative;
        em->distribution = t->distribution, em->shape = t->shape;
        em->xMin = t->xMin, em->xMax = t->xMax, em->yMin = t->yMin, em->yMax = t->yMax;
        em->type = t->type;
        em->delayMin = t->delayMin, em->delayMax = t->delayMax, em->delayUnit = t->delayUnit;
        ParticleEmitter_RollDelay(em);
        em->intervalMin = t->intervalMin, em->intervalMax = t->intervalMax,
        em->intervalUnit = t->intervalUnit;
        ParticleEmitter_RollInterval(em);
        if (em->enabled && em->mode != 0 && em->delayLeft <= 0)
            ParticleEmitter_Burst(system, e, em->type, em->number);
    }
    return system;
}

void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset) {
    ParticleSystem* ps = ParticleSystem_Get(system);
    if (!ps) {
        DebugConsole->Output("part_particles_burst :: particle system does not exist!\n");
        return;
    }
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (!a) {
        DebugConsole->Output("part_particles_burst :: particle system asset does not exist!\n");
        return;
    }
    // A destroyed emitter keeps its enabled flag; its free slot is what a new emitter below may take,
    // so only emitters in use are counted.
    std::vector<int32_t> enabled;
    for (size_t i = 0; i < ps->emitters.size(); ++i)
        if (ps->emitters[i]->enabled && ps->emitters[i]->inUse) enabled.push_back(static_cast<int32_t>(i));
    while (enabled.size() < a->emitters.size()) enabled.push_back(ParticleEmitter_Create(system));
    const size_t n = a->emitters.size();
    for (size_t i = 0; i < n; ++i) {
        const ParticleEmitter* t = ParticleEmitter_Template(a->emitters[n - 1 - i]);
        if (!t || !t->enabled) continue;
        ParticleEmitter* em = ps->emitters[static_cast<size_t>(enabled[i])];
        ParticleEmitter_EmitInRegion(ps, em, t->xMin + x, t->yMin + y, t->xMax - t->xMin, t->yMax - t->yMin,
                                     t->shape, t->distribution, t->type, t->number);
    }
}

// ---- description structs ------------------------------------------------------------------------

namespace {

void AddTypeStruct(KKObjectBase* into, int32_t index) {
    const ParticleType* t = ParticleType_Get(index);
    if (!t) return;
    RValue value;
    value.flags = 0;
    KKObjectBase* o = Struct_CreateInValue(&value);
    Struct_SetupGenericObject(&value);
    o->AddNumber("ind", index, 0);
    o->AddNumber("sprite", t->sprite, 0);
    o->AddNumber("frame", t->frame, 0);
    o->AddBool("animate", t->animate, 0);
    o->AddBool("stretch", t->stretch, 0);
    o->AddBool("random", t->random, 0);
    o->AddNumber("shape", t->shape, 0);
    const struct {
        const char* name;
        double value;
    } numbers[] = {{"size_xmin", t->sizeXMin},
                   {"size_xmax", t->sizeXMax},
                   {"size_ymin", t->sizeYMin},
                   {"size_ymax", t->sizeYMax},
                   {"size_xincr", t->sizeXIncr},
                   {"size_yincr", t->sizeYIncr},
                   {"size_xwiggle", t->sizeXWiggle},
                   {"size_ywiggle", t->sizeYWiggle},
                   {"xscale", t->xScale},
                   {"yscale", t->yScale},
                   {"life_min", double(t->lifeMin)},
                   {"life_max", double(t->lifeMax)},
                   {"death_type", double(t->deathType)},
                   {"death_number", double(t->deathNumber)},
                   {"step_type", double(t->stepType)},
                   {"step_number", double(t->stepNumber)},
                   {"speed_min", t->speedMin},
                   {"speed_max", t->speedMax},
                   {"speed_incr", t->speedIncr},
                   {"speed_wiggle", t->speedWiggle},
                   {"dir_min", t->dirMin},
                   {"dir_max", t->dirMax},
                   {"dir_incr", t->dirIncr},
                   {"dir_wiggle", t->dirWiggle},
                   {"grav_amount", t->gravAmount},
                   {"grav_dir", t->gravDir},
                   {"ang_min", t->angMin},
                   {"ang_max", t->angMax},
                   {"ang_incr", t->angIncr},
                   {"ang_wiggle", t->angWiggle}};
    for (const auto& n : numbers) o->AddNumber(n.name, n.value, 0);
    o->AddBool("ang_relative", t->angRelative, 0);
    o->AddNumber("color1", t->colour[0], 0);
    o->AddNumber("color2", t->colour[1], 0);
    o->AddNumber("color3", t->colour[2], 0);
    o->AddNumber("alpha1", t->alpha1, 0);
    o->AddNumber("alpha2", t->alpha2, 0);
    o->AddNumber("alpha3", t->alpha3, 0);
    o->AddBool("additive", t->additive, 0);
    into->AddValue("parttype", &value, 0);
    FreeValue(&value);
}

void AddEmitterStruct(RValue* list, int32_t position, const ParticleEmitter* em) {
    RValue value;
    value.flags = 0;
    KKObjectBase* o = Struct_CreateInValue(&value);
    Struct_SetupGenericObject(&value);
    o->AddNumber("ind", position, 0);
    o->AddString("name", em->name ? em->name : "", 0);
    o->AddNumber("mode", em->mode, 0);
    o->AddNumber("number", em->number, 0);
    o->AddBool("relative", em->relative, 0);
    o->AddNumber("delay_min", em->delayMin, 0);
    o->AddNumber("delay_max", em->delayMax, 0);
    o->AddNumber("delay_unit", em->delayUnit, 0);
    o->AddNumber("interval_min", em->intervalMin, 0);
    o->AddNumber("interval_max", em->intervalMax, 0);
    o->AddNumber("interval_unit", em->intervalUnit, 0);
    o->AddNumber("xmin", em->xMin, 0);
    o->AddNumber("xmax", em->xMax, 0);
    o->AddNumber("ymin", em->yMin, 0);
    o->AddNumber("ymax", em->yMax, 0);
    o->AddNumber("distribution", em->distribution, 0);
    o->AddNumber("shape", em->shape, 0);
    o->AddBool("enabled", em->enabled, 0);
    AddTypeStruct(o, em->type);
    RValue* slot = GetArrayElementForWrite(list, position);
    if (slot) AssignValue(slot, &value);
    FreeValue(&value);
}

}  // namespace

void ParticleInfo_Build(RValue* result, int32_t index, bool asInstance) {
    const ParticleSystem* ps = asInstance ? ParticleSystem_Get(index) : nullptr;
    const ParticleSystemAsset* a = asInstance ? nullptr : ParticleSystemAsset_Get(index);
    if (!ps && !a) return;
    FreeValueIfCounted(result);
    result->flags = 0;
    KKObjectBase* info = Struct_CreateInValue(result);
    Struct_SetupGenericObject(result);
    const ParticleSystemAsset* named = ps ? ParticleSystemAsset_Get(ps->asset) : a;
    info->AddString("name", named ? named->name.c_str() : "", 0);
    info->AddNumber("xorigin", ps ? ps->x : a->xOrigin, 0);
    info->AddNumber("yorigin", ps ? ps->y : a->yOrigin, 0);
    info->AddBool("oldtonew", ps ? ps->oldToNew : a->drawOrder == 0, 0);
    info->AddBool("global_space", ps ? ps->globalSpace : a->globalSpace, 0);
    RValue list;
    list.flags = 0;
    list.kind = VALUE_UNDEFINED;
    int32_t n = 0;
    if (ps) {
        for (size_t i = ps->emitters.size(); i-- > 0;) AddEmitterStruct(&list, n++, ps->emitters[i]);
    } else {
        for (int32_t e : a->emitters)
            if (const ParticleEmitter* t = ParticleEmitter_Template(e)) AddEmitterStruct(&list, n++, t);
    }
    if (n == 0) {
        list.arr = Array_Create();
        list.kind = VALUE_ARRAY;
    }
    info->AddValue("emitters", &list, 0);
    FreeValue(&list);
}
