// Script-built debug panels: views (overlay windows) holding collapsible sections holding controls,
// each control bound to a debug reference that it reads every frame and writes when edited.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/value/value.h"

struct json_object;
struct DBGRef;

// A value that starts as the real 0 and is released on every exit.
struct ScopedValue {
    RValue v;
    ScopedValue() { ConstructValueReal(&v, 0); }
    ~ScopedValue() { FreeValue(&v); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
};

class DBGControl {
  public:
    DBGControl();
    virtual ~DBGControl() = default;
    DBGControl(const DBGControl&) = delete;
    DBGControl& operator=(const DBGControl&) = delete;

    virtual void Draw() {}
    virtual void SaveValue(json_object*) {}
    virtual void LoadValue(const char*, json_object*) {}

    DBGControl* next = nullptr;
    DBGControl* prev = nullptr;
    int32_t fullWidth = 0;
    int32_t id = 0;
    int32_t columnMask = 1;
};

// One entered console line (the console's history).
class LogText final : public DBGControl {
  public:
    explicit LogText(const char* line) : text(line ? line : "") {}
    std::string text;
};

// A control bound to one reference, with its label.
class DBGBoundControl : public DBGControl {
  public:
    DBGBoundControl(const char* label, DBGRef* ref);
    void SaveValue(json_object* object) override;
    void LoadValue(const char* key, json_object* value) override;

    std::string label;
    DBGRef* ref;

  protected:
    // The two-column layout: label, then the widget between the read and the write.
    void DrawTwoColumn();
    // The widget for a value read (good says whether it read); true when it changed *value.
    virtual bool Widget(RValue* value, bool good) = 0;
    std::string WidgetId() const;
};

class DBGCheckBox final : public DBGBoundControl {
  public:
    using DBGBoundControl::DBGBoundControl;
    void Draw() override { DrawTwoColumn(); }
    bool Widget(RValue* value, bool good) override;
    bool shown = false;
};

class DBGColour final : public DBGBoundControl {
  public:
    using DBGBoundControl::DBGBoundControl;
    void Draw() override { DrawTwoColumn(); }
    bool Widget(RValue* value, bool good) override;
};

class DBGDropDown final : public DBGBoundControl {
  public:
    DBGDropDown(const char* label, DBGRef* ref, const char* items);
    DBGDropDown(const char* label, DBGRef* ref, int32_t count, const std::vector<std::string>* labels,
                const RValue* values);
    ~DBGDropDown() override;
    void Draw() override { DrawTwoColumn(); }
    bool Widget(RValue* value, bool good) override;
    int32_t Selection(const RValue* value, bool good) const;

    std::vector<std::string> itemLabels;
    std::vector<bool> labelled;
    std::vector<RValue> itemValues;  // empty when built from an item list
    std::vector<int64_t> itemNumbers;
};

class DBGSlider : public DBGBoundControl {
  public:
    DBGSlider(const char* label, DBGRef* ref, double minimum, double maximum, double step)
        : DBGBoundControl(label, ref), minimum(minimum), maximum(maximum), step(step) {}
    void Draw() override { DrawTwoColumn(); }
    bool Widget(RValue* value, bool good) override;
    double minimum, maximum, step;
};

class DBGSliderInt final : public DBGSlider {
  public:
    using DBGSlider::DBGSlider;
    bool Widget(RValue* value, bool good) override;
};

class DBGTextInput final : public DBGBoundControl {
  public:
    // What the typed text becomes: the text itself, an integer or a real.
    enum class ValueType : int32_t { Text = 1, Integer = 2, Real = 3 };

    DBGTextInput(const char* label, DBGRef* ref, const char* type);
    void Draw() override { DrawTwoColumn(); }
    bool Widget(RValue* value, bool good) override;
    char buffer[1024] = {};
    ValueType valueType = ValueType::Text;
};

class DBGWatch final : public DBGBoundControl {
  public:
    using DBGBoundControl::DBGBoundControl;
    void Draw() override;
    bool Widget(RValue*, bool) override { return false; }
    void SaveValue(json_object*) override {}
    void LoadValue(const char*, json_object*) override {}
};

class DBGText final : public DBGBoundControl {
  public:
    DBGText(const char* label, DBGRef* ref) : DBGBoundControl(label, ref) { fullWidth = 1; }
    void Draw() override;
    bool Widget(RValue*, bool) override { return false; }
    void SaveValue(json_object*) override {}
    void LoadValue(const char*, json_object*) override {}
};

class DBGTextSeparator final : public DBGBoundControl {
  public:
    DBGTextSeparator(const char* label, DBGRef* ref, int32_t alignment);
    void Draw() override;
    bool Widget(RValue*, bool) override { return false; }
    void SaveValue(json_object*) override {}
    void LoadValue(const char*, json_object*) override {}
    float alignment = 0;
};

class DBGButton final : public DBGBoundControl {
  public:
    DBGButton(const char* label, DBGRef* ref, int32_t width, int32_t height)
        : DBGBoundControl(label, ref), width(width), height(height) {
        fullWidth = 1;
    }
    void Draw() override;
    bool Widget(RValue*, bool) override { return false; }
    void SaveValue(json_object*) override {}
    void LoadValue(const char*, json_object*) override {}
    int32_t width, height;
};

class DBGSameLine final : public DBGControl {
  public:
    DBGSameLine() { fullWidth = 1; }
    void Draw() override;
};

// A frame of a sprite beside its label; the sprite and frame come through two references.
class DBGSprite : public DBGBoundControl {
  public:
    DBGSprite(const char* label, DBGRef* sprite, DBGRef* frame, int32_t width, int32_t height);
    void Draw() override;
    bool Widget(RValue*, bool) override { return false; }
    void SaveValue(json_object* object) override;
    void LoadValue(const char* key, json_object* value) override;
    DBGRef* frameRef;
    int32_t width, height;
};

// A region of a sprite's frame as an image button that calls a function.
class DBGSpriteButton final : public DBGSprite {
  public:
    using DBGSprite::DBGSprite;
    void Draw() override;
    DBGRef* callable = nullptr;
    int32_t regionX = 0, regionY = 0, regionW = 0, regionH = 0;
    uint32_t background = 0xFF000000u, tint = 0xFFFFFFFFu;
};

class DBGSection final : public DBGControl {
  public:
    DBGSection(const char* name, bool open) : name(name ? name : ""), open(open) {}
    ~DBGSection() override;
    void Draw() override;
    void Copy();
    void Paste();
    void Append(DBGControl* control);

    std::string name;
    DBGControl* first = nullptr;
    DBGControl* last = nullptr;
    bool open;
};

class DBGView final : public DBGControl {
  public:
    DBGView(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height)
        : name(name ? name : ""), visible(visible), x(x), y(y), width(width), height(height) {}
    ~DBGView() override;
    void Draw() override;

    std::string name;
    bool visible;
    bool collapsed = false;
    int32_t x, y, width, height;
    DBGSection* first = nullptr;
    DBGSection* last = nullptr;
};

// The list of views (owned by the DebugView window).
DBGView* DebugView_FirstView();
DBGView* DebugView_AddView(const char* name, bool visible, int32_t x, int32_t y, int32_t width,
                           int32_t height);
DBGSection* DebugView_AddSection(const char* name, bool open);
// Appends a control to the current section of the current view, making "Default" ones when needed.
void ZVDebugViewControl_AddControl(DBGControl* control);
bool DebugView_DeleteView(const RValue* value);
bool DebugView_DeleteSection(const RValue* value);
bool DebugView_ViewExists(const RValue* value);
bool DebugView_SectionExists(const RValue* value);
// Deletes every view (tests and a fresh run).
void DebugView_DeleteAll();

// Control back ends: each creates nothing for an index the reference table does not hold.
void DebugView_AddButton(const char* label, int32_t ref, int32_t width, int32_t height);
void DebugView_AddCheckBox(const char* label, int32_t ref);
void DebugView_AddColour(const char* label, int32_t ref);
void DebugView_AddDropDownFromText(const char* label, int32_t ref, const char* items);
void DebugView_AddDropDownFromValues(const char* label, int32_t ref, int32_t count,
                                     const std::vector<std::string>* labels, const RValue* values);
void DebugView_AddSlider(const char* label, int32_t ref, double minimum, double maximum, double step);
void DebugView_AddSliderInt(const char* label, int32_t ref, int32_t minimum, int32_t maximum, int32_t step);
void DebugView_AddText(const char* label, int32_t ref);
void DebugView_AddTextInput(const char* label, int32_t ref, const char* type);
void DebugView_AddTextSeparator(const char* label, int32_t ref, int32_t alignment);
void DebugView_AddWatch(const char* label, int32_t ref);
void DebugView_AddSameLine();
void DebugView_AddSprite(const char* label, int32_t sprite, int32_t frame, int32_t width, int32_t height);
struct SpriteButtonSettings {
    int32_t width = 0, height = 0;
    int32_t regionX = 0, regionY = 0, regionW = 0, regionH = 0;
    uint32_t background = 0xFF000000u, tint = 0xFFFFFFFFu;
};
void DebugView_AddSpriteButton(const char* label, int32_t callable, int32_t sprite, int32_t frame,
                               const SpriteButtonSettings& settings);

// Font requests of dbg_add_font_glyphs, merged at the overlay's next frame.
void DebugView_AddFontGlyphs(std::vector<uint8_t> bytes, int32_t pixelSize, int32_t kind);
int32_t DebugView_PendingFontRequests();
// The glyph ranges a dbg_add_font_glyphs kind merges (0 Greek, 1 Korean, ... 7 Vietnamese, else the
// default Latin ranges), as pairs of first and last code point ended by 0.
const ImWchar* DebugView_GlyphRanges(int32_t kind);
// Whether font file bytes can be merged at that pixel size.
bool DebugView_FontUsable(const std::vector<uint8_t>& bytes, int32_t pixelSize);

// Copy and Paste through one reference: its value under its name, and a member of that name written back.
void DebugView_SaveRefValue(json_object* object, const DBGRef* ref);
void DebugView_LoadRefValue(const char* key, json_object* json, const DBGRef* ref);

// The text form of a value, as the controls show it.
std::string DebugView_ValueText(const RValue* value);

void DebugView_RegisterBuiltins();
