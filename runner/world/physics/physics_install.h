// Start-up wiring of the physics area: the room's world hooks, the instances' body hooks, the
// stepping stage, the phy_* variables and the fixture templates' teardown.
#pragma once

class CInstance;

// Rooms build and free their worlds, instances get and lose bodies, the frame steps the world.
void Physics_InstallHooks();
// Gives the variable catalogue the phy_* accessors; start-up calls it before the table is made.
void Physics_ProvideBuiltinVariables();
// The body an instance of a physics object gets from its object's shape, in the current room's
// world; nothing without a sprite, a room world or a shape.
void Physics_CreateBodyFromObject(CInstance* instance);
