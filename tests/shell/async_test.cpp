// The asynchronous event queue against recording stand-ins for maps, buffers and event dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "runner/shell/async/async_queue.h"

namespace test_shell_async {

namespace {

struct Raised {
    int32_t event;
    int32_t map;
};

struct Recorder {
    int32_t nextMap = 100;
    std::vector<int32_t> liveMaps;
    std::vector<int32_t> destroyed;
    std::vector<int32_t> freedBuffers;
    std::vector<Raised> raised;
    std::vector<std::string> progressKeys;
    void (*duringEvent)(int32_t event) = nullptr;
};
Recorder* g_rec = nullptr;

int32_t NewMap() {
    g_rec->liveMaps.push_back(g_rec->nextMap);
    return g_rec->nextMap++;
}

class AsyncQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_rec = &rec;
        AsyncHooks hooks;
        hooks.createMap = NewMap;
        hooks.createMapFromEntries = [](const AsyncMapEntry* entries, int32_t count) {
            for (int32_t i = 0; i < count; ++i) {
                std::string k = entries[i].key;
                k += "=";
                k += entries[i].text ? entries[i].text : std::to_string(static_cast<int>(entries[i].real));
                g_rec->progressKeys.push_back(k);
            }
            return NewMap();
        };
        hooks.destroyMap = [](int32_t index) {
            g_rec->destroyed.push_back(index);
            std::erase(g_rec->liveMaps, index);  // a missing slot is quietly ignored
        };
        hooks.freeBuffer = [](int32_t index) { g_rec->freedBuffers.push_back(index); };
        hooks.raiseOtherEvent = [](int32_t event) {
            g_rec->raised.push_back({event, g_AsyncLoadMap});
            if (g_rec->duringEvent) g_rec->duringEvent(event);
        };
        Async_SetHooks(hooks);
        Async_Reset();
    }
    void TearDown() override {
        Async_Reset();
        Async_SetHooks(AsyncHooks{});
        g_rec = nullptr;
    }
    bool Live(int32_t map) const {
        return std::find(rec.liveMaps.begin(), rec.liveMaps.end(), map) != rec.liveMaps.end();
    }

    Recorder rec;
};

TEST_F(AsyncQueueTest, QueuedEventsRunInOrderAndTheirMapsEndWithThem) {
    const int32_t firstId = Async_PeekNextId();
    const int32_t a = NewMap(), b = NewMap();
    Async_QueueEvent(a, ASYNC_SAVE_LOAD);
    Async_QueueEventWithBuffer(b, 4, ASYNC_AUDIO_RECORDING);
    EXPECT_EQ(Async_RequestListHead()->id, firstId);
    EXPECT_EQ(Async_PeekNextId(), firstId + 2);  // queued events take ids too
    Async_ProcessQueue();
    ASSERT_EQ(rec.raised.size(), 2u);
    EXPECT_EQ(rec.raised[0].event, 72);
    EXPECT_EQ(rec.raised[0].map, a);
    EXPECT_EQ(rec.raised[1].event, 73);
    EXPECT_EQ(rec.raised[1].map, b);
    EXPECT_FALSE(Live(a));
    EXPECT_FALSE(Live(b));
    EXPECT_EQ(rec.freedBuffers, (std::vector<int32_t>{4}));
    EXPECT_EQ(g_AsyncLoadMap, -1);
    EXPECT_EQ(Async_RequestListHead(), nullptr);
    EXPECT_TRUE(rec.liveMaps.empty());  // the records' own header maps went with them
}

TEST_F(AsyncQueueTest, NumbersOutsideTheRaisedSetStillCleanUp) {
    for (int32_t n : {0, 59, 65, 76, 79, 81}) Async_QueueEvent(NewMap(), n);
    Async_QueueEvent(NewMap(), 80);
    Async_ProcessQueue();
    ASSERT_EQ(rec.raised.size(), 1u);
    EXPECT_EQ(rec.raised[0].event, 80);
    EXPECT_TRUE(rec.liveMaps.empty());
    EXPECT_EQ(Async_RequestListHead(), nullptr);
}

TEST_F(AsyncQueueTest, AScriptThatDestroysOrQueuesDuringTheEventIsSafe) {
    const int32_t map = NewMap();
    rec.duringEvent = [](int32_t event) {
        if (event != ASYNC_DIALOG) return;
        g_rec->destroyed.push_back(g_AsyncLoadMap);  // the script destroys async_load itself
        std::erase(g_rec->liveMaps, g_AsyncLoadMap);
        Async_QueueEvent(NewMap(), ASYNC_SOCIAL);  // and queues another event on the same thread
    };
    Async_QueueEvent(map, ASYNC_DIALOG);
    Async_ProcessQueue();
    ASSERT_EQ(rec.raised.size(), 2u);
    EXPECT_EQ(rec.raised[1].event, ASYNC_SOCIAL);
    EXPECT_TRUE(rec.liveMaps.empty());
    // The event's map is destroyed by the script and once by the dispatch, never a third time, so a
    // map made in between in a reused slot would survive.
    EXPECT_EQ(std::count(rec.destroyed.begin(), rec.destroyed.end(), map), 2);
}

TEST_F(AsyncQueueTest, ProgressEventsRepeatUntilTheRecordFinishes) {
    static int32_t built = 0;
    built = 0;
    auto* record = new HTTP_REQ_CONTEXT(
        "http://127.0.0.1/x", 16,
        [](HTTP_REQ_CONTEXT*, void*, int32_t* load) {
            *load = NewMap();
            ++built;
            return static_cast<int32_t>(ASYNC_HTTP);
        },
        nullptr, nullptr, false);
    EXPECT_EQ(record->data[15], 0xFF);
    EXPECT_EQ(record->httpStatus, 200);
    EXPECT_EQ(record->contentLength, -1);
    record->state = ASYNC_STATE_OPENED;
    Async_ProcessQueue();
    EXPECT_TRUE(rec.raised.empty());

    record->state = ASYNC_STATE_RECEIVING;
    record->contentLength = 10;
    record->received = 4;
    Async_ProcessQueue();
    ASSERT_EQ(rec.raised.size(), 1u);
    EXPECT_EQ(rec.progressKeys,
              (std::vector<std::string>{"id=" + std::to_string(record->id), "status=1",
                                        "url=http://127.0.0.1/x", "contentLength=10", "sizeDownloaded=4"}));
    EXPECT_FALSE(Live(rec.raised[0].map));
    EXPECT_EQ(built, 0);

    record->state = ASYNC_STATE_FINISHED;
    Async_ProcessQueue();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(rec.raised.size(), 2u);
    EXPECT_TRUE(rec.liveMaps.empty());
    EXPECT_EQ(Async_RequestListHead(), nullptr);
}

TEST_F(AsyncQueueTest, InactiveAndRemovedRecordsRaiseNothing) {
    static int32_t polled = 0;
    polled = 0;
    auto* waiting = new HTTP_REQ_CONTEXT("u", 0, nullptr, nullptr, nullptr, false);
    waiting->state = ASYNC_STATE_FINISHED;
    waiting->active = 0;
    auto* failed = new HTTP_REQ_CONTEXT("v", 0, nullptr, nullptr, nullptr, false);
    failed->poll = [](HTTP_REQ_CONTEXT*) { ++polled; };
    EXPECT_EQ(Async_RequestListHead(), failed);  // requests push at the head
    Async_ProcessQueue();
    EXPECT_EQ(polled, 1);
    Async_RemoveRequest(failed);
    EXPECT_EQ(Async_RequestListHead(), waiting);
    waiting->active = 1;
    Async_ProcessQueue();  // finished without a process callback: destroyed, no event
    EXPECT_TRUE(rec.raised.empty());
    EXPECT_EQ(Async_RequestListHead(), nullptr);
    EXPECT_TRUE(rec.liveMaps.empty());
}

TEST_F(AsyncQueueTest, ProducersOnOtherThreadsGetDistinctIds) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) Async_QueueEvent(-1, ASYNC_NETWORKING);
        });
    for (std::thread& t : threads) t.join();
    std::vector<int32_t> ids;
    for (HTTP_REQ_CONTEXT* r = Async_RequestListHead(); r; r = r->next) ids.push_back(r->id);
    ASSERT_EQ(ids.size(), 200u);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_STREQ(Async_EventName(ASYNC_SAVE_LOAD), "Save-Load");
    EXPECT_EQ(Async_EventName(65), nullptr);
}

}  // namespace

}  // namespace test_shell_async
