// The string built-ins in a running game: a probe's Step calls each by name as compiled code does and keeps
// the answers in its variables; string_foreach hands every character to a built-in that sets globals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/support/script_toolkit.h"
#include "runner/core/function/function.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/probe_game.h"
#include "tests/e2e/step_probe.h"

namespace e2e_strings {

namespace {

using namespace zv;

CompiledNameEntry v_len{"len", -1};
CompiledNameEntry v_bytes{"bytes", -1};
CompiledNameEntry v_sub{"sub", -1};
CompiledNameEntry v_filled{"filled", -1};
CompiledNameEntry v_text5{"text5", -1};
CompiledNameEntry v_fmt{"fmt", -1};
CompiledNameEntry v_pos{"pos", -1};
CompiledNameEntry v_posx{"posx", -1};
CompiledNameEntry v_lastp{"lastp", -1};
CompiledNameEntry v_lastpx{"lastpx", -1};
CompiledNameEntry v_cnt{"cnt", -1};
CompiledNameEntry v_repl{"repl", -1};
CompiledNameEntry v_replall{"replall", -1};
CompiledNameEntry v_low{"low", -1};
CompiledNameEntry v_up{"up", -1};
CompiledNameEntry v_del{"del", -1};
CompiledNameEntry v_ins{"ins", -1};
CompiledNameEntry v_chat{"chat", -1};
CompiledNameEntry v_ordat{"ordat", -1};
CompiledNameEntry v_euro{"euro", -1};
CompiledNameEntry v_hash{"hash", -1};
CompiledNameEntry v_letters{"letters", -1};
CompiledNameEntry v_digits{"digits", -1};
CompiledNameEntry v_both{"both", -1};
CompiledNameEntry v_byte{"byte", -1};
CompiledNameEntry v_setb{"setb", -1};
CompiledNameEntry v_rep{"rep", -1};
CompiledNameEntry v_starts{"starts", -1};
CompiledNameEntry v_ends{"ends", -1};
CompiledNameEntry v_ext{"ext", -1};
CompiledNameEntry v_trim{"trim", -1};
CompiledNameEntry v_trims{"trims", -1};
CompiledNameEntry v_trime{"trime", -1};
CompiledNameEntry v_split{"split", -1};
CompiledNameEntry v_splitx{"splitx", -1};
CompiledNameEntry v_joinx{"joinx", -1};
CompiledNameEntry v_join{"join", -1};
CompiledNameEntry v_conc{"conc", -1};
CompiledNameEntry v_concx{"concx", -1};
ScriptBuiltin f_string_length("string_length");
ScriptBuiltin f_string_byte_length("string_byte_length");
ScriptBuiltin f_string_copy("string_copy");
ScriptBuiltin f_string("string");
ScriptBuiltin f_string_format("string_format");
ScriptBuiltin f_string_pos("string_pos");
ScriptBuiltin f_string_pos_ext("string_pos_ext");
ScriptBuiltin f_string_last_pos("string_last_pos");
ScriptBuiltin f_string_last_pos_ext("string_last_pos_ext");
ScriptBuiltin f_string_count("string_count");
ScriptBuiltin f_string_replace("string_replace");
ScriptBuiltin f_string_replace_all("string_replace_all");
ScriptBuiltin f_string_lower("string_lower");
ScriptBuiltin f_string_upper("string_upper");
ScriptBuiltin f_string_delete("string_delete");
ScriptBuiltin f_string_insert("string_insert");
ScriptBuiltin f_string_char_at("string_char_at");
ScriptBuiltin f_string_ord_at("string_ord_at");
ScriptBuiltin f_ord("ord");
ScriptBuiltin f_string_hash_to_newline("string_hash_to_newline");
ScriptBuiltin f_string_letters("string_letters");
ScriptBuiltin f_string_digits("string_digits");
ScriptBuiltin f_string_lettersdigits("string_lettersdigits");
ScriptBuiltin f_string_byte_at("string_byte_at");
ScriptBuiltin f_string_set_byte_at("string_set_byte_at");
ScriptBuiltin f_string_repeat("string_repeat");
ScriptBuiltin f_string_starts_with("string_starts_with");
ScriptBuiltin f_string_ends_with("string_ends_with");
ScriptBuiltin f_string_ext("string_ext");
ScriptBuiltin f_string_trim("string_trim");
ScriptBuiltin f_string_trim_start("string_trim_start");
ScriptBuiltin f_string_trim_end("string_trim_end");
ScriptBuiltin f_string_join_ext("string_join_ext");
ScriptBuiltin f_string_split("string_split");
ScriptBuiltin f_string_split_ext("string_split_ext");
ScriptBuiltin f_string_join("string_join");
ScriptBuiltin f_string_concat("string_concat");
ScriptBuiltin f_string_concat_ext("string_concat_ext");
ScriptBuiltin f_string_foreach("string_foreach");

void ProbeStep(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
    Script script("zvl_Object_obj_probe_Step_0", inSelf, inOther);
    Line(1);
    self[v_len] = Call(f_string_length, "h\xE2\x82\xACllo");
    Line(2);
    self[v_bytes] = Call(f_string_byte_length, "h\xE2\x82\xACllo");
    Line(3);
    self[v_sub] = Call(f_string_copy, "h\xC3\xA9llo", 2, 3);
    Line(4);
    self[v_filled] = Call(f_string, "{0}+{0}={1}", 2, 4);
    Line(5);
    self[v_text5] = Call(f_string, 5);
    Line(6);
    self[v_fmt] = Call(f_string_format, 3.14159, 5, 2);
    Line(7);
    self[v_pos] = Call(f_string_pos, "l", "h\xC3\xA9llo");
    Line(8);
    self[v_posx] = Call(f_string_pos_ext, "", "abc", 10);
    Line(9);
    self[v_lastp] = Call(f_string_last_pos, "", "abc");
    Line(10);
    self[v_lastpx] = Call(f_string_last_pos_ext, "c", "abc", 10);
    Line(11);
    self[v_cnt] = Call(f_string_count, "aa", "aaaa");
    Line(12);
    self[v_repl] = Call(f_string_replace, "abab", "b", "x");
    Line(13);
    self[v_replall] = Call(f_string_replace_all, "aaa", "aa", "b");
    Line(14);
    self[v_low] = Call(f_string_lower,
                       "\xC3\x80"
                       "B");
    Line(15);
    self[v_up] = Call(f_string_upper,
                      "\xC3\xA0"
                      "b");
    Line(16);
    self[v_del] = Call(f_string_delete, "abcdef", 3, -2);
    Line(17);
    self[v_ins] = Call(f_string_insert, "XY", "abc", 2);
    Line(18);
    self[v_chat] = Call(f_string_char_at, "abc", 4);
    Line(19);
    self[v_ordat] = Call(f_string_ord_at, "ab", 4);
    Line(20);
    self[v_euro] = Call(f_ord, "\xE2\x82\xAC");
    Line(21);
    self[v_hash] = Call(f_string_hash_to_newline, "a#b\\#c");
    Line(22);
    self[v_letters] = Call(f_string_letters, "a1-B2");
    Line(23);
    self[v_digits] = Call(f_string_digits, "a1-B2");
    Line(24);
    self[v_both] = Call(f_string_lettersdigits,
                        "a1-\xC3\xA9"
                        "B2");
    Line(25);
    self[v_byte] = Call(f_string_byte_at, "abc", 99);
    Line(26);
    self[v_setb] = Call(f_string_set_byte_at, "abc", 1, 65);
    Line(27);
    self[v_rep] = Call(f_string_repeat, "ab", 3);
    Line(28);
    self[v_starts] = Call(f_string_starts_with, "abc", "ab");
    Line(29);
    self[v_ends] = Call(f_string_ends_with, "abc", "b");
    Line(30);
    self[v_ext] = Call(f_string_ext, "{1}{0}", Value::Array({"a", "b"}));
    Line(31);
    self[v_trim] = Call(f_string_trim, "  \xC2\xA0x y\t ");
    Line(32);
    self[v_trims] = Call(f_string_trim_start, "abab-c", Value::Array({"ab"}));
    Line(33);
    self[v_trime] = Call(f_string_trim_end, "xxaxx", Value::Array({"x"}));
    Line(34);
    self[v_split] = Call(f_string_join_ext, "|", Call(f_string_split, "a,,b", ","));
    Line(35);
    self[v_splitx] =
        Call(f_string_join_ext, "|", Call(f_string_split_ext, "a-b c", Value::Array({"-", " "})));
    Line(36);
    self[v_joinx] = Call(f_string_join_ext, "+", Value::Array({"a", "b", "c"}), 1);
    Line(37);
    self[v_join] = Call(f_string_join, "-", 1, 2, 3);
    Line(38);
    self[v_conc] = Call(f_string_concat, "a", 1);
    Line(39);
    self[v_concx] = Call(f_string_concat_ext, Value::Array({"a", "b", "c"}), -1, -2);
    Line(40);
    // The built-in's id is a callable value: each call sets global <character> to its position.
    int32_t setter = -1;
    Function_FindIdByName("variable_global_set", &setter);
    Call(f_string_foreach, "p\xE2\x82\xACq", setter, 3, -3);
    Line(41);
    // Placed as reals and cut afterwards: -1.5 of three characters starts at the second.
    Call(f_string_foreach, "uvw", setter, -1.5);
    Line(42);
    // A length past any integer walks to the end.
    Call(f_string_foreach, "jk", setter, 1, 1e300);
}

const CompiledFunctionDef kDefs[] = {{"zvl_Object_obj_probe_Step_0", AsCompiled(&ProbeStep)}};
CompiledNameEntry* const kFunctionNames[] = {&f_string_length.entry,
                                             &f_string_byte_length.entry,
                                             &f_string_copy.entry,
                                             &f_string.entry,
                                             &f_string_format.entry,
                                             &f_string_pos.entry,
                                             &f_string_pos_ext.entry,
                                             &f_string_last_pos.entry,
                                             &f_string_last_pos_ext.entry,
                                             &f_string_count.entry,
                                             &f_string_replace.entry,
                                             &f_string_replace_all.entry,
                                             &f_string_lower.entry,
                                             &f_string_upper.entry,
                                             &f_string_delete.entry,
                                             &f_string_insert.entry,
                                             &f_string_char_at.entry,
                                             &f_string_ord_at.entry,
                                             &f_ord.entry,
                                             &f_string_hash_to_newline.entry,
                                             &f_string_letters.entry,
                                             &f_string_digits.entry,
                                             &f_string_lettersdigits.entry,
                                             &f_string_byte_at.entry,
                                             &f_string_set_byte_at.entry,
                                             &f_string_repeat.entry,
                                             &f_string_starts_with.entry,
                                             &f_string_ends_with.entry,
                                             &f_string_ext.entry,
                                             &f_string_trim.entry,
                                             &f_string_trim_start.entry,
                                             &f_string_trim_end.entry,
                                             &f_string_join_ext.entry,
                                             &f_string_split.entry,
                                             &f_string_split_ext.entry,
                                             &f_string_join.entry,
                                             &f_string_concat.entry,
                                             &f_string_concat_ext.entry,
                                             &f_string_foreach.entry,
                                             nullptr};
CompiledNameEntry* const kVariableNames[] = {
    &v_len,  &v_bytes,   &v_sub,     &v_filled, &v_text5,  &v_fmt,   &v_pos,  &v_posx,   &v_lastp, &v_lastpx,
    &v_cnt,  &v_repl,    &v_replall, &v_low,    &v_up,     &v_del,   &v_ins,  &v_chat,   &v_ordat, &v_euro,
    &v_hash, &v_letters, &v_digits,  &v_both,   &v_byte,   &v_setb,  &v_rep,  &v_starts, &v_ends,  &v_ext,
    &v_trim, &v_trims,   &v_trime,   &v_split,  &v_splitx, &v_joinx, &v_join, &v_conc,   &v_concx, nullptr};
const CompiledFunctionTable kTable{kDefs, 1, kFunctionNames, kVariableNames, 48, 48};

TEST(StringsE2E, ProbeStepComputesWithTheStringBuiltins) {
    ProbeGameSetup setup;
    setup.displayName = "e2e strings";
    auto harness = std::make_unique<E2EHarness>(ProbeGameOptions(kTable, setup));
    ASSERT_TRUE(harness->Start());
    ASSERT_EQ(harness->RunFrames(1), 1);
    CInstance* probe = harness->FirstInstance("obj_probe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(harness->InstanceReal(probe, "len"), 5);
    EXPECT_EQ(harness->InstanceReal(probe, "bytes"), 7);
    EXPECT_EQ(harness->InstanceString(probe, "sub"), "\xC3\xA9ll");
    EXPECT_EQ(harness->InstanceString(probe, "filled"), "2+2=4");
    EXPECT_EQ(harness->InstanceString(probe, "text5"), "5");
    EXPECT_EQ(harness->InstanceString(probe, "fmt"), "    3.14");
    EXPECT_EQ(harness->InstanceReal(probe, "pos"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "posx"), 4);
    EXPECT_EQ(harness->InstanceReal(probe, "lastp"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "lastpx"), 3);
    EXPECT_EQ(harness->InstanceReal(probe, "cnt"), 3);
    EXPECT_EQ(harness->InstanceString(probe, "repl"), "axab");
    EXPECT_EQ(harness->InstanceString(probe, "replall"), "ba");
    EXPECT_EQ(harness->InstanceString(probe, "low"),
              "\xC3\xA0"
              "b");
    EXPECT_EQ(harness->InstanceString(probe, "up"),
              "\xC3\x80"
              "B");
    EXPECT_EQ(harness->InstanceString(probe, "del"), "adef");
    EXPECT_EQ(harness->InstanceString(probe, "ins"), "aXYbc");
    EXPECT_EQ(harness->InstanceString(probe, "chat"), "");
    EXPECT_EQ(harness->InstanceReal(probe, "ordat"), -1);
    EXPECT_EQ(harness->InstanceReal(probe, "euro"), 0x20AC);
    EXPECT_EQ(harness->InstanceString(probe, "hash"), "a\r\nb#c");
    EXPECT_EQ(harness->InstanceString(probe, "letters"), "aB");
    EXPECT_EQ(harness->InstanceString(probe, "digits"), "12");
    EXPECT_EQ(harness->InstanceString(probe, "both"), "a1B2");
    EXPECT_EQ(harness->InstanceReal(probe, "byte"), 'c');
    EXPECT_EQ(harness->InstanceString(probe, "setb"), "Abc");
    EXPECT_EQ(harness->InstanceString(probe, "rep"), "ababab");
    EXPECT_EQ(harness->InstanceReal(probe, "starts"), 1);
    EXPECT_EQ(harness->InstanceReal(probe, "ends"), 0);
    EXPECT_EQ(harness->InstanceString(probe, "ext"), "ba");
    EXPECT_EQ(harness->InstanceString(probe, "trim"), "x y");
    EXPECT_EQ(harness->InstanceString(probe, "trims"), "-c");
    EXPECT_EQ(harness->InstanceString(probe, "trime"), "xxa");
    EXPECT_EQ(harness->InstanceString(probe, "split"), "a||b");
    EXPECT_EQ(harness->InstanceString(probe, "splitx"), "a|b|c");
    EXPECT_EQ(harness->InstanceString(probe, "joinx"), "b+c");
    EXPECT_EQ(harness->InstanceString(probe, "join"), "1-2-3");
    EXPECT_EQ(harness->InstanceString(probe, "conc"), "a1");
    EXPECT_EQ(harness->InstanceString(probe, "concx"), "cb");
    // Walked backward from the last character.
    EXPECT_EQ(harness->GlobalReal("q"), 3);
    EXPECT_EQ(harness->GlobalReal("\xE2\x82\xAC"), 2);
    EXPECT_EQ(harness->GlobalReal("p"), 1);
    EXPECT_TRUE(std::isnan(harness->GlobalReal("u")));  // never passed
    EXPECT_EQ(harness->GlobalReal("v"), 2);
    EXPECT_EQ(harness->GlobalReal("w"), 3);
    EXPECT_EQ(harness->GlobalReal("j"), 1);
    EXPECT_EQ(harness->GlobalReal("k"), 2);
}

}  // namespace

}  // namespace e2e_strings
