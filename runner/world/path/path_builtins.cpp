#include "runner/world/path/path_builtins.h"

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/world/path/path.h"

namespace {

// A path argument read strictly: a reference of another kind or an index outside the table raises;
// an empty slot passes through and the lookup that follows finds nothing.
int32_t StrictPath(RValue* args, int32_t i) {
    return Arg_GetRef(args, i, REFTYPE_PATH, Path_GetCount(), nullptr, false, false);
}

CPath* PathArg(int32_t argc, RValue* args, int32_t needed) {
    if (!Arg_HasCount(argc, needed)) return nullptr;
    return Path_Find(StrictPath(args, 0));
}

void F_PathExists(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const bool exists = argc >= 1 && Path_Exists(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_PATH, true)));
    Arg_ResultReal(result, exists ? 1.0 : 0.0);
}

void F_PathGetName(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = Arg_GetRef(args, 0, REFTYPE_PATH, Path_GetCount(), nullptr, true, false);
    FreeValueIfCounted(&result);
    RValue_InitString(&result, Path_GetName(index));
}

// Queries of the whole path: the answer, or the missing value when there is no path.
template <double (*Answer)(const CPath&), int Missing>
void F_PathQuery(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const CPath* path = PathArg(argc, args, 1);
    Arg_ResultReal(result, path ? Answer(*path) : static_cast<double>(Missing));
}

double Length(const CPath& p) { return p.GetLength(); }
double Kind(const CPath& p) { return p.GetKind(); }
double Closed(const CPath& p) { return p.GetClosed() ? 1.0 : 0.0; }
double Precision(const CPath& p) { return p.GetPrecision(); }
double Number(const CPath& p) { return p.GetPointCount(); }

// Point n's field; a point number outside the path reads the point (0, 0, 1).
template <float PathPoint::*Field>
void F_PathPointField(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const CPath* path = PathArg(argc, args, 2);
    if (!path) {
        if (argc >= 2) Arg_ResultReal(result, -1.0);
        return;
    }
    Arg_ResultReal(result, path->GetPoint(Arg_GetInt32(args, 1)).*Field);
}

// The course's position or speed at fraction t.
template <int Which>
void F_PathAt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const CPath* path = PathArg(argc, args, 2);
    if (!path) {
        if (argc >= 2) Arg_ResultReal(result, -1.0);
        return;
    }
    float xyz[3] = {0.0f, 0.0f, 0.0f};
    path->GetPosition(Arg_GetFloat(args, 1), &xyz[0], &xyz[1], &xyz[2]);
    Arg_ResultReal(result, xyz[Which]);
}

// Changes: read the rest of the arguments only when the path is there.
void F_PathSetKind(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 2)) {
        const int32_t kind = Arg_GetInt32(args, 1);
        path->SetKind(kind == 1 ? 1 : 0);
    }
}

void F_PathSetClosed(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 2)) path->SetClosed(Arg_GetBool(args, 1));
}

void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 2)) {
        const int32_t precision = Arg_GetInt32(args, 1);
        path->SetPrecision(precision < 0 ? 0 : precision > 8 ? 8 : precision);
    }
}

void F_PathAddPoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 4))
        path->AddPoint(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

void F_PathInsertPoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CPath* path = PathArg(argc, args, 5);
    if (!path) return;
    const int32_t n = Arg_GetInt32(args, 1);
    if (n < 0 || n > path->GetPointCount()) return;
    path->InsertPoint(n, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}

void F_PathChangePoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CPath* path = PathArg(argc, args, 5);
    if (!path) return;
    const int32_t n = Arg_GetInt32(args, 1);
    if (n < 0 || n >= path->GetPointCount()) return;
    path->ChangePoint(n, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}

void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    CPath* path = PathArg(argc, args, 2);
    if (!path) return;
    const int32_t n = Arg_GetInt32(args, 1);
    if (n >= 0 && n < path->GetPointCount()) path->DeletePoint(n);
}

template <void (CPath::*Change)()>
void F_PathChange(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 1)) (path->*Change)();
}

void F_PathRotate(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 2)) path->Rotate(Arg_GetFloat(args, 1));
}

void F_PathRescale(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 3)) path->Rescale(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_PathShift(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (CPath* path = PathArg(argc, args, 3)) path->Shift(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_PathAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    FreeValueIfCounted(&result);
    BuiltinVar_ResultRef(&result, REFTYPE_PATH, Path_Add());
}

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t index = StrictPath(args, 0);
    if (!Path_Exists(index)) {
        Error_Raise("Trying to duplicate non-existing path.");
        Arg_ResultReal(result, 0.0);
        return;
    }
    Arg_ResultReal(result, Path_Duplicate(index));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t target = StrictPath(args, 0);
    const int32_t source = StrictPath(args, 1);
    if (!Path_Assign(target, source)) Error_Raise("Error assigning a path.");
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 2)) return;
    CPath* path = Path_Find(StrictPath(args, 0));
    if (!path) {
        Error_Raise("Appending to non-existing path.");
        return;
    }
    const CPath* other = Path_Find(StrictPath(args, 1));
    if (!other) {
        Error_Raise("Appending a non-existing path.");
        return;
    }
    path->Append(other);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    if (Path_Delete(StrictPath(args, 0))) {
        Arg_ResultReal(result, 1.0);
        return;
    }
    Error_Raise("Trying to delete non-existing path.");
    Arg_ResultReal(result, 0.0);
}

void F_DrawPath(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 4)) return;
    const CPath* path = Path_Find(static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_PATH, false)));
    if (!path) {
        Error_Raise("Trying to drawn non-existing path.");
        return;
    }
    if (Arg_GetBool(args, 3))
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), false);
}

}  // namespace

void Path_RegisterBuiltins() {
    Function_Register("path_exists", F_PathExists, 1);
    Function_Register("path_get_name", F_PathGetName, 1);
    Function_Register("path_get_length", F_PathQuery<Length, -1>, 1);
    Function_Register("path_get_kind", F_PathQuery<Kind, -1>, 1);
    Function_Register("path_get_closed", F_PathQuery<Closed, 0>, 1);
    Function_Register("path_get_precision", F_PathQuery<Precision, -1>, 1);
    Function_Register("path_get_number", F_PathQuery<Number, -1>, 1);
    Function_Register("path_get_point_x", F_PathPointField<&PathPoint::x>, 2);
    Function_Register("path_get_point_y", F_PathPointField<&PathPoint::y>, 2);
    Function_Register("path_get_point_speed", F_PathPointField<&PathPoint::speed>, 2);
    Function_Register("path_get_x", F_PathAt<0>, 2);
    Function_Register("path_get_y", F_PathAt<1>, 2);
    Function_Register("path_get_speed", F_PathAt<2>, 2);
    Function_Register("path_set_kind", F_PathSetKind, 2);
    Function_Register("path_set_closed", F_PathSetClosed, 2);
    Function_Register("path_set_precision", F_PathSetPrecision, 2);
    Function_Register("path_add_point", F_PathAddPoint, 4);
    Function_Register("path_insert_point", F_PathInsertPoint, 5);
    Function_Register("path_change_point", F_PathChangePoint, 5);
    Function_Register("path_delete_point", F_PathDeletePoint, 2);
    Function_Register("path_clear_points", F_PathChange<&CPath::Clear>, 1);
    Function_Register("path_reverse", F_PathChange<&CPath::Reverse>, 1);
    Function_Register("path_mirror", F_PathChange<&CPath::Mirror>, 1);
    Function_Register("path_flip", F_PathChange<&CPath::Flip>, 1);
    Function_Register("path_rotate", F_PathRotate, 2);
    Function_Register("path_rescale", F_PathRescale, 3);
    Function_Register("path_shift", F_PathShift, 3);
    Function_Register("path_add", F_PathAdd, 0);
    Function_Register("path_duplicate", F_PathDuplicate, 1);
    Function_Register("path_assign", F_PathAssign, 2);
    Function_Register("path_append", F_PathAppend, 2);
    Function_Register("path_delete", F_PathDelete, 1);
}

void Path_RegisterDrawBuiltin() {
    Function_Register("draw_path", F_DrawPath, 4);
}
