// Variables reached by name or variable id instead of by compiled slot: on instances, structs and
// the global object; member lists, removal, a call per member, and the static struct of a struct
// or function.
#include <cstring>

#include "runner/core/call/call.h"
#include "runner/core/containers/hash_map.h"
#include "runner/core/containers/rvalue_pool.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/variable.h"
#include "runner/core/variable/varnames.h"
#include "runner/library/general/general.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/iterator.h"

namespace {

// Destroyed or deactivated instances do not answer existence tests.
constexpr uint32_t kSkippedInstanceFlags = 0x100003;

void SetUndefinedResult(RValue& result) {
    FreeValueIfCounted(&result);
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
}

void SetBool(RValue& result, bool b) {
    FreeValueIfCounted(&result);
    ConstructValueBool(&result, b ? 1 : 0);
}

// The id of a name for reading, testing or removing: a built-in variable's index, else the
// registered variable id; -1 when the name was never registered.
int32_t ReadId(const char* name) {
    const int32_t builtin = BuiltinVar_FindIndex(name);
    return builtin >= 0 ? builtin : Variable_FindInstanceVarId_2(nullptr, name);
}

// The id of a name for writing: a new name is registered.
int32_t WriteId(const char* name) {
    const int32_t builtin = BuiltinVar_FindIndex(name);
    return builtin >= 0 ? builtin : Variable_FindIdByName(name);
}

// The object an argument names: a struct or instance value itself, else the first instance of the
// target number's walk; null when there is none.
KKObjectBase* FirstTarget(RValue* args, int32_t i, CInstance* self, CInstance* other) {
    if (RValue_Kind(&args[i]) == VALUE_OBJECT) return args[i].obj;
    InstanceIterator it;
    InstanceIterator::Begin(&it, Arg_GetInt32(args, i), self, other, false);
    return InstanceIterator::Current(&it);
}

bool IsInstance(const KKObjectBase* object) {
    return object->objectKind == OBJECT_KIND_INSTANCE;
}

bool HasVariableId(KKObjectBase* object, int32_t id) {
    if (id < 0) return false;
    if (IsInstance(object)) {
        RValue value;
        value.flags = 0;
        value.kind = VALUE_UNDEFINED;
        const bool ok = Variable_GetFromObject(object, id, ARRAY_INDEX_NONE, &value, false, false);
        const bool set = ok && RValue_Kind(&value) != VALUE_UNSET;
        FreeValueIfCounted(&value);
        return set;
    }
    for (KKObjectBase* o = object; o; o = o->prototype) {
        // A slot counts when it holds a value, not merely because the object has slots.
        if (o->slotArray && id >= 0 && static_cast<uint32_t>(id) < o->slotCount &&
            RValue_Kind(&o->slotArray[id]) != VALUE_UNSET)
            return true;
        if (o->FindMapMember(id)) return true;
    }
    return false;
}

// Existence on an object value, or on any live instance of a target number.
bool ExistsOn(RValue* args, CInstance* self, CInstance* other, int32_t id) {
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) return args[0].obj && HasVariableId(args[0].obj, id);
    InstanceIterator it;
    InstanceIterator::Begin(&it, Arg_GetInt32(args, 0), self, other, false);
    for (KKObjectBase* o = InstanceIterator::Current(&it); o;
         InstanceIterator::Next(&it), o = InstanceIterator::Current(&it)) {
        if (IsInstance(o) && (reinterpret_cast<CInstance*>(o)->instFlags & kSkippedInstanceFlags) != 0)
            continue;
        if (HasVariableId(o, id)) return true;
    }
    return false;
}

// The whole value of a member, or undefined when it is missing or unset.
void ReadMember(RValue& result, KKObjectBase* object, int32_t id) {
    SetUndefinedResult(result);
    if (!object || id < 0) return;
    if (!Variable_GetFromObject(object, id, ARRAY_INDEX_NONE, &result, false, false) ||
        RValue_Kind(&result) == VALUE_UNSET)
        SetUndefinedResult(result);
}

// The checks every store by name makes; false after raising.
bool NameAllowed(const char* name, const char* emptyMessage) {
    if (name[0] == '@' && name[1] == '@') {
        Error_Raise("illegal to use internal names (names that start with @@)");
        return false;
    }
    if (name[0] == '\0') {
        Error_Raise("%s", emptyMessage);
        return false;
    }
    return true;
}

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    // A global holding undefined exists; only one never set (unset) does not.
    RValue value;
    value.flags = 0;
    value.kind = VALUE_UNDEFINED;
    const int32_t id = ReadId(Arg_GetString(args, 0));
    const bool read = g_GlobalObject && id >= 0 &&
                      Variable_GetFromObject(g_GlobalObject, id, ARRAY_INDEX_NONE, &value, false, false);
    SetBool(result, read && RValue_Kind(&value) != VALUE_UNSET);
    FreeValueIfCounted(&value);
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const int32_t id = ReadId(Arg_GetString(args, 0));
    // An instance's own built-in variables have no global value.
    if (id >= 0 && id < BuiltinVar_InstanceCount()) {
        SetUndefinedResult(result);
        return;
    }
    ReadMember(result, g_GlobalObject, id);
}

void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const int32_t builtin = BuiltinVar_FindIndex(name);
    if (builtin < 0) {
        Variable_SetGlobal(Variable_FindIdByName(name), ARRAY_INDEX_NONE, &args[1]);
    } else if (builtin >= BuiltinVar_InstanceCount() && g_GlobalObject) {
        Variable_SetOnObject(g_GlobalObject, builtin, ARRAY_INDEX_NONE, &args[1]);
    }
}

void F_VariableExists(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetBool(result, ExistsOn(args, self, other, ReadId(Arg_GetString(args, 1))));
}

void F_StructExistsFromHash(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetBool(result, ExistsOn(args, self, other, Arg_GetInt32(args, 1)));
}

void F_VariableGet(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    KKObjectBase* target = FirstTarget(args, 0, self, other);
    ReadMember(result, target, target ? ReadId(Arg_GetString(args, 1)) : -1);
}

void F_StructGetFromHash(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    ReadMember(result, FirstTarget(args, 0, self, other), Arg_GetInt32(args, 1));
}

void StructSet(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value) {
    RValue pair[2] = {*target, *name};  // bit copies: borrowed for the argument readers
    const char* text = Arg_GetString(pair, 1);
    if (!NameAllowed(text, "variable_struct_set: illegal to use empty names")) return;
    KKObjectBase* object = FirstTarget(pair, 0, self, other);
    if (object) Variable_SetOnObject(object, WriteId(text), ARRAY_INDEX_NONE, value);
}

void F_VariableSet(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    StructSet(self, other, &args[0], &args[1], &args[2]);
}

void F_StructSetFromHash(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    KKObjectBase* object = FirstTarget(args, 0, self, other);
    const int32_t id = Arg_GetInt32(args, 1);
    if (object && id >= 0) Variable_SetOnObject(object, id, ARRAY_INDEX_NONE, &args[2]);
}

// variable_struct_set_pre and _post: the stored value, or the value before the store.
template <bool Post>
void F_VariableSetPrePost(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    SetUndefinedResult(result);
    const char* name = Arg_GetString(args, 1);
    if (!NameAllowed(name,
                     Post ? "variable_struct_set: illegal to use empty names" : "illegal to use empty names"))
        return;
    KKObjectBase* object = FirstTarget(args, 0, self, other);
    if (!object) return;
    const int32_t id = WriteId(name);
    if (Post) ReadMember(result, object, id);
    Variable_SetOnObject(object, id, ARRAY_INDEX_NONE, &args[2]);
    if (!Post) ConstructValueCopy(&result, &args[2]);
}

void F_VariableGetNames(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    RValue names;
    names.flags = 0;
    names.kind = VALUE_ARRAY;
    names.arr = Array_Create();
    KKObjectBase* object = FirstTarget(args, 0, self, other);
    if (object && object->members) {
        int32_t next = 0;
        object->members->ForEach([&](int32_t id, RValue*) {
            const char* name = Variable_GetName(id);
            // "<unknown variable>": an id that has no name.
            if (!name || std::strncmp(name, "<u", 2) == 0) return;
            RValue* cell = Array_ElementForWrite(&names, next++);
            if (!cell) return;
            FreeValueIfCounted(cell);
            RValue_InitString(cell, name);
        });
    }
    FreeValueIfCounted(&result);
    result = names;  // the fresh array's one reference moves to the result
}

void F_VariableNamesCount(RValue& result, CInstance* self, CInstance* other, int32_t, RValue* args) {
    KKObjectBase* object = FirstTarget(args, 0, self, other);
    AssignReal(&result, !object ? -1.0 : (object->members ? object->members->used : 0));
}

// Takes one member out of the object's member map, releasing its value and returning its cell.
bool RemoveMember(KKObjectBase* object, int32_t id) {
    if (!object->members || id < 0) return false;
    RValue* cell = object->members->Find(id);
    if (!cell) return false;
    FreeValueIfCounted(cell);
    cell->flags = 0;
    cell->kind = VALUE_UNDEFINED;
    object->members->Remove(id);
    RValuePool_Free(cell, nullptr);
    return true;
}

void StructRemove(CInstance* self, CInstance* other, RValue* target, RValue* name) {
    RValue pair[2] = {*target, *name};
    KKObjectBase* object = FirstTarget(pair, 0, self, other);
    if (!object) return;
    const char* text = Arg_GetString(pair, 1);
    const int32_t id = ReadId(text);
    if (id < 0) return;
    // A built-in variable's name held by a struct is kept under its own variable id.
    if (!RemoveMember(object, id)) RemoveMember(object, Variable_FindInstanceVarId_2(nullptr, text));
}

void F_StructRemove(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    StructRemove(self, other, &args[0], &args[1]);
}

void F_StructRemoveFromHash(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    KKObjectBase* object = FirstTarget(args, 0, self, other);
    if (object) RemoveMember(object, Arg_GetInt32(args, 1));
}

void F_StructForeach(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args) {
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || !args[0].obj) {
        Error_Raise("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    KKObjectBase* object = args[0].obj;
    RValue* callable = Arg_GetCallable(args, 1, self, other);
    if (!callable) return;
    // The map is read again after every call: the function may add or remove members.
    for (int32_t i = 0; object->members && i < object->members->capacity; ++i) {
        const auto& entry = object->members->entries[i];
        if (entry.hash <= 0) continue;
        RValue pass[2];
        pass[0].flags = 0;
        pass[0].kind = VALUE_UNDEFINED;
        const char* name = Variable_GetName(entry.key);
        RValue_InitString(&pass[0], name ? name : "");
        ConstructValueCopy(&pass[1], entry.value);
        RValue scratch;
        scratch.flags = 0;
        scratch.kind = VALUE_UNDEFINED;
        RValue* passed[2] = {&pass[0], &pass[1]};
        Method_Call(self, other, &scratch, 2, callable, passed);
        FreeValueIfCounted(&scratch);
        FreeValueIfCounted(&pass[0]);
        FreeValueIfCounted(&pass[1]);
    }
}

void F_VariableGetHash(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    AssignReal(&result, std::strcmp(name, "@@Dispose@@") == 0 ? -1 : Variable_FindIdByName(name));
}

void F_StaticGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    KKObjectBase* found;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj && !IsInstance(args[0].obj)) {
        KKObjectBase* object = args[0].obj;
        found = Object_IsMethod(object) ? static_cast<CScriptRef*>(object)->staticStruct : object->prototype;
    } else {
        found = Script_GetStaticStruct(Arg_GetInt32(args, 0));
    }
    if (!found) {
        SetUndefinedResult(result);
        return;
    }
    FreeValueIfCounted(&result);
    result.flags = 0;
    SetValueToObject(&result, found);
}

void F_StaticSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    KKObjectBase* object = Arg_GetStruct(args, 0);
    KKObjectBase* proto = Arg_GetStruct(args, 1);
    if (!object) return;
    for (KKObjectBase* p = proto; p; p = p->prototype) {
        if (p == object) {
            Error_Raise("static_set :: infinite loop detected, unable to set");
            return;
        }
    }
    object->prototype = proto;
    if (proto) GC_WriteBarrier(object, proto);
}

}  // namespace

void KKC_StructSet(CInstance* self, CInstance* other, RValue* target, RValue* name, RValue* value) {
    StructSet(self, other, target, name, value);
}

void KKC_StructRemove(CInstance* self, CInstance* other, RValue* target, RValue* name) {
    StructRemove(self, other, target, name);
}

void General_RegisterVariableBuiltins() {
    Function_Register("variable_global_exists", F_VariableGlobalExists, 1);
    Function_Register("variable_global_get", F_VariableGlobalGet, 1);
    Function_Register("variable_global_set", F_VariableGlobalSet, 2);
    Function_Register("variable_instance_exists", F_VariableExists, 2);
    Function_Register("variable_instance_get", F_VariableGet, 2);
    Function_Register("variable_instance_set", F_VariableSet, 3);
    Function_Register("variable_instance_get_names", F_VariableGetNames, 1);
    Function_Register("variable_instance_names_count", F_VariableNamesCount, 1);
    Function_Register("variable_struct_exists", F_VariableExists, 2);
    Function_Register("variable_struct_get", F_VariableGet, 2);
    Function_Register("variable_struct_set", F_VariableSet, 3);
    Function_Register("variable_struct_set_pre", F_VariableSetPrePost<false>, 3);
    Function_Register("variable_struct_set_post", F_VariableSetPrePost<true>, 3);
    Function_Register("variable_struct_get_names", F_VariableGetNames, 1);
    Function_Register("variable_struct_names_count", F_VariableNamesCount, 1);
    Function_Register("variable_struct_remove", F_StructRemove, 2);
    Function_Register("variable_clone", F_VariableClone, -1);
    Function_Register("variable_get_hash", F_VariableGetHash, 1);
    Function_Register("struct_exists", F_VariableExists, 2);
    Function_Register("struct_exists_from_hash", F_StructExistsFromHash, 2);
    Function_Register("struct_get", F_VariableGet, 2);
    Function_Register("struct_get_from_hash", F_StructGetFromHash, 2);
    Function_Register("struct_set", F_VariableSet, 3);
    Function_Register("struct_set_from_hash", F_StructSetFromHash, 3);
    Function_Register("struct_get_names", F_VariableGetNames, 1);
    Function_Register("struct_names_count", F_VariableNamesCount, 1);
    Function_Register("struct_remove", F_StructRemove, 2);
    Function_Register("struct_remove_from_hash", F_StructRemoveFromHash, 2);
    Function_Register("struct_foreach", F_StructForeach, 2);
    Function_Register("static_get", F_StaticGet, 1);
    Function_Register("static_set", F_StaticSet, 2);
}
