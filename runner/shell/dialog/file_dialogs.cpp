#include "runner/shell/dialog/file_dialogs.h"

#include <cstring>

#include "platform/dialog/dialog.h"

namespace {

char g_openName[kDialogPathMax + 1];
char g_saveName[kDialogPathMax + 1];

const char* Ask(DialogKind kind, char* buffer, const char* filter, const char* defaultName,
                const char* folder, const char* title) {
    DialogRequest request;
    request.kind = kind;
    request.filter = filter ? filter : "";
    request.defaultText = defaultName ? defaultName : "";
    request.folder = folder ? folder : "";
    request.caption = title ? title : "";
    std::memset(buffer, 0, kDialogPathMax + 1);
    DialogAnswer answer;
    if (!Dialog_Ask(request, &answer)) return nullptr;
    // Dialog_Ask refuses longer paths, so the copy is whole.
    std::strncpy(buffer, answer.text.c_str(), kDialogPathMax);
    return buffer;
}

}  // namespace

const char* Dialog_GetOpenFileName(const char* filter, const char* defaultName, const char* folder,
                                   const char* title) {
    return Ask(DIALOG_OPEN_FILE, g_openName, filter, defaultName, folder, title);
}

const char* Dialog_GetSaveFileName(const char* filter, const char* defaultName, const char* folder,
                                   const char* title) {
    return Ask(DIALOG_SAVE_FILE, g_saveName, filter, defaultName, folder, title);
}
