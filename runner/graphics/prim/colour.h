// Colour helpers beyond the draw colour: hue, saturation and value, channel products, and colours
// kept as byte triples. Colours are 0xBBGGRR, red in the low byte.
#pragma once

#include <cstdint>

struct ColourHSV {
    float hue, saturation, value;  // each 0 to 255
};
ColourHSV Colour_ToHSV(uint32_t colour);
ColourHSV Colour_ClampHSV(float hue, float saturation, float value);
uint32_t Colour_FromHSV(const ColourHSV& hsv);
uint32_t Colour_Multiply(uint32_t a, uint32_t b);
void Colour_StoreBytes(uint8_t* triple, uint8_t first, uint8_t second, uint8_t third);
uint32_t Colour_LoadBytes(const uint8_t* triple);

// Direct entries of compiled scripts.
int32_t KKC_ColourGetRed(int32_t colour);
int32_t KKC_ColourGetGreen(int32_t colour);
int32_t KKC_ColourGetBlue(int32_t colour);
int32_t KKC_MakeColourRGB(int32_t red, int32_t green, int32_t blue);

void Colour_RegisterBuiltins();
