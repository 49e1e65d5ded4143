// The catalogue of built-in variables: every name of the built-in variable table in registration
// order (the instance group, then the global group), with the getters and setters the runtime core
// owns. Variables over the state of other subsystems (instances' fields, rooms, views, input, frame
// timing) are filled in by those subsystems through BuiltinCatalogue_Provide before the table is
// made. Variables whose subsystem is not built yet are listed as waiting for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"

// Register the instance group's and the global group's variables in the built-in variable table,
// in catalogue order; BuiltinVar_InitTable calls them, instance group first.
void BuiltinCatalogue_RegisterInstanceGroup();
void BuiltinCatalogue_RegisterGlobalGroup();

// Gives a catalogue variable its accessors (a null setter makes it read-only). False for a name the
// catalogue does not list. Takes effect at the next BuiltinVar_InitTable.
bool BuiltinCatalogue_Provide(const char* name, BuiltinVarGetter getter, BuiltinVarSetter setter);
// A list of accessors an owner gives the catalogue at once.
struct BuiltinCatalogueProvision {
    const char* name;
    BuiltinVarGetter getter;
    BuiltinVarSetter setter;
};
template <size_t N>
void BuiltinCatalogue_ProvideAll(const BuiltinCatalogueProvision (&list)[N]) {
    for (const BuiltinCatalogueProvision& p : list) BuiltinCatalogue_Provide(p.name, p.getter, p.setter);
}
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
// The run's start value of `caption_health`; `caption_score` and `caption_lives` start unset.
void BuiltinCatalogue_SetStartCaption(const char* health);

// The working directory from the game data file's path; only the first call of a run counts.
void BuiltinVar_InitWorkingDirectory(const char* gameDataPath);
const char* BuiltinVar_WorkingDirectory();  // "" before the first call
// Lets the next BuiltinVar_InitWorkingDirectory take effect again (restart and tests).
void BuiltinVar_ResetWorkingDirectory();

// The setter of transition_kind.
bool SV_TransitionKind(CInstance* self, int32_t arrayIndex, RValue* value);

// Small pieces every variable's accessors share: a result made a real, a reference (kind 15 with the
// type in the high word) or undefined, and a written value taken as a real (the payload of a real,
// else the conversion) and rounded to the nearest integer, ties to even.
void BuiltinVar_ResultReal(RValue* result, double value);
void BuiltinVar_ResultRef(RValue* result, int32_t referenceType, int32_t index);
void BuiltinVar_ResultUndefined(RValue* result);
double BuiltinVar_ValueReal(const RValue* value);
double BuiltinVar_ValueRint(const RValue* value);

// Names of the two groups in registration order.
int32_t BuiltinCatalogue_InstanceNameCount();
const char* BuiltinCatalogue_InstanceName(int32_t i);
int32_t BuiltinCatalogue_GlobalNameCount();
const char* BuiltinCatalogue_GlobalName(int32_t i);
