// What the passives, medals, fruits and animals code shares: the game's ids, the toolkit, and the
// few steps several of their handlers take alike.
#pragma once

#include <cstdint>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/shop/passives/passives_functions.h"
#include "game/support/script_toolkit.h"

namespace passives {

using zv::Value;

// Objects as object_index gives them: references.
inline Value ObjectRef(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}

// Seconds as steps of the game's speed.
Value Seconds(double seconds);

// Takes out the first entry of list equal to item; a list without it is left as it is.
void RemoveFirst(const Value& list, const Value& item);

// Grants a platform achievement unless the platform says it is granted already.
void GrantAchievement(const zv::Value& id);

// Earns a medal: a new one drops into the arena, then it enters the earned list and this run's list.
void EarnMedal(int32_t medal);

// Fills the passive shop's ObjectSpot instances from the shuffled offer list; the passive reroll
// repeats it after clearing the offers.
void PlaceOffers();

// Pre-Create of a passive: the parent's, then its text key.
void PassivePreCreate(const char* handler, CInstance* inSelf, CInstance* inOther, const zv::Value& key);

}  // namespace passives
