// Fonts, MSDF fonts and sprite fonts.
#include "tools/zvpack/lib/content/content_internal.h"

#include <algorithm>
#include <cstdio>

#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/msdf.h"
#include "tools/zvpack/lib/parallel.h"
#include "runner/shell/support/csv.h"

namespace zvpack_content {

void AddTags(Game* game, int32_t type, size_t index, std::vector<std::string> tags) {
    if (!tags.empty()) game->tags.push_back({type, static_cast<int32_t>(index), std::move(tags)});
}

// The face an entry names: "family" and "style", found with fontconfig.
FontFaceRef FaceOf(json_object* o, const std::string& where) {
    FontFaceRef face;
    std::string why;
    if (!Zvpack_FindFontFace(Text(o, "family", where), OptionalText(o, "style", where).value_or(""), &face,
                             &why))
        FailAt(At(where, "family"), "%s", why.c_str());
    return face;
}

// The characters of a table's cells in the named columns (by their first-row names), row by row
// after the first, leaving out the rows whose first cell is among exceptKeys.
struct ColumnText {
    std::string key, column, text;
};
std::vector<ColumnText> TableColumns(const std::string& text, const std::vector<std::string>& columns,
                                     const std::vector<std::string>& exceptKeys, const std::string& where) {
    const CsvTable table = Csv_Parse(text.data(), text.size());
    std::vector<ColumnText> out;
    if (table.rows.empty()) FailAt(where, "holds no row, so no column");
    for (const std::string& name : columns) {
        const std::vector<std::string>& head = table.rows[0];
        const auto at = std::find(head.begin() + 1, head.end(), name);
        if (at == head.end()) FailAt(where, "has no column \"%s\"", name.c_str());
        const size_t column = static_cast<size_t>(at - head.begin());
        for (size_t r = 1; r < table.rows.size(); ++r) {
            const std::vector<std::string>& row = table.rows[r];
            if (column >= row.size() || std::count(exceptKeys.begin(), exceptKeys.end(), row[0])) continue;
            out.push_back({row[0], name, row[column]});
        }
    }
    return out;
}

// The characters an entry asks for: printable ASCII, "ranges" ([[first, last], ...]) and every
// character of the "text_files" (UTF-8 files of the content folder, such as the translation table).
// With "text_columns" the files are tables and only those columns count, without the rows of
// "except_keys": a font that draws one language takes that language's characters alone. Those cells
// go to *required, which the face must draw whole.
std::vector<uint32_t> CharactersOf(json_object* o, const Game& game, const std::string& where,
                                   std::vector<ColumnText>* required = nullptr) {
    std::vector<uint32_t> chars;
    for (uint32_t c = 32; c < 127; ++c) chars.push_back(c);
    ForEach(ArrayMember(o, "ranges", where), [&](json_object* r, size_t k) {
        json_object* a = json_object_is_type(r, json_type_array) && json_object_array_length(r) == 2
                             ? json_object_array_get_idx(r, 0)
                             : nullptr;
        json_object* b = a ? json_object_array_get_idx(r, 1) : nullptr;
        if (!a || !json_object_is_type(a, json_type_int) || !json_object_is_type(b, json_type_int))
            FailAt(At(At(where, "ranges"), k), "must be [first, last]");
        const int64_t first = json_object_get_int64(a), last = json_object_get_int64(b);
        if (first < 32 || last > 0xFFFF || first > last)
            FailAt(At(At(where, "ranges"), k), "must lie within 32 to 65535, first before last");
        for (int64_t c = first; c <= last; ++c) chars.push_back(static_cast<uint32_t>(c));
    });
    const std::vector<std::string> files = Texts(o, "text_files", where);
    const std::vector<std::string> columns = Texts(o, "text_columns", where);
    const std::vector<std::string> exceptKeys = Texts(o, "except_keys", where);
    if (files.empty())
        for (const char* key : {"text_columns", "except_keys"})
            if (Member(o, key)) FailAt(At(where, key), "needs \"text_files\" to take them from");
    if (columns.empty() && Member(o, "except_keys"))
        FailAt(At(where, "except_keys"), "needs \"text_columns\": rows are left out of columns");
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        std::string text, why;
        if (!Zvpack_ReadContentFile(InFolder(game, file, At(At(where, "text_files"), i)), &text, &why))
            FailAt(At(At(where, "text_files"), i), "%s",
                   Zvpack_ReadFault("the text file \"" + file + "\"", why).c_str());
        std::vector<uint32_t> found;
        if (!DecodeUtf8(text, &found))
            FailAt(At(At(where, "text_files"), i), "\"%s\" is not UTF-8 text", file.c_str());
        if (!columns.empty()) {
            found.clear();
            for (ColumnText& cell : TableColumns(text, columns, exceptKeys, At(At(where, "text_files"), i))) {
                std::vector<uint32_t> cellChars;
                DecodeUtf8(cell.text, &cellChars);
                found.insert(found.end(), cellChars.begin(), cellChars.end());
                if (required) required->push_back(std::move(cell));
            }
        }
        for (uint32_t c : found)
            if (c >= 32) chars.push_back(c);
    }
    return chars;
}

// Refuses a font whose face lacks a character of the texts it must draw: the text would show the
// missing-character glyph in its place. Names each missing character once, with its first text.
void CheckTextsDrawn(const RasterisedFont& font, const std::vector<ColumnText>& texts,
                     const std::string& family, const std::string& where) {
    std::vector<uint32_t> drawn;
    for (const FontGlyphInfo& g : font.info.glyphs) drawn.push_back(g.ch);
    std::sort(drawn.begin(), drawn.end());
    std::vector<uint32_t> named;
    std::string missing;
    for (const ColumnText& cell : texts) {
        std::vector<uint32_t> chars;
        DecodeUtf8(cell.text, &chars);
        for (uint32_t c : chars) {
            if (c < 32 || std::binary_search(drawn.begin(), drawn.end(), c) ||
                std::count(named.begin(), named.end(), c))
                continue;
            named.push_back(c);
            char line[64];
            std::snprintf(line, sizeof line, "U+%04X", c);
            missing += (missing.empty() ? "" : ", ") + std::string(line) + " (the " + cell.column +
                       " text of \"" + cell.key + "\")";
        }
    }
    if (!missing.empty())
        FailAt(where, "%s lacks characters its texts hold: %s", family.c_str(), missing.c_str());
}

// One font of a list: {"name", "file", "size" (12), "first" (32), "last" (127), "sdf" (0: plain; above
// 0 the distance-field spread), "tags"}, or in place of the file an installed face by "family" and
// "style" with "ranges", "text_files", "text_columns" and "except_keys" (CharactersOf), rasterised as
// whole-line cells and checked against the texts it must draw. Each is read
// and checked in listing order and rasterised later, side by side with the others: the slow part of
// a build with large character sets.
struct FontPlan {
    const Listed* listed = nullptr;
    bool family = false;
    FontFaceRef face;
    std::vector<uint32_t> chars;
    std::vector<ColumnText> texts;  // the cells the face must draw whole
    std::string faceName;           // family and style, for the refusal
    std::string file;
    float size = 12;
    uint32_t first = 32, last = 127;
    int32_t spread = 0;
    RasterisedFont font;
    std::string why;
    bool made = false;
};

FontPlan PlanFont(const Listed& listed, const Game& game) {
    json_object* f = listed.entry;
    const std::string& where = listed.where;
    Keys(f, where,
         {"name", "index", "file", "size", "first", "last", "sdf", "tags", "family", "style", "ranges",
          "texture_group", "text_files", "text_columns", "except_keys"});
    FontPlan plan;
    plan.listed = &listed;
    plan.size = static_cast<float>(Number(f, "size", 12.0, 1.0, 256.0, where));
    plan.family = Member(f, "family");
    if (plan.family) {
        for (const char* key : {"file", "first", "last", "sdf"})
            if (Member(f, key))
                FailAt(At(where, key), "belongs to a font from a file, not an installed family");
        plan.face = FaceOf(f, where);
        plan.chars = CharactersOf(f, game, where, &plan.texts);
        const std::optional<std::string> style = OptionalText(f, "style", where);
        plan.faceName = Text(f, "family", where) + (style ? " " + *style : "");
    } else {
        for (const char* key : {"style", "ranges", "text_files", "text_columns", "except_keys"})
            if (Member(f, key))
                FailAt(At(where, key), "belongs to a font from an installed family, not a file");
        plan.file = InFolder(game, Text(f, "file", where), At(where, "file"), true);
        const int32_t first = Int(f, "first", 32, 0, 0xFFFF, where);
        plan.first = static_cast<uint32_t>(first);
        plan.last = static_cast<uint32_t>(Int(f, "last", 127, first, 0xFFFF, where));
        plan.spread = Int(f, "sdf", 0, 0, 64, where);
    }
    return plan;
}

void RasteriseFont(FontPlan* plan) {
    plan->made = plan->family
                     ? Zvpack_RasteriseFontCells(plan->face, plan->size, plan->chars, &plan->font, &plan->why)
                     : Zvpack_RasteriseFont(plan->file, plan->size, plan->first, plan->last, plan->spread,
                                            &plan->font, &plan->why);
}

void AddFont(FontPlan* plan, Game* game) {
    const Listed& listed = *plan->listed;
    json_object* f = listed.entry;
    const std::string& where = listed.where;
    if (!plan->made) FailAt(plan->family ? where : At(where, "file"), "%s", plan->why.c_str());
    CheckTextsDrawn(plan->font, plan->texts, plan->faceName, where);
    plan->font.info.name = listed.name;
    AddTags(game, kAssetFont, static_cast<size_t>(listed.index), Texts(f, "tags", where));
    if (Member(f, "texture_group"))
        game->fontGroups[listed.index] = Ref(*game, kKindTextureGroup, f, "texture_group", where);
    game->fonts[static_cast<size_t>(listed.index)] = std::move(plan->font);
}

// {"name", "family", "style", "em" (pixels per em, 32), "range" (pixels, 4), "ranges", "text_files",
// "tags"}: a sprite whose frame 0 is the atlas, tagged for the text library, and <name>.json beside
// the data file.
void ReadMsdfFont(const Listed& listed, Game* game) {
    json_object* f = listed.entry;
    const std::string& where = listed.where;
    Keys(f, where, {"name", "index", "family", "style", "em", "range", "ranges", "text_files", "tags"});
    const std::string& name = listed.name;
    MsdfAtlas atlas;
    std::string why;
    if (!Zvpack_MakeMsdfAtlas(FaceOf(f, where), CharactersOf(f, *game, where),
                              Number(f, "em", 32, 4, 256, where), Number(f, "range", 4, 1, 32, where), &atlas,
                              &why))
        FailAt(where, "%s", why.c_str());
    std::vector<std::string> tags = Texts(f, "tags", where);
    static const char* const kMsdfTags[] = {"Vevizuri MSDF", "vevizuri MSDF", "Vevizuri msdf",
                                            "vevizuri msdf", "vevizurimsdf"};
    if (std::none_of(tags.begin(), tags.end(), [](const std::string& t) {
            return std::find(std::begin(kMsdfTags), std::end(kMsdfTags), t) != std::end(kMsdfTags);
        }))
        tags.emplace_back("vevizuri msdf");
    AddGeneratedSprite(game, listed, atlas.width, atlas.height, atlas.rgba, atlas.width, atlas.height,
                       {{0, 0, atlas.width, atlas.height, 0, 0}}, std::move(tags));
    game->sideFiles[name + ".json"] = Zvpack_MsdfDescription(atlas);
}

// {"name", "family", "style", "size" (12), "characters" (UTF-8 text: frame k draws character k),
// "tags"}: the glyph-strip sprite a sprite font is made from at run time.
void ReadSpriteFont(const Listed& listed, Game* game) {
    json_object* f = listed.entry;
    const std::string& where = listed.where;
    Keys(f, where, {"name", "index", "family", "style", "size", "characters", "tags"});
    std::vector<uint32_t> chars;
    if (!DecodeUtf8(Text(f, "characters", where), &chars)) FailAt(At(where, "characters"), "is not UTF-8");
    GlyphStrip strip;
    std::string why;
    if (!Zvpack_RasteriseGlyphStrip(
            FaceOf(f, where), static_cast<float>(Number(f, "size", 12, 1, 256, where)), chars, &strip, &why))
        FailAt(where, "%s", why.c_str());
    std::vector<std::array<int32_t, 6>> frames;
    for (const GlyphStripFrame& g : strip.frames)
        frames.push_back({g.x, g.y, g.w, g.h, g.xoffset, g.yoffset});
    AddGeneratedSprite(game, listed, strip.width, strip.height, strip.rgba, strip.pageWidth, strip.pageHeight,
                       frames, Texts(f, "tags", where));
}

// Fonts, then the fonts that become sprites (after the described sprites).
void ReadFonts(Game* game) {
    game->fonts.resize(game->catalogue.Count(kKindFont));
    std::vector<FontPlan> plans;
    for (const Listed* listed : game->catalogue.Entries(kKindFont)) plans.push_back(PlanFont(*listed, *game));
    Zvpack_ForEachIndex(plans.size(), [&](size_t i) { RasteriseFont(&plans[i]); });
    for (FontPlan& plan : plans) AddFont(&plan, game);
    for (const Listed* listed : game->catalogue.Entries(kKindSprite, "msdf_fonts"))
        ReadMsdfFont(*listed, game);
    for (const Listed* listed : game->catalogue.Entries(kKindSprite, "sprite_fonts"))
        ReadSpriteFont(*listed, game);
}

}  // namespace zvpack_content
