// Rollback input definitions: which device inputs make up one player's game input (a fixed block of
// bits), packing the local devices into it once per frame, the per-player current and previous
// inputs, and the struct rollback_get_input gives scripts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class KKObjectBase;
struct RValue;

struct RollbackInputDef {
    std::string label;
    int32_t keycode = 0;
};

struct InputBlock {
    std::vector<uint8_t> bytes;
    int32_t Size() const { return static_cast<int32_t>(bytes.size()); }
    // A new size gives zeroed bytes; the same size keeps the contents.
    void Resize(int32_t n) {
        if (n != Size()) bytes.assign(static_cast<size_t>(n < 0 ? 0 : n), 0);
    }
};

namespace RollbackInputs {
// Bits a keycode takes in the game input.
int32_t Width(int32_t keycode);

void Define(KKObjectBase* definition);
void DefineMock(int32_t playerId, KKObjectBase* definition);
void DefineDefault();
int32_t InputSize();
void AllocatePlayers(int32_t count);
void Reset();
// Forgets the definitions too (a new game).
void Clear();
InputBlock& PackLocal();
InputBlock& FrameInputs();
InputBlock& LastInputs();
void Advance();
uint32_t ReadBits(const InputBlock& block, int32_t keycode, int32_t* bitPosition);
// Makes result a new struct with the player's inputs.
void GetPlayerInput(RValue* result, int32_t playerId, bool syncTest);
void SetInputMember(KKObjectBase* target, std::unordered_map<std::string, float>* seen,
                    const std::string& name, float value);
const std::vector<RollbackInputDef>& Definitions();
int32_t PlayerCount();
}  // namespace RollbackInputs
