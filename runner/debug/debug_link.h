// The debugger link: an IDE attaches over a loopback stream socket, sends `DebuggerPacket`s and
// gets answers; the link holds the game at breakpoints and steps, and queues console lines for the
// IDE. It listens only when the command line asks for it, and only on 127.0.0.1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/core/startup/watch_table.h"

class VMBuffer;
class PacketWriter;
class kkSocket;

constexpr uint32_t kDebugPacketTag = 0xBE11C0DEu;
constexpr uint32_t kDebugPacketHeaderTag = 44;
// A packet claiming more than this is refused and the peer dropped.
constexpr uint32_t kDebugPacketMaxLength = 4u << 20;

// Output line kinds.
constexpr uint16_t kDebugOutputGeneral = 1;
constexpr uint16_t kDebugOutputGameEvent = 2;
constexpr uint16_t kDebugOutputSurface = 4;

struct DebugOutputLine {
    uint16_t kind;
    std::string text;
};

struct DebuggerLinkState {
    int listenFd = -1;
    int clientFd = -1;
    bool identified = false;  // the IDE answered the greeting
    int32_t port = 0;
    // The IDE's ping target and the datagram socket the ping goes out on until an IDE connects. The
    // socket is the link's own, outside the scripts' socket table: no script can close it or have
    // its own socket taken for it.
    std::string ideAddress;
    int32_t idePort = 0;
    kkSocket* pingSocket = nullptr;
    bool pingActive = false;
    int64_t lastPingTime = 0;
    bool waitForDebugger = false;
    std::vector<uint8_t> received;
    bool connected = false;
    bool paused = false;
    bool quitRequested = false;
    bool breakpointsReceived = false;
    bool armed = false;
    std::string echo;
    std::vector<DebugOutputLine> queue;
    bool overflow = false;
    int64_t lastServiceTime = 0;
    int32_t selectedInstance = -1;
    bool mouseHeld = false;
    std::vector<float> fpsSamples;
    std::string pendingError;
    // The breakpoints are the watch table's records (address, the code buffer as owner, the saved
    // word as value); this is the condition of each, by record, empty for none. A restart under way
    // is the table's disabling flag.
    std::vector<uint8_t> conditions[kWatchTableSize];
    int64_t peakMemory = 0;
    int32_t firstUnnamedVariable = 0;
};
extern DebuggerLinkState g_DebuggerLink;

// Services of the areas above the debug area; start-up fills them. Null entries do nothing.
struct DebugLinkHooks {
    void (*flushDrawing)() = nullptr;  // submits the pending vertex batch before a read-back
    // The 8-bit RGBA pixels of a texture page (isTexture) or a surface, a memory-manager block the
    // caller frees; null when the page is missing, not resident or of another format.
    uint8_t* (*readPixels)(int32_t id, bool isTexture, int32_t* page, int32_t* width, int32_t* height) = nullptr;
    // The requested render states 1 to 37, the draw colour (alpha in the top byte) and the draw
    // alpha (0 to 255), for the paused state.
    void (*renderStates)(uint32_t states[37], uint32_t* colour, uint32_t* alpha) = nullptr;
    // Every texture page that exists, and every surface as (surface id, its page).
    void (*texturesAndSurfaces)(std::vector<int32_t>* pages, std::vector<int32_t>* surfacePairs) = nullptr;
    // Brings the game's window in front unless it is full screen.
    void (*bringToFront)() = nullptr;
    // The real frame rate, as fps_real reports it.
    float (*fpsReal)() = nullptr;
    // Window coordinates to room coordinates.
    void (*windowToRoom)(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) = nullptr;
};
extern DebugLinkHooks g_DebugLinkHooks;

// Listens on 127.0.0.1:port (0: a port the system picks). False (and logged) when it cannot.
bool Debug_InitRemoteInterface(int32_t port);
// Pings the IDE at 127.0.0.1:idePort every half second (an 8-byte framed datagram) until one
// connects. False (and logged) without a server or a datagram socket.
bool Debug_StartPing(int32_t idePort);
// Frees the ping's socket and stops the ping.
void DebuggerDestroyIPSocket();
// Start-up holds the game until an IDE has connected and sent its breakpoints.
void Debug_SetWaitForDebugger(bool on);
// One pass of that wait: waits briefly for the IDE's traffic and serves the link. True while the
// wait goes on; false once the breakpoints came, the link is gone or the window asked to close.
bool Debug_WaitForDebuggerStep();
// The port listened on, -1 without a server.
int32_t Debug_ListeningPort();
bool Debug_ServerExists();
void Debug_ShutdownRemoteInterface();
// The per-frame service: restore patched words, serve the socket, arm the breakpoints.
void Debug_UpdateRemoteInterface();
// A left click of the mouse (device 0) selects the first active instance of the room under it;
// the ping answers the selection.
void Debug_PickInstanceUnderMouse();
// Holds the game while paused, serving the socket; 1 when a step ended the hold.
int32_t Debug_RunPausedLoop();
bool Debug_IsDebuggerConnected();
void Debug_SetConnected(bool on);
void Debug_SetPaused(bool on);
bool Debug_IsPaused();
void Debug_QueueOutput(uint16_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Echoes a console line to the IDE (dropped past the echo's capacity); any thread may call it.
void Debug_AppendConsoleEcho(const char* line);
// Takes the echoed text so far, leaving the echo empty.
std::string Debug_TakeConsoleEcho();
// Around a blocking dialog: a thread serves the link every 16 ms while the main thread waits.
void Debug_StartDebuggerThread();
void Debug_StopDebuggerThread();
void Debug_RestorePatchedWords();
void Debug_ArmBreakpoints();
void Debug_RearmAfterRestart();
// Breakpoints by code address: the address must be an instruction of a code object's bytecode.
// A condition (a compiled expression's bytes) makes the breakpoint stop only when it holds. An
// address that already has a breakpoint keeps it as it is, condition included.
bool Debug_AddBreakpoint(uint64_t address, std::vector<uint8_t> condition = {});
void Debug_RemoveBreakpoint(uint64_t address);
void Debug_ClearBreakpoints();
// The error display's hand-over: true when the debugger took the error.
bool Debug_TakeError(const char* text);
// Serves the socket once: accepts, reads, handles every complete packet. Without a server nothing.
void Debug_ServeOnce(int timeoutMilliseconds);
// Handles one whole packet (header included) and sends its answer.
void ProcessDebugPacket(const uint8_t* packet, uint32_t length);
// Sends a finished answer to the IDE.
void Debug_SendBytes(const std::vector<uint8_t>& bytes);
// Installs the link in the machine's debugger view (poll, breakpoint handler, rearm).
void Debug_InstallMachineHooks();
