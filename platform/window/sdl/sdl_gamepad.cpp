#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/window/gamepad.h"

namespace {

struct OpenPad {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr;
};

bool g_started = false;
std::map<int32_t, OpenPad> g_open;  // by instance id

void CloseAll() {
    for (auto& [id, pad] : g_open) {
        if (pad.controller)
            SDL_GameControllerClose(pad.controller);
        else if (pad.joystick)
            SDL_JoystickClose(pad.joystick);
    }
    g_open.clear();
}

OpenPad* Find(int32_t id) {
    auto it = g_open.find(id);
    if (it == g_open.end()) return nullptr;
    if (!SDL_JoystickGetAttached(it->second.joystick)) return nullptr;
    return &it->second;
}

std::string GuidText(SDL_JoystickGUID guid) {
    std::string text;
    char hex[3];
    for (uint8_t byte : guid.data) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

}  // namespace

bool OsPad_Init() {
    if (g_started) return true;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    g_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return g_started;
}

void OsPad_EndThread() {
    SDL_TLSCleanup();
}

void OsPad_Shutdown() {
    if (!g_started) return;
    CloseAll();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_started = false;
}

std::vector<OsPadDevice> OsPad_List() {
    std::vector<OsPadDevice> out;
    if (!g_started) return out;
    SDL_JoystickUpdate();
    // Devices that went away are closed so that their ids are not read again.
    for (auto it = g_open.begin(); it != g_open.end();) {
        if (SDL_JoystickGetAttached(it->second.joystick)) {
            ++it;
            continue;
        }
        if (it->second.controller)
            SDL_GameControllerClose(it->second.controller);
        else
            SDL_JoystickClose(it->second.joystick);
        it = g_open.erase(it);
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const int32_t id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0) continue;
        if (!g_open.count(id)) {
            OpenPad pad;
            if (SDL_IsGameController(i)) {
                pad.controller = SDL_GameControllerOpen(i);
                pad.joystick = pad.controller ? SDL_GameControllerGetJoystick(pad.controller) : nullptr;
            } else {
                pad.joystick = SDL_JoystickOpen(i);
            }
            if (!pad.joystick) continue;
            g_open[id] = pad;
        }
        const OpenPad& pad = g_open[id];
        OsPadDevice d;
        d.id = id;
        d.standard = pad.controller != nullptr;
        const char* name = pad.controller ? SDL_GameControllerName(pad.controller) : SDL_JoystickName(pad.joystick);
        d.name = name ? name : "";
        d.guid = GuidText(SDL_JoystickGetGUID(pad.joystick));
        d.buttons = std::max(0, SDL_JoystickNumButtons(pad.joystick));
        d.axes = std::max(0, SDL_JoystickNumAxes(pad.joystick));
        d.hats = std::max(0, SDL_JoystickNumHats(pad.joystick));
        out.push_back(d);
    }
    return out;
}

bool OsPad_ReadStandard(int32_t id, OsPadStandardState* state) {
    OpenPad* pad = Find(id);
    if (!pad || !pad->controller) return false;
    SDL_GameControllerUpdate();
    SDL_GameController* c = pad->controller;
    static const struct {
        SDL_GameControllerButton button;
        int bit;
    } kBits[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3},
        {SDL_CONTROLLER_BUTTON_START, 4},         {SDL_CONTROLLER_BUTTON_BACK, 5},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 6},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 7},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 8},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 9},
        {SDL_CONTROLLER_BUTTON_A, 12},            {SDL_CONTROLLER_BUTTON_B, 13},
        {SDL_CONTROLLER_BUTTON_X, 14},            {SDL_CONTROLLER_BUTTON_Y, 15},
    };
    state->buttons = 0;
    for (const auto& b : kBits)
        if (SDL_GameControllerGetButton(c, b.button)) state->buttons |= static_cast<uint16_t>(1u << b.bit);
    // Triggers run 0 to 32767 here; the layout wants 0 to 255.
    auto trigger = [&](SDL_GameControllerAxis a) {
        return static_cast<uint8_t>(std::clamp<int>(SDL_GameControllerGetAxis(c, a), 0, 32767) * 255 / 32767);
    };
    state->leftTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state->rightTrigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    state->leftX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    state->leftY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    state->rightX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    state->rightY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY);
    return true;
}

bool OsPad_ReadRaw(int32_t id, float* buttons, int32_t buttonCount, float* axes, int32_t axisCount,
                   int32_t* hats, int32_t hatCount) {
    OpenPad* pad = Find(id);
    if (!pad) return false;
    SDL_JoystickUpdate();
    SDL_Joystick* j = pad->joystick;
    for (int32_t i = 0; i < buttonCount; ++i) buttons[i] = SDL_JoystickGetButton(j, i) ? 1.0f : 0.0f;
    for (int32_t i = 0; i < axisCount; ++i)
        axes[i] = std::max(-1.0f, static_cast<float>(SDL_JoystickGetAxis(j, i)) / 32767.0f);
    for (int32_t i = 0; i < hatCount; ++i) {
        const Uint8 h = SDL_JoystickGetHat(j, i);
        hats[i] = ((h & SDL_HAT_UP) ? 1 : 0) | ((h & SDL_HAT_RIGHT) ? 2 : 0) | ((h & SDL_HAT_DOWN) ? 4 : 0) |
                  ((h & SDL_HAT_LEFT) ? 8 : 0);
    }
    return true;
}

void OsPad_SetRumble(int32_t id, float left, float right) {
    OpenPad* pad = Find(id);
    if (!pad) return;
    auto speed = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
    SDL_JoystickRumble(pad->joystick, speed(left), speed(right), 1000);
}
