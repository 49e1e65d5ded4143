// What the settings room's buttons, its labels and the codex pages share.
#pragma once

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/settings/settings_functions.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

namespace settings {

// The script family's suffix of a source body font ("B" + family + size): "" for the Latin
// languages, "_Chinese" for 2, "_Russian" for 3, "_JP" for 7.
const zv::Value& BodyFamily(const zv::Value& locale);

// "B" and "NB" become copies of the cell of the size (0 small, 1 medium, 2 big) and the family;
// a size outside them leaves both as they are.
void BindBodyFonts(const zv::Value& size, const zv::Value& family);

// The seven display fonts become copies of their sources with the suffix ("_ref", "_Chinese"...).
void BindDisplayFonts(const zv::Value& suffix);

// The font of text that names none (the buttons' labels): the Japanese face in Japanese, the
// library's fallback face otherwise.
void BindDefaultFont(const zv::Value& locale);

// text's element drawn with its top-left corner at (x, y - global.correctheightUI).
void DrawInterfaceText(const zv::Value& text, const zv::Value& x, const zv::Value& y);

// The translation of a volume as a whole percentage in the mid font: "[MidFont]50".
zv::Value VolumeText(const zv::Value& volume);

// A codex card's text: its heading over its explanation. The explanations' line breaks are placed for
// a tooltip's family line, 400 wide, whose title shares the first line: the card gives its heading a
// line of its own, so a leading break is dropped, and a page's header card (oneLine), as wide as the
// page, takes its explanation on one line (the languages that place such breaks write without spaces).
zv::Value CardText(const zv::Value& heading, const zv::Value& explanation, bool oneLine);

// A codex card's text as the card lays it out in its box (width x height, its left padding given, 10
// on the other sides). Chinese and Japanese lines may end between any two glyphs, so their
// explanations carry placed breaks between words; a card far wider than the tooltips they were placed
// for joins them into the lines that give the text its largest size in the box, and ends lines nowhere
// else.
zv::Value CardLayoutText(const zv::Value& heading, const zv::Value& explanation, int32_t leftPadding,
                         int32_t width, int32_t height);

// A codex card's element: the text padded and fitted to the card's box.
zv::Value CardElement(const zv::Value& text, int32_t leftPadding, int32_t width, int32_t height);

}  // namespace settings
