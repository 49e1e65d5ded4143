// Flex panels: the table through which scripts address layout nodes by id, the record the runner
// attaches to every node (name and user data), finding nodes by name, and the conversions between a
// node tree and a script struct of style keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <yoga/Yoga.h>

class KKObjectBase;
struct RValue;

struct FlexNodeInfo {
    std::optional<std::string> name;
    KKObjectBase* data = nullptr;  // a collector root while attached
    int32_t nameId = 0;
    int32_t id = -1;

    void SetName(const char* text);
    void SetData(KKObjectBase* object);
    void Release();
};

// A new node with a fresh record and the next id; null when the layout library gives none.
YGNodeRef FlexPanel_NewNode();
// The node of an id, or null for an id that names no node (deleted or never made).
YGNodeRef FlexPanel_GetNode(int32_t id);
FlexNodeInfo* FlexPanel_Info(YGNodeConstRef node);
// The bound of valid ids, and the table as the argument reader checks references against it.
int32_t FlexPanel_NextId();
void* const* FlexPanel_Table();
// Frees the node (with its subtree when recursive), releasing records and emptying table entries.
void FlexPanel_DeleteNode(YGNodeRef node, bool recursive);
// First node of the subtree in pre-order whose name equals `name` (when given) or whose name id
// equals `nameId`.
YGNodeRef FlexPanel_FindNode(YGNodeRef node, const char* name, int32_t nameId);
// Whether `node` is `ancestor` or lies inside its subtree.
bool FlexPanel_IsWithin(YGNodeRef node, YGNodeRef ancestor);

void FlexPanel_InitStyleKeys();
// Applies a struct of style keys to a node and builds its children; false when a key was unknown
// (the console line and FlexPanel_LastMessage say which).
bool FlexPanel_ApplyStruct(YGNodeRef node, const RValue* value);
// Parses JSON text and applies it to the node as FlexPanel_ApplyStruct does.
enum class FlexJsonResult { Applied, NotJson, Refused };
// Why holds the parser's description (NotJson) or the refused key's message (Refused).
FlexJsonResult FlexPanel_ApplyJson(YGNodeRef node, const char* text, std::string* why);
// Out (an initialised value) becomes a new struct describing the node and its subtree.
void FlexPanel_NodeToStruct(YGNodeRef node, RValue* out);
const std::string& FlexPanel_LastMessage();

// The length grammar of style structs: a number is points; a text is "auto" (when there is an auto
// setter) or a number, in percent when a "%" follows it, else in points.
using FlexPointSetter = void (*)(YGNodeRef, float);
using FlexEdgeSetter = void (*)(YGNodeRef, YGEdge, float);
using FlexAutoSetter = void (*)(YGNodeRef);
void FlexPanel_ApplyLength(YGNodeRef node, const RValue* value, FlexPointSetter point,
                           FlexPointSetter percent, FlexAutoSetter autoSet);
void FlexPanel_ApplyEdgeLength(YGNodeRef node, const RValue* value, YGEdge edge, FlexEdgeSetter point,
                               FlexEdgeSetter percent);
// Writes one dimension into a struct: points as a number, percent as text, auto as "auto".
void FlexPanel_AddValueMember(KKObjectBase* s, const char* key, YGValue v);

// Deletes every node (game end).
void FlexPanel_FreeAll();
// Counts the tables FlexPanel_FreeAll emptied: ids of an earlier count name nothing any more.
uint32_t FlexPanel_TableGeneration();
// Registers the flexpanel_* built-ins.
void FlexPanel_RegisterBuiltins();

// Script numbering of justify values differs from the layout library's by its leading "auto".
inline int32_t FlexPanel_JustifyToScript(YGJustify j) {
    return static_cast<int32_t>(j) > 0 ? static_cast<int32_t>(j) - 1 : 0;
}
inline YGJustify FlexPanel_JustifyFromScript(int32_t j) {
    return static_cast<YGJustify>(j + 1);
}
