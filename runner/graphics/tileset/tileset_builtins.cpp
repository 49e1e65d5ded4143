#include "runner/graphics/tileset/tileset_builtins.h"

#include <string>
#include <vector>

#include "runner/core/call/call.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"
#include "runner/graphics/page/texture_page.h"
#include "runner/graphics/prim/array_values.h"
#include "runner/graphics/texgroup/texture_uvs.h"
#include "runner/graphics/tileset/background.h"

namespace {

const CBackground* TilesetArg(RValue* args) {
    const CBackground* b = Tileset_Data(Arg_GetInt32(args, 0));
    if (!b) Error_Raise("Trying to get texture from non-existing tileset.");
    return b;
}

void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (const CBackground* b = TilesetArg(args)) Texture_ResultHandle(&result, b->GetTexture());
}

void F_TilesetGetUvs(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    if (const CBackground* b = TilesetArg(args)) Texture_UVsOfHandle(&result, b->GetTexture());
}

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    RValue_AssignString(&result, Background_GetName(Arg_GetInt32(args, 0)));
}

// The animated tiles: a member per tile whose row shows more than the tile itself, holding the row
// up to its first 0.
void AddFrames(KKObjectBase* info, const CBackground* b) {
    RValue frames;
    frames.flags = 0;
    KKObjectBase* table = Struct_CreateInValue(&frames);
    Struct_SetupGenericObject(&frames);
    const int32_t perTile = b->frameCount;
    for (int32_t i = 0; perTile > 0 && i < b->tileCount; ++i) {
        const int32_t* row = b->frames.data() + static_cast<size_t>(i) * static_cast<size_t>(perTile);
        int32_t n = 0;
        bool onlyItself = true;
        while (n < perTile && row[n] != 0) {
            onlyItself = onlyItself && row[n] == i;
            ++n;
        }
        if (n == 0 || onlyItself) continue;
        std::vector<double> values(row, row + n);
        RValue list;
        list.flags = 0;
        list.kind = VALUE_UNDEFINED;
        RValue_MakeRealArray(&list, n, values.data());
        table->AddValue(std::to_string(i).c_str(), &list, 0);
        FreeValue(&list);
    }
    info->AddValue("frames", &frames, 0);
    FreeValue(&frames);
}

void F_TilesetGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    const CBackground* b = Tileset_Data(Arg_GetInt32(args, 0));
    if (!b) return;
    FreeValueIfCounted(&result);
    result.flags = 0;
    KKObjectBase* info = Struct_CreateInValue(&result);
    Struct_SetupGenericObject(&result);
    info->AddNumber("width", b->GetWidth(), 0);
    info->AddNumber("height", b->GetHeight(), 0);
    info->AddNumber("texture", b->GetPage(), 0);
    info->AddNumber("tile_width", b->tileWidth, 0);
    info->AddNumber("tile_height", b->tileHeight, 0);
    info->AddNumber("tile_horizontal_separator", b->tileHSeparator, 0);
    info->AddNumber("tile_vertical_separator", b->tileVSeparator, 0);
    info->AddNumber("tile_columns", b->tileColumns, 0);
    info->AddNumber("tile_count", b->tileCount, 0);
    info->AddNumber("frame_count", b->frameCount, 0);
    info->AddNumber("frame_length_ms", static_cast<double>(b->frameLength) / 1000.0, 0);
    AddFrames(info, b);
}

}  // namespace

void Tileset_RegisterBuiltins() {
    Function_Register("tileset_get_texture", F_TilesetGetTexture, 1, 1);
    Function_Register("tileset_get_uvs", F_TilesetGetUvs, 1, 1);
    Function_Register("tileset_get_name", F_TilesetGetName, 1, 1);
    Function_Register("tileset_get_info", F_TilesetGetInfo, 1, 1);
}
