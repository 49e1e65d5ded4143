// The bytecode assembler: text to bytes and back, and its refusals with the line that caused them.
#include <gtest/gtest.h>

#include "tools/zvpack/lib/bytecode_asm.h"

namespace test_tools_bytecode_asm {

namespace {

const char* kEverything = R"(
    ; every form the assembler writes
    push.i 5
    push.i @end
    push.d 1.5
    push.f 0.25
    push.l 9000000000
    push.b 1
    push.s "say \"hi\""
    push.e -3
    pushi 7
    push.v self.hp
    push.v global.score[]
    push.v 12.flag
    push.v arg.2
    pushloc counter
    pushglb score
    pushbltn x
    pop.v.i self.hp
    pop.i.v local.n
    pop.e.v 2 1
    dup.v 1
    dup.i swap 1 2
    conv.i.v
    add.i.v
    cmp.s.s ge
top:
    bt top
    bf end
    b top
    call.i show_debug_message 1
    call.i #100003 0
    call.v 2
    pushenv wend
body:
    popenv exit
wend:
    popenv body
    neg.v
    not.b
    popz.v
    break -1
    break.i -11 234881029
    ret.v
end:
    exit.i
)";

TEST(BytecodeAssembler, TextBytesAndTextAgainRoundTrip) {
    std::vector<std::string> strings;
    BytecodeAssembly first;
    std::string why;
    ASSERT_TRUE(Zvpack_AssembleBytecode(kEverything, &strings, &first, &why)) << why;
    EXPECT_EQ(strings, std::vector<std::string>{"say \"hi\""});
    EXPECT_EQ(first.functionRefs.size(), 1u);
    EXPECT_EQ(first.variableRefs.size(), 8u);
    const std::string text = Zvpack_DisassembleBytecode(first, strings);
    BytecodeAssembly second;
    ASSERT_TRUE(Zvpack_AssembleBytecode(text, &strings, &second, &why)) << why << "\n" << text;
    EXPECT_EQ(Zvpack_DisassembleBytecode(second, strings), text);
    EXPECT_EQ(second.bytecode, first.bytecode);
    EXPECT_EQ(second.functionRefs, first.functionRefs);
    EXPECT_EQ(second.variableRefs, first.variableRefs);
    EXPECT_EQ(strings.size(), 1u);
}

TEST(BytecodeAssembler, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"push.i 1\nfrobnicate", "line 2: unknown instruction frobnicate"},
        {"b nowhere", "line 1: unknown label nowhere"},
        {"here:\nhere:", "line 2: label here defined twice"},
        {"push.q 1", "line 1: unknown type q"},
        {"push.v hp", "line 1: variable hp has no target"},
        {"push.s \"open", "line 1: unterminated string"},
        {"cmp.i.i about", "line 1: unknown comparison about"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> strings;
        BytecodeAssembly out;
        std::string why;
        EXPECT_FALSE(Zvpack_AssembleBytecode(c.text, &strings, &out, &why)) << c.text;
        EXPECT_EQ(why, c.says);
    }
}

}  // namespace

}  // namespace test_tools_bytecode_asm
