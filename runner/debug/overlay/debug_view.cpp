#include "runner/debug/overlay/debug_view.h"

#include <imgui.h>
#include <json-c/json.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window/window.h"
#include "runner/core/bytecode/vm.h"
#include "runner/core/compiled/compiled.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/convert.h"
#include "runner/debug/overlay/imgui_compat.h"
#include "runner/debug/overlay/overlay.h"
#include "runner/debug/overlay/refs.h"
#include "runner/debug/overlay/windows.h"
#include "runner/core/value/value_compare.h"
#include "runner/library/general/general.h"
#include "runner/objects/event/stages.h"
#include "runner/shell/json/json_text.h"

namespace {

int32_t g_nextControlId = 0;
DBGView* g_firstView = nullptr;
DBGView* g_lastView = nullptr;

constexpr uint32_t kViewBits = kDebugOverlayShown | kDebugWindowDebugView;

void OpenViewWindow() {
    g_DebugOverlay.openMask |= kViewBits;
}

template <typename T>
void Unlink(T* item, T*& first, T*& last) {
    if (item->prev)
        item->prev->next = item->next;
    else
        first = static_cast<T*>(item->next);
    if (item->next)
        item->next->prev = item->prev;
    else
        last = static_cast<T*>(item->prev);
}

template <typename T>
void Append(T* item, T*& first, T*& last) {
    item->prev = last;
    item->next = nullptr;
    if (last)
        last->next = item;
    else
        first = item;
    last = item;
}

const void* PointerOf(const RValue* value) {
    return RValue_Kind(value) == VALUE_PTR ? value->ptr : nullptr;
}

float ToFloatClamped(double d) {
    // Bounds beyond the widget's range are pulled in: the library refuses ranges past half the float range.
    if (std::isnan(d)) return 0.0f;
    return static_cast<float>(
        std::clamp(d, -static_cast<double>(FLT_MAX) / 2, static_cast<double>(FLT_MAX) / 2));
}

int32_t ToIntClamped(double d) {
    // Integer sliders take whole numbers within half the int range: wider bounds, the defaults among
    // them, are pulled in so the range is representable.
    if (std::isnan(d)) return 0;
    return static_cast<int32_t>(
        std::clamp(std::trunc(d), static_cast<double>(INT_MIN / 2), static_cast<double>(INT_MAX / 2)));
}

bool Stepped(double step) {
    // A step of zero would divide by zero: such a slider moves continuously like a negative step.
    return step > 0;
}

}  // namespace

// ---- the base classes ---------------------------------------------------------------------------

DBGControl::DBGControl() : id(g_nextControlId++) {}

DBGBoundControl::DBGBoundControl(const char* text, DBGRef* reference) : ref(reference) {
    if (text)
        label = text;
    else if (reference)
        label = reference->name;
}

std::string DBGBoundControl::WidgetId() const {
    char id[64];
    std::snprintf(id, sizeof(id), "##%p", static_cast<const void*>(this));
    return id;
}

void DBGBoundControl::DrawTwoColumn() {
    ImGui::TextUnformatted(label.c_str());
    ImGui::NextColumn();
    if (ref) {
        ScopedValue value;
        const bool good = ref->GetValue(&value.v);
        ImGui::BeginDisabled(!good);
        // The widget fills its column, whatever the window's width.
        ImGui::PushItemWidth(-1);
        if (Widget(&value.v, good)) ref->SetValue(&value.v);
        ImGui::PopItemWidth();
        ImGui::EndDisabled();
    }
    ImGui::NextColumn();
}

void DebugView_SaveRefValue(json_object* object, const DBGRef* ref) {
    if (!ref) return;
    ScopedValue value;
    if (!ref->GetValue(&value.v)) return;
    json_object_object_add(object, ref->name.c_str(), Json_ObjectFromValue(ref->name.c_str(), &value.v));
}

void DebugView_LoadRefValue(const char* key, json_object* json, const DBGRef* ref) {
    if (!ref || !key || ref->name != key) return;
    ScopedValue value;
    Json_ValueFromObject(&value.v, key, json);
    ref->SetValue(&value.v);
}

void DBGBoundControl::SaveValue(json_object* object) {
    DebugView_SaveRefValue(object, ref);
}

void DBGBoundControl::LoadValue(const char* key, json_object* json) {
    DebugView_LoadRefValue(key, json, ref);
}

std::string DebugView_ValueText(const RValue* value) {
    ScopedTextCursor text(256);
    RValue_AppendText(&text.cursor, value);
    return text.cursor.start ? text.cursor.start : "";
}

// ---- two-column controls --------------------------------------------------------------------

bool DBGCheckBox::Widget(RValue* value, bool good) {
    shown = good ? RValue_ToBool(value) : false;
    if (!ImGui::Checkbox(WidgetId().c_str(), &shown)) return false;
    FreeValue(value);
    ConstructValueBool(value, shown ? 1 : 0);
    return true;
}

bool DBGColour::Widget(RValue* value, bool good) {
    const uint32_t c = static_cast<uint32_t>(good ? RValue_ToInt32(value) : -1);
    float rgba[4] = {(c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
                     (c >> 24) / 255.0f};
    if (!ImGui::ColorEdit3(WidgetId().c_str(), rgba, 0)) return false;
    const auto channel = [&](int i) {
        return static_cast<int64_t>(static_cast<uint32_t>(rgba[i] * 255.0f) & 0xFF);
    };
    const int64_t packed =
        channel(0) | (channel(1) << 8) | (channel(2) << 16) | (static_cast<int64_t>(c >> 24) << 24);
    FreeValue(value);
    ConstructValueInt64(value, packed);
    return true;
}

DBGDropDown::DBGDropDown(const char* text, DBGRef* reference, const char* items)
    : DBGBoundControl(text, reference) {
    const std::string list = items ? items : "";
    int64_t number = -1;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string piece =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t colon = piece.find(':');
        if (colon == std::string::npos) {
            ++number;
            itemLabels.push_back(piece);
        } else {
            itemLabels.push_back(piece.substr(0, colon));
            number = std::strtol(piece.c_str() + colon + 1, nullptr, 10);
        }
        labelled.push_back(true);
        itemNumbers.push_back(number);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

DBGDropDown::DBGDropDown(const char* text, DBGRef* reference, int32_t count,
                         const std::vector<std::string>* labels, const RValue* values)
    : DBGBoundControl(text, reference) {
    for (int32_t i = 0; i < count; ++i) {
        const bool has = labels && i < static_cast<int32_t>(labels->size());
        itemLabels.push_back(has ? (*labels)[static_cast<size_t>(i)] : std::string());
        labelled.push_back(has);
        RValue copy;
        ConstructValueUnset(&copy);
        CopyValue(&copy, &values[i]);
        itemValues.push_back(copy);
    }
}

DBGDropDown::~DBGDropDown() {
    for (RValue& v : itemValues) FreeValue(&v);
}

int32_t DBGDropDown::Selection(const RValue* value, bool good) const {
    if (!good) return 0;
    if (!itemNumbers.empty()) {
        RValue copy = *value;
        const double d = RValue_ToReal(&copy);
        for (size_t i = 0; i < itemNumbers.size(); ++i)
            if (static_cast<double>(itemNumbers[i]) == d) return static_cast<int32_t>(i);
        return 0;
    }
    for (size_t i = 0; i < itemValues.size(); ++i)
        if (RValue_Compare(&itemValues[i], value, ScriptEpsilon, false) == 0) return static_cast<int32_t>(i);
    return 0;
}

bool DBGDropDown::Widget(RValue* value, bool good) {
    int32_t selection = Selection(value, good);
    std::vector<const char*> texts;
    for (size_t i = 0; i < itemLabels.size(); ++i)
        texts.push_back(labelled[i] ? itemLabels[i].c_str() : nullptr);
    const auto getter = [](void* data, int idx, const char** out) {
        *out = static_cast<const char**>(data)[idx];
        return *out != nullptr;
    };
    if (!ImGui::Combo(WidgetId().c_str(), &selection, getter, texts.data(), static_cast<int>(texts.size()),
                      4))
        return false;
    if (selection < 0 || selection >= static_cast<int32_t>(itemLabels.size())) return false;
    FreeValue(value);
    if (!itemNumbers.empty())
        ConstructValueReal(value, static_cast<double>(itemNumbers[static_cast<size_t>(selection)]));
    else {
        ConstructValueUnset(value);
        CopyValue(value, &itemValues[static_cast<size_t>(selection)]);
    }
    return true;
}

bool DBGSlider::Widget(RValue* value, bool good) {
    float v = good ? static_cast<float>(RValue_ToReal(value)) : 0.0f;
    bool changed;
    if (Stepped(step)) {
        int32_t n = ToIntClamped((v - minimum) / step);
        char shown[64];
        std::snprintf(shown, sizeof(shown), "%.3f", static_cast<double>(v));
        changed =
            ImGui::SliderInt(WidgetId().c_str(), &n, 0, ToIntClamped((maximum - minimum) / step), shown, 0);
        v = static_cast<float>(n * step + minimum);
    } else {
        changed = ImGui::SliderFloat(WidgetId().c_str(), &v, ToFloatClamped(minimum), ToFloatClamped(maximum),
                                     "%.3f", 0);
    }
    if (!changed) return false;
    FreeValue(value);
    ConstructValueReal(value, v);
    return true;
}

bool DBGSliderInt::Widget(RValue* value, bool good) {
    int32_t v = good ? RValue_ToInt32(value) : 0;
    bool changed;
    if (Stepped(step)) {
        int32_t n = ToIntClamped((v - minimum) / step);
        char shown[32];
        std::snprintf(shown, sizeof(shown), "%d", v);
        changed =
            ImGui::SliderInt(WidgetId().c_str(), &n, 0, ToIntClamped((maximum - minimum) / step), shown, 0);
        v = ToIntClamped(minimum) + ToIntClamped(n * step);
    } else {
        changed =
            ImGui::SliderInt(WidgetId().c_str(), &v, ToIntClamped(minimum), ToIntClamped(maximum), "%d", 0);
    }
    if (!changed) return false;
    FreeValue(value);
    ConstructValueReal(value, v);
    return true;
}

DBGTextInput::DBGTextInput(const char* text, DBGRef* reference, const char* type)
    : DBGBoundControl(text, reference) {
    const char c = type ? type[0] : 's';
    valueType = (c == 'd' || c == 'i')               ? ValueType::Integer
                : (c == 'f' || c == 'g' || c == 'r') ? ValueType::Real
                                                     : ValueType::Text;
}

bool DBGTextInput::Widget(RValue* value, bool) {
    const std::string shown = RValue_Kind(value) == VALUE_UNSET ? "unset" : DebugView_ValueText(value);
    // Longer texts are cut to the buffer's 1023 usable bytes.
    std::snprintf(buffer, sizeof(buffer), "%s", shown.c_str());
    if (!ImGui::InputText(WidgetId().c_str(), buffer, sizeof(buffer) - 1, 0)) return false;
    // Numbers are read as the runtime reads a text (0x, 0b and digit groups included); a text that
    // is no number yet (a sign being typed) writes nothing. The old value is released only once a
    // new one is made, so a refused edit leaves it whole.
    bool error = false;
    if (valueType == ValueType::Integer) {
        const int64_t n = String_ToInt64Checked(buffer, false, &error);
        if (error) return false;
        FreeValue(value);
        ConstructValueInt64(value, n);
    } else if (valueType == ValueType::Real) {
        const double d = String_ToFloatChecked(buffer, false, &error);
        if (error) return false;
        FreeValue(value);
        ConstructValueReal(value, d);
    } else {
        FreeValue(value);
        RValue_InitString(value, buffer);
    }
    return true;
}

void DBGWatch::Draw() {
    ImGui::TextUnformatted(label.c_str());
    ImGui::NextColumn();
    ScopedValue value;
    const bool good = ref && ref->GetValue(&value.v);
    ImGui::TextUnformatted(good ? DebugView_ValueText(&value.v).c_str() : "Unable to evaluate");
    ImGui::NextColumn();
}

// ---- full-width controls --------------------------------------------------------------------

void DBGText::Draw() {
    if (!ref) {
        ImGui::TextUnformatted(label.c_str());
        return;
    }
    ScopedValue value;
    ImGui::TextUnformatted(ref->GetValue(&value.v) ? DebugView_ValueText(&value.v).c_str()
                                                   : "Unable to evaluate");
}

DBGTextSeparator::DBGTextSeparator(const char* text, DBGRef* reference, int32_t code)
    : DBGBoundControl(text, reference) {
    fullWidth = 1;
    alignment = code == 1 ? 0.5f : code == 2 ? 1.0f : 0.0f;
}

void DBGTextSeparator::Draw() {
    if (!ref) {
        ImGuiCompat_SeparatorText(label.c_str(), alignment);
        return;
    }
    ScopedValue value;
    const bool good = ref->GetValue(&value.v);
    ImGuiCompat_SeparatorText(good ? DebugView_ValueText(&value.v).c_str() : "Unable to evaluate", alignment);
}

void DBGButton::Draw() {
    if (!ref) return;
    ScopedValue value;
    const bool enabled = ref->GetValue(&value.v) && Value_IsCallable(&value.v);
    ImGui::BeginDisabled(!enabled);
    if (ImGui::Button(label.c_str(), ImVec2(static_cast<float>(width), static_cast<float>(height))) &&
        enabled)
        Async_QueueDeferredCall(&value.v, nullptr);
    ImGui::EndDisabled();
}

void DBGSameLine::Draw() {
    ImGui::SameLine(0, -1);
}

// ---- sections and views -------------------------------------------------------------------------

DBGSection::~DBGSection() {
    for (DBGControl* c = first; c;) {
        DBGControl* next = c->next;
        delete c;
        c = next;
    }
}

void DBGSection::Append(DBGControl* control) {
    ::Append(control, first, last);
}

void DBGSection::Draw() {
    const bool h = ImGui::CollapsingHeader(
        name.c_str(), ImGuiCompat_TreeNodeAllowOverlap | (open ? ImGuiTreeNodeFlags_DefaultOpen : 0));
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 122, -1);
    if (ImGui::Button("Copy##foo", ImVec2(60, 20))) Copy();
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 60, -1);
    if (ImGui::Button("Paste##foo", ImVec2(60, 20))) Paste();
    if (!h) return;
    int32_t previous = columnMask;
    for (DBGControl* c = first; c; c = c->next) {
        ImGui::PushID(c->id);
        if (columnMask & (c->fullWidth ^ previous)) ImGui::Columns(c->fullWidth ? 1 : 2, nullptr, true);
        previous = c->fullWidth;
        c->Draw();
        ImGui::PopID();
    }
    ImGui::Columns(1, nullptr, true);
}

void DBGSection::Copy() {
    json_object* object = json_object_new_object();
    for (DBGControl* c = first; c; c = c->next) c->SaveValue(object);
    OsClipboard_SetText(json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY));
    json_object_put(object);
}

void DBGSection::Paste() {
    if (!OsClipboard_HasText()) return;
    const std::string text = OsClipboard_GetText();
    json_object* object = json_tokener_parse(text.c_str());
    if (!object) return;
    if (json_object_is_type(object, json_type_object)) {
        json_object_object_foreach(object, key, value) {
            for (DBGControl* c = first; c; c = c->next) c->LoadValue(key, value);
        }
    }
    json_object_put(object);
}

DBGView::~DBGView() {
    for (DBGSection* s = first; s;) {
        auto* next = static_cast<DBGSection*>(s->next);
        delete s;
        s = next;
    }
}

void DBGView::Draw() {
    if (x != -1 || y != -1)
        ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y)), ImGuiCond_Once,
                                ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)), ImGuiCond_Once);
    ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
    if (!visible) return;
    if (ImGui::Begin(name.c_str(), &visible, 0)) {
        ImGui::BeginChild("##Sections", ImVec2(0, 0), false, 0);
        for (DBGSection* s = first; s; s = static_cast<DBGSection*>(s->next)) {
            ImGui::PushID(s->id);
            s->Draw();
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    collapsed = ImGui::IsWindowCollapsed();
    ImGui::End();
}

DBGView* DebugView_FirstView() {
    return g_firstView;
}

DBGView* DebugView_AddView(const char* name, bool visible, int32_t x, int32_t y, int32_t width,
                           int32_t height) {
    auto* view = new DBGView(name, visible, x, y, width, height);
    Append(view, g_firstView, g_lastView);
    OpenViewWindow();
    return view;
}

DBGSection* DebugView_AddSection(const char* name, bool open) {
    auto* section = new DBGSection(name, open);
    if (!g_lastView) DebugView_AddView("Default", true, -1, -1, 500, 400);
    Append(section, g_lastView->first, g_lastView->last);
    OpenViewWindow();
    return section;
}

void ZVDebugViewControl_AddControl(DBGControl* control) {
    if (!g_lastView) DebugView_AddView("Default", true, -1, -1, 500, 400);
    if (!g_lastView->last) DebugView_AddSection("Default", true);
    g_lastView->last->Append(control);
    OpenViewWindow();
}

bool DebugView_ViewExists(const RValue* value) {
    const void* p = PointerOf(value);
    for (DBGView* v = g_firstView; p && v; v = static_cast<DBGView*>(v->next))
        if (v == p) return true;
    return false;
}

bool DebugView_SectionExists(const RValue* value) {
    const void* p = PointerOf(value);
    for (DBGView* v = g_firstView; p && v; v = static_cast<DBGView*>(v->next))
        for (DBGSection* s = v->first; s; s = static_cast<DBGSection*>(s->next))
            if (s == p) return true;
    return false;
}

bool DebugView_DeleteView(const RValue* value) {
    if (!DebugView_ViewExists(value)) return false;
    auto* view = static_cast<DBGView*>(const_cast<void*>(PointerOf(value)));
    Unlink(view, g_firstView, g_lastView);
    delete view;
    return true;
}

bool DebugView_DeleteSection(const RValue* value) {
    const void* p = PointerOf(value);
    for (DBGView* v = g_firstView; p && v; v = static_cast<DBGView*>(v->next))
        for (DBGSection* s = v->first; s; s = static_cast<DBGSection*>(s->next))
            if (s == p) {
                Unlink(s, v->first, v->last);
                delete s;
                return true;
            }
    return false;
}

void DebugView_DeleteAll() {
    while (g_firstView) {
        DBGView* view = g_firstView;
        Unlink(view, g_firstView, g_lastView);
        delete view;
    }
}

// ---- back ends --------------------------------------------------------------------------------

namespace {

template <typename T, typename... A>
void AddBound(const char* label, int32_t ref, A... settings) {
    DBGRef* r = DebugView_GetRef(ref);
    if (!r) return;
    ZVDebugViewControl_AddControl(new T(label, r, settings...));
}

}  // namespace

void DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height) {
    AddBound<DBGButton>(label, ref, width, height);
}
void DebugView_AddCheckBox(const char* label, int32_t ref) {
    AddBound<DBGCheckBox>(label, ref);
}
void DebugView_AddColour(const char* label, int32_t ref) {
    AddBound<DBGColour>(label, ref);
}
void DebugView_AddDropDownFromText(const char* label, int32_t ref, const char* items) {
    AddBound<DBGDropDown>(label, ref, items);
}
void DebugView_AddDropDownFromValues(const char* label, int32_t ref, int32_t count,
                                     const std::vector<std::string>* labels, const RValue* values) {
    AddBound<DBGDropDown>(label, ref, count, labels, values);
}
void DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum, double step) {
    AddBound<DBGSlider>(label, ref, minimum, maximum, step);
}
void DebugView_AddSliderInt(const char* label, int32_t ref, int32_t minimum, int32_t maximum, int32_t step) {
    AddBound<DBGSliderInt>(label, ref, static_cast<double>(minimum), static_cast<double>(maximum),
                           static_cast<double>(step));
}
void DebugView_AddTextInput(const char* label, int32_t ref, const char* type) {
    AddBound<DBGTextInput>(label, ref, type);
}
void DebugView_AddWatch(const char* label, int32_t ref) {
    AddBound<DBGWatch>(label, ref);
}

void DebugView_AddText(const char* label, int32_t ref) {
    DBGRef* r = DebugView_GetRef(ref);
    if (!r && !label) return;
    ZVDebugViewControl_AddControl(new DBGText(label, r));
}

void DebugView_AddTextSeparator(const char* label, int32_t ref, int32_t alignment) {
    DBGRef* r = DebugView_GetRef(ref);
    if (!r && !label) return;
    ZVDebugViewControl_AddControl(new DBGTextSeparator(label, r, alignment));
}

void DebugView_AddSameLine() {
    ZVDebugViewControl_AddControl(new DBGSameLine());
}

// ---- the DebugView window and the menu ------------------------------------------------------------

namespace {

class ZVDebugViewControl final : public ZVDebugWindowBase {
  public:
    ZVDebugViewControl() : ZVDebugWindowBase("DebugView", kDebugWindowDebugView) {}
    // Each view is its own window: this one begins none and keeps no collapsed state.
    void PrepareWindow() override {}
    void Draw() override {
        for (DBGView* v = g_firstView; v; v = static_cast<DBGView*>(v->next)) v->Draw();
    }
};

struct DebugFontRequest {
    std::vector<uint8_t> bytes;
    int32_t pixelSize;
    int32_t kind;
};
std::vector<DebugFontRequest> g_fontRequests;  // oldest first
// The atlas keeps pointing at merged font bytes for later rebuilds, so they live for the run.
std::vector<std::vector<uint8_t>> g_mergedFonts;

// Basic Latin, Latin-1 Supplement and the Greek and Coptic block (the GUI library packaged here has
// no Greek table of its own).
constexpr ImWchar kGreekRanges[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0};

}  // namespace

const ImWchar* DebugView_GlyphRanges(int32_t kind) {
    ImFontAtlas* fonts = ImGui::GetIO().Fonts;
    switch (kind) {
        case 0:
            return kGreekRanges;
        case 1:
            return fonts->GetGlyphRangesKorean();
        case 2:
            return fonts->GetGlyphRangesJapanese();
        case 3:
            return fonts->GetGlyphRangesChineseFull();
        case 4:
            return fonts->GetGlyphRangesChineseSimplifiedCommon();
        case 5:
            return fonts->GetGlyphRangesCyrillic();
        case 6:
            return fonts->GetGlyphRangesThai();
        case 7:
            return fonts->GetGlyphRangesVietnamese();
        default:
            return fonts->GetGlyphRangesDefault();
    }
}

ZVDebugWindowBase* DebugOverlay_MakeDebugViewWindow() {
    return new ZVDebugViewControl();
}

void DebugView_MenuItems() {
    for (DBGView* v = g_firstView; v; v = static_cast<DBGView*>(v->next))
        ImGui::MenuItem(v->name.c_str(), nullptr, &v->visible);
}

void DebugView_AddFontGlyphs(std::vector<uint8_t> bytes, int32_t pixelSize, int32_t kind) {
    g_fontRequests.push_back(DebugFontRequest{std::move(bytes), pixelSize, kind});
}

int32_t DebugView_PendingFontRequests() {
    return static_cast<int32_t>(g_fontRequests.size());
}

void DebugView_ApplyFontRequests() {
    if (g_fontRequests.empty()) return;
    ImFontAtlas* fonts = ImGui::GetIO().Fonts;
    if (fonts->Fonts.empty()) fonts->AddFontDefault();
    for (auto it = g_fontRequests.rbegin(); it != g_fontRequests.rend(); ++it) {
        ImFontConfig config;
        config.MergeMode = true;
        config.FontDataOwnedByAtlas = false;
        g_mergedFonts.push_back(std::move(it->bytes));
        std::vector<uint8_t>& bytes = g_mergedFonts.back();
        fonts->AddFontFromMemoryTTF(bytes.data(), static_cast<int>(bytes.size()),
                                    static_cast<float>(it->pixelSize), &config,
                                    DebugView_GlyphRanges(it->kind));
    }
    fonts->Build();
    DebugOverlay_ForgetFontTexture();
    DebugOverlay_CreateFontTexture();
    g_fontRequests.clear();
}
