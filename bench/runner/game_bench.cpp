// The game's own figures on its real data (content/game built with zvpack), each beside what it is
// measured against in the same run:
// - start to the first home-menu frame: the runner started in-process on llvmpipe, then the loading
//   room's steps until the home menu draws (wall and process CPU, and the figure at 60 steps a second:
//   every step takes at least 1/60 s); then the runner's own process to that frame (wall, CPU, peak
//   resident memory, data file size); beside it the anchor's first frame, a whole process too, when
//   ../shared/anchors is there;
// - frames of the home menu, the challenge page, an arena with 150 pieces through the game's own
//   handlers, a boss round with wind and the shop, on the recording device (the CPU's share) and on
//   llvmpipe;
// - CreateGame with the daily challenge's set-up (the daily button's handler and the arena's start);
// - the arena scene at 150 pieces and the anchor's arena, each a whole process, as the README runs them;
// - the test game's first frame beside the anchor's, whole processes in turn;
// - the system calls a frame of the home menu and of the arena scene (threads put to sleep and woken,
//   memory asked of the system) and the system time a frame, whole processes.
// Each whole-process figure comes with the load average it was measured at; ZV_BENCH_OLD_ZORVANT
// names a runner built from older code, measured beside this one in the same run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/runner/builtin_call.h"
#include "content_ids/game.h"
#include "game/game_table.h"
#include "runner/core/compiled/script_value.h"
#include "runner/core/function/function.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "tests/e2e/content_command.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/heap_traffic.h"
#include "tests/e2e/syscall_count.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

double Builtin(const char* name, std::vector<BenchArg> args) {
    return Bench_CallBuiltin(nullptr, name, std::move(args));
}

void GoTo(E2EHarness& h, int32_t room) {
    BenchArg r(static_cast<double>(room));
    Builtin("room_goto", {r});
    h.RunFrames(1);
}

// Builds a content folder into a data file with zvpack; false when the build failed.
bool BuildData(const std::string& dataFile, const char* contentFolder) {
    std::string command = ZV_ZVPACK_COMMAND;
    command.append(" -o ").append(dataFile).append(" -content ").append(contentFolder).append(" >/dev/null");
    return std::system(command.c_str()) == 0;
}

// A content folder's data, built into a folder of its own (the data file with the files beside it)
// that goes at the program's end; empty when the build failed.
std::string BuildFolder(const std::string& name, const char* contentFolder) {
    static std::vector<std::string>* made = [] {
        std::atexit([] {
            for (const std::string& f : *made) std::filesystem::remove_all(f);
        });
        return new std::vector<std::string>;
    }();
    const std::string at =
        (std::filesystem::temp_directory_path() / ("zv_bench_" + name + "_" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(at);
    if (BuildData(at + "/data.win", contentFolder)) {
        made->push_back(at);
        return at;
    }
    std::filesystem::remove_all(at);
    return std::string();
}

// The game's data, built once for the program, and read from there.
std::string GameFolder() {
    static const std::string folder = BuildFolder("game", ZV_GAME_CONTENT);
    return folder;
}

const E2EOptions* GameData(benchmark::State& state) {
    static E2EOptions options;
    static const bool built = !GameFolder().empty() && ContentCommand_ReadBuilt(GameFolder(), &options);
    if (!built) state.SkipWithError("the game's data could not be built");
    return built ? &options : nullptr;
}

std::unique_ptr<E2EHarness> StartGame(benchmark::State& state, bool realGpu) {
    const E2EOptions* data = GameData(state);
    if (!data) return nullptr;
    E2EOptions options = *data;
    options.realGpu = realGpu;
    auto h = std::make_unique<E2EHarness>(std::move(options));
    if (!h->Start()) {
        state.SkipWithError("the game did not start");
        return nullptr;
    }
    return h;
}

// A run begun as the new-game button begins it: CreateGame on the manager, then the arena.
void NewRun(E2EHarness& h) {
    std::vector<RValue> args(1);
    args[0].kind = VALUE_REAL;
    args[0].real = 0;
    RValue out{};
    h.RunScript("CreateGame", h.FirstInstance("GlobalManager"), args, &out);
    FreeValueIfCounted(&out);
    h.RunFrames(2);
}

// The challenge page, opened by its button's own handler (unlocked first: a fresh save has it locked).
void OpenChallengePage(E2EHarness& h) {
    if (CInstance* button = h.FirstInstance("B_Challenges")) {
        BenchArg on(1.0);
        h.SetInstanceVar(button, "unlocked", on.v);
        Event_Perform(button, button, 7, 10);
    }
    h.RunFrames(2);
}

// Times frames; counters give CPU milliseconds a frame over all the process's threads, and of them
// the system's, with the page faults a frame (the heap's traffic with the system).
void TimeFrames(benchmark::State& state, E2EHarness& h) {
    int64_t frames = 0;
    const double cpu = CpuSeconds();
    const HeapTraffic heap = HeapTraffic_Now();
    for (auto _ : state) {
        h.RunFrames(1);
        ++frames;
    }
    const HeapTraffic traffic = HeapTraffic_Since(heap);
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["cpu_ms"] = (CpuSeconds() - cpu) * 1e3 / n;
    state.counters["sys_ms"] = traffic.systemSeconds * 1e3 / n;
    state.counters["faults"] = static_cast<double>(traffic.minorFaults) / n;
}

// The quality preset (1 low, 2 medium, 3 high) the next room starts with.
void SetQuality(E2EHarness& h, int64_t quality) {
    h.SetGlobal("perf", static_cast<double>(quality));
}

// ---- start-up ----

int g_stepsToHome = 0;

void BM_StartToHomeMenu(benchmark::State& state) {
    const E2EOptions* data = GameData(state);
    if (!data) return;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double cpu = CpuSeconds();
        auto h = StartGame(state, true);
        if (!h) return;
        const double started = Seconds(start);
        // Each step as the frame loop runs it at the game's speed: never shorter than 1/60 s.
        double paced = started, stepped = 0;
        int steps = 0;
        while (h->CurrentRoom() != game::Home && steps < 3000) {
            const auto step = Clock::now();
            h->RunFrames(1);
            const double took = Seconds(step);
            stepped += took;
            paced += std::max(took, 1.0 / 60.0);
            ++steps;
        }
        h->RunFrames(1);  // the home menu's first frame
        state.counters["start_s"] = started;
        state.counters["steps"] = steps;
        state.counters["unpaced_s"] = Seconds(start);
        state.counters["at_60_steps_s"] = paced + (Seconds(start) - started - stepped);
        state.counters["cpu_s"] = CpuSeconds() - cpu;
        g_stepsToHome = steps;
        if (h->CurrentRoom() != game::Home) state.SkipWithError("the home menu never came");
    }
}
BENCHMARK(BM_StartToHomeMenu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- the anchors, as whole processes ----

std::string AnchorFolder(const char* scene) {
    std::string folder = ZV_ANCHORS;
    folder.append("/").append(scene);
    return folder;
}

std::vector<std::string> AnchorCommand(const char* scene) {
    return {"/usr/bin/love", AnchorFolder(scene)};
}

// Where the anchors are looked for, and how to get them, for a benchmark that goes without.
std::string NoAnchors() {
    return "no anchors at " + std::string(ZV_ANCHORS) +
           ": copy the workplace's shared/anchors folder there (beside the project's folder) and install "
           "what its README names";
}

// The machine's load over the last minute, to read each whole-process figure by.
double LoadAverage() {
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// A runner built from older code, to measure beside this one; null when none is named.
const char* OldRunner() {
    const char* path = std::getenv("ZV_BENCH_OLD_ZORVANT");
    return path && *path ? path : nullptr;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct ProcessFigures {
    double wall = 0, cpu = 0, system = 0, peakMB = 0, faults = 0;
    std::string out;
    bool ok = false;
};

// Runs argv with extra environment under /usr/bin/time (whose own small process makes the child's
// peak its own, not the benchmark's copy before exec), its output captured; ok false when it failed.
ProcessFigures RunProcess(std::vector<std::string> argv, const std::vector<std::string>& env) {
    ProcessFigures f;
    const std::string figures =
        (std::filesystem::temp_directory_path() / ("zv_bench_time_" + std::to_string(::getpid()))).string();
    argv.insert(argv.begin(), {"/usr/bin/time", "-o", figures, "-f", "%e %U %S %M %R"});
    int pipe[2];
    if (::pipe(pipe) != 0) return f;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe[1], 1);
        close(pipe[0]);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipe[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(pipe[0], buffer, sizeof buffer)) > 0;)
        f.out.append(buffer, static_cast<size_t>(n));
    close(pipe[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return f;
    double wall = 0, user = 0, system = 0, kilobytes = 0, faults = 0;
    if (FILE* in = std::fopen(figures.c_str(), "r")) {
        // A failed command gets a "Command exited ..." line first.
        char line[256];
        while (std::fgets(line, sizeof line, in))
            if (std::sscanf(line, "%lf %lf %lf %lf %lf", &wall, &user, &system, &kilobytes, &faults) == 5)
                break;
        std::fclose(in);
    }
    std::filesystem::remove(figures);
    f.wall = wall;
    f.cpu = user + system;
    f.system = system;
    f.faults = faults;
    f.peakMB = kilobytes / 1024.0;
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && kilobytes > 0;
    return f;
}

// The runner as a player starts it: the process, on its off-screen window at the game's speed, until
// the home menu's first frame (the step count the in-process start found; the screenshot ends it).
void BM_ProcessToHomeMenu(benchmark::State& state) {
    if (GameFolder().empty() || g_stepsToHome == 0) {
        state.SkipWithError("run with StartToHomeMenu first");
        return;
    }
    const std::string shot = GameFolder() + "/home.png";
    for (auto _ : state) {
        const ProcessFigures f =
            RunProcess({ZV_ZORVANT_COMMAND, "-game", GameFolder() + "/data.win", "-screenshot", shot,
                        "-screenshotframes", std::to_string(g_stepsToHome + 1)},
                       {"SDL_VIDEODRIVER=offscreen"});
        if (!f.ok) {
            state.SkipWithError("the runner did not run");
            return;
        }
        state.counters["wall_s"] = f.wall;
        state.counters["cpu_s"] = f.cpu;
        state.counters["peak_MB"] = f.peakMB;
        state.counters["data_MB"] =
            static_cast<double>(std::filesystem::file_size(GameFolder() + "/data.win")) / 1e6;
    }
}
BENCHMARK(BM_ProcessToHomeMenu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_AnchorFirstFrame(benchmark::State& state) {
    if (!std::filesystem::exists(AnchorFolder("love-first-frame"))) {
        state.SkipWithError(NoAnchors().c_str());
        return;
    }
    for (auto _ : state) {
        const ProcessFigures f = RunProcess(AnchorCommand("love-first-frame"), {"SDL_VIDEODRIVER=offscreen"});
        if (!f.ok) {
            state.SkipWithError("the anchor did not run (is it installed?)");
            return;
        }
        state.counters["wall_s"] = f.wall;
        state.counters["cpu_s"] = f.cpu;
        state.counters["peak_MB"] = f.peakMB;
    }
}
BENCHMARK(BM_AnchorFirstFrame)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The arena scene and the anchor's, both as the README runs them; the figure is the median frame
// each prints.
double MedianOf(const std::string& out) {
    const size_t at = out.find("median_ms=");
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 10);
}

void BM_ArenaSceneBesideAnchor(benchmark::State& state) {
    const std::string pieces = "PIECES=" + std::to_string(state.range(0));
    const std::string arena = (std::filesystem::temp_directory_path() / "zv_bench_arena.win").string();
    if (!BuildData(arena, ZV_ARENA_CONTENT)) {
        state.SkipWithError("the arena scene's data could not be built");
        return;
    }
    const bool anchor = std::filesystem::exists(AnchorFolder("love-arena"));
    for (auto _ : state) {
        const std::vector<std::string> env = {pieces, "FRAMES=600", "SDL_VIDEODRIVER=offscreen"};
        const ProcessFigures ours = RunProcess({ZV_ZORVANT_COMMAND, "-game", arena}, env);
        state.counters["arena_median_ms"] = MedianOf(ours.out);
        // The whole run's system time and page faults over its frames (warm-up included).
        state.counters["arena_sys_ms"] = ours.system * 1e3 / 660;
        state.counters["arena_faults"] = ours.faults / 660;
        if (anchor) {
            const ProcessFigures theirs = RunProcess(AnchorCommand("love-arena"), env);
            state.counters["anchor_median_ms"] = theirs.ok ? MedianOf(theirs.out) : -1;
        }
    }
    if (!anchor) state.SetLabel(NoAnchors());
    std::filesystem::remove(arena);
}
BENCHMARK(BM_ArenaSceneBesideAnchor)
    ->Arg(150)
    ->Arg(400)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- the test game's first frame ----

// The test game's data (content/testgame), built once for the program.
std::string TestGameFolder() {
    static const std::string folder = BuildFolder("testgame", ZV_TESTGAME_CONTENT);
    return folder;
}

// Start to the end after the first frame, as whole processes in turn (the runner, the anchor, the
// older runner when named), eleven rounds: the median of each, and of the ratio round by round.
void BM_FirstFrameBesideAnchor(benchmark::State& state) {
    if (TestGameFolder().empty()) {
        state.SkipWithError("the test game's data could not be built");
        return;
    }
    const bool anchor = std::filesystem::exists(AnchorFolder("love-first-frame"));
    const std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen"};
    const auto runner = [&](const char* executable) {
        return std::vector<std::string>{executable,
                                        "-game",
                                        TestGameFolder() + "/data.win",
                                        "-screenshot",
                                        TestGameFolder() + "/first.png",
                                        "-screenshotframes",
                                        "1"};
    };
    for (auto _ : state) {
        const double load = LoadAverage();
        std::vector<double> ours, theirs, old, ratios, oldRatios;
        for (int round = 0; round < 11; ++round) {
            const ProcessFigures o = RunProcess(runner(ZV_ZORVANT_COMMAND), env);
            if (!o.ok) {
                state.SkipWithError("the runner did not run");
                return;
            }
            ours.push_back(o.wall);
            if (anchor) {
                const ProcessFigures a = RunProcess(AnchorCommand("love-first-frame"), env);
                if (a.ok && a.wall > 0) {
                    theirs.push_back(a.wall);
                    ratios.push_back(o.wall / a.wall);
                }
            }
            if (OldRunner()) {
                const ProcessFigures b = RunProcess(runner(OldRunner()), env);
                if (b.ok && b.wall > 0) {
                    old.push_back(b.wall);
                    oldRatios.push_back(o.wall / b.wall);
                }
            }
        }
        state.counters["first_frame_s"] = Median(ours);
        if (!theirs.empty()) {
            state.counters["anchor_s"] = Median(theirs);
            state.counters["vs_anchor"] = Median(ratios);
        }
        if (!old.empty()) {
            state.counters["old_s"] = Median(old);
            state.counters["vs_old"] = Median(oldRatios);
        }
        state.counters["load"] = load;
        state.counters["load_after"] = LoadAverage();
    }
    if (!anchor) state.SetLabel(NoAnchors());
}
BENCHMARK(BM_FirstFrameBesideAnchor)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- system calls a frame, whole processes ----

// A command line with its environment.
struct Command {
    std::vector<std::string> argv, env;
};

// A frame's calls and system time: two runs that differ only in their frame count, the difference
// over the frames between them, so that start-up and exit cancel out. The calls are counted on
// traced runs, the system time on untraced ones (tracing costs system time of its own). Of the
// futex calls, those of the software rasteriser's own worker threads (named "llvmpipe-N"), which
// it wakes and waits for at each change of render target, and those of the main thread (nearly all
// of them the driver's, inside GL calls: waking those workers, waiting for their results).
struct FrameCalls {
    double futex = 0, rasterizerFutex = 0, mainFutex = 0, sleeps = 0, heap = 0, systemMs = 0;
    bool ok = false;
};

FrameCalls CallsAFrame(const std::function<Command(int frames)>& command, int fewer, int more) {
    FrameCalls f;
    const Command cf = command(fewer), cm = command(more);
    const SyscallCounts a = SyscallCount_Run(cf.argv, cf.env, nullptr, "llvmpipe");
    const SyscallCounts b = SyscallCount_Run(cm.argv, cm.env, nullptr, "llvmpipe");
    const ProcessFigures ta = RunProcess(cf.argv, cf.env);
    const ProcessFigures tb = RunProcess(cm.argv, cm.env);
    if (!a.ok || !b.ok || !ta.ok || !tb.ok) return f;
    const auto sleeps = [](const SyscallCounts& c) {
        return c.Of(SYS_clock_nanosleep) + c.Of(SYS_nanosleep);
    };
    const double frames = more - fewer;
    f.futex = static_cast<double>(b.Of(SYS_futex) - a.Of(SYS_futex)) / frames;
    f.rasterizerFutex = static_cast<double>(b.OfNamed(SYS_futex) - a.OfNamed(SYS_futex)) / frames;
    f.mainFutex = static_cast<double>(b.OfMainThread(SYS_futex) - a.OfMainThread(SYS_futex)) / frames;
    f.sleeps = static_cast<double>(sleeps(b) - sleeps(a)) / frames;
    f.heap = static_cast<double>(b.HeapCalls() - a.HeapCalls()) / frames;
    f.systemMs = (tb.system - ta.system) * 1e3 / frames;
    f.ok = true;
    return f;
}

// The runner's frames: arg 0 the game's home menu at the game's speed (60 frames a second; it shows
// from about frame 30), arg 1 the arena scene at 150 pieces, unpaced. Counters a frame: futex calls
// (threads woken and waited for), those of the rasteriser's workers (futex_rasterizer), of the main
// thread (futex_main) and of all other threads (futex_rest: the audio mixer and stream threads, the
// collector, the window library's), sleeps, brk/mmap/munmap/mremap calls, system milliseconds; with
// ZV_BENCH_OLD_ZORVANT the same of the older runner, prefixed "old_".
void BM_CallsAFrame(benchmark::State& state) {
    const bool home = state.range(0) == 0;
    std::string data;
    if (home) {
        if (GameFolder().empty()) return state.SkipWithError("the game's data could not be built");
        data = GameFolder() + "/data.win";
    } else {
        data = (std::filesystem::temp_directory_path() / "zv_bench_calls_arena.win").string();
        if (!BuildData(data, ZV_ARENA_CONTENT))
            return state.SkipWithError("the arena scene could not be built");
    }
    const auto commandOf = [&](const char* runner) {
        return [=](int frames) {
            Command c{{runner, "-game", data}, {"SDL_VIDEODRIVER=offscreen"}};
            if (home)
                c.argv.insert(c.argv.end(), {"-screenshot", data + ".png", "-screenshotframes",
                                             std::to_string(60 + frames)});
            else
                c.env.insert(c.env.end(), {"PIECES=150", "FRAMES=" + std::to_string(frames)});
            return c;
        };
    };
    constexpr int kFewer = 60, kMore = 300;
    for (auto _ : state) {
        state.counters["load"] = LoadAverage();
        const FrameCalls ours = CallsAFrame(commandOf(ZV_ZORVANT_COMMAND), kFewer, kMore);
        if (!ours.ok) return state.SkipWithError("the runner did not run, or could not be traced");
        state.counters["futex"] = ours.futex;
        state.counters["futex_rasterizer"] = ours.rasterizerFutex;
        state.counters["futex_main"] = ours.mainFutex;
        state.counters["futex_rest"] = ours.futex - ours.rasterizerFutex - ours.mainFutex;
        state.counters["sleeps"] = ours.sleeps;
        state.counters["heap_calls"] = ours.heap;
        state.counters["sys_ms"] = ours.systemMs;
        if (const char* old = OldRunner()) {
            const FrameCalls theirs = CallsAFrame(commandOf(old), kFewer, kMore);
            state.counters["old_futex"] = theirs.futex;
            state.counters["old_futex_rasterizer"] = theirs.rasterizerFutex;
            state.counters["old_futex_main"] = theirs.mainFutex;
            state.counters["old_futex_rest"] = theirs.futex - theirs.rasterizerFutex - theirs.mainFutex;
            state.counters["old_sleeps"] = theirs.sleeps;
            state.counters["old_heap_calls"] = theirs.heap;
            state.counters["old_sys_ms"] = theirs.systemMs;
        }
        state.counters["load_after"] = LoadAverage();
    }
    if (!home) std::filesystem::remove(data);
}
BENCHMARK(BM_CallsAFrame)->Name("CallsAFrame/home_menu")->Arg(0)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CallsAFrame)->Name("CallsAFrame/arena_scene")->Arg(1)->Iterations(1)->UseRealTime();

// ---- rooms of the game ----

template <bool RealGpu>
void BM_HomeMenuFrame(benchmark::State& state) {
    auto h = StartGame(state, RealGpu);
    if (!h) return;
    SetQuality(*h, state.range(0));
    GoTo(*h, game::Home);
    h->RunFrames(120);  // the falling pieces come to rest
    TimeFrames(state, *h);
}
BENCHMARK(BM_HomeMenuFrame<false>)
    ->Name("HomeMenuFrame/recording")
    ->Arg(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeMenuFrame<true>)
    ->Name("HomeMenuFrame/llvmpipe")
    ->DenseRange(1, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

template <bool RealGpu>
void BM_ChallengePageFrame(benchmark::State& state) {
    auto h = StartGame(state, RealGpu);
    if (!h) return;
    GoTo(*h, game::Home);
    h->RunFrames(60);
    OpenChallengePage(*h);
    h->RunFrames(60);
    TimeFrames(state, *h);
}
BENCHMARK(BM_ChallengePageFrame<false>)
    ->Name("ChallengePageFrame/recording")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChallengePageFrame<true>)
    ->Name("ChallengePageFrame/llvmpipe")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The arena full of pieces, as a long round leaves it: a round of the fifth difficulty, whose arena
// spans the room (the others hold about 100 of the smallest pieces, the rest spilling over a wall),
// filled through the game's own dropper, the mouse moved along its range and pressed, one piece a
// press from the draw pile, until the pieces present once settled reach the count. The pile holds
// the smallest kind of four families whose pieces merge by pairs (storage media group up by count),
// each piece made not to merge once dropped, so that the count holds while its handlers still run.
struct ArenaKind {
    int32_t object;
    const char* name;
};
const ArenaKind kArenaKinds[] = {{game::Cherry, "Cherry"},
                                 {game::Ladybugs, "Ladybugs"},
                                 {game::Pluton, "Pluton"},
                                 {game::GolfBall, "GolfBall"}};

int ArenaPieces(E2EHarness& h) {
    int pieces = 0;
    for (const ArenaKind& kind : kArenaKinds) pieces += h.InstanceCount(kind.name);
    return pieces;
}

void KeepFromMerging(E2EHarness& h) {
    BenchArg none("None");
    for (const ArenaKind& kind : kArenaKinds)
        for (CInstance* piece : h.Instances(kind.name))
            if (h.InstanceString(piece, "futureobject") != "None")
                h.SetInstanceVar(piece, "futureobject", none.v);
}

bool FillArena(E2EHarness& h, int wanted) {
    zv::Value pile = zv::Value::Array({});
    for (int32_t i = 0; i < 2 * wanted; ++i)
        pile[i] = static_cast<double>(kArenaKinds[i % std::size(kArenaKinds)].object);
    h.SetGlobal("deckTemporary", *pile.raw());
    for (int drop = 0, round = 0; round < 8 && ArenaPieces(h) < wanted; ++round) {
        for (int left = wanted - ArenaPieces(h); left > 0; --left, ++drop) {
            // Across the arena's width, one step a drop, so the pieces spread as they land.
            h.MouseMove(160 + (drop * 131) % 1600, 60);
            h.MouseButton(1, false);
            h.RunFrames(1);
            h.MouseButton(1, true);
            h.RunFrames(1);
            KeepFromMerging(h);
        }
        h.MouseButton(1, false);
        h.RunFrames(240);  // settled: a piece pushed over a wall has gone by now
    }
    return ArenaPieces(h) >= wanted;
}

template <bool RealGpu>
void BM_ArenaFrame(benchmark::State& state) {
    auto h = StartGame(state, RealGpu);
    if (!h) return;
    NewRun(*h);
    h->SetGlobal("difficulty", 5);
    SetQuality(*h, state.range(1));
    GoTo(*h, game::Arena);
    h->RunFrames(60);
    if (!FillArena(*h, static_cast<int>(state.range(0))))
        state.SkipWithError("the arena did not hold the pieces");
    state.counters["pieces"] = ArenaPieces(*h);
    TimeFrames(state, *h);
    state.counters["pieces_after"] = ArenaPieces(*h);
}
BENCHMARK(BM_ArenaFrame<false>)
    ->Name("ArenaFrame/recording")
    ->Args({150, 3})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArenaFrame<true>)
    ->Name("ArenaFrame/llvmpipe")
    ->ArgsProduct({{150}, {1, 2, 3}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A boss round whose boss brings the wind (difficulty 5), from its room's start.
template <bool RealGpu>
void BM_BossRoundWindFrame(benchmark::State& state) {
    auto h = StartGame(state, RealGpu);
    if (!h) return;
    NewRun(*h);
    h->SetGlobal("scoreobjectiveid", 13);
    h->SetGlobal("difficulty", 5);
    SetQuality(*h, state.range(0));
    GoTo(*h, game::Arena);
    h->RunFrames(120);
    TimeFrames(state, *h);
}
BENCHMARK(BM_BossRoundWindFrame<false>)
    ->Name("BossRoundWindFrame/recording")
    ->Arg(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BossRoundWindFrame<true>)
    ->Name("BossRoundWindFrame/llvmpipe")
    ->DenseRange(1, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

template <bool RealGpu>
void BM_ShopFrame(benchmark::State& state) {
    auto h = StartGame(state, RealGpu);
    if (!h) return;
    NewRun(*h);
    SetQuality(*h, state.range(0));
    GoTo(*h, game::Shop);
    h->RunFrames(120);
    TimeFrames(state, *h);
}
BENCHMARK(BM_ShopFrame<false>)
    ->Name("ShopFrame/recording")
    ->Arg(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShopFrame<true>)
    ->Name("ShopFrame/llvmpipe")
    ->DenseRange(1, 3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The daily challenge's button: CreateGame with the daily set-up, then the frame that starts the
// arena; the way back to the home menu is not timed.
void BM_CreateGameDaily(benchmark::State& state) {
    auto h = StartGame(state, false);
    if (!h) return;
    // The daily button, made where the challenge page places it (a fresh save keeps that page's
    // buttons away); its Create works out the day's challenge.
    const auto dailyButton = [&]() -> CInstance* {
        GoTo(*h, game::Home);
        h->RunFrames(2);
        BenchArg x(550.0), y(720.0), depth(0.0), kind(static_cast<double>(game::B_DailyChallenge));
        Builtin("instance_create_depth", {x, y, depth, kind});
        return h->FirstInstance("B_DailyChallenge");
    };
    CInstance* daily = dailyButton();
    for (auto _ : state) {
        if (!daily) {
            state.SkipWithError("the daily challenge button could not be made");
            return;
        }
        Event_Perform(daily, daily, 7, 10);
        h->RunFrames(1);
        state.PauseTiming();
        if (h->CurrentRoom() != game::Arena) state.SkipWithError("the daily challenge did not start");
        h->RunFrames(10);  // the run's start finishes in the arena (its alarms), as a player sees it
        daily = dailyButton();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateGameDaily)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
