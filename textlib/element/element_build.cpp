// The text element's build, refresh, flush and overwrite (its place in the element and model caches),
// and the two wholesale configurers, template and ignore_command_tags.
#include "textlib/element/element.h"
#include "textlib/textlib_functions.h"

using namespace zv;
using namespace zv::textlib;

namespace {

// The null element a method keeps for itself, made on its first call by any element.
Value MethodNull(CompiledFunction method) {
    Value statics = Statics(method);
    if (statics[v__null].Get().IsUndefined())
        statics[v__null] = New(zvl_Script___vevizuri_class_null_element, "__vevizuri_class_null_element");
    return statics[v__null];
}

// A configuration function run with the element as self; its result is not wanted.
void RunOn(const Value& me, const Value& function) {
    Call(Call(f_method, me, function));
}

}  // namespace

RValue* zv::textlib::Element_Build(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.build", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    Line(1);
    const Value null = MethodNull(Element_Build);
    Line(2);
    me[v___freeze] = Value::Copy(arguments[0]);
    Line(3);
    Invoke(me, v___get_model, true);
    Line(4);
    return Return(result, null);
}

RValue* zv::textlib::Element_Refresh(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.refresh", s, o);
    Value me = SelfValue();
    Line(1);
    const Value model = Invoke(me, v___get_model, false);
    Line(2);
    if (!model.IsUndefined()) {
        Invoke(model, v___flush);
        Invoke(me, v___get_model, true);
    }
    Line(3);
    return Return(result, me);
}

RValue* zv::textlib::Element_Flush(CInstance* s, CInstance* o, RValue* result, int, RValue**) {
    Script script("__vevizuri_class_element.flush", s, o);
    Value me = SelfValue();
    Line(1);
    const Value null = MethodNull(Element_Flush);
    Line(2);
    if (me[v___flushed] == true) return Return(result, Value());
    Line(3);
    Call(f_variable_struct_remove, me[v___ecache_dict], CacheKey(me[v___cache_name]));
    Line(4);
    Value elements = me[v___ecache_array];
    const int32_t n = Call(f_is_array, elements) ? Call(f_array_length, elements).Int() : 0;
    int32_t i = 0;
    for (int32_t pass = 0; pass < n; ++pass) {
        if (elements[i] == me) {
            Call(f_array_delete, elements, i, 1);
        } else {
            ++i;
        }
    }
    Line(5);
    me[v___flushed] = true;
    Line(6);
    return Return(result, null);
}

RValue* zv::textlib::Element_Template(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.template", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Value given = Value::Copy(arguments[0]);
    Value onlyOnChange = Value::Copy(arguments[1]);
    Line(1);
    if (onlyOnChange == Value()) onlyOnChange = true;
    Line(2);
    if (Call(f_is_array, given)) {
        const Value stored = me[v___template];
        if (onlyOnChange == true && Call(f_is_array, stored) && Call(f_array_equals, stored, given))
            return Return(result, me);
        const int32_t n = Call(f_array_length, given).Int();
        if (onlyOnChange == true) {
            // A copy taken now, so that a later change of the caller's array is noticed.
            me[v___template] = Call(f_array_create, n);
            Call(f_array_copy, me[v___template], 0, given, 0, n);
        } else {
            me[v___template] = given;
        }
        for (int32_t i = 0; i < n; ++i) RunOn(me, given[i]);
    } else {
        Line(3);
        const Value stored = me[v___template];
        if (onlyOnChange == true && !Call(f_is_array, stored) && stored == given) return Return(result, me);
        me[v___template] = given;
        RunOn(me, given);
    }
    Line(4);
    return Return(result, me);
}

RValue* zv::textlib::Element_IgnoreCommandTags(CInstance* s, CInstance* o, RValue* result, int argc,
                                               RValue** args) {
    Script script("__vevizuri_class_element.ignore_command_tags", s, o);
    ScriptArguments arguments(argc, args, 1);
    Value me = SelfValue();
    const Value state = Value::Copy(arguments[0]);
    Line(1);
    if (state != me[v___ignore_command_tags]) {
        me[v___model_cache_name_dirty] = true;
        me[v___ignore_command_tags] = state;
    }
    Line(2);
    return Return(result, me);
}

RValue* zv::textlib::Element_Overwrite(CInstance* s, CInstance* o, RValue* result, int argc, RValue** args) {
    Script script("__vevizuri_class_element.overwrite", s, o);
    ScriptArguments arguments(argc, args, 2);
    Value me = SelfValue();
    Value uniqueId = Value::Copy(arguments[1]);
    Line(1);
    if (uniqueId == Value()) uniqueId = me[v___unique_id];
    Line(2);
    // Stored as given: unlike vevizuri(), a text that is not a string is the caller's error.
    me[v___text] = Value::Copy(arguments[0]);
    me[v___unique_id] = uniqueId;
    Line(3);
    const Value name =
        uniqueId == Value() ? me[v___text] + ":default"_k : me[v___text] + ":"_k + Call(f_string, uniqueId);
    Line(4);
    if (name == me[v___cache_name]) return Return(result, me);
    Line(5);
    Invoke(me, v_flush);
    me[v___flushed] = false;
    me[v___model_cache_name_dirty] = true;
    me[v___cache_name] = name;
    Line(6);
    Value weak = Call(f_variable_struct_get, me[v___ecache_dict], CacheKey(name));
    if (!weak.IsUndefined() && Call(f_weak_ref_alive, weak) && weak[v_ref].Get()[v___flushed] == false) {
        Call(zvl_Script___vevizuri_trace, "Warning! Flushing element \""_k, name,
             "\" due to cache name collision (try choosing a different unique ID)"_k);
        Invoke(weak[v_ref], v_flush);
    }
    Line(7);
    Call(f_variable_struct_set, me[v___ecache_dict], CacheKey(name), Call(f_weak_ref_create, me));
    Call(f_array_push, me[v___ecache_array], me);
    Call(f_array_push, me[v___ecache_name_array], name);
    Line(8);
    return Return(result, me);
}
