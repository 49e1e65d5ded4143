// The flexpanel_* built-ins: node trees, styles, layout and its results, over the node table.
#include <cmath>
#include <string>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/builtin_catalogue.h"
#include "runner/world/flex/flex_node.h"

namespace {

constexpr uint32_t kMemberFlags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

// The node of argument i, or null after the reference error and "invalid flexpanel node".
YGNodeRef NodeArg(RValue* args, int32_t i) {
    const int32_t id =
        Arg_GetRef(args, i, REFTYPE_FLEXPANEL, FlexPanel_NextId(), FlexPanel_Table(), false, false);
    YGNodeRef node = FlexPanel_GetNode(id);
    if (!node) Error_Raise("invalid flexpanel node at argument %d", i);
    return node;
}

void SetNode(RValue& result, YGNodeConstRef node) {
    const FlexNodeInfo* info = FlexPanel_Info(node);
    if (info)
        BuiltinVar_ResultRef(&result, REFTYPE_FLEXPANEL, info->id);
    else
        BuiltinVar_ResultUndefined(&result);
}

void SetUndefined(RValue& result) {
    BuiltinVar_ResultUndefined(&result);
}

// Out-of-range enumeration values would trip the layout library's own checks: they change nothing.
bool InRange(int32_t v, int32_t count) {
    return v >= 0 && v < count;
}

void SetDimension(RValue& result, YGValue v) {
    FreeValueIfCounted(&result);
    Object_NewPlain(&result);
    result.obj->AddNumber("value", v.value, kMemberFlags);
    result.obj->AddNumber("unit", static_cast<double>(v.unit), kMemberFlags);
}

// ---- tree and node built-ins --------------------------------------------------------------

void F_CreateNode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    FlexPanel_InitStyleKeys();
    YGNodeRef node = FlexPanel_NewNode();
    SetNode(result, node);
    if (!node || argc < 1 || RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
    bool ok = true;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) {
        ok = FlexPanel_ApplyStruct(node, &args[0]);
    } else {
        std::string why;
        const FlexJsonResult applied = FlexPanel_ApplyJson(node, Arg_GetString(args, 0), &why);
        if (applied == FlexJsonResult::NotJson) {
            Error_Raise("json parsing error - %s", why.c_str());
            return;
        }
        ok = applied == FlexJsonResult::Applied;
    }
    if (!ok) Error_Raise("%s", FlexPanel_LastMessage().c_str());
}

void F_DeleteNode(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    const int32_t id =
        Arg_GetRef(args, 0, REFTYPE_FLEXPANEL, FlexPanel_NextId(), FlexPanel_Table(), true, false);
    YGNodeRef node = FlexPanel_GetNode(id);
    if (!node) {
        Error_Raise("Flexpanel node has already been deleted");
        return;
    }
    // Three or more arguments behave as two: the second is the recursive flag.
    FlexPanel_DeleteNode(node, argc >= 2 && Arg_GetBool(args, 1));
}

void F_InsertChild(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef parent = NodeArg(args, 0);
    if (!parent) return;
    YGNodeRef child = NodeArg(args, 1);
    if (!child) return;
    const int32_t index = Arg_GetInt32(args, 2);
    if (YGNodeGetParent(child)) {
        Error_Raise("cannot insert child that is already added to another flexpanel node");
        return;
    }
    const auto count = static_cast<int32_t>(YGNodeGetChildCount(parent));
    if (index < 0 || index > count) {
        Error_Raise("cannot insert child at index %d, only %d children in this node", index, count);
        return;
    }
    // A node inside its own subtree would make the layout recurse without end.
    if (FlexPanel_IsWithin(parent, child)) {
        Error_Raise("cannot insert a flexpanel node into its own subtree");
        return;
    }
    YGNodeInsertChild(parent, child, static_cast<size_t>(index));
}

void F_RemoveChild(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef parent = NodeArg(args, 0);
    if (!parent) return;
    if (YGNodeRef child = NodeArg(args, 1)) YGNodeRemoveChild(parent, child);
}

void F_RemoveAllChildren(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0)) YGNodeRemoveAllChildren(node);
}

void F_NumChildren(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0))
        Arg_ResultReal(result, static_cast<double>(YGNodeGetChildCount(node)));
}

// A string names a node of the subtree (the node itself first); otherwise `byNumber` decides.
template <typename ByNumber>
void FindChild(RValue& result, RValue* args, ByNumber byNumber) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    if (RValue_Kind(&args[1]) == VALUE_STRING) {
        SetNode(result, FlexPanel_FindNode(node, Arg_GetString(args, 1), 0));
        return;
    }
    SetNode(result, byNumber(node));
}

void F_GetChild(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FindChild(result, args, [&](YGNodeRef node) -> YGNodeRef {
        const int32_t index = Arg_GetInt32(args, 1);
        if (index < 0 || static_cast<size_t>(index) >= YGNodeGetChildCount(node)) return nullptr;
        return YGNodeGetChild(node, static_cast<size_t>(index));
    });
}

void F_GetChildHash(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    FindChild(result, args,
              [&](YGNodeRef node) { return FlexPanel_FindNode(node, nullptr, Arg_GetInt32(args, 1)); });
}

void F_GetStruct(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0)) FlexPanel_NodeToStruct(node, &result);
}

void F_GetParent(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0)) SetNode(result, YGNodeGetParent(node));
}

void F_GetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const FlexNodeInfo* info = FlexPanel_Info(node);
    if (!info->name) {
        SetUndefined(result);
        return;
    }
    FreeValueIfCounted(&result);
    result.flags = 0;
    RValue_InitString(&result, info->name->c_str());
}

void F_SetName(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    FlexPanel_Info(node)->SetName(Arg_GetString(args, 1));
}

void F_GetData(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    FlexNodeInfo* info = FlexPanel_Info(node);
    if (!info->data) {
        RValue fresh;
        fresh.flags = 0;
        fresh.kind = VALUE_UNDEFINED;
        Object_NewPlain(&fresh);
        info->SetData(fresh.obj);
        FreeValueIfCounted(&result);
        result = fresh;
        return;
    }
    FreeValueIfCounted(&result);
    SetValueToObject(&result, info->data);
}

void F_SetData(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    if (RValue_Kind(&args[1]) == VALUE_OBJECT && args[1].obj) FlexPanel_Info(node)->SetData(args[1].obj);
}

float LengthArg(RValue* args, int32_t i) {
    return RValue_Kind(&args[i]) == VALUE_UNDEFINED ? YGUndefined : Arg_GetFloat(args, i);
}

void F_CalculateLayout(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const float width = LengthArg(args, 1);
    const float height = LengthArg(args, 2);
    const int32_t direction = Arg_GetInt32(args, 3);
    YGNodeCalculateLayout(node, width, height,
                          InRange(direction, 3) ? static_cast<YGDirection>(direction) : YGDirectionInherit);
}

void F_LayoutGetPosition(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (!Arg_HasCount(argc, 1)) return;
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    double left = YGNodeLayoutGetLeft(node), top = YGNodeLayoutGetTop(node);
    double right = YGNodeLayoutGetRight(node), bottom = YGNodeLayoutGetBottom(node);
    if (argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED && !Arg_GetBool(args, 1)) {
        for (YGNodeRef at = YGNodeGetParent(node); at; at = YGNodeGetParent(at)) {
            left += YGNodeLayoutGetLeft(at);
            right += YGNodeLayoutGetLeft(at);
            top += YGNodeLayoutGetTop(at);
            bottom += YGNodeLayoutGetTop(at);
        }
    }
    FreeValueIfCounted(&result);
    Object_NewPlain(&result);
    KKObjectBase* s = result.obj;
    s->AddNumber("left", left, kMemberFlags);
    s->AddNumber("top", top, kMemberFlags);
    s->AddNumber("width", YGNodeLayoutGetWidth(node), kMemberFlags);
    s->AddNumber("height", YGNodeLayoutGetHeight(node), kMemberFlags);
    s->AddNumber("bottom", bottom, kMemberFlags);
    s->AddNumber("right", right, kMemberFlags);
    s->AddBool("hadOverflow", YGNodeLayoutGetHadOverflow(node), kMemberFlags);
    s->AddInteger("direction", static_cast<int32_t>(YGNodeLayoutGetDirection(node)), kMemberFlags);
    s->AddNumber("paddingLeft", YGNodeLayoutGetPadding(node, YGEdgeLeft), kMemberFlags);
    s->AddNumber("paddingRight", YGNodeLayoutGetPadding(node, YGEdgeRight), kMemberFlags);
    s->AddNumber("paddingTop", YGNodeLayoutGetPadding(node, YGEdgeTop), kMemberFlags);
    s->AddNumber("paddingBottom", YGNodeLayoutGetPadding(node, YGEdgeBottom), kMemberFlags);
    s->AddNumber("marginLeft", YGNodeLayoutGetMargin(node, YGEdgeLeft), kMemberFlags);
    s->AddNumber("marginRight", YGNodeLayoutGetMargin(node, YGEdgeRight), kMemberFlags);
    s->AddNumber("marginTop", YGNodeLayoutGetMargin(node, YGEdgeTop), kMemberFlags);
    s->AddNumber("marginBottom", YGNodeLayoutGetMargin(node, YGEdgeBottom), kMemberFlags);
}

// ---- style getters and setters ------------------------------------------------------------

constexpr int32_t kEdges = 9, kGutters = 3;

template <typename E, E (*Get)(YGNodeConstRef)>
void F_GetEnum(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0)) Arg_ResultInt32(result, static_cast<int32_t>(Get(node)));
}

void F_GetJustify(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0))
        Arg_ResultInt32(result, FlexPanel_JustifyToScript(YGNodeStyleGetJustifyContent(node)));
}

template <float (*Get)(YGNodeConstRef)>
void F_GetFloat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0)) Arg_ResultReal(result, Get(node));
}

template <YGValue (*Get)(YGNodeConstRef)>
void F_GetDimension(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0)) SetDimension(result, Get(node));
}

template <YGValue (*Get)(YGNodeConstRef, YGEdge)>
void F_GetEdgeDimension(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t edge = Arg_GetInt32(args, 1);
    if (InRange(edge, kEdges))
        SetDimension(result, Get(node, static_cast<YGEdge>(edge)));
    else
        SetUndefined(result);
}

void F_GetBorder(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t edge = Arg_GetInt32(args, 1);
    if (InRange(edge, kEdges))
        Arg_ResultReal(result, YGNodeStyleGetBorder(node, static_cast<YGEdge>(edge)));
    else
        SetUndefined(result);
}

void F_GetGap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t gutter = Arg_GetInt32(args, 1);
    if (InRange(gutter, kGutters))
        Arg_ResultReal(result, YGNodeStyleGetGap(node, static_cast<YGGutter>(gutter)).value);
    else
        SetUndefined(result);
}

template <typename E, void (*Set)(YGNodeRef, E), int32_t Count>
void F_SetEnum(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t v = Arg_GetInt32(args, 1);
    if (InRange(v, Count)) Set(node, static_cast<E>(v));
}

void F_SetJustify(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t v = Arg_GetInt32(args, 1);
    if (InRange(v, 6)) YGNodeStyleSetJustifyContent(node, FlexPanel_JustifyFromScript(v));
}

template <void (*Set)(YGNodeRef, float)>
void F_SetFloat(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (YGNodeRef node = NodeArg(args, 0)) Set(node, Arg_GetFloat(args, 1));
}

template <void (*Set)(YGNodeRef, YGEdge, float)>
void F_SetEdgeFloat(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t edge = Arg_GetInt32(args, 1);
    if (InRange(edge, kEdges)) Set(node, static_cast<YGEdge>(edge), Arg_GetFloat(args, 2));
}

void F_SetGap(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t gutter = Arg_GetInt32(args, 1);
    if (InRange(gutter, kGutters))
        YGNodeStyleSetGap(node, static_cast<YGGutter>(gutter), Arg_GetFloat(args, 2));
}

void F_SetPosition(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const int32_t edge = Arg_GetInt32(args, 1);
    const float value = Arg_GetFloat(args, 2);
    const int32_t unit = Arg_GetInt32(args, 3);
    if (!InRange(edge, kEdges)) return;
    if (unit == YGUnitPoint) YGNodeStyleSetPosition(node, static_cast<YGEdge>(edge), value);
    if (unit == YGUnitPercent) YGNodeStyleSetPositionPercent(node, static_cast<YGEdge>(edge), value);
}

// How a length setter treats units other than points and percent.
enum AutoUnits { kNoAuto, kAutoForUnit3, kAutoOtherwise };

// (node, value, unit): unit 1 points, 2 percent; other units as `Mode` says.
template <void (*Point)(YGNodeRef, float), void (*Percent)(YGNodeRef, float), void (*Auto)(YGNodeRef),
          AutoUnits Mode>
void F_SetLength(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    YGNodeRef node = NodeArg(args, 0);
    if (!node) return;
    const float value = Arg_GetFloat(args, 1);
    const int32_t unit = Arg_GetInt32(args, 2);
    if (unit == YGUnitPoint) {
        Point(node, value);
    } else if (unit == YGUnitPercent) {
        Percent(node, value);
    } else if constexpr (Mode != kNoAuto) {
        if (Mode == kAutoOtherwise || unit == YGUnitAuto) Auto(node);
    }
}

}  // namespace

void FlexPanel_RegisterBuiltins() {
    Function_Register("flexpanel_create_node", F_CreateNode, -1);
    Function_Register("flexpanel_delete_node", F_DeleteNode, -1);
    Function_Register("flexpanel_node_insert_child", F_InsertChild, 3);
    Function_Register("flexpanel_node_remove_child", F_RemoveChild, 2);
    Function_Register("flexpanel_node_remove_all_children", F_RemoveAllChildren, 1);
    Function_Register("flexpanel_node_get_num_children", F_NumChildren, 1);
    Function_Register("flexpanel_node_get_child", F_GetChild, 2);
    Function_Register("flexpanel_node_get_child_hash", F_GetChildHash, 2);
    Function_Register("flexpanel_node_get_struct", F_GetStruct, 1);
    Function_Register("flexpanel_node_get_parent", F_GetParent, 1);
    Function_Register("flexpanel_node_get_name", F_GetName, 1);
    Function_Register("flexpanel_node_set_name", F_SetName, 2);
    Function_Register("flexpanel_node_get_data", F_GetData, 1);
    Function_Register("flexpanel_node_set_data", F_SetData, 2);
    Function_Register("flexpanel_calculate_layout", F_CalculateLayout, 4);
    Function_Register("flexpanel_node_layout_get_position", F_LayoutGetPosition, -1);

    Function_Register("flexpanel_node_style_get_align_content",
                      F_GetEnum<YGAlign, YGNodeStyleGetAlignContent>, 1);
    Function_Register("flexpanel_node_style_get_align_items", F_GetEnum<YGAlign, YGNodeStyleGetAlignItems>,
                      1);
    Function_Register("flexpanel_node_style_get_align_self", F_GetEnum<YGAlign, YGNodeStyleGetAlignSelf>, 1);
    Function_Register("flexpanel_node_style_get_aspect_ratio", F_GetFloat<YGNodeStyleGetAspectRatio>, 1);
    Function_Register("flexpanel_node_style_get_display", F_GetEnum<YGDisplay, YGNodeStyleGetDisplay>, 1);
    Function_Register("flexpanel_node_style_get_flex", F_GetFloat<YGNodeStyleGetFlex>, 1);
    Function_Register("flexpanel_node_style_get_flex_grow", F_GetFloat<YGNodeStyleGetFlexGrow>, 1);
    Function_Register("flexpanel_node_style_get_flex_shrink", F_GetFloat<YGNodeStyleGetFlexShrink>, 1);
    Function_Register("flexpanel_node_style_get_flex_basis", F_GetDimension<YGNodeStyleGetFlexBasis>, 1);
    Function_Register("flexpanel_node_style_get_flex_direction",
                      F_GetEnum<YGFlexDirection, YGNodeStyleGetFlexDirection>, 1);
    Function_Register("flexpanel_node_style_get_flex_wrap", F_GetEnum<YGWrap, YGNodeStyleGetFlexWrap>, 1);
    Function_Register("flexpanel_node_style_get_gap", F_GetGap, 2);
    Function_Register("flexpanel_node_style_get_position", F_GetEdgeDimension<YGNodeStyleGetPosition>, 2);
    Function_Register("flexpanel_node_style_get_justify_content", F_GetJustify, 1);
    Function_Register("flexpanel_node_style_get_direction", F_GetEnum<YGDirection, YGNodeStyleGetDirection>,
                      1);
    Function_Register("flexpanel_node_style_get_margin", F_GetEdgeDimension<YGNodeStyleGetMargin>, 2);
    Function_Register("flexpanel_node_style_get_padding", F_GetEdgeDimension<YGNodeStyleGetPadding>, 2);
    Function_Register("flexpanel_node_style_get_border", F_GetBorder, 2);
    Function_Register("flexpanel_node_style_get_position_type",
                      F_GetEnum<YGPositionType, YGNodeStyleGetPositionType>, 1);
    Function_Register("flexpanel_node_style_get_min_width", F_GetDimension<YGNodeStyleGetMinWidth>, 1);
    Function_Register("flexpanel_node_style_get_max_width", F_GetDimension<YGNodeStyleGetMaxWidth>, 1);
    Function_Register("flexpanel_node_style_get_min_height", F_GetDimension<YGNodeStyleGetMinHeight>, 1);
    Function_Register("flexpanel_node_style_get_max_height", F_GetDimension<YGNodeStyleGetMaxHeight>, 1);
    Function_Register("flexpanel_node_style_get_width", F_GetDimension<YGNodeStyleGetWidth>, 1);
    Function_Register("flexpanel_node_style_get_height", F_GetDimension<YGNodeStyleGetHeight>, 1);

    Function_Register("flexpanel_node_style_set_align_content",
                      F_SetEnum<YGAlign, YGNodeStyleSetAlignContent, 9>, 2);
    Function_Register("flexpanel_node_style_set_align_items", F_SetEnum<YGAlign, YGNodeStyleSetAlignItems, 9>,
                      2);
    Function_Register("flexpanel_node_style_set_align_self", F_SetEnum<YGAlign, YGNodeStyleSetAlignSelf, 9>,
                      2);
    Function_Register("flexpanel_node_style_set_aspect_ratio", F_SetFloat<YGNodeStyleSetAspectRatio>, 2);
    Function_Register("flexpanel_node_style_set_display", F_SetEnum<YGDisplay, YGNodeStyleSetDisplay, 2>, 2);
    Function_Register("flexpanel_node_style_set_flex", F_SetFloat<YGNodeStyleSetFlex>, 2);
    Function_Register("flexpanel_node_style_set_flex_grow", F_SetFloat<YGNodeStyleSetFlexGrow>, 2);
    Function_Register("flexpanel_node_style_set_flex_shrink", F_SetFloat<YGNodeStyleSetFlexShrink>, 2);
    Function_Register("flexpanel_node_style_set_flex_basis",
                      F_SetLength<YGNodeStyleSetFlexBasis, YGNodeStyleSetFlexBasisPercent,
                                  YGNodeStyleSetFlexBasisAuto, kAutoForUnit3>,
                      3);
    Function_Register("flexpanel_node_style_set_flex_direction",
                      F_SetEnum<YGFlexDirection, YGNodeStyleSetFlexDirection, 4>, 2);
    Function_Register("flexpanel_node_style_set_flex_wrap", F_SetEnum<YGWrap, YGNodeStyleSetFlexWrap, 3>, 2);
    Function_Register("flexpanel_node_style_set_gap", F_SetGap, 3);
    Function_Register("flexpanel_node_style_set_position", F_SetPosition, 4);
    Function_Register("flexpanel_node_style_set_justify_content", F_SetJustify, 2);
    Function_Register("flexpanel_node_style_set_direction",
                      F_SetEnum<YGDirection, YGNodeStyleSetDirection, 3>, 2);
    Function_Register("flexpanel_node_style_set_margin", F_SetEdgeFloat<YGNodeStyleSetMargin>, 3);
    Function_Register("flexpanel_node_style_set_padding", F_SetEdgeFloat<YGNodeStyleSetPadding>, 3);
    Function_Register("flexpanel_node_style_set_border", F_SetEdgeFloat<YGNodeStyleSetBorder>, 3);
    Function_Register("flexpanel_node_style_set_position_type",
                      F_SetEnum<YGPositionType, YGNodeStyleSetPositionType, 3>, 2);
    Function_Register("flexpanel_node_style_set_min_width",
                      F_SetLength<YGNodeStyleSetMinWidth, YGNodeStyleSetMinWidthPercent, nullptr, kNoAuto>,
                      3);
    Function_Register("flexpanel_node_style_set_max_width",
                      F_SetLength<YGNodeStyleSetMaxWidth, YGNodeStyleSetMaxWidthPercent, nullptr, kNoAuto>,
                      3);
    Function_Register("flexpanel_node_style_set_min_height",
                      F_SetLength<YGNodeStyleSetMinHeight, YGNodeStyleSetMinHeightPercent, nullptr, kNoAuto>,
                      3);
    Function_Register("flexpanel_node_style_set_max_height",
                      F_SetLength<YGNodeStyleSetMaxHeight, YGNodeStyleSetMaxHeightPercent, nullptr, kNoAuto>,
                      3);
    Function_Register(
        "flexpanel_node_style_set_width",
        F_SetLength<YGNodeStyleSetWidth, YGNodeStyleSetWidthPercent, YGNodeStyleSetWidthAuto, kAutoOtherwise>,
        3);
    Function_Register("flexpanel_node_style_set_height",
                      F_SetLength<YGNodeStyleSetHeight, YGNodeStyleSetHeightPercent, YGNodeStyleSetHeightAuto,
                                  kAutoOtherwise>,
                      3);
}
