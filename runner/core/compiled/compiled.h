// Helpers shared by all compiled script functions: conditions and indices, the operators and their
// value-producing forms, comparisons, indexed reads, the argument pack and member-slot calls.
#pragma once

#include <cstdint>

#include "runner/core/compiled/frame.h"
#include "runner/core/value/value.h"
#include "runner/core/value/value_compare.h"

class KKObjectBase;

// ---- conversions ----------------------------------------------------------------------

bool ValueToBool(const RValue* v);
int32_t ValueToInt32(const RValue* v);
int64_t ValueToInt64(const RValue* v);
double ValueAsReal(const RValue* v);

// ---- operators: modify the left value in place and return it ---------------------------

RValue* IncrementValue(RValue* v);
RValue* DecrementValue(RValue* v);
RValue* AddAssignValue(RValue* left, const RValue* right);
RValue* AddAssignInt(RValue* left, int32_t right);
RValue* AddRealToValue(RValue* left, double right);
RValue* SubAssignValue(RValue* left, const RValue* right);
RValue* MulAssignValue(RValue* left, const RValue* right);
RValue* DivAssignValue(RValue* left, const RValue* right);
RValue* ModAssignValue(RValue* left, const RValue* right);

// ---- value-producing forms: construct dst, then apply one compound assignment -----------

RValue* AddValues(RValue* dst, const RValue* a, const RValue* b);
RValue* AddValueInt(RValue* dst, const RValue* a, int32_t n);
RValue* AddIntValue(RValue* dst, int32_t n, const RValue* b);
RValue* SubtractValues(RValue* dst, const RValue* a, const RValue* b);
RValue* SubtractValueInt(RValue* dst, const RValue* a, int32_t n);
RValue* SubtractValueFromNumber(RValue* dst, int32_t n, const RValue* b);
RValue* MultiplyValues(RValue* dst, const RValue* a, const RValue* b);
RValue* MultiplyNumberByValue(RValue* dst, int32_t n, const RValue* b);
RValue* MultiplyRealByValue(RValue* dst, double x, const RValue* b);
RValue* DivideValues(RValue* dst, const RValue* a, const RValue* b);
RValue* DivideValueReal(RValue* dst, const RValue* a, double x);
RValue* DivideRealByValue(RValue* dst, double x, const RValue* b);
RValue* ModValues(RValue* dst, const RValue* a, const RValue* b);

// ---- comparisons ----------------------------------------------------------------------

// The comparison epsilon of scripts: math_set_epsilon sets it, the operators and the array
// built-ins compare with it.
extern double ScriptEpsilon;

bool ValuesEqual(const RValue* a, const RValue* b);
bool ValueEqualsInt(const RValue* a, int32_t n);
bool ValueEqualsInt64(const RValue* a, int64_t n);
bool ValuesNotEqual(const RValue* a, const RValue* b);
bool ValueNotEqualsInt(const RValue* a, int32_t n);
bool ValueNotEqualsInt64(const RValue* a, int64_t n);
bool ValueLess(const RValue* a, const RValue* b);
bool ValueLessInt(const RValue* a, int32_t n);
bool ValueLessEqual(const RValue* a, const RValue* b);
bool ValueLessEqualInt(const RValue* a, int32_t n);
bool ValueGreater(const RValue* a, const RValue* b);
bool ValueGreaterInt(const RValue* a, int32_t n);
bool ValueGreaterEqual(const RValue* a, const RValue* b);
bool ValueGreaterEqualInt(const RValue* a, int32_t n);
bool NumberLessOrEqualValue(int32_t n, const RValue* b);
bool NumberGreaterThanValue(int32_t n, const RValue* b);

// ---- arrays, errors -------------------------------------------------------------------

// Element pointer for reading; raises on a miss (null) or a value that is not an array (the value).
RValue* IndexArrayValue(RValue* v, int32_t index);
void ReportOperatorTypeError(const char* op, const RValue* left, const RValue* right);
void String_Repeat(RValue* left, const RValue* right);

// ---- argument packs -------------------------------------------------------------------

struct ArgumentPack {
    int32_t count;
    RValue** arguments;  // count pointers, followed in the same block by the count values
};

void PackArguments(ArgumentPack* pack, int32_t passed, int32_t declared, RValue** args);
void FreeArguments(ArgumentPack* pack);

// ---- member slots of collected objects -------------------------------------------------

RValue* CallFindOrAddMember(KKObjectBase* object, int32_t variableId);
RValue* CallFindOrAddOwnMember(KKObjectBase* object, int32_t variableId);
