// Watch and breakpoint-condition expressions: bytecode an IDE compiled and sent with the names it
// uses. The runner links the names to its own ids, checks the code as it checks the game's, and runs
// it against the paused frame; anything wrong answers "Unable to evaluate".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PacketReader;
class PacketWriter;
struct RValue;

struct CompiledExpression {
    std::string label;
    std::vector<uint8_t> code;
    std::vector<std::string> strings;  // the expression's own string table
    bool runnable = false;             // linked, every name found, and accepted by the reader
    std::string why;                   // why it is not runnable
};

// Reads one expression from a request and links it. A watch patches function ids at a site's
// offset, a condition at offset + 4. False when the request itself is damaged (the reader failed).
bool Debug_ReadExpression(PacketReader* in, bool watch, CompiledExpression* out);
// Runs a runnable expression against the running frame's self, other and locals (a scratch
// instance without a frame) with errors suppressed and unset reads giving undefined. Result is the
// value, or the text "Unable to evaluate" when the expression cannot run or raised; false then.
bool Debug_EvaluateCode(const CompiledExpression& expression, RValue* result);
// Command 10: the request's watches, each answered with its id and value.
void Debug_CmdWatches(PacketReader* in, PacketWriter* out);
// A breakpoint's condition bytes: true when the game should stop there (the condition holds, or it
// could not be evaluated).
bool Debug_EvaluateCondition(const std::vector<uint8_t>& condition);
// Frees the scratch instance (the link shuts down).
void Debug_FreeScratchInstance();
