// Fonts, MSDF fonts and sprite fonts.
#include "tools/zvpack/lib/content/content_internal.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tools/zvpack/lib/font.h"
#include "tools/zvpack/lib/msdf.h"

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
        Fail("%s: %s", where.c_str(), why.c_str());
    return face;
}

// The characters an entry asks for: printable ASCII, "ranges" ([[first, last], ...]) and every
// character of the "text_files" (UTF-8 files of the content folder, such as the translation table).
std::vector<uint32_t> CharactersOf(json_object* o, const Game& game, const std::string& where) {
    std::vector<uint32_t> chars;
    for (uint32_t c = 32; c < 127; ++c) chars.push_back(c);
    ForEach(ArrayMember(o, "ranges", where), [&](json_object* r, size_t k) {
        json_object* a = json_object_is_type(r, json_type_array) && json_object_array_length(r) == 2
                             ? json_object_array_get_idx(r, 0)
                             : nullptr;
        json_object* b = a ? json_object_array_get_idx(r, 1) : nullptr;
        if (!a || !json_object_is_type(a, json_type_int) || !json_object_is_type(b, json_type_int))
            Fail("%s: range %zu must be [first, last]", where.c_str(), k);
        const int64_t first = json_object_get_int64(a), last = json_object_get_int64(b);
        if (first < 32 || last > 0xFFFF || first > last)
            Fail("%s: range %zu must lie within 32 to 65535, first before last", where.c_str(), k);
        for (int64_t c = first; c <= last; ++c) chars.push_back(static_cast<uint32_t>(c));
    });
    for (const std::string& file : Texts(o, "text_files", where)) {
        std::ifstream in(InFolder(game, file), std::ios::binary);
        if (!in) Fail("%s: cannot read the text file \"%s\"", where.c_str(), file.c_str());
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<uint32_t> found;
        if (!DecodeUtf8(text.str(), &found))
            Fail("%s: \"%s\" is not UTF-8 text", where.c_str(), file.c_str());
        for (uint32_t c : found)
            if (c >= 32) chars.push_back(c);
    }
    return chars;
}

// One font of a list: {"name", "file", "size" (12), "first" (32), "last" (127), "sdf" (0: plain; above
// 0 the distance-field spread), "tags"}, or in place of the file an installed face by "family" and
// "style" with "ranges" and "text_files" (CharactersOf), rasterised as whole-line cells.
void ReadFont(json_object* f, const std::string& where, Game* game) {
    const std::string name = Text(f, "name", where);
    const double size = Number(f, "size", 12.0, 1.0, 256.0, where);
    RasterisedFont font;
    std::string why;
    if (Member(f, "family")) {
        if (!Zvpack_RasteriseFontCells(FaceOf(f, where), static_cast<float>(size),
                                       CharactersOf(f, *game, where), &font, &why))
            Fail("%s: %s", where.c_str(), why.c_str());
    } else {
        const std::string file = InFolder(*game, Text(f, "file", where));
        const int32_t first = Int(f, "first", 32, 0, 0xFFFF, where);
        const int32_t last = Int(f, "last", 127, first, 0xFFFF, where);
        const int32_t spread = Int(f, "sdf", 0, 0, 64, where);
        if (!Zvpack_RasteriseFont(file, static_cast<float>(size), static_cast<uint32_t>(first),
                                  static_cast<uint32_t>(last), spread, &font, &why))
            Fail("%s: %s", where.c_str(), why.c_str());
    }
    font.info.name = name;
    AddTags(game, kAssetFont, game->fonts.size(), Texts(f, "tags", where));
    game->fonts.push_back(std::move(font));
}

// {"name", "family", "style", "em" (pixels per em, 32), "range" (pixels, 4), "ranges", "text_files",
// "tags"}: a sprite whose frame 0 is the atlas, tagged for the text library, and <name>.json beside
// the data file.
void ReadMsdfFont(json_object* f, const std::string& where, Game* game,
                  std::map<std::string, int32_t>* spriteIndices) {
    const std::string name = Text(f, "name", where);
    MsdfAtlas atlas;
    std::string why;
    if (!Zvpack_MakeMsdfAtlas(FaceOf(f, where), CharactersOf(f, *game, where),
                              Number(f, "em", 32, 4, 256, where), Number(f, "range", 4, 1, 32, where), &atlas,
                              &why))
        Fail("%s: %s", where.c_str(), why.c_str());
    std::vector<std::string> tags = Texts(f, "tags", where);
    static const char* const kMsdfTags[] = {"Vevizuri MSDF", "vevizuri MSDF", "Vevizuri msdf",
                                            "vevizuri msdf", "vevizurimsdf"};
    if (std::none_of(tags.begin(), tags.end(), [](const std::string& t) {
            return std::find(std::begin(kMsdfTags), std::end(kMsdfTags), t) != std::end(kMsdfTags);
        }))
        tags.emplace_back("vevizuri msdf");
    AddGeneratedSprite(game, name, atlas.width, atlas.height, atlas.rgba, atlas.width, atlas.height,
                       {{0, 0, atlas.width, atlas.height, 0, 0}}, std::move(tags), spriteIndices);
    game->sideFiles[name + ".json"] = Zvpack_MsdfDescription(atlas);
}

// {"name", "family", "style", "size" (12), "characters" (UTF-8 text: frame k draws character k),
// "tags"}: the glyph-strip sprite a sprite font is made from at run time.
void ReadSpriteFont(json_object* f, const std::string& where, Game* game,
                    std::map<std::string, int32_t>* spriteIndices) {
    const std::string name = Text(f, "name", where);
    std::vector<uint32_t> chars;
    if (!DecodeUtf8(Text(f, "characters", where), &chars))
        Fail("%s: \"characters\" is not UTF-8", where.c_str());
    GlyphStrip strip;
    std::string why;
    if (!Zvpack_RasteriseGlyphStrip(
            FaceOf(f, where), static_cast<float>(Number(f, "size", 12, 1, 256, where)), chars, &strip, &why))
        Fail("%s: %s", where.c_str(), why.c_str());
    std::vector<std::array<int32_t, 6>> frames;
    for (const GlyphStripFrame& g : strip.frames)
        frames.push_back({g.x, g.y, g.w, g.h, g.xoffset, g.yoffset});
    AddGeneratedSprite(game, name, strip.width, strip.height, strip.rgba, strip.pageWidth, strip.pageHeight,
                       frames, Texts(f, "tags", where), spriteIndices);
}

// "fonts" of the description, then those of each of its "font_files" (files of the content folder
// holding "fonts", "msdf_fonts" and "sprite_fonts" lists); the last two become sprites after the
// described ones.
void ReadFonts(json_object* root, Game* game, std::map<std::string, int32_t>* spriteIndices) {
    std::map<std::string, size_t> names;
    const auto readList = [&](json_object* list, const std::string& listWhere) {
        ForEach(ArrayMember(list, "fonts", listWhere), [&](json_object* f, size_t i) {
            const std::string where = Where("font", i, f);
            if (!names.emplace(Text(f, "name", where), i).second)
                Fail("font \"%s\" is described twice", Text(f, "name", where).c_str());
            ReadFont(f, where, game);
        });
        ForEach(ArrayMember(list, "msdf_fonts", listWhere), [&](json_object* f, size_t i) {
            ReadMsdfFont(f, Where("MSDF font", i, f), game, spriteIndices);
        });
        ForEach(ArrayMember(list, "sprite_fonts", listWhere), [&](json_object* f, size_t i) {
            ReadSpriteFont(f, Where("sprite font", i, f), game, spriteIndices);
        });
    };
    readList(root, "the game");
    for (const std::string& file : Texts(root, "font_files", "the game")) {
        std::ifstream in(InFolder(*game, file), std::ios::binary);
        if (!in) Fail("cannot read the font list \"%s\"", file.c_str());
        std::ostringstream text;
        text << in.rdbuf();
        Document doc;
        doc.root = json_tokener_parse(text.str().c_str());
        if (!doc.root || !json_object_is_type(doc.root, json_type_object))
            Fail("the font list \"%s\" is not one JSON object", file.c_str());
        readList(doc.root, file);
    }
}

}  // namespace zvpack_content
