// What the runs code shares: the game's asset ids, the toolkit, and the text library's helpers for a
// script file's global binding and the built-in variables of the room and the clock.
#pragma once

#include <cstdint>
#include <vector>

#include "content_ids/game.h"
#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/rules/runs/runs_handlers.h"
#include "game/support/script_toolkit.h"
#include "textlib/support/library_script.h"

namespace runs {

using zv::Value;

using zv::textlib::BindGlobals;
using zv::textlib::BuiltinVariable;

// Rooms and objects as the built-in variables room and object_index give them: references.
inline Value ObjectRef(int32_t object) {
    return zv::AssetRef(REFTYPE_OBJECT, object);
}
inline Value RoomRef(int32_t room) {
    return zv::AssetRef(REFTYPE_ROOM, room);
}

// Two pi as the scripts write it.
inline constexpr double kTwoPi = 6.283185307179586;

// Whether the player has unlocked the medal (array_contains(global.UnlockListMedals, medal)).
bool Holds(int32_t medal);

// What a family, or a medal's piece, brings to a run: a piece for each rarity's pool (-1: none) and
// the triangles it adds to the passive offer list.
struct FamilyPieces {
    int32_t common = -1, rare = -1, epic = -1, legendary = -1;
    std::vector<int32_t> offers{};
};

// The same pieces with other triangles, where a set-up offers its own.
FamilyPieces Offering(FamilyPieces family, std::vector<int32_t> offers);

// Pushes the pieces into the pools, common to legendary, then the triangles into the offer list:
// each push a script line of its own, from line on.
void PushFamily(const FamilyPieces& family, int32_t line);

// The families and the medals' pieces both the new game and the daily challenge push.
extern const FamilyPieces kStorageFamily, kDiscoFamily, kLetterFamily, kSportsFamily, kTransportsFamily;
extern const FamilyPieces kCoinsPiece, kBombPiece, kChristmasBallPiece, kDonutPiece, kTntPiece, kBulletPiece,
    kMoneyBillPiece, kEyeballPiece;

}  // namespace runs

// The daily challenge's branch of StartChallenge.
void Runs_DailySetUp();
