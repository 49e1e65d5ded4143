// The screen check: the game's rooms and the states a player meets in them, drawn in each language
// and each screen shape on the game's data, with the boxes of what was drawn checked: every text and
// button inside the screen, no two buttons over each other, no label on its button's border, no text
// over a button it does not label or over another text, no piece, medal or shelf drawn over a text,
// no tutorial box over a control, no text key or placeholder left in a text, readable sizes and, on
// the real device, every text's letters and contrast as drawn. Each text is taken once its typist
// has typed it all. The real-device pass writes a contact sheet a language and text size at half
// size (screen-check/<language>.png and <language>_large.png in the build folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content_ids/game.h"
#include "game/manager/menu_show.h"
#include "game/support/script_toolkit.h"
#include "platform/window/codes.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/graphics/draw/draw_probe.h"
#include "runner/graphics/image/image.h"
#include "runner/graphics/image/png_quick.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/texture/gpu_texture.h"
#include "runner/graphics/window/window_views.h"
#include "runner/library/string/utf8.h"
#include "runner/graphics/device/graphics.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/object/object_table.h"
#include "tests/e2e/content_game.h"
#include "tests/game/game_steps.h"
#include "tests/e2e/harness.h"

namespace e2e_game_screen_check {

namespace {

const E2EOptions& GameData(bool realGpu) {
    static const E2EOptions recorded = ContentGame_RealGame(false);
    static const E2EOptions drawn = ContentGame_RealGame(true);
    return realGpu ? drawn : recorded;
}

// The languages in the order of the game's locale numbers, and the screen shapes by their ratio.
const char* const kLanguages[] = {"english",    "french",  "chinese", "russian",
                                  "portuguese", "spanish", "italian", "japanese"};
const int kShapeHeights[] = {1080, 1200, 1440};
// The three text sizes a player chooses in the settings; the game starts with the medium one.
const char* const kTextSizes[] = {"small", "medium", "large"};
constexpr int kMediumText = 1;

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};
// How far two boxes run into each other (0 when they only touch or lie apart).
double Overlap(const Box& a, const Box& b) {
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? std::min(w, h) : 0;
}
bool Contains(const Box& outer, double x, double y) {
    return outer.left <= x && x <= outer.right && outer.top <= y && y <= outer.bottom;
}
std::string Show(const Box& b) {
    char s[96];
    std::snprintf(s, sizeof s, "(%.0f, %.0f)-(%.0f, %.0f)", b.left, b.top, b.right, b.bottom);
    return s;
}

struct Text {
    std::string text;
    Box box;
    int32_t ink = -1;
    double contrast = 0;
    double letterHeight = -1, inkHeight = -1;
    bool typing = false;
    double letterScale = 1;
};
struct Control {
    std::string object;
    Box box;
};

// What one state drew.
struct Shot {
    std::string state;
    std::vector<Text> texts;
    std::vector<Control> buttons;
    // Things a tutorial box must leave free besides the buttons: the shop's offers, the help marks.
    std::vector<Control> marks;
    // The pieces, medals and shelves drawn.
    std::vector<Control> sprites;
    // The shelves among them, which stand clear of every button.
    std::vector<Control> shelves;
    // A hover panel is shown on purpose over the texts beside it (a help panel, an offer's help).
    bool panelShown = false;
    // What marks the hover panel's own text, when it may also lie over a button (a tooltip the game
    // places beside its piece wherever the piece rests); empty when none may.
    std::string panelMark;
};

void Record(const DrawProbeText& seen, void* user) {
    // The check reads the texts the text library lays out; the scripts' plain drawing is the
    // dropper's pile count, which follows the pointer, and the frame rate, which is not shown here.
    if (!seen.onScreen || seen.plain) return;
    auto* texts = static_cast<std::vector<Text>*>(user);
    texts->push_back(Text{seen.text, Box{seen.left, seen.top, seen.right, seen.bottom}, seen.inkPixels,
                          seen.contrast, seen.letterHeight, seen.inkHeight, seen.typing, seen.letterScale});
}

// The script a text's letters are measured by: 2 when it holds Chinese or Japanese, 1 when it holds
// other letters or digits, 0 when it holds none, or an in-line picture (a coin, a key, the round
// track's marks), whose ink says nothing of the letters' size.
int LetterScript(const std::string& text) {
    int script = 0;
    bool inTag = false;
    std::string tag;
    const char* p = text.c_str();
    while (*p) {
        const uint32_t c = UTF8_GetChar(&p);
        if (c == '[') {
            inTag = true;
            tag.clear();
            continue;
        }
        if (inTag) {
            if (c != ']') {
                tag += static_cast<char>(c);
                continue;
            }
            inTag = false;
            for (const char* picture : {"sprite", "round", "Prompt"})
                if (tag.find(picture) != std::string::npos) return 0;
            continue;
        }
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF)) script = 2;
        const bool letter = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= 0xC0 && c <= 0x4FF && c != 0xD7 && c != 0xF7);
        if (letter) script = std::max(script, 1);
    }
    return script;
}

// A text without a glyph of its own (markup only, or spaces) draws nothing to check.
bool Blank(const std::string& text) {
    bool inTag = false;
    for (char c : text) {
        if (c == '[') {
            inTag = true;
        } else if (c == ']') {
            inTag = false;
        } else if (!inTag && c != ' ' && c != '\n') {
            return false;
        }
    }
    return true;
}

// The button a text labels: the one its middle lies in, or none.
const Control* LabelledButton(const Shot& shot, const Text& t) {
    const double cx = (t.box.left + t.box.right) / 2, cy = (t.box.top + t.box.bottom) / 2;
    for (const Control& c : shot.buttons)
        if (Contains(c.box, cx, cy)) return &c;
    return nullptr;
}

// The labels drawn smaller than their font's size to fit their button ("\"Reroll\" in B_Reroll at
// 83 %"): such a label keeps inside its button, so only its scale shows it shrank.
std::vector<std::string> ShrunkLabels(const Shot& shot) {
    std::vector<std::string> found;
    for (const Text& t : shot.texts) {
        const Control* button = LabelledButton(shot, t);
        if (button == nullptr || t.letterScale >= 0.999) continue;
        char scale[16];
        std::snprintf(scale, sizeof scale, "%.0f %%", t.letterScale * 100);
        found.push_back("\"" + t.text + "\" in " + button->object + " at " + scale);
    }
    return found;
}

// Whether the state drew a text that reads exactly so.
bool Drew(const Shot& shot, const std::string& text) {
    return std::any_of(shot.texts.begin(), shot.texts.end(), [&](const Text& t) { return t.text == text; });
}

// The check's thresholds.
constexpr double kSlack = 2;           // pixels a box may pass an edge by (rounding, anti-aliasing)
constexpr double kGap = 4;             // pixels a text keeps from a button it does not label
constexpr double kBesideGap = 16;      // pixels a name keeps from the button beside it
constexpr double kEdgeMargin = 10;     // pixels a hover panel keeps from the room's bottom edge
constexpr double kMinTextHeight = 14;  // the smallest line a player reads at 1920 x 1080
// Pixels a label keeps inside its button's box: the border is drawn 2 to 6 pixels in.
constexpr double kLabelInset = 8;
// The smallest letters a player reads at 1920 x 1080: the small letters of Latin and Cyrillic, and
// the whole characters of Chinese and Japanese at the same size of type.
constexpr double kMinLetters = 14, kMinCjkLetters = 20;
constexpr int kTypingFrames = 900;  // the longest a typist may take to type its text
constexpr double kMinContrast = 4.5;
constexpr int32_t kMinInk = 20;  // pixels of ink below which a text counts as not shown yet

class ScreenCheck : public GameTest {
  protected:
    void TearDown() override {
        DrawProbe_Remove();
        h.reset();
        clock.reset();
    }

    void Begin(int language, int shape, bool realGpu, int textSize = kMediumText) {
        language_ = language;
        shape_ = shape;
        textSize_ = textSize;
        realGpu_ = realGpu;
        clock = std::make_unique<GameSteps_FixedClock>(11u, 2027, 3, 4);
        ASSERT_NO_FATAL_FAILURE(StartGame(GameData(realGpu)));
        // The loading screen first, as a player sees it.
        h->RunFrames(3);
        shots.push_back(Capture("loading"));
        // From here on only the frames looked at are rasterised (Capture, DrawnArena): the others are
        // stepped to wait, and each frame looked at draws the whole screen again.
        GameSteps_GotoRoom(game::Home);
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 10));
        h->SetGlobal("controlleractive", 0.0);
        // A player far into the game: every level and medal won, so every page has its full content.
        GameSteps_SetGlobal("difficultyunlocked", 6);
        GameSteps_SetGlobalObjects(
            "UnlockListMedals",
            {game::CapitalismMedal, game::WhaleMedal, game::ComputerMedal, game::HealthyMedal,
             game::CelebrationMedal, game::TutoMedal, game::EmptyMedal, game::StrikeMedal,
             game::InflationMedal, game::ElephantMedal, game::RealityMedal, game::GamingMedal,
             game::LuckMedal, game::ClaustrophobiaMedal, game::CompletionMedal});
        // Pieces met and the counters of many runs, which the codex's tooltips show.
        GameSteps_SetGlobalObjects("UnlockListItems", {game::Cherry, game::Strawberry});
        GameSteps_SetGlobalStruct("DataAllTime", {{"Reroll", 0}, {"Cherryplayed", 41}, {"Cherrylava", 3}});
        // Every level played and won before: the run set-up and the recap show the records under its
        // description; every challenge and the daily one too, whose cards show theirs.
        std::map<std::string, double> records;
        for (int level = -1; level <= 6; ++level) {
            records["highscore" + std::to_string(level)] = 4321;
            records["victory" + std::to_string(level)] = 1;
        }
        for (int challenge = 1; challenge <= 10; ++challenge) {
            records["highscore_chal" + std::to_string(challenge)] = 4321;
            records["victory_chal" + std::to_string(challenge)] = 2;
        }
        GameSteps_SetGlobalStruct("DatasRecord", records);
        h->RunFrames(2);
        // The language and the shape as a player chooses them: in the settings, button by button.
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_Settings"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Settings; }, 10)) << Console();
        h->RunFrames(2);
        for (int i = 0; i < 8 && h->GlobalReal("locale") != language; ++i) {
            ASSERT_NO_FATAL_FAILURE(ClickOn("B_Language"));
            h->RunFrames(3);
        }
        ASSERT_EQ(h->GlobalReal("locale"), language);
        ASSERT_NO_FATAL_FAILURE(ChooseShape(shape));
        if (realGpu) {
            // The low quality a player picks on a slow machine: llvmpipe spends most of a frame on the
            // full-screen effects, which no text or button depends on.
            ASSERT_NO_FATAL_FAILURE(ClickOn("B_Perf"));
            h->RunFrames(3);
            ASSERT_EQ(h->GlobalReal("perf"), 1);
        }
        ASSERT_NO_FATAL_FAILURE(ChooseTextSize(textSize));
        h->RunFrames(2);
    }

    // A frame whose pixels are looked at: rasterised on the real device, the frames after it not.
    void RunDrawnFrame() {
        h->SetRasterising(true);
        h->RunFrames(1);
        h->SetRasterising(false);
    }

    // In the settings room: the screen shape as a player chooses it, with the button.
    void ChooseShape(int shape) {
        for (int i = 0; i < 3 && h->GlobalReal("ratio") != shape; ++i) {
            ASSERT_NO_FATAL_FAILURE(ClickOn("B_Resolution"));
            h->RunFrames(3);
        }
        ASSERT_EQ(h->GlobalReal("ratio"), shape);
        shape_ = shape;
    }

    // In the settings room, opened from wherever the walk is: the text size as a player chooses it,
    // with its button.
    void ChooseTextSize(int size) {
        if (h->GlobalReal("fontsize") == size) return;
        if (h->CurrentRoom() != game::Settings) {
            ASSERT_NO_FATAL_FAILURE(Goto(game::Settings));
        }
        for (int i = 0; i < 3 && h->GlobalReal("fontsize") != size; ++i) {
            ASSERT_NO_FATAL_FAILURE(ClickOn("B_FontSize"));
            h->RunFrames(3);
        }
        ASSERT_EQ(h->GlobalReal("fontsize"), size);
    }

    int ScreenHeight() const { return kShapeHeights[shape_]; }
    // Where a failure was seen: the language, the shape and the text size.
    std::string Where() const {
        const int size = h ? static_cast<int>(h->GlobalReal("fontsize")) : kMediumText;
        return std::string(" in ") + kLanguages[language_] + " at 1920 x " + std::to_string(ScreenHeight()) +
               ", " + kTextSizes[size >= 0 && size < 3 ? size : kMediumText] + " text";
    }
    double CameraY() const { return h->GlobalReal("correctheightUI"); }

    // A room point to the window point that shows it: the application surface, of the shape's size,
    // placed in the window as the runner places it.
    void ToWindow(double x, double y, int* wx, int* wy) const {
        float xoff = 0, yoff = 0;
        GR_Window_LetterboxOffsets(&xoff, &yoff);
        const double shownW = g_GRWindow.windowWidth - 2 * xoff, shownH = g_GRWindow.windowHeight - 2 * yoff;
        const double sw = ApplicationSurface.width > 0 ? ApplicationSurface.width : 1920;
        const double sh = ApplicationSurface.height > 0 ? ApplicationSurface.height : ScreenHeight();
        *wx = static_cast<int>(std::lround(xoff + x * shownW / sw));
        *wy = static_cast<int>(std::lround(yoff + (y - CameraY()) * shownH / sh));
    }
    void ClickAt(double x, double y) {
        int wx = 0, wy = 0;
        ToWindow(x, y, &wx, &wy);
        h->Click(wx, wy);
    }
    void ClickOn(const char* object) {
        CInstance* instance = h->FirstInstance(object);
        ASSERT_NE(instance, nullptr) << object << " in room " << h->CurrentRoom();
        const Box b = RoomBox(instance);
        ClickAt((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    void HoverOn(const char* object) {
        CInstance* instance = h->FirstInstance(object);
        ASSERT_NE(instance, nullptr) << object;
        Box b = RoomBox(instance);
        int wx = 0, wy = 0;
        ToWindow((b.left + b.right) / 2, (b.top + b.bottom) / 2, &wx, &wy);
        h->MouseMove(wx, wy);
    }
    void Goto(int32_t room) {
        GameSteps_GotoRoom(room);
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == room; }, 10)) << room;
        h->SetGlobal("controlleractive", 0.0);
    }
    Box RoomBox(CInstance* instance) const {
        return Box{h->InstanceReal(instance, "bbox_left"), h->InstanceReal(instance, "bbox_top"),
                   h->InstanceReal(instance, "bbox_right"), h->InstanceReal(instance, "bbox_bottom")};
    }
    bool Shown(CInstance* instance) {
        if (h->InstanceReal(instance, "visible") == 0 || h->InstanceReal(instance, "image_alpha") <= 0)
            return false;
        if (h->InstanceReal(instance, "sprite_index") < 0) return false;
        if (instance->layerId < 0) return true;
        zv::Value layer(static_cast<double>(instance->layerId));
        RValue result{};
        h->RunScript("layer_get_visible", instance, {*layer.raw()}, &result);
        const bool visible = RValue_ToReal(&result) != 0;
        FreeValue(&result);
        return visible;
    }
    static std::string ObjectName(CInstance* instance) {
        const char* name = Object_GetName(instance->objectIndex);
        return name ? name : "?";
    }

    // One frame drawn under the probe, with the controls shown in it.
    Shot Capture(const std::string& state) {
        Shot shot;
        shot.state = state;
        DrawProbe_Install(Record, &shot.texts, realGpu_);
        RunDrawnFrame();
        const std::vector<const void*> drawn = DrawProbe_Instances();
        DrawProbe_Remove();
        const double cy = CameraY();
        const std::vector<CInstance*> alive = h->Instances();
        for (const void* d : drawn) {
            auto* instance = static_cast<CInstance*>(const_cast<void*>(d));
            if (std::find(alive.begin(), alive.end(), instance) == alive.end()) continue;
            if (!GameSteps_Descends(instance, game::CirclesBehavior) &&
                !GameSteps_Descends(instance, game::ItemShelf))
                continue;
            Box b = RoomBox(instance);
            if (b.Width() < 1 || b.Height() < 1 || h->InstanceReal(instance, "image_alpha") <= 0) continue;
            b.top -= cy;
            b.bottom -= cy;
            shot.sprites.push_back(Control{ObjectName(instance), b});
            if (GameSteps_Descends(instance, game::ItemShelf)) shot.shelves.push_back(shot.sprites.back());
        }
        for (CInstance* instance : h->Instances()) {
            const bool button = GameSteps_Descends(instance, game::ButtonTemplate);
            const bool mark = GameSteps_Descends(instance, game::ItemSpot) ||
                              GameSteps_Descends(instance, game::ObjectSpot);
            if (!(button || mark) || !Shown(instance)) continue;
            Box b = RoomBox(instance);
            if (b.Width() < 1 || b.Height() < 1) continue;
            b.top -= cy;
            b.bottom -= cy;
            (button ? shot.buttons : shot.marks).push_back(Control{ObjectName(instance), b});
        }
        for (const char* help : {"UI_CursorQuestion", "UI_DeletersQuestion", "UI_HealthQuestion",
                                 "UI_MoneyQuestion", "UI_ObjectiveQuestion", "UI_ScoreQuestion"})
            for (CInstance* instance : h->Instances(help)) {
                if (!Shown(instance)) continue;
                Box b = RoomBox(instance);
                b.top -= cy;
                b.bottom -= cy;
                shot.marks.push_back(Control{help, b});
            }
        if (realGpu_) Thumbnail();
        return shot;
    }

    // Every check on one state; the failures name the state, the language and the shape.
    void Check(const Shot& shot) {
        SCOPED_TRACE(shot.state + Where());
        const Box screen{0, 0, 1920, static_cast<double>(ScreenHeight())};
        auto inside = [&](const Box& b) {
            return b.left >= screen.left - kSlack && b.top >= screen.top - kSlack &&
                   b.right <= screen.right + kSlack && b.bottom <= screen.bottom + kSlack;
        };
        for (const Control& c : shot.buttons) EXPECT_TRUE(inside(c.box)) << c.object << " at " << Show(c.box);
        for (size_t i = 0; i < shot.buttons.size(); ++i)
            for (size_t j = i + 1; j < shot.buttons.size(); ++j)
                EXPECT_LE(Overlap(shot.buttons[i].box, shot.buttons[j].box), 1)
                    << shot.buttons[i].object << " " << Show(shot.buttons[i].box) << " and "
                    << shot.buttons[j].object << " " << Show(shot.buttons[j].box);
        for (const Control& shelf : shot.shelves)
            for (const Control& c : shot.buttons)
                EXPECT_LE(Overlap(shelf.box, c.box), 0)
                    << "a shelf " << Show(shelf.box) << " under " << c.object << " " << Show(c.box);
        std::vector<const Text*> texts;
        for (const Text& t : shot.texts) {
            if (Blank(t.text) || t.box.Width() < 1 || t.box.Height() < 1) continue;
            if (realGpu_ && t.ink < kMinInk) continue;
            texts.push_back(&t);
        }
        for (const Text* t : texts) {
            EXPECT_TRUE(inside(t->box)) << "\"" << t->text << "\" at " << Show(t->box);
            EXPECT_GE(t->box.Height(), kMinTextHeight) << "\"" << t->text << "\" at " << Show(t->box);
            // What a reader sees: the whole text, its own words.
            EXPECT_FALSE(t->typing) << "\"" << t->text << "\" taken while its typist still types it";
            EXPECT_EQ(t->text.find("tr_"), std::string::npos) << "a text key in \"" << t->text << "\"";
            EXPECT_EQ(t->text.find('{'), std::string::npos) << "a placeholder in \"" << t->text << "\"";
            // A piece, a medal or a shelf hides the text it lies on (a button's face lies between
            // its label and what is behind it; a hover panel is meant to lie over the shelf).
            const bool label = LabelledButton(shot, *t) != nullptr;
            if (!label && !shot.panelShown) {
                for (const Control& sprite : shot.sprites)
                    EXPECT_LE(Overlap(t->box, sprite.box), kGap)
                        << sprite.object << " " << Show(sprite.box) << " over \"" << t->text << "\" at "
                        << Show(t->box);
            }
            if (realGpu_ && t->letterHeight >= 0) {
                const int script = LetterScript(t->text);
                if (script > 0) {
                    EXPECT_GE(script == 2 ? t->inkHeight : t->letterHeight,
                              script == 2 ? kMinCjkLetters : kMinLetters)
                        << "the letters of \"" << t->text << "\" at " << Show(t->box);
                }
            }
            const double cx = (t->box.left + t->box.right) / 2, cy = (t->box.top + t->box.bottom) / 2;
            // The hover panel lies over whatever is there: a button under its middle is no label's.
            const bool panelText =
                !shot.panelMark.empty() && t->text.find(shot.panelMark) != std::string::npos;
            for (const Control& c : shot.buttons) {
                if (panelText) break;
                if (Contains(c.box, cx, cy)) {
                    // A label keeps clear of its button's drawn border.
                    EXPECT_TRUE(t->box.left >= c.box.left + kLabelInset - 1 &&
                                t->box.right <= c.box.right - kLabelInset + 1)
                        << "\"" << t->text << "\" at " << Show(t->box) << " touches the border of " << c.object
                        << " " << Show(c.box);
                } else {
                    const Box grown{c.box.left - kGap, c.box.top - kGap, c.box.right + kGap,
                                    c.box.bottom + kGap};
                    EXPECT_LE(Overlap(t->box, grown), 0) << "\"" << t->text << "\" at " << Show(t->box)
                                                         << " runs into " << c.object << " " << Show(c.box);
                }
            }
            if (realGpu_) {
                EXPECT_GE(t->contrast, kMinContrast) << "\"" << t->text << "\" at " << Show(t->box);
            }
        }
        // A label reads at its font's size: a shrunk one ends inside its button all the same.
        for (const std::string& shrunk : ShrunkLabels(shot)) ADD_FAILURE() << shrunk << " of its font's size";
        if (shot.panelShown) return;
        for (size_t i = 0; i < texts.size(); ++i)
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_LE(Overlap(texts[i]->box, texts[j]->box), kSlack)
                    << "\"" << texts[i]->text << "\" " << Show(texts[i]->box) << " and \"" << texts[j]->text
                    << "\" " << Show(texts[j]->box);
    }

    // The tutorial's box, found where UI_Tuto draws it, keeps off every control and mark.
    void CheckTutorial(const Shot& shot) {
        SCOPED_TRACE(shot.state + Where());
        CInstance* tuto = h->FirstInstance("UI_Tuto");
        ASSERT_NE(tuto, nullptr);
        const double x = h->InstanceReal(tuto, "x"), y = h->InstanceReal(tuto, "y") - CameraY();
        const Text* box = nullptr;
        for (const Text& t : shot.texts)
            if (std::fabs(t.box.left - x) < 2 && std::fabs(t.box.top - y) < 2 && !Blank(t.text)) box = &t;
        ASSERT_NE(box, nullptr) << "no tutorial box at (" << x << ", " << y << ")";
        for (const std::vector<Control>* list : {&shot.buttons, &shot.marks})
            for (const Control& c : *list)
                EXPECT_LE(Overlap(box->box, c.box), 0)
                    << "the tutorial box " << Show(box->box) << " covers " << c.object << " " << Show(c.box);
    }

    // The frame just drawn, at half its size, for the contact sheet: small text still reads there.
    void Thumbnail() {
        int32_t w = g_GRWindow.windowWidth, hgt = g_GRWindow.windowHeight;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &hgt, &kind);
        if (px == nullptr) return;
        constexpr int kShrink = 2;
        const int tw = w / kShrink, th = hgt / kShrink;
        std::vector<uint8_t> small(static_cast<size_t>(tw) * th * 4);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < kShrink; ++dy)
                        for (int dx = 0; dx < kShrink; ++dx)
                            sum += px[((static_cast<size_t>(y) * kShrink + dy) * w + x * kShrink + dx) * 4 + c];
                    small[(static_cast<size_t>(y) * tw + x) * 4 + c] =
                        c == 3 ? 255 : static_cast<uint8_t>(sum / (kShrink * kShrink));
                }
        MemoryManager_Free(px, false);
        thumbs.push_back(std::move(small));
        thumbW = tw;
        thumbH = th;
    }
    // The share of the view's extra rows (above and below the 1080-pixel room) that show the room's
    // plain colour in the window just drawn, rather than the background.
    double PlainRowsShare() {
        int32_t w = g_GRWindow.windowWidth, hgt = g_GRWindow.windowHeight;
        uint32_t kind = 0;
        uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &hgt, &kind);
        if (px == nullptr) return 1;
        constexpr uint8_t kRoomColour[3] = {0x1A, 0x0F, 0x1F};
        float xoff = 0, yoff = 0;
        GR_Window_LetterboxOffsets(&xoff, &yoff);
        const double rowScale = (hgt - 2 * yoff) / ScreenHeight();
        const double above = -CameraY(), below = ScreenHeight() - 1080 - above;
        size_t plain = 0, all = 0;
        for (int y = 0; y < hgt; ++y) {
            const double row = (y + 0.5 - yoff) / rowScale;
            if (!((row >= 0 && row < above) || (row >= above + 1080 && row < above + 1080 + below))) continue;
            for (int x = static_cast<int>(std::ceil(xoff)); x < w - xoff; ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                bool same = true;
                for (int c = 0; c < 3; ++c) same = same && std::abs(p[c] - kRoomColour[c]) <= 3;
                plain += same ? 1 : 0;
                ++all;
            }
        }
        MemoryManager_Free(px, false);
        return all ? static_cast<double>(plain) / all : 1;
    }

    // What the arena's own drawing puts on the screen: the frame drawn with the arena and again
    // without it; the pixels that differ are its walls. Their share of its box and their middle over
    // the room (the view's rows moved back by the camera's offset).
    struct ArenaDrawing {
        std::string object;
        double share = 0, x = 0, y = 0;
    };
    ArenaDrawing DrawnArena() {
        ArenaDrawing drawn;
        CInstance* arena = nullptr;
        for (CInstance* instance : h->Instances())
            if (GameSteps_Descends(instance, game::ArenaParent) && !GameSteps_Descends(instance, game::ItemShelf) &&
                (!arena || RoomBox(instance).Width() * RoomBox(instance).Height() >
                               RoomBox(arena).Width() * RoomBox(arena).Height()))
                arena = instance;
        if (!arena) return drawn;
        drawn.object = ObjectName(arena);
        auto frame = [&](bool shown) {
            GameSteps_SetInstanceReal(arena, "visible", shown ? 1 : 0);
            RunDrawnFrame();
            int32_t w = g_GRWindow.windowWidth, hgt = g_GRWindow.windowHeight;
            uint32_t kind = 0;
            uint8_t* px = GR_D3D_ReadScreenPixels(0, 0, &w, &hgt, &kind);
            std::vector<uint8_t> copy;
            if (px) copy.assign(px, px + static_cast<size_t>(w) * hgt * 4);
            MemoryManager_Free(px, false);
            return copy;
        };
        const std::vector<uint8_t> with = frame(true), without = frame(false);
        GameSteps_SetInstanceReal(arena, "visible", 1);
        const int w = g_GRWindow.windowWidth, hgt = g_GRWindow.windowHeight;
        if (with.size() != static_cast<size_t>(w) * hgt * 4 || without.size() != with.size()) return drawn;
        const Box b = RoomBox(arena);
        int left = 0, top = 0, right = 0, bottom = 0;
        ToWindow(b.left, b.top, &left, &top);
        ToWindow(b.right, b.bottom, &right, &bottom);
        size_t changed = 0, all = 0;
        double sx = 0, sy = 0;
        for (int y = std::max(0, top); y < std::min(hgt, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(w, right); ++x) {
                const size_t at = (static_cast<size_t>(y) * w + x) * 4;
                int most = 0;
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(with[at + c] - without[at + c]));
                ++all;
                if (most <= 40) continue;
                ++changed;
                sx += x;
                sy += y;
            }
        if (!all || !changed) return drawn;
        drawn.share = static_cast<double>(changed) / all;
        // Back to the room through the same placement: the box's corners span its window rectangle.
        drawn.x = b.left + (sx / changed - left) * b.Width() / std::max(1, right - left);
        drawn.y = b.top + (sy / changed - top) * b.Height() / std::max(1, bottom - top);
        return drawn;
    }

    // The thumbnails in rows of four, into the build folder.
    void WriteContactSheet() {
        if (thumbs.empty()) return;
        constexpr int kColumns = 4, kGutter = 8;
        const int rows = static_cast<int>((thumbs.size() + kColumns - 1) / kColumns);
        const int w = kColumns * (thumbW + kGutter) + kGutter, hgt = rows * (thumbH + kGutter) + kGutter;
        std::vector<uint8_t> sheet(static_cast<size_t>(w) * hgt * 4, 40);
        for (size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;
        for (size_t n = 0; n < thumbs.size(); ++n) {
            const int ox = kGutter + static_cast<int>(n % kColumns) * (thumbW + kGutter);
            const int oy = kGutter + static_cast<int>(n / kColumns) * (thumbH + kGutter);
            for (int y = 0; y < thumbH; ++y)
                std::copy_n(&thumbs[n][static_cast<size_t>(y) * thumbW * 4], thumbW * 4,
                            &sheet[(static_cast<size_t>(oy + y) * w + ox) * 4]);
        }
        std::filesystem::path folder = std::filesystem::current_path() / "screen-check";
        if (const char* data = std::getenv("ZV_GAME_DATA"))
            folder = std::filesystem::path(data).parent_path() / "screen-check";
        std::filesystem::create_directories(folder);
        const std::string name = std::string(kLanguages[language_]) +
                                 (textSize_ == kMediumText ? "" : std::string("_") + kTextSizes[textSize_]);
        const std::string path = (folder / (name + ".png")).string();
        ASSERT_TRUE(Image_WritePNGFileQuick(path.c_str(), sheet.data(), w, hgt)) << path;
        std::string legend;
        for (const Shot& s : shots) legend += (legend.empty() ? "" : ", ") + s.state;
        std::printf("contact sheet: %s (%s)\n", std::filesystem::absolute(path).string().c_str(),
                    legend.c_str());
    }

    // ---- the walk: every room and the states a player meets, each captured and checked ----------

    // Frames run until no text on the screen is still being typed.
    void WaitForTypists() {
        for (int frame = 0; frame < kTypingFrames; ++frame) {
            bool typing = false;
            DrawProbe_Install(
                [](const DrawProbeText& seen, void* user) {
                    if (seen.onScreen && seen.typing) *static_cast<bool*>(user) = true;
                },
                &typing, false);
            h->RunFrames(1);
            DrawProbe_Remove();
            if (!typing) return;
        }
    }

    void Snap(const std::string& state, bool panelShown = false, const std::string& panelMark = "") {
        h->RunFrames(1);
        WaitForTypists();
        shots.push_back(Capture(state));
        shots.back().panelShown = panelShown;
        shots.back().panelMark = panelMark;
        Check(shots.back());
        // A face without a character that a text draws puts its stand-in there: none is missing.
        const std::vector<std::string>& lines = h->ConsoleLines();
        for (; consoleSeen_ < lines.size(); ++consoleSeen_)
            EXPECT_EQ(lines[consoleSeen_].find("Couldn't find glyph data"), std::string::npos)
                << state << Where() << ": " << lines[consoleSeen_];
    }

    void WalkMenus() {
        ASSERT_NO_FATAL_FAILURE(Snap("settings"));
        // The save-delete label is as tall as the language button's, in the same button: not shrunk.
        {
            auto label = [&](const char* object) -> const Text* {
                const Box b = RoomBox(h->FirstInstance(object));
                const double cy = CameraY();
                for (const Text& t : shots.back().texts)
                    if (!Blank(t.text) && Contains(Box{b.left, b.top - cy, b.right, b.bottom - cy},
                                                   (t.box.left + t.box.right) / 2, (t.box.top + t.box.bottom) / 2))
                        return &t;
                return nullptr;
            };
            const Text* reset = label("B_ResetData");
            const Text* language = label("B_Language");
            ASSERT_NE(reset, nullptr);
            ASSERT_NE(language, nullptr);
            EXPECT_NEAR(reset->box.Height(), language->box.Height(), 1)
                << "\"" << reset->text << "\" at " << Show(reset->box) << " beside \"" << language->text
                << "\" at " << Show(language->box);
        }
        // Each name keeps a space from the button beside it on its row.
        for (const Text& t : shots.back().texts) {
            if (Blank(t.text) || LabelledButton(shots.back(), t) != nullptr) continue;
            for (const Control& c : shots.back().buttons)
                if (c.box.left >= t.box.right && t.box.bottom > c.box.top && t.box.top < c.box.bottom) {
                    EXPECT_GE(c.box.left - t.box.right, kBesideGap)
                        << "\"" << t.text << "\" at " << Show(t.box) << " beside " << c.object << " " << Show(c.box);
                }
        }
        // The shape's button names the shape chosen.
        const std::string shapeLabel = "1920 × " + std::to_string(ScreenHeight());
        EXPECT_TRUE(std::any_of(shots.back().texts.begin(), shots.back().texts.end(), [&](const Text& t) {
            return t.text == shapeLabel;
        })) << shapeLabel;
        // The data reset asks first.
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_ResetData"));
        h->RunFrames(3);
        ASSERT_NO_FATAL_FAILURE(Snap("settings, deleting"));
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_CancelDeleteData"));
        h->RunFrames(3);
        ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
        ASSERT_NO_FATAL_FAILURE(Snap("home"));
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_NewGame"));
        ASSERT_NO_FATAL_FAILURE(Snap("new run"));
        ASSERT_NO_FATAL_FAILURE(CheckRecordsClearOfTheObjective());
        ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
        // The challenge page over the home menu's fullest show, a hundred medals piled between its
        // posts, once it has come to rest.
        h->RunFrames(40);
        {
            zv::Script scope("test", manager, manager);
            Manager_MenuShowBurst(80);
        }
        h->RunFrames(480);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_Challenges"));
        h->RunFrames(2);
        // Each card of the right-hand column and the first one pointed at, long enough for a piece's
        // tooltip: its hint alone shows, and no piece lies over a card.
        for (const char* card : {"B_Challenge_1", "B_Challenge_2", "B_Challenge_4", "B_Challenge_6",
                                 "B_Challenge_8", "B_DailyChallenge"}) {
            ASSERT_NO_FATAL_FAILURE(HoverOn(card));
            h->RunFrames(20);
            ASSERT_NO_FATAL_FAILURE(Snap(std::string("challenges, pointing at ") + card));
            for (const Control& piece : shots.back().sprites)
                for (const Control& c : shots.back().buttons)
                    EXPECT_LE(Overlap(piece.box, c.box), 0) << piece.object << " " << Show(piece.box)
                                                            << " over " << c.object << " " << Show(c.box);
        }
        ASSERT_NO_FATAL_FAILURE(Goto(game::Credits));
        ASSERT_NO_FATAL_FAILURE(Snap("credits"));
        ASSERT_NO_FATAL_FAILURE(Goto(game::TitleCard));
        ASSERT_NO_FATAL_FAILURE(Snap("title card"));
        ASSERT_NO_FATAL_FAILURE(Goto(game::Unlocks));
        for (int page = 1; page <= 7; ++page) {
            const std::string button = "B_Page" + std::to_string(page) + "Wiki";
            ASSERT_NO_FATAL_FAILURE(ClickOn(button.c_str()));
            h->RunFrames(3);
            ASSERT_NO_FATAL_FAILURE(Snap("codex " + std::to_string(page)));
        }
        // The first page again, the pointer resting on the cherry once it lies still on its shelf:
        // its tooltip with the player's counters for it.
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_Page1Wiki"));
        h->RunFrames(3);
        ASSERT_NO_FATAL_FAILURE(HoverOnceAtRest("Cherry"));
        // The tooltip lies beside the piece, over whatever is there (the page's buttons too).
        // (The counters' grey aside stands upright in Chinese and Japanese.)
        ASSERT_NO_FATAL_FAILURE(Snap("codex, a piece's tooltip", true, "[c_gray]"));
        // The description, then the counters in grey: made 41 times, lost 3 times.
        const std::string english =
            "[B]Cherry[NB]\nMerge → Strawberry: +2\u00A0points\nA mouse eats it: "
            "+3\u00A0points\n[slant][c_gray]Times "
            "made:\u00A041\nLost at the red line:\u00A03";
        EXPECT_TRUE(std::any_of(shots.back().texts.begin(), shots.back().texts.end(), [&](const Text& t) {
            if (language_ == 0) return t.text == english;
            const size_t grey = t.text.find("[c_gray]");
            if (grey == std::string::npos) return false;
            const size_t made = t.text.find("41", grey), line = t.text.find('\n', made);
            return made != std::string::npos && line != std::string::npos &&
                   t.text.find('3', line) != std::string::npos;
        })) << "no tooltip with the cherry's counters";
        // The medals' page, the pointer on a medal won: its state as title and its condition in the
        // language's body face, as a piece's tooltip.
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_Page4Wiki"));
        h->RunFrames(3);
        ASSERT_NO_FATAL_FAILURE(HoverOnceAtRest("CapitalismMedal"));
        ASSERT_NO_FATAL_FAILURE(Snap("codex, a medal's tooltip", true, "[B]"));
        const Text* medal = Tooltip(shots.back(), "[NB]\n");
        EXPECT_NE(medal, nullptr) << "no medal tooltip with a title line";
        if (medal == nullptr) return;
        if (language_ == 0) {
            EXPECT_EQ(medal->text, "[B]Unlocked[NB]\nSpend more than 100\u00A0gold in one run.");
        }
        EXPECT_EQ(medal->text.rfind("[B]", 0), 0u) << medal->text;
    }

    // The first text of a shot that holds mark.
    static const Text* Tooltip(const Shot& shot, const std::string& mark) {
        for (const Text& t : shot.texts)
            if (t.text.find(mark) != std::string::npos) return &t;
        return nullptr;
    }

    // The pointer on a piece of the page once it lies still on its shelf, through the tooltip's delay.
    // A piece falls straight down onto its shelf, so it rests only when neither of its coordinates
    // moves by more than a hair a frame for a while (it may still roll slowly, far less than its size
    // while the tooltip's delay runs).
    void HoverOnceAtRest(const char* object) {
        CInstance* piece = h->FirstInstance(object);
        ASSERT_NE(piece, nullptr) << object;
        double lastX = -1, lastY = -1;
        int still = 0;
        ASSERT_TRUE(h->RunUntil(
            [&] {
                const double x = h->InstanceReal(piece, "x"), y = h->InstanceReal(piece, "y");
                still = std::fabs(x - lastX) < 0.3 && std::fabs(y - lastY) < 0.3 ? still + 1 : 0;
                lastX = x;
                lastY = y;
                return still >= 10;
            },
            900))
            << object << " never came to rest: at (" << lastX << ", " << lastY << ")";
        ASSERT_NO_FATAL_FAILURE(HoverOn(object));
        h->RunFrames(20);
    }

    // A run from the menus: the tutorial's steps in their rooms, then a run's rooms, its help, its
    // boss round, its end and the recaps.
    void WalkRun() {
        ASSERT_NO_FATAL_FAILURE(StartRun());
        // The boxes take every step; the pictures take a step in each of the tutorial's rooms.
        for (int step = 0; step < 14; ++step) {
            if (realGpu_ && step != 0 && step != 3 && step != 5 && step != 10) continue;
            const int32_t room = step == 3                ? game::RoundEnd
                                 : step >= 4 && step <= 7 ? game::Shop
                                 : step == 10             ? game::Inventory
                                                          : game::Arena;
            GameSteps_SetGlobal("tutorialstep", step);
            ASSERT_NO_FATAL_FAILURE(Goto(room));
            // The box types its words in: the whole instruction shown.
            h->RunFrames(40);
            ASSERT_NO_FATAL_FAILURE(Snap("tutorial step " + std::to_string(step)));
            ASSERT_NO_FATAL_FAILURE(CheckTutorial(shots.back()));
        }
        ASSERT_NO_FATAL_FAILURE(PastTheTutorial());
        ASSERT_NO_FATAL_FAILURE(Snap("arena"));
        ASSERT_NO_FATAL_FAILURE(ArenaHelp());
        h->MouseMove(960, 540);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_PauseButton"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Pause; }, 10)) << Console();
        ASSERT_NO_FATAL_FAILURE(Snap("pause"));
        for (int32_t room : {game::RoundEnd, game::Shop, game::PassiveShop, game::Inventory, game::ArenaView,
                             game::DeckEdit}) {
            ASSERT_NO_FATAL_FAILURE(Goto(room));
            h->RunFrames(10);
            ASSERT_NO_FATAL_FAILURE(Snap("room " + std::to_string(room)));
        }
        // The deck room's two limits read at their font's size, as every text beside them.
        for (const char* limit : {"UI_DeckCreationCommon", "UI_DeckCreationRare"}) {
            CInstance* at = h->FirstInstance(limit);
            ASSERT_NE(at, nullptr) << limit;
            const double x = h->InstanceReal(at, "x"), y = h->InstanceReal(at, "y") - CameraY();
            const Text* line = nullptr;
            for (const Text& t : shots.back().texts)
                if (!Blank(t.text) && std::fabs(t.box.left - x) <= kSlack && std::fabs(t.box.top - y) <= kSlack)
                    line = &t;
            ASSERT_NE(line, nullptr) << "no text at " << limit;
            EXPECT_GE(line->letterScale, 0.999) << "\"" << line->text << "\"" << Where();
        }
        ASSERT_NO_FATAL_FAILURE(ShopHelp());
        if (!realGpu_) {
            ASSERT_NO_FATAL_FAILURE(ContinuedRunRecap());
        }
        ASSERT_NO_FATAL_FAILURE(RunEnds());
        struct Recap {
            const char* state;
            double victory, challenge;
        } const recaps[] = {{"recap, won", 1, 0}, {"recap, lost", 0, 0}, {"recap, daily", 1, 10}};
        for (const Recap& r : recaps) {
            GameSteps_SetGlobal("victory", r.victory);
            GameSteps_SetGlobal("id_challenge", r.challenge);
            ASSERT_NO_FATAL_FAILURE(Goto(game::Recap));
            h->RunFrames(30);
            ASSERT_NO_FATAL_FAILURE(Snap(r.state));
            if (r.challenge == 0) {
                ASSERT_NO_FATAL_FAILURE(CheckRecordsClearOfTheObjective());
            }
        }
    }

    // The level's description with the player's records under it ends above the objective setting's
    // name, a gap apart.
    void CheckRecordsClearOfTheObjective() {
        const Shot& shot = shots.back();
        SCOPED_TRACE(shot.state + Where());
        CInstance* desc = h->FirstInstance("UI_DifficultyDesc");
        CInstance* objective = h->FirstInstance("UI_DifficultyObjective");
        ASSERT_NE(desc, nullptr);
        ASSERT_NE(objective, nullptr);
        const Text* records = nullptr;
        const Text* name = nullptr;
        const double cy = CameraY();
        for (const Text& t : shot.texts) {
            if (t.text.find("[c_gray]") != std::string::npos &&
                std::fabs(t.box.top - (h->InstanceReal(desc, "y") - cy)) <= kSlack)
                records = &t;
            if (!Blank(t.text) &&
                std::fabs((t.box.top + t.box.bottom) / 2 - (h->InstanceReal(objective, "y") - cy)) <=
                    kSlack &&
                std::fabs((t.box.left + t.box.right) / 2 - h->InstanceReal(objective, "x")) <= kSlack)
                name = &t;
        }
        ASSERT_NE(records, nullptr) << "no description with records";
        ASSERT_NE(name, nullptr) << "no objective setting";
        EXPECT_NE(records->text.find('1', records->text.find("[c_gray]")), std::string::npos)
            << "no win count in \"" << records->text << "\"";
        EXPECT_LE(records->box.bottom + kGap, name->box.top)
            << "\"" << records->text << "\" at " << Show(records->box) << " on \"" << name->text << "\" at "
            << Show(name->box);
    }

    // The tutorial's run begun from the home menu, in its arena.
    void StartRun() {
        ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
        h->RunFrames(1);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_NewGame"));
        h->RunFrames(2);
        ASSERT_EQ(h->GlobalReal("difficulty"), -1) << "the first level offered is the tutorial";
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_Start"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 10)) << Console();
        h->SetGlobal("controlleractive", 0.0);
        h->RunFrames(5);
        // Pieces falling on their own would end the round under the walk.
        GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Cherry, game::Cherry});
    }

    // The tutorial done: a run of the first level, in its arena.
    void PastTheTutorial() {
        GameSteps_SetGlobal("tutorialstep", 14);
        GameSteps_SetGlobal("difficulty", 1);
        ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
        h->RunFrames(5);
    }

    // In the arena: the help panels of the score and of the cursor (the one at the bottom edge). The
    // score's panel lies over the money and deleter lines, and ends above the objective line.
    void ArenaHelp() {
        for (const char* help : {"UI_ScoreQuestion", "UI_CursorQuestion"}) {
            ASSERT_NO_FATAL_FAILURE(HoverOn(help));
            h->RunFrames(10);
            ASSERT_NO_FATAL_FAILURE(Snap(std::string("arena, help ") + help, true));
        }
        const Shot& shot = shots[shots.size() - 2];
        SCOPED_TRACE(shot.state + Where());
        // The panel's words start 60 pixels right of the icon and 20 pixels under it; the objective
        // line at its object's place.
        CInstance* icon = h->FirstInstance("UI_ScoreQuestion");
        CInstance* objective = h->FirstInstance("UI_Objective");
        ASSERT_NE(objective, nullptr);
        auto at = [&](double x, double y) -> const Text* {
            for (const Text& t : shot.texts)
                if (!Blank(t.text) && std::fabs(t.box.left - x) <= kSlack && std::fabs(t.box.top - y) <= kSlack)
                    return &t;
            return nullptr;
        };
        const Text* panel =
            at(h->InstanceReal(icon, "x") + 60, h->InstanceReal(icon, "y") + 20 - CameraY());
        const Text* line = at(h->InstanceReal(objective, "x"), h->InstanceReal(objective, "y") - CameraY());
        ASSERT_NE(panel, nullptr) << "no score help";
        ASSERT_NE(line, nullptr) << "no objective line";
        EXPECT_LE(panel->box.bottom + kGap, line->box.top)
            << "the score help \"" << panel->text << "\" at " << Show(panel->box) << " on \"" << line->text
            << "\" at " << Show(line->box);
        // The cursor's help, at the bottom edge, keeps off the edge of the room's area as a tooltip does.
        const double helpLeft = h->InstanceReal(h->FirstInstance("UI_CursorQuestion"), "x") + 60;
        const Text* help = nullptr;
        for (const Text& t : shots.back().texts)
            if (!Blank(t.text) && std::fabs(t.box.left - helpLeft) <= kSlack) help = &t;
        ASSERT_NE(help, nullptr) << "no cursor help";
        EXPECT_LE(help->box.bottom, 1080 - CameraY() - kEdgeMargin)
            << "the cursor help \"" << help->text << "\" at " << Show(help->box);
    }

    // The shop with the first offer's help: the pointer rests on the offered piece, which has fallen
    // onto the shelf under its spot.
    void ShopHelp() {
        ASSERT_NO_FATAL_FAILURE(Goto(game::Shop));
        h->RunFrames(40);
        CInstance* spot = h->FirstInstance("ItemSpot");
        ASSERT_NE(spot, nullptr);
        CInstance* offer = nullptr;
        for (CInstance* instance : h->Instances())
            if (GameSteps_Descends(instance, game::CirclesBehavior) &&
                std::fabs(h->InstanceReal(instance, "x") - h->InstanceReal(spot, "x")) < 60 &&
                h->InstanceReal(instance, "y") < 500)
                offer = instance;
        ASSERT_NE(offer, nullptr) << "no offer under the first spot";
        const Box b = RoomBox(offer);
        int wx = 0, wy = 0;
        ToWindow((b.left + b.right) / 2, (b.top + b.bottom) / 2, &wx, &wy);
        h->MouseMove(wx, wy);
        h->RunFrames(30);
        ASSERT_NO_FATAL_FAILURE(Snap("shop, an offer's help", true));
        // The help's top-left corner at the piece: 20 pixels right of its position, level with it,
        // or higher by as much as a tall help (large text) needs for its boxes, paddings and all, to
        // end 20 pixels above the screen's bottom.
        const double x = h->InstanceReal(offer, "x") + 20, y = h->InstanceReal(offer, "y") - CameraY();
        const Text* top = nullptr;
        double bottom = 0;
        // Its boxes (the piece's own, its family's under it) start at that left edge.
        for (const Text& t : shots.back().texts) {
            if (std::fabs(t.box.left - x) > 4) continue;
            bottom = std::max(bottom, t.box.bottom);
            if (t.box.top <= y + 12 && (top == nullptr || t.box.top < top->box.top)) top = &t;
        }
        ASSERT_NE(top, nullptr) << "no help at (" << x << ", " << y << ")";
        const double lowest = ScreenHeight() - 20;
        EXPECT_LE(bottom, lowest + kSlack) << "\"" << top->text << "\" at " << Show(top->box)
                                           << ": its boxes end within 20 pixels of the screen's bottom";
        if (top->box.top < y - 12) {
            EXPECT_NEAR(bottom, lowest, kSlack)
                << "\"" << top->text << "\" at " << Show(top->box) << " above the piece at (" << x << ", "
                << y << ") and not held up 20 pixels above the screen's bottom";
        }
    }

    // From the shop the run goes on, and is saved as it enters the arena; left for the home menu and
    // continued from there, it is lost: its recap shows the medal it won before it was saved, with
    // what the medal unlocks fallen into the tray.
    void ContinuedRunRecap() {
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::RealityMedal});
        h->RunFrames(70);  // the leave button takes a use a second after it wakes
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_QuitShop"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 10)) << Console();
        h->RunFrames(5);
        h->PressKey(VK_ESCAPE);
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Pause; }, 10)) << Console();
        h->RunFrames(2);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_GoHomeMenu"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Home; }, 10)) << Console();
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {});
        h->RunFrames(2);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_ContinueGame"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 10)) << Console();
        h->SetGlobal("controlleractive", 0.0);
        h->RunFrames(5);
        GameSteps_SetGlobal("Lives", 0);
        // The game-over screen's fade ends after 160 frames.
        h->RunFrames(170);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_EndGame"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Recap; }, 10)) << Console();
        h->RunFrames(240);  // the show falls into its tray
        ASSERT_NO_FATAL_FAILURE(Snap("recap of a continued run, a medal's unlocks"));
        for (const char* shown : {"RealityMedal", "GolfBall", "BillardBall", "TennisBall", "BasketBall",
                                  "Triangle23", "Triangle41", "Triangle29", "Triangle37"})
            EXPECT_EQ(h->InstanceCount(shown), 1) << shown;
        // Drawn on the screen, none of them over a text (the rules above) nor off it.
        for (const Control& c : shots.back().sprites)
            EXPECT_TRUE(c.box.top >= -kSlack && c.box.bottom <= ScreenHeight() + kSlack)
                << c.object << " at " << Show(c.box);
    }

    // The run's ends: the boss round, its last piece dropped by a click, the final countdown and the
    // victory screen with nothing of the countdown left on it, the recap of the won run with the
    // medals it won, then a lost run's game-over screen.
    void RunEnds() {
        // The boss round: its banner typed in.
        GameSteps_SetGlobal("victory", 0);
        GameSteps_SetGlobal("scoreobjectiveid", 13);
        GameSteps_SetGlobal("Lives", 3);
        GameSteps_SetGlobalArray("deckTemporary", {game::Cherry, game::Cherry});
        ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
        h->RunFrames(60);
        ASSERT_NO_FATAL_FAILURE(Snap("boss round"));
        // The medals the run won, and its last piece.
        GameSteps_SetGlobalObjects("UnlocksMedalsRecap", {game::CapitalismMedal, game::WhaleMedal});
        GameSteps_SetGlobalArray("deckTemporary", {game::Cherry});
        h->MouseMove(0, 0);
        ASSERT_NO_FATAL_FAILURE(ClickAt(960, 420));
        CInstance* dropper = h->FirstInstance("Cloud");
        ASSERT_NE(dropper, nullptr);
        ASSERT_TRUE(h->RunUntil([&] { return h->InstanceReal(dropper, "finalcountdown") >= 0; }, 10));
        h->RunFrames(20);
        ASSERT_NO_FATAL_FAILURE(Snap("final countdown"));
        EXPECT_TRUE(Drew(shots.back(), "3")) << "the countdown's first number";
        ASSERT_TRUE(h->RunUntil([&] { return h->GlobalReal("victory") == 1; }, 240)) << Console();
        // The title's fade ends after 160 frames.
        h->RunFrames(170);
        ASSERT_NO_FATAL_FAILURE(Snap("victory"));
        for (const char* number : {"3", "2", "1"})
            EXPECT_FALSE(Drew(shots.back(), number))
                << "the countdown's " << number << " on the victory screen";
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_EndGame"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Recap; }, 10)) << Console();
        h->RunFrames(30);
        ASSERT_NO_FATAL_FAILURE(Snap("recap after the victory, two medals won"));
        int medals = 0;
        for (CInstance* instance : h->Instances())
            medals += GameSteps_Descends(instance, game::Medals) ? 1 : 0;
        EXPECT_EQ(medals, 2);
        // What the two medals unlock falls with them, the lists being object references as a
        // continued run reads them from its save file.
        for (const char* unlocked : {"Coins", "Triangle14", "Bomb"})
            EXPECT_EQ(h->InstanceCount(unlocked), 1) << unlocked;
        // The run lost: the game-over screen fades in.
        GameSteps_SetGlobal("victory", 0);
        GameSteps_SetGlobal("scoreobjectiveid", 14);
        GameSteps_SetGlobalArray("deckTemporary", {game::Cherry});
        ASSERT_NO_FATAL_FAILURE(Goto(game::Arena));
        h->RunFrames(5);
        GameSteps_SetGlobal("Lives", 0);
        // Its fade ends after 160 frames.
        h->RunFrames(170);
        ASSERT_NO_FATAL_FAILURE(Snap("game over"));
    }

    std::unique_ptr<GameSteps_FixedClock> clock;
    std::vector<Shot> shots;
    std::vector<std::vector<uint8_t>> thumbs;
    int thumbW = 0, thumbH = 0;
    int language_ = 0, shape_ = 0, textSize_ = kMediumText;
    size_t consoleSeen_ = 0;
    bool realGpu_ = false;
};

// Boxes only, on the recording device: a language in a screen shape at a text size each. The
// interface faces change with the size, so every room is walked at each of the three.
class ScreenCheck_Layout : public ScreenCheck, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenCheck_Layout, EveryRoomAndStateInItsLanguageAndShape) {
    ASSERT_NO_FATAL_FAILURE(Begin(GetParam() % 8, GetParam() / 8 % 3, false, GetParam() / 24));
    Check(shots.front());
    ASSERT_NO_FATAL_FAILURE(WalkMenus());
    ASSERT_NO_FATAL_FAILURE(WalkRun());
}

INSTANTIATE_TEST_SUITE_P(LanguagesShapesAndSizes, ScreenCheck_Layout, ::testing::Range(0, 72),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kLanguages[info.param % 8]) + "_1920x" +
                                    std::to_string(kShapeHeights[info.param / 8 % 3]) + "_" +
                                    kTextSizes[info.param / 24] + "_text";
                         });

// The real device at 1920 x 1080: the contrast of every text, and the language's contact sheet, at
// the medium text size and at the large one.
class ScreenCheck_Pictures : public ScreenCheck, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenCheck_Pictures, EveryTextReadsAndTheContactSheetIsWritten) {
    ASSERT_NO_FATAL_FAILURE(Begin(GetParam() % 8, 0, true, GetParam() < 8 ? kMediumText : 2));
    Check(shots.front());
    ASSERT_NO_FATAL_FAILURE(WalkMenus());
    ASSERT_NO_FATAL_FAILURE(WalkRun());
    // The other two shapes, each with the whole room undistorted in the 16:9 window, and a new run's
    // arena, begun with the buttons, its walls drawn as at 16:9 over the same place of the room.
    ArenaDrawing wide;
    for (int shape : {0, 1, 2}) {
        const std::string at = "1920 x " + std::to_string(kShapeHeights[shape]);
        ASSERT_NO_FATAL_FAILURE(Goto(game::Settings));
        h->RunFrames(2);
        ASSERT_NO_FATAL_FAILURE(ChooseShape(shape));
        ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
        if (shape > 0) {
            ASSERT_NO_FATAL_FAILURE(Snap("home at " + at));
            // The extra rows show the background, as the room's own rows do.
            EXPECT_LT(PlainRowsShare(), 0.2) << "home at " << at;
        }
        h->RunFrames(1);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_NewGame"));
        h->RunFrames(2);
        ASSERT_NO_FATAL_FAILURE(ClickOn("B_Start"));
        ASSERT_TRUE(h->RunUntil([&] { return h->CurrentRoom() == game::Arena; }, 10)) << Console();
        h->SetGlobal("controlleractive", 0.0);
        // The pointer off the pieces: no piece's help over the arena.
        int wx = 0, wy = 0;
        ToWindow(300, 800, &wx, &wy);
        h->MouseMove(wx, wy);
        h->RunFrames(5);
        if (shape > 0) {
            ASSERT_NO_FATAL_FAILURE(Snap("arena at " + at));
            EXPECT_LT(PlainRowsShare(), 0.2) << "arena at " << at;
        }
        const ArenaDrawing walls = DrawnArena();
        SCOPED_TRACE("the walls of " + walls.object + " at " + at);
        ASSERT_FALSE(walls.object.empty()) << "no arena";
        if (shape == 0) {
            EXPECT_GT(walls.share, 0.03);
            wide = walls;
            continue;
        }
        ASSERT_EQ(walls.object, wide.object);
        EXPECT_GT(walls.share, wide.share * 0.8) << "at 16:9 they cover " << wide.share << " of its box";
        EXPECT_NEAR(walls.x, wide.x, 6);
        EXPECT_NEAR(walls.y, wide.y, 6);
    }
    WriteContactSheet();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenCheck_Pictures, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kLanguages[info.param % 8]) +
                                    (info.param < 8 ? "" : "_large_text");
                         });

// The settings' names, drawn without a face of their own, read in Chinese and Japanese at the size
// of the other languages: their characters at least 27 pixels tall at 1920 x 1080 (the Japanese face
// once drew them 24 to 25 pixels tall against 28 to 29 in Chinese).
class ScreenCheck_CjkNames : public ScreenCheck, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenCheck_CjkNames, TheSettingsNamesAreAtLeast27PixelsTall) {
    ASSERT_NO_FATAL_FAILURE(Begin(GetParam(), 0, true));
    ASSERT_NO_FATAL_FAILURE(Goto(game::Settings));
    h->RunFrames(2);
    const Shot shot = Capture("settings");
    const std::map<int, std::vector<std::string>> names = {
        {2, {"显示", "分辨率", "语言", "文字大小", "存档", "音乐", "音效"}},
        {7, {"表示", "解像度", "言語", "文字サイズ", "セーブ", "音楽", "効果音"}}};
    for (const std::string& name : names.at(GetParam())) {
        int found = 0;
        for (const Text& t : shot.texts) {
            if (t.text != name) continue;
            ++found;
            EXPECT_GE(t.inkHeight, 27) << "\"" << name << "\" at " << Show(t.box);
        }
        EXPECT_GT(found, 0) << "\"" << name << "\" not drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(ChineseAndJapanese, ScreenCheck_CjkNames, ::testing::Values(2, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kLanguages[info.param]);
                         });

// The rule for shrunk labels on a label made too long for its button: the home menu's settings
// button labelled with a hint's sentence is shrunk to fit and named; with its own label it is not.
TEST_F(ScreenCheck, ALabelShrunkToFitItsButtonIsNamedWithItsScale) {
    ASSERT_NO_FATAL_FAILURE(Begin(0, 0, false));
    ASSERT_NO_FATAL_FAILURE(Goto(game::Home));
    h->RunFrames(2);
    EXPECT_EQ(ShrunkLabels(Capture("home")), std::vector<std::string>{});
    CInstance* settings = h->FirstInstance("B_Settings");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(h->SetInstanceVar(settings, "desc", *zv::Value("tr_hintchal1").raw()));
    h->RunFrames(1);
    const std::vector<std::string> shrunk = ShrunkLabels(Capture("home, a long label"));
    EXPECT_EQ(shrunk, std::vector<std::string>{"\"Level 2. Your deck is one eyeball; fifteen more and the Double "
                                               "vision passive wait in the arena.\" in B_Settings at 22 %"});
}

// A text's key: its first line, which names it when the rest (a run time, a record's mark) differs.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// At 16:10 and 4:3 the view starts a third of the extra rows above the room: the help panels and the
// end screens' texts move with the room, each at the same place over it as at 16:9.
TEST_F(ScreenCheck, HelpPanelsAndEndScreensKeepTheirPlaceOverTheRoomInEveryShape) {
    ASSERT_NO_FATAL_FAILURE(Begin(0, 0, false));
    ASSERT_NO_FATAL_FAILURE(StartRun());
    std::vector<std::vector<Shot>> byShape;
    for (int shape : {0, 1, 2}) {
        ASSERT_NO_FATAL_FAILURE(Goto(game::Settings));
        h->RunFrames(2);
        ASSERT_NO_FATAL_FAILURE(ChooseShape(shape));
        const size_t first = shots.size();
        // A run in its first round again, its lives back.
        GameSteps_SetGlobal("scoreobjectiveid", 1);
        GameSteps_SetGlobal("victory", 0);
        GameSteps_SetGlobal("Lives", 3);
        ASSERT_NO_FATAL_FAILURE(PastTheTutorial());
        ASSERT_NO_FATAL_FAILURE(ArenaHelp());
        // The same offers in every shape.
        zv::Value seed(7.0);
        RValue ignored{};
        h->RunScript("random_set_seed", h->FirstInstance("Cloud"), {*seed.raw()}, &ignored);
        FreeValue(&ignored);
        ASSERT_NO_FATAL_FAILURE(ShopHelp());
        ASSERT_NO_FATAL_FAILURE(RunEnds());
        // The boxes over the room: the view's top row is the room's row correctheightUI.
        for (size_t i = first; i < shots.size(); ++i)
            for (Text& t : shots[i].texts) {
                t.box.top += CameraY();
                t.box.bottom += CameraY();
            }
        byShape.emplace_back(shots.begin() + static_cast<std::ptrdiff_t>(first), shots.end());
    }
    // Each text named once in a state at 16:9 and in the other shape, at the same place.
    for (int shape : {1, 2})
        for (size_t i = 0; i < byShape[0].size() && i < byShape[shape].size(); ++i) {
            const Shot& wide = byShape[0][i];
            const Shot& other = byShape[shape][i];
            SCOPED_TRACE(wide.state + " at 1920 x " + std::to_string(kShapeHeights[shape]));
            auto once = [](const Shot& shot, const std::string& key) {
                const Text* found = nullptr;
                for (const Text& t : shot.texts) {
                    if (FirstLine(t.text) != key) continue;
                    if (found) return static_cast<const Text*>(nullptr);
                    found = &t;
                }
                return found;
            };
            int compared = 0;
            for (const Text& t : wide.texts) {
                if (Blank(t.text)) continue;
                const Text* a = once(wide, FirstLine(t.text));
                const Text* b = once(other, FirstLine(t.text));
                if (!a || !b) continue;
                ++compared;
                EXPECT_NEAR(b->box.left, a->box.left, kSlack) << "\"" << t.text << "\"";
                EXPECT_NEAR(b->box.top, a->box.top, kSlack)
                    << "\"" << t.text << "\" at " << Show(a->box) << " over the room at 16:9, "
                    << Show(b->box) << " here";
            }
            EXPECT_GT(compared, 0);
        }
    EXPECT_EQ(byShape[1].size(), byShape[0].size());
    EXPECT_EQ(byShape[2].size(), byShape[0].size());
}

}  // namespace

}  // namespace e2e_game_screen_check
