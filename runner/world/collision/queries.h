// The collision queries over the current room: which instances a point, segment, rectangle or
// ellipse touches, which the calling instance would touch if it stood elsewhere, and the place
// tests that movement builds on. Targets: -3 all, an object index (with its descendants) or an
// instance id (100000 and above). With a list every hit is appended and null is answered;
// without, the first hit is answered.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

using CollisionHitList = std::vector<CInstance*>;

// Whether self is an instance (a struct may stand as self).
bool Collision_SelfIsInstance(CInstance* self);

CInstance* Collision_Point(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                           CollisionHitList* list);
CInstance* Collision_Ellipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                             bool precise, bool notMe, CollisionHitList* list);
CInstance* Collision_Line(CInstance* self, float x1, float y1, float x2, float y2, int32_t treeIndex,
                          int32_t target, bool precise, bool notMe, CollisionHitList* list);
CInstance* Collision_Rectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t treeIndex,
                               int32_t target, bool precise, bool notMe, CollisionHitList* list);
CInstance* Collision_InstancePosition(float x, float y, int32_t treeIndex, int32_t target,
                                      CollisionHitList* list);
bool Collision_InstanceAtPosition(float x, float y, int32_t treeIndex, int32_t target);

// The calling instance's mask placed at (x, y). Each raises "current self is not an instance" for
// another self and then answers none, free (PlaceEmpty, PlaceFree) or false (PlaceMeeting).
CInstance* Instance_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHitList* list);
bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
bool Instance_PlaceFree(CInstance* self, float x, float y);

// Destroys / changes every active instance whose mask holds the point.
void Instance_DestroyAtPosition(float x, float y);
void Instance_ChangeAtPosition(float x, float y, int32_t objectIndex, bool performEvents);
