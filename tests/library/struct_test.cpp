// The variable and struct built-ins on plain structs called through the function table: existence
// through the static struct, reads, stores and their name checks, member lists and counts, removal,
// ids of names, and static structs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/core/compiled/compiled.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/varnames.h"
#include "runner/library/general/general.h"
#include "tests/core/error/raise_capture.h"

namespace {

const FunctionEntry* Find(const char* name) {
    for (int32_t i = 0; i < Function_Count(); ++i)
        if (std::string(Function_EntryAt(i)->name) == name) return Function_EntryAt(i);
    return nullptr;
}

RValue Obj(KKObjectBase* o) {
    RValue v;
    v.flags = 0;
    SetValueToObject(&v, o);
    return v;
}
RValue Real(double d) {
    RValue v;
    ConstructValueReal(&v, d);
    return v;
}
RValue Str(const char* s) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    RValue_InitString(&v, s);
    return v;
}

class StructBuiltins : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!Find("struct_get")) General_RegisterVariableBuiltins();
    }
    // Calls a built-in; the caller owns the answer.
    static RValue Call(const char* name, std::vector<RValue> args) {
        const FunctionEntry* entry = Find(name);
        EXPECT_NE(entry, nullptr) << name;
        RValue result;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        Function_SetCurrentEntry(entry);
        if (entry) entry->implementation(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
        for (RValue& a : args) FreeValueIfCounted(&a);
        return result;
    }
    static double Number(const char* name, std::vector<RValue> args) {
        RValue r = Call(name, std::move(args));
        const double d = RValue_Kind(&r) == VALUE_UNDEFINED ? -999 : ValueAsReal(&r);
        FreeValueIfCounted(&r);
        return d;
    }
    static std::vector<std::string> Names(KKObjectBase* o) {
        RValue r = Call("struct_get_names", {Obj(o)});
        std::vector<std::string> out;
        EXPECT_EQ(RValue_Kind(&r), VALUE_ARRAY);
        for (int32_t i = 0; r.arr && i < r.arr->length; ++i)
            out.emplace_back(RValue_StringText(&r.arr->items[i]) ? RValue_StringText(&r.arr->items[i]) : "?");
        FreeValueIfCounted(&r);
        std::sort(out.begin(), out.end());
        return out;
    }
    KKObjectBase s_, proto_, other_;
};

TEST_F(StructBuiltins, ReadWriteExistAndRemoveByNameAndId) {
    s_.prototype = &proto_;
    Call("struct_set", {Obj(&s_), Str("zz_hp"), Real(4)});
    Call("variable_struct_set", {Obj(&proto_), Str("zz_shared"), Real(7)});
    const double hpId = Number("variable_get_hash", {Str("zz_hp")});
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double expected;  // -999: undefined
    };
    std::vector<Case> cases;
    cases.push_back({"struct_get", {Obj(&s_), Str("zz_hp")}, 4});
    cases.push_back({"variable_instance_get", {Obj(&s_), Str("zz_hp")}, 4});
    cases.push_back({"struct_get_from_hash", {Obj(&s_), Real(hpId)}, 4});
    cases.push_back({"struct_get", {Obj(&s_), Str("zz_shared")}, 7});  // read through the static struct
    cases.push_back({"struct_get", {Obj(&s_), Str("zz_never_named")}, -999});
    cases.push_back({"struct_exists", {Obj(&s_), Str("zz_hp")}, 1});
    cases.push_back({"struct_exists", {Obj(&s_), Str("zz_shared")}, 1});
    cases.push_back({"struct_exists", {Obj(&other_), Str("zz_hp")}, 0});
    cases.push_back({"struct_exists", {Obj(&s_), Str("zz_never_named")}, 0});
    cases.push_back({"struct_exists_from_hash", {Obj(&s_), Real(hpId)}, 1});
    cases.push_back({"struct_exists_from_hash", {Obj(&s_), Real(-5)}, 0});
    cases.push_back({"struct_names_count", {Obj(&s_)}, 1});
    cases.push_back({"struct_names_count", {Obj(&other_)}, 0});
    cases.push_back({"variable_get_hash", {Str("@@Dispose@@")}, -1});
    for (Case& c : cases) EXPECT_EQ(Number(c.name, std::move(c.args)), c.expected) << c.name;
    // Only the struct's own members are listed.
    EXPECT_EQ(Names(&s_), std::vector<std::string>{"zz_hp"});

    // Store-and-return: the value before the store, and the value stored.
    EXPECT_EQ(Number("variable_struct_set_post", {Obj(&s_), Str("zz_hp"), Real(5)}), 4);
    EXPECT_EQ(Number("struct_get", {Obj(&s_), Str("zz_hp")}), 5);
    EXPECT_EQ(Number("variable_struct_set_pre", {Obj(&s_), Str("zz_hp"), Real(6)}), 6);
    EXPECT_EQ(Number("struct_get", {Obj(&s_), Str("zz_hp")}), 6);

    Call("struct_set_from_hash", {Obj(&s_), Real(hpId), Real(8)});
    Call("struct_set", {Obj(&s_), Str("zz_mp"), Str("blue")});
    EXPECT_EQ(Names(&s_), (std::vector<std::string>{"zz_hp", "zz_mp"}));
    Call("struct_remove", {Obj(&s_), Str("zz_mp")});
    Call("struct_remove", {Obj(&s_), Str("zz_never_named_either")});
    EXPECT_EQ(Names(&s_), std::vector<std::string>{"zz_hp"});
    Call("struct_remove_from_hash", {Obj(&s_), Real(hpId)});
    EXPECT_EQ(Number("struct_names_count", {Obj(&s_)}), 0);
    EXPECT_EQ(Number("struct_exists", {Obj(&s_), Str("zz_hp")}), 0);
    EXPECT_EQ(Number("struct_exists", {Obj(&s_), Str("zz_shared")}), 1);
}

TEST_F(StructBuiltins, ErrorsForBadNamesKindsAndLoops) {
    RaiseCapture raises;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    };
    std::vector<Case> cases;
    cases.push_back({"variable_struct_set", {Obj(&s_), Str("@@x"), Real(1)},
                     "illegal to use internal names (names that start with @@)"});
    cases.push_back({"struct_set", {Obj(&s_), Str(""), Real(1)}, "variable_struct_set: illegal to use empty names"});
    cases.push_back({"variable_struct_set_pre", {Obj(&s_), Str(""), Real(1)}, "illegal to use empty names"});
    cases.push_back({"variable_struct_set_post", {Obj(&s_), Str("@@y"), Real(1)},
                     "illegal to use internal names (names that start with @@)"});
    cases.push_back({"struct_foreach", {Real(3), Real(0)}, "struct_foreach :: argument 0 should be of type struct"});
    cases.push_back({"static_set", {Obj(&s_), Obj(&s_)}, "static_set :: infinite loop detected, unable to set"});
    for (Case& c : cases) {
        std::vector<RValue> args = std::move(c.args);
        EXPECT_EQ(raises.MessageOf([&] { RValue r = Call(c.name, args); FreeValueIfCounted(&r); }), c.message)
            << c.name;
    }
    EXPECT_EQ(Number("struct_names_count", {Obj(&s_)}), 0);  // nothing was stored
}

TEST_F(StructBuiltins, StaticStructs) {
    RaiseCapture raises;
    Call("static_set", {Obj(&s_), Obj(&proto_)});
    EXPECT_EQ(s_.prototype, &proto_);
    RValue got = Call("static_get", {Obj(&s_)});
    ASSERT_EQ(RValue_Kind(&got), VALUE_OBJECT);
    EXPECT_EQ(got.obj, &proto_);
    // A chain that would lead back to the struct is refused and left as it was.
    EXPECT_EQ(raises.MessageOf([&] { Call("static_set", {Obj(&proto_), Obj(&s_)}); }),
              "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(proto_.prototype, nullptr);
    EXPECT_EQ(Number("static_get", {Obj(&other_)}), -999);
}

}  // namespace
