// The open and save file dialogs. The answer is a path of at most 259 bytes (UTF-8) that stays valid
// until the next call of the same dialog, or null when the player cancelled.
#pragma once

// A null filter counts as the empty text; a null folder or title is left out.
const char* Dialog_GetOpenFileName(const char* filter, const char* defaultName, const char* folder,
                                   const char* title);
const char* Dialog_GetSaveFileName(const char* filter, const char* defaultName, const char* folder,
                                   const char* title);
