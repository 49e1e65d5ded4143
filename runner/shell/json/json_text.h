// Script values to JSON text and back: the mapping between json-c's tree and script values, the
// string forms of values JSON cannot carry (the ScriptJsonText conventions), the optional filters, and cycle
// protection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/core/value/value.h"

struct json_object;

// Kind-word marks of a number stored in a ds_map or ds_list that indexes another structure.
constexpr uint32_t JSON_KIND_MAP_MARK = 0x80000000u;
constexpr uint32_t JSON_KIND_LIST_MARK = 0x40000000u;

// The data-structure library and the asset tables sit above the shell; they fill this table at
// start-up. Every entry may be null: maps and lists then count as missing and references as unknown.
struct JsonHooks {
    void (*lock)() = nullptr;  // the data-structure lock
    void (*unlock)() = nullptr;
    bool (*mapValid)(int32_t map) = nullptr;
    // Visits every entry in bucket order.
    void (*mapForEach)(int32_t map, void* context,
                       void (*visit)(void* context, const RValue* key, const RValue* value)) = nullptr;
    int32_t (*mapCreate)() = nullptr;  // a new ds_map's index, or -1
    // Adds key -> value unless the key is already present (the old value stays).
    void (*mapAdd)(int32_t map, const char* key, const RValue* value) = nullptr;
    bool (*listValid)(int32_t list) = nullptr;
    void (*listForEach)(int32_t list, void* context,
                        void (*visit)(void* context, const RValue* value)) = nullptr;
    int32_t (*listCreate)() = nullptr;
    void (*listAdd)(int32_t list, const RValue* value) = nullptr;
    // Asset name of an asset reference, or null.
    const char* (*assetName)(ReferenceType type, int32_t index) = nullptr;
    // Index of the asset of that kind with the name, or -1.
    int32_t (*assetFind)(const char* name, int32_t kind) = nullptr;
    // Whether a reference names something that exists.
    bool (*referenceExists)(ReferenceType type, int32_t index) = nullptr;
};
void Json_SetHooks(const JsonHooks& hooks);
const JsonHooks& Json_Hooks();

// Conversion state of one json_stringify or json_parse call; the previous state is put back when
// the scope ends, so a filter may call those built-ins again.
struct JsonCallScope {
    JsonCallScope(const RValue* stringifyFilter, const RValue* parseFilter, bool keepAtStrings,
                  CInstance* self, CInstance* other);
    ~JsonCallScope();
    JsonCallScope(const JsonCallScope&) = delete;
    JsonCallScope& operator=(const JsonCallScope&) = delete;

  private:
    RValue savedStringify_;
    RValue savedParse_;
    bool savedKeep_;
    CInstance* savedSelf_;
    CInstance* savedOther_;
};

// A tree for the value (the caller puts it), or null for JSON null.
json_object* Json_ObjectFromValue(const char* key, const RValue* value);
// A JSON object of the map's entries, or null when the map is missing.
json_object* Json_ObjectFromMap(int32_t map);
// Result (an initialised value) becomes the value of the tree.
void Json_ValueFromObject(RValue* result, const char* key, json_object* tree);

// Parses text; null with the error description set when it does not parse (a JSON null tree is
// also null, with an empty description). end, when given, receives the offset just past the value.
json_object* Json_Parse(const char* text, std::string* error, size_t* end = nullptr);
// Text of a tree in json-c's layouts (0 plain, 1 spaced, 2 pretty); "null" for null.
std::string Json_Print(json_object* tree, int flags);

// The description of the last parse that failed.
const std::string& Json_LastParseError();

// -1 when the text does not parse; with map < 0 a new ds_map's index, else the members are added
// to that map and -1 returned.
int32_t Json_ParseToMap(const char* text, int32_t map);
// Holder becomes the spaced text of the map; nothing for a missing map.
void Json_MapToText(int32_t map, std::string* holder);
// Result becomes the parsed value (undefined for a missing text); false when the text does not parse.
bool Json_ParseToValue(RValue* result, const char* text);
// The same; end receives the offset just past the value, as the text may go on after it.
bool Json_ParseToValue(RValue* result, const char* text, size_t* end);
// A new ds_map from a JSON object, nested objects and arrays as marked maps and lists; -1 when none
// could be made. Takes no lock: callers hold the data-structure lock.
int32_t Json_MapFromObject(json_object* tree);
// The ds_map that the text decodes to (json_decode); -1 when no map could be made.
int32_t Json_DecodeToMap(const RValue* argument);
