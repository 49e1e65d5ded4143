// The gamepad_* built-ins: slots addressed by number, standard codes resolved per slot kind.
#include <cstdlib>
#include <cstring>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/gamepad/gamepad.h"

namespace {

constexpr int32_t kStandardSlots = 4;

// The device of argument 0, or null for a slot outside the table (the result keeps its default).
GamepadDevice* SlotArg(RValue* args) {
    return Gamepad_Device(Arg_GetInt32(args, 0));
}

// Built-ins that need the standard controller layer say once per run that it is missing.
void WarnOnce() {
    static bool warned = false;
    if (Gamepad_IsXInputLoaded() || warned) return;
    warned = true;
    if (MainConsole) MainConsole->Output("!!!!! %s not found. Gamepad support disabled", "xinput1_3.dll");
}

int32_t Gamepad_ResolveButtonCode(int32_t slot, int32_t code) {
    if (slot < kStandardSlots) {
        static const int32_t kStandard[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
        if (code >= 32769 && code <= 32784) return kStandard[code - 32769];
        return code >= 32768 ? -1 : code;
    }
    if (code >= 32769 && code <= 32784) return code - 32769;
    if (code >= 32799 && code <= 32810) return code - 32799 + 16;
    return code;
}

int32_t Gamepad_ResolveAxisCode(int32_t slot, int32_t code) {
    if (slot < kStandardSlots) {
        if (code == 32786) return 0x8001;
        if (code == 32788) return 0x8003;
        if (code == 32787) return 2;
        return code >= 32768 ? 0 : code;
    }
    if (code >= 32785 && code <= 32788) return code - 32785;
    return code;
}

void ResultReal(RValue& result, double d) {
    AssignReal(&result, d);
}

#define GAMEPAD_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

GAMEPAD_BUILTIN(F_IsSupported) {
    (void)argc;
    (void)args;
    ResultReal(result, Gamepad_IsXInputLoaded() ? 1 : 0);
}

GAMEPAD_BUILTIN(F_GetDeviceCount) {
    (void)argc;
    (void)args;
    ResultReal(result, Gamepad_DeviceCount());
}

GAMEPAD_BUILTIN(F_IsConnected) {
    ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    if (GamepadDevice* d = SlotArg(args)) ResultReal(result, d->connected ? 1 : 0);
}

GAMEPAD_BUILTIN(F_GetDescription) {
    RValue_AssignString(&result, "");
    if (!Arg_HasCount(argc, 1)) return;
    if (GamepadDevice* d = SlotArg(args)) RValue_AssignString(&result, d->description.c_str());
}

template <bool Threshold>
GAMEPAD_BUILTIN(F_GetLimit) {
    ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    if (GamepadDevice* d = SlotArg(args)) ResultReal(result, Threshold ? d->buttonThreshold : d->axisDeadZone);
}

template <bool Threshold>
GAMEPAD_BUILTIN(F_SetLimit) {
    ResultReal(result, 0);
    if (!Arg_HasCount(argc, 2)) return;
    GamepadDevice* d = SlotArg(args);
    if (!d) return;
    const float v = Arg_GetFloat(args, 1);
    if (!(v >= 0.0f && v <= 1.0f))
        return Error_Raise(Threshold ? "Button threshold is outside the accepted range"
                                     : "Axis dead zone is outside the accepted range");
    (Threshold ? d->buttonThreshold : d->axisDeadZone) = v;
}

enum class Count { Buttons, Axes, Hats };
template <Count C>
GAMEPAD_BUILTIN(F_Count) {
    ResultReal(result, 0);
    if (!Arg_HasCount(argc, 1)) return;
    GamepadDevice* d = SlotArg(args);
    if (!d) return;
    ResultReal(result, C == Count::Buttons ? d->ButtonCount() : C == Count::Axes ? d->AxisCount() : d->HatCount());
}

enum class Check { Down, Pressed, Released, Value };
template <Check C>
GAMEPAD_BUILTIN(F_Button) {
    ResultReal(result, 0);
    WarnOnce();
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t slot = Arg_GetInt32(args, 0);
    GamepadDevice* d = Gamepad_Device(slot);
    if (!d) return;
    const int32_t code = Gamepad_ResolveButtonCode(slot, Arg_GetInt32(args, 1));
    switch (C) {
        case Check::Down:
            return ResultReal(result, d->ButtonDown(code) ? 1 : 0);
        case Check::Pressed:
            return ResultReal(result, d->ButtonPressed(code) ? 1 : 0);
        case Check::Released:
            return ResultReal(result, d->ButtonReleased(code) ? 1 : 0);
        case Check::Value:
            return ResultReal(result, d->ButtonValue(code));
    }
}

GAMEPAD_BUILTIN(F_AxisValue) {
    ResultReal(result, 0);
    WarnOnce();
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t slot = Arg_GetInt32(args, 0);
    if (GamepadDevice* d = Gamepad_Device(slot))
        ResultReal(result, d->AxisValue(Gamepad_ResolveAxisCode(slot, Arg_GetInt32(args, 1))));
}

GAMEPAD_BUILTIN(F_HatValue) {
    ResultReal(result, 0);
    WarnOnce();
    if (!Arg_HasCount(argc, 2)) return;
    if (GamepadDevice* d = SlotArg(args)) ResultReal(result, d->HatValue(Arg_GetInt32(args, 1)));
}

GAMEPAD_BUILTIN(F_RemoveMapping) {
    (void)result;
    if (!Arg_HasCount(argc, 1)) return;
    if (GamepadDevice* d = SlotArg(args)) d->RemoveMapping();
}

GAMEPAD_BUILTIN(F_TestMapping) {
    (void)result;
    if (!Arg_HasCount(argc, 2)) return;
    if (GamepadDevice* d = SlotArg(args)) d->SetMappingFromString(Arg_GetString(args, 1));
}

GAMEPAD_BUILTIN(F_GetMapping) {
    if (!Arg_HasCount(argc, 1)) return;
    GamepadDevice* d = SlotArg(args);
    RValue_AssignString(&result, d ? d->GetMappingText().c_str() : "device index out of range");
}

GAMEPAD_BUILTIN(F_GetGuid) {
    if (!Arg_HasCount(argc, 1)) return;
    GamepadDevice* d = SlotArg(args);
    if (!d) return RValue_AssignString(&result, "device index out of range");
    RValue_AssignString(&result, d->guid.empty() ? "none" : d->guid.c_str());
}

GAMEPAD_BUILTIN(F_SetVibration) {
    ResultReal(result, 0);
    WarnOnce();
    if (!Arg_HasCount(argc, 3)) return;
    if (GamepadDevice* d = SlotArg(args)) d->SetVibration(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

GAMEPAD_BUILTIN(F_Enumerate) {
    (void)result;
    (void)argc;
    (void)args;
}

GAMEPAD_BUILTIN(F_AddMappingFromString) {
    (void)result;
    if (!Arg_HasCount(argc, 1)) return;
    const char* line = Arg_GetString(args, 0);
    // The line is checked and reported; it does not join the list.
    GamepadMapping* mapping = GamepadMapping_ParseLine(line);
    if (!mapping && MainConsole) MainConsole->Output("Unable to parse mapping string - %s\n", line ? line : "");
    delete mapping;
}

GAMEPAD_BUILTIN(F_AddMappingFromFile) {
    if (!Arg_HasCount(argc, 1)) return;
    ResultReal(result, GamepadMapping_LoadFile(Arg_GetString(args, 0)));
}

GAMEPAD_BUILTIN(F_GetHardwareMappings) {
    (void)argc;
    (void)args;
    std::string all;
    for (const GamepadMapping* m = GamepadMapping_ListHead(); m; m = m->next) all += GamepadMapping_ToText(m) + "\n";
    RValue_AssignString(&result, all.c_str());
}

GAMEPAD_BUILTIN(F_SetColour) {
    ResultReal(result, 0);
    WarnOnce();
    if (!Arg_HasCount(argc, 2)) return;
    // The slot is read like every other's: a wrong kind is an error, an absent pad reads nothing more.
    if (!SlotArg(args)) return;
    (void)Arg_GetInt32(args, 1);
}

const char* OptionName(RValue* args, int32_t i) {
    return RValue_Kind(&args[i]) == VALUE_STRING ? Arg_GetString(args, i) : "";
}

// No platform device here exposes options, so every lookup fails as it says.
GAMEPAD_BUILTIN(F_SetOption) {
    AssignBool(&result, false);
    WarnOnce();
    if (!Arg_HasCount(argc, 3)) return;
    const int32_t slot = Arg_GetInt32(args, 0);
    if (!Gamepad_Device(slot)) return;
    if (MainConsole) MainConsole->Output("Failed to set option '%s' for gamepad %d.\n", OptionName(args, 1), slot);
}

GAMEPAD_BUILTIN(F_GetOption) {
    (void)result;
    WarnOnce();
    if (!Arg_HasCount(argc, 2)) return;
    const int32_t slot = Arg_GetInt32(args, 0);
    if (!Gamepad_Device(slot)) return;
    if (MainConsole) MainConsole->Output("Could not get option '%s' for gamepad %d.\n", OptionName(args, 1), slot);
}

}  // namespace

void Gamepad_RegisterBuiltins() {
    Function_Register("gamepad_is_supported", F_IsSupported, 0);
    Function_Register("gamepad_get_device_count", F_GetDeviceCount, 0);
    Function_Register("gamepad_is_connected", F_IsConnected, 1);
    Function_Register("gamepad_get_description", F_GetDescription, 1);
    Function_Register("gamepad_get_button_threshold", F_GetLimit<true>, 1);
    Function_Register("gamepad_set_button_threshold", F_SetLimit<true>, 2);
    Function_Register("gamepad_get_axis_deadzone", F_GetLimit<false>, 1);
    Function_Register("gamepad_set_axis_deadzone", F_SetLimit<false>, 2);
    Function_Register("gamepad_button_count", F_Count<Count::Buttons>, 1);
    Function_Register("gamepad_button_check", F_Button<Check::Down>, 2);
    Function_Register("gamepad_button_check_pressed", F_Button<Check::Pressed>, 2);
    Function_Register("gamepad_button_check_released", F_Button<Check::Released>, 2);
    Function_Register("gamepad_button_value", F_Button<Check::Value>, 2);
    Function_Register("gamepad_axis_count", F_Count<Count::Axes>, 1);
    Function_Register("gamepad_axis_value", F_AxisValue, 2);
    Function_Register("gamepad_hat_value", F_HatValue, 2);
    Function_Register("gamepad_hat_count", F_Count<Count::Hats>, 1);
    Function_Register("gamepad_remove_mapping", F_RemoveMapping, 1);
    Function_Register("gamepad_test_mapping", F_TestMapping, 2);
    Function_Register("gamepad_get_mapping", F_GetMapping, 1);
    Function_Register("gamepad_get_guid", F_GetGuid, 1);
    Function_Register("gamepad_set_vibration", F_SetVibration, 3);
    Function_Register("gamepad_enumerate", F_Enumerate, 0);
    Function_Register("gamepad_add_hardware_mapping_from_string", F_AddMappingFromString, 1);
    Function_Register("gamepad_add_hardware_mapping_from_file", F_AddMappingFromFile, 1);
    Function_Register("gamepad_get_hardware_mappings", F_GetHardwareMappings, 0);
    Function_Register("gamepad_set_color", F_SetColour, 2);
    Function_Register("gamepad_set_colour", F_SetColour, 2);
    Function_Register("gamepad_set_option", F_SetOption, 3);
    Function_Register("gamepad_get_option", F_GetOption, 2);

    if (!GamepadMapping_ListHead())
        GamepadMapping_ParseText(kGamepadBuiltinMappings, std::strlen(kGamepadBuiltinMappings));
    GamepadMapping_LoadFile("gamecontrollerdb.txt");
    if (const char* line = std::getenv("SDL_GAMECONTROLLERCONFIG")) {
        GamepadMapping* mapping = GamepadMapping_ParseLine(line);
        if (!mapping && MainConsole) MainConsole->Output("Unable to parse mapping string - %s\n", line);
        delete mapping;
    }
}
