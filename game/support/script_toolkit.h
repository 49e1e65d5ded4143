// The terse form of the game's compiled handlers: one line of C++ for each line of script.
//
//   void zvl_Object_obj_counter_Step_0(CInstance* inSelf, CInstance* inOther, CCode*, RValue*) {
//       Script script(__func__, inSelf, inOther);      // frame, self and other for what follows
//       Line(1); self[g_VAR_steps] += 1;               // instance variables by their bound ids
//       Line(2); if (self[g_VAR_steps] % 30 == 0)
//                    Call(f_instance_create_depth, self.x() + 40, self.y(), -1, obj_spark);
//       Line(3); global[g_VAR_title] = "done";
//       Line(4); With(obj_spark, [&] { self[g_VAR_life] -= 1; });
//   }
//
// - Value (runner/core/compiled/script_value.h) owns an RValue; + - * / % and the comparisons go
//   through the long form's helpers, so results and runtime errors are the same. Numbers become
//   reals, 64-bit integers int64 values, text strings; Value::Array, Value::Struct, Value::Handle
//   make the others. v[i] is an array element, v[g_VAR_name] a struct member.
// - self[...], other[...], global[...] and Of(value)[...] are places: read them as values, assign
//   or compound-assign them. self.x(), other.image_index(), Of(made).depth() and every other built-in
//   instance variable go through the variable's getter and setter; the built-in arrays read and
//   write an element in place: self.alarm[0] = 30.
// - v[i] of a const value reads the element.
// - builtin.mouse_x(), builtin.room(), builtin.current_time(): the game's own built-in variables.
// - Call(f_builtin | zvl_Script_fn | method value, args...) takes plain C++ arguments and answers a
//   Value (instance_create_* answers the new instance's id).
// - Line(n) records the statement's line before it runs, where a runtime error report reads it.
// - Script scopes nest; write the handler's parameters under other names so that self and other
//   name the accessors.
#pragma once

#include <cstdint>

#include "game/support/script_access.h"
#include "game/support/script_constants.h"
#include "runner/core/compiled/script_scope.h"
#include "runner/core/compiled/script_value.h"
#include "textlib/support/library_script.h"

namespace zv {

// An instance variable by its bound id, on the instance the access was made for.
struct InstanceVarAccess {
    CInstance* instance;
    const CompiledNameEntry* variable;
    void Read(RValue* out) const { Self_GetVariable(instance, *variable, out); }
    void Write(RValue* value) const { Self_SetVariable(instance, *variable, value); }
};

struct GlobalVarAccess {
    const CompiledNameEntry* variable;
    void Read(RValue* out) const { Global_GetVariable(*variable, out); }
    void Write(RValue* value) const { Global_SetVariable(*variable, value); }
};

// self or other of the innermost script scope, with an accessor for each built-in instance variable
// (self.x(), self.image_index(), other.phy_speed_x(), self.alarm[0], ...).
class InstanceAccess {
  public:
    constexpr explicit InstanceAccess(bool other) : other_(other) {}
    VarRef<InstanceVarAccess> operator[](const CompiledNameEntry& variable) const {
        return VarRef<InstanceVarAccess>(InstanceVarAccess{Instance(), &variable});
    }
    CInstance* Instance() const { return other_ ? CurrentOther() : CurrentSelf(); }
    VarRef<BuiltinVarAccess> Builtin(BuiltinVarName& name, int32_t index = ARRAY_INDEX_NONE) const {
        return VarRef<BuiltinVarAccess>(BuiltinVarAccess{Instance(), &name, index});
    }

  private:
    bool other_;

  public:
    ZV_BUILTIN_ACCESSORS(InstanceAccess)
};

class GlobalAccess {
  public:
    VarRef<GlobalVarAccess> operator[](const CompiledNameEntry& variable) const {
        return VarRef<GlobalVarAccess>(GlobalVarAccess{&variable});
    }
};

// An asset reference (room, object_index, sprite_index, ...) as the plain index the content's ids
// are, so that it compares equal to them and is kept in arrays the same way.
inline Value Index(const Value& reference) {
    return Value(reference.Real());
}

// The built-in variable room, as the current room's index.
inline Value Room() {
    static BuiltinVarName name{"room"};
    return Index(VarRef<BuiltinVarAccess>(BuiltinVarAccess{CurrentSelf(), &name}).Get());
}

// The built-in variables of the game rather than of an instance: builtin.mouse_x(), builtin.room().
class GameBuiltinAccess {
  public:
    VarRef<BuiltinVarAccess> Builtin(BuiltinVarName& name, int32_t index = ARRAY_INDEX_NONE) const {
        return VarRef<BuiltinVarAccess>(BuiltinVarAccess{CurrentSelf(), &name, index});
    }
#define ZV_GAME_BUILTIN_GLOBALS(X) \
    X(mouse_x) X(mouse_y) X(room) X(room_persistent) X(room_width) X(room_height) X(current_time) \
        X(cursor_sprite) X(fps) X(fps_real) X(delta_time)
    ZV_GAME_BUILTIN_GLOBALS(ZV_BUILTIN_SCALAR_ACCESSOR)
#undef ZV_GAME_BUILTIN_GLOBALS
};

// A reference to an asset of the content's ids (content_ids/*.h hold bare indices): AssetRef(REFTYPE_ROOM,
// game::Home) is the value `room` reads in that room.
inline Value AssetRef(ReferenceType type, int32_t index) {
    return Value::Handle(static_cast<int32_t>((static_cast<uint32_t>(type - REFTYPE_OBJECT) << 24) |
                                              (static_cast<uint32_t>(index) & 0xFFFFFFu)));
}


inline constexpr InstanceAccess self{false};
inline constexpr InstanceAccess other{true};
inline constexpr GlobalAccess global{};
inline constexpr GameBuiltinAccess builtin{};

// Struct code (constructors and their methods, where self is the struct): the current self as a
// value, method values and target.method(args...) calls are the text library's forms, shared.
using textlib::Invoke;
using textlib::MethodOf;
using textlib::SelfValue;

// A new method value over a compiled function, bound to the current self: a constructor binding
// its methods to the struct it builds.
Value BoundMethod(CompiledFunction function);

// Argument i of a compiled script, undefined when the call passed fewer.
Value Argument(int argc, RValue** args, int i);

// A built-in variable that belongs to no instance (event_type, room_width, view_visible[i], ...).
inline Value BuiltinValue(BuiltinVarName& name, int32_t index = ARRAY_INDEX_NONE) {
    return self.Builtin(name, index).Get();
}

}  // namespace zv
