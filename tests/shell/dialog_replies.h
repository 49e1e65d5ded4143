// The answers a scripted dialog driver gives, for the dialog tests.
#pragma once

#include <string>

#include "platform/dialog/dialog.h"

// A confirmed answer: the text typed or the path chosen, and a login's password.
inline DialogAnswer DialogReply_Ok(const std::string& text, const std::string& password = "") {
    DialogAnswer a;
    a.confirmed = true;
    a.text = text;
    a.password = password;
    return a;
}
