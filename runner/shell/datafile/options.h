// The game's option switches (the OPTN chunk of the data file) and the settings read from
// options.ini before the window and the graphics device exist.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/shell/datafile/game_data.h"

class IniFile;

struct OptionSettings {
    bool fullScreen = false;
    bool flag1 = false;
    bool flag3 = false;
    bool showCursor = true;  // flag 4
    int32_t numberA = 100;
    bool flag5 = false;
    bool flag6 = false;
    uint32_t windowColour = 0xFFFFFF;
    bool flag8 = false;
    int32_t numberB = 0;
    bool altEnterTogglesFullScreen = true;  // flag 9
    bool flag10 = true;
    bool flag11 = true;
    bool flag12 = true;
    bool flag13 = true;
    bool flag14 = true;
    int32_t numberC = 0;
    bool skipFrameWhenInBackground = false;  // flag 15
    bool flag16 = true;
    const char* text = nullptr;  // into the data file image
    bool flag17 = false;
    int32_t flag18 = 255;
    bool flag19 = true;
    bool flag20 = false;
    bool errorsAreFatal = false;  // flag 21
    bool flag22 = false;
    bool flag23 = false;
    bool flag24 = false;
    bool flag25 = false;
    bool collisionSetting = false;  // flag 27
    bool arrayOwnerChecks = false;  // flag 29

    // Named constants that are not reserved, in chunk order. The arrays keep room for the version
    // entries, whose slots stay empty at the end.
    int32_t constantCount = 0;
    std::vector<std::string> constantNames;
    std::vector<std::string> constantValues;
    int32_t versionMajor = 0;
    int32_t versionMinor = 0;
    int32_t versionBuild = 0;
    int32_t versionRevision = 0;
};
extern OptionSettings g_Options;
extern bool Option_DisableFileSandbox;

// Settings that both the options chunk and options.ini reach.
struct PreGraphicsSettings {
    int32_t sleepMargin = 10;  // milliseconds of the frame sleep
    // Opaque white when the options chunk names none.
    uint32_t drawColour = 0xFFFFFFFF;
    uint32_t defaultDrawColour = 0xFFFFFFFF;
    bool singleVertexBuffer = true;
    bool noVertexBuffer = false;
    bool manualVSync = false;
    // Set by the command line: -multivb / -novb, -manualvsync and -sleepmargin win over options.ini.
    bool commandLineVertexBuffer = false;
    bool commandLineManualVSync = false;
    bool commandLineSleepMargin = false;
    // The data file or options.ini named a sleep margin this pass (start-up applies it, then clears
    // this).
    bool sleepMarginGiven = false;
};
extern PreGraphicsSettings g_PreGraphics;

// The keys of the "DEFAULT" section of options.ini (the OptionsIniFile).
struct OptionsIniSettings {
    bool orientLandscape = true;
    bool orientLandscapeFlipped = true;
    bool orientPortrait = true;
    bool orientPortraitFlipped = true;
    bool debugMode = false;
    uint32_t audioDebugFlags = 0;
    bool trace = false;
};
extern OptionsIniSettings g_OptionsIni;

void Option_SetDefaults();
// False for a flags-layout chunk of another version (the defaults stay), and for a chunk whose
// fields or constants lie outside it (with GameData_Fail).
bool Option_LoadChunk(const GameDataChunk& chunk);
// Each section's PreGraphicsInitFile calls "PreGraphicsInitialisation" with its PreGraphicsInitArg
// in the first library of the file list that exists (a console line when none does).
void Options_ReadWindowsIni(IniFile* ini);
void Options_ReadIni(IniFile* ini);
