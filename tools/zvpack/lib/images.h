// Images as the data file carries them: the engine's compact image format ("fioq", and "2zoq" for
// its bzip2-packed form), written from 8-bit RGBA pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes width x height RGBA pixels (rows top to bottom; width and height 1 to 65535). packed wraps
// the whole plain image, header included, in bzip2. Empty on bad input.
std::vector<uint8_t> Zvpack_EncodeQoif(const void* pixels, int32_t width, int32_t height, bool packed);

// Reads a PNG file as 8-bit RGBA pixels (rows top to bottom); false with the reason when it cannot.
bool Zvpack_ReadPng(const std::string& path, std::vector<uint8_t>* rgba, int32_t* width, int32_t* height,
                    std::string* error);
