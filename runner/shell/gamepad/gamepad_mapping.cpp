// Mapping lines: "guid,name,input:source,...", sources a<n> (axis), b<n> (button) and h<n>.<mask>
// (hat), with "+" and "-" for half axes and "~" for inverted ones.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/gamepad/gamepad.h"

namespace {

const char* const kInputNames[kGamepadInputCount] = {
    "a",      "b",      "x",        "y",        "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",  "start",  "leftstick", "rightstick", "dpup",      "dpdown",        "dpleft",      "dpright",
    "leftx",  "+leftx", "-leftx",   "lefty",    "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx", "righty", "+righty", "-righty",  "back",         "misc1",         "misc2",       "misc3",
    "misc4",  "paddle1", "paddle2", "paddle3",  "paddle4",      "touchpad",      "misc5",       "misc6",
};

GamepadMapping* g_list = nullptr;

int32_t PlatformNumber(const std::string& value) {
    if (strcasecmp(value.c_str(), "windows") == 0) return kMappingWindows;
    if (strcasecmp(value.c_str(), "mac os x") == 0) return kMappingMac;
    if (strcasecmp(value.c_str(), "linux") == 0) return kMappingLinux;
    if (strcasecmp(value.c_str(), "android") == 0) return kMappingAndroid;
    return kMappingWindows;
}

// The decimal at the start of the text, as far as it goes (0 when there is none).
int32_t LeadingNumber(const char* text) {
    int64_t n = 0;
    while (*text >= '0' && *text <= '9' && n < 1000000) n = n * 10 + (*text++ - '0');
    return static_cast<int32_t>(n);
}

void ParseValue(GamepadMappingEntry& entry, const std::string& value) {
    size_t at = 0;
    int32_t flags = 0;
    if (value[at] == '+') {
        flags |= kEntryPositive;
        ++at;
    } else if (value[at] == '-') {
        flags |= kEntryNegative;
        ++at;
    }
    if (at >= value.size()) return;
    const char letter = value[at];
    const char* number = value.c_str() + at + 1;
    switch (letter) {
        case 'a':
            entry.type = kEntryAxis;
            entry.index = LeadingNumber(number);
            // Only a one-digit index leaves the "~" two places after the letter.
            if (at + 2 < value.size() && value[at + 2] == '~') flags |= kEntryInverted;
            entry.flags = flags;
            break;
        case 'b':
            entry.type = kEntryButton;
            entry.index = LeadingNumber(number);
            entry.flags = flags;
            break;
        case 'h':
            entry.type = kEntryHat;
            entry.index = LeadingNumber(number);
            entry.hatMask = at + 3 <= value.size() ? LeadingNumber(value.c_str() + at + 3) : 0;
            entry.flags = flags;
            break;
        default:
            if (MainConsole) MainConsole->Output("Unable to parse gamepad mapping value - %s", value.c_str());
            break;
    }
}

bool IsFullStick(int32_t input) {
    return input == 16 || input == 19 || input == 22 || input == 25;
}
bool IsNegativeHalf(int32_t input) {
    return input == 18 || input == 21 || input == 24 || input == 27;
}

}  // namespace

const char* GamepadMapping_InputName(int32_t input) {
    return input >= 0 && input < kGamepadInputCount ? kInputNames[input] : "";
}

GamepadMapping* GamepadMapping_ParseLine(const char* text) {
    if (!text) return nullptr;
    const std::string line(text);
    const size_t first = line.find(',');
    if (first == std::string::npos) return nullptr;
    const size_t second = line.find(',', first + 1);
    if (second == std::string::npos) return nullptr;
    auto* mapping = new GamepadMapping();
    mapping->guid = line.substr(0, first);
    mapping->name = line.substr(first + 1, second - first - 1);
    size_t at = second + 1;
    while (at < line.size()) {
        size_t end = line.find(',', at);
        if (end == std::string::npos) end = line.size();
        const std::string item = line.substr(at, end - at);
        at = end + 1;
        const size_t colon = item.find(':');
        if (colon == std::string::npos) break;
        const std::string key = item.substr(0, colon), value = item.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            mapping->platform = PlatformNumber(value);
            continue;
        }
        if (value.empty()) continue;
        for (int32_t i = 0; i < kGamepadInputCount; ++i) {
            if (strcasecmp(key.c_str(), kInputNames[i]) != 0) continue;
            ParseValue(mapping->entries[i], value);
            break;
        }
    }
    return mapping;
}

int32_t GamepadMapping_ParseText(const char* data, size_t length) {
    if (!data) return 0;
    int32_t added = 0;
    size_t at = 0;
    while (at < length) {
        while (at < length && (data[at] == '\r' || data[at] == '\n')) ++at;
        size_t end = at;
        while (end < length && data[end] != '\r' && data[end] != '\n' && data[end] != '\0') ++end;
        if (end == at) break;
        const std::string line(data + at, end - at);
        at = end;
        if (line[0] == '#') continue;
        GamepadMapping* mapping = GamepadMapping_ParseLine(line.c_str());
        if (!mapping) {
            if (MainConsole) MainConsole->Output("Unable to parse mapping string - %s\n", line.c_str());
            continue;
        }
        mapping->listed = true;
        mapping->next = g_list;
        g_list = mapping;
        ++added;
    }
    return added;
}

int32_t GamepadMapping_LoadFile(const char* name) {
    if (!name || !*name) return 0;
    // A copy the player put in the save area comes before the one shipped with the game.
    std::string text;
    if (!File_ReadFromAreas(name, &text)) return 0;
    return GamepadMapping_ParseText(text.data(), text.size());
}

GamepadMapping* GamepadMapping_FindForGuid(const std::string& guid) {
    for (GamepadMapping* m = g_list; m; m = m->next)
        if (m->platform == kMappingRunningPlatform && strcasecmp(m->guid.c_str(), guid.c_str()) == 0) return m;
    return nullptr;
}

std::string GamepadMapping_ToText(const GamepadMapping* mapping) {
    std::string text = mapping->guid + "," + mapping->name + ",platform:";
    switch (mapping->platform) {
        case kMappingMac:
            text += "Mac OS X";
            break;
        case kMappingAndroid:
            text += "android";
            break;
        case kMappingLinux:
            text += "linux";
            break;
        default:
            text += "Windows";
            break;
    }
    text += ",";
    for (int32_t i = 0; i < kGamepadInputCount; ++i) {
        const GamepadMappingEntry& e = mapping->entries[i];
        if (e.type == kEntryNone) continue;
        text += kInputNames[i];
        text += ":";
        if (e.type == kEntryAxis) {
            text += "a" + std::to_string(e.index);
        } else if (e.type == kEntryButton) {
            text += "b" + std::to_string(e.index);
        } else {
            text += "h" + std::to_string(e.index) + "." + std::to_string(e.hatMask);
        }
        text += ",";
    }
    return text;
}

float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int32_t input, const float* axes,
                                       int32_t axisCount, const float* buttons, int32_t buttonCount,
                                       const int32_t* hats, int32_t hatCount) {
    if (!mapping || input < 0 || input >= kGamepadInputCount) return 0.0f;
    int32_t candidates[3] = {input, -1, -1};
    if (input == 16 || input == 19 || input == 22 || input == 25) {
        candidates[0] = input + 1;
        candidates[1] = input + 2;
        candidates[2] = input;
    }
    for (int32_t candidate : candidates) {
        if (candidate < 0) continue;
        const GamepadMappingEntry& e = mapping->entries[candidate];
        if (e.type == kEntryNone) continue;
        const float low = IsFullStick(candidate) || IsNegativeHalf(candidate) ? -1.0f : 0.0f;
        const float high = IsNegativeHalf(candidate) ? 0.0f : 1.0f;
        float d = 0.0f;
        if (e.type == kEntryAxis) {
            if (e.index >= 0 && e.index < axisCount) {
                const float v = axes[e.index];
                if (e.flags & kEntryPositive) {
                    if (v < 0) continue;
                    d = v;
                } else if (e.flags & kEntryNegative) {
                    if (v > 0) continue;
                    d = v + 1.0f;
                } else {
                    d = (v + 1.0f) / 2.0f;
                }
            }
        } else if (e.type == kEntryButton) {
            d = e.index >= 0 && e.index < buttonCount ? buttons[e.index] : 0.0f;
        } else if (e.type == kEntryHat) {
            d = e.index >= 0 && e.index < hatCount && (hats[e.index] & e.hatMask) != 0 ? 1.0f : 0.0f;
        } else {
            if (MainConsole)
                MainConsole->Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.type);
            continue;
        }
        return low + (high - low) * d;
    }
    return 0.0f;
}

namespace {
void MarkUsed(const GamepadMapping* mapping, int32_t type, bool* used, int32_t length) {
    for (int32_t i = 0; i < length; ++i) used[i] = false;
    if (!mapping) return;
    for (const GamepadMappingEntry& e : mapping->entries)
        if (e.type == type && e.index >= 0 && e.index < length) used[e.index] = true;
}
}  // namespace

void GamepadMapping_MarkAxes(const GamepadMapping* mapping, bool* used, int32_t length) {
    MarkUsed(mapping, kEntryAxis, used, length);
}

void GamepadMapping_MarkButtons(const GamepadMapping* mapping, bool* used, int32_t length) {
    MarkUsed(mapping, kEntryButton, used, length);
}

GamepadMapping* GamepadMapping_ListHead() {
    return g_list;
}

void GamepadMapping_FreeAll() {
    while (g_list) {
        GamepadMapping* next = g_list->next;
        delete g_list;
        g_list = next;
    }
}
