#include "runner/library/buffer/gif_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"
#include "runner/library/buffer/buffer.h"
#include "runner/shell/image/gif_library.h"

// ---- the quantiser ----

namespace {

constexpr int32_t kNeurons = 256;
constexpr int32_t kReserved = 3;
constexpr int32_t kSampling = 30;
constexpr double kBeta = 1.0 / 1024;
constexpr double kFarAway = 3.4028234663852886e38;

}  // namespace

void NeuQuant::Learn(const uint32_t* pixels, int32_t count) {
    network_[0][0] = network_[0][1] = network_[0][2] = 0;
    network_[1][0] = network_[1][1] = network_[1][2] = 255;
    network_[2][0] = network_[2][1] = network_[2][2] = 0;
    for (int32_t i = kReserved; i < kNeurons; ++i)
        network_[i][0] = network_[i][1] = network_[i][2] = (i - kReserved) * 255.0 / (kNeurons - kReserved);
    for (int32_t i = 0; i < kNeurons; ++i) {
        freq_[i] = 1.0 / kNeurons;
        bias_[i] = 0;
    }
    const int32_t samplePixels = count / kSampling;
    // A short frame would make the step zero; every sample then counts as one step.
    const int32_t delta = std::max(samplePixels / 100, 1);
    int32_t alpha = 1024;
    int32_t radius = 2048;
    auto radiusNeurons = [](int32_t r) {
        const int32_t n = r >> 6;
        return n <= 1 ? 0 : n;
    };
    int32_t rad = radiusNeurons(radius);
    int32_t step = 503;
    for (int32_t prime : {499, 491, 487})
        if (count % prime != 0) {
            step = prime;
            break;
        }
    int64_t pos = 0;
    for (int32_t i = 0; i < samplePixels; ++i) {
        const uint32_t p = pixels[pos];
        const double b = (p >> 16) & 255, g = (p >> 8) & 255, r = p & 255;
        if (i == 0) {
            network_[2][0] = b;
            network_[2][1] = g;
            network_[2][2] = r;
        }
        bool reserved = false;
        for (int32_t k = 0; k < kReserved; ++k)
            reserved |= network_[k][0] == b && network_[k][1] == g && network_[k][2] == r;
        if (!reserved) {
            const int32_t j = Contest(b, g, r);
            if (j >= kReserved) {
                const double a = alpha / 1024.0;
                network_[j][0] -= (network_[j][0] - b) * a;
                network_[j][1] -= (network_[j][1] - g) * a;
                network_[j][2] -= (network_[j][2] - r) * a;
                if (rad > 0) {
                    const int32_t lo = std::max(j - rad, 2), hi = std::min(j + rad, kNeurons);
                    for (int32_t q = 0;; ++q) {
                        const int32_t up = j + 1 + q, down = j - 1 - q;
                        if (up >= hi && down <= lo) break;
                        const double f =
                            (double(rad) * rad - double(q) * q) * (alpha / 1024.0) / (double(rad) * rad);
                        for (int32_t n : {up, down}) {
                            if ((n == up && n < hi) || (n == down && n > lo)) {
                                network_[n][0] -= f * (network_[n][0] - b);
                                network_[n][1] -= f * (network_[n][1] - g);
                                network_[n][2] -= f * (network_[n][2] - r);
                            }
                        }
                    }
                }
            }
        }
        pos += step;
        while (pos >= count) pos -= count;
        if ((i + 1) % delta == 0) {
            alpha -= alpha / 39;
            radius -= radius / 30;
            rad = radiusNeurons(radius);
        }
    }
    for (int32_t i = 0; i < kNeurons; ++i) {
        for (int32_t c = 0; c < 3; ++c)
            sorted_[i][c] = std::clamp(static_cast<int32_t>(network_[i][c] + 0.5), 0, 255);
        sorted_[i][3] = i;
    }
    BuildIndex();
}

int32_t NeuQuant::Contest(double b, double g, double r) {
    double best = kFarAway, bestBiased = kFarAway;
    int32_t bestPos = -1, bestBiasedPos = -1;
    for (int32_t i = kReserved; i < kNeurons; ++i) {
        const double dist =
            std::fabs(network_[i][0] - b) + std::fabs(network_[i][1] - g) + std::fabs(network_[i][2] - r);
        if (dist < best) {
            best = dist;
            bestPos = i;
        }
        const double biased = dist - bias_[i];
        if (biased < bestBiased) {
            bestBiased = biased;
            bestBiasedPos = i;
        }
        freq_[i] -= freq_[i] * kBeta;
        bias_[i] += freq_[i];
    }
    if (bestPos >= 0) {
        freq_[bestPos] += kBeta;
        bias_[bestPos] -= 1.0;
    }
    return bestBiasedPos;
}

void NeuQuant::BuildIndex() {
    int32_t previous = 0, start = 0;
    for (int32_t i = 0; i < kNeurons; ++i) {
        int32_t smallPos = i, smallValue = sorted_[i][1];
        for (int32_t j = i + 1; j < kNeurons; ++j)
            if (sorted_[j][1] < smallValue) {
                smallPos = j;
                smallValue = sorted_[j][1];
            }
        if (smallPos != i) std::swap(sorted_[i], sorted_[smallPos]);
        if (smallValue != previous) {
            netindex_[previous] = (start + i) >> 1;
            for (int32_t j = previous + 1; j < smallValue; ++j) netindex_[j] = i;
            previous = smallValue;
            start = i;
        }
    }
    netindex_[previous] = (start + kNeurons - 1) >> 1;
    for (int32_t j = previous + 1; j < 256; ++j) netindex_[j] = kNeurons - 1;
}

int32_t NeuQuant::Search(int32_t b, int32_t g, int32_t r) const {
    int32_t bestd = 1000, best = -1;
    // One neuron at green distance greenDist: kept when its whole distance is the best so far.
    auto consider = [&](int32_t at, int32_t greenDist) {
        const int32_t* p = sorted_[at];
        int32_t dist = std::abs(greenDist) + std::abs(p[0] - b);
        if (dist >= bestd) return;
        dist += std::abs(p[2] - r);
        if (dist < bestd) {
            bestd = dist;
            best = at;
        }
    };
    int32_t i = netindex_[std::clamp(g, 0, 255)], j = i - 1;
    while (i < kNeurons || j >= 0) {
        if (i < kNeurons) {
            const int32_t dist = sorted_[i][1] - g;
            if (dist >= bestd) {
                i = kNeurons;
            } else {
                consider(i++, dist);
            }
        }
        if (j >= 0) {
            const int32_t dist = g - sorted_[j][1];
            if (dist >= bestd) {
                j = -1;
            } else {
                consider(j--, dist);
            }
        }
    }
    return best;
}

void NeuQuant::Colour(int32_t k, uint8_t rgb[3]) const {
    rgb[0] = static_cast<uint8_t>(sorted_[k][2]);
    rgb[1] = static_cast<uint8_t>(sorted_[k][1]);
    rgb[2] = static_cast<uint8_t>(sorted_[k][0]);
}

int32_t Gif_FixedIndex(int32_t r, int32_t g, int32_t b) {
    return (r * 8 / 256) * 32 + (g * 8 / 256) * 4 + b * 4 / 256;
}

// ---- animations ----

namespace {

// GIF screens are 16-bit wide and high.
constexpr int32_t kGifMaxSide = 65535;
// Each frame added holds about five bytes a pixel while it is made (pixels, coverage, raster), so a
// script's huge size in one call is refused at gif_open rather than exhausting memory later.
constexpr int64_t kGifMaxPixels = int64_t{1} << 26;

struct GifAnimation {
    const GifLibrary* lib = nullptr;
    GifFileType* gif = nullptr;
    int32_t buffer = -1;
    int32_t width = 0, height = 0;
    int32_t background = 0;
};
std::vector<GifAnimation*> g_gifs;

int Gif_WriteToBuffer(GifFileType* file, const GifByteType* bytes, int count) {
    const auto index = static_cast<int32_t>(reinterpret_cast<intptr_t>(file->UserData));
    BufferManager_WriteBytes(index, bytes, count);
    return count;
}

ColorMapObject* FixedColourMap(const GifLibrary* lib) {
    GifColorType colours[256];
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t g = 0; g < 8; ++g)
            for (int32_t b = 0; b < 4; ++b) {
                GifColorType& c = colours[r * 32 + g * 4 + b];
                c.Red = static_cast<GifByteType>((r + 0.5) * 255 / 8);
                c.Green = static_cast<GifByteType>((g + 0.5) * 255 / 8);
                c.Blue = static_cast<GifByteType>((b + 0.5) * 255 / 4);
            }
    return lib->GifMakeMapObject(256, colours);
}

GifAnimation* AnimationArg(RValue* args, int32_t i) {
    const int32_t index = Arg_GetInt32(args, i);
    if (index < 0 || static_cast<size_t>(index) >= g_gifs.size()) return nullptr;
    return g_gifs[static_cast<size_t>(index)];
}

// The frames handed to the encoder, which closing it leaves behind.
void FreeFrames(const GifLibrary* lib, SavedImage* images, int count) {
    for (int i = 0; i < count; ++i) {
        SavedImage& image = images[i];
        lib->GifFreeMapObject(image.ImageDesc.ColorMap);
        std::free(image.RasterBits);
        lib->GifFreeExtensions(&image.ExtensionBlockCount, &image.ExtensionBlocks);
    }
    std::free(images);
}

// The screen, then each frame's extensions (an extension's continuation blocks follow it), image
// descriptor and rows; the caller closes the encoder.
bool WriteFrames(const GifLibrary* lib, GifFileType* gif) {
    if (lib->EGifPutScreenDesc(gif, gif->SWidth, gif->SHeight, gif->SColorResolution, gif->SBackGroundColor,
                               gif->SColorMap) != GIF_OK)
        return false;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        if (image.RasterBits == nullptr) continue;
        for (int e = 0; e < image.ExtensionBlockCount;) {
            const ExtensionBlock& first = image.ExtensionBlocks[e];
            if (lib->EGifPutExtensionLeader(gif, first.Function) != GIF_OK ||
                lib->EGifPutExtensionBlock(gif, first.ByteCount, first.Bytes) != GIF_OK)
                return false;
            for (++e;
                 e < image.ExtensionBlockCount && image.ExtensionBlocks[e].Function == CONTINUE_EXT_FUNC_CODE;
                 ++e)
                if (lib->EGifPutExtensionBlock(gif, image.ExtensionBlocks[e].ByteCount,
                                               image.ExtensionBlocks[e].Bytes) != GIF_OK)
                    return false;
            if (lib->EGifPutExtensionTrailer(gif) != GIF_OK) return false;
        }
        const GifImageDesc& d = image.ImageDesc;
        if (lib->EGifPutImageDesc(gif, d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap) != GIF_OK)
            return false;
        for (int row = 0; row < d.Height; ++row)
            if (lib->EGifPutLine(gif, image.RasterBits + static_cast<size_t>(row) * d.Width, d.Width) !=
                GIF_OK)
                return false;
        // The descriptor kept a copy of the frame's colour map, which the next one would orphan.
        lib->GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    return true;
}

// Encodes the whole file into the animation's buffer and closes the encoder; the buffer index.
int32_t Finish(int32_t index) {
    GifAnimation* a = g_gifs[static_cast<size_t>(index)];
    g_gifs[static_cast<size_t>(index)] = nullptr;
    const int32_t buffer = a->buffer;
    // Writing closes the encoder but leaves the frames it was given: they are freed here.
    SavedImage* images = a->gif->SavedImages;
    const int count = a->gif->ImageCount;
    // Writing the screen descriptor replaces the screen colour map with a copy of it.
    ColorMapObject* screenColours = a->gif->SColorMap;
    const GifLibrary* lib = a->lib;
    if (!WriteFrames(lib, a->gif)) MainConsole->Output("gif_save: the GIF could not be encoded\n");
    lib->GifFreeMapObject(a->gif->Image.ColorMap);  // left by a frame whose rows failed to write
    a->gif->Image.ColorMap = nullptr;
    int error = 0;
    lib->EGifCloseFile(a->gif, &error);
    FreeFrames(lib, images, count);
    lib->GifFreeMapObject(screenColours);
    delete a;
    return buffer;
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    if (argc < 2) {
        Error_Raise("gif_open: must specify dimensions for gif");
        return;
    }
    const int32_t width = Arg_GetInt32(args, 0);
    const int32_t height = Arg_GetInt32(args, 1);
    if (width < 1 || height < 1 || width > kGifMaxSide || height > kGifMaxSide) return;
    if (int64_t{width} * height > kGifMaxPixels) {
        if (DebugConsole)
            DebugConsole->Output("gif_open: %d x %d pixels is larger than a GIF frame may be (%lld pixels)\n",
                                 width, height, static_cast<long long>(kGifMaxPixels));
        return;
    }
    // Without the library no animation is made: the script gets -1, as for any animation refused.
    std::string why;
    const GifLibrary* lib = GifLibrary_Open(&why);
    if (lib == nullptr) {
        if (DebugConsole) DebugConsole->Output("gif_open: %s\n", why.c_str());
        return;
    }
    size_t slot = 0;
    while (slot < g_gifs.size() && g_gifs[slot]) ++slot;
    if (slot == g_gifs.size()) g_gifs.resize(std::max<size_t>(1, g_gifs.size() * 2), nullptr);
    auto* a = new GifAnimation;
    a->lib = lib;
    a->buffer = BufferManager_CreateBuffer(16384, kBufferGrow, 1);
    int error = 0;
    a->gif =
        lib->EGifOpen(reinterpret_cast<void*>(static_cast<intptr_t>(a->buffer)), Gif_WriteToBuffer, &error);
    if (a->gif == nullptr) {
        BufferManager_FreeBuffer(a->buffer);
        delete a;
        return;
    }
    a->width = width;
    a->height = height;
    if (argc > 2) {
        const auto colour = static_cast<uint32_t>(Arg_GetInt64(args, 2));
        a->background = Gif_FixedIndex(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
    }
    a->gif->SWidth = width;
    a->gif->SHeight = height;
    a->gif->SColorResolution = 8;
    a->gif->SBackGroundColor = a->background;
    a->gif->SColorMap = FixedColourMap(lib);
    a->gif->ImageCount = 0;
    lib->EGifSetGifVersion(a->gif, true);
    g_gifs[slot] = a;
    Arg_ResultReal(result, static_cast<double>(slot));
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    GifAnimation* a = AnimationArg(args, 0);
    const auto surface = static_cast<int32_t>(Arg_GetRefIndex(args, 1, REFTYPE_SURFACE, false));
    const int32_t delay = Arg_GetInt32(args, 2);
    int32_t x = 0, y = 0;
    if (argc >= 5) {
        x = Arg_GetInt32(args, 3);
        y = Arg_GetInt32(args, 4);
    }
    bool adaptive = true;
    if (argc == 4) adaptive = Arg_GetInt32(args, 3) != 0;
    if (argc >= 6) adaptive = Arg_GetInt32(args, 5) != 0;
    const BufferSurfaceHooks& h = Buffer_SurfaceHooks();
    if (a == nullptr || !h.exists || !h.read || !h.exists(surface)) return;
    if (h.format && h.format(surface) != 6) {
        if (DebugConsole && h.formatName)
            DebugConsole->Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                                 h.formatName(h.format(surface)), h.formatName(6));
        return;
    }
    const int32_t w = a->width, rows = a->height;
    if (adaptive && int64_t{w} * rows < 503) {
        Error_Raise("Gif too small");
        return;
    }
    int32_t sw = 0, sh = 0, bpp = 0;
    uint8_t* pixels = h.read(surface, false, &sw, &sh, &bpp);
    Arg_ResultReal(result, 0);
    if (pixels == nullptr) return;
    // The frame's pixels (red in the low byte), black with alpha 0 outside the surface.
    std::vector<uint32_t> frame(static_cast<size_t>(w) * rows, 0);
    std::vector<bool> inside(frame.size(), false);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < w; ++c) {
            const int64_t sx = int64_t{x} + c, sy = int64_t{y} + r;
            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh || bpp != 4) continue;
            uint32_t p;
            std::memcpy(&p, pixels + (sy * sw + sx) * 4, 4);
            frame[static_cast<size_t>(r) * w + c] = p;
            inside[static_cast<size_t>(r) * w + c] = true;
        }
    MemoryManager_Free(pixels, false);

    auto* raster = static_cast<GifByteType*>(std::malloc(frame.size()));
    if (raster == nullptr) return;
    const GifLibrary* lib = a->lib;
    SavedImage* image = lib->GifMakeSavedImage(a->gif, nullptr);
    if (image == nullptr) {
        std::free(raster);
        return;
    }
    image->ImageDesc.Left = image->ImageDesc.Top = 0;
    image->ImageDesc.Width = w;
    image->ImageDesc.Height = rows;
    image->ImageDesc.Interlace = false;
    image->RasterBits = raster;
    std::memset(image->RasterBits, a->background, frame.size());
    static const GifByteType kLoop[3] = {1, 0, 0};
    lib->GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE,
                              11, reinterpret_cast<unsigned char*>(const_cast<char*>("NETSCAPE2.0")));
    lib->GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                              const_cast<GifByteType*>(kLoop));
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType controlBytes[4];
    lib->EGifGCBToExtension(&control, controlBytes);
    lib->GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE, 4,
                              controlBytes);
    if (adaptive) {
        auto quant = std::make_unique<NeuQuant>();
        quant->Learn(frame.data(), static_cast<int32_t>(frame.size()));
        GifColorType colours[256];
        for (int32_t k = 0; k < 256; ++k) {
            uint8_t rgb[3];
            quant->Colour(k, rgb);
            colours[k] = {rgb[0], rgb[1], rgb[2]};
        }
        image->ImageDesc.ColorMap = lib->GifMakeMapObject(256, colours);
        for (size_t i = 0; i < frame.size(); ++i) {
            const uint32_t p = frame[i];
            image->RasterBits[i] =
                static_cast<GifByteType>(quant->Search((p >> 16) & 255, (p >> 8) & 255, p & 255));
        }
    } else {
        for (size_t i = 0; i < frame.size(); ++i) {
            if (!inside[i]) continue;
            const uint32_t p = frame[i];
            image->RasterBits[i] =
                static_cast<GifByteType>(Gif_FixedIndex(p & 255, (p >> 8) & 255, (p >> 16) & 255));
        }
    }
}

void F_GifSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    const int32_t index = Arg_GetInt32(args, 0);
    if (AnimationArg(args, 0) == nullptr) return;
    const char* name = Arg_GetString(args, 1);
    const int32_t buffer = Finish(index);
    if (CBuffer* b = BufferManager_GetBuffer(buffer)) b->SaveToFile(name, 0, -1);
    BufferManager_FreeBuffer(buffer);
    Arg_ResultReal(result, 0);
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    Arg_ResultReal(result, -1);
    if (AnimationArg(args, 0) == nullptr) return;
    Arg_ResultReal(result, Finish(Arg_GetInt32(args, 0)));
}

}  // namespace

void Gif_RegisterBuiltins() {
    Function_Register("gif_open", F_GifOpen, -1);
    Function_Register("gif_add_surface", F_GifAddSurface, 3);
    Function_Register("gif_save", F_GifSave, 2);
    Function_Register("gif_save_buffer", F_GifSaveBuffer, 1);
}

void Gif_FreeAll() {
    for (GifAnimation*& a : g_gifs) {
        if (a == nullptr) continue;
        int error = 0;
        SavedImage* images = a->gif->SavedImages;
        const int count = a->gif->ImageCount;
        // Closing an encoder that never wrote leaves its screen colour map behind.
        a->lib->GifFreeMapObject(a->gif->SColorMap);
        a->gif->SColorMap = nullptr;
        a->lib->EGifCloseFile(a->gif, &error);
        FreeFrames(a->lib, images, count);
        BufferManager_FreeBuffer(a->buffer);
        delete a;
        a = nullptr;
    }
    g_gifs.clear();
}
