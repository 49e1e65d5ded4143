// The built-in part of an instance record (everything before its members), read whole before any of
// it is applied, so a record cut short changes nothing.
#pragma once

#include <cstdint>

#include "runner/net/rollback/byte_stream.h"
#include "runner/objects/instance/instance.h"

struct RollbackInstanceFields {
    uint32_t flags = 0;
    int32_t objectIndex = 0;
    int32_t spriteIndex = -1;
    float sequencePos = 0, lastSequencePos = 0, sequenceDir = 1;
    float imageIndex = 0, imageSpeed = 0, imageXScale = 1, imageYScale = 1, imageAngle = 0, imageAlpha = 1;
    uint32_t imageBlend = 0;
    int32_t maskIndex = -1;
    float depth = 0;
    float x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
    float direction = 0, speed = 0, friction = 0, gravityDirection = 0, gravity = 0, hspeed = 0, vspeed = 0;
    float bboxLeft = 0, bboxRight = 0, bboxTop = 0, bboxBottom = 0;
    int32_t persistent = 0;
    int32_t alarms[12] = {};
    bool hasPath = false;
    InstancePathState path;
    int16_t mouseOver = 0;
    float lastImageNumber = -1;
};

// False when the record runs past the end of the stream.
bool RollbackInstance_ReadFields(RollbackByteReader& buffer, RollbackInstanceFields* out);
