// Fonts without pixels: the FONT chunk written by zvpack and read back, damaged chunks, the font
// table, line splitting, measuring, effect parameters and the query built-ins' errors.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "builtin_call.h"
#include "renderer_fixture.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_builtins.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/freetype_library.h"
#include "runner/graphics/font/text.h"
#include "tools/zvpack/lib/font.h"

namespace test_graphics_font {

namespace {

constexpr char kFaceFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontData {
    std::vector<uint8_t> image;
    size_t payload = 0, length = 0;
};

// A data file with the given fonts (each on an entry of its own) and the FONT chunk's place in it.
FontData WriteFonts(uint8_t version, const std::vector<std::optional<FontInfo>>& fonts) {
    DataFileWriter w;
    std::vector<TexturePageEntry> entries(fonts.size(), {0, 0, 64, 32, 0, 0, 64, 32, 64, 32, 0});
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, entries);
    std::vector<std::optional<FontInfo>> placed = fonts;
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i]) placed[i]->entry = {"TPAG", at[i]};
    Zvpack_WriteFONT(w, version, placed);
    FontData d;
    d.image = w.Build();
    d.payload = w.PayloadOffset("FONT");
    d.length = w.Chunk("FONT").Size();
    return d;
}

class FontTest : public RendererTest {
  protected:
    void SetUp() override {
        Bring(RecordingFactory);
        static bool registered = false;
        if (!registered) {
            Font_RegisterBuiltins();
            Font_RegisterDrawBuiltins();
        }
        registered = true;
        Font_Init();
        Text_Reset();
    }
    void TearDown() override {
        Text_Shutdown();
        Font_Shutdown();
        Font_SetTexturePageSize(1024);
        RendererTest::TearDown();
    }
    static RasterisedFont Rasterised(float size, int32_t spread = 0) {
        RasterisedFont f;
        std::string error;
        EXPECT_TRUE(Zvpack_RasteriseFont(kFaceFile, size, 32, 127, spread, &f, &error)) << error;
        return f;
    }
    FontData data_;  // the image resource fonts read in place
};

TEST_F(FontTest, FontChunkRoundTripsThroughTheReader) {
    RasterisedFont r = Rasterised(14);
    r.info.name = "fnt_main";
    r.info.size = -14;  // a negative size reads as its positive value
    FontInfo legacy;
    legacy.name = "fnt_old";
    legacy.faceName = "Old";
    legacy.size = 9;
    legacy.glyphs = {{65, 1, 1, 5, 20, 6, 0, {}}, {66, 8, 1, 5, 12, 6, 0, {{65, -2}}}};
    data_ = WriteFonts(17, {r.info, std::nullopt});
    ASSERT_TRUE(Font_LoadChunkData(data_.image.data(), data_.image.size(), data_.payload, data_.length, 17));
    ASSERT_EQ(Font_Count(), 2);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_main"), 0);
    CFontZV* f = Font_Data(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSize(), 14.0f);
    EXPECT_STREQ(f->GetName(), r.info.faceName.c_str());
    EXPECT_EQ(f->lineHeight, r.info.lineHeight);
    EXPECT_EQ(f->glyphCount, static_cast<int32_t>(r.info.glyphs.size()));
    EXPECT_FALSE(f->IsSdfEnabled());
    EXPECT_EQ(f->pageWidth, 64);
    for (const FontGlyphInfo& g : r.info.glyphs) {
        const FontGlyph* got = f->GetGlyph(g.ch, true);
        ASSERT_NE(got, nullptr) << g.ch;
        EXPECT_EQ(got->ch, g.ch);
        EXPECT_EQ(got->x, g.x);
        EXPECT_EQ(got->h, g.h);
        EXPECT_EQ(got->shift, g.shift);
        EXPECT_EQ(got->kerningCount, static_cast<int16_t>(g.kerning.size()));
        for (const auto& [other, amount] : g.kerning) {
            const FontKerningPair* k = f->FindKerning(other, got);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->amount, amount);
        }
    }
    const int32_t ab[] = {'A', 'B', 0};
    EXPECT_EQ(f->MeasureLine(ab, 2), f->GetAdvance('A') + f->GetAdvance('B') + 2);
    const int32_t beyond[] = {0x1F600, 0};
    EXPECT_EQ(f->GetGlyph(0x1F600, false), f->GetGlyph(kFontMissingGlyph, false));
    EXPECT_EQ(f->MeasureLine(beyond, 0), f->GetAdvance(kFontMissingGlyph));

    // Records before version 17: integer size, no metrics block, the tallest glyph as line height.
    Font_Init();
    data_ = WriteFonts(16, {legacy});
    ASSERT_TRUE(Font_LoadChunkData(data_.image.data(), data_.image.size(), data_.payload, data_.length, 16));
    f = Font_Data(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->lineHeight, 20);
    EXPECT_EQ(f->ascender, 0);
    EXPECT_FALSE(f->IsSdfEnabled());
    EXPECT_EQ(f->FindKerning('A', f->GetGlyph('B', false))->amount, -2);
    // A missing character without a stand-in draws and measures as nothing.
    const int32_t missing[] = {'Z', 0};
    EXPECT_EQ(f->GetGlyph('Z', false), nullptr);
    EXPECT_EQ(f->MeasureLine(missing, 0), 0);
}

TEST_F(FontTest, DamagedFontChunksAreRefusedWithoutCrashing) {
    RasterisedFont r = Rasterised(10);
    r.info.name = "fnt";
    const FontData good = WriteFonts(17, {r.info});
    struct Case {
        const char* what;
        size_t keep;      // bytes of the file kept (0: all)
        int32_t patchAt;  // offset from the chunk's payload to overwrite (-1: none)
        uint32_t patchWith;
    };
    const Case cases[] = {
        {"count beyond the chunk", 0, 0, 0x7FFFFFFFu},
        {"record offset beyond the file", 0, 4, 0xFFFFFF00u},
        {"file cut inside the glyph records", good.payload + good.length - 40, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = good.image;
        if (c.patchAt >= 0) std::memcpy(image.data() + good.payload + c.patchAt, &c.patchWith, 4);
        const size_t size = c.keep ? c.keep : image.size();
        const size_t length = std::min(good.length, size - good.payload);
        EXPECT_FALSE(Font_LoadChunkData(image.data(), size, good.payload, length, 17)) << c.what;
        EXPECT_EQ(Font_Count(), 0) << c.what;
    }
}

TEST_F(FontTest, RunTimeFontsTakeTheNextIndexAndNeverLeaveTheFileRules) {
    RasterisedFont r = Rasterised(10);
    r.info.name = "fnt";
    data_ = WriteFonts(17, {r.info, r.info});
    ASSERT_TRUE(Font_LoadChunkData(data_.image.data(), data_.image.size(), data_.payload, data_.length, 17));
    EXPECT_EQ(Font_Add("NoSuchFace.ttf", 12, false, false, 32, 127), -1);
    EXPECT_TRUE(console.Has("FreeType :: unable to find font file NoSuchFace.ttf"));
    for (const char* outside : {"../DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
        EXPECT_EQ(Font_Add(outside, 12, false, false, 32, 127), -1) << outside;
    for (float size : {0.0f, -3.0f, std::nanf(""), 1e9f}) {
        console.lines.clear();
        EXPECT_EQ(Font_Add("DejaVuSans.ttf", size, false, false, 32, 127), -1) << size;
        EXPECT_TRUE(console.Has("Unable to set font pixel size")) << size;
    }
    const int32_t added = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    EXPECT_EQ(added, 2);
    EXPECT_STREQ(Font_GetName(added), "__newfont2");
    CFontZV* f = Font_Data(added);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsFreeType());
    EXPECT_EQ(f->GetLast(), 127);
    EXPECT_GT(f->GetLineHeight(), 12);
    EXPECT_TRUE(Font_Delete(added));
    EXPECT_FALSE(Font_Exists(added));
    EXPECT_FALSE(Font_Delete(added));
    EXPECT_EQ(Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127), 3);
    EXPECT_EQ(Font_CountLoaded(), 3);
}

// FreeType starts at the first font made from a font file (its own suite, so that no test before it
// in the process has started it): without its library that font fails with the reason, and the next
// font starts it.
class FontRasteriserStart : public FontTest {};

TEST_F(FontRasteriserStart, AFontFileWithoutTheRasteriserFailsWithTheReasonAndTheNextStartsIt) {
    if (FreeTypeLibrary_Opened()) GTEST_SKIP() << "an earlier test of this process started FreeType";
    FreeTypeLibrary_SetFileName("libzv-no-such-freetype.so.6");
    EXPECT_EQ(Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127), -1);
    EXPECT_TRUE(
        console.Has("Error while initialising FreeType: the font rasteriser library could not be opened: "
                    "libzv-no-such-freetype.so.6"));
    FreeTypeLibrary_ResetFileName();
    const int32_t added = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_GE(added, 0);
    ASSERT_NE(Font_Data(added), nullptr);
    EXPECT_TRUE(Font_Data(added)->IsFreeType());
    EXPECT_GT(Font_Data(added)->GetLineHeight(), 12);
}

TEST_F(FontTest, FreeTypeGlyphsEnterTheCacheAndLargerGlyphsGrowTheCells) {
    const int32_t id = Font_Add("DejaVuSans.ttf", 10, false, false, 32, 127);
    CFontZV* f = Font_Data(id);
    ASSERT_NE(f, nullptr);
    FontGlyph* dot = f->GetGlyph('.', true);
    ASSERT_NE(dot, nullptr);
    EXPECT_NE(dot->x, -1);
    const int32_t smallCells = f->cache.cellHeight;
    FontGlyph* tall = f->GetGlyph(0x2588, true);  // a full block: taller than a dot
    ASSERT_NE(tall, nullptr);
    EXPECT_GT(f->cache.cellHeight, smallCells);
    EXPECT_EQ(dot->x, -1);  // the layout changed: every glyph left the cache
    EXPECT_NE(f->GetGlyph('.', true)->x, -1);
    // The glyph space at the table's head has no kerning pairs; a missing character is the stand-in.
    EXPECT_EQ(f->glyphs[0]->ch, 32);
    EXPECT_EQ(f->glyphs[0]->kerningCount, 0);
    EXPECT_EQ(f->GetGlyph(0xE000, true), f->GetGlyph(kFontMissingGlyph, false));
}

TEST_F(FontTest, AGlyphLargerThanItsCacheIsReportedAndLeftUndrawn) {
    Font_SetTexturePageSize(16);
    const int32_t id = Font_Add("DejaVuSans.ttf", 40, false, false, 32, 127);
    Text_SetFont(id);
    CFontZV* f = Font_Data(id);
    ASSERT_NE(f, nullptr);
    ASSERT_LE(f->cache.textureWidth, 16);
    Rec()->ClearLog();
    Text_Draw(0, 0, "W", -1, -1);
    VertexBuilder_Flush();
    EXPECT_TRUE(console.Has("ERROR: Font cache too small for font glyph - cache size is 16x16"));
    EXPECT_EQ(f->GetGlyph('W', false)->x, -1);
    EXPECT_EQ(Rec()->CountOf(GpuOp::Draw), 0u);
}

// A gradient line blends its corner colours channel by channel with the draw colour merge: two
// equal letters put the first one's right edge half way, and 255 × 0.5 rounds to even, 128.
TEST_F(FontTest, GradientLinesBlendTheirCornersAsColoursMerge) {
    const int32_t id = Font_Add("DejaVuSans.ttf", 10, false, false, 32, 127);
    CFontZV* f = Font_Data(id);
    ASSERT_NE(f, nullptr);
    const int32_t text[] = {'H', 'H', 0};
    f->GetGlyph('H', true);  // into the cache first, so that the draw below is the only one logged
    VertexBuilder_Flush();
    Rec()->ClearLog();
    f->DrawLineColours(0, 0, text, 0x000000, 0x0000FF, 0xFF0000, 0x000000, 1.0f);
    VertexBuilder_Flush();
    std::vector<VertexTextured> v;
    for (const auto& d : Rec()->Draws()) {
        const auto& bytes = GpuRecordingDevice::BufferData(d.vertexBuffer);
        for (uint32_t i = 0; i < d.count; ++i) {
            VertexTextured one;
            std::memcpy(&one, &bytes[d.offset + (d.start + i) * d.stride], sizeof one);
            v.push_back(one);
        }
    }
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[0].colour, 0xFF000000u);  // top-left: colour 1
    EXPECT_EQ(v[1].colour, 0xFF000080u);  // top-right: half way to colour 2
    EXPECT_EQ(v[2].colour, 0xFF800000u);  // bottom-right: half way from colour 4 to colour 3
    EXPECT_EQ(v[7].colour, 0xFF0000FFu);  // the second letter's top-right: colour 2
}

TEST_F(FontTest, TextSplitsAtBreaksAndWithinAWidth) {
    Text_SetFont(Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127));
    struct Case {
        const char* text;
        int32_t width;
        std::vector<std::string> lines;
    };
    CFontZV* f = Text_CurrentFont();
    const int32_t word = f->GetAdvance('a') * 3;
    const Case cases[] = {
        {"", -1, {}},
        {"A\nB", -1, {"A", "B"}},
        {"A\r\nB", -1, {"A", "B"}},
        {"A\n\rB", -1, {"A", "B"}},
        {"A\n\nB", -1, {"A", "", "B"}},
        {"A\r\n\nB", -1, {"A", "", "B"}},
        {"A\n", -1, {"A"}},
        {"#A#", -1, {"#A#"}},
        {"aaa aaa", word + 2, {"aaa", "aaa"}},
        {"aaaaaaaaa aa", word, {"aaaaaaaaa", "aa"}},
        {"  aa", word * 2, {"  aa"}},
    };
    for (const Case& c : cases) {
        TextLineList list;
        Text_SplitLines(c.text, c.width, &list);
        std::vector<std::string> got;
        for (TextLine* l = list.head; l; l = l->next) {
            std::string s;
            for (const int32_t* p = l->text; *p; ++p) s += static_cast<char>(*p);
            got.push_back(s);
        }
        EXPECT_EQ(got, c.lines) << c.text;
        Text_FreeLines(&list);
    }
    TextLineList list;
    Text_SplitLines("abc", 0, &list);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(console.Has("string \"abc\" with width 0 - unable to fit"));
    Text_FreeLines(&list);
    EXPECT_EQ(Text_GetWidth("", -1, -1), 0);
    EXPECT_EQ(Text_GetHeight("", -1, -1), 0);
    EXPECT_EQ(Text_GetHeight("a\nb\nc", 20, -1), f->GetLineHeight() + 40);
}

TEST_F(FontTest, EffectParametersReadFromAStructAndReportedBack) {
    const int32_t id = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    CFontZV* f = Font_Data(id);
    ASSERT_NE(f, nullptr);
    RValue s;
    s.kind = VALUE_UNDEFINED;
    f->GetEffectParamsStruct(&s);
    EXPECT_EQ(RValue_ToReal(s.obj->FindMember("outlineColour")), 4294967295.0);
    EXPECT_EQ(s.obj->FindMember("enabled"), nullptr);
    FreeValueIfCounted(&s);

    Object_NewPlain(&s);
    s.obj->AddNumber("thickness", 100, PROPERTY_ENUMERABLE);
    s.obj->AddNumber("glowEnd", -5, PROPERTY_ENUMERABLE);
    s.obj->AddNumber("outlineColor", 0xFF0000FF, PROPERTY_ENUMERABLE);
    s.obj->AddBool("outlineEnable", 1, PROPERTY_ENUMERABLE);
    f->SetEffectParams(&s);
    FreeValueIfCounted(&s);
    EXPECT_EQ(f->effects.thickness, 32);
    EXPECT_EQ(f->effects.glowEnd, 0);
    EXPECT_EQ(f->effects.outlineColour, 0xFF0000FFu);
    EXPECT_TRUE(f->effects.outlineEnable);
    EXPECT_EQ(f->effects.coreAlpha, 1);  // absent keys stay
}

TEST_F(FontTest, DistanceFieldBuiltinsCheckTheirFontAndRange) {
    RasterisedFont r = Rasterised(12, 4);
    r.info.name = "fnt_sdf";
    data_ = WriteFonts(17, {r.info});
    ASSERT_TRUE(Font_LoadChunkData(data_.image.data(), data_.image.size(), data_.payload, data_.length, 17));
    const int32_t ft = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    EXPECT_TRUE(Font_Data(0)->IsSdfEnabled());
    EXPECT_EQ(Font_Data(0)->GetSdfSpread(), 4);

    EXPECT_TRUE(CallBuiltin("font_enable_sdf", {RealArg(0), RealArg(0)}).raised);
    EXPECT_FALSE(CallBuiltin("font_enable_sdf", {RealArg(ft), RealArg(1)}).raised);
    EXPECT_TRUE(Font_Data(ft)->IsSdfEnabled());
    EXPECT_TRUE(CallBuiltin("font_get_sdf_spread", {RealArg(5)}).raised);
    for (double bad : {1.0, 33.0}) {
        console.lines.clear();
        CallBuiltin("font_sdf_spread", {RealArg(ft), RealArg(bad)});
        EXPECT_TRUE(console.Has("out of range (must be between 2 and 32)")) << bad;
    }
    const int32_t before = Font_Data(ft)->GetSdfSpread();
    EXPECT_NE(before, 1);
    for (double good : {2.0, 32.0}) {
        CallBuiltin("font_sdf_spread", {RealArg(ft), RealArg(good)});
        BuiltinResult got = CallBuiltin("font_get_sdf_spread", {RealArg(ft)});
        EXPECT_EQ(got.value.real, good);
    }
    BuiltinResult uvs = CallBuiltin("font_get_uvs", {RealArg(ft), RealArg(0)});
    ASSERT_EQ(RValue_Kind(&uvs.value), VALUE_ARRAY);
    EXPECT_EQ(uvs.value.arr->length, 4);
    EXPECT_EQ(RValue_ToReal(&uvs.value.arr->items[2]), 1);
    FreeValueIfCounted(&uvs.value);
    // A character the face lacks caches and reports the stand-in glyph.
    BuiltinResult cached = CallBuiltin("font_cache_glyph", {RealArg(ft), RealArg(0xE000)});
    ASSERT_EQ(RValue_Kind(&cached.value), VALUE_OBJECT);
    const FontGlyph* stand = Font_Data(ft)->GetGlyph(kFontMissingGlyph, false);
    EXPECT_EQ(RValue_ToReal(cached.value.obj->FindMember("x")), stand->x);
    FreeValueIfCounted(&cached.value);
    // The texture of a run-time font is a page entry over its glyph cache, never a bare number as an
    // address; it is forgotten with the font.
    BuiltinResult texture = CallBuiltin("font_get_texture", {RealArg(ft)});
    ASSERT_EQ(RValue_Kind(&texture.value), VALUE_PTR);
    auto* entry = static_cast<TPageEntry*>(texture.value.ptr);
    ASSERT_TRUE(GR_TPE_IsKnown(entry));
    EXPECT_EQ(entry->page, Font_Data(ft)->texture);
    Font_Delete(ft);
    EXPECT_FALSE(GR_TPE_IsKnown(entry));
    BuiltinResult info = CallBuiltin("font_get_info", {RealArg(0)});
    ASSERT_EQ(RValue_Kind(&info.value), VALUE_OBJECT);
    KKObjectBase* glyphs = info.value.obj->FindMember("glyphs")->obj;
    EXPECT_EQ(RValue_ToReal(glyphs->FindMember("A")->obj->FindMember("char")), 'A');
    EXPECT_EQ(RValue_ToReal(info.value.obj->FindMember("sdfSpread")), 4);
    FreeValueIfCounted(&info.value);
}

// The glyph listing the text library loads project fonts through stands for font_get_info's glyph
// structs: the same glyphs in the order a walk of the struct's names meets them (a glyph grid's
// column order), each with its struct's numbers and kerning, and the info struct without "glyphs".
TEST_F(FontTest, TheGlyphListingMatchesFontGetInfosGlyphStructsInTheirOrder) {
    RasterisedFont r = Rasterised(14);
    r.info.name = "fnt_main";
    FontInfo wide;
    wide.name = "fnt_wide";
    wide.faceName = "Wide";
    wide.glyphs = {{65, 8, 1, 5, 12, 6, 0, {}},
                   {0x416, 1, 1, 5, 20, 6, -1, {{65, -2}, {0x3042, 3}}},
                   {0x3042, 14, 2, 7, 9, 8, 2, {{0x416, -1}}}};
    data_ = WriteFonts(17, {r.info, wide});
    ASSERT_TRUE(Font_LoadChunkData(data_.image.data(), data_.image.size(), data_.payload, data_.length, 17));
    for (double index : {0.0, 1.0}) {
        SCOPED_TRACE(index);
        BuiltinResult info = CallBuiltin("font_get_info", {RealArg(index)});
        ASSERT_EQ(RValue_Kind(&info.value), VALUE_OBJECT);
        KKObjectBase* glyphs = info.value.obj->FindMember("glyphs")->obj;
        std::vector<int32_t> order;
        glyphs->members->ForEach([&](int32_t id, RValue*) { order.push_back(id); });
        RValue head = MakeUndefined();
        RValue font = RealArg(index);
        std::vector<FontInfoGlyph> listed;
        ASSERT_TRUE(KKC_FontGetInfoGlyphs(head, &font, &listed));
        ASSERT_EQ(listed.size(), order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            KKObjectBase* g = glyphs->FindMapMember(order[i])->obj;
            const FontInfoGlyph& l = listed[i];
            EXPECT_EQ(RValue_ToReal(g->FindMember("char")), l.ch) << i;
            EXPECT_EQ(RValue_ToReal(g->FindMember("x")), l.x) << i;
            EXPECT_EQ(RValue_ToReal(g->FindMember("y")), l.y) << i;
            EXPECT_EQ(RValue_ToReal(g->FindMember("w")), l.w) << i;
            EXPECT_EQ(RValue_ToReal(g->FindMember("h")), l.h) << i;
            EXPECT_EQ(RValue_ToReal(g->FindMember("shift")), l.shift) << i;
            EXPECT_EQ(RValue_ToReal(g->FindMember("offset")), l.offset) << i;
            const RValue* kerning = g->FindMember("kerning");
            ASSERT_EQ(kerning != nullptr, l.pairCount > 0) << i;
            if (!kerning) continue;
            ASSERT_EQ(kerning->arr->length, 2 * l.pairCount) << i;
            for (int32_t p = 0; p < l.pairCount; ++p) {
                EXPECT_EQ(RValue_ToReal(&kerning->arr->items[2 * p]), l.pairs[p].other);
                EXPECT_EQ(RValue_ToReal(&kerning->arr->items[2 * p + 1]), l.pairs[p].amount);
            }
        }
        ASSERT_EQ(RValue_Kind(&head), VALUE_OBJECT);
        EXPECT_EQ(head.obj->FindMember("glyphs"), nullptr);
        EXPECT_EQ(RValue_ToReal(head.obj->FindMember("size")),
                  RValue_ToReal(info.value.obj->FindMember("size")));
        EXPECT_NE(head.obj->FindMember("effectParams"), nullptr);
        FreeValueIfCounted(&head);
        FreeValueIfCounted(&info.value);
    }
    // What font_get_info answers otherwise is left to it: no font value, no such font, a sprite font.
    CFontZV* spriteFont = Font_Data(1);
    spriteFont->sprite = 0;
    for (RValue font : {MakeUndefined(), RealArg(7), RealArg(-1), RealArg(1)}) {
        RValue head = MakeUndefined();
        std::vector<FontInfoGlyph> listed;
        EXPECT_FALSE(KKC_FontGetInfoGlyphs(head, &font, &listed));
        EXPECT_EQ(RValue_Kind(&head), VALUE_UNDEFINED);
        EXPECT_TRUE(listed.empty());
    }
    spriteFont->sprite = -1;
}

TEST_F(FontTest, TextBlocksWrapJustifyAndSpaceTheirParagraphs) {
    Text_SetFont(Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127));
    CFontZV* f = Text_CurrentFont();
    const float H = static_cast<float>(f->lineHeight);
    const int32_t aa = f->GetAdvance('a') * 2, space = f->GetAdvance(' ');
    auto lines = [](const TextLineList& list) {
        std::vector<std::string> out;
        for (TextLine* l = list.head; l; l = l->next) {
            std::string s;
            for (const int32_t* p = l->text; *p; ++p) s += static_cast<char>(*p);
            out.push_back(s);
        }
        return out;
    };
    TextLineList list;
    float widest = 0, height = 0;
    // Justified: "aa aa" fits a frame of two words; the paragraph's last line and one-word lines stay.
    const int32_t frame = 2 * aa + space + 10;
    Text_LayoutBlock("aa   aa aa\nwwwwwwwwwwwwww", &list, frame, 200, 3, true, 0, 2, 5, &widest, &height);
    EXPECT_EQ(lines(list), (std::vector<std::string>{"aa aa", "aa", "wwwwwwwwwwwwww"}));
    ASSERT_EQ(list.count, 3);
    EXPECT_NEAR(list.head->spaceExtra, frame - (2 * aa + space), 0.01);
    EXPECT_EQ(list.head->next->spaceExtra, 0);  // last line of its paragraph
    EXPECT_EQ(list.tail->spaceExtra, 0);        // one word, wider than the frame
    EXPECT_EQ(list.tail->y, 2 * (H + 2) + 5);
    EXPECT_EQ(height, 3 * H + 2 * 2 + 5);
    // An empty paragraph still advances by a line, the line spacing and the paragraph spacing.
    Text_LayoutBlock("a\n\nb", &list, 100, 0, 0, true, 0, 1, 4, &widest, &height);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.tail->y, 2 * (H + 1 + 4));
    // Without wrapping the paragraph spacing never separates lines; right alignment uses the widest.
    Text_LayoutBlock("a\nbbb", &list, 0, 0, 2, false, 0, 1, 4, &widest, &height);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.tail->y, H + 1);
    EXPECT_EQ(height, 2 * H + 1);  // two lines and the line spacing between them
    EXPECT_EQ(widest, static_cast<float>(f->GetAdvance('b') * 3));
    EXPECT_EQ(list.head->xOffset, widest - static_cast<float>(f->GetAdvance('a')));
    Text_FreeLines(&list);
}

}  // namespace

}  // namespace test_graphics_font
