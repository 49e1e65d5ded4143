#include "runner/debug/debug_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "runner/core/bytecode/vm.h"
#include "runner/core/code/code.h"
#include "runner/core/error/console.h"
#include "runner/debug/debug_expressions.h"
#include "runner/debug/profiler.h"
#include "runner/net/handshake.h"
#include "runner/net/socket.h"
#include "runner/objects/instance/instance.h"
#include "runner/shell/frame/frame_driver.h"
#include "runner/shell/input/io_state.h"
#include "runner/shell/support/timing.h"
#include "runner/shell/window/main_window.h"
#include "runner/world/run/run.h"

DebuggerLinkState g_DebuggerLink;
DebugLinkHooks g_DebugLinkHooks;

namespace {

DebuggerLinkState& L() {
    return g_DebuggerLink;
}

void CloseClient() {
    if (L().clientFd >= 0) ::close(L().clientFd);
    L().clientFd = -1;
    L().identified = false;
    L().received.clear();
}

// The IDE went away: its breakpoints go, the game runs on.
void Disconnect() {
    const bool identified = L().identified;
    CloseClient();
    if (!identified) return;  // never connected: nothing to undo
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    Debug_SetConnected(false);
}

void AcceptClient() {
    const int fd = ::accept4(L().listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (L().clientFd >= 0) {
        // One IDE at a time.
        ::close(fd);
        return;
    }
    L().clientFd = fd;
    L().identified = false;
    // The IDE is greeted as any engine peer is; it is connected once it has identified itself.
    if (::send(fd, NetworkHandshake::kGreeting, sizeof NetworkHandshake::kGreeting, MSG_NOSIGNAL) !=
        static_cast<ssize_t>(sizeof NetworkHandshake::kGreeting))
        CloseClient();
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at);

// The IDE's identification (16 bytes: two words, the length 16 and a spare word), answered with the
// confirmation; anything else drops it. False while it has not all arrived or after a drop.
bool Identify() {
    if (L().received.size() < 16) return false;
    if (WordAt(L().received, 0) != NetworkHandshake::kIdentifyWordA ||
        WordAt(L().received, 4) != NetworkHandshake::kIdentifyWordB || WordAt(L().received, 8) != 16) {
        if (MainConsole) MainConsole->Output("ERROR: login failed\n");
        CloseClient();
        return false;
    }
    L().received.erase(L().received.begin(), L().received.begin() + 16);
    uint32_t confirm[3] = {NetworkHandshake::kConfirmWordA, NetworkHandshake::kConfirmWordB, 12};
    if (::send(L().clientFd, confirm, sizeof confirm, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof confirm)) {
        CloseClient();
        return false;
    }
    L().identified = true;
    DebuggerDestroyIPSocket();
    Debug_SetConnected(true);
    return true;
}

// Reads what the IDE sent; false when it closed the connection or the read failed.
bool ReadClient() {
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(L().clientFd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            L().received.insert(L().received.end(), chunk, chunk + n);
            // Never more than one largest packet waits unread.
            if (L().received.size() > kDebugPacketMaxLength + sizeof(chunk)) return true;
            continue;
        }
        if (n == 0) return false;
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Handles every whole packet received. Data that does not start as a debugger packet is the
// peer's ordinary data, of no use to the link: it is let go and the link stays. A debugger packet
// whose length cannot be right drops the IDE.
void HandleReceived() {
    if (!L().identified && !Identify()) return;
    size_t at = 0;
    while (L().clientFd >= 0 && L().received.size() - at >= 8) {
        const uint32_t tag = WordAt(L().received, at), header = WordAt(L().received, at + 4);
        if (tag != kDebugPacketTag || header != kDebugPacketHeaderTag) {
            if (MainConsole)
                MainConsole->Output("Debugger link: %zu bytes that are no debugger packet ignored\n",
                                    L().received.size() - at);
            at = L().received.size();
            break;
        }
        if (L().received.size() - at < 16) break;
        const uint32_t length = WordAt(L().received, at + 8);
        if (length < 16 || length > kDebugPacketMaxLength) {
            if (MainConsole)
                MainConsole->Output("Debugger packet refused (tag %08x, header %u, length %u): dropping the debugger\n",
                                    tag, header, length);
            Disconnect();
            return;
        }
        if (L().received.size() - at < length) break;
        const std::vector<uint8_t> packet(L().received.begin() + static_cast<ptrdiff_t>(at),
                                          L().received.begin() + static_cast<ptrdiff_t>(at + length));
        at += length;
        ProcessDebugPacket(packet.data(), length);
    }
    if (L().clientFd >= 0) L().received.erase(L().received.begin(), L().received.begin() + static_cast<ptrdiff_t>(at));
}

// The code buffer and offset of an address: it must be the start of an instruction of a code
// object's bytecode. Null otherwise.
VMBuffer* FindInstruction(uint64_t address, uint32_t* offsetOut) {
    for (CCode* code = g_FirstCode; code; code = code->next) {
        VMBuffer* b = code->codeBuffer;
        if (!b || !b->data || b->size <= 0) continue;
        const auto base = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b->data));
        if (address < base || address - base >= static_cast<uint64_t>(b->size)) continue;
        const auto offset = static_cast<uint32_t>(address - base);
        const auto size = static_cast<uint32_t>(b->size);
        for (uint32_t at = 0; at + 4 <= size;) {
            if (at == offset) {
                *offsetOut = offset;
                return b;
            }
            if (at > offset) break;
            uint32_t word;
            std::memcpy(&word, b->data + at, 4);
            at += 4 + VMWord_OperandSize(word);
        }
        return nullptr;
    }
    return nullptr;
}

bool Used(const WatchRecord& r) {
    return r.address != kWatchFree;
}

uint8_t* WordAddress(const WatchRecord& r) {
    return reinterpret_cast<uint8_t*>(r.address);
}

// The original word of a patched instruction, for the machine's look at the code.
uint32_t OriginalWord(const uint8_t* address) {
    for (const WatchRecord& r : g_WatchTable)
        if (Used(r) && WordAddress(r) == address) return r.value;
    uint32_t word;
    std::memcpy(&word, address, 4);
    return word;
}

void BreakpointHit(const uint8_t* address) {
    Debug_RestorePatchedWords();
    if (address) {
        for (int32_t i = 0; i < kWatchTableSize; ++i) {
            const WatchRecord& r = g_WatchTable[i];
            if (!Used(r) || WordAddress(r) != address || L().conditions[i].empty()) continue;
            // A copy: the table may change while the condition runs.
            const std::vector<uint8_t> condition = L().conditions[i];
            if (!Debug_EvaluateCondition(condition)) return;
            break;
        }
    }
    Profiler::SetPaused(true);
    if (Debug_ServerExists()) Debug_RunPausedLoop();
}

// The IDE learns from this datagram that a runner waits for it.
void SendPing() {
    std::lock_guard<std::recursive_mutex> guard(SocketMutex());
    L().lastPingTime = Timing_GetMicroseconds();
    if (MainConsole) MainConsole->Output("PingIP %s Port:%d\n", L().ideAddress.c_str(), L().idePort);
    if (!L().pingSocket) return;
    static constexpr char kPing[8] = {'X', 'O', 'V', ':', 'T', 'h', 'v', 'm'};
    const int64_t sent = L().pingSocket->SendDatagram(L().ideAddress.c_str(), L().idePort, kPing, 8, true);
    if (DebugConsole) DebugConsole->Output("---sent= %d\n", static_cast<int>(sent));
}

// Waits up to the time-out for a connection or data from the IDE, handling nothing.
void WaitForActivity(int timeoutMilliseconds) {
    pollfd fds[2] = {{L().listenFd, POLLIN, 0}, {L().clientFd, POLLIN, 0}};
    ::poll(fds, L().clientFd >= 0 ? 2 : 1, timeoutMilliseconds);
}

void PollFromMachine() {
    if (Timing_GetMicroseconds() - L().lastServiceTime > 500000) Debug_UpdateRemoteInterface();
}

}  // namespace

bool Debug_InitRemoteInterface(int32_t port) {
    if (L().listenFd >= 0) return true;
    if (port < 0 || port > 65535) return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // Loopback only: the link is for an IDE on this machine.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (MainConsole) MainConsole->Output("Debugger link: unable to listen on port %d\n", port);
        ::close(fd);
        return false;
    }
    L().listenFd = fd;
    L().port = ntohs(addr.sin_port);
    L().lastServiceTime = Timing_GetMicroseconds();
    g_VMDebugger.attached = true;
    if (MainConsole) MainConsole->Output("Debugger link listening on 127.0.0.1:%d\n", L().port);
    return true;
}

int32_t Debug_ListeningPort() {
    return L().listenFd >= 0 ? L().port : -1;
}

bool Debug_ServerExists() {
    return L().listenFd >= 0;
}

void Debug_ShutdownRemoteInterface() {
    if (L().clientFd >= 0) Disconnect();
    DebuggerDestroyIPSocket();
    Debug_RestorePatchedWords();
    if (L().listenFd >= 0) ::close(L().listenFd);
    L().listenFd = -1;
    g_VMDebugger.attached = false;
    g_VMDebugger.stepMode = VMStepMode::None;
    g_VMDebugger.breakRequest = false;
    Debug_FreeScratchInstance();
    const int32_t port = L().port;
    L() = DebuggerLinkState();
    L().port = port;
}

void Debug_ServeOnce(int timeoutMilliseconds) {
    if (L().listenFd < 0) return;
    pollfd fds[2] = {{L().listenFd, POLLIN, 0}, {L().clientFd, POLLIN, 0}};
    const nfds_t n = L().clientFd >= 0 ? 2 : 1;
    if (::poll(fds, n, timeoutMilliseconds) <= 0) return;
    if (fds[0].revents & POLLIN) AcceptClient();
    if (n == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (!ReadClient()) {
            // What arrived before the close is still handled.
            HandleReceived();
            if (L().clientFd >= 0) Disconnect();
            return;
        }
        HandleReceived();
    }
}

void Debug_UpdateRemoteInterface() {
    if (L().listenFd < 0) return;
    L().lastServiceTime = Timing_GetMicroseconds();
    Debug_RestorePatchedWords();
    Debug_ServeOnce(0);
    Debug_ArmBreakpoints();
    if (L().waitForDebugger && !L().paused) L().waitForDebugger = false;
    if (L().pingActive && Timing_GetMicroseconds() - L().lastPingTime > 500000) SendPing();
    if (L().paused) Debug_PickInstanceUnderMouse();
    if (!L().paused && L().fpsSamples.size() < 128)
        L().fpsSamples.push_back(g_DebugLinkHooks.fpsReal ? g_DebugLinkHooks.fpsReal() : 0.0f);
    if (!L().connected && L().quitRequested) {
        if (MainConsole) MainConsole->Output("Killing debug server\n");
        Debug_ShutdownRemoteInterface();
    }
}

void Debug_PickInstanceUnderMouse() {
    const bool held = g_InputPending.mouseHeld[0] != 0;
    if (held == L().mouseHeld) return;
    L().mouseHeld = held;
    if (!held) return;
    L().selectedInstance = -1;
    int32_t x = g_InputPending.mouseX, y = g_InputPending.mouseY;
    if (g_DebugLinkHooks.windowToRoom) g_DebugLinkHooks.windowToRoom(x, y, &x, &y);
    CInstance* active = nullptr;
    CInstance* deactivated = nullptr;
    if (!Instance_CurrentRoomLists(&active, &deactivated)) return;
    for (CInstance* i = active; i; i = i->roomNext) {
        if (i->HasFlag(InstanceFlags::Absent)) continue;
        if (i->CollidesWithPoint(static_cast<float>(x), static_cast<float>(y), true)) {
            L().selectedInstance = i->id;
            return;
        }
    }
}

int32_t Debug_RunPausedLoop() {
    g_VMDebugger.breakRequest = false;
    L().paused = true;
    while (L().paused && L().listenFd >= 0) {
        // The window asked to close: the held game lets go.
        if (g_MainWindow.quitReceived) break;
        Debug_PickInstanceUnderMouse();
        L().lastServiceTime = Timing_GetMicroseconds();
        // Keeps the window alive while the game is held.
        Win32_ProcessMessages();
        // Waits for the IDE's next packet (at most 16 ms, so the window stays served).
        Debug_ServeOnce(16);
        if (g_VMDebugger.stepMode >= VMStepMode::Into) return 1;
    }
    return 0;
}

bool Debug_StartPing(int32_t idePort) {
    if (L().listenFd < 0 || idePort <= 0 || idePort > 65535) return false;
    DebuggerDestroyIPSocket();
    auto* socket = new kkSocket(eSocketType_udp);
    if (socket->Create() < 0 || socket->handle < 0) {
        if (MainConsole) MainConsole->Output("Debugger link: unable to open the ping socket\n");
        delete socket;
        return false;
    }
    // The IDE is on this machine: the link is loopback only.
    L().ideAddress = "127.0.0.1";
    L().idePort = idePort;
    L().pingSocket = socket;
    L().pingActive = true;
    // The first ping goes out at the next service.
    L().lastPingTime = Timing_GetMicroseconds() - 500001;
    return true;
}

void DebuggerDestroyIPSocket() {
    if (L().pingSocket) {
        if (MainConsole)
            MainConsole->Output("DebuggerDestroyIPSocket %d\n", static_cast<int>(L().pingSocket->handle));
        std::lock_guard<std::recursive_mutex> guard(SocketMutex());
        delete L().pingSocket;
        L().pingSocket = nullptr;
    }
    L().pingActive = false;
}

void Debug_SetWaitForDebugger(bool on) {
    L().waitForDebugger = on;
}

bool Debug_WaitForDebuggerStep() {
    if (L().listenFd < 0) return false;
    Win32_ProcessMessages();
    if (g_MainWindow.quitReceived) return false;
    // The IDE's traffic wakes the wait; the service then handles it with the code's own words in place.
    WaitForActivity(16);
    Debug_UpdateRemoteInterface();
    return L().listenFd >= 0 && (L().waitForDebugger || !L().breakpointsReceived);
}

bool Debug_IsDebuggerConnected() {
    return L().connected;
}

void Debug_SetConnected(bool on) {
    L().connected = on;
    if (MainConsole) MainConsole->Output(on ? "Debugger connected\n" : "Debugger disconnected\n");
    if (!on) {
        g_FrameDriver.frameTimingEnabled = true;
        Profiler::SetEnabled(false);
    }
}

void Debug_SetPaused(bool on) {
    Profiler::SetPaused(on);
    L().paused = on;
    g_VMDebugger.stepLine = -1;
    g_VMDebugger.stepSource = nullptr;
    // Resumed from the IDE, the game comes back in front of it.
    if (!on && g_DebugLinkHooks.bringToFront) g_DebugLinkHooks.bringToFront();
}

// ---- the debugger thread ------------------------------------------------------------------------

namespace {

// Serves the link while the main thread waits in a blocking dialog.
struct DebuggerThread {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
};
DebuggerThread* g_thread = nullptr;

void DebuggerThreadMain(DebuggerThread* t) {
    pthread_setname_np(pthread_self(), "Debugger Thread");
    std::unique_lock<std::mutex> lock(t->mutex);
    while (!t->stop) {
        lock.unlock();
        Debug_ServeOnce(0);
        lock.lock();
        t->wake.wait_for(lock, std::chrono::milliseconds(16), [t] { return t->stop; });
    }
}

}  // namespace

void Debug_StartDebuggerThread() {
    Profiler::SetPaused(true);
    if (g_thread) return;
    // A break asked for before the dialog is not taken after it.
    g_VMDebugger.breakRequest = false;
    g_thread = new DebuggerThread;
    g_thread->thread = std::thread(DebuggerThreadMain, g_thread);
}

void Debug_StopDebuggerThread() {
    Profiler::SetPaused(false);
    if (!g_thread) return;
    {
        std::lock_guard<std::mutex> lock(g_thread->mutex);
        g_thread->stop = true;
    }
    g_thread->wake.notify_all();
    g_thread->thread.join();
    delete g_thread;
    g_thread = nullptr;
}

bool Debug_IsPaused() {
    return L().paused;
}

void Debug_QueueOutput(uint16_t kind, const char* format, ...) {
    if (L().listenFd < 0) return;
    if (L().queue.size() > 4095) {
        L().overflow = true;
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    L().queue.push_back(DebugOutputLine{kind, text});
}

namespace {
// Console lines come from any thread; the echo is taken on the main thread.
std::mutex g_echoMutex;
}  // namespace

void Debug_AppendConsoleEcho(const char* line) {
    if (!line || L().listenFd < 0) return;
    const size_t n = std::strlen(line);
    std::lock_guard<std::mutex> lock(g_echoMutex);
    if (L().echo.size() + n > 32766) return;
    L().echo.append(line, n);
}

std::string Debug_TakeConsoleEcho() {
    std::lock_guard<std::mutex> lock(g_echoMutex);
    std::string text;
    text.swap(L().echo);
    return text;
}

void Debug_RestorePatchedWords() {
    for (const WatchRecord& r : g_WatchTable)
        if (Used(r)) std::memcpy(WordAddress(r), &r.value, 4);
    L().armed = false;
}

void Debug_ArmBreakpoints() {
    // The table writes the break word into every watched instruction, unless a restart is under way.
    WatchTable_Clear();
    L().armed = !g_WatchDisabled;
}

void Debug_RearmAfterRestart() {
    if (L().listenFd < 0 || !g_WatchDisabled) return;
    g_WatchDisabled = false;
    Debug_ArmBreakpoints();
}

bool Debug_AddBreakpoint(uint64_t address, std::vector<uint8_t> condition) {
    uint32_t offset = 0;
    VMBuffer* buffer = FindInstruction(address, &offset);
    if (!buffer) {
        if (MainConsole)
            MainConsole->Output("Debugger breakpoint at %llx refused: not an instruction of the game's code\n",
                                static_cast<unsigned long long>(address));
        return false;
    }
    uint8_t* word = const_cast<uint8_t*>(buffer->data) + offset;
    for (const WatchRecord& r : g_WatchTable)
        if (Used(r) && WordAddress(r) == word) return true;
    if (!WatchTable_Add(word, 4, buffer)) return false;  // the table is full: dropped
    for (int32_t i = 0; i < kWatchTableSize; ++i)
        if (WordAddress(g_WatchTable[i]) == word) L().conditions[i] = std::move(condition);
    return true;
}

void Debug_RemoveBreakpoint(uint64_t address) {
    for (int32_t i = 0; i < kWatchTableSize; ++i) {
        WatchRecord& r = g_WatchTable[i];
        if (!Used(r) || r.address != address) continue;
        std::memcpy(WordAddress(r), &r.value, 4);
        r = WatchRecord{kWatchFree, 0, nullptr, 0};
        L().conditions[i].clear();
    }
}

void Debug_ClearBreakpoints() {
    Debug_RestorePatchedWords();
    WatchTable_Reset();
    for (std::vector<uint8_t>& c : L().conditions) c.clear();
}

bool Debug_TakeError(const char* text) {
    if (!L().connected) return false;
    L().pendingError = text ? text : "";
    g_VMDebugger.stepMode = VMStepMode::None;
    Debug_RunPausedLoop();
    L().pendingError.clear();
    return true;
}

void Debug_SendBytes(const std::vector<uint8_t>& bytes) {
    if (L().clientFd < 0) return;
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(L().clientFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // The IDE reads slowly: wait until it can take more (a gone peer ends the wait).
            pollfd p{L().clientFd, POLLOUT, 0};
            if (::poll(&p, 1, 5000) > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
        }
        Disconnect();
        return;
    }
}

void Debug_InstallMachineHooks() {
    g_VMDebugger.poll = PollFromMachine;
    g_VMDebugger.breakpointHit = BreakpointHit;
    g_VMDebugger.rearm = [] {
        if (L().listenFd >= 0 && L().connected) Debug_ArmBreakpoints();
    };
    g_VMDebugger.originalWord = OriginalWord;
}
