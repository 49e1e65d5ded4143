#include "runner/objects/instance/instance.h"

bool g_InstanceIntegerBounds = false;

bool CInstance::CollidesWithPoint(float px, float py, bool) {
    if (instFlags & (InstanceFlags::Destroyed | InstanceFlags::RollbackDestroyPending)) return false;
    if ((instFlags & InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox) g_InstanceBoxHooks.computeBBox(this);
    const float e = g_InstanceIntegerBounds ? 1.0f : 0.0f;
    if (!(bboxLeft <= px && px < bboxRight + e && bboxTop <= py && py < bboxBottom + e)) return false;
    // A mask without frames collides with nothing.
    const int32_t mask = maskIndex >= 0 ? maskIndex : spriteIndex;
    const InstanceWorldHooks& w = g_InstanceWorldHooks;
    if (!w.spriteExists || !w.spriteExists(mask)) return false;
    return w.spriteFrameCount && w.spriteFrameCount(mask) > 0;
}
