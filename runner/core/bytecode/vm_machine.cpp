// The interpreter: stack blocks, dispatch tables, the run loop, calls and returns between bytecode
// functions, and the catch of script exceptions by bytecode try blocks.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runner/core/bytecode/vm_internal.h"
#include "runner/core/startup/watch_table.h"
#include "runner/core/call/call.h"
#include "runner/core/call/with.h"
#include "runner/core/code/profile_sections.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/error/console.h"
#include "runner/core/exception/exception.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/script/script.h"
#include "runner/core/variable/variable.h"

VMState* g_CurrentVMState = nullptr;
VMHooks g_VMHooks;
VMDebugger g_VMDebugger;
bool g_VMCallTrace = false;

namespace {

constexpr int32_t kBlockSize = 32768;
constexpr int32_t kGrowStep = 16384;
constexpr int32_t kStackReserve = 1024;
constexpr int32_t kTopFree = 16;
constexpr int32_t kChunkBlocks = 31;

// Thrown when an error returned (errors suppressed, or raised before the game's tables exist): it
// ends the run of the interpreter it was raised in.
struct VMAbortRun {
    VMState* state;
};

// ---- stack blocks -------------------------------------------------------------------------

class VMStackPool {
  public:
    uint8_t* Take(bool clear) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) AddChunk();
        if (free_.empty()) return nullptr;
        uint8_t* block = free_.back();
        free_.pop_back();
        if (clear) std::memset(block, 0, kBlockSize);
        return block;
    }
    // Blocks of the pool go back on the free list; grown blocks are freed.
    void Give(uint8_t* block) {
        if (!block) return;
        std::lock_guard<std::mutex> lock(mutex_);
        for (uint8_t* chunk : chunks_) {
            if (block >= chunk && block < chunk + kChunkBlocks * kBlockSize) {
                free_.push_back(block);
                return;
            }
        }
        std::free(block);
    }

  private:
    void AddChunk() {
        auto* chunk =
            static_cast<uint8_t*>(std::aligned_alloc(kBlockSize, size_t{kChunkBlocks} * kBlockSize));
        if (!chunk) return;
        std::memset(chunk, 0x78, size_t{kChunkBlocks} * kBlockSize);
        chunks_.push_back(chunk);
        for (int32_t i = kChunkBlocks - 1; i >= 0; --i) free_.push_back(chunk + size_t(i) * kBlockSize);
    }
    std::mutex mutex_;
    std::vector<uint8_t*> chunks_;  // never freed
    std::vector<uint8_t*> free_;
};

VMStackPool& Pool() {
    static VMStackPool* pool = new VMStackPool();
    return *pool;
}

// ---- dispatch tables ----------------------------------------------------------------------

struct SharedDispatch {
    VMDispatch table;
    int32_t users = 0;
};
std::unordered_map<const uint8_t*, SharedDispatch*>& DispatchCache() {
    static auto* cache = new std::unordered_map<const uint8_t*, SharedDispatch*>();
    return *cache;
}

VMHandler ChooseHandler(uint32_t word, const uint8_t* operand) {
    const uint32_t op = VMWord_Opcode(word);
    const uint32_t types = (word >> 16) & 0xFF;
    if (op == OP_POP && types == 0x55 && (word & 0xFFFF) == 0xFFF9 && (word & kVMOperandFlag))
        return DoPopLocal;
    if (op == OP_CONV && (word & 0xF00) == 0 && types == 0x52) return DoConvIntToVar;
    if (op == OP_CALL && VMWord_Type1(word) == VT_INT32 && (word & kVMOperandFlag)) {
        const int32_t id = VM_Read<int32_t>(operand);
        if (id >= 0 && id < kFunctionIdScriptBase) return DoCallBuiltin;
        if (id >= kFunctionIdScriptBase && id <= 500000 && id != 499999) return DoCallScript;
        return DoCall;
    }
    if (VMWord_IsBreak(word)) return DoBreak;
    return g_VMOpcodeHandlers[op];
}

// ---- frames -------------------------------------------------------------------------------

inline uint8_t* Top(const VMState* s) {
    return s->stackBlock + s->stackSize;
}
inline int32_t Distance(const VMState* s, const void* p) {
    return static_cast<int32_t>(Top(s) - static_cast<const uint8_t*>(p));
}
inline uint8_t* At(const VMState* s, int32_t distance) {
    return Top(s) - distance;
}

void FreeOwnedLocals(VMState* s) {
    if (s->locals && !s->localsBorrowed) {
        GC_ForgetObject(s->locals);
        GC_FreeObject(s->locals, false);
    }
    s->locals = nullptr;
}

void DeleteTryRecords(VMCallFrame* frame) {
    while (TryRecord* r = frame->tryRecord) {
        frame->tryRecord = r->previous;
        delete r;
    }
}

void PopTrace(VMState* s) {
    if (s->traces.empty()) return;
    g_StackTraceHead = s->traces.back().previous;
    s->traces.pop_back();
}

// Links a stack-trace frame for a bytecode function; a call nested too deep raises as compiled
// code does, before anything is linked.
void PushTrace(VMState* s, const char* name) {
    StackTraceFrame probe;
    PushStackFrame(&probe, name ? name : "<bytecode>", -1);
    g_StackTraceHead = probe.previous;
    s->traces.push_back(probe);
    g_StackTraceHead = &s->traces.back();
}

void SetArgumentsGlobals(RValue* args, int32_t argc) {
    g_ScriptArguments = args;
    g_ScriptArgumentCount = argc;
}

// Whether this interpreter takes an exception: the nearest frame with a try record decides, and its
// newest record must name a catch or a finally block; one with neither ends the search here, and the
// exception goes on to an outer interpreter.
bool FrameHasTry(const VMState* s) {
    for (VMCallFrame* f = s->frame; f;
         f = f->callerCode
                 ? (f->callerFrame < 0 ? nullptr : reinterpret_cast<VMCallFrame*>(At(s, f->callerFrame)))
                 : nullptr) {
        if (const TryRecord* r = f->tryRecord) return r->catchPosition >= 0 || r->finallyPosition >= 0;
    }
    return false;
}

bool VM_IsInsideTry() {
    for (VMState* s = g_CurrentVMState; s; s = s->outer)
        if (FrameHasTry(s)) return true;
    return false;
}

// The catch of this interpreter: pops frames to the nearest one with a try record and resumes at
// its catch (or finally) position with the thrown value on the stack. False when this interpreter
// has no try record, so the exception travels on.
bool CatchHere(VMState* s, const RValue* thrown, uint8_t** sp) {
    if (!FrameHasTry(s)) return false;
    g_CurrentVMState = s;
    while (!s->frame->tryRecord) *sp = VM_PopFrame(*sp, s);
    TryRecord* r = s->frame->tryRecord;
    s->frame->tryRecord = r->previous;
    s->self = r->self;
    s->other = r->other;
    g_StackTraceHead = s->traces.empty() ? g_StackTraceHead : &s->traces.back();
    uint8_t* at = At(s, r->stackPosition) - 16;
    VM_DropWithBlocks(s, r->stackPosition);
    RValue* slot = VM_Value(at);
    ConstructValueCopy(slot, thrown);
    AssignValue(&g_CurrentException, thrown);
    g_ExceptionPending = r->catchPosition < 0;
    g_ExceptionUnwinding = false;
    g_CatchingInterpreter = nullptr;
    SetArgumentsGlobals(s->args, s->argc);
    const int32_t resume = r->catchPosition >= 0 ? r->catchPosition : r->finallyPosition;
    delete r;
    *sp = at;
    VM_Jump(s, resume);
    return true;
}

// Before an instruction of the debugger-aware loop: serve the link now and then, and stop where a
// step or a pause request asks for it. Answers true when it stopped (the saved words are then back
// in the code and must be patched in again after the instruction).
bool DebugBeforeInstruction(VMState* s) {
    VMDebugger& d = g_VMDebugger;
    if (d.budget >= 0 && d.budget-- == 0) VM_Raise(s, "Execution Error - the expression ran too long");
    // The count lives with the debugger's watch table, which start-up resets with it.
    if (d.poll && ++g_WatchPollCounter > 20000) {
        g_WatchPollCounter = 0;
        d.poll();
    }
    bool stop = d.breakRequest;
    if (!stop && d.stepMode >= VMStepMode::Into && s->sourceText) {
        const int32_t line = VM_CurrentSourceLine(s);
        if (line != d.stepLine || s->sourceText != d.stepSource) {
            const int32_t depth = VM_TotalDepth();
            if (d.stepMode == VMStepMode::Into)
                stop = true;
            else if (d.stepMode == VMStepMode::Out)
                stop = depth <= d.stepDepth && s->sourceText != d.stepSource;
            else
                stop = depth <= d.stepDepth;
        }
    }
    if (!stop || !d.breakpointHit) return false;
    d.breakRequest = false;
    d.stepMode = VMStepMode::None;
    d.breakpointHit(nullptr);
    g_CurrentVMState = s;
    return true;
}

template <bool Debug>
void RunLoopWith(VMState* s, uint8_t** spOut) {
    uint8_t* sp = *spOut;
    for (;;) {
        try {
            for (;;) {
                while (s->pc < s->codeSize) {
                    if (sp - s->stackBlock < kStackReserve) sp = VM_GrowStack(sp, s);
                    bool rearm = false;
                    if constexpr (Debug) rearm = DebugBeforeInstruction(s);
                    s->current = s->pc;
                    const uint8_t* at = s->bytecode + s->pc;
                    const uint32_t word = VM_Read<uint32_t>(at);
                    VMHandler handler;
                    if constexpr (Debug) {
                        handler = ChooseHandler(word, at + 4);
                        ++s->nextIndex;
                    } else {
                        handler = s->dispatch[s->nextIndex++];
                    }
                    s->pc += 4 + static_cast<int32_t>(VMWord_OperandSize(word));
                    sp = handler(word, sp, at + 4, s);
                    g_CurrentVMState = s;
                    if (rearm && g_VMDebugger.rearm) g_VMDebugger.rearm();
                }
                if (s->callDepth <= 0) break;
                // A called function ran off its end: it returns the real 0.
                uint8_t* above = VM_PopFrame(sp, s);
                sp = above - 16;
                RValue* result = VM_Value(sp);
                *result = MakeReal(0.0);
            }
            *spOut = sp;
            return;
        } catch (const KKZVLException& e) {
            g_CurrentVMState = s;
            if (!CatchHere(s, &e.value, &sp)) {
                *spOut = sp;
                throw;
            }
        }
    }
}

void RunLoop(VMState* s, uint8_t** spOut) {
    if (g_VMDebugger.attached)
        RunLoopWith<true>(s, spOut);
    else
        RunLoopWith<false>(s, spOut);
}

}  // namespace

// ---- the debugger's view ------------------------------------------------------------------

VMHandler VM_HandlerFor(uint32_t word, const uint8_t* operand) {
    return ChooseHandler(word, operand);
}

int32_t VM_CurrentSourceLine(const VMState* state) {
    if (!state || !g_VMHooks.sourceLine) return -1;
    return g_VMHooks.sourceLine(state->lineBuffer, state->sourceText, state->pc);
}

int32_t VM_TotalDepth() {
    int32_t depth = 0;
    for (const VMState* s = g_CurrentVMState; s; s = s->outer) depth += s->callDepth + 1;
    return depth;
}

const VMCallFrame* VM_CallerFrame(const VMState* state, const VMCallFrame* frame) {
    if (!state || !frame || !frame->callerCode || frame->callerFrame < 0 ||
        frame->callerFrame > state->stackSize)
        return nullptr;
    const auto* caller = reinterpret_cast<const VMCallFrame*>(At(state, frame->callerFrame));
    return caller->guard == kVMCallFrameGuard ? caller : nullptr;
}

const RValue* VM_CallerArguments(const VMState* state, const VMCallFrame* frame) {
    if (!state || !frame || frame->callerArgc <= 0 || frame->callerArgs <= 0 ||
        frame->callerArgs > state->stackSize)
        return nullptr;
    return reinterpret_cast<const RValue*>(At(state, frame->callerArgs));
}

// ---- dispatch tables ----------------------------------------------------------------------

bool VM_PrepareDispatchTable(VMBuffer* buffer) {
    if (!buffer || !buffer->data || buffer->size <= 0) return false;
    if (buffer->dispatch) return true;
    auto& cache = DispatchCache();
    auto found = cache.find(buffer->data);
    if (found != cache.end()) {
        ++found->second->users;
        buffer->dispatch = &found->second->table;
        return true;
    }
    const uint32_t size = static_cast<uint32_t>(buffer->size);
    int32_t count = 0;
    for (uint32_t at = 0; at + 4 <= size; ++count)
        at += 4 + VMWord_OperandSize(VM_Read<uint32_t>(buffer->data + at));
    auto* shared = new SharedDispatch();
    shared->users = 1;
    shared->table.count = count;
    shared->table.builder = buffer;
    shared->table.handlers = new VMHandler[static_cast<size_t>(count) + 1];
    const size_t words = (size + 3) / 4 + 1;
    shared->table.indexMap = new int32_t[words];
    std::fill(shared->table.indexMap, shared->table.indexMap + words, -1);
    int32_t n = 0;
    for (uint32_t at = 0; at + 4 <= size; ++n) {
        const uint32_t word = VM_Read<uint32_t>(buffer->data + at);
        shared->table.indexMap[at / 4] = n;
        const uint32_t operandSize = VMWord_OperandSize(word);
        // The reader refused entries whose operands run past the end; a missing one reads as 0.
        uint8_t operand[8] = {};
        if (at + 4 + operandSize <= size) std::memcpy(operand, buffer->data + at + 4, operandSize);
        shared->table.handlers[n] = ChooseHandler(word, operand);
        at += 4 + operandSize;
    }
    // Running off the end is the loop's business; the spare entry is never run.
    shared->table.handlers[count] = DoExit;
    shared->table.indexMap[words - 1] = count;
    if (size % 4 == 0) shared->table.indexMap[size / 4] = count;
    cache[buffer->data] = shared;
    buffer->dispatch = &shared->table;
    return true;
}

void VM_FreeDispatchTable(VMBuffer* buffer) {
    if (!buffer || !buffer->dispatch) return;
    auto& cache = DispatchCache();
    auto found = cache.find(buffer->data);
    buffer->dispatch = nullptr;
    if (found == cache.end()) return;
    if (--found->second->users > 0) return;
    delete[] found->second->table.handlers;
    delete[] found->second->table.indexMap;
    delete found->second;
    cache.erase(found);
}

// ---- errors -------------------------------------------------------------------------------

void VM_Abort(VMState* state) {
    state->stop = true;
    throw VMAbortRun{state};
}

namespace {

// Throws the machine's error (one shown instead ends the process), or only notes it where errors are
// suppressed; answers the run to stop: the given one, else the running one.
VMState* ReportError(VMState* state, const char* format, va_list args) {
    char text[kErrorMessageSize];
    std::vsnprintf(text, sizeof(text), format, args);
    if (!state) state = g_CurrentVMState;
    // Every machine error is noted, also one a script catches: event dispatch reads it.
    SuppressedErrorRaised = true;
    if (!SuppressErrors) {
        Error_Raise("%s", text);
        // Shown rather than thrown: nothing can catch it, and the process ends.
        Error_EndProcess(-1);
    }
    return state;
}

}  // namespace

void VM_Error(VMState* state, const char* format, ...) {
    va_list args;
    va_start(args, format);
    state = ReportError(state, format, args);
    va_end(args);
    if (state) VM_Abort(state);
}

void VM_Raise(VMState* state, const char* format, ...) {
    va_list args;
    va_start(args, format);
    state = ReportError(state, format, args);
    va_end(args);
    if (!state) throw VMAbortRun{nullptr};
    VM_Abort(state);
}

void VM_Underflow(VMState* state) {
    VM_Raise(state, "Execution Error - the instruction at %d reads below its function's stack",
             state->current);
}

// ---- jumps, stack growth, frames -----------------------------------------------------------

void VM_Jump(VMState* state, int32_t pc) {
    const int32_t index = pc >= 0 && pc <= state->codeSize && (pc & 3) == 0 ? state->indexMap[pc / 4] : -1;
    if (index < 0) VM_Raise(state, "Execution Error - jump to %d, which is not an instruction", pc);
    state->pc = pc;
    state->nextIndex = index;
}

uint8_t* VM_GrowStack(uint8_t* sp, VMState* s) {
    if (sp - s->stackBlock >= kStackReserve) return sp;
    return GrowStackBlock(sp, s);
}

uint8_t* GrowStackBlock(uint8_t* sp, VMState* s) {
    const int32_t newSize = s->stackSize + kGrowStep;
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newSize)));
    if (!block) {
        Error_Raise("Out of memory growing the script stack");
        VM_Abort(s);
    }
    const int32_t used = s->stackSize;
    std::memcpy(block + kGrowStep, s->stackBlock, static_cast<size_t>(used));
    const ptrdiff_t shift = (block + kGrowStep) - s->stackBlock;
    uint8_t* old = s->stackBlock;
    auto inOld = [&](const void* p) {
        auto* b = static_cast<const uint8_t*>(p);
        return b >= old && b <= old + used;
    };
    if (g_ScriptArguments && inOld(g_ScriptArguments))
        g_ScriptArguments = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(g_ScriptArguments) + shift);
    if (s->args && inOld(s->args))
        s->args = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(s->args) + shift);
    if (s->frame) s->frame = reinterpret_cast<VMCallFrame*>(reinterpret_cast<uint8_t*>(s->frame) + shift);
    sp += shift;
    s->stackBlock = block;
    s->stackSize = newSize;
    Pool().Give(old);
    return sp;
}

namespace {

// A constructor called on an object (not the global scope) runs with its static struct as that
// object's prototype, so the object sees the statics of the class being built while it runs.
bool RunsAsConstructor(const CCode* code, const KKObjectBase* self) {
    return code && (code->flags & CODE_FLAG_CONSTRUCTOR) && self && self != g_GlobalObject;
}

void SetPrototype(KKObjectBase* object, KKObjectBase* prototype) {
    object->prototype = prototype;
    GC_WriteBarrier(object, prototype);
}

}  // namespace

uint8_t* VM_CallCode(CCode* code, int32_t argc, uint8_t* sp, VMState* s, KKObjectBase* locals,
                     bool localsBorrowed, int32_t atLeast, KKObjectBase* self) {
    VM_Need(s, sp, static_cast<size_t>(argc) * 16);
    if (!code || !code->codeBuffer || code->codeBuffer->size <= 0 ||
        !VM_PrepareDispatchTable(code->codeBuffer)) {
        // Nothing to run: the arguments (and locals made for the call) are released and the result
        // is undefined.
        for (int32_t i = 0; i < argc; ++i) VM_Release(VM_Value(sp + 16 * i));
        if (locals && !localsBorrowed) {
            GC_ForgetObject(locals);
            GC_FreeObject(locals, false);
        }
        uint8_t* result = sp + 16 * (argc > 0 ? argc - 1 : -1);
        VM_SetUndefined(VM_Value(result));
        return result;
    }
    PushTrace(s, code->name);
    // The stack must hold the frame, the padding and what the callee pushes first.
    const int32_t declared = std::max(code->argumentCount, atLeast);
    const int32_t padding = declared > argc ? declared - argc : 0;
    if (sp - s->stackBlock < kStackReserve + 120 + 16 * padding) {
        const int32_t before = Distance(s, sp);
        while (At(s, before) - s->stackBlock < kStackReserve + 120 + 16 * padding)
            GrowStackBlock(At(s, before), s);
        sp = At(s, before);
    }
    if (padding > 0) {
        std::memmove(sp - 16 * padding, sp, static_cast<size_t>(argc) * 16);
        sp -= 16 * padding;
        for (int32_t i = argc; i < argc + padding; ++i) VM_SetUndefined(VM_Value(sp + 16 * i));
        argc += padding;
    }
    auto* frame = reinterpret_cast<VMCallFrame*>(sp - 120);
    std::memset(static_cast<void*>(frame), 0, sizeof(VMCallFrame));
    frame->guard = kVMCallFrameGuard;
    frame->callerPc = s->pc;
    frame->callerCallWord = s->callWord;
    frame->callerArgc = s->argc;
    frame->callerFrame = s->frame ? Distance(s, s->frame) : -1;
    frame->callerLocalsBorrowed = s->localsBorrowed;
    frame->callerArgs = s->args ? Distance(s, s->args) : 0;
    frame->callerSelf = s->self;
    frame->callerOther = s->other;
    frame->callerCode = s->code;
    frame->callerBuffer = s->buffer;
    frame->callerLineBuffer = s->lineBuffer;
    frame->callerSourceText = s->sourceText;
    frame->callerScriptName = s->scriptName;
    frame->callerLocals = s->locals;
    if (self) s->self = self;
    frame->staticRef = s->self ? s->self->prototype : nullptr;
    if (RunsAsConstructor(code, s->self)) {
        KKObjectBase* statics = code->GetStaticStruct();
        SetPrototype(s->self, statics);
        if (statics) statics->className = code->name;
        frame->constructed = s->self;
    }
    // Marks a frame whose call opened a profiler section, so that its return closes it.
    if (g_profiler_active && g_ProfilerSections.begin) {
        g_ProfilerSections.begin(PROFILE_CODE, code->codeIndex);
        frame->reserved0 = 1;
    }

    s->code = code;
    s->buffer = code->codeBuffer;
    s->bytecode = code->codeBuffer->data;
    s->codeSize = code->codeBuffer->size;
    s->lineBuffer = code->lineBuffer;
    s->sourceText = code->sourceText;
    s->scriptName = code->name;
    s->callWord = 0;
    s->frame = frame;
    s->args = VM_Value(sp);
    s->argc = argc;
    auto* dispatch = static_cast<VMDispatch*>(code->codeBuffer->dispatch);
    s->dispatch = dispatch->handlers;
    s->indexMap = dispatch->indexMap;
    SetArgumentsGlobals(s->args, argc);
    g_CurrentArrayOwner = reinterpret_cast<intptr_t>(s->self);
    if (code->flags & CODE_FLAG_NO_LOCALS) {
        s->locals = nullptr;
        s->localsBorrowed = 1;
    } else if (locals) {
        s->locals = locals;
        s->localsBorrowed = localsBorrowed ? 1 : 0;
    } else {
        s->locals = Locals_Create(code->localsCount);
        s->localsBorrowed = 0;
    }
    ++s->callDepth;
    VM_Jump(s, code->start);
    return reinterpret_cast<uint8_t*>(frame);
}

uint8_t* VM_CallScript(CScript* script, int32_t argc, uint8_t* sp, VMState* state, KKObjectBase* locals) {
    if (!script) VM_Raise(state, "call to non-existent script\n");
    if (g_VMCallTrace && DebugConsole)
        DebugConsole->Output("script call = %s\n", script->name ? script->name : "");
    return VM_CallCode(script->code, argc, sp, state, locals, locals != nullptr);
}

uint8_t* VM_PopFrame(uint8_t* sp, VMState* s) {
    VMCallFrame* frame = s->frame;
    (void)sp;
    if (!frame || frame->guard != kVMCallFrameGuard) {
        std::fprintf(stderr, "The script stack is damaged: a call frame lost its guard word\n");
        std::abort();
    }
    --s->callDepth;
    if (frame->reserved0 == 1 && g_ProfilerSections.end) g_ProfilerSections.end();
    frame->reserved0 = 0;
    auto* above = reinterpret_cast<uint8_t*>(frame) + 120;
    if (!frame->callerCode) return above;
    const int32_t calleeArgc = s->argc;
    RValue* calleeArgs = s->args;
    FreeOwnedLocals(s);
    if (frame->constructed) SetPrototype(frame->constructed, frame->staticRef);
    s->self = frame->callerSelf;
    s->other = frame->callerOther;
    s->code = frame->callerCode;
    s->buffer = frame->callerBuffer;
    s->lineBuffer = frame->callerLineBuffer;
    s->sourceText = frame->callerSourceText;
    s->scriptName = frame->callerScriptName;
    s->callWord = frame->callerCallWord;
    s->frame = frame->callerFrame < 0 ? nullptr : reinterpret_cast<VMCallFrame*>(At(s, frame->callerFrame));
    s->locals = frame->callerLocals;
    s->localsBorrowed = frame->callerLocalsBorrowed;
    s->bytecode = s->buffer->data;
    s->codeSize = s->buffer->size;
    auto* dispatch = static_cast<VMDispatch*>(s->buffer->dispatch);
    s->dispatch = dispatch->handlers;
    s->indexMap = dispatch->indexMap;
    s->pc = frame->callerPc;
    s->nextIndex = s->indexMap[s->pc / 4];
    DeleteTryRecords(frame);
    for (int32_t i = 0; i < calleeArgc; ++i) VM_Release(&calleeArgs[i]);
    s->args = reinterpret_cast<RValue*>(At(s, frame->callerArgs));
    s->argc = frame->callerArgc;
    SetArgumentsGlobals(s->args, s->argc);
    g_CurrentArrayOwner = reinterpret_cast<intptr_t>(s->self);
    PopTrace(s);
    return above + 16 * calleeArgc;
}

// ---- entry --------------------------------------------------------------------------------

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, KKObjectBase* locals,
                int32_t argc, RValue* args) {
    if (!code || !code->codeBuffer || !VM_PrepareDispatchTable(code->codeBuffer)) return;
    if (argc < 0 || !args) argc = 0;
    if (g_VMCallTrace && DebugConsole) DebugConsole->Output("script = %s\n", code->name ? code->name : "");
    if (g_VMTrace && g_VMHooks.listCode) g_VMHooks.listCode(code->name, code->codeBuffer);
    VMState state;
    StackTraceFrame* savedTrace = g_StackTraceHead;
    PushTrace(&state, code->name);
    state.stackBlock = Pool().Take(false);
    if (!state.stackBlock) {
        PopTrace(&state);
        Error_Raise("Out of memory for the script stack");
        return;
    }
    state.stackSize = kBlockSize;
    const int32_t n = std::max(argc, code->argumentCount);
    uint8_t* top = state.stackBlock + kBlockSize - kTopFree;
    auto* stackArgs = reinterpret_cast<RValue*>(top - 16 * n);
    if (argc > 0)
        std::memcpy(static_cast<void*>(stackArgs), args, sizeof(RValue) * static_cast<size_t>(argc));
    for (int32_t i = argc; i < n; ++i) VM_SetUndefined(&stackArgs[i]);
    auto* base = reinterpret_cast<VMCallFrame*>(reinterpret_cast<uint8_t*>(stackArgs) - 120);
    std::memset(static_cast<void*>(base), 0, sizeof(VMCallFrame));
    base->guard = kVMCallFrameGuard;
    base->callerFrame = -1;
    base->callerArgc = n;

    RValue* savedArgs = g_ScriptArguments;
    const int32_t savedArgc = g_ScriptArgumentCount;
    const int64_t savedOwner = g_CurrentArrayOwner;
    state.args = stackArgs;
    state.argc = n;
    SetArgumentsGlobals(stackArgs, n);
    state.self = Self_AsObject(self);
    state.other = Self_AsObject(other);
    g_CurrentArrayOwner = reinterpret_cast<intptr_t>(self);
    state.frame = base;
    state.code = code;
    state.buffer = code->codeBuffer;
    state.bytecode = code->codeBuffer->data;
    state.codeSize = code->codeBuffer->size;
    state.lineBuffer = code->lineBuffer;
    state.sourceText = code->sourceText;
    state.scriptName = code->name;
    auto* dispatch = static_cast<VMDispatch*>(code->codeBuffer->dispatch);
    state.dispatch = dispatch->handlers;
    state.indexMap = dispatch->indexMap;

    VMState* previous = g_CurrentVMState;
    state.outer = previous;
    if (previous) previous->inner = &state;
    g_CurrentVMState = &state;
    if (locals) {
        state.locals = locals;
        state.localsBorrowed = 1;
    } else if (!(code->flags & CODE_FLAG_NO_LOCALS)) {
        state.locals = Locals_Create(code->localsCount);
    }

    const int32_t baseDistance = Distance(&state, base);
    const int32_t argsDistance = Distance(&state, stackArgs);
    uint8_t* sp = reinterpret_cast<uint8_t*>(base);
    // Every exit: frames an error left are popped, the caller gets its arguments back (with what
    // the code stored in them) and the globals are restored.
    auto finish = [&] {
        VM_DropWithBlocks(&state, 0);
        while (state.callDepth > 0) sp = VM_PopFrame(sp, &state);
        base = reinterpret_cast<VMCallFrame*>(At(&state, baseDistance));
        stackArgs = reinterpret_cast<RValue*>(At(&state, argsDistance));
        DeleteTryRecords(base);
        g_CurrentVMState = previous;
        if (previous) previous->inner = nullptr;
        if (argc > 0)
            std::memcpy(static_cast<void*>(args), stackArgs, sizeof(RValue) * static_cast<size_t>(argc));
        for (int32_t i = argc; i < n; ++i) VM_Release(&stackArgs[i]);
        SetArgumentsGlobals(savedArgs, savedArgc);
        g_CurrentArrayOwner = savedOwner;
        FreeOwnedLocals(&state);
        g_StackTraceHead = savedTrace;
        Pool().Give(state.stackBlock);
    };
    try {
        VM_Jump(&state, code->start);
        RunLoop(&state, &sp);
    } catch (const VMAbortRun&) {
        state.returned = false;
    } catch (...) {
        finish();
        throw;
    }
    if (state.returned && result) {
        FreeValueIfCounted(result);
        std::memcpy(static_cast<void*>(result), sp, sizeof(RValue));
        sp += 16;
    }
    finish();
}

void VM_DropWithBlocks(VMState* state, int32_t keep) {
    while (!state->withs.empty() && state->withs.back().first > keep) {
        WithIterator* it = state->withs.back().second;
        state->withs.pop_back();
        DiscardWithIterator(it);
        delete it;
    }
}

CCode* VM_RunningCode() {
    return g_CurrentVMState ? g_CurrentVMState->code : nullptr;
}

// The static struct the running code already has: a read that finds nothing never makes one.
KKObjectBase* VM_RunningStaticStruct() {
    CCode* code = VM_RunningCode();
    return code ? code->staticStruct : nullptr;
}

int32_t VM_RunningSelfId() {
    const VMState* s = g_CurrentVMState;
    const VariableWorld& world = Variable_World();
    if (!s || !s->self || s->self->objectKind != OBJECT_KIND_INSTANCE || !world.instanceId) return -1;
    return world.instanceId(VM_Self(s));
}

CInstance* VM_RunningSelfInstance() {
    CInstance* self = g_CurrentVMState ? VM_Self(g_CurrentVMState) : nullptr;
    if (!self && zv::Script::Current()) self = zv::Script::Current()->self;
    return self && Self_AsObject(self)->objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// A thrown value that a bytecode try block will take travels natively to the interpreter's catch;
// compiled try blocks on the way take it first.
bool VM_ArmHandler() {
    if (!VM_IsInsideTry()) return false;
    throw KKZVLException(&g_CurrentException);
}

namespace {

// The reader checked the positions of try blocks opened by a direct call with constant positions;
// any other way of reaching the try built-in from bytecode would resume at an unchecked place.
bool OpenedByDirectCall(const VMState* s) {
    if (!s->bytecode || s->current < 0 || s->current + 8 > s->codeSize) return false;
    const uint32_t word = VM_Read<uint32_t>(s->bytecode + s->current);
    const uint32_t shown = g_VMDebugger.originalWord && VMWord_IsBreak(word)
                               ? g_VMDebugger.originalWord(s->bytecode + s->current)
                               : word;
    int32_t hook = -1;
    if (!Function_FindIdByName("@@try_hook@@", &hook)) return false;
    return VMWord_Opcode(shown) == OP_CALL && VMWord_Type1(shown) == VT_INT32 && (shown & kVMOperandFlag) &&
           (shown & 0xFFFF) == 2 && VM_Read<int32_t>(s->bytecode + s->current + 4) == hook;
}

}  // namespace

void VM_OpenTry(int32_t catchPosition, int32_t finallyPosition) {
    VMState* s = g_CurrentVMState;
    if (!s || !s->frame) return;
    if (!OpenedByDirectCall(s)) VM_Raise(s, "Execution Error - a try block must be opened by a direct call");
    auto* r = new TryRecord();
    r->previous = s->frame->tryRecord;
    r->self = s->self;
    r->other = s->other;
    r->stackPosition = s->callHeight;
    r->catchPosition = catchPosition;
    r->finallyPosition = finallyPosition;
    r->argumentCount = s->argc;
    r->argumentPointer = 0;
    r->writeOwnerDepth = 0;
    s->frame->tryRecord = r;
}

void VM_CloseTry() {
    VMState* s = g_CurrentVMState;
    if (!s || !s->frame || !s->frame->tryRecord) return;
    TryRecord* r = s->frame->tryRecord;
    s->frame->tryRecord = r->previous;
    s->self = r->self;
    s->other = r->other;
    delete r;
}

bool VM_OwnsNewestTrace() {
    const VMState* s = g_CurrentVMState;
    return s && !s->traces.empty() && g_StackTraceHead == &s->traces.back();
}

bool VM_ErrorContext(const char** scriptName, bool* hasLines, char** functionName, int32_t* line,
                     const char** lineText) {
    VMState* s = g_CurrentVMState;
    if (!s) return false;
    if (scriptName) *scriptName = s->scriptName ? s->scriptName : "";
    if (hasLines) *hasLines = s->lineBuffer != nullptr;
    if (functionName) *functionName = nullptr;
    if (line) *line = -1;
    if (lineText) *lineText = nullptr;
    if (!s->lineBuffer) return true;
    // Read by the caller before the next error replaces it.
    static std::string text;
    std::string function;
    text = "<unknown source line>";
    const int32_t at = g_VMHooks.errorSource
                           ? g_VMHooks.errorSource(s->lineBuffer, s->sourceText, s->current, &function, &text)
                           : -1;
    if (line) *line = at;
    if (lineText) *lineText = text.c_str();
    if (functionName && !function.empty()) *functionName = String_Duplicate(function.c_str());
    return true;
}
