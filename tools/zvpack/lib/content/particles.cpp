// Particle systems with their emitters; each emitter carries the settings of its particle type. The
// emitters of all systems form one list, system after system.
#include <cmath>

#include "tools/zvpack/lib/content/content_internal.h"

namespace zvpack_content {

namespace {

// [min, max]; a single number sets both.
void Range(json_object* o, const char* key, float* low, float* high, const std::string& where) {
    json_object* v = Member(o, key);
    if (!v) return;
    if (json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double)) {
        *low = *high = static_cast<float>(json_object_get_double(v));
        return;
    }
    const std::vector<double> pair = Numbers(o, key, 2, where);
    if (pair.empty()) FailAt(At(where, key), "must be a number or [min, max]");
    if (pair[0] > pair[1]) FailAt(At(where, key), "the minimum %g is above the maximum %g", pair[0], pair[1]);
    *low = static_cast<float>(pair[0]);
    *high = static_cast<float>(pair[1]);
}

float Float(json_object* o, const char* key, float fallback, const std::string& where) {
    return static_cast<float>(Number(o, key, fallback, -1e9, 1e9, where));
}

int32_t IndexOf(const std::string& value, std::initializer_list<const char*> names) {
    int32_t i = 0;
    for (const char* n : names) {
        if (value == n) return i;
        ++i;
    }
    return 0;
}

ParticleEmitterInfo ReadEmitter(json_object* e, const Game& game, const std::string& name,
                                const std::string& where) {
    Keys(e, where,
         {"name",
          "enabled",
          "mode",
          "number",
          "relative",
          "delay",
          "delay_unit",
          "interval",
          "interval_unit",
          "distribution",
          "region",
          "centre",
          "size",
          "sprite",
          "shape",
          "frame",
          "animate",
          "stretch",
          "random",
          "colours",
          "alphas",
          "additive",
          "life",
          "scale",
          "size_x",
          "size_y",
          "size_x_increase",
          "size_y_increase",
          "size_x_wiggle",
          "size_y_wiggle",
          "speed",
          "speed_increase",
          "speed_wiggle",
          "gravity",
          "gravity_direction",
          "direction",
          "direction_increase",
          "direction_wiggle",
          "angle",
          "angle_increase",
          "angle_wiggle",
          "angle_relative",
          "death",
          "step"});
    ParticleEmitterInfo p;
    p.name = OptionalText(e, "name", where).value_or(name);
    p.enabled = Bool(e, "enabled", true, where);
    p.mode = IndexOf(Choice(e, "mode", {"stream", "burst"}, where), {"stream", "burst"});
    p.number = Float(e, "number", 1, where);
    p.relative = Bool(e, "relative", false, where);
    Range(e, "delay", &p.delayMin, &p.delayMax, where);
    p.delayUnit = Choice(e, "delay_unit", {"frames", "seconds"}, where) == "frames" ? 1 : 0;
    Range(e, "interval", &p.intervalMin, &p.intervalMax, where);
    p.intervalUnit = Choice(e, "interval_unit", {"frames", "seconds"}, where) == "frames" ? 1 : 0;
    p.distribution = IndexOf(Choice(e, "distribution", {"linear", "gaussian", "inverse_gaussian"}, where),
                             {"linear", "gaussian", "inverse_gaussian"});
    p.regionShape = IndexOf(Choice(e, "region", {"rectangle", "ellipse", "diamond", "line"}, where),
                            {"rectangle", "ellipse", "diamond", "line"});
    const std::vector<double> centre = Numbers(e, "centre", 2, where);
    if (!centre.empty()) p.centreX = static_cast<float>(centre[0]), p.centreY = static_cast<float>(centre[1]);
    const std::vector<double> size = Numbers(e, "size", 2, where);
    if (!size.empty()) p.width = static_cast<float>(size[0]), p.height = static_cast<float>(size[1]);
    p.sprite = Ref(game, kKindSprite, e, "sprite", where);
    static const std::initializer_list<const char*> kShapes = {
        "pixel",  "disk",  "square", "line",      "star",  "circle", "ring",
        "sphere", "flare", "spark",  "explosion", "cloud", "smoke",  "snow"};
    p.shape = IndexOf(Choice(e, "shape", kShapes, where), kShapes);
    p.frame = Float(e, "frame", 0, where);
    p.animate = Bool(e, "animate", true, where);
    p.stretch = Bool(e, "stretch", false, where);
    p.random = Bool(e, "random", false, where);
    // One to three colours and alphas over the particle's life; fewer repeat the last.
    const std::vector<std::string> colours = Texts(e, "colours", where);
    const std::vector<double> alphas = Numbers(e, "alphas", 0, where);
    if (colours.size() > 3) FailAt(At(where, "colours"), "at most three colours");
    if (alphas.size() > 3) FailAt(At(where, "alphas"), "at most three alphas");
    for (size_t k = 0; k < 3; ++k) {
        const uint32_t rgb = colours.empty()
                                 ? 0xFFFFFF
                                 : ParseColour(colours[std::min(k, colours.size() - 1)],
                                               At(At(where, "colours"), std::min(k, colours.size() - 1)));
        const double a = alphas.empty() ? 1.0 : alphas[std::min(k, alphas.size() - 1)];
        if (!(a >= 0 && a <= 1))
            FailAt(At(At(where, "alphas"), std::min(k, alphas.size() - 1)), "must lie within 0 to 1");
        p.colour[k] = static_cast<uint32_t>(std::lround(a * 255)) << 24 | rgb;
    }
    p.additive = Bool(e, "additive", false, where);
    Range(e, "life", &p.lifeMin, &p.lifeMax, where);
    const std::vector<double> scale = Numbers(e, "scale", 2, where);
    if (!scale.empty()) p.xScale = static_cast<float>(scale[0]), p.yScale = static_cast<float>(scale[1]);
    Range(e, "size_x", &p.sizeXMin, &p.sizeXMax, where);
    Range(e, "size_y", &p.sizeYMin, &p.sizeYMax, where);
    p.sizeXIncr = Float(e, "size_x_increase", 0, where);
    p.sizeYIncr = Float(e, "size_y_increase", 0, where);
    p.sizeXWiggle = Float(e, "size_x_wiggle", 0, where);
    p.sizeYWiggle = Float(e, "size_y_wiggle", 0, where);
    Range(e, "speed", &p.speedMin, &p.speedMax, where);
    p.speedIncr = Float(e, "speed_increase", 0, where);
    p.speedWiggle = Float(e, "speed_wiggle", 0, where);
    p.gravAmount = Float(e, "gravity", 0, where);
    p.gravDir = Float(e, "gravity_direction", 270, where);
    Range(e, "direction", &p.dirMin, &p.dirMax, where);
    p.dirIncr = Float(e, "direction_increase", 0, where);
    p.dirWiggle = Float(e, "direction_wiggle", 0, where);
    Range(e, "angle", &p.angMin, &p.angMax, where);
    p.angIncr = Float(e, "angle_increase", 0, where);
    p.angWiggle = Float(e, "angle_wiggle", 0, where);
    p.angRelative = Bool(e, "angle_relative", false, where);
    return p;
}

// A death or step entry: the emitter whose particle type is made, by name, and how many.
struct Spawn {
    size_t emitter;  // the one spawning
    bool death;
    std::string type;
    int32_t number;
    std::string where;
};

void ReadSpawns(json_object* e, size_t emitter, const std::string& where, std::vector<Spawn>* out) {
    for (const char* key : {"death", "step"}) {
        json_object* d = ObjectMember(e, key, where);
        if (!d) continue;
        const std::string at = At(where, key);
        Keys(d, at, {"emitter", "number"});
        if (!Member(d, "emitter")) FailAt(At(at, "emitter"), "is missing");
        out->push_back({emitter, std::strcmp(key, "death") == 0, Text(d, "emitter", at),
                        Int(d, "number", 1, -1000000, 1000000, at), at});
    }
}

}  // namespace

void ReadParticleSystems(Game* game) {
    std::vector<Spawn> spawns;
    game->particleSystems.resize(game->catalogue.Count(kKindParticleSystem));
    for (const Listed* listed : game->catalogue.Entries(kKindParticleSystem)) {
        json_object* s = listed->entry;
        const std::string& where = listed->where;
        Keys(s, where, {"name", "index", "origin", "draw_order", "global_space", "emitters"});
        ParticleSystemInfo info;
        info.name = listed->name;
        const std::vector<double> origin = Numbers(s, "origin", 2, where);
        for (size_t k = 0; k < origin.size(); ++k)
            if (origin[k] != std::floor(origin[k]))
                FailAt(At(At(where, "origin"), k), "must be a whole number");
        if (!origin.empty())
            info.xOrigin = static_cast<int32_t>(origin[0]), info.yOrigin = static_cast<int32_t>(origin[1]);
        info.drawOrder = Choice(s, "draw_order", {"oldest_first", "newest_first"}, where) == "newest_first";
        info.globalSpace = Bool(s, "global_space", false, where);
        json_object* emitters = ArrayMember(s, "emitters", where);
        if (!emitters || json_object_array_length(emitters) == 0) FailAt(At(where, "emitters"), "is missing");
        ForEach(emitters, [&](json_object* e, size_t k) {
            ReadSpawns(e, game->emitters.size(), At(At(where, "emitters"), k), &spawns);
            info.emitters.push_back(static_cast<int32_t>(game->emitters.size()));
            game->emitters.push_back(ReadEmitter(e, *game, listed->name + "_emitter" + std::to_string(k),
                                                 At(At(where, "emitters"), k)));
        });
        game->particleSystems[static_cast<size_t>(listed->index)] = std::move(info);
    }
    // The particle types of emitter records take the records' indices, so an emitter names a type.
    for (const Spawn& spawn : spawns) {
        int32_t found = -1;
        for (size_t k = 0; k < game->emitters.size(); ++k) {
            if (game->emitters[k]->name != spawn.type) continue;
            if (found >= 0)
                FailAt(At(spawn.where, "emitter"), "\"%s\" names more than one emitter", spawn.type.c_str());
            found = static_cast<int32_t>(k);
        }
        if (found < 0) FailAt(At(spawn.where, "emitter"), "\"%s\" is not an emitter", spawn.type.c_str());
        ParticleEmitterInfo& p = *game->emitters[spawn.emitter];
        if (spawn.death) {
            p.deathType = found, p.deathNumber = spawn.number;
            continue;
        }
        if (static_cast<size_t>(found) == spawn.emitter && spawn.number != 0)
            FailAt(At(spawn.where, "emitter"), "a particle cannot make particles of its own type each step");
        p.stepType = found, p.stepNumber = spawn.number;
    }
}

}  // namespace zvpack_content
