// The keyboard and mouse as the system sees them right now, past the per-frame state: live key
// state, Num Lock, keys the game presses itself, the on-screen keyboard switch, the clipboard and
// the window's handles. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Live key state: key 1 means any of codes 8-254, key 0 is never down.
bool IO_KeyDownDirect(int32_t key);
bool IO_GetNumLock();
void IO_SetNumLock(bool on);

// Keys the game holds down through the system (codes 1-254; other codes do nothing). They come
// back as ordinary key messages.
void IO_PressKey(int32_t virtualKey);
void IO_ReleaseKey(int32_t virtualKey);
bool IO_IsKeyInjected(int32_t virtualKey);
// Lets go of every key still held by IO_PressKey, so none stays down after the runner ends.
void IO_ReleaseInjectedKeys();

// The on-screen keyboard: shown at start.
void IO_VirtualKeyboardShow();
void IO_VirtualKeyboardHide();
bool IO_VirtualKeyboardShown();

bool Window_HasFocus();
