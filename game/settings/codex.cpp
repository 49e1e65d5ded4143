// The codex: seven pages, each a room at the end of the room order, opened from the arena and the
// shops and paged with wrap-around; each page's header cards introduce what it lists.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/manager/aside_style.h"
#include "game/manager/gui_frame.h"
#include "game/settings/settings.h"

using namespace zv;

namespace {

constexpr int32_t kCardColour = 5046335;
constexpr int32_t kLabelMargin = 20;
constexpr int32_t kTutorialCodexStep = 12;
constexpr int32_t kCardPadding = 10;  // a card's padding but on its left

Value RoomRef(int32_t room) {
    return AssetRef(REFTYPE_ROOM, room);
}

bool InArena() {
    return Room() == game::Arena;
}

void PreCreate(const Value& label) {
    Call(f_event_inherited);
    self[g_VAR_desc] = label;
}

}  // namespace

namespace {

// A card's explanation: on one line, or with its own breaks but a leading one.
std::string CardBody(const Value& explanation, bool oneLine) {
    std::string body = Call(zvl_Script_Text, explanation).Text();
    if (oneLine)
        std::erase(body, '\n');
    else if (body.starts_with('\n'))
        body.erase(0, 1);
    return body;
}

Value CardHeadingOver(const Value& heading, const std::string& body) {
    return "[BigFont]"_k + Call(zvl_Script_Text, heading) + "\n[MidFont]"_k + body;
}

}  // namespace

Value settings::CardText(const Value& heading, const Value& explanation, bool oneLine) {
    return CardHeadingOver(heading, CardBody(explanation, oneLine));
}

Value settings::CardElement(const Value& text, int32_t leftPadding, int32_t width, int32_t height) {
    const Value element = Call(zvl_Script_vevizuri, text, Value());
    Invoke(element, textlib::v_padding, leftPadding, kCardPadding, kCardPadding, kCardPadding);
    Invoke(element, textlib::v_fit_to_box, width, height);
    return element;
}

namespace {

size_t Glyphs(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The explanation's pieces joined, in their order, into lines of at most `most` glyphs (a longer piece
// stands alone).
std::vector<std::string> Packed(const std::vector<std::string>& pieces, size_t most) {
    std::vector<std::string> lines;
    for (const std::string& piece : pieces) {
        if (!lines.empty() && Glyphs(lines.back()) + Glyphs(piece) <= most)
            lines.back() += piece;
        else
            lines.push_back(piece);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace

Value settings::CardLayoutText(const Value& heading, const Value& explanation, int32_t leftPadding,
                               int32_t width, int32_t height) {
    const Value plain = CardText(heading, explanation, false);
    const Value locale = global[g_VAR_locale];
    if (!(locale == manager::kLocaleChinese || locale == manager::kLocaleJapanese)) return plain;
    // One card's choice is the same every frame until the language, the text size or the box changes.
    static std::map<std::string, std::string> chosen;
    const std::string key = plain.Text() + '|' + Call(f_string, global[g_VAR_fontsize]).Text() + '|' +
                            std::to_string(leftPadding) + ',' + std::to_string(width) + ',' +
                            std::to_string(height);
    if (const auto found = chosen.find(key); found != chosen.end()) return Value(found->second);

    const std::string body = CardBody(explanation, false);
    std::vector<std::string> pieces;
    for (size_t at = 0; at <= body.size();) {
        const size_t end = std::min(body.find('\n', at), body.size());
        pieces.push_back(body.substr(at, end - at));
        at = end + 1;
    }
    // Each way of joining the pieces, by the longest line it allows, with the size its natural extent
    // leaves it in the box; the largest first.
    struct Candidate {
        Value text;
        size_t lines;
        double scale;
    };
    std::vector<Candidate> candidates;
    size_t longest = 0, all = 0;
    for (const std::string& piece : pieces) {
        longest = std::max(longest, Glyphs(piece));
        all += Glyphs(piece);
    }
    for (size_t most = longest; most <= all; ++most) {
        const std::vector<std::string> lines = Packed(pieces, most);
        if (!candidates.empty() && candidates.back().lines == lines.size() + 1) continue;
        const Value text = CardHeadingOver(heading, Joined(lines));
        const Value element = Call(zvl_Script_vevizuri, text, Value());
        Invoke(element, textlib::v_padding, leftPadding, kCardPadding, kCardPadding, kCardPadding);
        const double w = Invoke(element, textlib::v_get_width).Real();
        const double h = Invoke(element, textlib::v_get_height).Real();
        const double scale = std::min({1.0, w > 0 ? width / w : 1.0, h > 0 ? height / h : 1.0});
        candidates.push_back({text, lines.size() + 1, scale});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.scale > b.scale; });
    // The first whose lines the fitted card keeps as they are: the library wraps none of them.
    Value result = plain;
    for (const Candidate& candidate : candidates) {
        const Value element = CardElement(candidate.text, leftPadding, width, height);
        if (Invoke(element, textlib::v_get_line_count).Real() == static_cast<double>(candidate.lines)) {
            result = candidate.text;
            break;
        }
    }
    chosen.emplace(key, result.Text());
    return result;
}

namespace {

// A header card: heading over explanation in a half-transparent box of a fixed size.
void CardDraw(const Value& heading, const Value& explanation, int32_t leftPadding, int32_t width,
              int32_t height, bool oneLine) {
    Line(1);
    Call(f_draw_set_alpha, 0.5);
    Line(2);
    const Value text = oneLine ? settings::CardText(heading, explanation, true)
                               : settings::CardLayoutText(heading, explanation, leftPadding, width, height);
    Line(3);
    const Value element = settings::CardElement(text, leftPadding, width, height);
    Line(5);
    Call(f_draw_set_colour, kCardColour);
    Line(6);
    const Value y = self.y() - global[g_VAR_correctheightUI];
    const Value box = Invoke(element, textlib::v_get_bbox, self.x(), y);
    Line(7);  // the box's size is fixed, whatever the text's
    const Value left = box[textlib::v_left];
    const Value top = box[textlib::v_top];
    Call(f_draw_roundrect, left, top, left + width, top + height, false);
    Line(8);
    Invoke(element, textlib::v_draw, self.x(), y);
    Line(9);
    Call(f_draw_set_alpha, 1);
}

void PageStep(int32_t target) {
    Line(1);  // the page shown: marked, and neither hovered nor clicked
    if (Room() == target) {
        self.sprite_index() = AssetRef(REFTYPE_SPRITE, game::spr_button_selected);
        return;
    }
    Line(2);
    Call(f_event_inherited);
}

void PageClick(int32_t target) {
    Line(1);
    Call(f_event_inherited);
    Line(2);
    if (!(Room() == target)) Call(f_room_goto, RoomRef(target));
}

}  // namespace

void zvl_Object_B_Wiki_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_wiki"_k);
}

void zvl_Object_B_Wiki_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // hidden in the arena early in the tutorial; the dropper shows it again later
    if (InArena() && global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] < kTutorialCodexStep) {
        With(game::B_Wiki, [&] { self.visible() = false; });
        Call(f_instance_deactivate_object, game::B_Wiki);
    }
}

void zvl_Object_B_Wiki_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // inert in the arena while the interface is hidden
    if (!(global[g_VAR_visibilily_ui] == true || !InArena())) return;
    Line(2);  // a shop keeps its offers while the codex is open
    if (Room() == game::Shop || Room() == game::PassiveShop) builtin.room_persistent() = true;
    Line(3);
    if (global[g_VAR_difficulty] == -1 && global[g_VAR_tutorialstep] == kTutorialCodexStep)
        global[g_VAR_tutorialstep] = kTutorialCodexStep + 1;
    Line(4);
    Call(f_room_goto, RoomRef(game::Unlocks));
    Line(5);
    Call(f_event_inherited);
}

void zvl_Object_B_Wiki_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // the face4 prompt, then the label
    self[g_VAR__text] =
        Call(zvl_Script_vevizuri,
             Call(zvl_Script_ShowControllerInput, global[g_VAR_controllertype], "face4"_k, true) +
                 Call(zvl_Script_Text, self[g_VAR_desc]),
             Value());
    Line(2);
    Invoke(self[g_VAR__text], textlib::v_align, fa_center, fa_middle);
    Invoke(self[g_VAR__text], textlib::v_blend, c_white, 1);
    Invoke(self[g_VAR__text], textlib::v_scale, 1);
    Invoke(self[g_VAR__text], textlib::v_scale_to_box, self.sprite_width() - kLabelMargin,
           self.sprite_height());
    const bool shown = global[g_VAR_visibilily_ui] == true || !InArena();
    Line(3);
    if (!shown) self.image_alpha() = 0;
    Line(4);
    if (shown) self.image_alpha() = 1;
    Line(5);  // the frame, with the interface, under its label
    if (shown) manager::DrawSelfOnGui();
    Line(6);
    if (shown) Invoke(self[g_VAR__text], textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

void zvl_Object_B_Wiki_Draw_0(CInstance*, CInstance*, CCode*, RValue*) {
    // Nothing in the room: the frame is drawn with the interface.
}

void zvl_Object_B_WikiHome_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_wiki"_k);
}

void zvl_Object_B_WikiHome_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    Call(f_room_goto, RoomRef(game::Unlocks));
}

void zvl_Object_B_NextWiki_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_next"_k);
}

void zvl_Object_B_NextWiki_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // the last page wraps to the first
    if (!(Room() == game::Unlocks_Child_5))
        Call(f_room_goto_next);
    else
        Call(f_room_goto, RoomRef(game::Unlocks));
}

void zvl_Object_B_PreviousWiki_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    PreCreate("tr_b_previous"_k);
}

void zvl_Object_B_PreviousWiki_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);  // the first page wraps to the last
    if (!(Room() == game::Unlocks))
        Call(f_room_goto_previous);
    else
        Call(f_room_goto, RoomRef(game::Unlocks_Child_5));
}

#define ZV_SETTINGS_PAGE_BUTTON(n, room, key)                                                             \
    void zvl_Object_B_Page##n##Wiki_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                         \
        Line(1);                                                                                          \
        PreCreate(key);                                                                                   \
    }                                                                                                     \
    void zvl_Object_B_Page##n##Wiki_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {      \
        Script script(__func__, inSelf, inOther);                                                         \
        PageStep(room);                                                                                   \
    }                                                                                                     \
    void zvl_Object_B_Page##n##Wiki_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {    \
        Script script(__func__, inSelf, inOther);                                                         \
        PageClick(room);                                                                                  \
    }

ZV_SETTINGS_PAGE_BUTTON(1, game::Unlocks, "tr_codex_page1"_k)
ZV_SETTINGS_PAGE_BUTTON(2, game::Unlocks_Child_0, "tr_codex_page2"_k)
ZV_SETTINGS_PAGE_BUTTON(3, game::Unlocks_Child_1, "tr_codex_page3"_k)
ZV_SETTINGS_PAGE_BUTTON(4, game::Unlocks_Child_2, "tr_codex_page4"_k)
ZV_SETTINGS_PAGE_BUTTON(5, game::Unlocks_Child_3, "tr_codex_page5"_k)
ZV_SETTINGS_PAGE_BUTTON(6, game::Unlocks_Child_4, "tr_codex_page6"_k)
ZV_SETTINGS_PAGE_BUTTON(7, game::Unlocks_Child_5, "tr_codex_page7"_k)

void zvl_Object_UI_Family_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    Call(f_event_inherited);
    Line(2);
    self[g_VAR_namefamily] = "tr_celestials"_k;
}

void zvl_Object_UI_Family_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    CardDraw(self[g_VAR_namefamily] + "2"_k, self[g_VAR_namefamily], 20, 608, 250, false);
}

void zvl_Object_UI_Medals_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    CardDraw("tr_medalsfamily2"_k, "tr_medalsfamily"_k, 30, 1280, 200, true);
}

void zvl_Object_UI_PassiveCodex_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    CardDraw("tr_passive2"_k, "tr_passive"_k, 30, 1280, 125, true);
}

// The family cards' per-instance code in the codex rooms.
#define ZV_SETTINGS_FAMILY_CARD(room, n, key)                                                          \
    void zvl_RoomCC_##room##_##n##_PreCreate(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                      \
        Line(1);                                                                                       \
        self[g_VAR_namefamily] = key;                                                                  \
    }

ZV_SETTINGS_FAMILY_CARD(Unlocks, 0, "tr_animals"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks, 1, "tr_fruits"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_0, 0, "tr_sportballs"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_0, 1, "tr_discoballs"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_1, 0, "tr_celestials"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_1, 1, "tr_storage"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_4, 0, "tr_strangeletters"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_4, 1, "tr_transportation"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_5, 0, "tr_malus"_k)
ZV_SETTINGS_FAMILY_CARD(Unlocks_Child_5, 1, "tr_other"_k)
