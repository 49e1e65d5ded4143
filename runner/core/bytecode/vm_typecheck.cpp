// The reader's type pass: the kinds of the slots on the value stack followed along every path of an
// entry, so that each instruction finds exactly the slots it takes (a string where it releases a
// string, a variable where it reads a variable, a with frame where a with block ends). Paths that
// meet must hold the same kinds; int32 constants are followed too, because a try block names its
// catch position and a reference its target with them.
#include <cstdio>
#include <vector>

#include "runner/core/bytecode/vm_internal.h"
#include "runner/core/variable/varnames.h"

namespace {

// Slot kinds: the type codes of typed slots, and two the machine makes for itself.
constexpr uint8_t SK_ELEMENT = 11;  // break -4's element reference
constexpr uint8_t SK_WITH = 12;     // a with block's frame
constexpr size_t kMaxDepth = 4096;

struct Slot {
    uint8_t kind = 0;
    bool known = false;  // an int32 (or a variable made from one) whose value is constant
    int32_t value = 0;
    bool operator==(const Slot& o) const { return kind == o.kind; }
};
using Stack = std::vector<Slot>;

uint32_t SlotBytes(uint8_t kind) {
    return kind == SK_ELEMENT || kind == SK_WITH ? 16 : VMType_SlotSize(kind);
}

const char* KindName(uint8_t kind) {
    static const char* const kNames[] = {"a double", "a float", "an int32", "an int64", "a bool",
                                         "a variable", "a string", "?", "?", "?",
                                         "?", "an element reference", "a with frame"};
    return kind < sizeof(kNames) / sizeof(kNames[0]) ? kNames[kind] : "?";
}

Slot Of(uint8_t kind) {
    return Slot{kind, false, 0};
}
Slot Constant(uint8_t kind, int32_t value) {
    return Slot{kind, true, value};
}

class TypePass {
  public:
    TypePass(const uint8_t* code, uint32_t length, const std::vector<uint8_t>& starts, const VMLimits& limits,
             std::string* why)
        : code_(code), length_(length), starts_(starts), limits_(limits), why_(why),
          stateOf_(length / 4 + 1, -1), landed_(length / 4 + 1, 0) {}

    bool Run(uint32_t start) {
        if (!Reach(start, Stack{}, false)) return false;
        while (!work_.empty()) {
            const uint32_t at = work_.back();
            work_.pop_back();
            if (!Step(at)) return false;
        }
        // A with block over a stack value is known from the push before it, which only holds when
        // nothing jumps between the two.
        for (uint32_t at : stackWiths_)
            if (landed_[at / 4]) return Fail(at, "a jump lands between a with block and its stack target");
        return true;
    }

  private:
    bool Fail(uint32_t at, const char* format, long long a = 0, long long b = 0) {
        char detail[160];
        std::snprintf(detail, sizeof(detail), format, a, b);
        if (why_) {
            char text[200];
            std::snprintf(text, sizeof(text), "instruction at %u: %s", at, detail);
            *why_ = text;
        }
        return false;
    }

    // Records the stack with which control reaches at; paths that meet must agree on the kinds,
    // and constants they disagree on are forgotten.
    bool Reach(uint32_t at, Stack stack, bool jump) {
        if (at >= length_) return true;  // off the end: the run ends
        if (jump) landed_[at / 4] = 1;
        int32_t& index = stateOf_[at / 4];
        if (index < 0) {
            index = static_cast<int32_t>(states_.size());
            states_.push_back(std::move(stack));
            work_.push_back(at);
            return true;
        }
        Stack& known = states_[static_cast<size_t>(index)];
        if (known.size() != stack.size())
            return Fail(at, "paths meet here with %lld and %lld values on the stack",
                        static_cast<long long>(known.size()), static_cast<long long>(stack.size()));
        bool changed = false;
        for (size_t i = 0; i < known.size(); ++i) {
            if (known[i].kind != stack[i].kind)
                return DescribeMeet(at, known[i].kind, stack[i].kind);
            if (known[i].known && (!stack[i].known || stack[i].value != known[i].value)) {
                known[i].known = false;
                changed = true;
            }
        }
        if (changed) work_.push_back(at);
        return true;
    }
    // A refusal naming slot kinds: format takes one or two texts.
    bool Say(uint32_t at, const char* format, const char* a, const char* b = "") {
        char detail[160];
        std::snprintf(detail, sizeof(detail), format, a, b);
        if (why_) *why_ = "instruction at " + std::to_string(at) + ": " + detail;
        return false;
    }
    bool DescribeMeet(uint32_t at, uint8_t a, uint8_t b) {
        return Say(at, "paths meet here with %s and %s in one slot", KindName(a), KindName(b));
    }

    // Takes the top slot, which must be of kind (an int32 also takes a bool: both are one word).
    bool Take(uint32_t at, Stack& s, uint8_t kind, Slot* out = nullptr) {
        if (s.empty()) return Named(at, "takes %s from an empty stack", kind);
        const uint8_t top = s.back().kind;
        const bool ok = top == kind || (kind == VT_INT32 && top == VT_BOOL) || (kind == VT_BOOL && top == VT_INT32);
        if (!ok) return Mismatch(at, kind, top);
        if (out) *out = s.back();
        s.pop_back();
        return true;
    }
    bool Named(uint32_t at, const char* format, uint8_t kind) { return Say(at, format, KindName(kind)); }
    bool Mismatch(uint32_t at, uint8_t wanted, uint8_t found) {
        return Say(at, "takes %s where the stack holds %s", KindName(wanted), KindName(found));
    }
    bool Push(uint32_t at, Stack& s, Slot slot) {
        if (s.size() >= kMaxDepth) return Fail(at, "the stack grows past %lld values", kMaxDepth);
        s.push_back(slot);
        return true;
    }
    // The type code of a typed slot as a slot kind; false for codes that take no slot.
    static bool Typed(uint32_t type) { return type <= VT_STRING; }

    // The index and target a variable reference takes from the stack, then the values its target
    // reads (for a value on the stack, and for a container and its key). Answers the target when it
    // is in the instruction, else 0 with fromStack set.
    bool TakeReference(uint32_t at, Stack& s, uint32_t word, uint32_t ref, int32_t* target, bool* fromStack) {
        if (!(ref & kRefNoIndex) && !Take(at, s, VT_INT32)) return false;
        *fromStack = !(ref & kRefTargetInField);
        *target = 0;
        if (*fromStack) return Take(at, s, VT_INT32);
        *target = VMWord_Field(word) + ((ref & kRefAddIdBase) ? kVariableIdBase : 0);
        if (*target == TARGET_STACK) return Take(at, s, VT_VARIABLE);
        if (*target == TARGET_CONTAINER) return Take(at, s, VT_VARIABLE) && Take(at, s, VT_VARIABLE);
        return true;
    }

    bool Step(uint32_t at) {
        Stack s = states_[static_cast<size_t>(stateOf_[at / 4])];
        const uint32_t word = VM_Read<uint32_t>(code_ + at);
        const uint32_t size = VMWord_OperandSize(word);
        const uint32_t next = at + 4 + size;
        const uint32_t operand = size >= 4 ? VM_Read<uint32_t>(code_ + at + 4) : 0;
        const uint32_t t1 = VMWord_Type1(word), t2 = VMWord_Type2(word);
        if (VMWord_IsBreak(word)) return Break(at, s, word, next);
        if (VM_IsBinaryOperator(VMWord_Opcode(word))) {
            if (!Take(at, s, static_cast<uint8_t>(t1)) || !Take(at, s, static_cast<uint8_t>(t2))) return false;
            int32_t result = VT_VARIABLE;
            if (t1 != VT_VARIABLE && t2 != VT_VARIABLE) result = VM_OperatorResultType(VMWord_Opcode(word), t2, t1);
            if (result < 0) return true;  // always the operator's error: nothing follows
            if (!Push(at, s, Of(static_cast<uint8_t>(result)))) return false;
            return Reach(next, std::move(s), false);
        }
        switch (VMWord_Opcode(word)) {
            case OP_PUSH:
                if (t1 == VT_VARIABLE) {
                    int32_t target;
                    bool fromStack;
                    if (!TakeReference(at, s, word, operand, &target, &fromStack)) return false;
                    if (!Push(at, s, Of(VT_VARIABLE))) return false;
                } else if (t1 == VT_IMMEDIATE) {
                    if (!Push(at, s, Constant(VT_INT32, VMWord_Field(word)))) return false;
                } else if (t1 == VT_INT32) {
                    if (!Push(at, s, Constant(VT_INT32, static_cast<int32_t>(operand)))) return false;
                } else if (t1 == VT_DEBUG_STRING) {
                    if (!Push(at, s, Of(VT_STRING))) return false;
                } else if (!Push(at, s, Of(static_cast<uint8_t>(t1)))) {
                    return false;
                }
                break;
            case OP_PUSHLOC:
            case OP_PUSHGLB:
            case OP_PUSHBLTN:
                if (!Push(at, s, Of(VT_VARIABLE))) return false;
                break;
            case OP_PUSHI:
                if (!Push(at, s, Constant(VT_INT32, VMWord_Field(word)))) return false;
                break;
            case OP_POP:
                if (!Pop(at, s, word, operand)) return false;
                break;
            case OP_DUP:
                if (!Dup(at, s, word)) return false;
                break;
            case OP_CONV: {
                Slot from;
                if (!Take(at, s, static_cast<uint8_t>(t1), &from)) return false;
                Slot to = Of(static_cast<uint8_t>(t2));
                // An int32 constant made a variable stays known (a try block's positions).
                if (t1 == VT_INT32 && (t2 == VT_VARIABLE || t2 == VT_INT32) && from.known) to = Constant(t2, from.value);
                if (!Push(at, s, to)) return false;
                break;
            }
            case OP_NEG:
            case OP_NOT:
                if (t1 == VT_STRING) {
                    if (!Take(at, s, VT_STRING) || !Push(at, s, Of(VT_VARIABLE))) return false;
                } else if (Typed(t1)) {
                    if (!Take(at, s, static_cast<uint8_t>(t1)) || !Push(at, s, Of(static_cast<uint8_t>(t1))))
                        return false;
                }
                break;
            case OP_SET:
                if (!Take(at, s, static_cast<uint8_t>(t1)) || !Take(at, s, static_cast<uint8_t>(t2)) ||
                    !Push(at, s, Of(VT_BOOL)))
                    return false;
                break;
            case OP_B:
                return Reach(at + static_cast<uint32_t>(VMWord_BranchOffset(word) * 4), s, true);
            case OP_BT:
            case OP_BF:
                if (!Take(at, s, VT_INT32)) return false;
                if (!Reach(at + static_cast<uint32_t>(VMWord_BranchOffset(word) * 4), s, true)) return false;
                break;
            case OP_CALL:
                if (!Call(at, s, word, operand)) return false;
                break;
            case OP_PUSHENV: {
                if (word & (1u << 23)) {
                    if (!Take(at, s, VT_VARIABLE)) return false;
                } else {
                    if (!Take(at, s, VT_INT32)) return false;
                    const bool overValue = VM_WithOverStackValue(
                        code_, at, [this](uint32_t w) { return starts_[w] != 0; },
                        [this](uint32_t o) { return VM_Read<uint32_t>(code_ + o); });
                    if (overValue) {
                        stackWiths_.push_back(at);
                        if (!Take(at, s, VT_VARIABLE)) return false;
                    }
                }
                // No instance to visit: straight past the block's end.
                const uint32_t end = at + static_cast<uint32_t>(VMWord_BranchOffset(word) * 4);
                if (!Reach(end + 4, s, true)) return false;
                if (!Push(at, s, Of(SK_WITH))) return false;
                break;
            }
            case OP_POPENV: {
                if (!Take(at, s, SK_WITH)) return false;
                if (((word >> 16) & 0xFF) != 0xF0) {
                    Stack again = s;
                    again.push_back(Of(SK_WITH));
                    if (!Reach(at + static_cast<uint32_t>(VMWord_BranchOffset(word) * 4), again, true))
                        return false;
                }
                break;
            }
            case OP_RET:
                if (t1 != VT_IMMEDIATE && Typed(t1) && !Take(at, s, static_cast<uint8_t>(t1))) return false;
                return true;
            case OP_EXIT:
                return true;
            default:  // the two discards
                if (Typed(t1) && !Take(at, s, static_cast<uint8_t>(t1))) return false;
                break;
        }
        return Reach(next, std::move(s), false);
    }

    bool Pop(uint32_t at, Stack& s, uint32_t word, uint32_t operand) {
        const uint32_t form = VMWord_Type1(word), valueType = VMWord_Type2(word);
        if (form == VT_IMMEDIATE) return Shuffle(at, s, word, valueType);
        int32_t target;
        bool fromStack;
        if (form == VT_INT32) {
            return Take(at, s, static_cast<uint8_t>(valueType)) &&
                   TakeReference(at, s, word, operand, &target, &fromStack);
        }
        if (!TakeReference(at, s, word, operand, &target, &fromStack)) return false;
        if (valueType == VT_DELETE) {
            // Deleting a local or an argument leaves whether it was undefined.
            if (!fromStack && (target == TARGET_LOCAL || target == TARGET_ARGUMENT))
                return Push(at, s, Of(VT_VARIABLE));
            return true;
        }
        if (valueType == VT_UNSET) return true;
        return Take(at, s, static_cast<uint8_t>(valueType));
    }

    // The pop shuffle: the top slot moves under the e bytes below it, then m bytes are dropped.
    bool Shuffle(uint32_t at, Stack& s, uint32_t word, uint32_t valueType) {
        const int32_t e = static_cast<int8_t>(word & 0xFF) * 4;
        const int32_t m = static_cast<int8_t>((word >> 8) & 0xFF) * 4;
        if (e < 0 || m < 0) return Fail(at, "a shuffle by a negative distance");
        const uint32_t moved = valueType <= VT_STRING ? VMType_SlotSize(valueType) : 0;
        if (moved) {
            if (s.empty()) return Named(at, "takes %s from an empty stack", static_cast<uint8_t>(valueType));
            if (SlotBytes(s.back().kind) != moved) return Mismatch(at, static_cast<uint8_t>(valueType), s.back().kind);
            const Slot top = s.back();
            s.pop_back();
            size_t below = s.size();
            uint32_t bytes = 0;
            while (bytes < static_cast<uint32_t>(e)) {
                if (below == 0) return Fail(at, "a shuffle past the bottom of the stack");
                bytes += SlotBytes(s[--below].kind);
            }
            if (bytes != static_cast<uint32_t>(e)) return Fail(at, "a shuffle that splits a value");
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(below), top);
        }
        uint32_t dropped = 0;
        while (dropped < static_cast<uint32_t>(m)) {
            if (s.empty()) return Fail(at, "a shuffle past the bottom of the stack");
            dropped += SlotBytes(s.back().kind);
            s.pop_back();
        }
        if (dropped != static_cast<uint32_t>(m)) return Fail(at, "a shuffle that splits a value");
        return true;
    }

    bool Dup(uint32_t at, Stack& s, uint32_t word) {
        const uint32_t type = (word >> 16) & 0xFF;
        if (type > VT_STRING) return true;
        const uint8_t kind = static_cast<uint8_t>(type);
        auto allOf = [&](size_t n) {
            if (s.size() < n) return Fail(at, "duplicates %lld values of a stack of %lld", static_cast<long long>(n),
                                          static_cast<long long>(s.size()));
            for (size_t i = s.size() - n; i < s.size(); ++i) {
                const uint8_t k = s[i].kind;
                if (k != kind && !(kind == VT_INT32 && k == VT_BOOL)) return Mismatch(at, kind, k);
            }
            return true;
        };
        if (word & 0x8000u) {
            if (type != VT_INT32 && type != VT_VARIABLE) return true;  // refused when it runs
            const size_t n = word & 0x7FF, m = (word >> 11) & 0xF;
            if (!allOf(n + m)) return false;
            // The top n move below the next m.
            Stack top(s.end() - static_cast<std::ptrdiff_t>(n), s.end());
            s.resize(s.size() - n);
            s.insert(s.end() - static_cast<std::ptrdiff_t>(m), top.begin(), top.end());
            return true;
        }
        const size_t n = (word & 0x7FFF) + 1;
        if (!allOf(n)) return false;
        if (s.size() + n > kMaxDepth) return Fail(at, "the stack grows past %lld values", kMaxDepth);
        Stack copy(s.end() - static_cast<std::ptrdiff_t>(n), s.end());
        s.insert(s.end(), copy.begin(), copy.end());
        return true;
    }

    bool Call(uint32_t at, Stack& s, uint32_t word, uint32_t operand) {
        const int32_t argc = static_cast<int32_t>(word & 0xFFFF);
        if (VMWord_Type1(word) == VT_VARIABLE) {
            for (int32_t i = 0; i < argc + 2; ++i)
                if (!Take(at, s, VT_VARIABLE)) return false;
            return Push(at, s, Of(VT_VARIABLE));
        }
        Stack args;
        for (int32_t i = 0; i < argc; ++i) {
            Slot arg;
            if (!Take(at, s, VT_VARIABLE, &arg)) return false;
            args.push_back(arg);
        }
        if (limits_.tryHookFunction >= 0 && static_cast<int32_t>(operand) == limits_.tryHookFunction) {
            // The catch and finally positions (arguments 0 and 1) resume here with the thrown value
            // on the stack as it was before the arguments.
            if (argc != 2) return Fail(at, "a try block opened with %lld arguments", argc);
            for (const Slot& position : args) {
                if (!position.known) return Fail(at, "a try block whose positions are not constants");
                if (position.value < 0) continue;
                const uint32_t to = static_cast<uint32_t>(position.value);
                if (to >= length_ || to % 4 || !starts_[to / 4])
                    return Fail(at, "a try block resuming at %lld, which is not an instruction", position.value);
                Stack caught = s;
                caught.push_back(Of(VT_VARIABLE));
                if (!Reach(to, std::move(caught), true)) return false;
            }
        }
        return Push(at, s, Of(VT_VARIABLE));
    }

    bool Break(uint32_t at, Stack& s, uint32_t word, uint32_t next) {
        switch (VMWord_Field(word)) {
            case -1:
                if (!Take(at, s, VT_INT32)) return false;
                s.push_back(Of(VT_INT32));
                break;
            case -2:
            case -4: {
                if (!Take(at, s, VT_INT32)) return false;
                if (s.empty()) return Named(at, "takes %s from an empty stack", VT_VARIABLE);
                const uint8_t k = s.back().kind;
                if (k != VT_VARIABLE && k != SK_ELEMENT) return Mismatch(at, VT_VARIABLE, k);
                s.back() = Of(VMWord_Field(word) == -2 ? uint8_t{VT_VARIABLE} : SK_ELEMENT);
                break;
            }
            case -3:
                if (!Take(at, s, VT_INT32) || !Take(at, s, SK_ELEMENT) || !Take(at, s, VT_VARIABLE)) return false;
                break;
            case -5:
                if (!Take(at, s, VT_INT32)) return false;
                break;
            case -6:
                if (!Push(at, s, Of(VT_BOOL))) return false;
                break;
            case -10:
                if (s.empty() || s.back().kind != VT_VARIABLE)
                    return s.empty() ? Named(at, "takes %s from an empty stack", VT_VARIABLE)
                                     : Mismatch(at, VT_VARIABLE, s.back().kind);
                if (!Push(at, s, Of(VT_BOOL))) return false;
                break;
            case -11:
                if (!Push(at, s, Of(VT_VARIABLE))) return false;
                break;
            default:  // -7, -8, -9: no slot
                break;
        }
        return Reach(next, std::move(s), false);
    }

    const uint8_t* code_;
    uint32_t length_;
    const std::vector<uint8_t>& starts_;
    const VMLimits& limits_;
    std::string* why_;
    std::vector<int32_t> stateOf_;  // per word: index into states_, -1 when not reached
    std::vector<Stack> states_;
    std::vector<uint8_t> landed_;  // per word: a jump lands there
    std::vector<uint32_t> work_;
    std::vector<uint32_t> stackWiths_;
};

}  // namespace

bool VM_TypeCheckBytecode(const uint8_t* code, uint32_t length, uint32_t start, const std::vector<uint8_t>& starts,
                          const VMLimits& limits, std::string* why) {
    TypePass pass(code, length, starts, limits, why);
    return pass.Run(start);
}
