// Scripts: the named top-level functions of the game. The table is read from the SCPT chunk, bound
// to compiled code (or given bytecode code objects) when the game is prepared, and searched by id,
// name, function pointer and code index. Script ids are table indices plus 100000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/core/code/code.h"
#include "runner/core/value/value.h"

class KKObjectBase;

class CScript {
  public:
    CScript(const char* name, int32_t codeIndex);
    virtual ~CScript();  // destroys the script's code object
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    CCode* GetCode() const { return code; }

    CCode* code = nullptr;  // bytecode only
    const CompiledFunctionEntry* compiledEntry = nullptr;
    KKObjectBase* staticStruct = nullptr;
    int32_t codeIndex;  // bit 31: a constructor
    const char* name;   // full name in the game data image
};

constexpr int32_t kScriptIdBase = 100000;

// The argument pointer and count of the code being run, shared with the bytecode machine.
extern RValue* g_ScriptArguments;
extern int32_t g_ScriptArgumentCount;

// ---- table ------------------------------------------------------------------------------------

void Script_Init();
// Builds the table from the SCPT chunk lying at [chunkOffset, chunkOffset + chunkSize) of the image.
// A chunk whose count, record or name does not fit leaves the table as it was and answers false.
bool Script_LoadChunk(const uint8_t* image, size_t imageSize, size_t chunkOffset, size_t chunkSize);
// Binds every script to its compiled function or bytecode, then runs the global initialisation
// scripts. False after raising "COMPILATION ERROR in Script: ..." for a script that can be neither.
bool Script_Prepare();
void Script_Free();

// The code indices of the GLOB chunk, run in this order by Script_Prepare.
void Script_SetGlobalInitList(const int32_t* codeIndices, int32_t count);
int32_t Script_GlobalInitCount();

// What the scripts' start needs of the debugger, which installs it.
struct ScriptHooks {
    // Serves the debugger link while the runner waits for it. Unset: no wait.
    bool (*waitForDebugger)() = nullptr;
};
extern ScriptHooks g_ScriptHooks;
// The shared "[[Method]]" prototype (its toString is Method_ToString), made by Script_Prepare; null
// before and after the game.
KKObjectBase* Script_MethodPrototype();

int32_t Script_GetCount();
CScript* Script_GetRecord(int32_t index);
bool Script_IsValidId(int32_t indexOrId);
const char* Script_GetName(int32_t indexOrId);
int32_t Script_FindIndexByName(const char* name);
int32_t Script_FindExact(const char* name);
CScript* Script_FindByFunction(CompiledFunction function);
CScript* Script_FindByCodeIndex(int32_t codeIndex);
void Script_ListIds(std::vector<int32_t>* ids);

// Runs a built-in (id below 100000) or a script; false when the id names nothing.
bool Script_Run(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result, RValue* args);
bool Script_RunWithArgs(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                        ScriptArray* args);
