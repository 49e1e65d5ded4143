// The runner's audio interface: small wrappers the built-ins, the shell and the structs call instead
// of the audio library. Each wrapper answers its "no audio" value at once while audio is switched off
// (-noaudio) and reports every library failure as one console line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/audio/api/kkal.h"

class AudioBusStruct;
class AudioEffectStruct;
class KKObjectBase;

// ---- switch, reporting and lifecycle ----------------------------------------------------------

void Audio_SetEnabled(bool enabled);
bool Audio_IsEnabled();
// Whether the library was started (and not shut down since).
bool Audio_IsStarted();
// Counts library starts: handles made under one start mean nothing to the next.
uint32_t Audio_LibraryGeneration();
// Prints the console line of a library result code and answers the same code.
KKALResult Audio_ReportError(KKALResult code);

// Installs the runner's callbacks into the library and starts it; the main bus struct follows.
bool Audio_Init();
// Audio_Init in its two halves: the library with its output device, which may start on any thread,
// then the main bus struct, which the collector must see made on the main thread.
bool Audio_StartLibrary();
void Audio_CreateMainBus();
void Audio_Shutdown();
// Game restart: every instance stops at once.
void Audio_StopAll();
void Audio_StopAll(int32_t stopFlag);
// Per frame: the library's tick and its polls turned into asynchronous events.
void Audio_Update();
void Audio_StreamUpdate();
// Per-stage upkeep the run calls (the stream threads' hand-over).
void Audio_SyncGroupUpkeep();
// The audio system's status as an asynchronous System event (posted with audio off too).
void Audio_PostSystemStatusEvent();
void Audio_PostSystemStatus();
void Audio_PostQueueBufferEvents();
// What audio needs of the debug overlay, a higher layer that installs it at start-up: its text
// drawing. The overlay's display flags are the library's (audio_debug and audio_sync_group_debug
// overwrite the whole word of g_DebugOverlay).
struct AudioDebugHooks {
    // Text with a one-pixel outline at (x, y).
    void (*drawOutlinedText)(float x, float y, uint32_t outline, uint32_t fill, const char* text) = nullptr;
    void (*fillRect)(float x, float y, float w, float h, uint32_t colour) = nullptr;
    float (*lineHeight)() = nullptr;
};
void Audio_SetDebugHooks(const AudioDebugHooks& hooks);
const AudioDebugHooks& Audio_DebugHooks();
// audio_debug: the overlay's audio window on (0x40000010) or every display off.
void Audio_SetDebug(bool enabled);
// The display of the sync group audio_sync_group_debug chose, drawn each frame in the overlay's
// debug text pass while its flag is set.
void Audio_SyncGroupDrawDebug();

// ---- sounds and sound instances ---------------------------------------------------------------

int32_t Audio_PlaySound(const AudioPlayParams& params);
bool Audio_SoundExists(int32_t handle);
float Audio_SoundGetLength(int32_t handle);
float Audio_SoundGetGain(int32_t handle);
void Audio_SoundSetGain(int32_t handle, float gain, int32_t fadeMs);
float Audio_SoundGetPitch(int32_t handle);
void Audio_SoundSetPitch(int32_t handle, float pitch);
float Audio_SoundGetTrackPosition(int32_t handle);
void Audio_SoundSetTrackPosition(int32_t handle, float seconds);
bool Audio_SoundGetLoop(int32_t handle);
void Audio_SoundSetLoop(int32_t handle, bool loop);
double Audio_SoundGetLoopStart(int32_t handle);
void Audio_SoundSetLoopStart(int32_t handle, double seconds);
double Audio_SoundGetLoopEnd(int32_t handle);
void Audio_SoundSetLoopEnd(int32_t handle, double seconds);
uint32_t Audio_SoundGetListenerMask(int32_t handle);
void Audio_SoundSetListenerMask(int32_t handle, uint32_t mask);
int32_t Audio_SoundGetAsset(int32_t instance);
int32_t Audio_SoundGetGroup(int32_t handle);
int32_t Audio_SoundGetType(int32_t asset);
std::string Audio_SoundGetName(int32_t handle);
int32_t Audio_SoundFindByName(const char* name);
// A sound asset's name (null for an index that is no asset) and the slots of the asset table, for
// the asset look-ups.
const char* Audio_AssetName(int32_t asset);
int32_t Audio_AssetSlots();
bool Audio_IsPlaying(int32_t handle);
bool Audio_IsPaused(int32_t handle);
void Audio_StopSound(int32_t handle);
void Audio_PauseSound(int32_t handle);
void Audio_ResumeSound(int32_t handle);
void Audio_PauseAll();
void Audio_ResumeAll();
void Audio_AssetsGetIds(std::vector<int32_t>* ids);

// ---- emitters ---------------------------------------------------------------------------------

int32_t Audio_EmitterCreate();
bool Audio_EmitterExists(int32_t index);
void Audio_EmitterFree(int32_t index);
float Audio_EmitterGetGain(int32_t index);
void Audio_EmitterSetGain(int32_t index, double gain);
float Audio_EmitterGetPitch(int32_t index);
void Audio_EmitterSetPitch(int32_t index, double pitch);
uint32_t Audio_EmitterGetListenerMask(int32_t index);
void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask);
void Audio_EmitterGetPosition(int32_t index, float* x, float* y, float* z);
void Audio_EmitterSetPosition(int32_t index, double x, double y, double z);
void Audio_EmitterGetVelocity(int32_t index, float* x, float* y, float* z);
void Audio_EmitterSetVelocity(int32_t index, double x, double y, double z);
void Audio_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor);
AudioBusStruct* Audio_EmitterGetBus(int32_t index);
void Audio_EmitterSetBus(int32_t index, AudioBusStruct* bus);
int32_t Audio_EmitterGetCounts(int32_t* highestIndex, int32_t* tableSize);

// ---- listener and engine settings -------------------------------------------------------------

void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z);
void Audio_ListenerSetVelocity(int32_t listener, double x, double y, double z);
void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX,
                                  double upY, double upZ);
int32_t Audio_ListenerGetData(int32_t listener);
int32_t Audio_GetListenerCount();
int32_t Audio_GetListenerInfo(int32_t listener);
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);
float Audio_GetMasterGain(int32_t listener);
void Audio_SetMasterGain(int32_t listener, float gain);
void Audio_SetFalloffModel(int32_t model);
void Audio_SetNumVoices(int32_t count);
bool Audio_SystemIsAvailable();
int32_t Audio_SystemGetKind();
double Audio_LinToDb(double linear);
double Audio_DbToLin(double decibels);
std::vector<KKALVoiceInfo> Audio_VoicesGetInfo();

// ---- buses and effects ------------------------------------------------------------------------

AudioBusStruct* Audio_BusCreate();
void Audio_BusDestroy(AudioBusStruct* bus);
void Audio_BusClearEmitters(AudioBusStruct* bus);
std::vector<int32_t> Audio_BusGetEmitters(AudioBusStruct* bus);
double Audio_BusGetParam(AudioBusStruct* bus, int32_t param);
void Audio_BusSetParam(AudioBusStruct* bus, int32_t param, double value);
AudioEffectStruct* Audio_EffectCreate(int32_t type, KKObjectBase* options);

// ---- audio groups -----------------------------------------------------------------------------

std::vector<int32_t> Audio_GroupGetAssets(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, float gain, int32_t fadeMs);
double Audio_GroupGetLoadProgress(int32_t group);
std::string Audio_GroupGetName(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
void Audio_GroupStopAll(int32_t group);
bool Audio_GroupUnload(int32_t group);

// ---- buffer sounds, queues and streams ---------------------------------------------------------

int32_t Audio_BufferSoundCreate(int32_t buffer, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channels);
bool Audio_BufferSoundFree(int32_t sound);
int32_t Audio_QueueCreate(int32_t format, int32_t rate, int32_t channels, bool report);
int32_t Audio_QueueSound(int32_t queue, int32_t buffer, int32_t offset, int32_t length);
bool Audio_QueueFree(int32_t queue);
int32_t Audio_StreamCreate(const char* fileName);
int32_t Audio_StreamDestroy(int32_t handle);
// Users of a buffer besides its owner (buffer sounds and queued entries playing from it); a buffer
// with users must not be deleted.
int32_t Audio_BufferUsers(int32_t buffer);

// ---- sync groups ------------------------------------------------------------------------------

int32_t Audio_SyncGroupCreate(bool loop);
void Audio_SyncGroupDestroy(int32_t group);
int32_t Audio_SyncGroupPlay(int32_t group, int32_t sound);
void Audio_SyncGroupStart(int32_t group);
void Audio_SyncGroupStop(int32_t group);
void Audio_SyncGroupPause(int32_t group);
void Audio_SyncGroupResume(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
bool Audio_SyncGroupIsPaused(int32_t group);
float Audio_SyncGroupGetTrackPos(int32_t group);
void Audio_SyncGroupDebug(int32_t group);

// ---- recording --------------------------------------------------------------------------------

int32_t Audio_RecorderGetCount();
int32_t Audio_RecorderGetInfo(int32_t device);
int32_t Audio_RecordingStart(int32_t device);
int32_t Audio_RecordingStop(int32_t handle);
