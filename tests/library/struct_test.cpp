// The variable and struct built-ins on plain structs called through the function table: existence
// through the static struct, reads, stores and their name checks, member lists and counts, removal,
// ids of names, static structs, and deep copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/compiled/compiled.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/varnames.h"
#include "runner/library/general/general.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/builtin_lookup.h"

namespace test_library_struct {

namespace {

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
        if (!FindBuiltin("struct_get")) General_RegisterVariableBuiltins();
    }
    // Calls a built-in; the caller owns the answer.
    static RValue Call(const char* name, std::vector<RValue> args) {
        const FunctionEntry* entry = FindBuiltin(name);
        EXPECT_NE(entry, nullptr) << name;
        RValue result;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        // The arguments are released also when the built-in raises.
        struct Release {
            std::vector<RValue>& values;
            ~Release() {
                for (RValue& v : values) FreeValueIfCounted(&v);
            }
        } release{args};
        Function_SetCurrentEntry(entry);
        if (entry)
            entry->implementation(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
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
    KKObjectBase s_, proto_, other_, t_;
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
    cases.push_back({"variable_struct_set",
                     {Obj(&s_), Str("@@x"), Real(1)},
                     "illegal to use internal names (names that start with @@)"});
    cases.push_back(
        {"struct_set", {Obj(&s_), Str(""), Real(1)}, "variable_struct_set: illegal to use empty names"});
    cases.push_back({"variable_struct_set_pre", {Obj(&s_), Str(""), Real(1)}, "illegal to use empty names"});
    cases.push_back({"variable_struct_set_post",
                     {Obj(&s_), Str("@@y"), Real(1)},
                     "illegal to use internal names (names that start with @@)"});
    cases.push_back(
        {"struct_foreach", {Real(3), Real(0)}, "struct_foreach :: argument 0 should be of type struct"});
    cases.push_back(
        {"static_set", {Obj(&s_), Obj(&s_)}, "static_set :: infinite loop detected, unable to set"});
    for (Case& c : cases) {
        std::vector<RValue> args = std::move(c.args);
        EXPECT_EQ(raises.MessageOf([&] {
            RValue r = Call(c.name, args);
            FreeValueIfCounted(&r);
        }),
                  c.message)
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
    EXPECT_EQ(raises.MessageOf([&] {
        Call("static_set", {Obj(&proto_), Obj(&s_)});
    }),
              "static_set :: infinite loop detected, unable to set");
    EXPECT_EQ(proto_.prototype, nullptr);
    EXPECT_EQ(Number("static_get", {Obj(&other_)}), -999);
}

RValue Member(KKObjectBase* o, const char* name) {
    RValue* cell = o->members ? o->members->Find(Variable_FindInstanceVarId_2(nullptr, name)) : nullptr;
    RValue v;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    if (cell) v = *cell;  // borrowed
    return v;
}

void NoCode(CInstance*, CInstance*, CCode*, RValue*) {}

TEST_F(StructBuiltins, CloneKeepsSharingAndCyclesAndRebindsMethods) {
    // s = { me: s, inner: t, own: method bound to s, foreign: method bound to t, n: 5 }; t = { k: 1 }
    Call("struct_set", {Obj(&t_), Str("zz_k"), Real(1)});
    Call("struct_set", {Obj(&s_), Str("zz_me"), Obj(&s_)});
    Call("struct_set", {Obj(&s_), Str("zz_inner"), Obj(&t_)});
    Call("struct_set", {Obj(&s_), Str("zz_n"), Real(5)});
    RValue own, foreign;
    own.flags = foreign.flags = 0;
    own.kind = foreign.kind = VALUE_UNDEFINED;
    Method_Create(&own, reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&NoCode)), &s_);
    Method_Create(&foreign, reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(&NoCode)), &t_);
    Call("struct_set", {Obj(&s_), Str("zz_own"), own});
    Call("struct_set", {Obj(&s_), Str("zz_foreign"), foreign});

    RValue copy = Call("variable_clone", {Obj(&s_)});
    ASSERT_EQ(RValue_Kind(&copy), VALUE_OBJECT);
    KKObjectBase* c = copy.obj;
    EXPECT_NE(c, &s_);
    EXPECT_EQ(Member(c, "zz_me").obj, c);  // the cycle closes on the copy
    KKObjectBase* inner = Member(c, "zz_inner").obj;
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, &t_);
    EXPECT_EQ(Member(inner, "zz_k").real, 1);
    EXPECT_EQ(Member(c, "zz_n").real, 5);
    auto* ownCopy = static_cast<CScriptRef*>(Member(c, "zz_own").obj);
    auto* foreignCopy = static_cast<CScriptRef*>(Member(c, "zz_foreign").obj);
    ASSERT_NE(ownCopy, nullptr);
    ASSERT_NE(foreignCopy, nullptr);
    EXPECT_EQ(ownCopy->boundSelf.obj, c);  // runs on the copy
    // Bound to t, which was copied too: it follows t's copy. The original keeps its self.
    EXPECT_EQ(foreignCopy->boundSelf.obj, inner);
    EXPECT_EQ(static_cast<CScriptRef*>(own.obj)->boundSelf.obj, &s_);
    FreeValueIfCounted(&copy);

    // A method bound to a struct outside the copy keeps that self.
    RValue shallow = Call("variable_clone", {Obj(&s_), Real(1)});
    KKObjectBase* sc = shallow.obj;
    EXPECT_EQ(Member(sc, "zz_inner").obj, &t_);  // depth 1: the members are shared
    EXPECT_EQ(Member(sc, "zz_me").obj, sc);      // s itself was copied, so the cycle still closes
    EXPECT_EQ(static_cast<CScriptRef*>(Member(sc, "zz_foreign").obj)->boundSelf.obj, &t_);
    EXPECT_EQ(static_cast<CScriptRef*>(Member(sc, "zz_own").obj)->boundSelf.obj, sc);
    FreeValueIfCounted(&shallow);
}

TEST_F(StructBuiltins, CloneOfArraysByDepth) {
    // a = [t, t, [1]]
    RValue a;
    a.flags = 0;
    a.kind = VALUE_ARRAY;
    a.arr = Array_Create();
    SetValueToObject(Array_ElementForWrite(&a, 0), &t_);
    SetValueToObject(Array_ElementForWrite(&a, 1), &t_);
    RValue innerArray;
    innerArray.flags = 0;
    innerArray.kind = VALUE_ARRAY;
    innerArray.arr = Array_Create();
    ConstructValueReal(Array_ElementForWrite(&innerArray, 0), 1);
    *Array_ElementForWrite(&a, 2) = innerArray;

    RValue deep = Call("variable_clone", {a});
    ASSERT_EQ(RValue_Kind(&deep), VALUE_ARRAY);
    ASSERT_EQ(deep.arr->length, 3);
    EXPECT_NE(deep.arr, a.arr);
    EXPECT_NE(deep.arr->items[0].obj, &t_);
    EXPECT_EQ(deep.arr->items[0].obj, deep.arr->items[1].obj);  // one copy, held twice
    EXPECT_NE(deep.arr->items[2].arr, innerArray.arr);
    EXPECT_EQ(deep.arr->items[2].arr->items[0].real, 1);
    FreeValueIfCounted(&deep);

    RValue none = Call("variable_clone", {a, Real(0)});
    EXPECT_EQ(none.arr, a.arr);  // depth 0: the array itself
    FreeValueIfCounted(&none);
    RValue one = Call("variable_clone", {a, Real(1)});
    EXPECT_NE(one.arr, a.arr);
    EXPECT_EQ(one.arr->items[0].obj, &t_);  // depth 1: everything inside is shared
    EXPECT_EQ(one.arr->items[2].arr, innerArray.arr);
    FreeValueIfCounted(&one);

    RValue text = Call("variable_clone", {Str("word")});
    EXPECT_STREQ(RValue_StringText(&text), "word");
    FreeValueIfCounted(&text);
    FreeValueIfCounted(&a);
}

// A chain of arrays each holding the next, `levels` deep; the outermost first.
RValue NestedArrays(int32_t levels) {
    RValue outer;
    ConstructValueReal(&outer, 0);
    for (int32_t i = 0; i < levels; ++i) {
        RValue next;
        next.flags = 0;
        next.kind = VALUE_ARRAY;
        next.arr = Array_Create();
        *Array_ElementForWrite(&next, 0) = outer;  // the reference moves into the new array
        outer = next;
    }
    return outer;
}

TEST_F(StructBuiltins, CloneOfAVeryDeepNestRaisesInsteadOfRunningOffTheStack) {
    // A script builds such a chain in a loop; the copy recurses once per level it copies.
    RaiseCapture raises;
    RValue chain = NestedArrays(200000);
    for (double depth : {1e9, -1.0 + 0x7FFFFFFF}) {
        EXPECT_EQ(raises.MessageOf([&] {
            RValue r = Call("variable_clone", {chain, Real(depth)});
            FreeValueIfCounted(&r);
        }),
                  "value nested deeper than 1024 levels")
            << depth;
    }
    // Within the limit the copy is made to its depth and shares the rest.
    RValue copy = Call("variable_clone", {chain, Real(1000)});
    const RValue* a = &chain;
    const RValue* b = &copy;
    for (int32_t level = 0; level < 1000; ++level) {
        ASSERT_EQ(RValue_Kind(b), VALUE_ARRAY) << level;
        EXPECT_NE(b->arr, a->arr) << level;
        a = &a->arr->items[0];
        b = &b->arr->items[0];
    }
    EXPECT_EQ(b->arr, a->arr);
    FreeValueIfCounted(&copy);
    FreeValueIfCounted(&chain);
}

TEST_F(StructBuiltins, CloneRefusesStaticStructs) {
    RaiseCapture raises;
    KKObjectBase statics;
    statics.objectKind = OBJECT_KIND_PROTOTYPE;
    EXPECT_EQ(raises.MessageOf([&] {
        RValue r = Call("variable_clone", {Obj(&statics)});
        FreeValueIfCounted(&r);
    }),
              "variable_clone(): Unable to clone a static structure");
    // Also when it is found inside a struct being copied.
    Call("struct_set", {Obj(&s_), Str("zz_static"), Obj(&statics)});
    EXPECT_EQ(raises.MessageOf([&] {
        RValue r = Call("variable_clone", {Obj(&s_)});
        FreeValueIfCounted(&r);
    }),
              "variable_clone(): Unable to clone a static structure");
}

}  // namespace

}  // namespace test_library_struct
