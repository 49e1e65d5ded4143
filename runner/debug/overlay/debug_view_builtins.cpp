// The dbg_* built-ins: views, sections and controls bound to debug references, the font request and
// the two queries about the overlay's use of the mouse and keyboard.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/debug/overlay/debug_view.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/refs.h"
#include "runner/debug/overlay/stb_library.h"
#include "runner/shell/files/save_area.h"

namespace {

constexpr int32_t kNoIndex = static_cast<int32_t>(0x80000000u);
int32_t g_callbackCounter = 0;

bool Present(int32_t argc, RValue* args, int32_t i) {
    return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED;
}

const char* OptionalText(int32_t argc, RValue* args, int32_t i) {
    return Present(argc, args, i) ? Arg_GetString(args, i) : nullptr;
}

bool IsArray(int32_t argc, RValue* args, int32_t i) {
    return argc > i && RValue_Kind(&args[i]) == VALUE_ARRAY;
}

int32_t ReadRef(RValue* args, int32_t i) {
    return Arg_GetRef(args, i, REFTYPE_DBGREF, DebugView_RefCapacity(), nullptr, false, false);
}

// One handle, or one per element of an array of handles (elements below 0 are skipped).
template <typename F>
void ForEachRef(RValue* args, int32_t i, F add) {
    if (RValue_Kind(&args[i]) != VALUE_ARRAY) {
        add(ReadRef(args, i));
        return;
    }
    ScriptArray* array = args[i].arr;
    for (int32_t k = 0; array && k < array->length; ++k) {
        const int32_t handle = ReadRef(array->items, k);
        if (handle >= 0) add(handle);
    }
}

bool IsDbgRef(const RValue* v) {
    return RValue_Kind(v) == VALUE_REF && static_cast<int32_t>(v->bits >> 32) == REFTYPE_DBGREF;
}

// A button's callable: a dbgref binds directly; a function is kept in a hidden global variable of its
// own. -1 when nothing is to be made.
int32_t CallbackRef(RValue* args, int32_t i) {
    RValue* v = &args[i];
    const uint32_t kind = RValue_Kind(v);
    const bool scriptRef = kind == VALUE_REF && static_cast<int32_t>(v->bits >> 32) == REFTYPE_SCRIPT;
    if (kind == VALUE_REF && !scriptRef) return ReadRef(args, i);
    const bool candidate =
        kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_OBJECT || scriptRef;
    if (!candidate || !Value_IsCallable(v)) {
        Error_Raise("argument 1 needs to be function");
        return -1;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "@@DbgRef%d@@", g_callbackCounter++);
    const int32_t id = Variable_FindIdByName(name);
    Variable_SetOnObject(g_GlobalObject, id, kNoIndex, v);
    return DebugView_AddNamedRef(name, g_GlobalObject, id, kNoIndex);
}

void ResultPointer(RValue& result, void* p) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.ptr = p;
    result.kind = VALUE_PTR;
}

void F_DbgView(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* name = Arg_GetString(args, 0);
    // A view made from its name alone is visible.
    const bool visible = argc > 1 ? Arg_GetBool(args, 1) : true;
    const int32_t x = Present(argc, args, 2) ? Arg_GetInt32(args, 2) : -1;
    const int32_t y = Present(argc, args, 3) ? Arg_GetInt32(args, 3) : -1;
    const int32_t w = Present(argc, args, 4) ? Arg_GetInt32(args, 4) : 500;
    const int32_t h = Present(argc, args, 5) ? Arg_GetInt32(args, 5) : 400;
    ResultPointer(result, DebugView_AddView(name, visible, x, y, w, h));
}

void F_DbgSection(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* name = Arg_GetString(args, 0);
    const bool open = Present(argc, args, 1) ? Arg_GetBool(args, 1) : true;
    ResultPointer(result, DebugView_AddSection(name, open));
}

void F_DbgViewDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    DebugView_DeleteView(&args[0]);
}

void F_DbgViewExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignBool(&result, DebugView_ViewExists(&args[0]));
}

void F_DbgSectionDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    DebugView_DeleteSection(&args[0]);
}

void F_DbgSectionExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    AssignBool(&result, DebugView_SectionExists(&args[0]));
}

void F_DbgWatch(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* label = OptionalText(argc, args, 1);
    ForEachRef(args, 0, [&](int32_t r) { DebugView_AddWatch(label, r); });
}

void F_DbgCheckbox(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* label = OptionalText(argc, args, 1);
    ForEachRef(args, 0, [&](int32_t r) { DebugView_AddCheckBox(label, r); });
}

void F_DbgColour(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* label = OptionalText(argc, args, 1);
    ForEachRef(args, 0, [&](int32_t r) { DebugView_AddColour(label, r); });
}

void F_DbgTextInput(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const char* label = OptionalText(argc, args, 1);
    const std::string type = Present(argc, args, 2) ? Arg_GetString(args, 2) : "s";
    ForEachRef(args, 0, [&](int32_t r) { DebugView_AddTextInput(label, r, type.c_str()); });
}

void SliderArgs(int32_t argc, RValue* args, double* minimum, double* maximum, const char** label,
                double* step) {
    *minimum = Present(argc, args, 1) ? Arg_GetReal(args, 1) : 2.2250738585072014e-308;
    *maximum = Present(argc, args, 2) ? Arg_GetReal(args, 2) : 1.7976931348623157e308;
    *label = OptionalText(argc, args, 3);
    *step = Present(argc, args, 4) ? Arg_GetReal(args, 4) : -1.0;
}

void F_DbgSlider(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    double minimum, maximum, step;
    const char* label;
    SliderArgs(argc, args, &minimum, &maximum, &label, &step);
    ForEachRef(args, 0, [&](int32_t r) { DebugView_AddSlider(label, r, minimum, maximum, step); });
}

// Bounds beyond the 32-bit range (the default maximum among them) keep the nearest end of it.
int32_t TruncateToInt(double d) {
    if (!(d == d)) return 0;
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return static_cast<int32_t>(0x80000000u);
    return static_cast<int32_t>(d);
}

void F_DbgSliderInt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    double minimum, maximum, step;
    const char* label;
    SliderArgs(argc, args, &minimum, &maximum, &label, &step);
    ForEachRef(args, 0, [&](int32_t r) {
        DebugView_AddSliderInt(label, r, TruncateToInt(minimum), TruncateToInt(maximum), TruncateToInt(step));
    });
}

void F_DbgText(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (IsDbgRef(&args[0]) || RValue_Kind(&args[0]) == VALUE_ARRAY) {
        ForEachRef(args, 0, [&](int32_t r) { DebugView_AddText(nullptr, r); });
        return;
    }
    DebugView_AddText(Arg_GetString(args, 0), -1);
}

void F_DbgTextSeparator(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t alignment = Present(argc, args, 1) ? Arg_GetInt32(args, 1) : 0;
    if (IsDbgRef(&args[0]) || RValue_Kind(&args[0]) == VALUE_ARRAY) {
        ForEachRef(args, 0, [&](int32_t r) { DebugView_AddTextSeparator(nullptr, r, alignment); });
        return;
    }
    DebugView_AddTextSeparator(Arg_GetString(args, 0), -1, alignment);
}

void F_DbgSameLine(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    DebugView_AddSameLine();
}

void F_DbgButton(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const std::string label = Arg_GetString(args, 0);
    const int32_t width = Present(argc, args, 2) ? Arg_GetInt32(args, 2) : 150;
    const int32_t height = Present(argc, args, 3) ? Arg_GetInt32(args, 3) : 25;
    if (argc > 4) Arg_GetInt32(args, 4);
    const int32_t ref = CallbackRef(args, 1);
    if (ref >= 0) DebugView_AddButton(label.c_str(), ref, width, height);
}

void F_DbgSprite(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const char* label = OptionalText(argc, args, 2);
    const int32_t width = Present(argc, args, 3) ? Arg_GetInt32(args, 3) : -1;
    const int32_t height = Present(argc, args, 4) ? Arg_GetInt32(args, 4) : -1;
    if (IsArray(argc, args, 0) && IsArray(argc, args, 1)) {
        ScriptArray* sprites = args[0].arr;
        ScriptArray* frames = args[1].arr;
        const int32_t n = std::min(sprites ? sprites->length : 0, frames ? frames->length : 0);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t s = ReadRef(sprites->items, k), f = ReadRef(frames->items, k);
            if (s >= 0 && f >= 0) DebugView_AddSprite(label, s, f, width, height);
        }
        return;
    }
    const int32_t s = ReadRef(args, 0), f = ReadRef(args, 1);
    if (s >= 0 && f >= 0) DebugView_AddSprite(label, s, f, width, height);
}

void F_DbgSpriteButton(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    const std::string label = Arg_GetString(args, 0);
    const int32_t callable = CallbackRef(args, 1);
    if (callable < 0) return;
    const int32_t sprite = ReadRef(args, 2), frame = ReadRef(args, 3);
    SpriteButtonSettings s;
    int32_t* numbers[] = {&s.width, &s.height, &s.regionX, &s.regionY, &s.regionW, &s.regionH};
    for (int32_t k = 0; k < 6; ++k)
        if (Present(argc, args, 4 + k)) *numbers[k] = Arg_GetInt32(args, 4 + k);
    if (Present(argc, args, 10)) s.background = static_cast<uint32_t>(Arg_GetInt32(args, 10));
    if (Present(argc, args, 11)) s.tint = static_cast<uint32_t>(Arg_GetInt32(args, 11));
    DebugView_AddSpriteButton(label.c_str(), callable, sprite, frame, s);
}

void F_DbgDropDown(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const bool values = IsArray(argc, args, 1);
    const bool labelArray = IsArray(argc, args, 2);
    if (labelArray && !values) {
        Error_Raise("dbg_drop_down :: when value array is not provided, label array is not supported.");
        return;
    }
    const char* label = nullptr;
    if (argc >= 4) label = OptionalText(argc, args, 3);
    // Unlike the other controls' labels, a third argument here is text whatever it holds, undefined too.
    if (argc >= 3 && !labelArray) label = Arg_GetString(args, 2);
    const std::string labelText = label ? label : "";
    const char* labelOrNone = label ? labelText.c_str() : nullptr;
    if (!values) {
        const std::string items = Arg_GetString(args, 1);
        ForEachRef(args, 0,
                   [&](int32_t r) { DebugView_AddDropDownFromText(labelOrNone, r, items.c_str()); });
        return;
    }
    ScriptArray* array = args[1].arr;
    // An empty value array still makes its (empty) drop-down.
    const int32_t count = array ? array->length : 0;
    const RValue* items = count > 0 ? array->items : nullptr;
    std::vector<std::string> labels;
    ScriptArray* source = labelArray ? args[2].arr : array;
    const int32_t labelCount = source ? std::min(source->length, count) : 0;
    for (int32_t k = 0; k < labelCount; ++k) labels.push_back(Arg_GetString(source->items, k));
    ForEachRef(args, 0, [&](int32_t r) {
        DebugView_AddDropDownFromValues(labelOrNone, r, count, &labels, items);
    });
}

void F_DbgAddFontGlyphs(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const std::string file = Arg_GetString(args, 0);
    const int32_t size = Present(argc, args, 1) ? Arg_GetInt32(args, 1) : 8;
    const int32_t kind = Present(argc, args, 2) ? Arg_GetInt32(args, 2) : -1;
    int32_t length = 0;
    void* bytes = nullptr;
    if (LoadSave_SaveFileExists(file.c_str()))
        bytes = LoadSave_ReadSaveFile(file.c_str(), &length);
    else if (LoadSave_BundleFileExists(file.c_str()))
        bytes = LoadSave_ReadBundleFile(file.c_str(), &length);
    if (!bytes) return;
    std::vector<uint8_t> data(static_cast<uint8_t*>(bytes),
                              static_cast<uint8_t*>(bytes) + std::max(length, 0));
    MemoryManager_FreeDefault(bytes);
    if (!DebugView_FontUsable(data, size)) {
        Error_Raise("dbg_add_font_glyphs :: \"%s\" is not a font that can be used at size %d", file.c_str(),
                    size);
        return;
    }
    DebugView_AddFontGlyphs(std::move(data), size, kind);
}

void F_IsMouseOverDebugOverlay(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignBool(&result, DebugOverlay_WantsMouse());
}

void F_IsKeyboardUsedDebugOverlay(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    AssignBool(&result, DebugOverlay_WantsKeyboard());
}

}  // namespace

bool DebugView_FontUsable(const std::vector<uint8_t>& bytes, int32_t pixelSize) {
    // The GUI library stops the process on a font it cannot read or a size of nothing, so such a
    // request is refused before it reaches the library.
    if (pixelSize <= 0 || bytes.size() < 12) return false;
    std::string why;
    const StbLibrary* stb = StbLibrary_Open(&why);
    if (!stb) {
        if (MainConsole) MainConsole->Output("dbg_add_font_glyphs :: %s\n", why.c_str());
        return false;
    }
    const int offset = stb->stbtt_GetFontOffsetForIndex(bytes.data(), 0);
    if (offset < 0 || static_cast<size_t>(offset) + 12 > bytes.size()) return false;
    // Every table the directory lists must lie inside the file: the font reader trusts them.
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const size_t tables = u16(static_cast<size_t>(offset) + 4);
    const size_t directoryEnd = static_cast<size_t>(offset) + 12 + 16 * tables;
    if (directoryEnd > bytes.size()) return false;
    for (size_t t = 0; t < tables; ++t) {
        const size_t record = static_cast<size_t>(offset) + 12 + 16 * t;
        if (static_cast<uint64_t>(u32(record + 8)) + u32(record + 12) > bytes.size()) return false;
    }
    stbtt_fontinfo info;
    return stb->stbtt_InitFont(&info, bytes.data(), offset) != 0;
}

void DebugView_RegisterBuiltins() {
    DebugView_RegisterRefBuiltins();
    Function_Register("dbg_view", F_DbgView, -1);
    Function_Register("dbg_view_delete", F_DbgViewDelete, 1);
    Function_Register("dbg_view_exists", F_DbgViewExists, 1);
    Function_Register("dbg_section", F_DbgSection, -1);
    Function_Register("dbg_section_delete", F_DbgSectionDelete, 1);
    Function_Register("dbg_section_exists", F_DbgSectionExists, 1);
    Function_Register("dbg_watch", F_DbgWatch, -1);
    Function_Register("dbg_text", F_DbgText, 1);
    Function_Register("dbg_text_separator", F_DbgTextSeparator, -1);
    Function_Register("dbg_text_input", F_DbgTextInput, -1);
    Function_Register("dbg_checkbox", F_DbgCheckbox, -1);
    Function_Register("dbg_colour", F_DbgColour, -1);
    Function_Register("dbg_color", F_DbgColour, -1);
    Function_Register("dbg_slider", F_DbgSlider, -1);
    Function_Register("dbg_slider_int", F_DbgSliderInt, -1);
    Function_Register("dbg_drop_down", F_DbgDropDown, -1);
    Function_Register("dbg_button", F_DbgButton, -1);
    Function_Register("dbg_same_line", F_DbgSameLine, 0);
    Function_Register("dbg_sprite", F_DbgSprite, -1);
    Function_Register("dbg_sprite_button", F_DbgSpriteButton, -1);
    Function_Register("dbg_add_font_glyphs", F_DbgAddFontGlyphs, -1);
    Function_Register("is_mouse_over_debug_overlay", F_IsMouseOverDebugOverlay, -1);
    Function_Register("is_keyboard_used_debug_overlay", F_IsKeyboardUsedDebugOverlay, -1);
}
