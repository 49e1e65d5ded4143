// The catalogue of built-in variables: every name of the built-in variable table in registration
// order (the instance group, then the global group), with the getters and setters the runtime core
// owns. Variables over state of later subsystems (rooms, views, instances' fields, physics, graphics,
// audio, input, platform) are filled in by those subsystems through BuiltinCatalogue_Provide before
// the table is made; until then such a variable reads undefined and is read-only.
#pragma once

#include <cstdint>
#include <ctime>

#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"

// Installs the two group registrars into the built-in variable table.
void BuiltinCatalogue_Install();

// Gives a catalogue variable its accessors (a null setter makes it read-only). False for a name the
// catalogue does not list. Takes effect at the next BuiltinVar_InitTable.
bool BuiltinCatalogue_Provide(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter);
// Whether a name has accessors of its own (the core's or provided ones).
bool BuiltinCatalogue_HasAccessors(const char* name);
// Forgets every provided accessor (tests).
void BuiltinCatalogue_ClearProvided();

// The input module registers its six variables (mouse_button, mouse_lastbutton, keyboard_key,
// keyboard_lastkey, keyboard_lastchar, keyboard_string, in that order) itself: when this registrar
// is installed the catalogue calls it at their place instead of registering them.
void BuiltinCatalogue_SetInputRegistrar(void (*registrar)());

// Services of higher subsystems the core variables read; each may be null.
struct BuiltinCatalogueHooks {
    // Runs event (type, number) on every instance (lives and health).
    void (*performForAll)(int32_t eventType, int32_t eventNumber) = nullptr;
    // Microseconds since the runner started; null: a steady clock from the first read.
    int64_t (*microseconds)() = nullptr;
    // The current local date and time; null: the system's local time.
    void (*currentTm)(std::tm* out) = nullptr;
};
void BuiltinCatalogue_SetHooks(const BuiltinCatalogueHooks& hooks);
const BuiltinCatalogueHooks& BuiltinCatalogue_Hooks();

// Game state the core's variables keep.
struct BuiltinGameState {
    double score = 0;
    double lives = -1;
    double health = 100;
    int32_t transitionKind = 0;
    bool showScore = true;
    bool showLives = false;
    bool showHealth = false;
    bool showScoreSet = false;  // show_score was set explicitly
    bool argumentRelative = false;
    uint32_t generalFlags = 0;  // first word of the general chunk; bit 0 clear means debug mode
    double gameId = 0;
    const char* displayName = "Made with Zorvant";
    const char* projectName = "";
    const char* executablePath = nullptr;  // null: the running executable's own path
};
BuiltinGameState& BuiltinCatalogue_State();
// Frees the captions and error-independent state (runner restart).
void BuiltinCatalogue_Reset();

// The working directory from the game data file's path; only the first call of a run counts.
void BuiltinVar_InitWorkingDirectory(const char* gameDataPath);
const char* BuiltinVar_WorkingDirectory();  // "" before the first call
// Lets the next BuiltinVar_InitWorkingDirectory take effect again (restart and tests).
void BuiltinVar_ResetWorkingDirectory();

// The setter of transition_kind.
bool SV_TransitionKind(CInstance* self, int32_t arrayIndex, RValue* value);

// Names of the two groups in registration order.
int32_t BuiltinCatalogue_InstanceNameCount();
const char* BuiltinCatalogue_InstanceName(int32_t i);
int32_t BuiltinCatalogue_GlobalNameCount();
const char* BuiltinCatalogue_GlobalName(int32_t i);
