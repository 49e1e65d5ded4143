// MSDF fonts: an atlas sprite of the project and its JSON description beside the game become a
// library font named after the sprite.
#include <cmath>
#include <string>

#include "textlib/fonts/font_record.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

constexpr int kAssetSprite = 1;
constexpr int kBufferText = 13;
constexpr int kDsTypeMap = 1;

// Reads the description key by key. It comes from outside the game's data, so every value read is
// checked (containers of the right kind, finite numbers, atlas rectangles inside the atlas); the
// first damage found is named by its path, and nothing after it is read.
class DescriptionReader {
  public:
    DescriptionReader(double atlasWidth, double atlasHeight) : width_(atlasWidth), height_(atlasHeight) {}
    bool Failed() const { return !bad_.empty(); }
    const std::string& BadKey() const { return bad_; }

    // A map or list member marked as such by the decoder; undefined (and, unless optional, damage)
    // when it is missing or of another kind.
    Value Container(const Value& map, const Value& key, const std::string& path, bool list,
                    bool optional = false) {
        if (Failed()) return Value();
        const Value found = Call(f_ds_map_find_value, map, key);
        if (found.IsUndefined() && optional) return found;
        const bool marked = list ? static_cast<bool>(Call(f_ds_map_is_list, map, key))
                                 : static_cast<bool>(Call(f_ds_map_is_map, map, key));
        if (!marked) Fail(path + key.Text());
        return Failed() ? Value() : found;
    }
    Value ListEntry(const Value& list, int32_t i, const std::string& path) {
        if (Failed()) return Value();
        const Value found = Call(f_ds_list_find_value, list, i);
        if (found.IsUndefined() || !Call(f_ds_exists, found, kDsTypeMap)) Fail(path);
        return Failed() ? Value() : found;
    }
    double Number(const Value& map, const Value& key, const std::string& path) {
        if (Failed()) return 0;
        const Value found = Call(f_ds_map_find_value, map, key);
        if (!Call(f_is_real, found) || !std::isfinite(found.Real())) {
            Fail(path + key.Text());
            return 0;
        }
        return found.Real();
    }
    // An atlas coordinate: a finite number inside [0, extent].
    double Coordinate(const Value& map, const Value& key, const std::string& path, bool horizontal) {
        const double v = Number(map, key, path);
        if (!Failed() && (v < 0 || v > (horizontal ? width_ : height_))) Fail(path + key.Text());
        return v;
    }
    void Fail(const std::string& key) {
        if (bad_.empty()) bad_ = key;
    }

  private:
    double width_, height_;
    std::string bad_;
};

struct MsdfGlyph {
    double unicode = 0, advance = 0;
    bool plane = false, bounds = false;
    double planeLeft = 0, planeTop = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
};
struct MsdfKerning {
    double first = 0, second = 0, advance = 0;
};
struct MsdfDescription {
    double size = 0, range = 0, lineHeight = 0;
    std::vector<MsdfGlyph> glyphs;
    std::vector<MsdfKerning> kerning;
};

void ReadDescription(const Value& json, DescriptionReader& r, MsdfDescription* d) {
    const Value atlas = r.Container(json, "atlas"_k, "", false);
    d->size = r.Number(atlas, "size"_k, "atlas.");
    d->range = r.Number(atlas, "distanceRange"_k, "atlas.");
    const Value metrics = r.Container(json, "metrics"_k, "", false);
    d->lineHeight = r.Number(metrics, "lineHeight"_k, "metrics.");
    const Value glyphs = r.Container(json, "glyphs"_k, "", true);
    const int32_t n = r.Failed() ? 0 : Call(f_ds_list_size, glyphs).Int();
    for (int32_t i = 0; i < n && !r.Failed(); ++i) {
        const std::string path = "glyphs[" + std::to_string(i) + "]";
        const Value g = r.ListEntry(glyphs, i, path);
        MsdfGlyph glyph;
        glyph.unicode = r.Number(g, "unicode"_k, path + ".");
        if (!r.Failed() && (glyph.unicode < 0 || glyph.unicode > 0x10FFFF)) r.Fail(path + ".unicode");
        glyph.advance = r.Number(g, "advance"_k, path + ".");
        const Value plane = r.Container(g, "planeBounds"_k, path + ".", false, true);
        if (!plane.IsUndefined() && !r.Failed()) {
            glyph.plane = true;
            glyph.planeLeft = r.Number(plane, "left"_k, path + ".planeBounds.");
            glyph.planeTop = r.Number(plane, "top"_k, path + ".planeBounds.");
        }
        const Value bounds = r.Container(g, "atlasBounds"_k, path + ".", false, true);
        if (!bounds.IsUndefined() && !r.Failed()) {
            const std::string at = path + ".atlasBounds.";
            glyph.bounds = true;
            glyph.left = r.Coordinate(bounds, "left"_k, at, true);
            glyph.top = r.Coordinate(bounds, "top"_k, at, false);
            glyph.right = r.Coordinate(bounds, "right"_k, at, true);
            glyph.bottom = r.Coordinate(bounds, "bottom"_k, at, false);
        }
        d->glyphs.push_back(glyph);
    }
    const Value kerning = r.Container(json, "kerning"_k, "", true);
    const int32_t k = r.Failed() ? 0 : Call(f_ds_list_size, kerning).Int();
    for (int32_t i = 0; i < k && !r.Failed(); ++i) {
        const std::string path = "kerning[" + std::to_string(i) + "]";
        const Value entry = r.ListEntry(kerning, i, path);
        MsdfKerning pair;
        pair.first = r.Number(entry, "unicode1"_k, path + ".");
        if (!r.Failed() && !(pair.first >= 0 && pair.first <= 0x10FFFF)) r.Fail(path + ".unicode1");
        pair.second = r.Number(entry, "unicode2"_k, path + ".");
        if (!r.Failed() && !(pair.second >= 0 && pair.second <= 0x10FFFF)) r.Fail(path + ".unicode2");
        pair.advance = r.Number(entry, "advance"_k, path + ".");
        d->kerning.push_back(pair);
    }
}

}  // namespace

RValue* zvl_Script___vevizuri_font_add_msdf_from_project(CInstance* s, CInstance* o, RValue* result, int argc,
                                                         RValue** args) {
    Script script(__func__, s, o);
    ScriptArguments arguments(argc, args, 1);
    Value statics = Statics(zvl_Script___vevizuri_font_add_msdf_from_project);
    const Value fontMap = Font_DataMapStatic(statics);
    const Value sprite = Value::Copy(arguments[0]);
    Line(1);
    const Value name = Call(f_sprite_get_name, sprite);
    Line(2);
    // The font of the same name goes first, so a description that then cannot be read or used
    // leaves no font under the name.
    Font_ReplaceOldAndDefault(
        fontMap, name, "Warning! An MSDF font for "_k,
        " has already been added. Destroying the old MSDF font and creating a new one"_k);
    Line(4);
    const Value krutidev = Call(zvl_Script___vevizuri_asset_is_krutidev, sprite, kAssetSprite);
    Line(5);
    Value glyphData = Call(zvl_Script___vevizuri_get_glyph_data);
    const Value bidiMap = glyphData[v___bidi_map];
    Line(6);
    const double W = Call(f_sprite_get_width, sprite).Real();
    const double H = Call(f_sprite_get_height, sprite).Real();
    const Value T = Call(f_sprite_get_texture, sprite, 0);
    const double tw = Call(f_texture_get_texel_width, T).Real();
    const double th = Call(f_texture_get_texel_height, T).Real();
    Value uvs = Call(f_sprite_get_uvs, sprite, 0);
    const double pl = uvs[0].Real() - tw * uvs[4].Real();
    const double pt = uvs[1].Real() - th * uvs[5].Real();
    const double pr = uvs[2].Real() + tw * W * (1 - uvs[6].Real());
    const double pb = uvs[3].Real() + th * H * (1 - uvs[7].Real());
    Line(7);
    const Value dir = Call(zvl_Script___vevizuri_get_font_directory);
    const Value file = dir + name + ".json"_k;
    Value buffer = Call(f_buffer_load, file);
    if (buffer < 0) buffer = Call(f_buffer_load, dir + name);
    if (buffer < 0) {
        Call(zvl_Script___vevizuri_error, "Could not find "_k, "\""_k, file, "\""_k, "\n"_k,
             "Please add it to the project's Included Files"_k);
        return Return(result, Value());
    }
    Line(8);
    const Value text = Call(f_buffer_read, buffer, kBufferText);
    Call(f_buffer_delete, buffer);
    const Value json = Call(f_json_decode, text);
    Line(9);
    DescriptionReader reader(W, H);
    MsdfDescription d;
    if (json.IsUndefined() || !Call(f_ds_exists, json, kDsTypeMap))
        reader.Fail("(the file is not a JSON object)");
    else
        ReadDescription(json, reader, &d);
    if (!json.IsUndefined() && Call(f_ds_exists, json, kDsTypeMap)) Call(f_ds_map_destroy, json);
    if (reader.Failed()) {
        Call(zvl_Script___vevizuri_error, "The MSDF font description "_k, "\""_k, file, "\""_k,
             " is damaged at key "_k, "\""_k, reader.BadKey(), "\""_k);
        return Return(result, Value());
    }
    Line(10);
    const double S = d.size, R = d.range, L = S * d.lineHeight;
    const int32_t n = static_cast<int32_t>(d.glyphs.size());
    Value record = New(zvl_Script___vevizuri_class_font, "__vevizuri_class_font", name, n, true);
    record[v___runtime] = true;
    if (krutidev) record[v___is_krutidev] = true;
    record[v___msdf_pxrange] = R;
    const Value grid = record[v___glyph_data_grid];
    const Value glyphsMap = record[v___glyphs_map];
    const Value kerningMap = record[v___kerning_map];
    Line(11);
    for (int32_t i = 0; i < n; ++i) {
        const MsdfGlyph& g = d.glyphs[static_cast<size_t>(i)];
        Value u = g.unicode;
        const Value c = Call(f_chr, u);
        double l = 0, t = 0, r = 0, b = 0;
        if (g.bounds) {
            l = g.left + 1;
            t = (H - g.top) + 1;
            r = g.right - 1;
            b = (H - g.bottom) - 1;
        }
        const double xOffset = g.plane ? S * g.planeLeft : 0;
        const double yOffset = g.plane ? S - S * g.planeTop : 0;
        const Value advance = Call(f_round, S * g.advance);
        Value bidi = Font_BidiClassOf(u, bidiMap);
        if (krutidev && bidi != int64_t{BIDI_WHITESPACE}) {
            bidi = Value(int64_t{BIDI_L2R_DEVANAGARI});
            u = u + 0xFFFF;
        }
        const Value cells[GLYPH_ROW_COUNT] = {c,
                                              u,
                                              bidi,
                                              xOffset,
                                              yOffset,
                                              r - l,
                                              b - t,
                                              L,
                                              advance,
                                              1 - xOffset - R / 2,
                                              1,
                                              T,
                                              Call(f_lerp, pl, pr, l / W),
                                              Call(f_lerp, pl, pr, r / W),
                                              Call(f_lerp, pt, pb, t / H),
                                              Call(f_lerp, pt, pb, b / H),
                                              R,
                                              0,
                                              true};
        for (int32_t row = 0; row < GLYPH_ROW_COUNT; ++row) Font_GridSet(grid, i, row, cells[row]);
        Call(f_ds_map_set, glyphsMap, u, i);
    }
    Line(12);
    if (!Call(f_ds_map_exists, glyphsMap, 32)) {
        Call(zvl_Script___vevizuri_trace,
             "Warning! Space character not found in character set for MSDF font "_k, "\""_k, name, "\""_k);
        Call(f_ds_grid_resize, grid, n + 1, static_cast<int32_t>(GLYPH_ROW_COUNT));
        Call(f_ds_map_set, glyphsMap, 32, n);
        const Value cells[GLYPH_ROW_COUNT] = {" "_k,  32,      Value(int64_t{BIDI_WHITESPACE}),
                                              0,      0,       L / 2,
                                              L,      L,       L / 2,
                                              0,      1,       T,
                                              0,      0,       0,
                                              0,      Value(), Value(),
                                              Value()};
        for (int32_t row = 0; row < GLYPH_ROW_COUNT; ++row) Font_GridSet(grid, n, row, cells[row]);
    }
    Line(13);
    const Value space = Call(f_ds_map_find_value, glyphsMap, 32);
    Font_GridSet(grid, space.Int(), GLYPH_WIDTH,
                 Call(f_ds_grid_get, grid, space, static_cast<int32_t>(GLYPH_ADVANCE)));
    Font_GridSet(grid, space.Int(), GLYPH_HEIGHT, L);
    Line(14);
    for (const MsdfKerning& k : d.kerning) {
        const Value amount = Call(f_round, S * k.advance);
        if (amount != 0)
            Call(f_ds_map_set, kerningMap,
                 Value(((static_cast<int64_t>(k.second) & 0xFFFF) << 16) |
                       (static_cast<int64_t>(k.first) & 0xFFFF)),
                 amount);
    }
    Line(15);
    Invoke(record, v___calculate_font_height);
    return Return(result, Value());
}
