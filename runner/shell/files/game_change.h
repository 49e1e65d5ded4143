// Changing game: a new runner process takes over the window's state through the shared runner
// block, and this one shuts down once the new one says it has taken over.
#pragma once

#include <string>
#include <vector>

// What a game change needs of the layers above the shell; they install these at start-up. Null
// entries do nothing (exitProcess null: std::exit).
struct GameChangeHooks {
    void (*leaveFullscreen)();
    // Audio, graphics, buffers, data structures and the collector.
    void (*shutdownRunner)();
    // Ends the process; tests replace it. Callers fall through to std::exit should it return, so
    // the pointer itself carries no no-return promise.
    void (*exitProcess)(int code);
};
extern GameChangeHooks g_GameChangeHooks;

// How long the old runner waits for the new one to take over before it ends anyway.
constexpr int kGameChangeTakeOverMilliseconds = 30000;

// Splits a command-line text into arguments: blanks separate, double quotes group, \" is a quote.
std::vector<std::string> Game_SplitArguments(const char* arguments);

// Starts the new runner. Does not return when it started; prints the error and returns otherwise.
void Game_Change(const char* program, const char* arguments, const char* workingDirectory);
