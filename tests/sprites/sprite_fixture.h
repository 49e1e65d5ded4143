// Sprites made in code for the sprite tests: SPRT chunks written by zvpack and read back, and
// run-time sprites built from pixel blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/shell/datafile/game_data.h"
#include "runner/sprites/sprite.h"
#include "tools/zvpack/lib/chunks.h"

// Holds the data-file bytes the loaded sprites point into.
class SpriteTable : public ::testing::Test {
  protected:
    void TearDown() override { Sprite_FreeAll(); }

    // Builds the writer's file and reads its SPRT chunk; the file's bytes stay in bytes_.
    bool Load(DataFileWriter& w, std::string* why = nullptr) {
        bytes_ = w.Build();
        return LoadBytes(w.PayloadOffset("SPRT"), why);
    }
    bool LoadBytes(size_t payload, std::string* why = nullptr) {
        uint32_t length = 0;
        std::memcpy(&length, &bytes_[payload - 4], 4);
        std::string reason;
        bool ok = Sprite_LoadChunk(ByteView(bytes_.data(), bytes_.size()), payload, length, &reason);
        if (why) *why = reason;
        return ok;
    }
    void Patch(size_t at, int32_t v) { std::memcpy(&bytes_[at], &v, 4); }
    int32_t Word(size_t at) const {
        int32_t v;
        std::memcpy(&v, &bytes_[at], 4);
        return v;
    }

    std::vector<uint8_t> bytes_;
};

// A run-time bitmap sprite of one or more frames of RGBA words (0xAABBGGRR).
inline CSprite* MakeBitmapSprite(int32_t width, int32_t height,
                                 const std::vector<std::vector<uint32_t>>& frames) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    s->width = width;
    s->height = height;
    for (const auto& f : frames) {
        auto* b = new CSpriteBitmap;
        b->width = width;
        b->height = height;
        b->pixels = f;
        s->bitmaps.push_back(b);
    }
    s->frameCount = static_cast<int32_t>(frames.size());
    return s;
}

// Pixels from rows of characters: '#' opaque white, '+' alpha 128, anything else clear.
inline std::vector<uint32_t> Pixels(const std::vector<std::string>& rows) {
    std::vector<uint32_t> px;
    for (const std::string& r : rows)
        for (char c : r) px.push_back(c == '#' ? 0xFFFFFFFFu : c == '+' ? 0x80FFFFFFu : 0u);
    return px;
}
