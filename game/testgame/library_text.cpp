// obj_library_text: a few lines drawn through the text library each frame, the way the game draws
// its words: font tags, named and hexadecimal colours, a wrapped paragraph with a centred line,
// animated effects, a sprite in line with the text and an MSDF line with a border and a shadow.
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
    Invoke(Call(zvl_Script_vevizuri, kLibraryColours.value()), textlib::v_draw, self.x(), self.y());
    Line(2);  // vevizuri(kLibraryFonts).draw(x, y + 18);
    Invoke(Call(zvl_Script_vevizuri, kLibraryFonts.value()), textlib::v_draw, self.x(), self.y() + 18);
    Line(3);  // var paragraph = vevizuri(kLibraryParagraph);
    Value paragraph = Call(zvl_Script_vevizuri, kLibraryParagraph.value());
    Line(4);  // paragraph.wrap(kLibraryWrapWidth);
    Invoke(paragraph, textlib::v_wrap, kLibraryWrapWidth);
    Line(5);  // paragraph.draw(x, y + 36);
    Invoke(paragraph, textlib::v_draw, self.x(), self.y() + 36);
    Line(6);  // vevizuri(kLibraryEffects).draw(x, kLibraryEffectsY);
    Invoke(Call(zvl_Script_vevizuri, kLibraryEffects.value()), textlib::v_draw, self.x(), kLibraryEffectsY);
    Line(7);  // vevizuri(kLibrarySprite).draw(kLibraryRightX, kLibrarySpriteY);
    Invoke(Call(zvl_Script_vevizuri, kLibrarySprite.value()), textlib::v_draw, kLibraryRightX,
           kLibrarySpriteY);
    Line(8);  // var msdf = vevizuri(kLibraryMsdf);
    Value msdf = Call(zvl_Script_vevizuri, kLibraryMsdf.value());
    Line(9);  // msdf.msdf_border(kMsdfBorderColour, kMsdfBorderThickness);
    Invoke(msdf, textlib::v_msdf_border, kMsdfBorderColour, kMsdfBorderThickness);
    Line(10);  // msdf.msdf_shadow(kMsdfShadowColour, kMsdfShadowAlpha, kMsdfShadowOffset, kMsdfShadowOffset);
    Invoke(msdf, textlib::v_msdf_shadow, kMsdfShadowColour, kMsdfShadowAlpha, kMsdfShadowOffset,
           kMsdfShadowOffset);
    Line(11);  // msdf.draw(kLibraryRightX, kLibraryMsdfY);
    Invoke(msdf, textlib::v_draw, kLibraryRightX, kLibraryMsdfY);
}
