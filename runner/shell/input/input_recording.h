// Recording and replaying the frame input: the command-line stream (-record, -playback: raw frame
// blocks) and the recorder of the vrq_* built-ins (a compressed file that also carries the random
// generator's state).
#pragma once

#include <cstdint>
#include <string>

// ---- the command-line stream ------------------------------------------------------------------------

// Whether -record and -playback were given, with their files; playback wins when both are. A switch
// without a file is refused when the stream opens.
void InputStream_Configure(bool record, const std::string& recordFile, bool playback,
                           const std::string& playbackFile);
// Opens the stream and its companion; a stream that cannot be played or recorded is refused, saying
// why, and the game ends at its first frame with status 1.
void InputStream_Open();
void InputStream_Close();
// Reads one frame block while playing back and not at the end; true when it did.
bool InputStream_PlayFrame();
void InputStream_RecordFrame();

// ---- the recorder -----------------------------------------------------------------------------------

constexpr int32_t kInputRecordingVersion = 20817;
constexpr int32_t kRecordOnePointer = 1, kRecordTenPointers = 2, kRecordKeyboard = 4;

// False, with a console line, when the file is missing, damaged, of another version or holds frames
// of another size; the recorder and the random generator are then left as they were.
bool InputRecording_LoadPlayback(const char* name);
void InputRecording_BeginPlayback();
void InputRecording_BeginRecord(int32_t flags);
void InputRecording_RecordFrame();
void InputRecording_PlaybackFrame();
void InputRecording_Save(const char* name);
// IO_Update's recorder step: records when recording, else plays when playing.
void InputRecording_Step();
bool InputRecording_IsPlaying();
bool InputRecording_IsRecording();
// Back to the state at program start (tests, game restart keeps it).
void InputRecording_Reset();

// vrq_input_playback, vrq_record_input_playback, vrq_save_input_playback.
void InputRecording_RegisterBuiltins();
