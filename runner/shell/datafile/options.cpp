#include "runner/shell/datafile/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runner/core/containers/byte_view.h"
#include "runner/core/error/console.h"
#include "runner/core/value/value.h"
#include "runner/shell/extension/extension_main.h"
#include "runner/shell/ini/ini_file.h"
#include "runner/shell/ini/options_ini.h"

OptionSettings g_Options;
bool Option_DisableFileSandbox = false;
PreGraphicsSettings g_PreGraphics;
OptionsIniSettings g_OptionsIni;

namespace {

// Where each switch lies: its bit in the flags layout and its word in the classic layout.
struct SwitchSlot {
    bool OptionSettings::*field;
    int bit;
    int word;
};
constexpr SwitchSlot kSwitches[] = {
    {&OptionSettings::flag1, 1, 1},
    {&OptionSettings::flag3, 3, 3},
    {&OptionSettings::showCursor, 4, 4},
    {&OptionSettings::flag5, 5, 6},
    {&OptionSettings::flag6, 6, 7},
    {&OptionSettings::flag8, 8, 13},
    {&OptionSettings::altEnterTogglesFullScreen, 9, 15},
    {&OptionSettings::flag10, 10, 16},
    {&OptionSettings::flag11, 11, 17},
    {&OptionSettings::flag12, 12, 18},
    {&OptionSettings::flag13, 13, 19},
    {&OptionSettings::flag14, 14, 20},
    {&OptionSettings::skipFrameWhenInBackground, 15, 22},
    {&OptionSettings::flag16, 16, 23},
    {&OptionSettings::flag17, 17, 27},
    {&OptionSettings::flag19, 18, 29},
    {&OptionSettings::flag20, 20, 31},
    {&OptionSettings::errorsAreFatal, 21, 32},
    {&OptionSettings::flag22, 22, 33},
};

// Classic layout: word 35 is the constant count and the entries start at byte 144.
constexpr uint32_t kClassicCountAt = 35 * 4;
constexpr uint32_t kClassicEntriesAt = 144;
constexpr uint32_t kFlagsCountAt = 60;
constexpr uint32_t kFlagsEntriesAt = 64;

// The chunk's payload, read at offsets from its start.
ByteCursor Payload(const GameDataChunk& chunk) {
    return ByteCursor(ByteView(chunk.payload, chunk.length), 0);
}

bool Named(const char* name, const char* reserved) {
    return name && std::strcmp(name, reserved) == 0;
}

int32_t DecimalOf(const char* text) {
    return text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : 0;
}

// Constants: the two applied ones first, then the kept ones and the version numbers.
bool ReadConstants(const GameDataChunk& chunk, uint32_t count, uint32_t entriesAt) {
    ByteCursor payload = Payload(chunk);
    if ((chunk.length - entriesAt) / 8 < count)
        return GameData_Fail("Damaged OPTN chunk: %u constants do not fit", count);
    std::vector<const char*> names(count), values(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameAt = payload.At<uint32_t>(entriesAt + 8 * i);
        const uint32_t valueAt = payload.At<uint32_t>(entriesAt + 8 * i + 4);
        names[i] = chunk.file.Text(nameAt);
        values[i] = chunk.file.Text(valueAt);
        if ((nameAt && !names[i]) || (valueAt && !values[i]))
            return GameData_Fail("Damaged OPTN chunk: constant %u names no text", i);
    }
    uint32_t remaining = count;
    for (uint32_t i = 0; i < count; ++i) {
        if (Named(names[i], "@@SleepMargin")) {
            g_PreGraphics.sleepMargin = DecimalOf(values[i]);
            g_PreGraphics.sleepMarginGiven = true;
            --remaining;
        } else if (Named(names[i], "@@DrawColour")) {
            const uint32_t colour =
                values[i] ? static_cast<uint32_t>(std::strtoll(values[i], nullptr, 0)) : 0;
            g_PreGraphics.drawColour = colour;
            g_PreGraphics.defaultDrawColour = colour;
            --remaining;
        }
    }
    g_Options.constantCount = static_cast<int32_t>(remaining);
    g_Options.constantNames.assign(remaining, std::string());
    g_Options.constantValues.assign(remaining, std::string());
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = names[i];
        if (Named(name, "@@SleepMargin") || Named(name, "@@DrawColour")) continue;
        if (Named(name, "@@VersionMajor")) {
            g_Options.versionMajor = DecimalOf(values[i]);
        } else if (Named(name, "@@VersionMinor")) {
            g_Options.versionMinor = DecimalOf(values[i]);
        } else if (Named(name, "@@VersionBuild")) {
            g_Options.versionBuild = DecimalOf(values[i]);
        } else if (Named(name, "@@VersionRevision")) {
            g_Options.versionRevision = DecimalOf(values[i]);
        } else {
            g_Options.constantNames[kept] = name ? name : "";
            g_Options.constantValues[kept] = values[i] ? values[i] : "";
            ++kept;
        }
    }
    return true;
}

// An entry of options.ini whose value is not empty.
const char* IniValue(IniFile* ini, const char* section, const char* key) {
    IniEntry* entry = ini->FindEntry(section, key);
    return entry && !entry->value.empty() ? entry->value.c_str() : nullptr;
}

}  // namespace

void Option_SetDefaults() {
    OptionSettings& o = g_Options;
    o.fullScreen = false;
    o.flag1 = o.flag3 = false;
    o.showCursor = true;
    o.numberA = 100;
    o.flag5 = o.flag6 = false;
    o.windowColour = 0xFFFFFF;
    o.flag8 = false;
    o.numberB = 0;
    o.altEnterTogglesFullScreen = o.flag10 = o.flag11 = o.flag12 = o.flag13 = o.flag14 = true;
    o.numberC = 0;
    o.skipFrameWhenInBackground = false;
    o.flag16 = true;
    o.text = nullptr;
    o.flag17 = false;
    o.flag18 = 255;
    o.flag19 = true;
    o.flag20 = o.errorsAreFatal = o.flag22 = false;
    o.constantCount = 0;
    o.constantNames.clear();
    o.constantValues.clear();
    o.arrayOwnerChecks = true;
    g_ArrayCopyOnWrite = true;
}

bool Option_LoadChunk(const GameDataChunk& chunk) {
    ByteCursor payload = Payload(chunk);
    if (chunk.length < 4) return GameData_Fail("Damaged OPTN chunk: %u bytes", chunk.length);
    OptionSettings& o = g_Options;
    const bool afterVersion4 = g_GameData.header.version > 4;
    bool fullScreen = false;
    uint32_t count = 0, entriesAt = 0, textAt = 0;
    if (payload.At<int32_t>(0) < 0) {
        if (chunk.length < kFlagsEntriesAt)
            return GameData_Fail("Damaged OPTN chunk: %u bytes", chunk.length);
        if (payload.At<int32_t>(4) != 2) return false;
        const uint32_t flags = payload.At<uint32_t>(8);
        auto bit = [flags](int n) { return ((flags >> n) & 1u) != 0; };
        fullScreen = bit(0);
        for (const SwitchSlot& s : kSwitches) o.*s.field = bit(s.bit);
        o.numberA = payload.At<int32_t>(16);
        o.windowColour = payload.At<uint32_t>(20);
        o.numberB = payload.At<int32_t>(36);
        o.numberC = payload.At<int32_t>(40);
        textAt = payload.At<uint32_t>(52);
        o.flag18 = payload.At<uint32_t>(56) != 0 ? 1 : 0;
        if (afterVersion4) o.flag23 = bit(23);
        o.flag24 = bit(24);
        o.flag25 = bit(25);
        o.collisionSetting = bit(27);
        if (!g_GameDataSwitches.liveWallpaper) Option_DisableFileSandbox = bit(28);
        o.arrayOwnerChecks = bit(29);
        // Arrays are counted and copied on write only when the game asks for it.
        g_ArrayCopyOnWrite = o.arrayOwnerChecks;
        count = payload.At<uint32_t>(kFlagsCountAt);
        entriesAt = kFlagsEntriesAt;
    } else {
        if (chunk.length < kClassicEntriesAt)
            return GameData_Fail("Damaged OPTN chunk: %u bytes", chunk.length);
        auto word = [&payload](int n) { return payload.At<uint32_t>(static_cast<uint32_t>(n) * 4) != 0; };
        fullScreen = word(0);
        for (const SwitchSlot& s : kSwitches) o.*s.field = word(s.word);
        o.numberA = payload.At<int32_t>(5 * 4);
        o.windowColour = payload.At<uint32_t>(8 * 4);
        o.numberB = payload.At<int32_t>(14 * 4);
        o.numberC = payload.At<int32_t>(21 * 4);
        textAt = payload.At<uint32_t>(26 * 4);
        o.flag18 = word(28) ? 1 : 0;
        if (afterVersion4) o.flag23 = word(34);
        o.flag24 = o.flag25 = false;
        count = payload.At<uint32_t>(kClassicCountAt);
        entriesAt = kClassicEntriesAt;
    }
    o.fullScreen = fullScreen && !g_GameDataSwitches.inAWindow;
    o.text = chunk.file.Text(textAt);
    if (textAt && !o.text)
        return GameData_Fail("Damaged OPTN chunk: its text offset %u names no text", textAt);
    if (g_GameDataSwitches.liveWallpaper) Option_DisableFileSandbox = false;
    return ReadConstants(chunk, count, entriesAt);
}

void Options_ReadWindowsIni(IniFile* ini) {
    if (!ini) return;
    for (const auto& [sectionName, section] : ini->Sections()) {
        auto file = section.keys.find("PreGraphicsInitFile");
        if (file == section.keys.end()) continue;
        auto arg = section.keys.find("PreGraphicsInitArg");
        const char* argument = arg == section.keys.end() ? "" : arg->second.value.c_str();
        const char* files = file->second.value.c_str();
        // A list naming no library that exists is a packaging matter: the debug console says so.
        if (!Extension_CallFromFileList(files, "PreGraphicsInitialisation", argument)) {
            if (DebugConsole)
                DebugConsole->Output("Failed to initialized extension, tried files: %s.\n", files);
        }
    }
    PreGraphicsSettings& p = g_PreGraphics;
    if (!p.commandLineVertexBuffer) {
        if (const char* v = IniValue(ini, "Windows", "VertexBufferMethod")) {
            switch (std::strtol(v, nullptr, 10)) {
                case 0:
                    p.singleVertexBuffer = true, p.noVertexBuffer = false;
                    break;
                case 1:
                    p.singleVertexBuffer = false, p.noVertexBuffer = false;
                    break;
                case 2:
                    p.singleVertexBuffer = false, p.noVertexBuffer = true;
                    break;
                default:
                    break;
            }
        }
    }
    if (!p.commandLineManualVSync) {
        if (const char* v = IniValue(ini, "Windows", "AlternateSyncMethod"))
            if (std::strtol(v, nullptr, 10) != 0) p.manualVSync = true;
    }
    if (!p.commandLineSleepMargin) {
        if (const char* v = IniValue(ini, "Windows", "SleepMargin")) {
            p.sleepMargin = std::max(static_cast<int32_t>(std::strtol(v, nullptr, 10)), 0);
            p.sleepMarginGiven = true;
        }
    }
}

void Options_ReadIni(IniFile* ini) {
    OptionsIniSettings& s = g_OptionsIni;
    // Debug mode and tracing come from this game's file alone.
    s.debugMode = false;
    s.audioDebugFlags = 0;
    s.trace = false;
    if (!ini) return;
    OptionsIniFile_GetSwitch(ini, "DEFAULT", "OrientLandscape", &s.orientLandscape);
    OptionsIniFile_GetSwitch(ini, "DEFAULT", "OrientLandscapeFlipped", &s.orientLandscapeFlipped);
    OptionsIniFile_GetSwitch(ini, "DEFAULT", "OrientPortrait", &s.orientPortrait);
    OptionsIniFile_GetSwitch(ini, "DEFAULT", "OrientPortraitFlipped", &s.orientPortraitFlipped);
    int32_t value = 0;
    if (OptionsIniFile_GetInt(ini, "DEFAULT", "Debug", &value) && value != 0) {
        s.debugMode = true;
        s.audioDebugFlags = 0x40000002u;
    }
    value = 0;
    if (OptionsIniFile_GetInt(ini, "DEFAULT", "Trace", &value) && value != 0) s.trace = true;
}
