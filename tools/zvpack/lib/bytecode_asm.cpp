#include "tools/zvpack/lib/bytecode_asm.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "runner/core/bytecode/opcodes.h"
#include "runner/shell/datafile/compiled_table.h"

namespace {

struct Mnemonic {
    const char* name;
    uint32_t opcode;
};
constexpr Mnemonic kMnemonics[] = {
    {"push", OP_PUSH},
    {"pushloc", OP_PUSHLOC},
    {"pushglb", OP_PUSHGLB},
    {"pushbltn", OP_PUSHBLTN},
    {"pushi", OP_PUSHI},
    {"pop", OP_POP},
    {"dup", OP_DUP},
    {"conv", OP_CONV},
    {"mul", OP_MUL},
    {"div", OP_DIV},
    {"rem", OP_REM},
    {"mod", OP_MOD},
    {"add", OP_ADD},
    {"sub", OP_SUB},
    {"and", OP_AND},
    {"or", OP_OR},
    {"xor", OP_XOR},
    {"neg", OP_NEG},
    {"not", OP_NOT},
    {"shl", OP_SHL},
    {"shr", OP_SHR},
    {"cmp", OP_SET},
    {"b", OP_B},
    {"bt", OP_BT},
    {"bf", OP_BF},
    {"call", OP_CALL},
    {"pushenv", OP_PUSHENV},
    {"popenv", OP_POPENV},
    {"ret", OP_RET},
    {"exit", OP_EXIT},
    {"popz", OP_POPZ},
};

constexpr char kTypeLetters[] = "dfilbvsxu";  // codes 0..6, then 8 (x) and 9 (u)

int TypeCode(char c) {
    switch (c) {
        case 'd':
            return VT_DOUBLE;
        case 'f':
            return VT_FLOAT;
        case 'i':
            return VT_INT32;
        case 'l':
            return VT_INT64;
        case 'b':
            return VT_BOOL;
        case 'v':
            return VT_VARIABLE;
        case 's':
            return VT_STRING;
        case 'x':
            return VT_DELETE;
        case 'u':
            return VT_UNSET;
        case 'e':
            return VT_IMMEDIATE;
        default:
            return -1;
    }
}

char TypeLetter(uint32_t code) {
    if (code <= VT_STRING) return kTypeLetters[code];
    if (code == VT_DELETE) return 'x';
    if (code == VT_UNSET) return 'u';
    if (code == VT_IMMEDIATE) return 'e';
    return '?';
}

struct TargetName {
    const char* name;
    int32_t target;
};
constexpr TargetName kTargets[] = {
    {"self", TARGET_SELF},      {"other", TARGET_OTHER},
    {"all", TARGET_ALL},        {"noone", TARGET_NOONE},
    {"global", TARGET_GLOBAL},  {"builtin", TARGET_BUILTIN},
    {"local", TARGET_LOCAL},    {"localorself", TARGET_LOCAL_OR_SELF},
    {"stack", TARGET_STACK},    {"container", TARGET_CONTAINER},
    {"arg", TARGET_ARGUMENT},   {"unset", TARGET_UNSET},
    {"args", TARGET_ARGUMENTS}, {"static", TARGET_STATIC},
};

const char* kCompareNames[] = {"", "lt", "le", "eq", "ne", "ge", "gt"};

bool ParseInt(const std::string& s, int64_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end || errno) {
        // Hex words above the signed range.
        const unsigned long long u = std::strtoull(s.c_str(), &end, 0);
        if (*end || errno) return false;
        *out = static_cast<int64_t>(u);
        return true;
    }
    *out = v;
    return true;
}

// Splits a line into words; a double-quoted string is one word (quotes kept, escapes \" and \\).
std::vector<std::string> Words(const std::string& line, bool* ok) {
    std::vector<std::string> out;
    *ok = true;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ';') break;
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            word += '"';
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                word += line[i++];
            }
            if (!closed) *ok = false;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ';')
                word += line[i++];
        }
        out.push_back(word);
    }
    return out;
}

struct Pending {
    size_t wordAt;  // byte offset of the instruction word
    std::string label;
    int line;
    bool absolute = false;  // the operand takes the label's byte offset (try positions)
};

class Assembler {
  public:
    Assembler(std::vector<std::string>* strings, BytecodeAssembly* out) : strings_(strings), out_(out) {}

    bool Line(const std::string& raw, int number) {
        line_ = number;
        bool ok;
        std::vector<std::string> w = Words(raw, &ok);
        if (!ok) return Fail("unterminated string");
        if (w.empty()) return true;
        if (w[0].back() == ':' && w.size() == 1) {
            const std::string label = w[0].substr(0, w[0].size() - 1);
            if (labels_.count(label)) return Fail("label " + label + " defined twice");
            labels_[label] = Offset();
            return true;
        }
        std::vector<std::string> parts;
        std::stringstream ss(w[0]);
        for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
        if (parts.empty()) return Fail("no instruction");
        if (parts[0] == "break") return Break(parts, w);
        const Mnemonic* m = nullptr;
        for (const Mnemonic& k : kMnemonics)
            if (parts[0] == k.name) m = &k;
        if (!m) return Fail("unknown instruction " + parts[0]);
        int t1 = VT_IMMEDIATE, t2 = 0;
        if (parts.size() > 1) {
            if (parts[1].size() != 1 || (t1 = TypeCode(parts[1][0])) < 0)
                return Fail("unknown type " + parts[1]);
        }
        if (parts.size() > 2) {
            if (parts[2].size() != 1 || (t2 = TypeCode(parts[2][0])) < 0)
                return Fail("unknown type " + parts[2]);
        }
        const std::vector<std::string> args(w.begin() + 1, w.end());
        return Instruction(m->opcode, static_cast<uint32_t>(t1), static_cast<uint32_t>(t2), args);
    }

    bool Finish() {
        for (const Pending& p : pending_) {
            auto it = labels_.find(p.label);
            line_ = p.line;
            if (it == labels_.end()) return Fail("unknown label " + p.label);
            if (p.absolute) {
                const uint32_t target = static_cast<uint32_t>(it->second);
                std::memcpy(out_->bytecode.data() + p.wordAt + 4, &target, 4);
                continue;
            }
            const int64_t offset = (static_cast<int64_t>(it->second) - static_cast<int64_t>(p.wordAt)) / 4;
            uint32_t word;
            std::memcpy(&word, out_->bytecode.data() + p.wordAt, 4);
            word = (word & 0xFF800000u) | (static_cast<uint32_t>(offset) & 0x7FFFFFu);
            std::memcpy(out_->bytecode.data() + p.wordAt, &word, 4);
        }
        return true;
    }

    std::string why;

  private:
    size_t Offset() const { return out_->bytecode.size(); }
    bool Fail(const std::string& text) {
        why = "line " + std::to_string(line_) + ": " + text;
        return false;
    }
    void Put32(uint32_t v) {
        const size_t at = out_->bytecode.size();
        out_->bytecode.resize(at + 4);
        std::memcpy(out_->bytecode.data() + at, &v, 4);
    }
    void Put64(uint64_t v) {
        Put32(static_cast<uint32_t>(v));
        Put32(static_cast<uint32_t>(v >> 32));
    }
    uint32_t StringIndex(const std::string& text) {
        auto it = std::find(strings_->begin(), strings_->end(), text);
        if (it != strings_->end()) return static_cast<uint32_t>(it - strings_->begin());
        strings_->push_back(text);
        return static_cast<uint32_t>(strings_->size() - 1);
    }
    bool Branch(uint32_t word, const std::string& label) {
        pending_.push_back({Offset(), label, line_});
        Put32(word);
        return true;
    }

    // "target.name" with an optional "[]" (index from the stack).
    bool Reference(uint32_t opcode, uint32_t t1, uint32_t t2, const std::string& text) {
        std::string s = text;
        bool indexed = false;
        if (s.size() > 2 && s.compare(s.size() - 2, 2, "[]") == 0) {
            indexed = true;
            s.resize(s.size() - 2);
        }
        const size_t dot = s.find('.');
        if (dot == std::string::npos) return Fail("variable " + text + " has no target");
        const std::string target = s.substr(0, dot), name = s.substr(dot + 1);
        int64_t t = 0;
        bool found = false;
        for (const TargetName& k : kTargets)
            if (target == k.name) {
                t = k.target;
                found = true;
            }
        if (!found && !ParseInt(target, &t)) return Fail("unknown target " + target);
        if (name.empty()) return Fail("variable " + text + " has no name");
        uint32_t ref = kRefTargetInField | (indexed ? 0 : kRefNoIndex);
        const uint32_t word = VMWord_Make(opcode, t1, t2, static_cast<uint32_t>(t), true);
        Put32(word);
        if (t == TARGET_ARGUMENT || t == TARGET_UNSET) {
            int64_t id;
            if (!ParseInt(name, &id)) return Fail("argument reference " + name + " is not a number");
            Put32(ref | (static_cast<uint32_t>(id) & kRefIdMask));
            return true;
        }
        out_->variableRefs.emplace_back(name, static_cast<uint32_t>(Offset()));
        Put32(ref);
        return true;
    }

    bool Break(const std::vector<std::string>& parts, const std::vector<std::string>& w) {
        int64_t sub;
        if (w.size() < 2 || !ParseInt(w[1], &sub)) return Fail("break needs its operation");
        if (parts.size() > 1) {
            int64_t operand;
            if (w.size() < 3 || !ParseInt(w[2], &operand)) return Fail("break needs its operand");
            Put32(0xFF000000u | kVMOperandFlag | (VT_INT32 << 16) | (static_cast<uint32_t>(sub) & 0xFFFF));
            Put32(static_cast<uint32_t>(operand));
            return true;
        }
        Put32(0xFFFF0000u | (static_cast<uint32_t>(sub) & 0xFFFF));
        return true;
    }

    bool Instruction(uint32_t op, uint32_t t1, uint32_t t2, const std::vector<std::string>& a) {
        int64_t n = 0;
        switch (op) {
            case OP_PUSH:
                switch (t1) {
                    case VT_DOUBLE: {
                        if (a.size() != 1) return Fail("push.d takes a number");
                        char* end;
                        const double d = std::strtod(a[0].c_str(), &end);
                        if (*end) return Fail("bad number " + a[0]);
                        uint64_t bits;
                        std::memcpy(&bits, &d, 8);
                        Put32(VMWord_Make(op, t1, 0, 0, true));
                        Put64(bits);
                        return true;
                    }
                    case VT_FLOAT: {
                        if (a.size() != 1) return Fail("push.f takes a number");
                        const float f = std::strtof(a[0].c_str(), nullptr);
                        uint32_t bits;
                        std::memcpy(&bits, &f, 4);
                        Put32(VMWord_Make(op, t1, 0, 0, true));
                        Put32(bits);
                        return true;
                    }
                    case VT_INT32:
                    case VT_BOOL:
                    case VT_INT64:
                        if (t1 == VT_INT32 && a.size() == 1 && a[0].size() > 1 && a[0][0] == '@') {
                            pending_.push_back({Offset(), a[0].substr(1), line_, true});
                            Put32(VMWord_Make(op, t1, 0, 0, true));
                            Put32(0);
                            return true;
                        }
                        if (a.size() != 1 || !ParseInt(a[0], &n)) return Fail("push takes an integer");
                        Put32(VMWord_Make(op, t1, 0, 0, true));
                        if (t1 == VT_INT64)
                            Put64(static_cast<uint64_t>(n));
                        else
                            Put32(static_cast<uint32_t>(n));
                        return true;
                    case VT_STRING:
                        if (a.size() != 1 || a[0].empty() || a[0][0] != '"')
                            return Fail("push.s takes a quoted text");
                        Put32(VMWord_Make(op, t1, 0, 0, true));
                        out_->stringRefs.push_back(static_cast<uint32_t>(Offset()));
                        Put32(StringIndex(a[0].substr(1)));
                        return true;
                    case VT_IMMEDIATE:
                        if (a.size() != 1 || !ParseInt(a[0], &n)) return Fail("push.e takes an integer");
                        Put32(VMWord_Make(op, t1, 0, static_cast<uint32_t>(n), false));
                        return true;
                    case VT_VARIABLE:
                        if (a.size() != 1) return Fail("push.v takes a variable");
                        return Reference(op, t1, 0, a[0]);
                    default:
                        return Fail("push of this type is not written by the assembler");
                }
            case OP_PUSHLOC:
            case OP_PUSHGLB:
            case OP_PUSHBLTN:
                if (a.size() != 1) return Fail("takes a variable name");
                Put32(VMWord_Make(op, VT_VARIABLE, 0, 0, true));
                out_->variableRefs.emplace_back(a[0], static_cast<uint32_t>(Offset()));
                Put32(kRefNoIndex);
                return true;
            case OP_PUSHI:
                if (a.size() != 1 || !ParseInt(a[0], &n)) return Fail("pushi takes an integer");
                Put32(VMWord_Make(op, VT_IMMEDIATE, 0, static_cast<uint32_t>(n), false));
                return true;
            case OP_POP:
                if (t1 == VT_IMMEDIATE) {
                    int64_t e, m;
                    if (a.size() != 2 || !ParseInt(a[0], &e) || !ParseInt(a[1], &m))
                        return Fail("pop.e takes e and m");
                    Put32(VMWord_Make(
                        op, t1, t2,
                        (static_cast<uint32_t>(m) & 0xFF) << 8 | (static_cast<uint32_t>(e) & 0xFF), false));
                    return true;
                }
                if (a.size() != 1) return Fail("pop takes a variable");
                return Reference(op, t1, t2, a[0]);
            case OP_DUP:
                if (a.size() == 3 && a[0] == "swap") {
                    int64_t m;
                    if (!ParseInt(a[1], &n) || !ParseInt(a[2], &m)) return Fail("dup swap takes n and m");
                    Put32(VMWord_Make(
                        op, t1, t2,
                        0x8000u | (static_cast<uint32_t>(m) & 0xF) << 11 | (static_cast<uint32_t>(n) & 0x7FF),
                        false));
                    return true;
                }
                if (a.size() != 1 || !ParseInt(a[0], &n)) return Fail("dup takes a count");
                Put32(VMWord_Make(op, t1, t2, static_cast<uint32_t>(n) & 0x7FFF, false));
                return true;
            case OP_SET: {
                if (a.size() != 1) return Fail("cmp takes a comparison");
                uint32_t kind = 0;
                for (uint32_t k = 1; k <= 6; ++k)
                    if (a[0] == kCompareNames[k]) kind = k;
                if (!kind) return Fail("unknown comparison " + a[0]);
                Put32(VMWord_Make(op, t1, t2, kind << 8, false));
                return true;
            }
            case OP_B:
            case OP_BT:
            case OP_BF:
            case OP_PUSHENV:
                if (a.size() != 1) return Fail("takes a label");
                return Branch(VMWord_Make(op, t1 == VT_IMMEDIATE ? 0 : t1, 0, 0, false), a[0]);
            case OP_POPENV:
                if (a.size() != 1) return Fail("popenv takes a label or exit");
                if (a[0] == "exit") {
                    Put32(VMWord_TopByte(op, false) << 24 | 0x00F00000u);
                    return true;
                }
                return Branch(VMWord_Make(op, 0, 0, 0, false), a[0]);
            case OP_CALL: {
                if (t1 == VT_VARIABLE) {
                    if (a.size() != 1 || !ParseInt(a[0], &n)) return Fail("call.v takes the argument count");
                    Put32(VMWord_Make(op, t1, 0, static_cast<uint32_t>(n), false));
                    return true;
                }
                if (a.size() != 2 || !ParseInt(a[1], &n))
                    return Fail("call.i takes a function and the argument count");
                Put32(VMWord_Make(op, VT_INT32, 0, static_cast<uint32_t>(n), true));
                if (a[0][0] == '#') {
                    int64_t id;
                    if (!ParseInt(a[0].substr(1), &id)) return Fail("bad function id " + a[0]);
                    Put32(static_cast<uint32_t>(id));
                } else {
                    out_->functionRefs.emplace_back(a[0], static_cast<uint32_t>(Offset()));
                    Put32(0);
                }
                return true;
            }
            default:
                if (!a.empty()) return Fail("takes no operand");
                Put32(VMWord_Make(op, t1 == VT_IMMEDIATE && op != OP_RET ? t1 : t1, t2, 0, false));
                return true;
        }
    }

    std::vector<std::string>* strings_;
    BytecodeAssembly* out_;
    std::map<std::string, size_t> labels_;
    std::vector<Pending> pending_;
    int line_ = 0;
};

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string TargetText(int32_t t) {
    for (const TargetName& k : kTargets)
        if (k.target == t) return k.name;
    return std::to_string(t);
}

// Writes the distance to the next reference of the same name into each operand word of a chain.
template <typename Encode>
void Chain(std::vector<uint8_t>& code, std::vector<uint32_t>& at, Encode encode) {
    std::sort(at.begin(), at.end());
    for (size_t k = 0; k < at.size(); ++k) {
        const uint32_t next = k + 1 < at.size() ? at[k + 1] - at[k] : 0;
        uint32_t old;
        std::memcpy(&old, code.data() + at[k], 4);
        const uint32_t word = encode(old, next);
        std::memcpy(code.data() + at[k], &word, 4);
    }
}

}  // namespace

bool Zvpack_AssembleBytecode(const std::string& text, std::vector<std::string>* strings,
                             BytecodeAssembly* out, std::string* why) {
    *out = BytecodeAssembly{};
    Assembler a(strings, out);
    std::stringstream ss(text);
    int number = 0;
    for (std::string line; std::getline(ss, line);) {
        ++number;
        if (!a.Line(line, number)) {
            if (why) *why = a.why;
            return false;
        }
    }
    if (!a.Finish()) {
        if (why) *why = a.why;
        return false;
    }
    return true;
}

std::string Zvpack_DisassembleBytecode(const BytecodeAssembly& assembly,
                                       const std::vector<std::string>& strings) {
    const std::vector<uint8_t>& code = assembly.bytecode;
    std::map<uint32_t, std::string> functionAt, variableAt;
    for (const auto& [name, at] : assembly.functionRefs) functionAt[at] = name;
    for (const auto& [name, at] : assembly.variableRefs) variableAt[at] = name;
    auto word = [&](size_t at) {
        uint32_t w = 0;
        if (at + 4 <= code.size()) std::memcpy(&w, code.data() + at, 4);
        return w;
    };
    // Labels first: every target of a branch or with instruction.
    std::map<uint32_t, std::string> labels;
    for (size_t at = 0; at + 4 <= code.size();) {
        const uint32_t w = word(at);
        const uint32_t op = VMWord_Opcode(w);
        const bool jumps =
            !VMWord_IsBreak(w) && (op == OP_B || op == OP_BT || op == OP_BF || op == OP_PUSHENV ||
                                   (op == OP_POPENV && ((w >> 16) & 0xFF) != 0xF0));
        if (jumps) {
            const uint32_t target =
                static_cast<uint32_t>(static_cast<int64_t>(at) + VMWord_BranchOffset(w) * 4LL);
            labels[target] = "L" + std::to_string(target);
        }
        at += 4 + VMWord_OperandSize(w);
    }
    std::string out;
    for (size_t at = 0; at + 4 <= code.size();) {
        if (labels.count(static_cast<uint32_t>(at))) out += labels[static_cast<uint32_t>(at)] + ":\n";
        const uint32_t w = word(at);
        const uint32_t t1 = VMWord_Type1(w), t2 = VMWord_Type2(w), op = VMWord_Opcode(w);
        const uint32_t operand = word(at + 4);
        std::string line;
        auto mnemonic = [&](int types) {
            std::string m;
            for (const Mnemonic& k : kMnemonics)
                if (k.opcode == op) m = k.name;
            if (types >= 1) m += std::string(".") + TypeLetter(t1);
            if (types >= 2) m += std::string(".") + TypeLetter(t2);
            return m;
        };
        auto reference = [&]() {
            std::string s = TargetText(VMWord_Field(w)) + ".";
            const int32_t t = VMWord_Field(w);
            if (t == TARGET_ARGUMENT || t == TARGET_UNSET)
                s += std::to_string(operand & kRefIdMask);
            else
                s += variableAt.count(static_cast<uint32_t>(at + 4))
                         ? variableAt[static_cast<uint32_t>(at + 4)]
                         : "?";
            if (!(operand & kRefNoIndex)) s += "[]";
            return s;
        };
        auto target = [&]() {
            return labels[static_cast<uint32_t>(static_cast<int64_t>(at) + VMWord_BranchOffset(w) * 4LL)];
        };
        if (VMWord_IsBreak(w)) {
            if (VMWord_OperandSize(w) > 0)
                line = "break.i " + std::to_string(VMWord_Field(w)) + " " + std::to_string(operand);
            else
                line = "break " + std::to_string(VMWord_Field(w));
        } else {
            switch (op) {
                case OP_PUSH:
                    switch (t1) {
                        case VT_DOUBLE: {
                            double d;
                            std::memcpy(&d, code.data() + at + 4, 8);
                            char text[40];
                            std::snprintf(text, sizeof(text), "%.17g", d);
                            line = mnemonic(1) + " " + text;
                            break;
                        }
                        case VT_FLOAT: {
                            float f;
                            std::memcpy(&f, code.data() + at + 4, 4);
                            char text[40];
                            std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(f));
                            line = mnemonic(1) + " " + text;
                            break;
                        }
                        case VT_INT64: {
                            int64_t l;
                            std::memcpy(&l, code.data() + at + 4, 8);
                            line = mnemonic(1) + " " + std::to_string(l);
                            break;
                        }
                        case VT_STRING:
                            line =
                                mnemonic(1) + " " + Quote(operand < strings.size() ? strings[operand] : "");
                            break;
                        case VT_VARIABLE:
                            line = mnemonic(1) + " " + reference();
                            break;
                        case VT_IMMEDIATE:
                            line = mnemonic(1) + " " + std::to_string(VMWord_Field(w));
                            break;
                        default:
                            line = mnemonic(1) + " " + std::to_string(static_cast<int32_t>(operand));
                    }
                    break;
                case OP_PUSHLOC:
                case OP_PUSHGLB:
                case OP_PUSHBLTN:
                    line = mnemonic(0) + " " +
                           (variableAt.count(static_cast<uint32_t>(at + 4))
                                ? variableAt[static_cast<uint32_t>(at + 4)]
                                : "?");
                    break;
                case OP_PUSHI:
                    line = mnemonic(0) + " " + std::to_string(VMWord_Field(w));
                    break;
                case OP_POP:
                    if (t1 == VT_IMMEDIATE)
                        line = mnemonic(2) + " " + std::to_string(static_cast<int8_t>(w & 0xFF)) + " " +
                               std::to_string(static_cast<int8_t>((w >> 8) & 0xFF));
                    else
                        line = mnemonic(2) + " " + reference();
                    break;
                case OP_DUP:
                    if (w & 0x8000u)
                        line = mnemonic(2) + " swap " + std::to_string(w & 0x7FF) + " " +
                               std::to_string((w >> 11) & 0xF);
                    else
                        line = mnemonic(2) + " " + std::to_string(w & 0x7FFF);
                    break;
                case OP_SET:
                    line = mnemonic(2) + " " + kCompareNames[std::min<uint32_t>((w >> 8) & 0xF, 6)];
                    break;
                case OP_B:
                case OP_BT:
                case OP_BF:
                case OP_PUSHENV:
                    line = mnemonic(t1 ? 1 : 0) + " " + target();
                    break;
                case OP_POPENV:
                    line = mnemonic(0) + " " + (((w >> 16) & 0xFF) == 0xF0 ? std::string("exit") : target());
                    break;
                case OP_CALL:
                    if (t1 == VT_VARIABLE) {
                        line = mnemonic(1) + " " + std::to_string(w & 0xFFFF);
                    } else {
                        const auto f = functionAt.find(static_cast<uint32_t>(at + 4));
                        line = mnemonic(1) + " " +
                               (f != functionAt.end() ? f->second
                                                      : "#" + std::to_string(static_cast<int32_t>(operand))) +
                               " " + std::to_string(w & 0xFFFF);
                    }
                    break;
                default:
                    line = mnemonic(2);
            }
        }
        out += "  " + line + "\n";
        at += 4 + VMWord_OperandSize(w);
    }
    if (labels.count(static_cast<uint32_t>(code.size())))
        out += labels[static_cast<uint32_t>(code.size())] + ":\n";
    return out;
}

bool Zvpack_WriteBytecodeCODE(DataFileWriter& writer, const CompiledFunctionTable* table,
                              const std::vector<BytecodeEntryInfo>& entries,
                              const std::vector<std::string>& scripts, std::vector<std::string>* strings,
                              BytecodeRefs* refs, std::string* why) {
    std::vector<CodeEntryInfo> code;
    if (table) {
        for (size_t i = 0; i < table->count; ++i) {
            CodeEntryInfo e;
            e.name = table->entries[i].name;
            code.push_back(std::move(e));
        }
    }
    std::vector<BytecodeAssembly> assembled(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string reason;
        if (!Zvpack_AssembleBytecode(entries[i].source, strings, &assembled[i], &reason)) {
            if (why) *why = entries[i].name + ": " + reason;
            return false;
        }
        BytecodeAssembly& a = assembled[i];
        std::vector<std::pair<std::string, uint32_t>> named;
        for (const auto& [name, at] : a.functionRefs) {
            const auto slot = std::find(scripts.begin(), scripts.end(), name);
            if (slot == scripts.end()) {
                named.emplace_back(name, at);
                continue;
            }
            const uint32_t id = 100000u + static_cast<uint32_t>(slot - scripts.begin());
            std::memcpy(a.bytecode.data() + at, &id, 4);
        }
        a.functionRefs = std::move(named);
        for (uint32_t at : a.stringRefs) {
            uint32_t index;
            std::memcpy(&index, a.bytecode.data() + at, 4);
            const uint32_t placed = static_cast<uint32_t>(writer.AddString((*strings)[index]));
            std::memcpy(a.bytecode.data() + at, &placed, 4);
        }
        // One chain per name and entry; the loader walks each chain from its first word.
        std::map<std::string, std::vector<uint32_t>> functions, variables;
        for (const auto& [name, at] : a.functionRefs) functions[name].push_back(at);
        for (const auto& [name, at] : a.variableRefs) variables[name].push_back(at);
        for (auto& [name, at] : functions)
            Chain(a.bytecode, at, [](uint32_t, uint32_t next) { return next; });
        for (auto& [name, at] : variables)
            Chain(a.bytecode, at,
                  [](uint32_t old, uint32_t next) { return (old & 0xF0000000u) | (next & 0x0FFFFFFFu); });
        CodeEntryInfo e;
        e.name = entries[i].name;
        e.bytecode = a.bytecode;
        e.localsCount = entries[i].localsCount;
        e.argumentWord =
            static_cast<uint16_t>((entries[i].argumentCount & 0x1FFF) | (entries[i].codeFlags & 7) << 13);
        code.push_back(std::move(e));
    }
    const std::vector<size_t> at = Zvpack_WriteCODE(writer, true, code);
    const size_t first = table ? table->count : 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t base = at[first + i];
        std::map<std::string, std::vector<uint32_t>> functions, variables;
        for (const auto& [name, off] : assembled[i].functionRefs) functions[name].push_back(off);
        for (const auto& [name, off] : assembled[i].variableRefs) variables[name].push_back(off);
        for (auto& [name, offs] : functions) {
            std::sort(offs.begin(), offs.end());
            refs->functions.push_back({name, static_cast<uint32_t>(offs.size()), {"CODE", base + offs[0]}});
        }
        for (auto& [name, offs] : variables) {
            std::sort(offs.begin(), offs.end());
            VariableRefInfo v;
            v.name = name;
            v.referenceCount = static_cast<uint32_t>(offs.size());
            v.firstReference = {"CODE", base + offs[0] - 4};
            refs->variables.push_back(v);
        }
    }
    return true;
}

void Zvpack_WriteBytecodeRefs(DataFileWriter& writer, const BytecodeRefs& refs) {
    if (!refs.functions.empty()) Zvpack_WriteFUNC(writer, true, refs.functions);
    if (!refs.variables.empty()) {
        VariableHead head;
        head.instanceCount = static_cast<uint32_t>(refs.variables.size());
        Zvpack_WriteVARI(writer, true, head, refs.variables);
    }
}
