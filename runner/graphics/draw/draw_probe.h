// A test's view of the texts a frame draws: where each lands on the game's screen and, on a real
// device, how its ink stands out from what lies under it. Nothing is measured unless a probe is
// installed, so a game pays nothing for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DrawProbeText {
    std::string text;  // as written, markup included
    // The box on the game's screen, in application-surface pixels (GUI drawing is mapped back
    // through the window's letterbox).
    float left = 0, top = 0, right = 0, bottom = 0;
    // Drawn to the application surface or to the window, not to a surface of the game's own.
    bool onScreen = false;
    // Pixels the text changed; -1 when pixels are not read.
    int32_t inkPixels = -1;
    // The median contrast ratio (1 to 21) between the text's strongest ink and what was under it.
    double contrast = 0;
    // The height of its letters as drawn, in application-surface pixels, -1 when pixels are not
    // read: the band of rows most letters of a line fill (the small letters of Latin and Cyrillic),
    // and the tallest run of rows with ink (the whole glyph of Chinese and Japanese, which fill
    // their rows unevenly).
    double letterHeight = -1, inkHeight = -1;
    // Drawn by a typist that has not typed it all yet.
    bool typing = false;
    // The scale its letters are drawn at against their font's size (a text shrunk to fit a box draws
    // them below 1); 1 for the runner's own text drawing.
    double letterScale = 1;
    // Drawn by the scripts' plain text drawing (draw_text and its kin) rather than laid out.
    bool plain = false;
};
using DrawProbe_TextSeen = void (*)(const DrawProbeText& text, void* user);

// Installs the probe (one at a time); readPixels reads the target around each text, which needs
// the real device.
void DrawProbe_Install(DrawProbe_TextSeen seen, void* user, bool readPixels);
void DrawProbe_Remove();
bool DrawProbe_Active();
// Around one text's drawing; the box is in the coordinates the current world transform maps.
// letterScale: the scale the text's own layout draws its letters at.
void DrawProbe_TextBegin(float left, float top, float right, float bottom, double letterScale = 1);
void DrawProbe_TextEnd(const std::string& text, bool typing = false, bool plain = false);

// The instances whose Draw event (or sprite) the room drew since the probe was installed, so that a
// test knows what lies among the texts.
void DrawProbe_InstanceDrawn(const void* instance);
const std::vector<const void*>& DrawProbe_Instances();

// The contrast ratio of two sRGB colours (0xRRGGBB), 1 to 21.
double DrawProbe_Contrast(uint32_t a, uint32_t b);
