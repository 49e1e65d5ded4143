// Ogg Vorbis encoding of synthesised sounds for the zvpack command. Kept out of the builder library:
// the encoder's symbols clash with the runner's integer decoder, so it may only live in a process
// that does not also decode.
#pragma once

#include <cstdint>
#include <vector>

// Interleaved 16-bit samples to an Ogg Vorbis file image (variable bit rate, quality 0.4).
bool Zvpack_EncodeOggVorbis(const std::vector<int16_t>& samples, int32_t rate, int32_t channels,
                            std::vector<uint8_t>* out);
