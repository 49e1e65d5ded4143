// The bytecode machine: the interpreter of code objects that hold bytecode instead of a compiled
// function, its value stack and call frames, and the reader that checks an entry before it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runner/core/bytecode/opcodes.h"
#include "runner/core/code/code.h"
#include "runner/core/compiled/frame.h"
#include "runner/core/value/value.h"

class CScript;
class KKObjectBase;
struct VMState;
struct WithIterator;

using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMState* state);

// One buffer's dispatch table: a handler per instruction in order, and the instruction number of
// each 4-byte word (-1 for operand words).
struct VMDispatch {
    VMHandler* handlers = nullptr;
    int32_t* indexMap = nullptr;
    int32_t count = 0;
    VMBuffer* builder = nullptr;
};

// The record under the arguments of every bytecode call: what the caller needs back.
struct VMCallFrame {
    uint32_t guard;
    int32_t callerPc;
    int32_t callerCallWord;
    int32_t callerArgc;
    int32_t callerFrame;  // distance from the block's top, -1 for none
    int32_t callerLocalsBorrowed;
    int32_t callerArgs;  // distance from the block's top
    int32_t reserved0;
    KKObjectBase* callerSelf;
    KKObjectBase* callerOther;
    CCode* callerCode;
    VMBuffer* callerBuffer;
    VMBuffer* callerLineBuffer;
    const char* callerSourceText;
    const char* callerScriptName;
    struct TryRecord* tryRecord;
    KKObjectBase* callerLocals;
    // The object a constructor call gave its statics as prototype (null for other calls): an error
    // may unwind the frame while a with block has another self current.
    KKObjectBase* constructed;
    KKObjectBase* staticRef;
};
static_assert(sizeof(VMCallFrame) == 120, "call frame layout");

struct VMState {
    VMState* inner = nullptr;
    VMState* outer = nullptr;
    uint8_t* stackBlock = nullptr;
    int32_t localsBorrowed = 0;
    KKObjectBase* locals = nullptr;
    KKObjectBase* self = nullptr;
    KKObjectBase* other = nullptr;
    CCode* code = nullptr;
    RValue* args = nullptr;
    int32_t argc = 0;
    const uint8_t* bytecode = nullptr;
    VMCallFrame* frame = nullptr;
    VMBuffer* buffer = nullptr;
    int32_t callWord = 0;
    const char* scriptName = nullptr;
    VMBuffer* lineBuffer = nullptr;
    const char* sourceText = nullptr;
    int32_t stackSize = 0;
    int32_t pc = 0;
    int32_t nextIndex = 0;
    int32_t callDepth = 0;
    int32_t codeSize = 0;
    int32_t current = 0;
    VMHandler* dispatch = nullptr;
    int32_t* indexMap = nullptr;
    // Stack-trace frames of the bytecode calls of this interpreter, innermost last.
    std::deque<StackTraceFrame> traces;
    // Set by an error that returns (errors suppressed): the run ends.
    bool stop = false;
    // Set by a return at depth 0: the result lies at the stack pointer.
    bool returned = false;
    // Distance from the block's top of the stack height before the arguments of the built-in being
    // called were pushed: where a try block opened by that call resumes.
    int32_t callHeight = 0;
    // The open with blocks, innermost last: the distance of their frame from the block's top and
    // the iterator it owns, so that an error leaving a block frees its iterator.
    std::vector<std::pair<int32_t, struct WithIterator*>> withs;
};

// Frees the iterators of the with blocks whose frames lie below the stack position `keep` (a
// distance from the block's top; 0 frees them all): an error has left those blocks.
void VM_DropWithBlocks(VMState* state, int32_t keep);

// The innermost running interpreter, or null.
extern VMState* g_CurrentVMState;

// What the machine needs of the areas above it; unset entries do nothing (or answer null / -1).
struct VMHooks {
    // Pumps the window's messages every 4,096 branches, so a long loop keeps the window alive; the
    // composition root installs it.
    void (*branchPump)() = nullptr;
    // The source line of a code offset (a code object's line table and source text), -1 when
    // unknown; the debug area installs it.
    int32_t (*sourceLine)(const VMBuffer* lineBuffer, const char* sourceText, int32_t offset) = nullptr;
    // Where an error at a code offset lies: answers the line (-1 when unknown) and fills the name of
    // the enclosing function (left empty when the source names none) and the line's text; the debug
    // area installs it.
    int32_t (*errorSource)(const VMBuffer* lineBuffer, const char* sourceText, int32_t offset,
                           std::string* functionName, std::string* lineText) = nullptr;
    // The listing writer of the -vmtrace switch; the debug area installs it.
    void (*listCode)(const char* label, const VMBuffer* buffer) = nullptr;
    // The text of entry index of the game file's string table; the data-file loader installs it.
    const char* (*stringTable)(uint32_t index) = nullptr;
    // The text of entry index of the debugger's expression string table; the debugger link installs
    // it while it runs an expression.
    const char* (*debugString)(uint32_t index) = nullptr;
};
extern VMHooks g_VMHooks;

// ---- the machine ----------------------------------------------------------------------------

// Runs one bytecode code object. args (argc values) are moved onto the value stack and moved back
// when the code returns, so the caller keeps them; locals replaces a new locals object when given.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, KKObjectBase* locals,
                int32_t argc, RValue* args);
// The frames of bytecode calls: push one for the script whose argc arguments lie at sp, and pop
// the current one. Both answer the new stack pointer.
uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMState* state, KKObjectBase* locals);
// The callee sees at least the code's argument count, and at least atLeast (missing ones undefined);
// it runs with self when given, else with the caller's self.
uint8_t* VM_CallCode(CCode* code, int32_t argc, uint8_t* sp, VMState* state, KKObjectBase* locals,
                     bool localsBorrowed, int32_t atLeast = 0, KKObjectBase* self = nullptr);
uint8_t* VM_PopFrame(uint8_t* sp, VMState* state);
uint8_t* VM_GrowStack(uint8_t* sp, VMState* state);
// Sets pc and the next dispatch index of the running buffer.
void VM_Jump(VMState* state, int32_t pc);
// Ends the running interpreter's code after an error that returned.
[[noreturn]] void VM_Abort(VMState* state);

// Builds (or shares) the dispatch table of a buffer; false when the buffer holds no instruction.
bool VM_PrepareDispatchTable(VMBuffer* buffer);
void VM_FreeDispatchTable(VMBuffer* buffer);

// ---- the debugger's view of the machine ------------------------------------------------------

// How a debugger step ends: at the next line, at the next line at this depth or above, or on
// leaving the current source. Values the link sends past these count as Over; negative ones as None.
enum class VMStepMode : int32_t { None = -1, Into = 0, Over = 1, Out = 2 };

// What the debugger link sets and installs. While attached is set the machine runs its
// debugger-aware loop: it reads each instruction word afresh (so that break words patched into the
// code are seen), serves the link every so often and stops where a step asks it to.
struct VMDebugger {
    bool attached = false;
    VMStepMode stepMode = VMStepMode::None;
    bool breakRequest = false;
    int32_t stepLine = -1;
    const char* stepSource = nullptr;
    int32_t stepDepth = 0;
    // Serves the link when it is due (called every 20000 instructions).
    void (*poll)() = nullptr;
    // A break word at address, or (address null) a stop the loop decided on: holds the game when it
    // should and puts the saved instruction words back, so that the word at address is the original.
    void (*breakpointHit)(const uint8_t* address) = nullptr;
    // Instructions the debugger-aware loop may still run before it raises an error; -1 without a
    // limit. The debugger's own expressions run under one, so a peer's loop cannot hold the game.
    int64_t budget = -1;
    // Patches the breakpoints in again after the original instruction ran.
    void (*rearm)() = nullptr;
    // The instruction word a break word patched over address replaced (the word itself otherwise).
    uint32_t (*originalWord)(const uint8_t* address) = nullptr;
};
extern VMDebugger g_VMDebugger;

// The source line of a position in the running code (its line table and source text, through
// g_VMHooks.sourceLine), -1 when unknown; and the total call depth over every running interpreter.
int32_t VM_CurrentSourceLine(const VMState* state);
int32_t VM_TotalDepth();
// The call records of an interpreter, walked from its current one: the record of the call that made
// the caller (null at the interpreter's base record or at a damaged record), and a record's caller's
// arguments (null when the caller had none).
const VMCallFrame* VM_CallerFrame(const VMState* state, const VMCallFrame* frame);
const RValue* VM_CallerArguments(const VMState* state, const VMCallFrame* frame);
// The handler the machine runs for an instruction word.
VMHandler VM_HandlerFor(uint32_t word, const uint8_t* operand);

// Traces of the -trace and -vmtrace switches: the code's name on every entry and script call, and
// the code's listing before it runs (g_VMHooks.listCode).
extern bool g_VMCallTrace;

// The code object of the running bytecode function, or null when none runs.
CCode* VM_RunningCode();
// The static struct of the running function's code, or null (none runs, or its code has none yet).
KKObjectBase* VM_RunningStaticStruct();
// The id of the running function's self when that is an instance (through the variable world's
// instanceId), else -1.
int32_t VM_RunningSelfId();
// The self of the code that is running, bytecode or compiled, when that self is an instance; else null.
CInstance* VM_RunningSelfInstance();
// Takes a thrown exception to the bytecode try block that will catch it: inside one, the current
// exception travels natively (thrown) to the interpreter's catch; false when no try block is open.
bool VM_ArmHandler();
// Opens a try block in the running bytecode function (nothing without a current call frame); it must
// be opened by a direct call of the try built-in with constant positions, else it raises.
void VM_OpenTry(int32_t catchPosition, int32_t finallyPosition);
// Closes the newest try block of the current frame, restoring self and other from it.
void VM_CloseTry();

// The running bytecode interpreter, when one runs: fills its script name and, when it has a line
// table, the function name (a MemoryManager_Alloc text the caller frees), line and line text at its
// current offset. False when none runs.
bool VM_ErrorContext(const char** scriptName, bool* hasLines, char** functionName, int32_t* line,
                     const char** lineText);

// Whether the newest stack-trace frame is the running interpreter's own (a bytecode function's).
bool VM_OwnsNewestTrace();

// The built-in debug_get_callstack([max]): the frames of the script stack as "name:line" texts
// (the name alone for a frame without a line), newest first, then a trailing 0.
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void VM_RegisterBuiltins();

// ---- the reader -----------------------------------------------------------------------------

// What the entries of the loaded game may name.
struct VMLimits {
    int32_t builtinFunctionCount = 0;
    int32_t scriptCount = 0;
    uint32_t stringCount = 0;
    int32_t builtinVariableCount = 0;
    int32_t namedVariableCount = 0;  // ids 100000 .. 100000 + count - 1
    // The built-in that opens a try block (its catch and finally positions are checked as jumps),
    // -1 when the game has none.
    int32_t tryHookFunction = -1;
    // Strings of the debugger's expression table may be pushed (the debugger's own expressions).
    bool debugStrings = false;
    uint32_t debugStringCount = 0;
};
// Checks every instruction of an entry: lengths, jump targets, variable and function indices and
// constants, then the kinds of the values on the stack along every path from start: each
// instruction must find the slots it takes, and paths that meet must agree. False with the reason
// in why (the instruction's offset included).
bool VM_VerifyBytecode(const uint8_t* code, uint32_t length, uint32_t start, const VMLimits& limits,
                       std::string* why);
// The type pass alone, over an entry whose instructions start where starts (one flag per word) says.
bool VM_TypeCheckBytecode(const uint8_t* code, uint32_t length, uint32_t start,
                          const std::vector<uint8_t>& starts, const VMLimits& limits, std::string* why);
// What the loaded tables allow: built-in functions and variables, scripts, variable names, the try
// block's built-in, and stringCount entries of the string table.
VMLimits VM_RuntimeLimits(uint32_t stringCount);

// ---- text conversions with failure reports ---------------------------------------------------

bool String_ToBoolChecked(const char* text, bool raise, bool* error);
double String_ToFloatChecked(const char* text, bool raise, bool* error);
int64_t String_ToInt64Checked(const char* text, bool raise, bool* error);
