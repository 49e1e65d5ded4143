// The texture load manager: reads the page files of dynamic texture groups (at once, or a step per
// frame with file reads and decodes on workers), makes their GPU textures, and keeps every group's
// loaded, fetched and failed state.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include "runner/graphics/page/texture_page.h"

struct TexturePage;

// What decodes a page file, told by its first word.
enum class PageDecoder : int32_t { None = -1, Png = 1, QoifImage = 2, Gif = 3, Jpeg = 4, MarkerWord = 5 };

struct TexturePageLoad {
    int32_t id = 0;
    int32_t page = -1;
    bool prefetch = false;
    std::string fileName;
    std::atomic<void*> data{nullptr};
    std::atomic<int32_t> dataSize{0};
    std::atomic<void*> pixels{nullptr};
    std::atomic<int32_t> width{0}, height{0};
    std::atomic<bool> whiteAlpha{false};  // pixels hold the alpha bytes of a white image
    PageDecoder decoder = PageDecoder::None;
    std::atomic<int32_t> state{0};
    bool cancelled = false;
    TexturePage* record = nullptr;
};

struct TextureGroupJob {
    int32_t id = 0;
    int32_t group = -1;
    bool prefetch = false;
    int32_t state = 0;
    bool cancelled = false;
};

// One asynchronous sprite load (a file or an address): the producers (file reads, downloads, decode
// and skeleton jobs) find it again by id under the manager's lock and write its data and state by
// atomic exchange; the manager steps it each frame and posts the Image Loaded event at its end.
struct ImageLoadRequest {
    int32_t id = 0;
    int32_t sprite = -1;
    int32_t frames = 1;
    int32_t originX = 0, originY = 0;
    bool prefetch = false;
    std::string fileName;
    std::atomic<void*> data{nullptr};  // memory-manager block
    std::atomic<int32_t> dataSize{0};
    std::atomic<void*> pixels{nullptr};  // decoded, freed with ReadPNG_FreeImage
    std::atomic<int32_t> width{0}, height{0};
    // Written with the decoded pixels: one page entry per frame trimmed to its solid pixels (on the
    // whole image), and the trimmed bounds of all frames: left, right, top, bottom.
    std::vector<TPageEntry> entries;
    int32_t bounds[4] = {0, 0, 0, 0};
    int32_t httpStatus = 200;
    std::atomic<int32_t> state{0};
    bool cancelled = false;
    bool spriteDeleted = false;
    bool delivered = false;

    // Skeleton sprites: the sprite-side skeleton (owned until delivered), the atlas folder, the two
    // texts, and one entry per atlas page file.
    struct Page {
        std::string path;
        void* kitPage = nullptr;
        std::atomic<void*> data{nullptr};
        std::atomic<int32_t> size{0};
        std::atomic<void*> pixels{nullptr};
        int32_t width = 0, height = 0;
    };
    void* skeleton = nullptr;
    std::string directory;
    std::atomic<char*> atlasText{nullptr}, jsonText{nullptr};  // memory-manager blocks
    std::atomic<int32_t> atlasLength{0}, jsonLength{0};
    std::atomic<int32_t> pending{0};
    std::vector<std::unique_ptr<Page>> pages;
};

// What the sprites do for the requests: make the images the sprite's, drive a skeleton's pages,
// and free a skeleton that was never delivered. Installed by the sprites at start-up.
struct ImageRequestHooks {
    bool (*spriteExists)(int32_t sprite) = nullptr;
    bool (*apply)(ImageLoadRequest* request) = nullptr;
    // States 2 (read the pages) and 4 (decode them) of a skeleton request.
    void (*stepSkeleton)(ImageLoadRequest* request) = nullptr;
    void (*freeSkeleton)(void* skeleton) = nullptr;
};

// Queues the Image Loaded event (async event 60) with "filename", "id", "http_status" and "status".
void ImageLoadRequest_PostEvent(const char* fileName, int32_t sprite, int32_t httpStatus, int32_t status);

ImageLoadRequest* ImageLoadRequest_Init(ImageLoadRequest* request, const char* fileName, int32_t sprite,
                                        int32_t frames, int32_t originX, int32_t originY, bool prefetch);
void ImageLoadRequest_Free(ImageLoadRequest* request);

class TextureLoadManager {
  public:
    TextureLoadManager() = default;
    ~TextureLoadManager();
    // The manager of the run, made at start-up before the data file is read.
    static TextureLoadManager* Instance();
    static void CreateInstance();

    void Init();
    void Update();
    bool LoadGroup(int32_t group, bool prefetch, bool asynchronous);
    bool UnloadGroup(int32_t group);
    bool FetchTexture(TexturePageLoad* load, bool asynchronous);
    bool StepGroupJob(TextureGroupJob* job, bool asynchronous);
    TexturePageLoad* FindPageLoad(int32_t id);
    int32_t FindGroupJob(int32_t group, bool prefetch);
    bool GroupJobListed(int32_t jobId);
    // A listed load of the page that sets its texture up on the device as soon as it is read.
    bool PrefetchingPageLoadListed(int32_t page);
    void CancelGroup(int32_t group, bool withPages);
    void CancelPage(int32_t textureId, bool withGroup);
    // Starts (or, synchronously, runs) the load of one page's file.
    void FetchPage(int32_t page, bool prefetch, bool asynchronous);
    void OnPageRead(void* data, int32_t size, int32_t loadId);
    void OnPageDecoded(void* pixels, int32_t width, int32_t height, bool whiteAlpha, int32_t loadId);
    // Image requests (image_requests.cpp). With asynchronous set one step, and state 0 lists the
    // request; without it the request runs as far as it can and the caller frees it.
    bool StepRequest(ImageLoadRequest* request, bool asynchronous);
    ImageLoadRequest* FindRequest(int32_t id);
    void CancelSpriteRequests(int32_t sprite);
    size_t RequestCount();
    int32_t NextRequestId();
    static void SetImageRequestHooks(const ImageRequestHooks& hooks);
    static const ImageRequestHooks& ImageRequests();
    // Drops every load and job (the pages they name belong to a data file that is going away).
    void Clear();
    size_t PageLoadCount();
    size_t GroupJobCount();

    bool implicitLoading = true;
    bool debug = false;
    bool asynchronousLoading = true;
    int32_t placeholderSprite = -1;

    // Leaves the lock on unwinding.
    class LeaveLock {
      public:
        explicit LeaveLock(TextureLoadManager* m) : lock_(m->mutex_) {}

      private:
        std::lock_guard<std::recursive_mutex> lock_;
    };

  private:
    std::list<TexturePageLoad*> loads_;
    std::list<TextureGroupJob*> jobs_;
    std::list<ImageLoadRequest*> requests_;
    int32_t nextRequestId_ = 0;
    void StepRequests();
    void ClearRequests();
    std::recursive_mutex mutex_;
    bool initialised_ = false;
    int32_t nextLoadId_ = 0;
    int32_t nextJobId_ = 0;
};

// The request of an id with the manager's lock held while the guard lives; request is null when
// there is no manager or the request is gone.
class LockedImageRequest {
  public:
    explicit LockedImageRequest(int32_t id) {
        if (TextureLoadManager* m = TextureLoadManager::Instance()) {
            lock_ = std::make_unique<TextureLoadManager::LeaveLock>(m);
            request = m->FindRequest(id);
        }
    }
    ImageLoadRequest* request = nullptr;

  private:
    std::unique_ptr<TextureLoadManager::LeaveLock> lock_;
};

// texture_debug_messages: above 0 the loader prints "Loaded texture" lines.
extern int32_t g_TextureDebugLevel;
