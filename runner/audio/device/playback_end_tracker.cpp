#include "runner/audio/device/playback_end_tracker.h"

#include <algorithm>

namespace {
std::atomic<PlaybackEndTracker*> g_tracker{nullptr};
}

PlaybackEndTracker* PlaybackEndTracker_Get() {
    return g_tracker.load(std::memory_order_acquire);
}
void PlaybackEndTracker_Set(PlaybackEndTracker* tracker) {
    g_tracker.store(tracker, std::memory_order_release);
}

std::deque<AudioEndedEvent>& PlaybackEndTracker::EntriesOf(int32_t source) {
    return m_entries[source];
}

int32_t PlaybackEndTracker::ReportedCount(int32_t source) const {
    return int32_t(std::count(m_reported.begin(), m_reported.end(), source));
}

void PlaybackEndTracker::Register(int32_t source, int32_t instance, int32_t asset) {
    KKALMutexLock lock(m_lock);
    EntriesOf(source).push_back(AudioEndedEvent{instance, asset, 0});
}

void PlaybackEndTracker::MarkStopped(int32_t source) {
    KKALMutexLock lock(m_lock);
    auto& entries = EntriesOf(source);
    if (ReportedCount(source) < int32_t(entries.size())) {
        entries.back().stopped = 1;
        m_reported.push_back(source);
    }
}

void PlaybackEndTracker::ReportFinished(const int32_t* sources, int32_t count) {
    if (!sources || count <= 0) return;
    KKALMutexLock lock(m_lock);
    for (int32_t i = 0; i < count; ++i) {
        int32_t source = sources[i];
        if (ReportedCount(source) < int32_t(EntriesOf(source).size())) m_reported.push_back(source);
    }
}

void PlaybackEndTracker::Collect() {
    KKALMutexLock lock(m_lock);
    while (!m_reported.empty()) {
        int32_t source = m_reported.front();
        m_reported.pop_front();
        auto& entries = EntriesOf(source);
        if (entries.empty()) continue;
        m_ended.push_back(entries.front());
        entries.pop_front();
    }
}

void PlaybackEndTracker::EndAll() {
    KKALMutexLock lock(m_lock);
    for (auto& [source, entries] : m_entries) {
        for (AudioEndedEvent e : entries) {
            e.stopped = 1;
            m_ended.push_back(e);
        }
    }
    m_entries.clear();
    m_reported.clear();
}

bool PlaybackEndTracker::PopEnded(AudioEndedEvent* out) {
    KKALMutexLock lock(m_lock);
    if (m_ended.empty()) return false;
    if (out) *out = m_ended.front();
    m_ended.pop_front();
    return true;
}
