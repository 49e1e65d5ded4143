// The overlay's log (every console line, cut to its newest 10240 characters at line starts) and the
// console of the Log window: completion, history, the splitting of a line into arguments and the
// running of a command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kDebugLogLimit = 10240;

// The log sink: appends one console line (any thread).
void DebugLog_Append(const char* text);
// Installs the sink in front of whatever receives console lines already (which keeps receiving them).
void DebugLog_InstallSink();
std::string DebugLog_Text();
void DebugLog_Clear();

// Splits a line in place into its tokens; quotes keep white space inside a token and stay in it.
std::vector<char*> DebugConsole_SplitLine(char* line);
// Runs one command: a function or script with arguments, or a built-in variable read.
void DebugConsole_Execute(int32_t count, char** texts);
// Fills the candidates for a completion word (names containing it) and sorts them.
void DebugConsole_FindCandidates(std::vector<const char*>* candidates, const char* text);
