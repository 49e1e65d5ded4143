// The runner's audio services: the library starts while the game is prepared, is ticked by every
// frame and is shut down with the runner; -noaudio keeps it from ever starting.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runner/audio/api/kkal.h"
#include "runner/audio/base/callbacks.h"
#include "runner/audio/runner/runner_audio.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/syscall_count.h"
#include "tools/zvpack/lib/chunks.h"

namespace e2e_audio {

namespace {

const CompiledFunctionTable kNoFunctions{nullptr, 0};

E2EOptions OneRoomGame(std::vector<std::string> arguments = {}) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = "e2e audio";
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteCompiledCODE(w, kNoFunctions);
    Zvpack_WriteOBJT(w, 17, {});
    RoomInfo room;
    room.name = "rm_quiet";
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &kNoFunctions;
    o.arguments = std::move(arguments);
    return o;
}

// The voices of the started library; -1 while it is not started.
int32_t Voices() {
    int32_t n = -1;
    return KKAL_EngineGetVoiceCount(&n) == KKAL_RESULT_OK ? n : -1;
}

TEST(AudioRun, LibraryLivesWithTheRunUnlessAudioIsSwitchedOff) {
    const struct {
        const char* switches;
        std::vector<std::string> arguments;
        int32_t voices;
    } cases[] = {{"none", {}, 128}, {"-noaudio", {"-noaudio"}, -1}};
    for (const auto& c : cases) {
        E2EHarness h(OneRoomGame(c.arguments));
        ASSERT_TRUE(h.Start()) << c.switches;
        EXPECT_EQ(Audio_IsEnabled(), c.voices > 0) << c.switches;
        EXPECT_EQ(Voices(), c.voices) << c.switches;
        EXPECT_EQ(h.RunFrames(3), 3) << c.switches;
        EXPECT_EQ(Voices(), c.voices) << c.switches;
        h.EndPass();
        EXPECT_EQ(Voices(), -1) << c.switches;
    }
}

TEST(AudioRun, FramesCarryAFadeOutStopToItsEnd) {
    const std::vector<int16_t> pcm(4410, 1000);  // outlives the run: the device plays from it
    E2EHarness h(OneRoomGame());
    ASSERT_TRUE(h.Start());
    int32_t sound = -1, instance = -1;
    ASSERT_EQ(KKAL_BufferSoundCreate(pcm.data(), 1, 2, 44100, 0, 8820, 0, &sound), KKAL_RESULT_OK);
    AudioPlayParams params;
    params.sound = sound;
    params.loop = true;
    ASSERT_EQ(KKAL_AudioPlay(&params, &instance), KKAL_RESULT_OK);
    ASSERT_EQ(KKAL_AudioStop(instance), KKAL_RESULT_OK);  // a fade-out: the ticks finish it
    std::vector<KKALVoiceInfo> voices(Voices());
    KKAL_EngineGetVoiceInfo(voices.data());
    EXPECT_EQ(voices[0].state, SourceDebugState::Playing);  // still playing, silenced
    h.RunFrames(2);
    KKAL_EngineGetVoiceInfo(voices.data());
    EXPECT_EQ(voices[0].state, SourceDebugState::Stopped);
}

// An audio thread that sleeps ten minutes, which the join ends, then once more after the stop; its
// own system calls over both sleeps.
struct Sleeper {
    KKALThread thread;
    std::atomic<pid_t> tid{0};
    SyscallCounts calls;
    static void Run(void* arg) {
        auto* s = static_cast<Sleeper*>(arg);
        // A signal for the process (a child's end, say) may be handed to any thread that takes it; a
        // traced thread stops for it even when it would be ignored, and its wait is then entered again:
        // a second call the sleep never made. The counted thread takes none, so other threads get them.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        s->calls = SyscallCount_Self(
            [s] {
                s->tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
                KKALThread::Sleep(600000);
                KKALThread::Sleep(600000);  // asked to stop already: no wait at all
            },
            true);
    }
};

// Whether the thread waits in the system on a futex (or is stopped on its way into one).
bool WaitsOnAFutex(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long call = -1;
    return (in >> call) && call == SYS_futex;
}

// The mixer and the stream thread sleep between their periods, over and over while the game runs: a
// sleep is one futex wait of the sleeping thread and wakes nobody (a condition variable's sleep also
// wakes its mutex's next taker), and no other sleep call; the join ends it at once. The runner's
// thread table, installed as the game starts its sound, and the library's own, put in its place only
// while no game runs (the sound threads read the table).
//
// The wait is entered again only after a return that did not end the sleep: a signal the thread
// cannot block (the C library's own) cut it short, or a stray wake on the word's address (an earlier
// user of that memory waking late) came back woken though no stop was asked. A busy machine can also
// make the thread give a contended lock of the C library back (a wake) in the middle of its sleep.
// None of that is the sleep's own cost, and all of it is rare: a sleep is looked at up to three
// times, and one clean sleep is enough; a sleep that costs more calls every time fails all three.
struct SleepCalls {
    int64_t futex = 0, waits = 0, wakes = 0, woken = 0, interruptions = 0, sleeps = 0;
    bool Clean() const {
        return futex == waits && wakes == 0 && waits >= 1 && waits <= 1 + interruptions + woken && sleeps == 0;
    }
};

TEST(AudioRun, AThreadSleepIsOneCallOfTheSystem) {
    for (const bool runnerTable : {false, true}) {
        std::unique_ptr<E2EHarness> h;
        if (runnerTable) {
            h = std::make_unique<E2EHarness>(OneRoomGame());
            ASSERT_TRUE(h->Start());
        }
        SleepCalls seen;
        for (int attempt = 0; attempt < 3 && (attempt == 0 || !seen.Clean()); ++attempt) {
            const KKALThreadFunctions installed = KKAL_ThreadFuncs();
            if (!runnerTable) KKAL_SetThreadFunctions(nullptr);
            Sleeper s;
            s.thread.Start(Sleeper::Run, &s);
            bool waits = false;
            for (long spins = 0; !waits && spins < 1000000; ++spins) {
                const pid_t tid = s.tid.load();
                waits = tid != 0 && WaitsOnAFutex(tid);
                if (!waits) sched_yield();
            }
            s.thread.Join();
            if (!runnerTable) KKAL_SetThreadFunctions(&installed);
            ASSERT_TRUE(waits) << runnerTable;
            ASSERT_TRUE(s.calls.ok) << s.calls.error;
            seen.futex = s.calls.Of(SYS_futex);
            seen.waits = s.calls.futexWaits + s.calls.Of(SYS_restart_syscall);
            seen.wakes = s.calls.futexWakes;
            seen.woken = s.calls.futexWoken;
            seen.interruptions = s.calls.InterruptedOf(SYS_futex) + s.calls.InterruptedOf(SYS_restart_syscall);
            seen.sleeps = s.calls.Of(SYS_clock_nanosleep) + s.calls.Of(SYS_nanosleep);
        }
        EXPECT_TRUE(seen.Clean()) << runnerTable << ": " << seen.futex << " futex calls, " << seen.waits
                                  << " waits, " << seen.wakes << " wakes, " << seen.woken << " woken, "
                                  << seen.interruptions << " interrupted, " << seen.sleeps << " sleeps";
    }
}

}  // namespace

}  // namespace e2e_audio
