// Weak references of the maths group: made on structs, alive until the target goes, and the array
// test with its window arguments and the values that are not weak references.
#include <gtest/gtest.h>

#include <initializer_list>

#include "runner/core/object/object_model.h"
#include "runner/core/value/value.h"
#include "tests/core/error/raise_capture.h"
#include "tests/library/maths_call.h"

namespace test_library_maths_weakref {

namespace {

RValue Call(const char* name, std::initializer_list<RValue> args) {
    RValue result = MakeUndefined();
    std::vector<RValue> a(args);
    EXPECT_TRUE(MathsCall(result, name, static_cast<int32_t>(a.size()), a.data())) << name;
    return result;
}

RValue Real(double d) {
    RValue v = MakeUndefined();
    ConstructValueReal(&v, d);
    return v;
}

RValue MakeArray(std::initializer_list<RValue> items) {
    RValue a = MakeUndefined();
    a.kind = VALUE_UNSET;
    int32_t i = 0;
    for (RValue item : items) Array_SetElementInValue(&a, &item, nullptr, i++);
    if (i == 0) Array_ElementForWrite(&a, -1);
    return a;
}

// "t", "f" or "u" (undefined) for a result.
char Answer(const RValue& r) {
    if (RValue_Kind(&r) == VALUE_UNDEFINED) return 'u';
    EXPECT_EQ(RValue_Kind(&r), VALUE_BOOL);
    return r.real != 0 ? 't' : 'f';
}

TEST(MathsWeakRefs, AliveUntilTheTargetGoesAndTheArrayTestReadsItsWindow) {
    RValue liveTarget = MakeUndefined(), deadTarget = MakeUndefined();
    Object_NewPlain(&liveTarget);
    Object_NewPlain(&deadTarget);
    const RValue live = Call("weak_ref_create", {liveTarget});
    const RValue dead = Call("weak_ref_create", {deadTarget});
    ASSERT_EQ(RValue_Kind(&dead), VALUE_OBJECT);
    EXPECT_EQ(dead.obj->objectKind, OBJECT_KIND_WEAKREF);
    EXPECT_EQ(Answer(Call("weak_ref_alive", {dead})), 't');
    deadTarget.obj->ClearWeakRefs();  // what the collector does when it frees the target
    EXPECT_EQ(Answer(Call("weak_ref_alive", {dead})), 'f');
    EXPECT_EQ(Answer(Call("weak_ref_alive", {live})), 't');
    EXPECT_EQ(Answer(Call("weak_ref_alive", {Real(3)})), 'u');

    const RValue mixed = MakeArray({live, Real(5)});
    const RValue both = MakeArray({dead, live});
    const RValue deadOnly = MakeArray({dead, dead});
    const RValue empty = MakeArray({});
    struct Case {
        std::initializer_list<RValue> args;
        char want;
    };
    const Case cases[] = {
        {{mixed}, 'u'},                   // one element is not a weak reference
        {{both}, 't'},                    //
        {{deadOnly}, 'f'},                //
        {{empty, Real(0)}, 'u'},          // nothing to test
        {{both, Real(0), Real(1)}, 'f'},  // only the dead one
        {{both, Real(1)}, 't'},           //
        {{both, Real(2)}, 'u'},           // index at the end
        {{both, Real(-1)}, 'f'},          // length shortened by one, from 0
        {{both, Real(-2)}, 'u'},          // nothing left
        {{mixed, Real(0), Real(1)}, 't'},
        {{both, Real(0), Real(-1)}, 'u'},
        {{both, Real(-2147483647), Real(2147483647)}, 'u'},  // no overflow at the ends of int32
    };
    for (const Case& c : cases) {
        RValue r = Call("weak_ref_any_alive", c.args);
        EXPECT_EQ(Answer(r), c.want) << "case " << (&c - cases);
    }

    RaiseCapture errors;
    struct Failure {
        const char* name;
        std::initializer_list<RValue> args;
        const char* message;
    };
    const Failure failures[] = {
        {"weak_ref_create", {}, "incorrect number of arguments to weak_ref_create"},
        {"weak_ref_create", {MakeUndefined(), MakeUndefined()}, "incorrect number of arguments to weak_ref_create"},
        {"weak_ref_create", {Real(-4)}, "invalid argument passed to weak_ref_create"},  // names no instance
        {"weak_ref_alive", {}, "incorrect number of arguments to weak_ref_alive"},
        {"weak_ref_any_alive", {}, "incorrect number of arguments to weak_ref_any_alive"},
        {"weak_ref_any_alive",
         {both, Real(0), Real(1), Real(1)},
         "incorrect number of arguments to weak_ref_any_alive"},
        {"weak_ref_any_alive", {live}, "first argument to weak_ref_any_alive is not an array"},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(errors.MessageOf([&] { Call(f.name, f.args); }), f.message) << f.name;
}

}  // namespace

}  // namespace test_library_maths_weakref
