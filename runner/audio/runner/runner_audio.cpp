#include "runner/audio/runner/runner_audio.h"

#include "runner/audio/api/kkal.h"

namespace {

bool g_enabled = true;
bool g_started = false;

}  // namespace

void Audio_SetEnabled(bool enabled) {
    g_enabled = enabled;
}

bool Audio_IsEnabled() {
    return g_enabled;
}

bool Audio_Init() {
    if (!g_enabled || g_started) return true;
    g_started = KKAL_Init() == KKAL_RESULT_OK;
    return g_started;
}

void Audio_Shutdown() {
    if (!g_started) return;
    KKAL_Shutdown();
    g_started = false;
}

void Audio_StopAll() {
    if (g_started) KKAL_AudioStopAll(true);
}

void Audio_Update() {
    if (!g_started) return;
    KKAL_Tick();
    // Ended playbacks become script events once the asynchronous maps exist; until then the records
    // are taken off the queue so it cannot grow for the whole run.
    AudioEndedEvent ended;
    while (KKAL_AudioPopEndedEvent(&ended) == KKAL_RESULT_OK) {
    }
}

void Audio_SyncGroupUpkeep() {}

void Audio_PostSystemStatus() {}
