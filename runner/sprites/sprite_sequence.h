// Sprites that carry their own frame sequence: the sequence's frames track names the frame each
// stretch of its time shows, so a sprite may show its frames in any order and for any length. An
// instance or a sprite element showing such a sprite moves a head through the sequence (by the
// sequence's playback speed and mode) and takes its image index from the key under the head; the
// sequence's moments and broadcast messages crossed on the way are queued and handed out once per
// frame in their own update stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Installs the sprite-sequence services of the instance, room and frame-loop hook tables.
void Sprite_InstallSequenceHooks();

// The Other event that a broadcast message of a sprite's sequence raises on every instance that has
// it; async_load names a map of "event_type" ("sprite event"), "message" and "element_id".
constexpr int32_t kOtherBroadcastMessage = 76;

// What the moves since the last hand-out crossed, in order: a moment's script (run with the
// instance as self, or the global scope for a sprite element) or a broadcast message.
struct SpriteBroadcast {
    int32_t script = -1;  // a moment's script index; -1 for a message
    std::string message;
    int32_t elementId = -1;   // the layer element showing the sprite
    int32_t instanceId = -1;  // the instance showing it; -1 for a sprite element
};
const std::vector<SpriteBroadcast>& SpriteBroadcasts_Pending();
// Hands out every queued entry, then empties the list (entries queued meanwhile wait for the next).
void SpriteBroadcasts_Dispatch();
void SpriteBroadcasts_Clear();
