// The fixed tables of the library: bidirectional classes, bracket mirrors, Arabic letter forms and
// joining, Thai mark classes, and the Devanagari-to-KrutiDev maps.
#include <cstdint>
#include <vector>

#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

struct ClassRange {
    int32_t first, last, bidiClass;
};

// In table order; the three Arabic-block exceptions come after the block so that they win.
constexpr ClassRange kBidiRanges[] = {
    {0x0020, 0x0020, 0}, {0x202A, 0x202E, 0}, {0x2066, 0x2069, 0}, {-2, -1, 1},         {0x0000, 0x0009, 1},
    {0x000B, 0x000D, 1}, {0x0021, 0x0022, 1}, {0x0026, 0x002A, 1}, {0x002C, 0x002F, 1}, {0x003A, 0x0040, 1},
    {0x005B, 0x0060, 1}, {0x007B, 0x007E, 1}, {0x00A0, 0x00A0, 1}, {0x000A, 0x000A, 2}, {0x200E, 0x200E, 4},
    {0x0900, 0x097F, 5}, {0x0590, 0x05FF, 6}, {0x200F, 0x200F, 6}, {0x0600, 0x06FF, 7}, {0xFB50, 0xFDFF, 7},
    {0xFE70, 0xFEFF, 7}, {0x060C, 0x060C, 1}, {0x066B, 0x066C, 6},
};

constexpr int32_t kMirrors[][2] = {{0x28, 0x29}, {0x3C, 0x3E}, {0x5B, 0x5D}, {0x7B, 0x7D}};

// Each letter's isolated presentation form and how many forms follow it in the block: two
// (isolated, final) or four (isolated, final, initial, medial).
struct ArabicLetter {
    int32_t letter, isolated, forms;
};
constexpr ArabicLetter kArabicLetters[] = {
    {0x0622, 0xFE81, 2}, {0x0623, 0xFE83, 2}, {0x0624, 0xFE85, 2}, {0x0625, 0xFE87, 2}, {0x0626, 0xFE89, 4},
    {0x0627, 0xFE8D, 2}, {0x0628, 0xFE8F, 4}, {0x0629, 0xFE93, 2}, {0x062A, 0xFE95, 4}, {0x062B, 0xFE99, 4},
    {0x062C, 0xFE9D, 4}, {0x062D, 0xFEA1, 4}, {0x062E, 0xFEA5, 4}, {0x062F, 0xFEA9, 2}, {0x0630, 0xFEAB, 2},
    {0x0631, 0xFEAD, 2}, {0x0632, 0xFEAF, 2}, {0x0633, 0xFEB1, 4}, {0x0634, 0xFEB5, 4}, {0x0635, 0xFEB9, 4},
    {0x0636, 0xFEBD, 4}, {0x0637, 0xFEC1, 4}, {0x0638, 0xFEC5, 4}, {0x0639, 0xFEC9, 4}, {0x063A, 0xFECD, 4},
    {0x0641, 0xFED1, 4}, {0x0642, 0xFED5, 4}, {0x0643, 0xFED9, 4}, {0x0644, 0xFEDD, 4}, {0x0645, 0xFEE1, 4},
    {0x0646, 0xFEE5, 4}, {0x0647, 0xFEE9, 4}, {0x0648, 0xFEED, 2}, {0x0649, 0xFEEF, 2}, {0x064A, 0xFEF1, 4},
};

struct ThaiSet {
    const CompiledNameEntry* member;
    std::vector<int32_t> codes;
};

void SetRange(const Value& map, int32_t first, int32_t last, const Value& value) {
    for (int32_t c = first; c <= last; ++c) Call(f_ds_map_set, map, c, value);
}

// Isolated, initial, medial and final forms into the four tables.
void SetForms(const Value& data, int32_t key, int32_t isolated, int32_t initial, int32_t medial,
              int32_t final) {
    Value d = data;
    Call(f_ds_map_set, d[v___arabic_isolated_map], key, isolated);
    Call(f_ds_map_set, d[v___arabic_final_map], key, final);
    Call(f_ds_map_set, d[v___arabic_medial_map], key, medial);
    Call(f_ds_map_set, d[v___arabic_initial_map], key, initial);
}

}  // namespace

RValue* zvl_Script___vevizuri_get_glyph_data(CInstance* s, CInstance* o, RValue* r, int, RValue**) {
    return Getter(__func__, zvl_Script___vevizuri_get_glyph_data, s, o, r, v__struct, [] {
        Value data = Value::Struct();
        for (const CompiledNameEntry* member :
             {&v___bidi_map, &v___mirror_map, &v___arabic_isolated_map, &v___arabic_initial_map,
              &v___arabic_medial_map, &v___arabic_final_map, &v___arabic_join_prev_map,
              &v___arabic_join_next_map, &v___thai_base_map, &v___thai_base_descender_map,
              &v___thai_base_ascender_map, &v___thai_top_map, &v___thai_lower_map, &v___thai_upper_map})
            data[*member] = Call(f_ds_map_create);
        return data;
    });
}

RValue* zvl_Script___vevizuri_glyph_data_initialize(CInstance* s, CInstance* o, RValue* result, int,
                                                    RValue**) {
    Script script(__func__, s, o);
    Line(1);
    Value data = Call(zvl_Script___vevizuri_get_glyph_data);
    Line(2);
    const Value bidi = data[v___bidi_map];
    for (const ClassRange& range : kBidiRanges)
        SetRange(bidi, range.first, range.last, Value(int64_t{range.bidiClass}));
    Line(3);
    const Value mirror = data[v___mirror_map];
    for (const auto& pair : kMirrors) {
        Call(f_ds_map_set, mirror, pair[0], pair[1]);
        Call(f_ds_map_set, mirror, pair[1], pair[0]);
    }
    Line(4);
    SetForms(data, 0x0621, 0xFE80, 0xFE80, 0xFE80, 0xFE80);
    for (const ArabicLetter& a : kArabicLetters) {
        if (a.letter == 0x0641) SetForms(data, 0x0640, 0x0640, 0x0640, 0x0640, 0x0640);
        const int32_t final = a.isolated + 1;
        const int32_t initial = a.forms == 4 ? a.isolated + 2 : a.isolated;
        const int32_t medial = a.forms == 4 ? a.isolated + 3 : final;
        SetForms(data, a.letter, a.isolated, initial, medial, final);
    }
    for (int32_t pair = 0xFEF5; pair <= 0xFEFB; pair += 2) {
        SetForms(data, pair, pair, pair, pair + 1, pair + 1);
        SetForms(data, pair + 1, pair, pair, pair + 1, pair + 1);
    }
    Line(5);
    const Value keys = Call(f_ds_map_keys_to_array, data[v___arabic_isolated_map]);
    const int32_t count = Call(f_array_length, keys).Int();
    for (int32_t i = 0; i < count; ++i) {
        Value k = keys;
        const Value key = k[i];
        const Value initial = Call(f_ds_map_find_value, data[v___arabic_initial_map], key);
        Call(f_ds_map_set, data[v___arabic_join_prev_map], key,
             initial != Call(f_ds_map_find_value, data[v___arabic_medial_map], key));
        Call(f_ds_map_set, data[v___arabic_join_next_map], key,
             initial != Call(f_ds_map_find_value, data[v___arabic_isolated_map], key));
    }
    Call(f_ds_map_set, data[v___arabic_join_prev_map], 0x0640, true);
    Call(f_ds_map_set, data[v___arabic_join_next_map], 0x0640, true);
    Line(6);
    const ThaiSet thai[] = {
        {&v___thai_base_map, {0x0E30, 0x0E40, 0x0E41}},
        {&v___thai_base_descender_map, {0x0E0E, 0x0E0F}},
        {&v___thai_base_ascender_map, {0x0E1B, 0x0E1D, 0x0E1F, 0x0E2C}},
        {&v___thai_top_map, {0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C}},
        {&v___thai_lower_map, {0x0E38, 0x0E39, 0x0E3A}},
        {&v___thai_upper_map, {0x0E31, 0x0E34, 0x0E35, 0x0E36, 0x0E37, 0x0E47, 0x0E4D}},
    };
    SetRange(data[v___thai_base_map], 0x0E01, 0x0E2F, true);
    for (const ThaiSet& set : thai)
        for (int32_t code : set.codes) Call(f_ds_map_set, data[*set.member], code, true);
    return Return(result, Value());
}

// ---- Devanagari to KrutiDev ----------------------------------------------------------------------

namespace {

struct KrutidevRow {
    std::vector<int32_t> devanagari;
    std::vector<int32_t> krutidev;
};

const KrutidevRow kKrutidevRows[] = {
    {{0x2018}, {0x5E}},
    {{0x2019}, {0x2A}},
    {{0x201C}, {0xDE}},
    {{0x201D}, {0xDF}},
    {{0x0028}, {0xBC}},
    {{0x0029}, {0xBD}},
    {{0x007B}, {0xBF}},
    {{0x007D}, {0xC0}},
    {{0x003D}, {0xBE}},
    {{0x0964}, {0x41}},
    {{0x003F}, {0x5C}},
    {{0x002D}, {0x26}},
    {{0x00B5}, {0x26}},
    {{0x0970}, {0x0152}},
    {{0x002C}, {0x5D}},
    {{0x002E}, {0x2D}},
    {{0x0966}, {0xE5}},
    {{0x0967}, {0x0192}},
    {{0x0968}, {0x201E}},
    {{0x0969}, {0x2026}},
    {{0x096A}, {0x2020}},
    {{0x096B}, {0x2021}},
    {{0x096C}, {0x02C6}},
    {{0x096D}, {0x2030}},
    {{0x096E}, {0x0160}},
    {{0x096F}, {0x2039}},
    {{0x0078}, {0xDB}},
    {{0x092B, 0x093C, 0x094D}, {0xB6}},
    {{0x0915, 0x093C}, {0x64}},
    {{0x0916, 0x093C}, {0x5B, 0x6B}},
    {{0x0917, 0x093C}, {0x78}},
    {{0x091C, 0x093C, 0x094D}, {0x54}},
    {{0x091C, 0x093C}, {0x74}},
    {{0x0921, 0x093C}, {0x4D, 0x2B}},
    {{0x0922, 0x093C}, {0x3C, 0x2B}},
    {{0x092B, 0x093C}, {0x51}},
    {{0x092F, 0x093C}, {0x3B}},
    {{0x0931}, {0x6A}},
    {{0x0929}, {0x75}},
    {{0x0924, 0x094D, 0x0924, 0x094D}, {0xD9}},
    {{0x0924, 0x094D, 0x0924}, {0xD9, 0x6B}},
    {{0x0915, 0x094D, 0x0924}, {0x44, 0x72}},
    {{0x0926, 0x0943}, {0x2013}},
    {{0x0915, 0x0943}, {0x2014}},
    {{0x0939, 0x094D, 0x0928}, {0xE0}},
    {{0x0939, 0x094D, 0x092F}, {0xE1}},
    {{0x0939, 0x0943}, {0xE2}},
    {{0x0939, 0x094D, 0x092E}, {0xE3}},
    {{0x0939, 0x094D, 0x0930}, {0xBA, 0x7A}},
    {{0x0939, 0x094D}, {0xBA}},
    {{0x0926, 0x094D, 0x0926}, {0xED}},
    {{0x0915, 0x094D, 0x0937, 0x094D}, {0x7B}},
    {{0x0915, 0x094D, 0x0937}, {0x7B, 0x6B}},
    {{0x0924, 0x094D, 0x0930, 0x094D}, {0xAB}},
    {{0x0924, 0x094D, 0x0930}, {0x3D}},
    {{0x091C, 0x094D, 0x091E}, {0x4B}},
    {{0x091B, 0x094D, 0x092F}, {0x4E, 0xEE}},
    {{0x091F, 0x094D, 0x092F}, {0x56, 0xEE}},
    {{0x0920, 0x094D, 0x092F}, {0x42, 0xEE}},
    {{0x0921, 0x094D, 0x092F}, {0x4D, 0xEE}},
    {{0x0922, 0x094D, 0x092F}, {0x3C, 0xEE}},
    {{0x0926, 0x094D, 0x092F}, {0x7C}},
    {{0x0926, 0x094D, 0x0935}, {0x7D}},
    {{0x0936, 0x094D, 0x0930}, {0x4A}},
    {{0x091F, 0x094D, 0x0930}, {0x56, 0xAA}},
    {{0x0921, 0x094D, 0x0930}, {0x4D, 0xAA}},
    {{0x0922, 0x094D, 0x0930}, {0x3C, 0xAA, 0xAA}},
    {{0x091B, 0x094D, 0x0930}, {0x4E, 0xAA}},
    {{0x0915, 0x094D, 0x0930}, {0xD8}},
    {{0x092B, 0x094D, 0x0930}, {0xDD}},
    {{0x0926, 0x094D, 0x0930}, {0xE6}},
    {{0x092A, 0x094D, 0x0930}, {0xE7}},
    {{0x0917, 0x094D, 0x0930}, {0x78, 0x7A}},
    {{0x0930, 0x0941}, {0x23}},
    {{0x0930, 0x0942}, {0x3A}},
    {{0x094D, 0x0930}, {0x7A}},
    {{0x0913}, {0x76, 0x6B, 0x73}},
    {{0x0914}, {0x76, 0x6B, 0x53}},
    {{0x0906}, {0x76, 0x6B}},
    {{0x0905}, {0x76}},
    {{0x0908}, {0x62, 0x5A}},
    {{0x0907}, {0x62}},
    {{0x0909}, {0x6D}},
    {{0x090A}, {0xC5}},
    {{0x0910}, {0x2C, 0x73}},
    {{0x090F}, {0x2C}},
    {{0x090B}, {0x5F}},
    {{0x0915, 0x094D}, {0x44}},
    {{0x0915}, {0x64}},
    {{0x0915, 0x094D, 0x0915}, {0xF4}},
    {{0x0916, 0x094D}, {0x5B}},
    {{0x0916}, {0x5B, 0x6B}},
    {{0x0917, 0x094D}, {0x58}},
    {{0x0917}, {0x78}},
    {{0x0918, 0x094D}, {0x3F}},
    {{0x0918}, {0x3F, 0x6B}},
    {{0x0919}, {0xB3}},
    {{0x091A, 0x0948}, {0x70, 0x6B, 0x53}},
    {{0x091A, 0x094D}, {0x50}},
    {{0x091A}, {0x70}},
    {{0x091B}, {0x4E}},
    {{0x091C, 0x094D}, {0x54}},
    {{0x091C}, {0x74}},
    {{0x091D, 0x094D}, {0xF7}},
    {{0x091D}, {0x3E}},
    {{0x091E}, {0xA5}},
    {{0x091F, 0x094D, 0x091F}, {0xEA}},
    {{0x091F, 0x094D, 0x0920}, {0xEB}},
    {{0x091F}, {0x56}},
    {{0x0920}, {0x42}},
    {{0x0921, 0x094D, 0x0921}, {0xEC}},
    {{0x0921, 0x094D, 0x0922}, {0xEF}},
    {{0x0921}, {0x4D}},
    {{0x0922}, {0x3C}},
    {{0x0923, 0x094D}, {0x2E}},
    {{0x0923}, {0x2E, 0x6B}},
    {{0x0924, 0x094D}, {0x52}},
    {{0x0924}, {0x72}},
    {{0x0925, 0x094D}, {0x46}},
    {{0x0925}, {0x46, 0x6B}},
    {{0x0926, 0x094D, 0x0927}, {0x29}},
    {{0x0926}, {0x6E}},
    {{0x0927, 0x094D}, {0x2F}},
    {{0x0927}, {0x2F, 0x6B}},
    {{0x0928, 0x094D}, {0x55}},
    {{0x0928}, {0x75}},
    {{0x092A, 0x094D}, {0x49}},
    {{0x092A}, {0x69}},
    {{0x092B, 0x094D}, {0xB6}},
    {{0x092B}, {0x51}},
    {{0x092C, 0x094D}, {0x43}},
    {{0x092C}, {0x63}},
    {{0x092D, 0x094D}, {0x48}},
    {{0x092D}, {0x48, 0x6B}},
    {{0x092E, 0x094D}, {0x45}},
    {{0x092E}, {0x65}},
    {{0x092F, 0x094D}, {0xB8}},
    {{0x092F}, {0x3B}},
    {{0x0930}, {0x6A}},
    {{0x0932, 0x094D}, {0x59}},
    {{0x0932}, {0x79}},
    {{0x0933}, {0x47}},
    {{0x0935, 0x094D}, {0x4F}},
    {{0x0935}, {0x6F}},
    {{0x0936, 0x094D}, {0x27}},
    {{0x0936}, {0x27, 0x6B}},
    {{0x0937, 0x094D}, {0x22}},
    {{0x0937}, {0x22, 0x6B}},
    {{0x0938, 0x094D}, {0x4C}},
    {{0x0938}, {0x6C}},
    {{0x0939}, {0x67}},
    {{0x0911}, {0x76, 0x201A}},
    {{0x0949}, {0x201A}},
    {{0x094B}, {0x6B, 0x73}},
    {{0x094C}, {0x6B, 0x53}},
    {{0x093E}, {0x6B}},
    {{0x0940}, {0x68}},
    {{0x0941}, {0x71}},
    {{0x0942}, {0x77}},
    {{0x0943}, {0x60}},
    {{0x0947}, {0x73}},
    {{0x0948}, {0x53}},
    {{0x0902}, {0x61}},
    {{0x0901}, {0xA1}},
    {{0x0903}, {0x25}},
    {{0x0945}, {0x57}},
    {{0x093D}, {0xB7}},
    {{0x094D}, {0x7E}},
};

constexpr int32_t kMatras[] = {0x003A, 0x0901, 0x0902, 0x093E, 0x093F, 0x0940, 0x0941,
                               0x0942, 0x0943, 0x0945, 0x0947, 0x0948, 0x094B, 0x094C};

}  // namespace

// Keys pack up to four code points, 16 bits each, the first in the lowest bits; they pass 2^53,
// so they stay 64-bit integers.
RValue* zvl_Script___vevizuri_krutidev_lookup_map_initialize(CInstance* s, CInstance* o, RValue* result, int,
                                                             RValue**) {
    Script script(__func__, s, o);
    Line(1);
    const Value map = Call(zvl_Script___vevizuri_get_krutidev_lookup_map);
    Line(2);
    for (const KrutidevRow& row : kKrutidevRows) {
        int64_t key = 0;
        for (size_t j = row.devanagari.size(); j >= 1; --j) key = (key << 16) | row.devanagari[j - 1];
        Value rendering = Value::Array({});
        for (int32_t code : row.krutidev) Call(f_array_push, rendering, code);
        Call(f_ds_map_set, map, Value(key), rendering);
    }
    return Return(result, Value());
}

RValue* zvl_Script___vevizuri_krutidev_matra_lookup_map_initialize(CInstance* s, CInstance* o, RValue* result,
                                                                   int, RValue**) {
    Script script(__func__, s, o);
    Line(1);
    const Value map = Call(zvl_Script___vevizuri_get_krutidev_matra_lookup_map);
    for (int32_t code : kMatras) Call(f_ds_map_set, map, code, true);
    return Return(result, Value());
}
