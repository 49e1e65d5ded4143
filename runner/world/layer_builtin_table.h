// The layer built-ins in registration order, with their argument counts: one row per built-in,
// expanded into the declarations below and into the registration.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

#define LAYER_BUILTIN_ROWS(ROW) LAYER_BUILTIN_ROWS_BEFORE_TILESETS(ROW) LAYER_BUILTIN_ROWS_AFTER_TILESETS(ROW)

// The tileset queries (tileset_get_texture .. tileset_get_info) belong to the graphics; their rows
// come between these two halves.
#define LAYER_BUILTIN_ROWS_BEFORE_TILESETS(ROW)                         \
    /* layers */                                                        \
    ROW("layer_get_id", F_LayerGetId, 1)                                \
    ROW("layer_get_id_at_depth", F_LayerGetIdAtDepth, 1)                \
    ROW("layer_get_depth", F_LayerGetDepth, 1)                          \
    ROW("layer_create", F_LayerCreate, 2)                               \
    ROW("layer_destroy", F_LayerDestroy, 1)                             \
    ROW("layer_destroy_instances", F_LayerDestroyInstances, 1)          \
    ROW("layer_add_instance", F_LayerAddInstance, 2)                    \
    ROW("layer_has_instance", F_LayerHasInstance, 2)                    \
    ROW("layer_set_visible", F_LayerSetVisible, 2)                      \
    ROW("layer_get_visible", F_LayerGetVisible, 1)                      \
    ROW("layer_exists", F_LayerExists, 1)                               \
    ROW("layer_x", F_LayerX, 2)                                         \
    ROW("layer_y", F_LayerY, 2)                                         \
    ROW("layer_get_x", F_LayerGetX, 1)                                  \
    ROW("layer_get_y", F_LayerGetY, 1)                                  \
    ROW("layer_hspeed", F_LayerHspeed, 2)                               \
    ROW("layer_vspeed", F_LayerVspeed, 2)                               \
    ROW("layer_get_hspeed", F_LayerGetHspeed, 1)                        \
    ROW("layer_get_vspeed", F_LayerGetVspeed, 1)                        \
    ROW("layer_script_begin", F_LayerScriptBegin, 2)                    \
    ROW("layer_script_end", F_LayerScriptEnd, 2)                        \
    ROW("layer_shader", F_LayerShader, 2)                               \
    ROW("layer_get_script_begin", F_LayerGetScriptBegin, 1)             \
    ROW("layer_get_script_end", F_LayerGetScriptEnd, 1)                 \
    ROW("layer_get_shader", F_LayerGetShader, 1)                        \
    ROW("layer_set_target_room", F_LayerSetTargetRoom, 1)               \
    ROW("layer_get_target_room", F_LayerGetTargetRoom, 0)               \
    ROW("layer_reset_target_room", F_LayerResetTargetRoom, 0)           \
    ROW("layer_get_all", F_LayerGetAll, 0)                              \
    ROW("layer_get_all_elements", F_LayerGetAllElements, 1)             \
    ROW("layer_get_name", F_LayerGetName, 1)                            \
    ROW("layer_depth", F_LayerDepth, 2)                                 \
    ROW("layer_get_element_layer", F_LayerGetElementLayer, 1)           \
    ROW("layer_get_element_type", F_LayerGetElementType, 1)             \
    ROW("layer_element_move", F_LayerElementMove, 2)                    \
    ROW("layer_force_draw_depth", F_LayerForceDrawDepth, 2)             \
    ROW("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0)      \
    ROW("layer_get_forced_depth", F_LayerGetForcedDepth, 0)             \
    /* background elements */                                           \
    ROW("layer_background_get_id", F_LayerBackgroundGetId, 1)           \
    ROW("layer_background_exists", F_LayerBackgroundExists, 2)          \
    ROW("layer_background_create", F_LayerBackgroundCreate, 2)          \
    ROW("layer_background_destroy", F_LayerBackgroundDestroy, 1)        \
    ROW("layer_background_visible", F_LayerBackgroundVisible, 2)        \
    ROW("layer_background_htiled", F_LayerBackgroundHtiled, 2)          \
    ROW("layer_background_vtiled", F_LayerBackgroundVtiled, 2)          \
    ROW("layer_background_xscale", F_LayerBackgroundXscale, 2)          \
    ROW("layer_background_yscale", F_LayerBackgroundYscale, 2)          \
    ROW("layer_background_stretch", F_LayerBackgroundStretch, 2)        \
    ROW("layer_background_blend", F_LayerBackgroundBlend, 2)            \
    ROW("layer_background_alpha", F_LayerBackgroundAlpha, 2)            \
    ROW("layer_background_index", F_LayerBackgroundIndex, 2)            \
    ROW("layer_background_speed", F_LayerBackgroundSpeed, 2)            \
    ROW("layer_background_sprite", F_LayerBackgroundSprite, 2)          \
    ROW("layer_background_change", F_LayerBackgroundSprite, 2)          \
    ROW("layer_background_get_visible", F_LayerBackgroundGetVisible, 1) \
    ROW("layer_background_get_sprite", F_LayerBackgroundGetSprite, 1)   \
    ROW("layer_background_get_htiled", F_LayerBackgroundGetHtiled, 1)   \
    ROW("layer_background_get_vtiled", F_LayerBackgroundGetVtiled, 1)   \
    ROW("layer_background_get_xscale", F_LayerBackgroundGetXscale, 1)   \
    ROW("layer_background_get_yscale", F_LayerBackgroundGetYscale, 1)   \
    ROW("layer_background_get_stretch", F_LayerBackgroundGetStretch, 1) \
    ROW("layer_background_get_blend", F_LayerBackgroundGetBlend, 1)     \
    ROW("layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1)     \
    ROW("layer_background_get_index", F_LayerBackgroundGetIndex, 1)     \
    ROW("layer_background_get_speed", F_LayerBackgroundGetSpeed, 1)     \
    /* sprite elements */                                               \
    ROW("layer_sprite_get_id", F_LayerSpriteGetId, 2)                   \
    ROW("layer_sprite_exists", F_LayerSpriteExists, 2)                  \
    ROW("layer_sprite_create", F_LayerSpriteCreate, 4)                  \
    ROW("layer_sprite_destroy", F_LayerSpriteDestroy, 1)                \
    ROW("layer_sprite_change", F_LayerSpriteChange, 2)                  \
    ROW("layer_sprite_index", F_LayerSpriteIndex, 2)                    \
    ROW("layer_sprite_speed", F_LayerSpriteSpeed, 2)                    \
    ROW("layer_sprite_xscale", F_LayerSpriteXscale, 2)                  \
    ROW("layer_sprite_yscale", F_LayerSpriteYscale, 2)                  \
    ROW("layer_sprite_angle", F_LayerSpriteAngle, 2)                    \
    ROW("layer_sprite_blend", F_LayerSpriteBlend, 2)                    \
    ROW("layer_sprite_alpha", F_LayerSpriteAlpha, 2)                    \
    ROW("layer_sprite_x", F_LayerSpriteX, 2)                            \
    ROW("layer_sprite_y", F_LayerSpriteY, 2)                            \
    ROW("layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1)           \
    ROW("layer_sprite_get_index", F_LayerSpriteGetIndex, 1)             \
    ROW("layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1)             \
    ROW("layer_sprite_get_xscale", F_LayerSpriteGetXscale, 1)           \
    ROW("layer_sprite_get_yscale", F_LayerSpriteGetYscale, 1)           \
    ROW("layer_sprite_get_angle", F_LayerSpriteGetAngle, 1)             \
    ROW("layer_sprite_get_blend", F_LayerSpriteGetBlend, 1)             \
    ROW("layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1)             \
    ROW("layer_sprite_get_x", F_LayerSpriteGetX, 1)                     \
    ROW("layer_sprite_get_y", F_LayerSpriteGetY, 1)                     \
    /* instances on layers */                                           \
    ROW("instance_activate_layer", F_InstanceActivateLayer, 1)          \
    ROW("instance_deactivate_layer", F_InstanceDeactivateLayer, 1)      \
    /* tilemap elements */                                              \
    ROW("layer_tilemap_get_id", F_LayerTilemapGetId, 1)                 \
    ROW("layer_tilemap_exists", F_LayerTilemapExists, 2)                \
    ROW("layer_tilemap_create", F_LayerTilemapCreate, 6)                \
    ROW("layer_tilemap_destroy", F_LayerTilemapDestroy, 1)              \
    /* tilemaps and tilesets */                                         \
    ROW("tilemap_tileset", F_TilemapTileset, 2)                         \
    ROW("tilemap_x", F_TilemapX, 2)                                     \
    ROW("tilemap_y", F_TilemapY, 2)                                     \
    ROW("tilemap_set", F_TilemapSet, 4)                                 \
    ROW("tilemap_set_at_pixel", F_TilemapSetAtPixel, 4)

#define LAYER_BUILTIN_ROWS_AFTER_TILESETS(ROW)                          \
    ROW("tilemap_get_tileset", F_TilemapGetTileset, 1)                  \
    ROW("tilemap_get_tile_width", F_TilemapGetTileWidth, 1)             \
    ROW("tilemap_get_tile_height", F_TilemapGetTileHeight, 1)           \
    ROW("tilemap_get_width", F_TilemapGetWidth, 1)                      \
    ROW("tilemap_get_height", F_TilemapGetHeight, 1)                    \
    ROW("tilemap_set_width", F_TilemapSetWidth, 2)                      \
    ROW("tilemap_set_height", F_TilemapSetHeight, 2)                    \
    ROW("tilemap_get_x", F_TilemapGetX, 1)                              \
    ROW("tilemap_get_y", F_TilemapGetY, 1)                              \
    ROW("tilemap_get", F_TilemapGet, 3)                                 \
    ROW("tilemap_get_at_pixel", F_TilemapGetAtPixel, 3)                 \
    ROW("tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3)     \
    ROW("tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3)     \
    ROW("tilemap_clear", F_TilemapClear, 2)                             \
    ROW("draw_tilemap", F_DrawTilemap, 3)                               \
    ROW("draw_tile", F_DrawTile, 5)                                     \
    ROW("tilemap_set_global_mask", F_TilemapSetGlobalMask, 1)           \
    ROW("tilemap_get_global_mask", F_TilemapGetGlobalMask, 0)           \
    ROW("tilemap_set_mask", F_TilemapSetMask, 2)                        \
    ROW("tilemap_get_mask", F_TilemapGetMask, 1)                        \
    ROW("tilemap_get_frame", F_TilemapGetFrame, 1)                      \
    /* tile data values */                                              \
    ROW("tile_set_empty", F_TileSetEmpty, 1)                            \
    ROW("tile_set_index", F_TileSetIndex, 2)                            \
    ROW("tile_set_flip", F_TileSetFlip, 2)                              \
    ROW("tile_set_mirror", F_TileSetMirror, 2)                          \
    ROW("tile_set_rotate", F_TileSetRotate, 2)                          \
    ROW("tile_get_empty", F_TileGetEmpty, 1)                            \
    ROW("tile_get_index", F_TileGetIndex, 1)                            \
    ROW("tile_get_flip", F_TileGetFlip, 1)                              \
    ROW("tile_get_mirror", F_TileGetMirror, 1)                          \
    ROW("tile_get_rotate", F_TileGetRotate, 1)                          \
    /* tile elements */                                                 \
    ROW("layer_tile_exists", F_LayerTileExists, 2)                      \
    ROW("layer_tile_create", F_LayerTileCreate, 8)                      \
    ROW("layer_tile_destroy", F_LayerTileDestroy, 1)                    \
    ROW("layer_tile_change", F_LayerTileChange, 2)                      \
    ROW("layer_tile_xscale", F_LayerTileXscale, 2)                      \
    ROW("layer_tile_yscale", F_LayerTileYscale, 2)                      \
    ROW("layer_tile_blend", F_LayerTileBlend, 2)                        \
    ROW("layer_tile_alpha", F_LayerTileAlpha, 2)                        \
    ROW("layer_tile_x", F_LayerTileX, 2)                                \
    ROW("layer_tile_y", F_LayerTileY, 2)                                \
    ROW("layer_tile_region", F_LayerTileRegion, 5)                      \
    ROW("layer_tile_visible", F_LayerTileVisible, 2)                    \
    ROW("layer_tile_get_sprite", F_LayerTileGetSprite, 1)               \
    ROW("layer_tile_get_xscale", F_LayerTileGetXscale, 1)               \
    ROW("layer_tile_get_yscale", F_LayerTileGetYscale, 1)               \
    ROW("layer_tile_get_blend", F_LayerTileGetBlend, 1)                 \
    ROW("layer_tile_get_alpha", F_LayerTileGetAlpha, 1)                 \
    ROW("layer_tile_get_x", F_LayerTileGetX, 1)                         \
    ROW("layer_tile_get_y", F_LayerTileGetY, 1)                         \
    ROW("layer_tile_get_region", F_LayerTileGetRegion, 1)               \
    ROW("layer_tile_get_visible", F_LayerTileGetVisible, 1)             \
    /* instance elements */                                             \
    ROW("layer_instance_get_instance", F_LayerInstanceGetInstance, 1)   \
    LAYER_SEQUENCE_ROWS(ROW)                                            \
    /* text elements */                                                 \
    ROW("layer_text_get_id", F_LayerTextGetId, 2)                       \
    ROW("layer_text_exists", F_LayerTextExists, 2)                      \
    ROW("layer_text_create", F_LayerTextCreate, 5)                      \
    ROW("layer_text_destroy", F_LayerTextDestroy, 1)                    \
    ROW("layer_text_x", F_LayerTextX, 2)                                \
    ROW("layer_text_y", F_LayerTextY, 2)                                \
    ROW("layer_text_angle", F_LayerTextAngle, 2)                        \
    ROW("layer_text_xscale", F_LayerTextXscale, 2)                      \
    ROW("layer_text_yscale", F_LayerTextYscale, 2)                      \
    ROW("layer_text_blend", F_LayerTextBlend, 2)                        \
    ROW("layer_text_alpha", F_LayerTextAlpha, 2)                        \
    ROW("layer_text_font", F_LayerTextFont, 2)                          \
    ROW("layer_text_xorigin", F_LayerTextXorigin, 2)                    \
    ROW("layer_text_yorigin", F_LayerTextYorigin, 2)                    \
    ROW("layer_text_text", F_LayerTextText, 2)                          \
    ROW("layer_text_halign", F_LayerTextHalign, 2)                      \
    ROW("layer_text_valign", F_LayerTextValign, 2)                      \
    ROW("layer_text_charspacing", F_LayerTextCharspacing, 2)            \
    ROW("layer_text_linespacing", F_LayerTextLinespacing, 2)            \
    ROW("layer_text_framew", F_LayerTextFramew, 2)                      \
    ROW("layer_text_frameh", F_LayerTextFrameh, 2)                      \
    ROW("layer_text_wrap", F_LayerTextWrap, 2)                          \
    ROW("layer_text_get_x", F_LayerTextGetX, 1)                         \
    ROW("layer_text_get_y", F_LayerTextGetY, 1)                         \
    ROW("layer_text_get_xscale", F_LayerTextGetXscale, 1)               \
    ROW("layer_text_get_yscale", F_LayerTextGetYscale, 1)               \
    ROW("layer_text_get_angle", F_LayerTextGetAngle, 1)                 \
    ROW("layer_text_get_blend", F_LayerTextGetBlend, 1)                 \
    ROW("layer_text_get_alpha", F_LayerTextGetAlpha, 1)                 \
    ROW("layer_text_get_font", F_LayerTextGetFont, 1)                   \
    ROW("layer_text_get_xorigin", F_LayerTextGetXorigin, 1)             \
    ROW("layer_text_get_yorigin", F_LayerTextGetYorigin, 1)             \
    ROW("layer_text_get_text", F_LayerTextGetText, 1)                   \
    ROW("layer_text_get_halign", F_LayerTextGetHalign, 1)               \
    ROW("layer_text_get_valign", F_LayerTextGetValign, 1)               \
    ROW("layer_text_get_charspacing", F_LayerTextGetCharspacing, 1)     \
    ROW("layer_text_get_linespacing", F_LayerTextGetLinespacing, 1)     \
    ROW("layer_text_get_framew", F_LayerTextGetFramew, 1)               \
    ROW("layer_text_get_frameh", F_LayerTextGetFrameh, 1)               \
    ROW("layer_text_get_wrap", F_LayerTextGetWrap, 1)

// Sequence elements and sequence instances.
#define LAYER_SEQUENCE_ROWS(ROW)                                          \
    ROW("layer_sequence_create", F_LayerSequenceCreate, 4)                \
    ROW("layer_sequence_destroy", F_LayerSequenceDestroy, 1)              \
    ROW("layer_sequence_exists", F_LayerSequenceExists, 2)                \
    ROW("layer_sequence_x", F_LayerSequenceX, 2)                          \
    ROW("layer_sequence_y", F_LayerSequenceY, 2)                          \
    ROW("layer_sequence_angle", F_LayerSequenceAngle, 2)                  \
    ROW("layer_sequence_xscale", F_LayerSequenceXscale, 2)                \
    ROW("layer_sequence_yscale", F_LayerSequenceYscale, 2)                \
    ROW("layer_sequence_headpos", F_LayerSequenceHeadpos, 2)              \
    ROW("layer_sequence_headdir", F_LayerSequenceHeaddir, 2)              \
    ROW("layer_sequence_pause", F_LayerSequencePause, 1)                  \
    ROW("layer_sequence_play", F_LayerSequencePlay, 1)                    \
    ROW("layer_sequence_speedscale", F_LayerSequenceSpeedscale, 2)        \
    ROW("layer_sequence_get_x", F_LayerSequenceGetX, 1)                   \
    ROW("layer_sequence_get_y", F_LayerSequenceGetY, 1)                   \
    ROW("layer_sequence_get_angle", F_LayerSequenceGetAngle, 1)           \
    ROW("layer_sequence_get_xscale", F_LayerSequenceGetXscale, 1)         \
    ROW("layer_sequence_get_yscale", F_LayerSequenceGetYscale, 1)         \
    ROW("layer_sequence_get_headpos", F_LayerSequenceGetHeadpos, 1)       \
    ROW("layer_sequence_get_headdir", F_LayerSequenceGetHeaddir, 1)       \
    ROW("layer_sequence_get_sequence", F_LayerSequenceGetSequence, 1)     \
    ROW("layer_sequence_get_instance", F_LayerSequenceGetInstance, 1)     \
    ROW("layer_sequence_is_paused", F_LayerSequenceIsPaused, 1)           \
    ROW("layer_sequence_is_finished", F_LayerSequenceIsFinished, 1)       \
    ROW("layer_sequence_get_speedscale", F_LayerSequenceGetSpeedscale, 1) \
    ROW("layer_sequence_get_length", F_LayerSequenceGetLength, 1)         \
    ROW("sequence_instance_exists", F_SequenceInstanceExists, 1)

#define LAYER_BUILTIN_DECLARE(name, function, count) \
    void function(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
LAYER_BUILTIN_ROWS(LAYER_BUILTIN_DECLARE)
#undef LAYER_BUILTIN_DECLARE
