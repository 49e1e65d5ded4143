// obj_library_text: a few lines drawn through the text library each frame, the way the game draws
// its words: font tags, named and hexadecimal colours, a wrapped paragraph with a centred line, and
// animated effects.
#include "game/support/script_toolkit.h"
#include "game/testgame/testgame.h"
#include "textlib/support/library_script.h"
#include "textlib/support/names.h"
#include "textlib/textlib_functions.h"

using namespace testgame;
using namespace zv;
using zv::textlib::Invoke;

void zvl_Object_obj_library_text_Draw_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // vevizuri(kLibraryColours).draw(x, y);
    Invoke(Call(zvl_Script_vevizuri, kLibraryColours), textlib::v_draw, self.x(), self.y());
    Line(2);  // vevizuri(kLibraryFonts).draw(x, y + 18);
    Invoke(Call(zvl_Script_vevizuri, kLibraryFonts), textlib::v_draw, self.x(), self.y() + 18);
    Line(3);  // var paragraph = vevizuri(kLibraryParagraph);
    Value paragraph = Call(zvl_Script_vevizuri, kLibraryParagraph);
    Line(4);  // paragraph.wrap(kLibraryWrapWidth);
    Invoke(paragraph, textlib::v_wrap, kLibraryWrapWidth);
    Line(5);  // paragraph.draw(x, y + 36);
    Invoke(paragraph, textlib::v_draw, self.x(), self.y() + 36);
    Line(6);  // vevizuri(kLibraryEffects).draw(x, kLibraryEffectsY);
    Invoke(Call(zvl_Script_vevizuri, kLibraryEffects), textlib::v_draw, self.x(), kLibraryEffectsY);
}
