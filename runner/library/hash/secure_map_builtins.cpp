// ds_map_secure_save, ds_map_secure_load and their buffer forms.
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"
#include "runner/library/buffer/buffer.h"
#include "runner/library/ds/ds_args.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/hash/secure_map.h"
#include "runner/shell/files/save_area.h"
#include "runner/shell/json/json_text.h"

namespace {

bool MapText(RValue* args, std::string* json) {
    const int32_t index =
        Arg_GetRef(args, 0, REFTYPE_DS_MAP, DsMapTable().length, DsMapTable().Raw(), false, false);
    if (DsMapTable().Get(index) == nullptr) return false;
    Json_MapToText(index, json);
    if (json->empty()) *json = "{ }";
    return true;
}

// A new map of the stored text; -1 when the prefix is not this machine's. A text of this machine
// that does not parse gives the map reference with index -1.
void ResultFromStored(RValue& result, const char* data, size_t length) {
    std::string json;
    if (!SecureDsMap_Decode(data, length, &json)) return;
    Ds_MakeHandle(result, REFTYPE_DS_MAP, Json_ParseToMap(json.c_str(), -1));
}

void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, 0);
    std::string json;
    if (!MapText(args, &json)) return;
    const char* name = Arg_GetString(args, 1);
    const std::string stored = SecureDsMap_Encode(json);
    if (!LoadSave_WriteSaveFile(name, stored.data(), stored.size())) {
        MainConsole->Output("ds_map_secure_save: could not write %s\n", name);
        Arg_ResultReal(result, -1);
    }
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, 0);
    std::string json;
    if (!MapText(args, &json)) return;
    const int32_t index = Arg_GetInt32(args, 1);
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, SecureDsMap_Encode(json).c_str());
    ValueReleaseGuard release{&text};
    Arg_ResultReal(result, BufferManager_WriteValue(index, BUFFER_TEXT, &text));
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const char* name = Arg_GetString(args, 0);
    int32_t length = 0;
    // The game bundle is looked in first, then the save area.
    void* block = LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, &length)
                                                  : LoadSave_ReadSaveFile(name, &length);
    if (block == nullptr) return;
    ResultFromStored(result, static_cast<const char*>(block), static_cast<size_t>(length));
    MemoryManager_Free(block, false);
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const auto index = static_cast<int32_t>(Arg_GetRefIndex(args, 0, REFTYPE_BUFFER, true));
    CBuffer* b = BufferManager_GetBuffer(index);
    if (b == nullptr || b->position < 0 || b->position >= b->size) return;
    ResultFromStored(result, reinterpret_cast<const char*>(b->data + b->position),
                     static_cast<size_t>(b->size - b->position));
}

}  // namespace

void SecureDsMap_RegisterBuiltins() {
    Function_Register("ds_map_secure_save", F_DsMapSecureSave, 2);
    Function_Register("ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2);
    Function_Register("ds_map_secure_load", F_DsMapSecureLoad, 1);
    Function_Register("ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1);
}
