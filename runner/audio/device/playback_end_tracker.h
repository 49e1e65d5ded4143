// Which sound instance ended on which source, and whether a stop request ended it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "runner/audio/base/callbacks.h"

struct AudioEndedEvent {
    int32_t instance = 0;
    int32_t asset = 0;
    uint8_t stopped = 0;
};

class PlaybackEndTracker {
  public:
    // Every source argument is the device source name of the voice (the voice table's name).
    void Register(int32_t source, int32_t instance, int32_t asset);
    void MarkStopped(int32_t source);
    // From the mixing thread: sources that ran out of data in one block.
    void ReportFinished(const int32_t* sources, int32_t count);
    void Collect();
    void EndAll();
    // The ended list; callers hold no lock, so use it only from the main thread.
    std::deque<AudioEndedEvent>& GetEndedList() { return m_ended; }
    // Takes the oldest ended record; false when there is none.
    bool PopEnded(AudioEndedEvent* out);

  private:
    std::deque<AudioEndedEvent>& EntriesOf(int32_t source);
    int32_t ReportedCount(int32_t source) const;

    KKALMutex m_lock;
    std::map<int32_t, std::deque<AudioEndedEvent>> m_entries;
    std::deque<int32_t> m_reported;
    std::deque<AudioEndedEvent> m_ended;
};

// The library's tracker (created by start-up, destroyed by shutdown); null when none.
PlaybackEndTracker* PlaybackEndTracker_Get();
void PlaybackEndTracker_Set(PlaybackEndTracker* tracker);
