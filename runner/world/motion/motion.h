// Instance motion that depends on the collision queries: bouncing, moving to contact or out of
// contact, snapping, random and wrapped placement, sliding moves, and the step-by-step linear and
// potential-field planners.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Degrees from (x1, y1) to (x2, y2), counter-clockwise on a y-down screen, in [0, 360).
float Motion_PointDirection(float x1, float y1, float x2, float y2);

// Each raises "current self is not an instance" for another self and does nothing then.
void Instance_MoveBounce(CInstance* self, bool advanced, bool againstAll);
void Instance_MoveContact(CInstance* self, float direction, float maxDistance, bool againstAll);
void Instance_MoveOutside(CInstance* self, float direction, float maxDistance, bool againstAll);
void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap);
void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Instance_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);
void Instance_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin);

struct PotentialSettings {
    float maxRotation = 30;
    float rotationStep = 10;
    float ahead = 3;
    bool onSpot = true;
};
extern PotentialSettings g_PotentialSettings;
void Motion_PotentialSettings(float maxRotation, float rotationStep, float ahead, bool onSpot);

// A step towards (x, y) avoiding the target (-3: solid instances, or every instance with
// checkAll); true when the goal was within one step.
bool Motion_LinearStep(CInstance* self, float x, float y, float stepSize, int32_t target, bool checkAll);
bool Motion_PotentialStep(CInstance* self, float x, float y, float stepSize, int32_t target, bool checkAll);
// The same planners run to the goal without moving the instance: the path becomes the straight, open
// polyline of the steps taken; true when it reaches the goal.
bool Motion_LinearPath(CInstance* self, int32_t path, float x, float y, float stepSize, int32_t target,
                       bool checkAll);
bool Motion_PotentialPath(CInstance* self, int32_t path, float x, float y, float stepSize, float factor,
                          int32_t target, bool checkAll);
