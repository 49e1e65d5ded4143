// Effect definitions: what a layer effect is (a filter over a shader, or a script effect made by a
// constructor script) and the parameters it takes, read from the FEDS chunk or an "_info" text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameDataChunk;

enum EffectType : int32_t { kEffectTypeNone = 0, kEffectTypeFilter = 1, kEffectTypeEffect = 2 };
enum EffectParamType : int32_t {
    kEffectParamNone = 0,
    kEffectParamFloat = 1,
    kEffectParamInt = 2,
    kEffectParamBool = 3,
    kEffectParamSampler = 4,
};

// Values of one parameter, in the list of its type (floats; ints; bools as 0 or 1; sampler sprite
// names); the others stay empty.
struct EffectValues {
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<uint8_t> bools;
    std::vector<std::string> strings;
    bool present = false;  // the definition gave these values
};

struct EffectParameterDef {
    std::string name;
    std::string displayName;
    float period = 0;  // time modulation: 0 off
    int32_t type = kEffectParamNone;
    int32_t elements = 0;
    int32_t arraySize = 0;
    EffectValues defaults, min, max;
    bool repeat = false, filter = false;  // sampler options
    // elements x max(array size, 1): how many values the parameter holds.
    int32_t ValueCount() const;
};

struct EffectDefinition {
    std::string name;
    std::string displayName;
    // The shader of a filter (name + "_shader"), the constructor script of a script effect (name).
    std::string targetName;
    int32_t type = kEffectTypeNone;
    std::vector<EffectParameterDef> parameters;
    // The filter leaves a wholly transparent picture transparent: a layer it alone affects that drew
    // nothing needs no pass ("clear_stays_clear").
    bool clearStaysClear = false;
    // With clearStaysClear, how far (texels) the filter's output reaches beyond what the layer drew:
    // a number, or the float parameter named here ("reach"); below 0 when not given.
    float reach = -1;
    std::string reachParameter;
    const EffectParameterDef* FindParameter(const char* name) const;
};

// Fills def from a definition text; false (with the reason in *error) when the text is not JSON.
// Parameter entries that are not objects are reported on the console and skipped.
bool EffectDefinition_Parse(EffectDefinition* def, const char* text, std::string* error);

// The FEDS chunk: every entry's definition is added to the effects manager under the entry's name.
// A count, offset or text outside the file refuses the chunk; a definition whose text does not parse
// gets a console line and is left out, and loading goes on.
bool FilterEffect_LoadChunk(const GameDataChunk& chunk);
// The same over a file image: the chunk's payload lies at [payload, payload + length).
bool FilterEffect_LoadChunkData(const uint8_t* image, size_t size, size_t payload, size_t length,
                                std::string* error);
