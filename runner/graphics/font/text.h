// Plain text with the current font: the text state (font, alignments), splitting a UTF-8 string into
// lines (at line breaks, and at word boundaries within a width), and the cores behind the text
// drawing and measuring built-ins.
#pragma once

#include <cstdint>

class CFontZV;
struct FontEffectParams;

struct TextLine {
    TextLine* next = nullptr;
    int32_t* text = nullptr;  // into the list's buffer, ended by a 0
    // Set by the block layout only.
    float xOffset = 0;     // alignment inside the block
    float y = 0;           // top inside the block
    float spaceExtra = 0;  // added after every space of a justified line
    float width = 0;
    bool last = false;  // last line of its paragraph
    int32_t wordCount = 0;
};

struct TextLineList {
    TextLine* head = nullptr;
    TextLine* tail = nullptr;
    int32_t count = 0;
    int32_t* buffer = nullptr;
};

// The code points of a UTF-8 text, zero-terminated, in a malloc'd block the caller frees; *n is
// their count.
int32_t* Text_DecodeUtf8(const char* text, int32_t* n);
void Text_SelectFont();
CFontZV* Text_CurrentFont();
void Text_SetFont(int32_t index);
int32_t Text_GetFont();
void Text_SetHAlign(int32_t value);
int32_t Text_GetHAlign();
void Text_SetVAlign(int32_t value);
int32_t Text_GetVAlign();
void Text_Reset();
void Text_Shutdown();

bool Text_IsBreakSpace(int32_t c);
void Text_SplitLines(const char* text, int32_t width, TextLineList* list);
void Text_FreeLines(TextLineList* list);

void Text_Draw(float x, float y, const char* text, int32_t sep, int32_t width);
void Text_DrawColour(float x, float y, const char* text, int32_t sep, int32_t width, uint32_t c1, uint32_t c2,
                     uint32_t c3, uint32_t c4, float alpha);
void Text_DrawTransformed(float x, float y, const char* text, int32_t sep, int32_t width, float xs, float ys,
                          float angle);
void Text_DrawTransformedColour(float x, float y, const char* text, int32_t sep, int32_t width, float xs,
                                float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                float alpha);
int32_t Text_GetHeight(const char* text, int32_t sep, int32_t width);

// A text block with the current font: paragraphs at line breaks, wrapped at the frame width when
// asked, aligned by the low byte of `alignment` (1 centre, 2 right, 3 justify) and, with wrapping,
// vertically by bits 8 and up (1 middle, 2 bottom).
void Text_LayoutBlock(const char* text, TextLineList* list, int32_t frameWidth, int32_t frameHeight,
                      int32_t alignment, bool wrap, float letterSpacing, float lineSpacing,
                      float paragraphSpacing, float* widest, float* height);
// Draws a laid-out block in the draw colour and alpha; params null: the font's own effects.
void Text_DrawBlock(float x, float y, TextLineList* list, float letterSpacing, float, float,
                    const FontEffectParams* params, bool baseline);
int32_t Text_GetWidth(const char* text, int32_t sep, int32_t width);

// The draw colour and alpha text is drawn in. The draw state has no accessor of its own yet: these
// read where it lives today (the start-up options' draw colour, the quads' alpha hook).
uint32_t Text_DrawColourNow();
float Text_DrawAlphaNow();
