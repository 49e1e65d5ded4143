// The device settings file (one per account) and the player progress file (one per save slot).
#include <iterator>
#include <string>

#include "game/game_builtins.h"
#include "game/game_scripts.h"
#include "game/game_variables.h"
#include "game/manager/manager_functions.h"
#include "game/manager/save_file.h"
#include "game/support/script_toolkit.h"
#include "runner/core/compiled/string_constant.h"
#include "textlib/support/library_script.h"

using namespace zv;
using namespace std::literals;
using manager::SaveKey;

namespace {

const manager::SaveTable kDeviceKeys = manager::SaveFile_DeviceKeys();
const manager::SaveTable kPlayerWriteKeys = manager::SaveFile_ProgressKeys();
// The reader reads the records before the medals.
const SaveKey kPlayerReadKeys[] = {
    kPlayerWriteKeys.keys[0],  kPlayerWriteKeys.keys[1],  kPlayerWriteKeys.keys[2],
    kPlayerWriteKeys.keys[3],  kPlayerWriteKeys.keys[4],  kPlayerWriteKeys.keys[6],
    kPlayerWriteKeys.keys[7],  kPlayerWriteKeys.keys[5],  kPlayerWriteKeys.keys[8],
    kPlayerWriteKeys.keys[9],  kPlayerWriteKeys.keys[10], kPlayerWriteKeys.keys[11],
    kPlayerWriteKeys.keys[12], kPlayerWriteKeys.keys[13],
};

const manager::SaveFamily kDeviceFamily{kDeviceKeys.keys, kDeviceKeys.count};
const manager::SaveFamily kPlayerFamily{kPlayerWriteKeys.keys, kPlayerWriteKeys.count};

constexpr int32_t kSoundGroup = 1;
constexpr int32_t kMusicGroup = 2;

}  // namespace

RValue* zvl_Script_SaveDeviceData(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // var p = string(global.u_id);
    const std::string p = manager::SaveFile_Prefix();
    Line(2);  // var data = { _ratio: global.ratio, ... };
    const Value data = manager::SaveFile_StructOf(kDeviceKeys.keys, kDeviceKeys.count);
    Line(3);  // save_write(p + "devicedata.device", data), the safeguard kept first
    std::string json;
    manager::SaveFile_Write(p + "devicedata.device"s, p + "devicedata_safeguard.device"s, data, kDeviceFamily,
                            &json);
    return Return(result, Value());
}

RValue* zvl_Script_LoadDeviceData(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    const std::string p = manager::SaveFile_Prefix();
    const std::string file = p + "devicedata.device"s;
    Line(2);  // read the file, or its safeguard when it is damaged
    Value data;
    std::string json;
    const manager::SaveRead read =
        manager::SaveFile_Read(file, p + "devicedata_safeguard.device"s, kDeviceFamily, &data, &json);
    if (read == manager::SaveRead::Missing || read == manager::SaveRead::Damaged)
        return Return(result, Value());
    Line(3);  // every key the file holds, into its global
    manager::SaveFile_Apply(data, kDeviceKeys.keys, kDeviceKeys.count, file, true,
                            read == manager::SaveRead::Main ? p + "devicedata_safeguard.device"s : ""s,
                            &kDeviceFamily);
    return Return(result, Value());
}

RValue* zvl_Script_SavePlayerData(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    const std::string p = manager::SaveFile_Prefix();
    Line(2);  // var data = { _unlocksItems: global.UnlockListItems, ... };
    const Value data = manager::SaveFile_StructOf(kPlayerWriteKeys.keys, kPlayerWriteKeys.count);
    Line(3);  // the active slot's file only; no slot, no file
    const std::string name = manager::SaveFile_SlotName("playerdata", ".save", false);
    if (name.empty()) {
        Call(f_show_debug_message,
             "Player Data not saved: "_k + Call(f_string, global[g_VAR_active_save]) + " is no save slot"_k);
        return Return(result, Value());
    }
    std::string json;
    Line(4);
    if (manager::SaveFile_Write(p + name, p + manager::SaveFile_SlotName("playerdata", ".save", true), data,
                                kPlayerFamily, &json))
        Call(f_show_debug_message, "Player Data saved: "_k + manager::SaveFile_Quote(json));
    return Return(result, Value());
}

RValue* zvl_Script_LoadPlayerData(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);
    const std::string p = manager::SaveFile_Prefix();
    Line(2);  // var base = the active slot's name, slot 0's for any other value
    std::string base = manager::SaveFile_SlotName("playerdata", ".save", false);
    std::string guard = manager::SaveFile_SlotName("playerdata", ".save", true);
    if (base.empty()) {
        base = "playerdata.save"s;
        guard = "playerdata_safeguard.save"s;
    }
    Line(3);  // if (file_exists(base)) file_rename(base, p + base);
    if (Call(f_file_exists, base)) Call(f_file_rename, base, p + base);
    Line(4);
    Value data;
    std::string json;
    const manager::SaveRead read = manager::SaveFile_Read(p + base, p + guard, kPlayerFamily, &data, &json);
    if (read == manager::SaveRead::Missing || read == manager::SaveRead::Damaged)
        return Return(result, Value());
    Line(5);
    manager::SaveFile_Apply(data, kPlayerReadKeys, std::size(kPlayerReadKeys), p + base, true,
                            read == manager::SaveRead::Main ? p + guard : ""s, &kPlayerFamily);
    Line(6);  // audio_group_set_gain(2, global.musicvol, 0); audio_group_set_gain(1, global.soundvol, 0);
    Call(f_audio_group_set_gain, kMusicGroup, global[g_VAR_musicvol], 0);
    Call(f_audio_group_set_gain, kSoundGroup, global[g_VAR_soundvol], 0);
    Line(7);
    Call(f_show_debug_message, "Game load! "_k + manager::SaveFile_Quote(json));
    return Return(result, Value());
}

// Each save script's file binds it as a global function.
#define ZV_MANAGER_BIND_FILE(name)                                                                          \
    RValue* zvl_GlobalScript_##name(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) { \
        Script script(__func__, inSelf, inOther);                                                           \
        Line(1);                                                                                            \
        textlib::BindGlobals({{#name, zvl_Script_##name}});                                                 \
        return Return(result, Value());                                                                     \
    }
ZV_MANAGER_BIND_FILE(LoadDeviceData)
ZV_MANAGER_BIND_FILE(SaveDeviceData)
ZV_MANAGER_BIND_FILE(LoadPlayerData)
ZV_MANAGER_BIND_FILE(SavePlayerData)
