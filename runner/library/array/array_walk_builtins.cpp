// Array built-ins that search, compare, walk with a script function, reorder and combine arrays.
// Walks re-read the array at every step: a function may change the array it is walking, and the
// walk ends where the array no longer has the element it would visit.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/value/convert.h"
#include "runner/library/array/array_builtins.h"
#include "runner/library/array/array_ops.h"
#include "runner/library/array/array_sort.h"
#include "runner/core/value/value_compare.h"
#include "runner/library/maths/maths.h"
#include "runner/shell/platform/random.h"

namespace {

RValue NewUndefined() {
    RValue v;
    v.bits = 0;
    v.flags = 0;
    v.kind = VALUE_UNDEFINED;
    return v;
}

// A counted copy that is released when it goes out of scope.
struct HeldCopy {
    explicit HeldCopy(const RValue* v) {
        ConstructValueCopy(&value, v);
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;
    ~HeldCopy() { FreeValueIfCounted(&value); }
    RValue value;
};

bool Same(const RValue* element, const RValue* value) {
    return RValue_Compare(element, value, Math_GetEpsilon(), false) == 0;
}

// Raises the short-call error when fewer than `needed` arguments came.
bool HasArguments(int32_t argc, int32_t needed) {
    if (argc >= needed) return true;
    Error_Raise("%s :: takes at least %d arguments", Function_EntryName(Function_GetCurrentEntry()), needed);
    return false;
}

void ResultBool(RValue& result, bool b) {
    FreeValueIfCounted(&result);
    result = MakeBool(b ? 1 : 0);
}

// The element at `index` when the array still has it.
RValue* ElementAt(ScriptArray* arr, int32_t index) {
    return index >= 0 && index < arr->length ? &arr->items[index] : nullptr;
}

// Calls `function` with (element, index) for each element of the walk given by arguments 2 and 3.
// `visit` gets the index, the element passed and the call's answer, and tells whether to go on.
// Answers the number of elements visited.
template <typename Visit>
int32_t WalkWithFunction(int32_t argc, RValue* args, CInstance* self, CInstance* other, Visit&& visit) {
    ScriptArray* arr = Arg_GetArray(args, 0);
    RValue* function = Arg_GetCallable(args, 1, self, other);
    if (!arr || !function) return 0;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 2);
    int32_t visited = 0;
    for (int32_t k = 0; k < walk.count; ++k) {
        const int32_t index = walk.At(k);
        RValue* element = ElementAt(arr, index);
        if (!element) break;
        HeldCopy passed(element);
        RValue position = NewUndefined();
        ConstructValueFromInt(&position, index);
        RValue answer = NewUndefined();
        ValueReleaseGuard release{&answer};
        RValue* pass[2] = {&passed.value, &position};
        Method_Call(self, other, &answer, 2, function, pass);
        ++visited;
        if (!visit(index, &passed.value, &answer)) break;
    }
    return visited;
}

void Append(RValue& array, const RValue* value, CInstance* self) {
    Array_SetElement(&array, const_cast<RValue*>(value), self, array.arr->length);
}

// Writes kept elements back from the walk's start in its direction (the in-place filters); the
// place written is never ahead of the place read.
struct WriteBack {
    RValue* arrayValue;
    ArrayWalk walk;
    int32_t kept = 0;
    void Keep(const RValue* value, CInstance* self) {
        const int32_t at = walk.At(kept);
        if (ElementAt(arrayValue->arr, at))
            Array_SetElement(arrayValue, const_cast<RValue*>(value), self, at);
        ++kept;
    }
};

bool Truth(const RValue* answer) {
    return RValue_ToBool(answer);
}

bool ArraysEqual(const ScriptArray* a, const ScriptArray* b, int32_t depth) {
    const int32_t lengthA = a ? a->length : 0;
    const int32_t lengthB = b ? b->length : 0;
    if (lengthA != lengthB) return false;
    // Arrays that hold themselves would recurse without end; the nesting limit raises instead.
    if (!RValue_NestingAllows(depth)) return false;
    for (int32_t i = 0; i < lengthA; ++i) {
        const RValue* x = &a->items[i];
        const RValue* y = &b->items[i];
        if (RValue_Kind(x) == VALUE_ARRAY && RValue_Kind(y) == VALUE_ARRAY) {
            if (!ArraysEqual(x->arr, y->arr, depth + 1)) return false;
        } else if (RValue_Compare(y, x, Math_GetEpsilon(), false) != 0) {
            return false;
        }
    }
    return true;
}

// Swaps elements inside the block `first` .. `first + count - 1`, 8 × count times at random.
void ShuffleBlock(ScriptArray* arr, int32_t first, int32_t count) {
    if (count <= 0) return;
    for (int64_t step = 0; step < int64_t{count} * 8; ++step) {
        const uint32_t a = Random_IntBelow(count);
        const uint32_t b = Random_IntBelow(count);
        std::swap(arr->items[first + static_cast<int32_t>(a)], arr->items[first + static_cast<int32_t>(b)]);
    }
    GC_NoteMovedValues(arr->holder, arr->items + first, count);
}

// First occurrences (told apart by value hash) of the walk's elements, in walk order.
template <typename Keep>
void DistinctInWalk(ScriptArray* arr, const ArrayWalk& walk, Keep&& keep) {
    std::unordered_set<uint64_t> seen;
    for (int32_t k = 0; k < walk.count; ++k) {
        RValue* element = ElementAt(arr, walk.At(k));
        if (element && seen.insert(RValue_Hash(element)).second) keep(element);
    }
}

// Every argument must be an array; raises otherwise before anything is built.
bool AllArrays(int32_t argc, RValue* args, const char* name) {
    if (argc < 2) {
        Error_Raise("%s :: needs at least 2 arguments to operate on", name);
        return false;
    }
    for (int32_t i = 0; i < argc; ++i) {
        if (RValue_Kind(&args[i]) == VALUE_ARRAY) continue;
        Arg_GetArray(args, i);
        return false;
    }
    return true;
}

}  // namespace

void F_ArrayContains(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResultBool(result, false);
    if (!HasArguments(argc, 2)) return;
    ScriptArray* arr = Arg_GetArray(args, 0);
    if (!arr) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 2);
    for (int32_t k = 0; k < walk.count; ++k)
        if (Same(&arr->items[walk.At(k)], &args[1])) return ResultBool(result, true);
}

void F_ArrayContainsExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResultBool(result, false);
    if (!HasArguments(argc, 2)) return;
    ScriptArray* arr = Arg_GetArray(args, 0);
    ScriptArray* values = Arg_GetArray(args, 1);
    // A reader's refusal ends the call (with errors suppressed too): the answer stays false.
    if (!arr || !values) return;
    const bool all = argc > 2 && Arg_GetBool(args, 2);
    if (values->length == 0) return ResultBool(result, true);
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 3);
    int32_t matches = 0;
    for (int32_t k = 0; k < walk.count; ++k) {
        const RValue* element = &arr->items[walk.At(k)];
        for (int32_t v = 0; v < values->length; ++v) {
            if (!Same(element, &values->items[v])) continue;
            if (!all) return ResultBool(result, true);
            ++matches;
            break;
        }
    }
    ResultBool(result, all && matches == values->length);
}

void F_ArrayGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!HasArguments(argc, 2)) return;
    ScriptArray* arr = Arg_GetArray(args, 0);
    if (!arr) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 2);
    for (int32_t k = 0; k < walk.count; ++k)
        if (Same(&arr->items[walk.At(k)], &args[1])) return Arg_ResultReal(result, walk.At(k));
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ResultBool(result, false);
    if (argc != 2) {
        Error_Raise("array_equals :: takes 2 arguments");
        // With errors suppressed the two arrays given are still compared.
        if (argc < 2) return;
    }
    ScriptArray* a = Arg_GetArray(args, 0);
    ScriptArray* b = Arg_GetArray(args, 1);
    ResultBool(result, ArraysEqual(a, b, 0));
}

void F_ArrayForeach(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Array_ResultUndefined(result);
    if (!HasArguments(argc, 2)) return;
    WalkWithFunction(argc, args, self, other, [](int32_t, const RValue*, const RValue*) { return true; });
}

void F_ArrayAll(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    ResultBool(result, true);
    if (!HasArguments(argc, 2)) return;
    bool all = true;
    WalkWithFunction(argc, args, self, other, [&](int32_t, const RValue*, const RValue* answer) {
        all = Truth(answer);
        return all;
    });
    ResultBool(result, all);
}

void F_ArrayAny(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    ResultBool(result, false);
    if (!HasArguments(argc, 2)) return;
    bool any = false;
    WalkWithFunction(argc, args, self, other, [&](int32_t, const RValue*, const RValue* answer) {
        any = Truth(answer);
        return !any;
    });
    ResultBool(result, any);
}

void F_ArrayFindIndex(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (!HasArguments(argc, 2)) return;
    int32_t found = -1;
    WalkWithFunction(argc, args, self, other, [&](int32_t index, const RValue*, const RValue* answer) {
        if (Truth(answer)) found = index;
        return found < 0;
    });
    Arg_ResultReal(result, found);
}

void F_ArrayFilter(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Array_NewResult(result);
    if (!HasArguments(argc, 2)) return;
    WalkWithFunction(argc, args, self, other, [&](int32_t, const RValue* element, const RValue* answer) {
        if (Truth(answer)) Append(result, element, self);
        return true;
    });
}

void F_ArrayFilterExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (!HasArguments(argc, 2)) return;
    ScriptArray* arr = Arg_GetArray(args, 0, true);
    if (!arr) return;
    WriteBack back{&args[0], Array_ArgsWalk(arr->length, argc, args, 2)};
    WalkWithFunction(argc, args, self, other, [&](int32_t, const RValue* element, const RValue* answer) {
        if (Truth(answer)) back.Keep(element, self);
        return true;
    });
    Arg_ResultReal(result, back.kept);
}

void F_ArrayMap(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Array_NewResult(result);
    if (argc < 2) {
        Error_Raise("array_map : requires at least 2 arguments");
        return;
    }
    WalkWithFunction(argc, args, self, other, [&](int32_t, const RValue*, const RValue* answer) {
        Append(result, answer, self);
        return true;
    });
}

void F_ArrayMapExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    if (!HasArguments(argc, 2)) return;
    if (!Arg_GetArray(args, 0, true)) return;
    const int32_t visited =
        WalkWithFunction(argc, args, self, other, [&](int32_t index, const RValue*, const RValue* answer) {
            if (ElementAt(args[0].arr, index))
                Array_SetElement(&args[0], const_cast<RValue*>(answer), self, index);
            return true;
        });
    Arg_ResultReal(result, visited);
}

void F_ArrayCopyWhile(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Array_NewResult(result);
    if (!HasArguments(argc, 2)) return;
    WalkWithFunction(argc, args, self, other, [&](int32_t, const RValue* element, const RValue* answer) {
        if (!Truth(answer)) return false;
        Append(result, element, self);
        return true;
    });
}

void F_ArrayReduce(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Array_ResultUndefined(result);
    if (!HasArguments(argc, 2)) return;
    ScriptArray* arr = Arg_GetArray(args, 0);
    RValue* function = Arg_GetCallable(args, 1, self, other);
    if (!arr || !function) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 3);
    int32_t k = 0;
    if (argc > 2) {
        ConstructValueCopy(&result, &args[2]);
    } else if (walk.count == 0) {
        Error_Raise("array_reduce :: called with both empty array and no initial value");
        return;
    } else {
        ConstructValueCopy(&result, &arr->items[walk.At(k++)]);
    }
    for (; k < walk.count; ++k) {
        const int32_t index = walk.At(k);
        RValue* element = ElementAt(arr, index);
        if (!element) break;
        HeldCopy accumulator(&result);
        HeldCopy passed(element);
        RValue position = NewUndefined();
        ConstructValueFromInt(&position, index);
        RValue* pass[3] = {&accumulator.value, &passed.value, &position};
        Method_Call(self, other, &result, 3, function, pass);
    }
}

void F_ArrayReverse(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Array_NewResult(result);
    ScriptArray* arr = Arg_GetArray(args, 0);
    if (!arr) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 1);
    for (int32_t k = walk.count - 1; k >= 0; --k) Append(result, &arr->items[walk.At(k)], self);
}

void F_ArrayReverseExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    ScriptArray* arr = Arg_GetArray(args, 0, true);
    if (!arr) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 1);
    for (int32_t k = 0; k < walk.count / 2; ++k)
        std::swap(arr->items[walk.At(k)], arr->items[walk.At(walk.count - 1 - k)]);
    GC_NoteMovedValues(arr->holder, arr->items, arr->length);
    Arg_ResultReal(result, walk.count);
}

void F_ArrayShuffle(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Array_NewResult(result);
    ScriptArray* arr = Arg_GetArray(args, 0);
    if (!arr) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 1);
    const int32_t first = walk.BlockStart();
    for (int32_t k = 0; k < walk.count; ++k) Append(result, &arr->items[first + k], self);
    ShuffleBlock(result.arr, 0, result.arr->length);
}

void F_ArrayShuffleExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Array_ResultUndefined(result);
    ScriptArray* arr = Arg_GetArray(args, 0, true);
    if (!arr) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 1);
    ShuffleBlock(arr, walk.BlockStart(), walk.count);
}

void F_ArraySort(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    Array_ResultUndefined(result);
    if (!HasArguments(argc, 2)) return;
    if (!Arg_GetArray(args, 0, true)) return;
    if (RValue_Kind(&args[1]) == VALUE_BOOL) {
        const int32_t sign = args[1].real != 0 ? 1 : -1;
        const double epsilon = Math_GetEpsilon();
        Array_Sort(&args[0], [sign, epsilon](const RValue* a, const RValue* b) {
            return RValue_Compare(a, b, epsilon, false) * sign;
        });
        return;
    }
    RValue* function = Arg_GetCallable(args, 1, self, other);
    if (!function) return;
    // The comparison carries its own function, so a comparison may itself sort.
    Array_Sort(&args[0], [=](const RValue* a, const RValue* b) {
        HeldCopy first(a);
        HeldCopy second(b);
        RValue answer = NewUndefined();
        ValueReleaseGuard release{&answer};
        RValue* pass[2] = {&first.value, &second.value};
        Method_Call(self, other, &answer, 2, function, pass);
        return RValue_ToInt32(&answer);
    });
}

void F_ArrayUnique(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Array_NewResult(result);
    ScriptArray* arr = Arg_GetArray(args, 0);
    if (!arr) return;
    DistinctInWalk(arr, Array_ArgsWalk(arr->length, argc, args, 1),
                   [&](const RValue* element) { Append(result, element, self); });
}

void F_ArrayUniqueExt(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, 0);
    ScriptArray* arr = Arg_GetArray(args, 0, true);
    if (!arr) return;
    const ArrayWalk walk = Array_ArgsWalk(arr->length, argc, args, 1);
    // The distinct values are gathered first: writing them back may overwrite later repeats.
    std::vector<std::unique_ptr<HeldCopy>> distinct;
    DistinctInWalk(arr, walk,
                   [&](const RValue* element) { distinct.push_back(std::make_unique<HeldCopy>(element)); });
    WriteBack back{&args[0], walk};
    for (const auto& value : distinct) back.Keep(&value->value, self);
    Arg_ResultReal(result, back.kept);
}

void F_ArrayUnion(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Array_NewResult(result);
    if (!AllArrays(argc, args, "array_union")) return;
    std::unordered_set<uint64_t> seen;
    for (int32_t a = 0; a < argc; ++a) {
        ScriptArray* arr = args[a].arr;
        for (int32_t i = 0; arr && i < arr->length; ++i)
            if (seen.insert(RValue_Hash(&arr->items[i])).second) Append(result, &arr->items[i], self);
    }
}

void F_ArrayIntersection(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Array_NewResult(result);
    if (!AllArrays(argc, args, "array_intersection")) return;
    // Counter i: present in arguments 1 .. i so far; -1: already emitted.
    std::unordered_map<uint64_t, int32_t> counters;
    for (int32_t a = 1; a < argc; ++a) {
        ScriptArray* arr = args[a].arr;
        for (int32_t i = 0; arr && i < arr->length; ++i) {
            auto [it, added] = counters.try_emplace(RValue_Hash(&arr->items[i]), 0);
            if (a == 1 || it->second == a - 1) it->second = a;
        }
    }
    ScriptArray* first = args[0].arr;
    for (int32_t i = 0; first && i < first->length; ++i) {
        auto it = counters.find(RValue_Hash(&first->items[i]));
        if (it == counters.end() || it->second != argc - 1) continue;
        Append(result, &first->items[i], self);
        it->second = -1;
    }
}
