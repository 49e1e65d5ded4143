#include "runner/graphics/effects/effect_definition.h"

#include <json-c/json.h>

#include <algorithm>
#include <memory>

#include "runner/core/containers/byte_view.h"
#include "runner/core/error/console.h"
#include "runner/graphics/effects/effects_manager.h"
#include "runner/shell/datafile/game_data.h"

namespace {

struct JsonTree {
    json_object* root = nullptr;
    ~JsonTree() {
        if (root) json_object_put(root);
    }
};

json_object* Member(json_object* object, const char* key) {
    json_object* value = nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

std::string TextOf(json_object* object, const char* key) {
    json_object* v = Member(object, key);
    return v && json_object_is_type(v, json_type_string) ? json_object_get_string(v) : "";
}

bool IsNumber(json_object* v) {
    return json_object_is_type(v, json_type_int) || json_object_is_type(v, json_type_double) ||
           json_object_is_type(v, json_type_boolean);
}

int32_t IntOf(json_object* object, const char* key) {
    json_object* v = Member(object, key);
    if (!v || !IsNumber(v)) return 0;
    const int64_t n = json_object_get_int64(v);
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, 1 << 20));
}

int32_t ParamTypeOf(const std::string& text) {
    if (text == "float") return kEffectParamFloat;
    if (text == "int") return kEffectParamInt;
    if (text == "bool") return kEffectParamBool;
    if (text == "sampler") return kEffectParamSampler;
    return kEffectParamNone;
}

void AppendValue(EffectValues* out, int32_t type, json_object* v) {
    switch (type) {
        case kEffectParamFloat:
            out->floats.push_back(static_cast<float>(json_object_get_double(v)));
            break;
        case kEffectParamInt:
            out->ints.push_back(static_cast<int32_t>(json_object_get_int64(v)));
            break;
        case kEffectParamBool:
            out->bools.push_back(json_object_get_boolean(v) ? 1 : 0);
            break;
        case kEffectParamSampler:
            out->strings.emplace_back(json_object_is_type(v, json_type_string) ? json_object_get_string(v)
                                                                               : "");
            break;
        default:
            break;
    }
}

// Pads every list of the type to n values, so a short array leaves zeros (empty names) behind.
void PadTo(EffectValues* out, int32_t type, size_t n) {
    switch (type) {
        case kEffectParamFloat:
            out->floats.resize(n, 0.0f);
            break;
        case kEffectParamInt:
            out->ints.resize(n, 0);
            break;
        case kEffectParamBool:
            out->bools.resize(n, 0);
            break;
        case kEffectParamSampler:
            out->strings.resize(n);
            break;
        default:
            break;
    }
}

// An array gives min(n, length) values over n zeros; a scalar stands for the one value of a
// parameter with one element and no array size.
void ReadValues(const EffectParameterDef& p, json_object* v, EffectValues* out) {
    if (!v || p.type == kEffectParamNone) return;
    const auto n = static_cast<size_t>(p.ValueCount());
    if (json_object_is_type(v, json_type_array)) {
        const size_t length = std::min(n, json_object_array_length(v));
        for (size_t i = 0; i < length; ++i) AppendValue(out, p.type, json_object_array_get_idx(v, i));
        PadTo(out, p.type, n);
        out->present = true;
    } else if (p.elements == 1 && p.arraySize == 0) {
        AppendValue(out, p.type, v);
        out->present = true;
    }
}

}  // namespace

int32_t EffectParameterDef::ValueCount() const {
    return elements * std::max(arraySize, 1);
}

const EffectParameterDef* EffectDefinition::FindParameter(const char* wanted) const {
    if (!wanted) return nullptr;
    for (const EffectParameterDef& p : parameters)
        if (p.name == wanted) return &p;
    return nullptr;
}

bool EffectDefinition_Parse(EffectDefinition* def, const char* text, std::string* error) {
    std::string why;
    JsonTree tree;
    if (text) {
        json_tokener_error e = json_tokener_success;
        tree.root = json_tokener_parse_verbose(text, &e);
        if (e != json_tokener_success) why = json_tokener_error_desc(e);
    }
    if (!tree.root) {
        if (error) *error = why.empty() ? "no definition text" : why;
        return false;
    }
    if (!json_object_is_type(tree.root, json_type_object)) return true;
    def->name = TextOf(tree.root, "name");
    def->displayName = TextOf(tree.root, "displayname");
    const std::string type = TextOf(tree.root, "type");
    def->type = type == "filter" ? kEffectTypeFilter : type == "effect" ? kEffectTypeEffect : kEffectTypeNone;
    def->targetName = def->type == kEffectTypeEffect ? def->name : def->name + "_shader";
    json_object* clearStays = Member(tree.root, "clear_stays_clear");
    def->clearStaysClear = clearStays && json_object_is_type(clearStays, json_type_boolean) &&
                           json_object_get_boolean(clearStays);
    if (json_object* reach = Member(tree.root, "reach")) {
        if (json_object_is_type(reach, json_type_string))
            def->reachParameter = json_object_get_string(reach);
        else if (json_object_is_type(reach, json_type_double) || json_object_is_type(reach, json_type_int))
            def->reach = static_cast<float>(std::max(0.0, json_object_get_double(reach)));
    }
    json_object* params = Member(tree.root, "parameters");
    if (!params || !json_object_is_type(params, json_type_array)) return true;
    const size_t count = json_object_array_length(params);
    def->parameters.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        json_object* entry = json_object_array_get_idx(params, i);
        if (!json_object_is_type(entry, json_type_object)) {
            if (MainConsole)
                MainConsole->Output("Malformed parameter in filter/effect %s\n", def->name.c_str());
            continue;
        }
        EffectParameterDef p;
        p.name = TextOf(entry, "name");
        p.displayName = TextOf(entry, "displayname");
        if (json_object* period = Member(entry, "convertValueToTimeModulated"); period && IsNumber(period))
            p.period = static_cast<float>(json_object_get_double(period));
        p.type = ParamTypeOf(TextOf(entry, "type"));
        p.elements = IntOf(entry, "elements");
        p.arraySize = IntOf(entry, "arraysize");
        json_object* defaults = Member(entry, "defaults");
        if (!defaults) defaults = Member(entry, "default");
        ReadValues(p, defaults, &p.defaults);
        ReadValues(p, Member(entry, "min"), &p.min);
        ReadValues(p, Member(entry, "max"), &p.max);
        if (p.type == kEffectParamSampler) {
            std::string options = TextOf(entry, "options");
            size_t start = 0;
            while (start <= options.size()) {
                const size_t bar = std::min(options.find('|', start), options.size());
                const std::string token = options.substr(start, bar - start);
                if (token == "repeat") p.repeat = true;
                if (token == "filter") p.filter = true;
                start = bar + 1;
            }
        }
        def->parameters.push_back(std::move(p));
    }
    return true;
}

bool FilterEffect_LoadChunkData(const uint8_t* image, size_t size, size_t payload, size_t length,
                                std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    const ByteView file(image, size);
    if (!file.Has(payload, length) || length < 8) return fail("FEDS chunk is too short");
    ByteCursor table(file, payload + 4, payload, payload + length);
    const auto count = static_cast<int32_t>(table.U32());
    if (count <= 0) return true;
    if (static_cast<size_t>(count) > (length - 8) / 4) return fail("FEDS entry count does not fit the chunk");
    struct Entry {
        const char* name;
        const char* definition;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = table.U32();
        ByteCursor record(file, at);
        const uint32_t nameAt = record.U32();
        const uint32_t textAt = record.U32();
        if (at == 0 || !record.ok) return fail("FEDS entry offset lies outside the file");
        // Each text lies wholly inside the file.
        const Entry e{file.Text(nameAt), file.Text(textAt)};
        if ((nameAt != 0 && !e.name) || (textAt != 0 && !e.definition))
            return fail("FEDS entry text lies outside the file");
        entries.push_back(e);
    }
    // Checked whole before anything is added, so a refused chunk leaves no half of itself behind.
    for (const Entry& e : entries) {
        if (!e.name) continue;
        auto def = std::make_unique<EffectDefinition>();
        std::string why;
        // One that does not parse is kept empty: no instance is made of it, where a lookup that
        // missed would make a default filter or effect of the name.
        if (!EffectDefinition_Parse(def.get(), e.definition, &why) && MainConsole)
            MainConsole->Output("Effect definition \"%s\": JSON parse error (%s)\n", e.name, why.c_str());
        g_EffectsManager.AddDefinition(e.name, std::move(def));
    }
    return true;
}

bool FilterEffect_LoadChunk(const GameDataChunk& chunk) {
    std::string error;
    if (FilterEffect_LoadChunkData(chunk.file.Image(), chunk.file.Size(), chunk.payloadOffset, chunk.length,
                                   &error))
        return true;
    return GameData_Fail("%s", error.c_str());
}
