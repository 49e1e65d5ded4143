// Array built-ins that read, write, create, copy, grow and shrink arrays. The built-ins that change
// their array argument change the record it holds, so every holder of that record sees the change.
#include "runner/library/array/array_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/gc/collector.h"
#include "runner/library/array/array_ops.h"

namespace {

// Compiled code passes an array variable by reference as a pointer to it.
RValue* FollowPointer(RValue* v) {
    if (RValue_Kind(v) == VALUE_PTR && v->ptr) return static_cast<RValue*>(v->ptr);
    return v;
}

bool IsArrayWithRecord(const RValue* v) {
    return RValue_Kind(v) == VALUE_ARRAY && v->arr;
}

// Clears the pending index miss and reports whether the operation recorded one.
struct IndexMissWatch {
    IndexMissWatch() { g_ArrayIndexError.raised = 0; }
    bool Missed() {
        const bool missed = g_ArrayIndexError.raised != 0;
        g_ArrayIndexError.raised = 0;
        return missed;
    }
};

// Raises "<what><whatTail> [index] out of range [length]" when the watched operation missed an index.
bool RaiseOnMiss(IndexMissWatch& watch, const char* what, const char* whatTail = "") {
    if (!watch.Missed()) return false;
    Error_Raise("%s%s [%d] out of range [%d]", what, whatTail, g_ArrayIndexError.index,
                g_ArrayIndexError.length);
    return true;
}

// Makes the array's own stamp the current one while it is in scope, so writes never copy it.
struct OwnStamp {
    explicit OwnStamp(const ScriptArray* arr) : saved(g_CurrentArrayOwner) {
        g_CurrentArrayOwner = arr->ownerStamp;
    }
    ~OwnStamp() { g_CurrentArrayOwner = saved; }
    int64_t saved;
};

// Values kept apart from the array while it is written; released also when a write raises.
struct ValueSnapshot {
    std::vector<RValue> values;
    ~ValueSnapshot() {
        for (RValue& v : values) FreeValueIfCounted(&v);
    }
    void Add(const RValue* v) {
        values.emplace_back();
        values.back().flags = 0;
        ConstructValueCopy(&values.back(), v);
    }
};

// A mutable array argument with a record to write into (an array value without one gets one), or
// null after the reader's error: with errors suppressed the call goes on, and a value that is no
// array, or a frozen one, must be left as it is.
ScriptArray* MutableArray(RValue* args, int32_t i) {
    if (!Arg_GetArray(args, i, true)) {
        if (RValue_Kind(&args[i]) != VALUE_ARRAY || args[i].arr) return nullptr;
        args[i].arr = Array_Create();
        args[i].arr->ownerStamp = g_CurrentArrayOwner;
    }
    return args[i].arr;
}

int32_t ClampToInt32(double d) {
    if (std::isnan(d)) return 0;
    return static_cast<int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
}

// Removes `count` elements from `first` on; the ones after move down.
void RemoveBlock(ScriptArray* arr, int32_t first, int32_t count) {
    if (count <= 0) return;
    for (int32_t i = first; i < first + count; ++i) FreeValueIfCounted(&arr->items[i]);
    std::memmove(static_cast<void*>(arr->items + first), arr->items + first + count,
                 static_cast<size_t>(arr->length - first - count) * sizeof(RValue));
    GC_NoteMovedValues(arr->holder, arr->items + first, arr->length - first - count);
    std::memset(static_cast<void*>(arr->items + arr->length - count), 0,
                static_cast<size_t>(count) * sizeof(RValue));
    arr->length -= count;
}

// Argument 0 of array_set_pre and array_set_post (a pointer followed), or null after the error.
RValue* SetTarget(int32_t argc, RValue* args, const char* name) {
    RValue* array = FollowPointer(&args[0]);
    if (!IsArrayWithRecord(array)) {
        Error_Raise("%s :: argument 0 is not an array", name);
        return nullptr;
    }
    if (argc != 3) {
        Error_Raise("%s :: takes 3 arguments", name);
        return nullptr;
    }
    return array;
}

// Names of one set built-in in its error texts (they differ in letter case between messages).
struct SetNames {
    const char* lower;
    const char* upper;
};

// The row element of a 2-D write, fetched for writing under the array's own stamp: the outer
// array grows, and a row that is not an array becomes a new empty one.
RValue* RowForWrite(RValue* arrayValue, CInstance* self, int32_t row, const SetNames& names) {
    RValue slot = MakeUnset();
    IndexMissWatch watch;
    {
        OwnStamp stamp(arrayValue->arr);
        Variable_GetIndexed(&slot, arrayValue, self, row, true, true);
    }
    // A miss leaves the real 0 in the slot: nothing to release.
    if (RaiseOnMiss(watch, names.lower, " :: variable Index")) return nullptr;
    RValue* element = RValue_Kind(&slot) == VALUE_PTR ? static_cast<RValue*>(slot.ptr) : nullptr;
    if (!element || RValue_Kind(element) != VALUE_ARRAY) {
        FreeValueIfCounted(&slot);
        Error_Raise("%s :: first referenced entry is not an array", names.upper);
        return nullptr;
    }
    return element;
}

enum class SetResult { None, Value, Old };

template <SetResult Mode>
void Set2D(const SetNames& names, RValue& result, CInstance* self, int32_t argc, RValue* args) {
    RValue* target = FollowPointer(&args[0]);
    if (!IsArrayWithRecord(target)) {
        Error_Raise("%s :: argument 0 is not an array", names.lower);
        return;
    }
    if (argc != 4) {
        Error_Raise("%s :: takes 4 arguments", names.lower);
        return;
    }
    RValue* row = RowForWrite(target, self, Arg_GetInt32(args, 1), names);
    if (!row) return;
    const int32_t column = Arg_GetInt32(args, 2);
    if (Mode == SetResult::Old) {
        RValue* old =
            row->arr && column >= 0 && column < row->arr->length ? &row->arr->items[column] : nullptr;
        Array_ResultUndefined(result);
        if (old) ConstructValueCopy(&result, old);
    }
    IndexMissWatch watch;
    Array_SetElement(row, &args[3], self, column);
    if (RaiseOnMiss(watch, names.lower, " :: variable Index")) return;
    if (Mode == SetResult::Value) AssignValue(&result, &args[3]);
}

}  // namespace

void F_ArrayLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, IsArrayWithRecord(&args[0]) ? args[0].arr->length : 0);
}

void F_ArrayHeight2d(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, argc == 1 && IsArrayWithRecord(&args[0]) ? args[0].arr->length : 0);
}

void F_ArrayLength2d(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    double length = 0;
    if (IsArrayWithRecord(&args[0])) {
        const int32_t row = Arg_GetInt32(args, 1);
        if (row >= 0 && row < args[0].arr->length && IsArrayWithRecord(&args[0].arr->items[row]))
            length = args[0].arr->items[row].arr->length;
    }
    Arg_ResultReal(result, length);
}

void F_ArrayGet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue* array = FollowPointer(&args[0]);
    const uint32_t kind = RValue_Kind(array);
    if (kind != VALUE_ARRAY) {
        Error_Raise("array_get :: argument 0 is not an array %d(%08x)", kind, kind);
        return;
    }
    if (!array->arr) {
        Error_Raise("array_get :: takes 2 arguments");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 1);
    const bool forWrite = argc > 2 && Arg_GetBool(args, 2);
    IndexMissWatch watch;
    Variable_GetIndexed(&result, array, self, index, forWrite, false);
    RaiseOnMiss(watch, "array_get :: Index");
}

void F_ArrayGet2D(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue* array = FollowPointer(&args[0]);
    if (RValue_Kind(array) != VALUE_ARRAY) {
        Error_Raise("array_get_2D :: argument 0 is not an array");
        return;
    }
    if (argc != 3) {
        Error_Raise("array_get_2D :: takes 3 arguments");
        return;
    }
    const int32_t row = Arg_GetInt32(args, 1);
    const int32_t column = Arg_GetInt32(args, 2);
    const int32_t rows = array->arr ? array->arr->length : 0;
    if (row < 0 || row >= rows) {
        Error_Raise("array_get_2d :: variable Index [%d] out of range [%d]", row, rows);
        return;
    }
    RValue* element = &array->arr->items[row];
    if (RValue_Kind(element) != VALUE_ARRAY) {
        Error_Raise("array_get_2D :: first referenced entry is not an array");
        return;
    }
    IndexMissWatch watch;
    Variable_GetIndexed(&result, element, self, column, false, false);
    RaiseOnMiss(watch, "array_get_2d :: variable Index");
}

void F_ArraySet(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue* array = FollowPointer(&args[0]);
    if (argc != 3 || !IsArrayWithRecord(array)) {
        if (RValue_Kind(&args[0]) == VALUE_ARRAY)
            Error_Raise("array_set :: takes 3 arguments");
        else
            Error_Raise("array_set :: argument 0 is not an array");
        return;
    }
    IndexMissWatch watch;
    Array_SetElement(array, &args[2], self, Arg_GetInt32(args, 1));
    RaiseOnMiss(watch, "array_set :: variable Index");
    Array_ResultUndefined(result);
}

void F_ArraySetPre(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue* array = SetTarget(argc, args, "array_set_pre");
    if (!array) return;
    IndexMissWatch watch;
    Array_SetElement(array, &args[2], self, Arg_GetInt32(args, 1));
    if (RaiseOnMiss(watch, "array_set_pre :: variable Index")) return;
    AssignValue(&result, &args[2]);
}

void F_ArraySetPost(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    RValue* array = SetTarget(argc, args, "array_set_post");
    if (!array) return;
    const int32_t index = Arg_GetInt32(args, 1);
    IndexMissWatch watch;
    Variable_GetIndexed(&result, array, self, index, false, false);
    if (RaiseOnMiss(watch, "array_set_post :: variable Index")) return;
    Array_SetElement(array, &args[2], self, index);
}

void F_ArraySet2D(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Set2D<SetResult::None>({"array_set_2d", "array_set_2D"}, result, self, argc, args);
}

void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Set2D<SetResult::Value>({"array_set_2d_pre", "array_set_2D_pre"}, result, self, argc, args);
}

void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    Set2D<SetResult::Old>({"array_set_2d_post", "array_set_2D_post"}, result, self, argc, args);
}

void F_ArrayFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ScriptArray* arr = Arg_GetArray(args, 0);
    Array_ResultUndefined(result);
    if (arr && arr->length > 0) ConstructValueCopy(&result, &arr->items[0]);
}

void F_ArrayLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    ScriptArray* arr = Arg_GetArray(args, 0);
    Array_ResultUndefined(result);
    if (arr && arr->length > 0) ConstructValueCopy(&result, &arr->items[arr->length - 1]);
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    g_CurrentArrayOwner = Arg_GetInt64(args, 0);
}

void F_ArrayCreate(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    const int32_t size = argc > 0 ? Arg_GetInt32(args, 0) : 0;
    ScriptArray* arr = Array_NewResult(result);
    if (size <= 0) return;
    // Sized once up front, so a size the memory cannot hold fails once rather than per element.
    if (!Array_Resize(arr, size)) return;
    if (argc < 2) return;
    for (int32_t i = size - 1; i >= 0; --i) Array_SetElement(&result, &args[1], self, i);
}

void F_ArrayCreateExt(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    const int32_t size = Arg_GetInt32(args, 0);
    ScriptArray* arr = Array_NewResult(result);
    RValue* function = Arg_GetCallable(args, 1, self, other);
    if (!function || size <= 0) return;
    if (!Array_Resize(arr, size)) return;
    for (int32_t i = 0; i < size; ++i) arr->items[i].kind = VALUE_UNSET;
    for (int32_t i = 0; i < size; ++i) {
        RValue index = MakeReal(i);
        RValue answer;
        answer.flags = 0;
        answer.kind = VALUE_UNDEFINED;
        ValueReleaseGuard release{&answer};
        RValue* passed[1] = {&index};
        Method_Call(self, other, &answer, 1, function, passed);
        Array_SetElement(&result, &answer, self, i);
    }
}

void F_ArrayCopy(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    if (argc != 5) {
        Error_Raise("array_copy :: takes 5 arguments");
        return;
    }
    ScriptArray* destination = MutableArray(args, 0);
    if (!destination) return;
    ScriptArray* source = Arg_GetArray(args, 2);
    if (!source) return;
    const ArrayWalk walk =
        Array_RangeWalk(source->length, true, Arg_GetReal(args, 3), true, Arg_GetReal(args, 4));
    if (walk.count <= 0) return;
    const double destinationLength = destination->length;
    double start = std::max(Arg_GetReal(args, 1), -destinationLength);
    if (std::isnan(start)) start = 0;
    if (start < 0) start += destinationLength;
    // The source is read whole before any write, so copying within one array never reads an
    // element this copy has already overwritten.
    ValueSnapshot snapshot;
    snapshot.values.reserve(static_cast<size_t>(walk.count));
    for (int32_t k = 0; k < walk.count; ++k) snapshot.Add(&source->items[walk.At(k)]);
    for (int32_t k = walk.count - 1; k >= 0; --k) {
        const int32_t index = ClampToInt32(std::trunc(start + k));
        if (index == 0x7FFFFFFF) continue;  // past the largest array
        Array_SetElement(&args[0], &snapshot.values[static_cast<size_t>(k)], self, index);
    }
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    ScriptArray* arr = MutableArray(args, 0);
    if (!arr) return;
    const int32_t size = std::max(Arg_GetInt32(args, 1), 0);
    Array_Resize(arr, size);
}

void F_ArrayPush(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ScriptArray* arr = MutableArray(args, 0);
    Array_ResultUndefined(result);
    if (!arr) return;
    const int64_t end = arr->length;
    OwnStamp stamp(arr);
    for (int32_t j = argc - 1; j >= 1; --j)
        Array_SetElementInValue(&args[0], &args[j], self, static_cast<int32_t>(end + j - 1));
}

void F_ArrayPop(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    ScriptArray* arr = MutableArray(args, 0);
    Array_ResultUndefined(result);
    if (!arr || arr->length == 0) return;
    Variable_GetIndexed(&result, &args[0], self, arr->length - 1, false, false);
    Array_Resize(arr, arr->length - 1);
}

void F_ArrayShift(RValue& result, CInstance* self, CInstance*, int32_t, RValue* args) {
    ScriptArray* arr = MutableArray(args, 0);
    Array_ResultUndefined(result);
    if (!arr || arr->length == 0) return;
    Variable_GetIndexed(&result, &args[0], self, 0, false, false);
    RemoveBlock(arr, 0, 1);
}

void F_ArrayInsert(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ScriptArray* arr = MutableArray(args, 0);
    Array_ResultUndefined(result);
    if (!arr) return;
    if (argc < 3) {
        Error_Raise("array_insert :: takes at least 3 arguments.");
        return;
    }
    const int32_t old = arr->length;
    int32_t index = std::max(Arg_GetInt32(args, 1), -old);
    if (index < 0) index += old;
    const int32_t k = argc - 2;
    if (!Array_Resize(arr, int64_t{std::max(old, index)} + k)) return;
    if (index < old) {
        std::memmove(static_cast<void*>(arr->items + index + k), arr->items + index,
                     static_cast<size_t>(old - index) * sizeof(RValue));
        GC_NoteMovedValues(arr->holder, arr->items + index + k, old - index);
        std::memset(static_cast<void*>(arr->items + index), 0, static_cast<size_t>(k) * sizeof(RValue));
    }
    OwnStamp stamp(arr);
    for (int32_t j = k - 1; j >= 0; --j) Array_SetElementInValue(&args[0], &args[2 + j], self, index + j);
}

void F_ArrayDelete(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ScriptArray* arr = MutableArray(args, 0);
    Array_ResultUndefined(result);
    if (!arr) return;
    if (argc != 3) {
        Error_Raise("array_delete :: takes 3 arguments.");
        return;
    }
    const int32_t length = arr->length;
    const int32_t start = Array_OffsetStart(length, Arg_GetReal(args, 1));
    double number = Arg_GetReal(args, 2);
    if (std::isnan(number)) number = 0;
    int32_t first = start;
    int32_t count;
    if (number >= 0) {
        count = static_cast<int32_t>(std::min(number, static_cast<double>(length - start)));
    } else {
        count = static_cast<int32_t>(std::min(-number, static_cast<double>(start) + 1));
        first = start - count + 1;
    }
    if (first + count > length) count = length - first;
    RemoveBlock(arr, first, count);
}

void F_ArrayConcat(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ScriptArray* out = Array_NewResult(result);
    if (argc < 2) {
        Error_Raise("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    int64_t total = 0;
    // Only what the reader accepted is read: with errors suppressed a value that is no array goes on
    // past its error, and its payload is no array record.
    std::vector<ScriptArray*> parts(static_cast<size_t>(argc));
    for (int32_t a = 0; a < argc; ++a) {
        parts[static_cast<size_t>(a)] = Arg_GetArray(args, a);
        if (parts[static_cast<size_t>(a)]) total += parts[static_cast<size_t>(a)]->length;
    }
    if (!Array_Resize(out, total)) return;
    int64_t at = total;
    for (int32_t a = argc - 1; a >= 0; --a) {
        ScriptArray* arr = parts[static_cast<size_t>(a)];
        for (int32_t i = arr ? arr->length - 1 : -1; i >= 0; --i)
            Array_SetElement(&result, &arr->items[i], self, static_cast<int32_t>(--at));
    }
}

RValue* KKC_ArrayGet(RValue* result, RValue* arrayValue, int32_t index, bool forWrite) {
    RValue* array = FollowPointer(arrayValue);
    if (!IsArrayWithRecord(array)) {
        Array_ResultUndefined(*result);
        return result;
    }
    IndexMissWatch watch;
    Variable_GetIndexed(result, array, nullptr, index, forWrite, false);
    RaiseOnMiss(watch, "array_get :: Index");
    return result;
}
