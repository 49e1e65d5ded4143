#include "textlib/support/library_script.h"

#include <string>
#include <unordered_map>

#include "runner/core/call/call.h"
#include "runner/core/gc/collector.h"
#include "runner/core/script/script.h"
#include "runner/core/variable/variable.h"
#include "textlib/support/names.h"

namespace zv::textlib {

namespace {

// Static structs of scripts the running game's script table does not list (a table of the
// library's own, as the unit tests run it); forgotten when the built-in table is made again, which
// happens once per game, since the game's end freed them.
struct OwnStatics {
    uint32_t generation = 0;
    std::unordered_map<CompiledFunction, KKObjectBase*> structs;
};
OwnStatics& Own() {
    static OwnStatics own;
    return own;
}

const char* StripPrefix(const char* name) {
    static const char kPrefix[] = "zvl_Script_";
    return std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 ? name + sizeof kPrefix - 1 : name;
}

}  // namespace

Value ObjectValue(KKObjectBase* object) {
    return Produce([&](RValue* d) {
        d->flags = 0;
        if (object)
            SetValueToObject(d, object);
        else
            d->kind = VALUE_UNDEFINED;
    });
}

Value SelfValue() {
    return ObjectValue(Self_AsObject(CurrentSelf()));
}

Value Statics(CompiledFunction script) {
    if (CScript* record = Script_FindByFunction(script)) {
        if (!record->staticStruct) {
            record->staticStruct = Script_NewStaticStruct();
            record->staticStruct->className = StripPrefix(record->name);
        }
        return ObjectValue(record->staticStruct);
    }
    OwnStatics& own = Own();
    const uint32_t generation = BuiltinVar_TableGeneration();
    if (own.generation != generation) {
        own.structs.clear();
        own.generation = generation;
    }
    KKObjectBase*& found = own.structs[script];
    if (!found) found = Script_NewStaticStruct();
    return ObjectValue(found);
}

Value MethodOf(CompiledFunction function) {
    return Produce([&](RValue* d) {
        d->flags = 0;
        Method_Create(d, function, nullptr);
    });
}

Value NewInstanceOf(CompiledFunction constructor, const char* className) {
    Value made = Value::Struct();
    KKObjectBase* object = made.raw()->obj;
    object->className = StripPrefix(className);
    Value statics = Statics(constructor);
    object->prototype = statics.raw()->obj;
    GC_WriteBarrier(object, object->prototype);
    return made;
}

void BindGlobals(std::initializer_list<GlobalBinding> bindings) {
    for (const GlobalBinding& binding : bindings)
        Call(f_variable_global_set, binding.name, MethodOf(binding.function));
}

Value InvokeValue(const Value& target, const Value& method, int32_t argc, RValue** argv) {
    Value result;
    CInstance* self =
        RValue_Kind(target.raw()) == VALUE_OBJECT ? Object_AsSelf(target.raw()->obj) : CurrentSelf();
    Method_Call(self, CurrentSelf(), result.raw(), argc, const_cast<RValue*>(method.raw()), argv);
    return result;
}

Value CacheKey(const Value& name) {
    // Looked up for every text drawn: most names leave without a copy.
    const char* text = RValue_StringText(name.raw());
    if (!text || (text[0] != '@' && text[0] != '\\')) return name;
    return Value("\\" + std::string(text));
}

}  // namespace zv::textlib
