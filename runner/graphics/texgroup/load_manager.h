// The texture load manager: reads the page files of dynamic texture groups (at once, or a step per
// frame with file reads and decodes on workers), makes their GPU textures, and keeps every group's
// loaded, fetched and failed state.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

struct TexturePage;

struct TexturePageLoad {
    int32_t id = 0;
    int32_t page = -1;
    bool prefetch = false;
    std::string fileName;
    std::atomic<void*> data{nullptr};
    std::atomic<int32_t> dataSize{0};
    std::atomic<void*> pixels{nullptr};
    std::atomic<int32_t> width{0}, height{0};
    int32_t decoder = -1;  // 1 PNG, 2 QoifImage, 3 GIF, 4 JPEG, 5 marker word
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
    bool PageLoadListed(int32_t page);
    void CancelGroup(int32_t group, bool withPages);
    void CancelPage(int32_t textureId, bool withGroup);
    // Starts (or, synchronously, runs) the load of one page's file.
    void FetchPage(int32_t page, bool prefetch, bool asynchronous);
    void OnPageRead(void* data, int32_t size, int32_t loadId);
    void OnPageDecoded(void* pixels, int32_t width, int32_t height, int32_t loadId);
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
    std::recursive_mutex mutex_;
    bool initialised_ = false;
    int32_t nextLoadId_ = 0;
    int32_t nextJobId_ = 0;
};

// texture_debug_messages: above 0 the loader prints "Loaded texture" lines.
extern int32_t g_TextureDebugLevel;
