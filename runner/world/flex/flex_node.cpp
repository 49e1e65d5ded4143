#include "runner/world/flex/flex_node.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/gc/collector.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/object/object_model.h"
#include "runner/core/value/convert.h"
#include "runner/core/value/value.h"
#include "runner/core/variable/varnames.h"
#include "runner/shell/json/json_text.h"

namespace {

std::vector<YGNodeRef> g_nodes;  // by id; null: deleted
std::string g_lastMessage;

// ---- names of enumeration values ------------------------------------------------------------

struct NamedValue {
    const char* name;
    int32_t value;
};
constexpr NamedValue kAlignNames[] = {{"auto", 0},         {"stretch", 4},      {"center", 2},
                                      {"flex-start", 1},   {"flex-end", 3},     {"space-between", 6},
                                      {"space-around", 7}, {"space-evenly", 8}, {"initial", 4}};
constexpr NamedValue kWrapNames[] = {{"initial", 0}, {"no-wrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
constexpr NamedValue kDirectionFlexNames[] = {
    {"row", 2}, {"row-reverse", 3}, {"column", 0}, {"column-reverse", 1}};
constexpr NamedValue kJustifyNames[] = {{"flex-start", 0},    {"flex-end", 2},     {"center", 1},
                                        {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
constexpr NamedValue kDirectionNames[] = {{"ltr", 1}, {"rtl", 2}, {"inherit", 0}};
constexpr NamedValue kDisplayNames[] = {{"flex", 0}, {"none", 1}};
constexpr NamedValue kPositionTypeNames[] = {{"static", 0}, {"relative", 1}, {"absolute", 2}};

template <size_t N>
bool ValueOfName(const NamedValue (&table)[N], const char* text, int32_t* out) {
    for (const NamedValue& n : table) {
        if (std::strcmp(n.name, text) == 0) {
            *out = n.value;
            return true;
        }
    }
    return false;
}

template <size_t N>
const char* NameOfValue(const NamedValue (&table)[N], int32_t value) {
    for (const NamedValue& n : table)
        if (n.value == value) return n.name;
    return nullptr;
}

// ---- style keys ---------------------------------------------------------------------------

enum class Key {
    Nodes,
    AlignContent,
    AlignItems,
    AlignSelf,
    AspectRatio,
    Display,
    Flex,
    FlexGrow,
    FlexShrink,
    FlexBasis,
    FlexDirection,
    FlexWrap,
    Gap,
    Justify,
    Direction,
    Margin,
    MarginInline,
    Padding,
    Border,
    Position,
    PositionType,
    MinWidth,
    MaxWidth,
    MinHeight,
    MaxHeight,
    Width,
    Height,
    Name,
    Data
};

struct KeyEntry {
    const char* name;
    Key key;
    int32_t param;  // edge or gutter
};

constexpr KeyEntry kKeys[] = {
    {"nodes", Key::Nodes, 0},
    {"alignContent", Key::AlignContent, 0},
    {"alignItems", Key::AlignItems, 0},
    {"alignSelf", Key::AlignSelf, 0},
    {"aspectRatio", Key::AspectRatio, 0},
    {"display", Key::Display, 0},
    {"flex", Key::Flex, 0},
    {"flexGrow", Key::FlexGrow, 0},
    {"flexShrink", Key::FlexShrink, 0},
    {"flexBasis", Key::FlexBasis, 0},
    {"flexDirection", Key::FlexDirection, 0},
    {"flexWrap", Key::FlexWrap, 0},
    {"gapColumn", Key::Gap, 0},
    {"gapRow", Key::Gap, 1},
    {"rowGap", Key::Gap, 1},
    {"gap", Key::Gap, 2},
    {"justifyContent", Key::Justify, 0},
    {"direction", Key::Direction, 0},
    {"marginLeft", Key::Margin, 0},
    {"marginTop", Key::Margin, 1},
    {"marginRight", Key::Margin, 2},
    {"marginBottom", Key::Margin, 3},
    {"marginStart", Key::Margin, 4},
    {"marginEnd", Key::Margin, 5},
    {"marginHorizontal", Key::Margin, 6},
    {"marginVertical", Key::Margin, 7},
    {"margin", Key::Margin, 8},
    {"marginInline", Key::MarginInline, 0},
    {"paddingLeft", Key::Padding, 0},
    {"paddingTop", Key::Padding, 1},
    {"paddingRight", Key::Padding, 2},
    {"paddingBottom", Key::Padding, 3},
    {"paddingStart", Key::Padding, 4},
    {"paddingEnd", Key::Padding, 5},
    {"paddingHorizontal", Key::Padding, 6},
    {"paddingVertical", Key::Padding, 7},
    {"padding", Key::Padding, 8},
    {"borderLeft", Key::Border, 0},
    {"borderTop", Key::Border, 1},
    {"borderRight", Key::Border, 2},
    {"borderBottom", Key::Border, 3},
    {"borderStart", Key::Border, 4},
    {"borderEnd", Key::Border, 5},
    {"borderHorizontal", Key::Border, 6},
    {"borderVertical", Key::Border, 7},
    {"border", Key::Border, 8},
    {"borderWidth", Key::Border, 8},
    {"left", Key::Position, 0},
    {"top", Key::Position, 1},
    {"right", Key::Position, 2},
    {"bottom", Key::Position, 3},
    {"start", Key::Position, 4},
    {"end", Key::Position, 5},
    {"horizontal", Key::Position, 6},
    {"vertical", Key::Position, 7},
    {"position", Key::PositionType, 0},
    {"positionType", Key::PositionType, 0},
    {"minWidth", Key::MinWidth, 0},
    {"maxWidth", Key::MaxWidth, 0},
    {"minHeight", Key::MinHeight, 0},
    {"maxHeight", Key::MaxHeight, 0},
    {"width", Key::Width, 0},
    {"height", Key::Height, 0},
    {"name", Key::Name, 0},
    {"data", Key::Data, 0},
};

std::unordered_map<int32_t, const KeyEntry*>& KeyIds() {
    static std::unordered_map<int32_t, const KeyEntry*> ids;
    return ids;
}

// ---- lengths ----------------------------------------------------------------------------------

// The number at the start of a length text and whether a percent sign follows it.
float ParseLength(const char* text, bool* percent) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) v = 0.0;
    *percent = *end == '%';
    return static_cast<float>(v);
}

}  // namespace

void FlexPanel_ApplyLength(YGNodeRef node, const RValue* value, FlexPointSetter point,
                           FlexPointSetter percent, FlexAutoSetter autoSet) {
    if (RValue_Kind(value) != VALUE_STRING) {
        point(node, static_cast<float>(RValue_ToReal(value)));
        return;
    }
    const char* text = RValue_StringText(value);
    if (!text) text = "";
    if (autoSet && std::strncmp(text, "auto", 4) == 0) {
        autoSet(node);
        return;
    }
    bool isPercent = false;
    const float v = ParseLength(text, &isPercent);
    (isPercent ? percent : point)(node, v);
}

void FlexPanel_ApplyEdgeLength(YGNodeRef node, const RValue* value, YGEdge edge, FlexEdgeSetter point,
                               FlexEdgeSetter percent) {
    if (RValue_Kind(value) != VALUE_STRING) {
        point(node, edge, static_cast<float>(RValue_ToReal(value)));
        return;
    }
    const char* text = RValue_StringText(value);
    bool isPercent = false;
    const float v = ParseLength(text ? text : "", &isPercent);
    (isPercent ? percent : point)(node, edge, v);
}

namespace {

float Number(const RValue* value) {
    return static_cast<float>(RValue_ToReal(value));
}

// Enumeration keys take names only; numbers and unknown names change nothing.
template <size_t N>
bool EnumOf(const RValue* value, const NamedValue (&table)[N], int32_t* out) {
    const char* text = RValue_Kind(value) == VALUE_STRING ? RValue_StringText(value) : nullptr;
    return text && ValueOfName(table, text, out);
}

bool ApplyMember(YGNodeRef node, const KeyEntry& k, const RValue* value) {
    int32_t e = 0;
    const auto edge = static_cast<YGEdge>(k.param);
    switch (k.key) {
        case Key::Nodes: {
            if (RValue_Kind(value) != VALUE_ARRAY || !value->arr) return true;
            YGNodeRemoveAllChildren(node);
            bool ok = true;
            const ScriptArray* arr = value->arr;
            for (int32_t i = 0; i < arr->length; ++i) {
                YGNodeRef child = FlexPanel_NewNode();
                if (!child) break;
                YGNodeInsertChild(node, child, static_cast<size_t>(i));
                ok = FlexPanel_ApplyStruct(child, &value->arr->items[i]) && ok;
            }
            return ok;
        }
        case Key::AlignContent:
            if (EnumOf(value, kAlignNames, &e)) YGNodeStyleSetAlignContent(node, static_cast<YGAlign>(e));
            break;
        case Key::AlignItems:
            if (EnumOf(value, kAlignNames, &e)) YGNodeStyleSetAlignItems(node, static_cast<YGAlign>(e));
            break;
        case Key::AlignSelf:
            if (EnumOf(value, kAlignNames, &e)) YGNodeStyleSetAlignSelf(node, static_cast<YGAlign>(e));
            break;
        case Key::AspectRatio:
            YGNodeStyleSetAspectRatio(node, Number(value));
            break;
        case Key::Display:
            if (EnumOf(value, kDisplayNames, &e)) YGNodeStyleSetDisplay(node, static_cast<YGDisplay>(e));
            break;
        case Key::Flex:
            YGNodeStyleSetFlex(node, Number(value));
            break;
        case Key::FlexGrow:
            YGNodeStyleSetFlexGrow(node, Number(value));
            break;
        case Key::FlexShrink:
            YGNodeStyleSetFlexShrink(node, Number(value));
            break;
        case Key::FlexBasis:
            FlexPanel_ApplyLength(node, value, YGNodeStyleSetFlexBasis, YGNodeStyleSetFlexBasisPercent,
                                  YGNodeStyleSetFlexBasisAuto);
            break;
        case Key::FlexDirection:
            if (EnumOf(value, kDirectionFlexNames, &e))
                YGNodeStyleSetFlexDirection(node, static_cast<YGFlexDirection>(e));
            break;
        case Key::FlexWrap:
            if (EnumOf(value, kWrapNames, &e)) YGNodeStyleSetFlexWrap(node, static_cast<YGWrap>(e));
            break;
        case Key::Gap:
            YGNodeStyleSetGap(node, static_cast<YGGutter>(k.param), Number(value));
            break;
        case Key::Justify:
            if (EnumOf(value, kJustifyNames, &e))
                YGNodeStyleSetJustifyContent(node, FlexPanel_JustifyFromScript(e));
            break;
        case Key::Direction:
            if (EnumOf(value, kDirectionNames, &e))
                YGNodeStyleSetDirection(node, static_cast<YGDirection>(e));
            break;
        case Key::Margin:
            FlexPanel_ApplyEdgeLength(node, value, edge, YGNodeStyleSetMargin, YGNodeStyleSetMarginPercent);
            break;
        case Key::MarginInline:
            FlexPanel_ApplyEdgeLength(node, value, YGEdgeLeft, YGNodeStyleSetMargin,
                                      YGNodeStyleSetMarginPercent);
            FlexPanel_ApplyEdgeLength(node, value, YGEdgeRight, YGNodeStyleSetMargin,
                                      YGNodeStyleSetMarginPercent);
            break;
        case Key::Padding:
            FlexPanel_ApplyEdgeLength(node, value, edge, YGNodeStyleSetPadding, YGNodeStyleSetPaddingPercent);
            break;
        case Key::Border:
            YGNodeStyleSetBorder(node, edge, Number(value));
            break;
        case Key::Position:
            FlexPanel_ApplyEdgeLength(node, value, edge, YGNodeStyleSetPosition,
                                      YGNodeStyleSetPositionPercent);
            break;
        case Key::PositionType:
            if (EnumOf(value, kPositionTypeNames, &e))
                YGNodeStyleSetPositionType(node, static_cast<YGPositionType>(e));
            break;
        case Key::MinWidth:
            FlexPanel_ApplyLength(node, value, YGNodeStyleSetMinWidth, YGNodeStyleSetMinWidthPercent,
                                  nullptr);
            break;
        case Key::MaxWidth:
            FlexPanel_ApplyLength(node, value, YGNodeStyleSetMaxWidth, YGNodeStyleSetMaxWidthPercent,
                                  nullptr);
            break;
        case Key::MinHeight:
            FlexPanel_ApplyLength(node, value, YGNodeStyleSetMinHeight, YGNodeStyleSetMinHeightPercent,
                                  nullptr);
            break;
        case Key::MaxHeight:
            FlexPanel_ApplyLength(node, value, YGNodeStyleSetMaxHeight, YGNodeStyleSetMaxHeightPercent,
                                  nullptr);
            break;
        case Key::Width:
            FlexPanel_ApplyLength(node, value, YGNodeStyleSetWidth, YGNodeStyleSetWidthPercent,
                                  YGNodeStyleSetWidthAuto);
            break;
        case Key::Height:
            FlexPanel_ApplyLength(node, value, YGNodeStyleSetHeight, YGNodeStyleSetHeightPercent,
                                  YGNodeStyleSetHeightAuto);
            break;
        case Key::Name: {
            if (RValue_Kind(value) == VALUE_STRING) {
                FlexPanel_Info(node)->SetName(RValue_StringText(value));
                break;
            }
            ScopedTextCursor text(16);
            RValue_AppendText(&text.cursor, value);
            FlexPanel_Info(node)->SetName(text.cursor.start);
            break;
        }
        case Key::Data:
            if (RValue_Kind(value) != VALUE_OBJECT || !value->obj) {
                Error_Raise("flexpanel data must be a struct");
                break;
            }
            FlexPanel_Info(node)->SetData(value->obj);
            break;
    }
    return true;
}

// ---- writing a node as a struct ---------------------------------------------------------------

constexpr uint32_t kMemberFlags = PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE;

}  // namespace

void FlexPanel_AddValueMember(KKObjectBase* s, const char* key, YGValue v) {
    if (std::isnan(v.value)) return;
    switch (v.unit) {
        case YGUnitPoint:
            s->AddNumber(key, v.value, kMemberFlags);
            break;
        case YGUnitPercent: {
            char text[64];
            if (v.value == std::trunc(v.value))
                std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(v.value));
            else
                std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(v.value));
            s->AddString(key, text, kMemberFlags);
            break;
        }
        case YGUnitAuto:
            s->AddString(key, "auto", kMemberFlags);
            break;
        default:
            break;
    }
}

namespace {

void AddNumberUnlessNaN(KKObjectBase* s, const char* key, float v) {
    if (!std::isnan(v)) s->AddNumber(key, v, kMemberFlags);
}

template <size_t N>
void AddName(KKObjectBase* s, const char* key, const NamedValue (&table)[N], int32_t value) {
    // A value without a name (baseline alignment) has no struct form and is left out.
    if (const char* name = NameOfValue(table, value)) s->AddString(key, name, kMemberFlags);
}

constexpr const char* kEdgeSuffix[] = {"Left", "Right",      "Bottom",   "Top", "Start",
                                       "End",  "Horizontal", "Vertical", ""};
constexpr YGEdge kEdgeOrder[] = {YGEdgeLeft, YGEdgeRight,      YGEdgeBottom,   YGEdgeTop, YGEdgeStart,
                                 YGEdgeEnd,  YGEdgeHorizontal, YGEdgeVertical, YGEdgeAll};
constexpr const char* kPositionKeys[] = {"left", "right",      "bottom",   "top",     "start",
                                         "end",  "horizontal", "vertical", "position"};

}  // namespace

// ---- records -------------------------------------------------------------------------------

void FlexNodeInfo::SetName(const char* text) {
    name = text ? text : "";
    nameId = Variable_FindIdByName(name->c_str());
}

void FlexNodeInfo::SetData(KKObjectBase* object) {
    if (object == data) return;
    if (data) GC_RemoveRoot(data);
    data = object;
    if (data) GC_AddRoot(data);
}

void FlexNodeInfo::Release() {
    SetData(nullptr);
    name.reset();
    nameId = 0;
}

// ---- the node table --------------------------------------------------------------------------

YGNodeRef FlexPanel_NewNode() {
    YGNodeRef node = YGNodeNew();
    if (!node) return nullptr;
    auto* info = new FlexNodeInfo;
    info->id = static_cast<int32_t>(g_nodes.size());
    YGNodeSetContext(node, info);
    g_nodes.push_back(node);
    return node;
}

YGNodeRef FlexPanel_GetNode(int32_t id) {
    if (id < 0 || static_cast<size_t>(id) >= g_nodes.size()) return nullptr;
    return g_nodes[static_cast<size_t>(id)];
}

FlexNodeInfo* FlexPanel_Info(YGNodeConstRef node) {
    return node ? static_cast<FlexNodeInfo*>(YGNodeGetContext(node)) : nullptr;
}

int32_t FlexPanel_NextId() {
    return static_cast<int32_t>(g_nodes.size());
}

void* const* FlexPanel_Table() {
    return reinterpret_cast<void* const*>(g_nodes.data());
}

namespace {
void ReleaseRecord(YGNodeRef node) {
    FlexNodeInfo* info = FlexPanel_Info(node);
    if (!info) return;
    if (FlexPanel_GetNode(info->id) == node) g_nodes[static_cast<size_t>(info->id)] = nullptr;
    info->Release();
    delete info;
    YGNodeSetContext(node, nullptr);
}

void ReleaseSubtree(YGNodeRef node) {
    const size_t n = YGNodeGetChildCount(node);
    for (size_t i = 0; i < n; ++i) ReleaseSubtree(YGNodeGetChild(node, i));
    ReleaseRecord(node);
}
}  // namespace

void FlexPanel_DeleteNode(YGNodeRef node, bool recursive) {
    if (!node) return;
    if (recursive) {
        ReleaseSubtree(node);
        YGNodeFreeRecursive(node);
    } else {
        ReleaseRecord(node);
        YGNodeFree(node);
    }
}

YGNodeRef FlexPanel_FindNode(YGNodeRef node, const char* name, int32_t nameId) {
    if (!node) return nullptr;
    const FlexNodeInfo* info = FlexPanel_Info(node);
    if (info) {
        if (name ? (info->name && *info->name == name) : (info->nameId == nameId && info->name)) return node;
    }
    const size_t n = YGNodeGetChildCount(node);
    for (size_t i = 0; i < n; ++i)
        if (YGNodeRef found = FlexPanel_FindNode(YGNodeGetChild(node, i), name, nameId)) return found;
    return nullptr;
}

bool FlexPanel_IsWithin(YGNodeRef node, YGNodeRef ancestor) {
    for (YGNodeRef at = node; at; at = YGNodeGetParent(at))
        if (at == ancestor) return true;
    return false;
}

namespace {
uint32_t g_tableGeneration = 0;
}  // namespace

uint32_t FlexPanel_TableGeneration() {
    return g_tableGeneration;
}

void FlexPanel_FreeAll() {
    ++g_tableGeneration;
    // Each table entry is one node: free them one by one (a parent first leaves its children
    // parentless, a child first leaves its parent), never a subtree, so none is freed twice.
    std::vector<YGNodeRef> all;
    all.swap(g_nodes);
    for (YGNodeRef node : all) {
        if (!node) continue;
        ReleaseRecord(node);
        YGNodeFree(node);
    }
    KeyIds().clear();
}

// ---- style structs ---------------------------------------------------------------------------

void FlexPanel_InitStyleKeys() {
    if (!KeyIds().empty()) return;
    for (const KeyEntry& k : kKeys) KeyIds()[Variable_FindIdByName(k.name)] = &k;
}

const std::string& FlexPanel_LastMessage() {
    return g_lastMessage;
}

bool FlexPanel_ApplyStruct(YGNodeRef node, const RValue* value) {
    if (!node || RValue_Kind(value) != VALUE_OBJECT || !value->obj || !value->obj->members) return true;
    FlexPanel_InitStyleKeys();
    bool ok = true;
    value->obj->members->ForEach([&](int32_t id, RValue* cell) {
        auto found = KeyIds().find(id);
        if (found == KeyIds().end()) {
            const char* name = Variable_GetName(id);
            g_lastMessage = std::string("unknown flexpanel style key ") + (name ? name : "");
            if (MainConsole) MainConsole->Output("%s\n", g_lastMessage.c_str());
            ok = false;
            return;
        }
        ok = ApplyMember(node, *found->second, cell) && ok;
    });
    return ok;
}

FlexJsonResult FlexPanel_ApplyJson(YGNodeRef node, const char* text, std::string* why) {
    json_tokener_error error = json_tokener_success;
    json_object* tree = json_tokener_parse_verbose(text ? text : "", &error);
    if (error != json_tokener_success) {
        *why = json_tokener_error_desc(error);
        return FlexJsonResult::NotJson;
    }
    RValue style;
    style.flags = 0;
    style.kind = VALUE_UNDEFINED;
    Json_ValueFromObject(&style, nullptr, tree);
    json_object_put(tree);
    const bool ok = FlexPanel_ApplyStruct(node, &style);
    FreeValueIfCounted(&style);
    if (ok) return FlexJsonResult::Applied;
    *why = FlexPanel_LastMessage();
    return FlexJsonResult::Refused;
}

void FlexPanel_NodeToStruct(YGNodeRef node, RValue* out) {
    FreeValueIfCounted(out);
    Object_NewPlain(out);
    KKObjectBase* s = out->obj;
    const FlexNodeInfo* info = FlexPanel_Info(node);
    if (info && info->name) s->AddString("name", info->name->c_str(), kMemberFlags);
    if (info && info->data) s->AddObject("data", info->data, kMemberFlags);

    const auto alignContent = static_cast<int32_t>(YGNodeStyleGetAlignContent(node));
    const auto alignItems = static_cast<int32_t>(YGNodeStyleGetAlignItems(node));
    const auto alignSelf = static_cast<int32_t>(YGNodeStyleGetAlignSelf(node));
    if (alignContent != 1) AddName(s, "alignContent", kAlignNames, alignContent);
    if (alignItems != 4) AddName(s, "alignItems", kAlignNames, alignItems);
    if (alignSelf != 0) AddName(s, "alignSelf", kAlignNames, alignSelf);

    AddNumberUnlessNaN(s, "aspectRatio", YGNodeStyleGetAspectRatio(node));
    AddNumberUnlessNaN(s, "flex", YGNodeStyleGetFlex(node));
    if (YGNodeStyleGetFlexGrow(node) != 0.0f)
        s->AddNumber("flexGrow", YGNodeStyleGetFlexGrow(node), kMemberFlags);
    if (YGNodeStyleGetFlexShrink(node) != 0.0f)
        s->AddNumber("flexShrink", YGNodeStyleGetFlexShrink(node), kMemberFlags);
    FlexPanel_AddValueMember(s, "flexBasis", YGNodeStyleGetFlexBasis(node));

    const auto flexDirection = static_cast<int32_t>(YGNodeStyleGetFlexDirection(node));
    const auto flexWrap = static_cast<int32_t>(YGNodeStyleGetFlexWrap(node));
    if (flexDirection != 0) AddName(s, "flexDirection", kDirectionFlexNames, flexDirection);
    if (flexWrap != 0) AddName(s, "flexWrap", kWrapNames, flexWrap);

    AddNumberUnlessNaN(s, "gapColumn", YGNodeStyleGetGap(node, YGGutterColumn).value);
    AddNumberUnlessNaN(s, "gapRow", YGNodeStyleGetGap(node, YGGutterRow).value);
    AddNumberUnlessNaN(s, "gap", YGNodeStyleGetGap(node, YGGutterAll).value);

    const int32_t justify = FlexPanel_JustifyToScript(YGNodeStyleGetJustifyContent(node));
    const auto direction = static_cast<int32_t>(YGNodeStyleGetDirection(node));
    if (justify != 0) AddName(s, "justifyContent", kJustifyNames, justify);
    if (direction != 0) AddName(s, "direction", kDirectionNames, direction);

    for (size_t i = 0; i < 9; ++i)
        FlexPanel_AddValueMember(s, (std::string("margin") + kEdgeSuffix[i]).c_str(),
                                 YGNodeStyleGetMargin(node, kEdgeOrder[i]));
    for (size_t i = 0; i < 9; ++i)
        FlexPanel_AddValueMember(s, (std::string("padding") + kEdgeSuffix[i]).c_str(),
                                 YGNodeStyleGetPadding(node, kEdgeOrder[i]));
    for (size_t i = 0; i < 9; ++i)
        FlexPanel_AddValueMember(s, kPositionKeys[i], YGNodeStyleGetPosition(node, kEdgeOrder[i]));
    for (size_t i = 0; i < 9; ++i)
        AddNumberUnlessNaN(s, (std::string("border") + kEdgeSuffix[i]).c_str(),
                           YGNodeStyleGetBorder(node, kEdgeOrder[i]));

    const auto positionType = static_cast<int32_t>(YGNodeStyleGetPositionType(node));
    if (positionType != 1) AddName(s, "positionType", kPositionTypeNames, positionType);

    FlexPanel_AddValueMember(s, "minWidth", YGNodeStyleGetMinWidth(node));
    FlexPanel_AddValueMember(s, "maxWidth", YGNodeStyleGetMaxWidth(node));
    FlexPanel_AddValueMember(s, "minHeight", YGNodeStyleGetMinHeight(node));
    FlexPanel_AddValueMember(s, "maxHeight", YGNodeStyleGetMaxHeight(node));
    FlexPanel_AddValueMember(s, "width", YGNodeStyleGetWidth(node));
    FlexPanel_AddValueMember(s, "height", YGNodeStyleGetHeight(node));

    const size_t n = YGNodeGetChildCount(node);
    if (n == 0) return;
    RValue nodes;
    nodes.flags = 0;
    nodes.kind = VALUE_ARRAY;
    nodes.arr = Array_Create();
    for (size_t i = 0; i < n; ++i) {
        RValue child;
        child.flags = 0;
        child.kind = VALUE_UNDEFINED;
        FlexPanel_NodeToStruct(YGNodeGetChild(node, i), &child);
        if (RValue* cell = Array_ElementForWrite(&nodes, static_cast<int32_t>(i))) {
            FreeValueIfCounted(cell);
            *cell = child;  // the new struct's reference moves into the array
        } else {
            FreeValueIfCounted(&child);
        }
    }
    s->AddValue("nodes", &nodes, kMemberFlags);
    FreeValueIfCounted(&nodes);
}
