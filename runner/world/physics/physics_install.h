// Start-up wiring of the physics area: a room's world, the instances' body hooks, the
// stepping stage, the phy_* variables and the fixture templates' teardown.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsWorld;

// Instances get and lose bodies, the frame steps the world.
void Physics_InstallHooks();
// A room's world: its scale (pixels to metres), update speed (0 or less: the data file's game speed)
// and gravity.
CPhysicsWorld* Physics_CreateRoomWorld(float pixToMeters, int32_t speed, int32_t gx, int32_t gy);
// Gives the variable catalogue the phy_* accessors; start-up calls it before the table is made.
void Physics_ProvideBuiltinVariables();
// The body an instance of a physics object gets from its object's shape, in the current room's
// world; nothing without a sprite, a room world or a shape.
void Physics_CreateBodyFromObject(CInstance* instance);

// The physics library's assertions: where our layer checks a condition the library would assert
// on, a failed check reports through the hook, which debug mode installs; without it the check
// refuses silently. Answers the condition.
bool Physics_Check(bool holds, const char* expression);
// Raises a failed assertion as a runtime error: the expression and the detail text.
void Physics_AssertHandler(bool holds, const char* expression);
void Physics_InstallAssertHandler();
bool Physics_AssertHandlerInstalled();
// Debug mode ends with the game: the next game starts without the hook.
void Physics_RemoveAssertHandler();
