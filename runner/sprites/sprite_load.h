// Sprites made or replaced at run time from image files (PNG, the engine's image blocks, raw
// texture blocks) and vector files (".kks") found in the save area or beside the game.
#pragma once

#include <cstddef>
#include <cstdint>

class CSprite;
struct HTTP_REQ_CONTEXT;

struct SpriteLoadFlags {
    bool precise = false;           // the collision kind: a precise mask or the bounding rectangle
    bool removeBackground = false;  // the bottom-left pixel's colour becomes clear; the sprite is transparent
    bool smooth = false;
    bool preload = true;
    int32_t originX = 0, originY = 0;
    bool copyUnchanged = true;  // the pixels keep their own alpha
};

// The new sprite's index, or -1 (the slot given up again) when the file is missing or undecodable.
// An http:// or https:// address answers the new, empty sprite at once; the download fills it and
// posts the Image Loaded event (a failed one shows the placeholder image when asked for).
int32_t Sprite_Add(const char* name, int32_t frames, const SpriteLoadFlags& flags, bool placeholder = false);
// The asynchronous form: files and addresses load through an image request of the texture load
// manager, reporting through async event 60: status 0 loaded, -3 missing (index -1, nothing made),
// -4 not fetched, -5 not decodable (the new sprite stays empty).
int32_t Sprite_AddExt(const char* name, int32_t frames, int32_t originX, int32_t originY, bool prefetch);
bool Sprite_Replace(int32_t index, const char* name, int32_t frames, const SpriteLoadFlags& flags);

// ---- the download and request roads (sprite_fetch.cpp) ----
bool Sprite_IsAddress(const char* name);
void Sprite_StartAddDownload(int32_t index, const char* url, int32_t frames, const SpriteLoadFlags& flags,
                             bool placeholder);
void Sprite_StartAddExtDownload(int32_t index, const char* url, int32_t frames, int32_t originX,
                                int32_t originY, bool prefetch);
// The asynchronous sprite load a native library drives through the runner interface: Begin makes
// the empty sprite "__newsprite<index>" and its request record, which the library hands to its HTTP
// request as user data with Complete and Release as the request's callbacks. Complete builds the
// Image Loaded map, fills the sprite from a decodable download and answers event 60; Release frees
// the record.
void* Sprite_AsyncLoadBegin(int32_t* spriteIndex, int32_t xOrigin, int32_t yOrigin, int32_t frames,
                            int32_t flags);
int32_t Sprite_AsyncLoadComplete(HTTP_REQ_CONTEXT* request, void* spriteRequest, int32_t* map);
void Sprite_AsyncLoadRelease(HTTP_REQ_CONTEXT* request);
// The sprites' part of the texture load manager's image requests; installed at start-up.
void Sprite_InstallImageRequests();
// Fills the sprite at the index with a 64 x 64 filled circle in the current drawing colour; -1 when
// the image cannot be drawn, the index otherwise (nothing changes for an index outside the table).
int32_t Sprite_CreatePlaceholder(int32_t index);

// The conversion of loaded pixels (width x height, in place): opaque unless copied unchanged, then
// with remove background the background colour taken out and, with smooth, the edges softened.
void Sprite_ConvertPixels(uint32_t* pixels, int32_t width, int32_t height, const SpriteLoadFlags& flags);

// Decoded 32-bit pixels of a PNG, QoifImage, GIF or JPEG block, chosen by its first bytes; null when
// it is none of these or does not decode. Freed with ReadPNG_FreeImage. Safe on a job worker.
void* Sprite_DecodeImage(const uint8_t* data, size_t size, int32_t* width, int32_t* height);
// The whole file (a memory-manager block), save area first, then beside the game; null when neither
// has it or the name is refused.
uint8_t* Sprite_ReadNamedFile(const char* name, int32_t* size);
// Hands the whole file to done (which owns the block, null when the read failed): from the save
// area at once, from beside the game on a job worker (at once when no worker takes it). False, with
// done not called, when neither place has the file.
bool Sprite_ReadFileInto(const char* name, void (*done)(void* block, int32_t size, void* user), void* user);
// Names ending ".json" (any case), at least five characters long.
bool Sprite_IsSkeletonFile(const char* name);
