// What the room built-ins read and change in a room definition. The rooms belong to the world
// layer, which answers through these hooks (installed at start-up).
#pragma once

#include <cstdint>

struct RoomSettings {
    int32_t width = 0, height = 0;
    bool persistent = false;
    int32_t colour = 0;
    bool showColour = false;
    bool enableViews = false;
};

struct RoomViewPort {
    bool visible = false;
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t camera = -1;
};

constexpr int32_t kRoomViewCount = 8;

// Each answers false (or -1) when the room does not exist; view numbers are checked by the caller.
struct RoomAccessHooks {
    bool (*getSettings)(int32_t room, RoomSettings* out) = nullptr;
    bool (*setSettings)(int32_t room, const RoomSettings& in) = nullptr;
    bool (*getView)(int32_t room, int32_t view, RoomViewPort* out) = nullptr;
    bool (*setView)(int32_t room, int32_t view, const RoomViewPort& in) = nullptr;
    // A new start-instance record; its instance id.
    int32_t (*addInstance)(int32_t room, float x, float y, int32_t object) = nullptr;
    bool (*clearInstances)(int32_t room) = nullptr;
};
void Room_SetAccessHooks(const RoomAccessHooks& hooks);
const RoomAccessHooks& Room_AccessHooks();
