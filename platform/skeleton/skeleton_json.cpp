// The skeleton's JSON text. Names refer to earlier definitions (a bone's parent, a slot's bone, a
// skin's slots, a timeline's bone, slot or event); every reference, count and index is checked.
#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/skeleton/skeleton.h"
#include "platform/skeleton/timelines.h"

namespace skl {

namespace {

constexpr size_t kMaxItems = 65535;
constexpr int32_t kMaxMeshVertices = 65535;  // bones, slots, skins, animations, keys of a timeline
constexpr size_t kMaxVertexFloats = 1 << 20;
// Longer animations are refused: frame counts derived from them must fit 32 bits.
constexpr float kMaxKeyTime = 1e6f;

struct Reader {
    SkeletonData& data;
    const Atlas& atlas;
    std::string error;

    bool Fail(const std::string& why) {
        if (error.empty()) error = why;
        return false;
    }
};

json_object* Get(json_object* o, const char* key) {
    json_object* v = nullptr;
    return o && json_object_is_type(o, json_type_object) && json_object_object_get_ex(o, key, &v) ? v
                                                                                                  : nullptr;
}

float Num(json_object* o, const char* key, float fallback) {
    json_object* v = Get(o, key);
    if (!v || !(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int)))
        return fallback;
    const double d = json_object_get_double(v);
    return std::isfinite(d) ? static_cast<float>(d) : fallback;
}

// An integer value, clamped into the 32-bit range.
int32_t Int(json_object* o, const char* key, int32_t fallback) {
    const double d = Num(o, key, static_cast<float>(fallback));
    return static_cast<int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
}

std::string Str(json_object* o, const char* key, const std::string& fallback = "") {
    json_object* v = Get(o, key);
    return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : fallback;
}

json_object* Array(json_object* o, const char* key) {
    json_object* v = Get(o, key);
    return v && json_object_is_type(v, json_type_array) ? v : nullptr;
}

json_object* Object(json_object* o, const char* key) {
    json_object* v = Get(o, key);
    return v && json_object_is_type(v, json_type_object) ? v : nullptr;
}

size_t Length(json_object* array) {
    return array && json_object_is_type(array, json_type_array) ? json_object_array_length(array) : 0;
}

// "rrggbbaa" (or "rrggbb") hex.
bool ParseColor(const std::string& text, Color* out) {
    if (text.size() != 8 && text.size() != 6) return false;
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < text.size() / 2; ++i) {
        char pair[3] = {text[2 * i], text[2 * i + 1], 0};
        char* end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        if (*end || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return false;
        c[i] = static_cast<float>(v) / 255.0f;
    }
    *out = Color{c[0], c[1], c[2], c[3]};
    return true;
}

bool Floats(Reader& r, json_object* array, std::vector<float>* out, const std::string& what) {
    const size_t n = Length(array);
    if (n > kMaxVertexFloats) return r.Fail(what + ": too many values");
    out->resize(n);
    for (size_t i = 0; i < n; ++i) {
        json_object* v = json_object_array_get_idx(array, i);
        if (!v || !(json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int)))
            return r.Fail(what + ": a value is not a number");
        const double d = json_object_get_double(v);
        if (!std::isfinite(d)) return r.Fail(what + ": a value is not finite");
        (*out)[i] = static_cast<float>(d);
    }
    return true;
}

bool ReadBones(Reader& r, json_object* root) {
    json_object* bones = Array(root, "bones");
    const size_t n = Length(bones);
    if (n == 0) return r.Fail("the skeleton has no bones");
    if (n > kMaxItems) return r.Fail("too many bones");
    for (size_t i = 0; i < n; ++i) {
        json_object* b = json_object_array_get_idx(bones, i);
        auto bd = std::make_unique<BoneData>();
        bd->index = static_cast<int32_t>(i);
        bd->name = Str(b, "name");
        if (bd->name.empty()) return r.Fail("bone " + std::to_string(i) + " has no name");
        if (r.data.FindBone(bd->name)) return r.Fail("bone \"" + bd->name + "\" is defined twice");
        const std::string parent = Str(b, "parent");
        if (!parent.empty()) {
            bd->parent = r.data.FindBone(parent);
            if (!bd->parent)
                return r.Fail("bone \"" + bd->name + "\": parent \"" + parent +
                              "\" is not defined before it");
        } else if (i != 0) {
            return r.Fail("bone \"" + bd->name + "\" has no parent; only the first bone is the root");
        }
        bd->length = Num(b, "length", 0);
        bd->x = Num(b, "x", 0);
        bd->y = Num(b, "y", 0);
        bd->rotation = Num(b, "rotation", 0);
        bd->scaleX = Num(b, "scaleX", 1);
        bd->scaleY = Num(b, "scaleY", 1);
        r.data.bones.push_back(std::move(bd));
    }
    return true;
}

bool ReadSlots(Reader& r, json_object* root) {
    json_object* slots = Array(root, "slots");
    const size_t n = Length(slots);
    if (n > kMaxItems) return r.Fail("too many slots");
    for (size_t i = 0; i < n; ++i) {
        json_object* s = json_object_array_get_idx(slots, i);
        auto sd = std::make_unique<SlotData>();
        sd->index = static_cast<int32_t>(i);
        sd->name = Str(s, "name");
        if (sd->name.empty()) return r.Fail("slot " + std::to_string(i) + " has no name");
        if (r.data.FindSlot(sd->name)) return r.Fail("slot \"" + sd->name + "\" is defined twice");
        const std::string bone = Str(s, "bone");
        sd->bone = r.data.FindBone(bone);
        if (!sd->bone) return r.Fail("slot \"" + sd->name + "\": bone \"" + bone + "\" is not defined");
        if (Get(s, "color") && !ParseColor(Str(s, "color"), &sd->color))
            return r.Fail("slot \"" + sd->name + "\": bad colour");
        if (Get(s, "dark")) {
            if (!ParseColor(Str(s, "dark"), &sd->dark))
                return r.Fail("slot \"" + sd->name + "\": bad dark colour");
            sd->hasDark = true;
        }
        sd->attachmentName = Str(s, "attachment");
        const std::string blend = Str(s, "blend", "normal");
        sd->blend = blend == "additive"   ? BlendMode::Additive
                    : blend == "multiply" ? BlendMode::Multiply
                    : blend == "screen"   ? BlendMode::Screen
                                          : BlendMode::Normal;
        r.data.slots.push_back(std::move(sd));
    }
    return true;
}

const AtlasRegion* Region(Reader& r, const std::string& path) {
    const AtlasRegion* region = r.atlas.FindRegion(path);
    if (!region) r.Fail("region \"" + path + "\" is not in the atlas");
    return region;
}

// Vertices of a vertex attachment: unweighted when there are exactly vertexCount * 2 values,
// otherwise, per vertex, an influence count and that many (bone, x, y, weight).
bool ReadVertices(Reader& r, json_object* a, int32_t vertexCount, VertexAttachment* out,
                  const std::string& what) {
    std::vector<float> v;
    if (!Floats(r, Array(a, "vertices"), &v, what)) return false;
    if (vertexCount <= 0 || size_t(vertexCount) > kMaxVertexFloats / 2)
        return r.Fail(what + ": bad vertex count");
    out->worldVerticesLength = vertexCount * 2;
    if (v.size() == size_t(vertexCount) * 2) {
        out->vertices = std::move(v);
        return true;
    }
    size_t i = 0;
    for (int32_t k = 0; k < vertexCount; ++k) {
        if (i >= v.size()) return r.Fail(what + ": fewer weighted vertices than the count");
        const float count = v[i++];
        if (count < 1 || count > 64 || count != std::floor(count))
            return r.Fail(what + ": bad influence count");
        const auto n = static_cast<size_t>(count);
        if (v.size() - i < n * 4) return r.Fail(what + ": the influences run past the vertices");
        out->bones.push_back(static_cast<int32_t>(n));
        for (size_t j = 0; j < n; ++j) {
            const float bone = v[i++];
            if (bone < 0 || bone != std::floor(bone) || size_t(bone) >= r.data.bones.size())
                return r.Fail(what + ": an influence names a missing bone");
            out->bones.push_back(static_cast<int32_t>(bone));
            out->vertices.insert(out->vertices.end(), {v[i], v[i + 1], v[i + 2]});
            i += 3;
        }
    }
    if (i != v.size()) return r.Fail(what + ": more weighted vertices than the count");
    return true;
}

std::unique_ptr<Attachment> ReadAttachment(Reader& r, json_object* a, const std::string& name,
                                           const std::string& what) {
    const std::string type = Str(a, "type", "region");
    Color color;
    if (Get(a, "color") && !ParseColor(Str(a, "color"), &color)) {
        r.Fail(what + ": bad colour");
        return nullptr;
    }
    if (type == "region") {
        const std::string path = Str(a, "path", name);
        const AtlasRegion* region = Region(r, path);
        if (!region) return nullptr;
        auto att = NewRegionAttachment(name, region);
        att->path = path;
        att->x = Num(a, "x", 0);
        att->y = Num(a, "y", 0);
        att->rotation = Num(a, "rotation", 0);
        att->scaleX = Num(a, "scaleX", 1);
        att->scaleY = Num(a, "scaleY", 1);
        att->width = Num(a, "width", att->width);
        att->height = Num(a, "height", att->height);
        att->color = color;
        att->UpdateOffset();
        return att;
    }
    if (type == "mesh") {
        const std::string path = Str(a, "path", name);
        auto m = std::make_unique<MeshAttachment>();
        m->name = name;
        m->path = path;
        m->color = color;
        m->region = Region(r, path);
        if (!m->region || !Floats(r, Array(a, "uvs"), &m->regionUVs, what + " uvs")) return nullptr;
        if (m->regionUVs.size() < 6 || m->regionUVs.size() % 2) {
            r.Fail(what + ": a mesh needs at least three texture coordinates");
            return nullptr;
        }
        const auto vertexCount = static_cast<int32_t>(m->regionUVs.size() / 2);
        // Triangles index the vertices in 16 bits.
        if (vertexCount > kMaxMeshVertices) {
            r.Fail(what + ": a mesh has more than 65535 vertices");
            return nullptr;
        }
        if (!ReadVertices(r, a, vertexCount, m.get(), what)) return nullptr;
        std::vector<float> tris;
        if (!Floats(r, Array(a, "triangles"), &tris, what + " triangles")) return nullptr;
        if (tris.empty() || tris.size() % 3) {
            r.Fail(what + ": the triangle list is not whole triangles");
            return nullptr;
        }
        for (float t : tris) {
            if (t < 0 || t >= static_cast<float>(vertexCount) || t != std::floor(t)) {
                r.Fail(what + ": a triangle names a missing vertex");
                return nullptr;
            }
            m->triangles.push_back(static_cast<uint16_t>(t));
        }
        m->hullLength = std::clamp(Int(a, "hull", 0), 0, vertexCount) * 2;
        m->UpdateUVs();
        return m;
    }
    if (type == "boundingbox" || type == "clipping") {
        std::unique_ptr<VertexAttachment> v;
        if (type == "boundingbox") {
            v = std::make_unique<BoundingBoxAttachment>();
        } else {
            auto c = std::make_unique<ClippingAttachment>();
            const std::string end = Str(a, "end");
            if (!end.empty()) {
                c->endSlot = r.data.FindSlotIndex(end);
                if (c->endSlot < 0) {
                    r.Fail(what + ": end slot \"" + end + "\" is not defined");
                    return nullptr;
                }
            }
            v = std::move(c);
        }
        v->name = name;
        const float count = Num(a, "vertexCount", 0);
        if (count < 3 || count != std::floor(count) || count > float(kMaxVertexFloats / 2)) {
            r.Fail(what + ": a polygon needs at least three vertices");
            return nullptr;
        }
        if (type == "clipping" && count > float(kMaxClipCorners)) {
            r.Fail(what + ": a clipping polygon may have at most " + std::to_string(kMaxClipCorners) +
                   " corners, not " + std::to_string(static_cast<int64_t>(count)));
            return nullptr;
        }
        if (!ReadVertices(r, a, static_cast<int32_t>(count), v.get(), what)) return nullptr;
        return v;
    }
    r.Fail(what + ": unknown attachment type \"" + type + "\"");
    return nullptr;
}

bool ReadSkins(Reader& r, json_object* root) {
    json_object* skins = Array(root, "skins");
    const size_t n = Length(skins);
    if (n > kMaxItems) return r.Fail("too many skins");
    for (size_t i = 0; i < n; ++i) {
        json_object* s = json_object_array_get_idx(skins, i);
        const std::string name = Str(s, "name");
        if (name.empty()) return r.Fail("skin " + std::to_string(i) + " has no name");
        if (r.data.FindSkin(name)) return r.Fail("skin \"" + name + "\" is defined twice");
        auto skin = std::make_unique<Skin>(name);
        json_object* slots = Object(s, "attachments");
        if (slots) {
            json_object_object_foreach(slots, slotName, entries) {
                const int32_t slot = r.data.FindSlotIndex(slotName);
                if (slot < 0)
                    return r.Fail("skin \"" + name + "\": slot \"" + slotName + "\" is not defined");
                if (!json_object_is_type(entries, json_type_object))
                    return r.Fail("skin \"" + name + "\": slot \"" + slotName + "\" holds no attachments");
                json_object_object_foreach(entries, attName, body) {
                    const std::string what =
                        "attachment \"" + std::string(attName) + "\" of skin \"" + name + "\"";
                    auto att = ReadAttachment(r, body, attName, what);
                    if (!att) return false;
                    skin->SetAttachment(slot, attName, att.get());
                    r.data.attachments.push_back(std::move(att));
                }
            }
        }
        r.data.skins.push_back(std::move(skin));
    }
    r.data.defaultSkin = r.data.FindSkin("default");
    return true;
}

bool ReadEvents(Reader& r, json_object* root) {
    json_object* events = Object(root, "events");
    if (!events) return true;
    json_object_object_foreach(events, name, body) {
        if (r.data.events.size() >= kMaxItems) return r.Fail("too many events");
        auto e = std::make_unique<EventData>();
        e->name = name;
        e->intValue = Int(body, "int", 0);
        e->floatValue = Num(body, "float", 0);
        e->stringValue = Str(body, "string");
        r.data.events.push_back(std::move(e));
    }
    return true;
}

// Keys of a curve timeline: each key's time and its values (fields, each with its default).
bool ReadKeys(Reader& r, json_object* keys, CurveTimeline* t,
              std::initializer_list<std::pair<const char*, float>> fields, bool colour, float* duration,
              const std::string& what) {
    const size_t n = Length(keys);
    if (n == 0 || n > kMaxItems) return r.Fail(what + ": bad key count");
    float last = -1;
    for (size_t i = 0; i < n; ++i) {
        json_object* k = json_object_array_get_idx(keys, i);
        const float time = Num(k, "time", 0);
        if (time < 0 || time < last || time > kMaxKeyTime)
            return r.Fail(what + ": keys out of order or past the longest animation");
        last = time;
        t->times.push_back(time);
        t->stepped.push_back(Str(k, "curve") == "stepped");
        if (colour) {
            Color c;
            if (!ParseColor(Str(k, "color"), &c)) return r.Fail(what + ": bad colour");
            t->values.insert(t->values.end(), {c.r, c.g, c.b, c.a});
        } else {
            for (const auto& f : fields) t->values.push_back(Num(k, f.first, f.second));
        }
        *duration = std::max(*duration, time);
    }
    return true;
}

bool ReadAnimation(Reader& r, const std::string& name, json_object* body) {
    auto anim = std::make_unique<Animation>();
    anim->name = name;
    float duration = 0;
    const std::string of = " of animation \"" + name + "\"";
    if (json_object* bones = Object(body, "bones")) {
        json_object_object_foreach(bones, boneName, timelines) {
            const int32_t bone = r.data.FindBoneIndex(boneName);
            if (bone < 0) return r.Fail("bone \"" + std::string(boneName) + "\"" + of + " is not defined");
            if (!json_object_is_type(timelines, json_type_object))
                return r.Fail("bone keys" + of + " are not an object");
            json_object_object_foreach(timelines, kind, keys) {
                const std::string what = std::string(kind) + " keys of bone \"" + boneName + "\"" + of;
                std::unique_ptr<CurveTimeline> t;
                if (std::string(kind) == "rotate") {
                    auto rt = std::make_unique<RotateTimeline>();
                    rt->bone = bone;
                    if (!ReadKeys(r, keys, rt.get(), {{"angle", 0.0f}}, false, &duration, what)) return false;
                    t = std::move(rt);
                } else if (std::string(kind) == "translate") {
                    auto tt = std::make_unique<TranslateTimeline>();
                    tt->bone = bone;
                    if (!ReadKeys(r, keys, tt.get(), {{"x", 0.0f}, {"y", 0.0f}}, false, &duration, what))
                        return false;
                    t = std::move(tt);
                } else if (std::string(kind) == "scale") {
                    auto st = std::make_unique<ScaleTimeline>();
                    st->bone = bone;
                    if (!ReadKeys(r, keys, st.get(), {{"x", 1.0f}, {"y", 1.0f}}, false, &duration, what))
                        return false;
                    t = std::move(st);
                } else {
                    return r.Fail("unknown bone timeline \"" + std::string(kind) + "\"" + of);
                }
                anim->boneKeys.push_back(t->BoneKey());
                anim->timelines.push_back(std::move(t));
            }
        }
    }
    if (json_object* slots = Object(body, "slots")) {
        json_object_object_foreach(slots, slotName, timelines) {
            const int32_t slot = r.data.FindSlotIndex(slotName);
            if (slot < 0) return r.Fail("slot \"" + std::string(slotName) + "\"" + of + " is not defined");
            if (!json_object_is_type(timelines, json_type_object))
                return r.Fail("slot keys" + of + " are not an object");
            json_object_object_foreach(timelines, kind, keys) {
                const std::string what = std::string(kind) + " keys of slot \"" + slotName + "\"" + of;
                if (std::string(kind) == "color") {
                    auto ct = std::make_unique<ColorTimeline>();
                    ct->slot = slot;
                    if (!ReadKeys(r, keys, ct.get(), {}, true, &duration, what)) return false;
                    anim->timelines.push_back(std::move(ct));
                } else if (std::string(kind) == "attachment") {
                    auto at = std::make_unique<AttachmentTimeline>();
                    at->slot = slot;
                    const size_t n = Length(keys);
                    if (n == 0 || n > kMaxItems) return r.Fail(what + ": bad key count");
                    for (size_t i = 0; i < n; ++i) {
                        json_object* k = json_object_array_get_idx(keys, i);
                        const float time = Num(k, "time", 0);
                        if (time < 0 || time > kMaxKeyTime || (!at->times.empty() && time < at->times.back()))
                            return r.Fail(what + ": keys out of order or past the longest animation");
                        at->times.push_back(time);
                        at->names.push_back(Str(k, "name"));
                        duration = std::max(duration, time);
                    }
                    anim->timelines.push_back(std::move(at));
                } else {
                    return r.Fail("unknown slot timeline \"" + std::string(kind) + "\"" + of);
                }
            }
        }
    }
    if (json_object* events = Array(body, "events")) {
        auto et = std::make_unique<EventTimeline>();
        const size_t n = Length(events);
        if (n > kMaxItems) return r.Fail("too many event keys" + of);
        for (size_t i = 0; i < n; ++i) {
            json_object* k = json_object_array_get_idx(events, i);
            const std::string en = Str(k, "name");
            const EventData* data = r.data.FindEvent(en);
            if (!data) return r.Fail("event \"" + en + "\"" + of + " is not defined");
            Event e;
            e.data = data;
            e.time = Num(k, "time", 0);
            if (e.time < 0 || e.time > kMaxKeyTime ||
                (!et->events.empty() && e.time < et->events.back().time))
                return r.Fail("event keys" + of + " out of order or past the longest animation");
            e.intValue = Int(k, "int", data->intValue);
            e.floatValue = Num(k, "float", data->floatValue);
            e.hasString = Get(k, "string") != nullptr;
            e.stringValue = e.hasString ? Str(k, "string") : data->stringValue;
            duration = std::max(duration, e.time);
            et->events.push_back(std::move(e));
        }
        anim->timelines.push_back(std::move(et));
    }
    anim->duration = duration;
    std::sort(anim->boneKeys.begin(), anim->boneKeys.end());
    r.data.animations.push_back(std::move(anim));
    return true;
}

bool ReadAnimations(Reader& r, json_object* root) {
    json_object* anims = Object(root, "animations");
    if (!anims) return true;
    json_object_object_foreach(anims, name, body) {
        if (r.data.animations.size() >= kMaxItems) return r.Fail("too many animations");
        if (!json_object_is_type(body, json_type_object))
            return r.Fail("animation \"" + std::string(name) + "\" is not an object");
        if (!ReadAnimation(r, name, body)) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, size_t length, const Atlas& atlas,
                                               std::string* error) {
    if (!text || length == 0 || length > (size_t(1) << 30)) {
        if (error) *error = "the skeleton text is empty";
        return nullptr;
    }
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, text, static_cast<int>(length));
    const json_tokener_error jerr = json_tokener_get_error(tok);
    json_tokener_free(tok);
    if (!root || jerr != json_tokener_success || !json_object_is_type(root, json_type_object)) {
        if (root) json_object_put(root);
        if (error)
            *error = jerr == json_tokener_continue ? std::string("the skeleton text ends early")
                                                   : std::string("the skeleton text is not a JSON object: ") +
                                                         json_tokener_error_desc(jerr);
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    Reader r{*data, atlas, {}};
    const bool ok = ReadBones(r, root) && ReadSlots(r, root) && ReadSkins(r, root) && ReadEvents(r, root) &&
                    ReadAnimations(r, root);
    json_object_put(root);
    if (!ok) {
        if (error) *error = r.error;
        return nullptr;
    }
    return data;
}

}  // namespace skl
