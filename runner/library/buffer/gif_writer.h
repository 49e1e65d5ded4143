// Animated GIF files recorded from surfaces: each animation encodes into a grow buffer, frames take
// a fixed 256-colour palette or one learnt per frame by a neural-net quantiser.
#pragma once

#include <cstdint>
#include <vector>

// The colour quantiser: 256 neurons, three reserved (black, white, the first pixel sampled).
class NeuQuant {
  public:
    // Pixels hold red in bits 0-7, green 8-15, blue 16-23.
    void Learn(const uint32_t* pixels, int32_t count);
    // The sorted position (the colour-map entry) nearest to a colour.
    int32_t Search(int32_t b, int32_t g, int32_t r) const;
    // Entry k of the colour map: red, green, blue.
    void Colour(int32_t k, uint8_t rgb[3]) const;

  private:
    int32_t Contest(double b, double g, double r);
    void BuildIndex();

    double network_[256][3] = {};  // blue, green, red
    int32_t sorted_[256][4] = {};  // blue, green, red, original number
    double freq_[256] = {};
    double bias_[256] = {};
    int32_t netindex_[256] = {};
};

// Fixed-palette index of a colour.
int32_t Gif_FixedIndex(int32_t r, int32_t g, int32_t b);

void Gif_RegisterBuiltins();
// Closes every open animation and frees its buffer (game end and restart).
void Gif_FreeAll();
