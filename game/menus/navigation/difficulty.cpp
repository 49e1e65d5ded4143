// The run set-up's selectors: the difficulty level and the objective setting, each with a lowering
// and a raising arrow and its name, the selector's caption and the level's description with the
// player's records at it.
#include "game/manager/aside_style.h"
#include "game/menus/navigation/navigation.h"

using namespace zv;
using namespace navigation;
using namespace std::literals;

namespace {

constexpr int kTopLevel = 6;
constexpr int kTopObjective = 2;
// Pixels from the objective's name's middle up to where the level description must end: half the
// name's line and a gap.
constexpr int kObjectiveNameClearance = 30;

enum class Arrow { RaiseLevel, RaiseObjective, LowerLevel, LowerObjective };

bool Raises(Arrow a) {
    return a == Arrow::RaiseLevel || a == Arrow::RaiseObjective;
}

const CompiledNameEntry& Setting(Arrow a) {
    return a == Arrow::RaiseLevel || a == Arrow::LowerLevel ? g_VAR_difficulty : g_VAR_diffobjective;
}

// Whether the arrow can move its setting: never past its end, and the level never above the highest
// unlocked one.
bool CanMove(Arrow a) {
    const Value v = global[Setting(a)];
    switch (a) {
        case Arrow::RaiseLevel: {
            const Value unlocked = global[g_VAR_difficultyunlocked];
            return Below(v, kTopLevel) && IsNumber(unlocked) && Below(v, unlocked.Real());
        }
        case Arrow::RaiseObjective:
            return Below(v, kTopObjective);
        case Arrow::LowerLevel:
            return Above(v, -1);
        case Arrow::LowerObjective:
            return Above(v, 0);
    }
    return false;
}

// The lowering arrow's other test: its setting stands at its lower end (an undefined one does not).
bool AtLowerEnd(Arrow a) {
    const Value v = global[Setting(a)];
    if (!IsNumber(v)) return false;
    return a == Arrow::LowerLevel ? v.Real() <= -1 : v.Real() == 0;
}

// After a challenge the after-run room offers no choice of the next run's settings.
void RemoveAfterChallenge() {
    Line(10);  // if (room == Recap && global.id_challenge > 0) instance_destroy();
    if (InRoom(game::Recap) && Above(global[g_VAR_id_challenge], 0)) Call(f_instance_destroy);
}

void ArrowPreCreate(Arrow a) {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // desc = "?" (raising) or "" (lowering): no label shows
    self[g_VAR_desc] = Raises(a) ? "?"_k : ""_k;
}

void ArrowCreate() {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    RemoveAfterChallenge();
}

void ArrowClick(Arrow a) {
    Line(1);  // event_inherited();
    Call(f_event_inherited);
    Line(2);  // if (can move) value += 1 or -= 1;
    if (CanMove(a)) global[Setting(a)] += Raises(a) ? 1 : -1;
}

void ArrowDrawGui(Arrow a) {
    const Value shown = AssetRef(REFTYPE_SPRITE, Raises(a) ? game::spr_arrow_right : game::spr_arrow_left);
    if (Raises(a)) {
        Line(1);  // if (can move) { event_inherited(); sprite_index = arrow; } else sprite_index = -1;
        if (CanMove(a)) {
            Call(f_event_inherited);
            self.sprite_index() = shown;
        } else {
            self.sprite_index() = kNoSprite;
        }
        Line(2);  // image_index = 0;
        self.image_index() = 0;
        return;
    }
    Line(1);  // if (at the lower end) { sprite_index = -1; image_index = 0; }
    if (AtLowerEnd(a)) {
        self.sprite_index() = kNoSprite;
        self.image_index() = 0;
    }
    Line(2);  // if (can move) { sprite_index = arrow; image_index = 0; event_inherited(); }
    if (CanMove(a)) {
        self.sprite_index() = shown;
        self.image_index() = 0;
        Call(f_event_inherited);
    }
}

// A translated text as an element, drawn at the instance's place in the GUI layer.
void DrawText(const Value& text, int32_t halign, int32_t valign, bool aligned) {
    const Value e = Call(zvl_Script_vevizuri, text, Value::Undefined());
    if (aligned) Invoke(e, textlib::v_align, halign, valign);
    Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}

}  // namespace

#define ZV_ARROW_HANDLERS(object, arrow)                                                             \
    void zvl_Object_##object##_PreCreate_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) { \
        Script script(__func__, inSelf, inOther);                                                    \
        ArrowPreCreate(arrow);                                                                       \
    }                                                                                                \
    void zvl_Object_##object##_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {    \
        Script script(__func__, inSelf, inOther);                                                    \
        ArrowCreate();                                                                               \
    }                                                                                                \
    void zvl_Object_##object##_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {      \
        Script script(__func__, inSelf, inOther);                                                    \
        ArrowStep();                                                                                 \
    }                                                                                                \
    void zvl_Object_##object##_Other_10(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {    \
        Script script(__func__, inSelf, inOther);                                                    \
        ArrowClick(arrow);                                                                           \
    }                                                                                                \
    void zvl_Object_##object##_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {     \
        Script script(__func__, inSelf, inOther);                                                    \
        ArrowDrawGui(arrow);                                                                         \
    }

ZV_ARROW_HANDLERS(B_IncreaseDifficulty, Arrow::RaiseLevel)
ZV_ARROW_HANDLERS(B_IncreaseDiffObj, Arrow::RaiseObjective)
ZV_ARROW_HANDLERS(B_DecreaseDifficulty, Arrow::LowerLevel)
ZV_ARROW_HANDLERS(B_DecreaseDiffObj, Arrow::LowerObjective)
#undef ZV_ARROW_HANDLERS

void zvl_Object_UI_Difficulty_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    RemoveAfterChallenge();
}

void zvl_Object_UI_Difficulty_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // vevizuri(Text("tr_diff" + string(global.difficulty))).align(1, 1).draw(x, y - cUI);
    DrawText(Call(zvl_Script_Text, "tr_diff"_k + Call(f_string, global[g_VAR_difficulty])), fa_center,
             fa_middle, true);
}

void zvl_Object_UI_DifficultyLabel_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    RemoveAfterChallenge();
}

void zvl_Object_UI_DifficultyLabel_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // vevizuri(Text("tr_difflabel")).draw(x, y - cUI);
    DrawText(Call(zvl_Script_Text, "tr_difflabel"_k), 0, 0, false);
}

void zvl_Object_UI_DifficultyObjective_Create_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    RemoveAfterChallenge();
}

void zvl_Object_UI_DifficultyObjective_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // vevizuri(Text("tr_diffobjnb" + string(global.diffobjective))).align(1, 1).draw(x, y - cUI);
    DrawText(Call(zvl_Script_Text, "tr_diffobjnb"_k + Call(f_string, global[g_VAR_diffobjective])), fa_center,
             fa_middle, true);
}

void zvl_Object_UI_DifficultyDesc_Draw_64(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    const Value level = global[g_VAR_difficulty];
    const Value number = Call(f_string, level);
    Value s;
    Line(1);  // var s = difficulty != -1 ? string(Text("tr_diffdesc" + level)) : Text("tr_diffdesctuto");
    if (level != -1)
        s = Call(f_string, Call(zvl_Script_Text, "tr_diffdesc"_k + number));
    else
        s = Call(zvl_Script_Text, "tr_diffdesctuto"_k);
    Line(2);  // s += "\n[NB][slant][c_gray]";
    s = s + "\n[NB]"_k + manager::AsideStyle();
    Line(3);  // the level's best score and wins, each when above 0
    AppendRecordLines(s, RecordMember("highscore"s + number.Text()), RecordMember("victory"s + number.Text()));
    Line(4);  // vevizuri(s).align(1, 0).draw(x, y - cUI);
    const Value e = Call(zvl_Script_vevizuri, s, Value::Undefined());
    Invoke(e, textlib::v_align, fa_center, fa_top);
    // With large text the records can reach the objective's name under them (Japanese lines are the
    // tallest): the whole text shrinks to end above it.
    const Value objective = Call(f_instance_find, Value(game::UI_DifficultyObjective), 0);
    if (objective != noone) {
        const Value room = Of(objective).y() - self.y() - kObjectiveNameClearance;
        if (room > 0) Invoke(e, textlib::v_scale_to_box, 0, room);
    }
    Invoke(e, textlib::v_draw, self.x(), self.y() - global[g_VAR_correctheightUI]);
}
