// The one map between the names of compiled event handlers and the events they handle:
// "zvl_Object_<object>_<Event>_<number>" and, for collisions, "zvl_Object_<object>_Collision_<other>"
// (named after the other object, whose index is the subtype). Object names may hold underscores.
#pragma once

#include <cstdint>
#include <string>

struct HandlerName {
    std::string object;  // the object that defines the handler
    int32_t type = -1;
    int32_t subtype = 0;
    std::string other;  // collisions: the other object's name
};

// Finds the object index of a name, -1 when none (normally Object_FindByName).
using HandlerObjectLookup = int32_t (*)(const char* name);

// Splits a handler name. A collision subtype is the other object's index by `lookup`; where the
// name splits more than one way, the split whose both objects exist wins. False when the name is not
// a handler name or a collision names no known object.
bool Event_ParseHandlerName(const char* name, HandlerName* out, HandlerObjectLookup lookup);
// The event word of a type ("Create", "Step", "Collision", ...), null for a type without one.
const char* Event_HandlerWord(int32_t type);
// The handler name of an object's event; for collisions `otherName` names the other object.
std::string Event_MakeHandlerName(const char* object, int32_t type, int32_t subtype, const char* otherName);
