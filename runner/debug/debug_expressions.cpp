#include "runner/debug/debug_expressions.h"

#include <cstring>

#include "runner/core/bytecode/vm.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/variable/varnames.h"
#include "runner/debug/debug_writers.h"
#include "runner/debug/packet_buffer.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/datafile/game_data.h"

namespace {

// A peer's expression is small; beyond this it is refused before anything is made for it.
constexpr uint32_t kMaxExpressionBytes = 1u << 20;
// Instructions an expression may run (its calls included) before it is stopped.
constexpr int64_t kExpressionBudget = 1000000;

CInstance* g_scratch = nullptr;

// The self and other of an expression evaluated while no script runs: an instance at 0, 0 with id 0
// and object 0, owned here (not by the collector) so that it outlives collections and game ends.
CInstance* Scratch() {
    if (!g_scratch) {
        g_scratch = new CInstance(0, 0, 0, 0, false);
        GC_UnregisterObject(g_scratch);
    }
    return g_scratch;
}

// The strings the running expression pushes with string operand type 7.
const std::vector<std::string>* g_strings = nullptr;

const char* ExpressionString(uint32_t index) {
    return g_strings && index < g_strings->size() ? (*g_strings)[index].c_str() : nullptr;
}

void PutWord(std::vector<uint8_t>& code, uint32_t at, uint32_t word) {
    std::memcpy(code.data() + at, &word, 4);
}
uint32_t GetWord(const std::vector<uint8_t>& code, uint32_t at) {
    uint32_t word;
    std::memcpy(&word, code.data() + at, 4);
    return word;
}

// A site's word lies whole inside the code, on a word boundary.
bool SiteFits(const std::vector<uint8_t>& code, uint64_t at) {
    return at % 4 == 0 && at + 4 <= code.size();
}

bool NotRunnable(CompiledExpression* out, const std::string& why) {
    if (out->runnable || out->why.empty()) out->why = why;
    out->runnable = false;
    return true;
}

void SetText(RValue* result, const char* text) {
    FreeValueIfCounted(result);
    result->flags = 0;
    RValue_InitString(result, text);
}

}  // namespace

bool Debug_ReadExpression(PacketReader* in, bool watch, CompiledExpression* out) {
    *out = CompiledExpression();
    out->runnable = true;
    if (!in->String(&out->label)) return false;
    const uint32_t length = in->U32();
    if (length > kMaxExpressionBytes || !in->CountFits(length, 1)) return false;
    const uint8_t* bytes = in->Bytes(length);
    if (!bytes && length) return false;
    out->code.assign(bytes, bytes + length);
    if (length == 0 || length % 4) NotRunnable(out, "the code is not whole instruction words");

    const uint32_t variableGroups = in->U32();
    if (!in->CountFits(variableGroups, 8)) return false;
    for (uint32_t g = 0; g < variableGroups; ++g) {
        std::string name;
        if (!in->String(&name)) return false;
        const uint32_t sites = in->U32();
        if (!in->CountFits(sites, 8)) return false;
        for (uint32_t i = 0; i < sites; ++i) {
            const int32_t kind = in->S32();
            const uint32_t offset = in->U32();
            if (in->Failed()) return false;
            const int32_t id = Variable_FindIdByNameAndKind(name.c_str(), kind);
            if (id < 0 && watch) NotRunnable(out, "no variable " + name);
            if (!SiteFits(out->code, uint64_t{offset} + 4)) {
                NotRunnable(out, "a variable site outside the code");
                continue;
            }
            PutWord(out->code, offset + 4,
                    (GetWord(out->code, offset + 4) & 0xF8000000u) | (static_cast<uint32_t>(id) & 0x07FFFFFFu));
        }
    }

    const uint32_t functionGroups = in->U32();
    if (!in->CountFits(functionGroups, 8)) return false;
    for (uint32_t g = 0; g < functionGroups; ++g) {
        std::string name;
        if (!in->String(&name)) return false;
        const uint32_t sites = in->U32();
        if (!in->CountFits(sites, 4)) return false;
        int32_t id = -1;
        if (!Function_FindIdByName(name.c_str(), &id)) id = -1;
        for (uint32_t i = 0; i < sites; ++i) {
            const uint64_t at = uint64_t{in->U32()} + (watch ? 0 : 4);
            if (in->Failed()) return false;
            if (!SiteFits(out->code, at)) {
                NotRunnable(out, "a function site outside the code");
                continue;
            }
            PutWord(out->code, static_cast<uint32_t>(at), static_cast<uint32_t>(id));
        }
    }

    const uint32_t strings = in->U32();
    if (!in->CountFits(strings, 4)) return false;
    out->strings.resize(strings);
    for (std::string& text : out->strings)
        if (!in->String(&text)) return false;

    const uint32_t stringSites = in->U32();
    if (!in->CountFits(stringSites, 4)) return false;
    for (uint32_t i = 0; i < stringSites; ++i) {
        const uint32_t offset = in->U32();
        if (in->Failed()) return false;
        if (offset < 4 || !SiteFits(out->code, offset)) {
            NotRunnable(out, "a string site outside the code");
            continue;
        }
        // The push of a string from the expression's table; the operand names the string.
        PutWord(out->code, offset - 4, 0xC0070000u);
        if (GetWord(out->code, offset) >= strings) NotRunnable(out, "a string site naming no string");
    }

    if (out->runnable) {
        VMLimits limits = VM_RuntimeLimits(g_GameData.stringCount);
        limits.debugStrings = true;
        limits.debugStringCount = strings;
        std::string why;
        if (!VM_VerifyBytecode(out->code.data(), length, 0, limits, &why)) NotRunnable(out, why);
    }
    return true;
}

bool Debug_EvaluateCode(const CompiledExpression& expression, RValue* result) {
    FreeValueIfCounted(result);
    *result = MakeUnset();
    if (!expression.runnable) {
        SetText(result, "Unable to evaluate");
        return false;
    }
    VMState* frame = g_CurrentVMState;
    CInstance* self = frame ? Object_AsSelf(frame->self) : nullptr;
    CInstance* other = frame ? Object_AsSelf(frame->other) : nullptr;
    if (!self) self = Scratch();
    if (!other) other = self;

    // The evaluation settings: errors end the expression quietly, unset reads give undefined, and the
    // debugger-aware loop counts the instructions without serving the link or stopping for steps.
    const bool savedSuppress = SuppressErrors, savedRaised = SuppressedErrorRaised;
    const bool savedDialogs = g_ErrorDialogsEnabled, savedBadRefs = g_VMBadRefsIgnore;
    const VMDebugger savedDebugger = g_VMDebugger;
    const std::vector<std::string>* savedStrings = g_strings;
    const char* (*savedHook)(uint32_t) = g_VMHooks.debugString;
    SuppressErrors = true;
    SuppressedErrorRaised = false;
    g_ErrorDialogsEnabled = false;
    g_VMBadRefsIgnore = true;
    g_VMDebugger.attached = true;
    g_VMDebugger.stepMode = VMStepMode::None;
    g_VMDebugger.breakRequest = false;
    g_VMDebugger.poll = nullptr;
    g_VMDebugger.breakpointHit = nullptr;
    g_VMDebugger.rearm = nullptr;
    g_VMDebugger.budget = kExpressionBudget;
    g_strings = &expression.strings;
    g_VMHooks.debugString = ExpressionString;

    CCode code(-1, 0);
    code.flags = 0;
    code.name = "watch";
    code.codeBuffer =
        new VMBuffer(static_cast<int32_t>(expression.code.size()), 0, 0, expression.code.data());
    bool failed = false;
    try {
        VM_Execute(&code, self, other, result, frame ? frame->locals : nullptr, 0, nullptr);
    } catch (...) {
        // A script exception thrown by the expression: it failed, the game goes on.
        failed = true;
    }
    failed = failed || SuppressedErrorRaised;

    g_CurrentVMState = frame;
    g_VMHooks.debugString = savedHook;
    g_strings = savedStrings;
    g_VMDebugger = savedDebugger;
    g_VMBadRefsIgnore = savedBadRefs;
    g_ErrorDialogsEnabled = savedDialogs;
    SuppressedErrorRaised = savedRaised;
    SuppressErrors = savedSuppress;
    if (failed) SetText(result, "Unable to evaluate");
    return !failed;
}

void Debug_CmdWatches(PacketReader* in, PacketWriter* out) {
    const uint32_t count = in->U32();
    const size_t countAt = out->Size();
    out->WriteU32(0);
    uint32_t answered = 0;
    // Each watch takes at least its id, a label and five counts.
    if (in->CountFits(count, 28)) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = in->U32();
            CompiledExpression expression;
            if (!Debug_ReadExpression(in, true, &expression)) break;
            RValue value = MakeUnset();
            Debug_EvaluateCode(expression, &value);
            out->WriteU32(id);
            DebugWrite_Value(out, &value);
            FreeValueIfCounted(&value);
            ++answered;
        }
    }
    // A damaged request is answered as far as it could be read.
    out->Patch(countAt, answered);
}

bool Debug_EvaluateCondition(const std::vector<uint8_t>& condition) {
    PacketReader in(condition.data(), condition.size());
    CompiledExpression expression;
    if (!Debug_ReadExpression(&in, false, &expression)) return true;
    RValue value = MakeUnset();
    const bool ok = Debug_EvaluateCode(expression, &value);
    bool holds = true;
    if (ok) {
        switch (RValue_Kind(&value)) {
            case VALUE_REAL:
            case VALUE_BOOL:
                holds = value.real > 0.5;
                break;
            case VALUE_INT32:
                holds = value.i32 > 0;
                break;
            case VALUE_INT64:
                holds = value.i64 > 0;
                break;
            default:
                holds = false;
                break;
        }
    }
    FreeValueIfCounted(&value);
    return holds;
}

void Debug_FreeScratchInstance() {
    delete g_scratch;
    g_scratch = nullptr;
}
