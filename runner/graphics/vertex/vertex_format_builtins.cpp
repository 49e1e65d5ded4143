// The vertex_format_* built-ins.
#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/vertex/vertex_format.h"

namespace {

void NamedAdd(const char* name, int32_t type, int32_t usage) {
    if (VertexFormat_Building() == nullptr) {
        Error_Raise("%s(): haven't started a new format.", name);
        return;
    }
    if (VertexFormat_NextBit() == 0) {
        Error_Raise("%s(): Too many elements", name);
        return;
    }
    VertexFormat_AddToBuilding(type, usage);
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*) {
    AssignReal(&result, -1.0);
    if (argc != 0) {
        Error_Raise("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (!VertexFormat_Begin())
        Error_Raise("vertex_format_begin(): Can't start a new format, still creating another one.");
}

void F_VertexFormatAddPosition(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    NamedAdd("vertex_format_add_position", 2, 1);
}
void F_VertexFormatAddPosition3D(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    NamedAdd("vertex_format_add_position_3d", 3, 1);
}
void F_VertexFormatAddColour(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    NamedAdd("vertex_format_add_colour", 5, 2);
}
void F_VertexFormatAddNormal(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    NamedAdd("vertex_format_add_normal", 3, 3);
}
void F_VertexFormatAddTexcoord(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    NamedAdd("vertex_format_add_textcoord", 2, 4);
}

void F_VertexFormatAddCustom(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    int32_t type = Arg_GetInt32(args, 0);
    int32_t usage = Arg_GetInt32(args, 1);
    if (type < 1 || type > 6) {
        Error_Raise("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < 1 || usage > 14) {
        Error_Raise("vertex_format_add_custom(): illegal usage");
        return;
    }
    if (usage == 5 || usage == 6) usage = 4;
    VertexFormat_AddToBuilding(type, usage);
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    if (VertexFormat_Building() == nullptr) {
        Error_Raise("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    const int32_t id = VertexFormat_End();
    FreeValueIfCounted(&result);
    result = MakeRef(REFTYPE_VERTEX_FORMAT, id);
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    VertexBuilder_Flush();
    VertexFormat_Delete(static_cast<int32_t>(Arg_GetUInt32(args, 0)));
}

void F_VertexFormatGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    int64_t id = Arg_GetRefChecked(args, 0, REFTYPE_VERTEX_FORMAT, nullptr, false, false);
    if (id == -1) return;
    VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(id));
    if (f == nullptr) return;
    FreeValueIfCounted(&result);
    result.kind = VALUE_UNDEFINED;
    KKObjectBase* info = Struct_CreateInValue(&result);
    Struct_SetupGenericObject(&result);
    info->AddInteger("stride", f->stride, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    info->AddInteger("num_elements", f->elementCount,
                     PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    RValue elements;
    elements.kind = VALUE_REAL;
    elements.flags = 0;
    elements.real = 0;
    for (int32_t i = 0; i < f->elementCount; ++i) {
        const VertexFormatElement& e = f->elements[i];
        RValue item;
        item.kind = VALUE_UNDEFINED;
        item.flags = 0;
        item.bits = 0;
        KKObjectBase* s = Struct_CreateInValue(&item);
        Struct_SetupGenericObject(&item);
        const uint32_t pf = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;
        s->AddInteger("usage", e.usage, pf);
        s->AddInteger("type", e.type, pf);
        s->AddInteger("size", VertexFormat_TypeSize(e.type), pf);
        s->AddInteger("offset", e.offset, pf);
        Array_SetElementInValue(&elements, &item, nullptr, i);
        FreeValueIfCounted(&item);
    }
    info->AddValue("elements", &elements, PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE);
    FreeValueIfCounted(&elements);
}

}  // namespace

void VertexFormat_RegisterBuiltins() {
    Function_Register("vertex_format_begin", F_VertexFormatBegin, 0);
    Function_Register("vertex_format_delete", F_VertexFormatDelete, 1);
    Function_Register("vertex_format_end", F_VertexFormatEnd, 0);
    Function_Register("vertex_format_add_position", F_VertexFormatAddPosition, 0);
    Function_Register("vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0);
    Function_Register("vertex_format_add_colour", F_VertexFormatAddColour, 0);
    Function_Register("vertex_format_add_color", F_VertexFormatAddColour, 0);
    Function_Register("vertex_format_add_normal", F_VertexFormatAddNormal, 0);
    Function_Register("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0);
    Function_Register("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0);
    Function_Register("vertex_format_add_custom", F_VertexFormatAddCustom, 2);
    Function_Register("vertex_format_get_info", F_VertexFormatGetInfo, 1);
}
