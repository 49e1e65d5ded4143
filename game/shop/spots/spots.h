// What the shop's spots and buttons share: the offer rule, the deck shuffled into the draw pile, the
// button labels.
#pragma once

#include <cstdint>

#include "runner/core/compiled/script_value.h"

namespace shop {

// The shelf: a piece standing above this line is on offer.
inline constexpr double kShelfBottom = 500;

// self is an offer: a piece on the shelf that is not the extra life (hearts are never rerolled or
// frozen).
bool IsOffer();

// deck shuffled into the draw pile (written over its first entries) and the played list emptied.
void ShuffleDeckIntoPile();

// "glyph" + Text(desc) drawn centred (or from the left) in the button, fitted to it.
void DrawButtonLabel(const zv::Value& label, bool leftAligned);

// " ([c_gold]3[c_white][coinsprite])" while the player can pay, the red form while not.
zv::Value PriceTag(const zv::Value& price);

// The click's refusal.
void PlayRefusal();

// In the shop room: the deck's pieces (those below the offers' shelf) drawn and bodied smaller, all
// alike, when their own sizes would heap over the deck shelf's posts; back to full size when they fit.
void FitDeckOnShelf();

}  // namespace shop
