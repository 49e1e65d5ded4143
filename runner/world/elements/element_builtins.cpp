// Background, sprite and text element built-ins: create, destroy, find, and one setter and getter
// per field. Each setter and getter presets its result, checks its count, then finds its element.
#include <cmath>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/value/convert.h"
#include "runner/world/layer_builtin_args.h"
#include "runner/world/layer_builtin_table.h"
#include "runner/world/layer_builtins.h"

LayerResourceHooks g_LayerResourceHooks;

namespace {

// The layer of a create built-in, or its runtime error.
CLayer* CreateLayer(CRoom* room, RValue* args, const char* error) {
    CLayer* layer = room ? LayerArg_Layer(room, args, 0) : nullptr;
    if (!layer) Error_Raise("%s", error);
    return layer;
}

void Exists(RValue& result, int32_t argc, RValue* args, const char* name, uint32_t kind) {
    AssignReal(&result, 0);
    if (!LayerArg_Count(argc, 2, name)) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), args, 0);
    if (layer && Layer_ListHolds(layer, Arg_GetInt32(args, 1), kind)) AssignReal(&result, 1);
}

void GetIdByName(RValue& result, int32_t argc, RValue* args, const char* name, uint32_t kind) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 2, name)) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    AssignReal(&result, Layer_ElementIdByName(layer, Arg_GetString(args, 1), kind));
}

// v wrapped into [0, n) in single precision; unchanged when n <= 0 or already inside.
float WrapIndex(float v, int32_t n) {
    if (n <= 0 || (v >= 0 && v < static_cast<float>(n))) return v;
    const float fn = static_cast<float>(n);
    return std::fmod(std::fmod(v, fn) + fn, fn);
}

}  // namespace

// One setter or getter of an element kind: ELEMENT_FIELD(function, "name", element type, kind,
// initial, missing, count, statement) runs the statement on the found element `e`.
#define ELEMENT_BUILTIN(fn, name, Type, kind, initial, missing, count, statement)                      \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {                      \
        if (Type* e = LayerArg_Begin<Type>(result, initial, missing, argc, args, count, name, kind)) { \
            statement;                                                                                 \
        }                                                                                              \
    }

// ---- background elements (kind 1) -----------------------------------------------------------

namespace {
// The background record of a found element (an element without one counts as missing).
CLayerBackground* Background(RValue& result, double initial, double missing, int32_t argc, RValue* args,
                             int32_t count, const char* name) {
    auto* e = LayerArg_Begin<CLayerBackgroundElement>(result, initial, missing, argc, args, count, name,
                                                      eLayerElement_Background);
    return e ? e->background : nullptr;
}
}  // namespace

#define BACKGROUND_SETTER(fn, name, statement)                                       \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {    \
        if (CLayerBackground* b = Background(result, -1, -1, argc, args, 2, name)) { \
            statement;                                                               \
        }                                                                            \
    }
#define BACKGROUND_GETTER(fn, name, missing, value)                                     \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {       \
        if (CLayerBackground* b = Background(result, -1, missing, argc, args, 1, name)) \
            AssignReal(&result, value);                                                 \
    }
BACKGROUND_SETTER(F_LayerBackgroundVisible, "layer_background_visible", b->visible = Arg_GetBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundHtiled, "layer_background_htiled", b->htiled = Arg_GetBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundVtiled, "layer_background_vtiled", b->vtiled = Arg_GetBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundStretch, "layer_background_stretch", b->stretch = Arg_GetBool(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundXscale, "layer_background_xscale", b->xscale = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundYscale, "layer_background_yscale", b->yscale = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundAlpha, "layer_background_alpha", b->blendAlpha = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundSpeed, "layer_background_speed", b->image_speed = Arg_GetFloat(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundIndex, "layer_background_index",
                  b->image_index = WrapIndex(Arg_GetFloat(args, 1), Sprite_GetFrameCount(b->sprite_index)))
BACKGROUND_SETTER(F_LayerBackgroundBlend, "layer_background_blend",
                  b->blendColour = static_cast<uint32_t>(Arg_GetInt32(args, 1)))
// layer_background_change shares this body, and so its name in the count error.
BACKGROUND_SETTER(F_LayerBackgroundSprite, "layer_background_sprite", b->sprite_index = Arg_GetInt32(args, 1))
BACKGROUND_GETTER(F_LayerBackgroundGetVisible, "layer_background_get_visible", 1, b->visible ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetHtiled, "layer_background_get_htiled", 0, b->htiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetVtiled, "layer_background_get_vtiled", 0, b->vtiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetStretch, "layer_background_get_stretch", 0, b->stretch ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetXscale, "layer_background_get_xscale", 1, b->xscale)
BACKGROUND_GETTER(F_LayerBackgroundGetYscale, "layer_background_get_yscale", 1, b->yscale)
BACKGROUND_GETTER(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", 0, b->blendAlpha)
BACKGROUND_GETTER(F_LayerBackgroundGetSpeed, "layer_background_get_speed", 0, b->image_speed)
BACKGROUND_GETTER(F_LayerBackgroundGetIndex, "layer_background_get_index", -1, b->image_index)
BACKGROUND_GETTER(F_LayerBackgroundGetSprite, "layer_background_get_sprite", -1, b->sprite_index)
BACKGROUND_GETTER(F_LayerBackgroundGetBlend, "layer_background_get_blend", 0,
                  static_cast<double>(b->blendColour))
#undef BACKGROUND_SETTER
#undef BACKGROUND_GETTER

void F_LayerBackgroundCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 2, "layer_background_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer =
        CreateLayer(room, args, "layer_background_create() - could not find specified layer in current room");
    if (!layer) return;
    auto* b = new CLayerBackground();
    b->visible = true;
    b->sprite_index = Arg_GetInt32(args, 1);
    b->blendColour = 0xFFFFFFFF;
    b->blendAlpha = 1.0f;
    b->image_speed = 1.0f;
    CLayerBackgroundElement* e = Layer_NewBackgroundElement();
    e->background = b;
    AssignReal(&result, Layer_AddCreatedElement(room, layer, e));
}

void F_LayerBackgroundDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    LayerBuiltin_DestroyElement(result, argc, args, "layer_background_destroy");
}

void F_LayerBackgroundExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Exists(result, argc, args, "layer_background_exists", eLayerElement_Background);
}

void F_LayerBackgroundGetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = LayerArg_Layer(Layer_GetTargetRoom(), args, 0);
    if (layer) AssignReal(&result, Layer_ElementIdByName(layer, layer->name.text, eLayerElement_Background));
}

// ---- sprite elements (kind 4) ---------------------------------------------------------------

#define SPRITE_SETTER(fn, name, statement) \
    ELEMENT_BUILTIN(fn, name, CLayerSpriteElement, eLayerElement_Sprite, -1, -1, 2, statement)
#define SPRITE_GETTER(fn, name, missing, value)                                          \
    ELEMENT_BUILTIN(fn, name, CLayerSpriteElement, eLayerElement_Sprite, -1, missing, 1, \
                    AssignReal(&result, value))
SPRITE_SETTER(F_LayerSpriteChange, "layer_sprite_change", e->sprite_index = Arg_GetInt32(args, 1))
SPRITE_SETTER(F_LayerSpriteSpeed, "layer_sprite_speed", e->image_speed = Arg_GetFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteXscale, "layer_sprite_xscale", e->image_xscale = Arg_GetFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteYscale, "layer_sprite_yscale", e->image_yscale = Arg_GetFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteAngle, "layer_sprite_angle", e->image_angle = Arg_GetFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteBlend, "layer_sprite_blend",
              e->image_blend = static_cast<uint32_t>(Arg_GetInt32(args, 1)))
SPRITE_SETTER(F_LayerSpriteAlpha, "layer_sprite_alpha", e->image_alpha = Arg_GetFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteX, "layer_sprite_x", e->x = Arg_GetFloat(args, 1))
SPRITE_SETTER(F_LayerSpriteY, "layer_sprite_y", e->y = Arg_GetFloat(args, 1))
SPRITE_GETTER(F_LayerSpriteGetSprite, "layer_sprite_get_sprite", -1, e->sprite_index)
SPRITE_GETTER(F_LayerSpriteGetIndex, "layer_sprite_get_index", -1, e->image_index)
SPRITE_GETTER(F_LayerSpriteGetSpeed, "layer_sprite_get_speed", 0, e->image_speed)
SPRITE_GETTER(F_LayerSpriteGetXscale, "layer_sprite_get_xscale", 1, e->image_xscale)
SPRITE_GETTER(F_LayerSpriteGetYscale, "layer_sprite_get_yscale", 1, e->image_yscale)
SPRITE_GETTER(F_LayerSpriteGetAngle, "layer_sprite_get_angle", 0, e->image_angle)
SPRITE_GETTER(F_LayerSpriteGetBlend, "layer_sprite_get_blend", 0, static_cast<double>(e->image_blend))
SPRITE_GETTER(F_LayerSpriteGetAlpha, "layer_sprite_get_alpha", 0, e->image_alpha)
SPRITE_GETTER(F_LayerSpriteGetX, "layer_sprite_get_x", 0, e->x)
SPRITE_GETTER(F_LayerSpriteGetY, "layer_sprite_get_y", 0, e->y)
#undef SPRITE_SETTER
#undef SPRITE_GETTER

namespace {

// The index stored for a sprite driven by a frames track: wrapped over its keys, with the head
// position inside the key it names. False leaves the element to take the value unchanged.
bool IndexThroughFrames(CLayerSpriteElement* e, float f) {
    SpriteFrameSequence sequence;
    if (!g_RoomWorldHooks.spriteFrameSequence ||
        !g_RoomWorldHooks.spriteFrameSequence(e->sprite_index, &sequence))
        return false;
    const int32_t n = sequence.keyCount;
    if (!sequence.framesTrack || n <= 0 || !sequence.keys) return false;
    f = WrapIndex(f, n);
    // A value that is not a number (or infinite) names no key: the index takes it as it is.
    if (!std::isfinite(f) || f < 0 || f >= static_cast<float>(n)) return false;
    const auto k = static_cast<int32_t>(f);
    const SpriteFrameKey& key = sequence.keys[k];
    e->sequencePosition = (f - static_cast<float>(k)) * key.length + key.frame;
    e->image_index = f;
    return true;
}

}  // namespace

void F_LayerSpriteIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    auto* e = LayerArg_Begin<CLayerSpriteElement>(result, 0, 0, argc, args, 2, "layer_sprite_index",
                                                  eLayerElement_Sprite);
    if (!e) return;
    const float f = Arg_GetFloat(args, 1);
    if (!IndexThroughFrames(e, f)) e->image_index = f;
}

void F_LayerSpriteCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 4, "layer_sprite_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer =
        CreateLayer(room, args, "layer_sprite_create() - could not find specified layer in current room\n");
    if (!layer) return;
    const int32_t sprite = Arg_GetInt32(args, 3);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    CLayerSpriteElement* e = Layer_NewSpriteElement();
    e->sprite_index = sprite;
    e->x = x;
    e->y = y;
    AssignReal(&result, Layer_AddCreatedElement(room, layer, e));
}

void F_LayerSpriteDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    LayerBuiltin_DestroyElement(result, argc, args, "layer_sprite_destroy");
}

void F_LayerSpriteExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Exists(result, argc, args, "layer_sprite_exists", eLayerElement_Sprite);
}

void F_LayerSpriteGetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GetIdByName(result, argc, args, "layer_sprite_get_id", eLayerElement_Sprite);
}

// ---- text elements (kind 9) -----------------------------------------------------------------

namespace {

int32_t FontArg(RValue* args, int32_t i) {
    const int32_t count = g_LayerResourceHooks.fontCount ? g_LayerResourceHooks.fontCount() : 0;
    return Arg_GetRef(args, i, REFTYPE_FONT, count, nullptr, false, false);
}

uint8_t HAlign(const CLayerTextElement* e) {
    return static_cast<uint8_t>(e->alignment & 0xFF);
}
uint8_t VAlign(const CLayerTextElement* e) {
    return static_cast<uint8_t>((e->alignment >> 8) & 0xFF);
}
void SetAlign(CLayerTextElement* e, int32_t value, bool vertical) {
    const int32_t shift = vertical ? 8 : 0;
    e->alignment = (e->alignment & ~(0xFF << shift)) | ((value & 0xFF) << shift);
}

}  // namespace

#define TEXT_BUILTIN(fn, name, initial, missing, count, statement) \
    ELEMENT_BUILTIN(fn, name, CLayerTextElement, eLayerElement_Text, initial, missing, count, statement)
#define TEXT_SETTER(fn, name, statement) TEXT_BUILTIN(fn, name, -1, -1, 2, statement)
#define TEXT_GETTER(fn, name, missing, value) \
    TEXT_BUILTIN(fn, name, -1, missing, 1, AssignReal(&result, value))
TEXT_SETTER(F_LayerTextX, "layer_text_x", e->x = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextY, "layer_text_y", e->y = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextXscale, "layer_text_xscale", e->xscale = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextYscale, "layer_text_yscale", e->yscale = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextAngle, "layer_text_angle", e->angle = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextBlend, "layer_text_blend", e->blend = static_cast<uint32_t>(Arg_GetInt32(args, 1)))
TEXT_SETTER(F_LayerTextAlpha, "layer_text_alpha", e->alpha = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextXorigin, "layer_text_xorigin", e->xorigin = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextYorigin, "layer_text_yorigin", e->yorigin = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextCharspacing, "layer_text_charspacing", e->char_spacing = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextLinespacing, "layer_text_linespacing", e->line_spacing = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextFramew, "layer_text_framew", e->frame_width = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextFrameh, "layer_text_frameh", e->frame_height = Arg_GetFloat(args, 1))
TEXT_SETTER(F_LayerTextWrap, "layer_text_wrap", e->wrap = Arg_GetBool(args, 1))
TEXT_BUILTIN(F_LayerTextFont, "layer_text_font", 0, 0, 2, e->font_index = FontArg(args, 1))
TEXT_BUILTIN(F_LayerTextText, "layer_text_text", 0, 0, 2, e->text.Copy(Arg_GetString(args, 1)))
TEXT_BUILTIN(F_LayerTextHalign, "layer_text_halign", 0, 0, 2, SetAlign(e, Arg_GetInt32(args, 1), false))
TEXT_BUILTIN(F_LayerTextValign, "layer_text_valign", 0, 0, 2, SetAlign(e, Arg_GetInt32(args, 1), true))
TEXT_GETTER(F_LayerTextGetX, "layer_text_get_x", 0, e->x)
TEXT_GETTER(F_LayerTextGetY, "layer_text_get_y", 0, e->y)
TEXT_GETTER(F_LayerTextGetXscale, "layer_text_get_xscale", 1, e->xscale)
TEXT_GETTER(F_LayerTextGetYscale, "layer_text_get_yscale", 1, e->yscale)
TEXT_GETTER(F_LayerTextGetAngle, "layer_text_get_angle", 0, e->angle)
TEXT_GETTER(F_LayerTextGetBlend, "layer_text_get_blend", 16777215, static_cast<double>(e->blend))
TEXT_GETTER(F_LayerTextGetAlpha, "layer_text_get_alpha", 1, e->alpha)
TEXT_GETTER(F_LayerTextGetXorigin, "layer_text_get_xorigin", 0, e->xorigin)
TEXT_GETTER(F_LayerTextGetYorigin, "layer_text_get_yorigin", 0, e->yorigin)
TEXT_GETTER(F_LayerTextGetCharspacing, "layer_text_get_charspacing", 0, e->char_spacing)
TEXT_GETTER(F_LayerTextGetLinespacing, "layer_text_get_linespacing", 0, e->line_spacing)
TEXT_GETTER(F_LayerTextGetFramew, "layer_text_get_framew", -1, e->frame_width)
TEXT_GETTER(F_LayerTextGetFrameh, "layer_text_get_frameh", -1, e->frame_height)
TEXT_GETTER(F_LayerTextGetWrap, "layer_text_get_wrap", 0, e->wrap ? 1 : 0)
TEXT_BUILTIN(F_LayerTextGetFont, "layer_text_get_font", 0, 0, 1,
             LayerResult_Ref(result, REFTYPE_FONT, e->font_index))
TEXT_BUILTIN(F_LayerTextGetText, "layer_text_get_text", 0, 0, 1, FreeValueIfCounted(&result);
             RValue_InitString(&result, e->text.text ? e->text.text : ""))
TEXT_BUILTIN(F_LayerTextGetHalign, "layer_text_get_halign", 0, 0, 1, Arg_ResultInt32(result, HAlign(e)))
TEXT_BUILTIN(F_LayerTextGetValign, "layer_text_get_valign", 0, 0, 1, Arg_ResultInt32(result, VAlign(e)))
#undef TEXT_BUILTIN
#undef TEXT_SETTER
#undef TEXT_GETTER

void F_LayerTextCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    AssignReal(&result, -1);
    if (!LayerArg_Count(argc, 5, "layer_textitem_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer =
        CreateLayer(room, args, "layer_textitem_create() - could not find specified layer in current room\n");
    if (!layer) return;
    const int32_t font = FontArg(args, 3);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    const char* text = Arg_GetString(args, 4);
    CLayerTextElement* e = Layer_NewTextElement();
    e->font_index = font;
    e->x = x;
    e->y = y;
    e->text.Copy(text);
    AssignReal(&result, Layer_AddCreatedElement(room, layer, e));
}

void F_LayerTextDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    LayerBuiltin_DestroyElement(result, argc, args, "layer_text_destroy");
}

void F_LayerTextExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Exists(result, argc, args, "layer_text_exists", eLayerElement_Text);
}

void F_LayerTextGetId(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    GetIdByName(result, argc, args, "layer_text_get_id", eLayerElement_Text);
}
