// The font and text built-ins: adding, deleting and naming fonts, the text drawing and measuring
// built-ins with the text state, and the font query and distance-field built-ins.
#include "runner/graphics/font/font_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/core/variable/varnames.h"
#include "runner/graphics/font/font.h"
#include "runner/graphics/font/font_table.h"
#include "runner/graphics/font/text.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/texgroup/texture_uvs.h"

namespace {

constexpr uint32_t kMemberFlags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

void ResultFontRef(RValue& result, int32_t index) {
    BuiltinVar_ResultRef(&result, REFTYPE_FONT, index);
}

void ResultRealArray(RValue& result, const std::vector<double>& values) {
    Array_MakeValue(&result, static_cast<int32_t>(values.size()),
                    [&](RValue* cell, int32_t i) { AssignReal(cell, values[static_cast<size_t>(i)]); });
}

// The font argument as a reference bounded by the table; -1 after the reference error.
int32_t FontArg(RValue* args, int32_t i) {
    int32_t index = Arg_GetRef(args, i, REFTYPE_FONT, Font_Count(), nullptr, false, false);
    return index >= 0 && index < Font_Count() ? index : -1;
}

CFontZV* ExistingFont(RValue* args, const char* missing) {
    int32_t index = FontArg(args, 0);
    if (index < 0) return nullptr;
    CFontZV* font = Font_Data(index);
    if (font == nullptr) Error_Raise("%s", missing);
    return font;
}

// Whole numbers from reals: clamped to 32 bits, halves away from zero.
int32_t RoundArg(RValue* args, int32_t i) {
    double d = Arg_GetReal(args, i);
    if (std::isnan(d)) return 0;
    d = std::clamp(d, -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(std::round(d));
}

// ---- fonts by index --------------------------------------------------------------------------------

void F_FontAdd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 6)) return;
    int32_t index = Font_Add(Arg_GetString(args, 0), Arg_GetFloat(args, 1), Arg_GetBool(args, 2),
                             Arg_GetBool(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5));
    // A font file that failed to load gives the reference -1.
    ResultFontRef(result, index);
}

bool SpriteExists(int32_t sprite) {
    FontSpriteInfo info;
    const FontSpriteHooks& hooks = Font_SpriteHooks();
    return hooks.describe && hooks.describe(sprite, &info);
}

// font_add_sprite(sprite, first, proportional, separation) and the _ext form with a character map.
template <bool Ext>
void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    const int32_t sprite = Arg_GetInt32(args, 0);
    if (!SpriteExists(sprite)) {
        Error_Raise("Trying to create font from non-existing sprite.");
        return;
    }
    const bool proportional = Arg_GetBool(args, 2);
    const int32_t separation = Arg_GetInt32(args, 3);
    ResultFontRef(result, Ext ? Font_AddSpriteExt(sprite, Arg_GetString(args, 1), proportional, separation)
                              : Font_AddSprite(sprite, Arg_GetInt32(args, 1), proportional, separation));
}

template <bool Ext>
void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 5)) return;
    const int32_t font = Arg_GetRef(args, 0, REFTYPE_FONT, Font_Count(), nullptr, false, false);
    if (!Font_Exists(font)) {
        Error_Raise("Trying to replace non-existing font.");
        return;
    }
    const int32_t sprite = Arg_GetInt32(args, 1);
    if (!SpriteExists(sprite)) {
        Error_Raise("Trying to replace font from non-existing sprite.");
        return;
    }
    const bool proportional = Arg_GetBool(args, 3);
    const int32_t separation = Arg_GetInt32(args, 4);
    const bool replaced =
        Ext ? Font_ReplaceSpriteExt(font, sprite, Arg_GetString(args, 2), proportional, separation)
            : Font_ReplaceSprite(font, sprite, Arg_GetInt32(args, 2), proportional, separation);
    Arg_ResultReal(result, replaced ? 1 : 0);
}

void F_FontSetCacheSize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, 0);
}

void F_FontDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_FONT, Font_Count(), nullptr, false, false);
    if (!Font_Exists(index)) {
        Error_Raise("Trying to delete non-existing font.");
        return;
    }
    Arg_ResultReal(result, Font_Delete(index) ? 1 : 0);
}

void F_FontExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    int32_t index = static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_FONT, true));
    Arg_ResultReal(result, Font_Exists(index) ? 1 : 0);
}

void F_FontGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    int32_t index = static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_FONT, false));
    FreeValueIfCounted(&result);
    RValue_InitString(&result, Font_GetName(index));
}

// The font of a query: an index past the table raises; an empty slot gives the query's default.
template <typename Answer>
void FontField(RValue* args, Answer answer) {
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_FONT, Font_Count(), nullptr, false, false);
    answer(index >= 0 && index < Font_Count() ? Font_Data(index) : nullptr);
}

void F_FontGetFontname(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FontField(args, [&](CFontZV* f) {
        FreeValueIfCounted(&result);
        RValue_InitString(&result, f && f->GetName() ? f->GetName() : "");
    });
}
void F_FontGetSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FontField(args, [&](CFontZV* f) { Arg_ResultReal(result, f ? f->GetSize() : 0); });
}
void F_FontGetBold(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FontField(args, [&](CFontZV* f) { Arg_ResultReal(result, f && f->GetBold() ? 1 : 0); });
}
void F_FontGetItalic(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FontField(args, [&](CFontZV* f) { Arg_ResultReal(result, f && f->GetItalic() ? 1 : 0); });
}
void F_FontGetFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FontField(args, [&](CFontZV* f) { Arg_ResultReal(result, f ? f->GetFirst() : -1); });
}
void F_FontGetLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FontField(args, [&](CFontZV* f) { Arg_ResultReal(result, f ? f->GetLast() : -1); });
}
void F_FontAddEnableAa(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Font_SetAddAntialias(Arg_GetBool(args, 0));
}
void F_FontAddGetEnableAa(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Font_GetAddAntialias() ? 1 : 0);
}

// ---- text --------------------------------------------------------------------------------------------

void F_DrawText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_Draw(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1);
}
void F_DrawTextExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_Draw(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), Arg_GetInt32(args, 3),
              Arg_GetInt32(args, 4));
}
void F_DrawTextColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_DrawColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                    Arg_GetUInt32(args, 3), Arg_GetUInt32(args, 4), Arg_GetUInt32(args, 5),
                    Arg_GetUInt32(args, 6), Arg_GetFloat(args, 7));
}
void F_DrawTextExtColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_DrawColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2),
                    Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetUInt32(args, 5),
                    Arg_GetUInt32(args, 6), Arg_GetUInt32(args, 7), Arg_GetUInt32(args, 8),
                    Arg_GetFloat(args, 9));
}
void F_DrawTextTransformed(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_DrawTransformed(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                         Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5));
}
void F_DrawTextExtTransformed(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_DrawTransformed(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2),
                         Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetFloat(args, 5),
                         Arg_GetFloat(args, 6), Arg_GetFloat(args, 7));
}
void F_DrawTextTransformedColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_DrawTransformedColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                               Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                               Arg_GetUInt32(args, 6), Arg_GetUInt32(args, 7), Arg_GetUInt32(args, 8),
                               Arg_GetUInt32(args, 9), Arg_GetFloat(args, 10));
}
void F_DrawTextExtTransformedColour(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_DrawTransformedColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2),
                               Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetFloat(args, 5),
                               Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetUInt32(args, 8),
                               Arg_GetUInt32(args, 9), Arg_GetUInt32(args, 10), Arg_GetUInt32(args, 11),
                               Arg_GetFloat(args, 12));
}
void F_StringWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, Text_GetWidth(Arg_GetString(args, 0), -1, -1));
}
void F_StringHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, Text_GetHeight(Arg_GetString(args, 0), -1, -1));
}
void F_StringWidthExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, Text_GetWidth(Arg_GetString(args, 0), RoundArg(args, 1), RoundArg(args, 2)));
}
void F_StringHeightExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, Text_GetHeight(Arg_GetString(args, 0), RoundArg(args, 1), RoundArg(args, 2)));
}
void F_DrawSetFont(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_SetFont(Arg_GetRef(args, 0, REFTYPE_FONT, 0, nullptr, true, false));
}
void F_DrawGetFont(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    ResultFontRef(result, Text_GetFont());
}
void F_DrawSetHalign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_SetHAlign(Arg_GetInt32(args, 0));
}
void F_DrawGetHalign(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Text_GetHAlign());
}
void F_DrawSetValign(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    Text_SetVAlign(Arg_GetInt32(args, 0));
}
void F_DrawGetValign(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, Text_GetVAlign());
}

// ---- font queries and distance fields ----------------------------------------------------------------

void F_FontCacheGlyph(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CFontZV* font = ExistingFont(args, "trying to get texture from non-existing font");
    if (font == nullptr) return;
    const FontGlyph* g = font->GetGlyph(Arg_GetInt32(args, 1), true);
    if (g == nullptr) return;
    const int32_t ex = font->pageEntry ? font->pageEntry->x : 0,
                  ey = font->pageEntry ? font->pageEntry->y : 0;
    FreeValueIfCounted(&result);
    Object_NewPlain(&result);
    result.obj->AddNumber("x", g->x + ex, kMemberFlags);
    result.obj->AddNumber("y", g->y + ey, kMemberFlags);
}

void F_FontEnableEffects(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CFontZV* font = Font_Data(Arg_GetInt32(args, 0));
    if (font == nullptr) {
        Error_Raise("font_enable_effects() - font not found");
        return;
    }
    font->effects.enabled = Arg_GetBool(args, 1);
    if (argc > 2 && RValue_Kind(&args[2]) == VALUE_OBJECT) font->SetEffectParams(&args[2]);
}

void F_FontEnableSdf(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CFontZV* font = ExistingFont(args, "font_enable_sdf() - font not found");
    if (font == nullptr) return;
    if (!font->IsFreeType()) {
        Error_Raise(
            "font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype "
            "fonts "
            "added using font_add()");
        return;
    }
    font->SetSdfEnabled(Arg_GetBool(args, 1));
}

void F_FontGetUvs(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CFontZV* font = ExistingFont(args, "trying to get texture from non-existing font");
    if (font == nullptr) return;
    std::vector<double> uvs = {0, 0, 1, 1};
    const TPageEntry* e = font->pageEntry;
    TexturePage* page = e ? GR_Texture_GetForDraw(e->page, false, false, false, true) : nullptr;
    if (page && page->textureWidth > 0 && page->textureHeight > 0) {
        const double tw = page->textureWidth, th = page->textureHeight;
        uvs = {e->x / tw, e->y / th, (e->x + e->width) / tw, (e->y + e->height) / th};
    }
    ResultRealArray(result, uvs);
}

void GlyphUtf8(uint16_t c, char out[4]) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        out[1] = 0;
    } else if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        out[2] = 0;
    } else {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        out[3] = 0;
    }
}

// font_get_info's struct up to its glyphs.
void FontInfoFields(RValue& result, const CFontZV* font) {
    FreeValueIfCounted(&result);
    Object_NewPlain(&result);
    KKObjectBase* info = result.obj;
    info->AddInteger("ascenderOffset", font->ascenderOffset, kMemberFlags);
    info->AddInteger("ascender", font->ascender, kMemberFlags);
    info->AddNumber("size", font->size, kMemberFlags);
    info->AddInteger("spriteIndex", font->sprite, kMemberFlags);
    info->AddInteger("texture", font->pageEntry ? font->pageEntry->page : font->texture, kMemberFlags);
    info->AddString("name", font->name ? font->name : "", kMemberFlags);
    info->AddBool("bold", font->bold, kMemberFlags);
    info->AddBool("italic", font->italic, kMemberFlags);
    info->AddBool("freetype", font->IsFreeType(), kMemberFlags);
    info->AddInteger("sdfSpread", font->sdfSpread, kMemberFlags);
    info->AddBool("sdfEnabled", font->sdfEnabled, kMemberFlags);
    info->AddBool("effectsEnabled", font->effects.enabled, kMemberFlags);
    RValue effects;
    effects.kind = VALUE_UNDEFINED;
    font->GetEffectParamsStruct(&effects);
    info->AddValue("effectParams", &effects, kMemberFlags);
    FreeValueIfCounted(&effects);
}

// The member names of an image font glyph's struct, each made as a variable name where the struct
// first takes it.
enum GlyphMember : int32_t { GLYPH_CHAR, GLYPH_X, GLYPH_Y, GLYPH_W, GLYPH_H, GLYPH_SHIFT, GLYPH_OFFSET,
                             GLYPH_KERNING, GLYPH_MEMBER_COUNT };
class GlyphMemberIds {
  public:
    int32_t operator[](GlyphMember m) {
        static constexpr const char* kNames[GLYPH_MEMBER_COUNT] = {"char", "x",     "y",      "w",
                                                                   "h",    "shift", "offset", "kerning"};
        if (!made_[m]) {
            ids_[m] = Variable_FindIdByName(kNames[m]);
            made_[m] = true;
        }
        return ids_[m];
    }

  private:
    int32_t ids_[GLYPH_MEMBER_COUNT] = {};
    bool made_[GLYPH_MEMBER_COUNT] = {};
};

FontInfoGlyph DescribeGlyph(const CFontZV* font, const FontGlyph* g) {
    const int32_t ex = font->pageEntry ? font->pageEntry->x : 0,
                  ey = font->pageEntry ? font->pageEntry->y : 0;
    return {static_cast<double>(g->ch),
            static_cast<double>(g->x + ex),
            static_cast<double>(g->y + ey),
            static_cast<double>(g->w),
            static_cast<double>(g->h),
            static_cast<double>(g->shift),
            static_cast<double>(g->offset),
            g->Pairs(),
            g->kerningCount};
}

void F_FontGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    int32_t index = FontArg(args, 0);
    CFontZV* font = Font_Data(index);
    if (font == nullptr) return;
    FontInfoFields(result, font);
    RValue glyphs;
    glyphs.kind = VALUE_UNDEFINED;
    Object_NewPlain(&glyphs);
    GlyphMemberIds ids;
    for (const FontGlyph* g : font->glyphs) {
        RValue one;
        one.kind = VALUE_UNDEFINED;
        Object_NewPlain(&one);
        KKObjectBase* s = one.obj;
        if (font->sprite >= 0) {
            s->AddInteger("char", g->w, kMemberFlags);
        } else {
            const FontInfoGlyph d = DescribeGlyph(font, g);
            s->AddNumberById(ids[GLYPH_CHAR], d.ch, kMemberFlags);
            s->AddNumberById(ids[GLYPH_X], d.x, kMemberFlags);
            s->AddNumberById(ids[GLYPH_Y], d.y, kMemberFlags);
            s->AddNumberById(ids[GLYPH_W], d.w, kMemberFlags);
            s->AddNumberById(ids[GLYPH_H], d.h, kMemberFlags);
            s->AddNumberById(ids[GLYPH_SHIFT], d.shift, kMemberFlags);
            s->AddNumberById(ids[GLYPH_OFFSET], d.offset, kMemberFlags);
            if (d.pairCount > 0) {
                std::vector<double> pairs;
                for (int32_t k = 0; k < d.pairCount; ++k) {
                    pairs.push_back(d.pairs[k].other);
                    pairs.push_back(d.pairs[k].amount);
                }
                RValue kerning;
                kerning.kind = VALUE_UNDEFINED;
                ResultRealArray(kerning, pairs);
                s->AddValue("kerning", &kerning, kMemberFlags);
                FreeValueIfCounted(&kerning);
            }
        }
        char key[4];
        GlyphUtf8(g->ch, key);
        glyphs.obj->AddValue(key, &one, kMemberFlags);
        FreeValueIfCounted(&one);
    }
    result.obj->AddValue("glyphs", &glyphs, kMemberFlags);
    FreeValueIfCounted(&glyphs);
}

void F_FontGetSdfEnabled(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CFontZV* font = ExistingFont(args, "font_get_sdf_enabled() - font not found");
    if (font) Arg_ResultReal(result, font->IsSdfEnabled() ? 1 : 0);
}

void F_FontGetSdfSpread(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CFontZV* font = ExistingFont(args, "font_get_sdf_spread() - font not found");
    if (font) Arg_ResultReal(result, font->GetSdfSpread());
}

void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    CFontZV* font = ExistingFont(args, "trying to get texture from non-existing font");
    if (font) Texture_ResultHandle(&result, font->GetTexture());
}

void F_FontSdfSpread(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CFontZV* font = ExistingFont(args, "font_sdf_spread() - font not found");
    if (font == nullptr) return;
    if (!font->IsFreeType()) {
        Error_Raise(
            "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using "
            "font_add()");
        return;
    }
    int32_t spread = Arg_GetInt32(args, 1);
    if (spread < 2 || spread > 32) {
        if (MainConsole)
            MainConsole->Output(
                "font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                spread, 2, 32);
        return;
    }
    font->SetSdfSpread(spread);
}

}  // namespace

namespace {

// The image font a value plainly names (only what names a font without a word from the argument
// checks), else null.
const CFontZV* PlainImageFont(RValue* font) {
    const uint32_t kind = RValue_Kind(font);
    const bool plain = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 ||
                       (kind == VALUE_REF && (static_cast<uint64_t>(font->i64) >> 32) == REFTYPE_FONT);
    const int32_t index = plain ? Arg_GetRef(font, 0, REFTYPE_FONT, Font_Count(), nullptr, true, true) : -1;
    const CFontZV* data = index >= 0 && index < Font_Count() ? Font_Data(index) : nullptr;
    return data != nullptr && data->sprite < 0 ? data : nullptr;
}

}  // namespace

bool KKC_FontGlyphSummary(RValue* font, int32_t* count, double* size, double* spaceHeight) {
    const CFontZV* data = PlainImageFont(font);
    if (data == nullptr) return false;
    // One entry a character, the later glyph of a code taking its place, as the glyph list is made.
    std::vector<bool> seen(0x10000);
    int32_t distinct = 0;
    bool space = false;
    for (const FontGlyph* g : data->glyphs) {
        if (g->ch == 0) return false;
        if (!seen[g->ch]) {
            seen[g->ch] = true;
            ++distinct;
        }
        if (g->ch == 32) {
            space = true;
            *spaceHeight = g->h;
        }
    }
    if (!space) return false;
    *count = distinct;
    *size = data->size;
    return true;
}

bool KKC_FontGetInfoGlyphs(RValue& result, RValue* font, std::vector<FontInfoGlyph>* glyphs) {
    // What font_get_info answers otherwise goes to it.
    const CFontZV* data = PlainImageFont(font);
    if (data == nullptr) return false;
    FontInfoFields(result, data);
    // The glyphs struct's member map, each glyph's key holding its place in the font: a walk of the
    // map meets the keys as a walk of font_get_info's struct does, the map being filled alike.
    RValue order;
    order.kind = VALUE_UNDEFINED;
    Object_NewPlain(&order);
    std::vector<FontInfoGlyph> described;
    described.reserve(data->glyphs.size());
    GlyphMemberIds ids;
    for (const FontGlyph* g : data->glyphs) {
        described.push_back(DescribeGlyph(data, g));
        for (int32_t m = GLYPH_CHAR; m <= GLYPH_OFFSET; ++m) ids[static_cast<GlyphMember>(m)];
        if (described.back().pairCount > 0) ids[GLYPH_KERNING];
        char key[4];
        GlyphUtf8(g->ch, key);
        order.obj->AddNumber(key, static_cast<double>(described.size() - 1), kMemberFlags);
    }
    Variable_FindIdByName("glyphs");
    glyphs->clear();
    if (order.obj->members)
        order.obj->members->ForEach([&](int32_t, RValue* cell) {
            glyphs->push_back(described[static_cast<size_t>(cell->real)]);
        });
    FreeValueIfCounted(&order);
    return true;
}

void Font_RegisterBuiltins() {
    Function_Register("font_add", F_FontAdd, 6);
    Function_Register("font_delete", F_FontDelete, 1);
    Function_Register("font_add_sprite", F_FontAddSprite<false>, 4);
    Function_Register("font_add_sprite_ext", F_FontAddSprite<true>, 4);
    Function_Register("font_replace_sprite", F_FontReplaceSprite<false>, 5);
    Function_Register("font_replace_sprite_ext", F_FontReplaceSprite<true>, 5);
    Function_Register("font_set_cache_size", F_FontSetCacheSize, 2);
    Function_Register("font_exists", F_FontExists, 1);
    Function_Register("font_get_name", F_FontGetName, 1);
    Function_Register("font_get_fontname", F_FontGetFontname, 1);
    Function_Register("font_get_size", F_FontGetSize, 1);
    Function_Register("font_get_bold", F_FontGetBold, 1);
    Function_Register("font_get_italic", F_FontGetItalic, 1);
    Function_Register("font_get_first", F_FontGetFirst, 1);
    Function_Register("font_get_last", F_FontGetLast, 1);
    Function_Register("font_add_enable_aa", F_FontAddEnableAa, 1);
    Function_Register("font_add_get_enable_aa", F_FontAddGetEnableAa, 0);
}

void Font_RegisterDrawBuiltins() {
    Function_Register("draw_text", F_DrawText, 3);
    Function_Register("draw_text_ext", F_DrawTextExt, 5);
    Function_Register("draw_text_colour", F_DrawTextColour, 8);
    Function_Register("draw_text_color", F_DrawTextColour, 8);
    Function_Register("draw_text_ext_colour", F_DrawTextExtColour, 10);
    Function_Register("draw_text_ext_color", F_DrawTextExtColour, 10);
    Function_Register("draw_text_transformed", F_DrawTextTransformed, 6);
    Function_Register("draw_text_ext_transformed", F_DrawTextExtTransformed, 8);
    Function_Register("draw_text_transformed_colour", F_DrawTextTransformedColour, 11);
    Function_Register("draw_text_transformed_color", F_DrawTextTransformedColour, 11);
    Function_Register("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13);
    Function_Register("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13);
    Function_Register("string_width", F_StringWidth, 1);
    Function_Register("string_height", F_StringHeight, 1);
    Function_Register("string_width_ext", F_StringWidthExt, 3);
    Function_Register("string_height_ext", F_StringHeightExt, 3);
    Function_Register("draw_set_font", F_DrawSetFont, 1);
    Function_Register("draw_get_font", F_DrawGetFont, 0);
    Function_Register("draw_set_halign", F_DrawSetHalign, 1);
    Function_Register("draw_get_halign", F_DrawGetHalign, 0);
    Function_Register("draw_set_valign", F_DrawSetValign, 1);
    Function_Register("draw_get_valign", F_DrawGetValign, 0);

    Function_Register("font_cache_glyph", F_FontCacheGlyph, 2);
    Function_Register("font_enable_effects", F_FontEnableEffects, 2);
    Function_Register("font_enable_sdf", F_FontEnableSdf, 2);
    Function_Register("font_get_uvs", F_FontGetUvs, 2);
    Function_Register("font_get_info", F_FontGetInfo, 1);
    Function_Register("font_get_sdf_enabled", F_FontGetSdfEnabled, 1);
    Function_Register("font_get_sdf_spread", F_FontGetSdfSpread, 1);
    Function_Register("font_get_texture", F_FontGetTexture, 1);
    Function_Register("font_sdf_spread", F_FontSdfSpread, 2);
}

void KKC_DrawSetFont(int32_t index) {
    Text_SetFont(index);
}
void KKC_DrawSetHalign(int32_t value) {
    Text_SetHAlign(value);
}
void KKC_DrawSetValign(int32_t value) {
    Text_SetVAlign(value);
}
