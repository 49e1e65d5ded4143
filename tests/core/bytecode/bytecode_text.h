// Pieces of bytecode in the assembler's text form that the tests' programs share: a program reads
// as its statements, `Bc_Store("local.i", 0) + ...`.
#pragma once

#include <string>

// place = value (a whole number); a place is `local.i`, `self.n`, ...
inline std::string Bc_Store(const std::string& place, int value) {
    return "push.i " + std::to_string(value) + "\nconv.i.v\npop.v.v " + place + "\n";
}

// place += what (both variables).
inline std::string Bc_AddTo(const std::string& place, const std::string& what) {
    return "push.v " + place + "\npush.v " + what + "\nadd.v.v\npop.v.v " + place + "\n";
}

// place += 1.
inline std::string Bc_Increment(const std::string& place) {
    return "push.v " + place + "\npush.i 1\nadd.i.v\npop.v.v " + place + "\n";
}

// The opening of a try block whose handler is the label `caught` (no finally), and its close.
inline std::string Bc_Try() {
    return "push.i -1\nconv.i.v\npush.i @caught\nconv.i.v\ncall.i @@try_hook@@ 2\npopz.v\n";
}
inline std::string Bc_EndTry() {
    return "call.i @@try_unhook@@ 0\npopz.v\n";
}

// The handler at the label `caught`: the exception into local.e and the catch ended.
inline std::string Bc_Caught() {
    return "caught:\npop.v.v local.e\ncall.i @@finish_catch@@ 0\npopz.v\n";
}

// The handler that sets flag = 1, with the label `done` after it.
inline std::string Bc_CatchSetting(const std::string& flag) {
    return Bc_Caught() + Bc_Store(flag, 1) + "done:\n";
}
