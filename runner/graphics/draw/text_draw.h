// Text elements of layers: a block of text laid out in its frame and, when it wraps and still does
// not fit, clipped to the frame through the stencil buffer. Clips nest: each level marks its frame
// with its own stencil value.
#pragma once

#include <cstdint>

struct RoomDrawRect;
struct RoomDrawLayer;
struct RoomDrawElement;

// The nine render states a clip level sets (stencil reference, enable, function and pass
// operation, colour-write mask, depth write, alpha test, reference and function); a value of
// kTextClipUnset leaves its state alone.
struct FontEffectParams;

constexpr uint32_t kTextClipUnset = 0xCAFEBABE;
constexpr int kTextClipStateCount = 9;
struct TextClipLevel {
    uint32_t values[kTextClipStateCount];
    TextClipLevel* next = nullptr;
};
void TextClipLevel_Apply(const TextClipLevel* level);

// Draws text at (0, 0) of the current world transform with the given font, colour and alpha (the
// current ones are put back after), clipped to (0, 0, frameW, frameH) when wrapped text overflows
// the frame by more than 2 pixels. With baseline each line stands on its baseline (sequence text);
// effects, when given, stand for the font's own effect settings.
void Text_DrawInFrame(const char* text, int32_t font, uint32_t colour, float alpha, float frameW,
                      float frameH, int32_t alignment, bool wrap, float charSpacing, float lineSpacing,
                      float paragraphSpacing, bool baseline = false, const FontEffectParams* effects = nullptr);
void Layer_DrawText(const RoomDrawRect& view, const RoomDrawLayer& layer, const RoomDrawElement& element);
