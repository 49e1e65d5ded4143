// What the element's setters share: a member written only when the new value differs (within the
// runtime's epsilon), so that a chain repeated every frame marks nothing, and setters that store
// their arguments as given.
#pragma once

#include <initializer_list>

#include "textlib/element/element.h"

namespace zv::textlib {

// One member and the value a setter would store in it.
struct ElementMemberValue {
    const CompiledNameEntry* member;
    Value value;
};

// When any value differs from its member, raises each of flags and stores every value; true when
// it did.
inline bool Element_StoreIfChanged(Value& me, std::initializer_list<ElementMemberValue> values,
                                   std::initializer_list<const CompiledNameEntry*> flags) {
    bool changed = false;
    for (const ElementMemberValue& v : values) changed = changed || v.value != me[*v.member];
    if (!changed) return false;
    for (const CompiledNameEntry* flag : flags) me[*flag] = true;
    for (const ElementMemberValue& v : values) me[*v.member] = v.value;
    return true;
}

// A setter that writes its arguments, as passed, into members in order, and returns the element.
inline RValue* Element_StoreArguments(const char* name, CInstance* s, CInstance* o, RValue* result, int argc,
                                      RValue** args,
                                      std::initializer_list<const CompiledNameEntry*> members) {
    Script script(name, s, o);
    ScriptArguments arguments(argc, args, static_cast<int32_t>(members.size()));
    Value me = SelfValue();
    Line(1);
    int32_t i = 0;
    for (const CompiledNameEntry* member : members) me[*member] = Value::Copy(arguments[i++]);
    return Return(result, me);
}

}  // namespace zv::textlib
