#include "runner/shell/builtins/ini_builtins.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/shell/ini/ini_file.h"

namespace {

std::unique_ptr<IniFile> g_current;

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

// The open ini, or null after raising the given error.
IniFile* Require(const char* error) {
    if (!g_current) Error_Raise("%s", error);
    return g_current.get();
}

// Writes the open ini back and ends it; the written text, or "" when none was open.
std::string CloseCurrent() {
    if (!g_current) return std::string();
    std::string text = g_current->Write();
    g_current.reset();
    return text;
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* name = argc > 0 ? RValue_StringText(&args[0]) : nullptr;
    if (!name || !*name) return;
    CloseCurrent();
    g_current = std::make_unique<IniFile>(name);
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const char* text = argc > 0 ? RValue_StringText(&args[0]) : nullptr;
    CloseCurrent();
    g_current = IniFile::OpenFromText(text ? text : "");
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    RValue_AssignString(&result, CloseCurrent().c_str());
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    IniFile* ini = Require(kReadError);
    if (!ini) return;
    const std::string section = Arg_GetString(args, 0);
    const std::string key = Arg_GetString(args, 1);
    if (const IniEntry* e = ini->FindEntry(section.c_str(), key.c_str())) {
        RValue_AssignString(&result, e->value.c_str());
        return;
    }
    RValue_AssignString(&result, Arg_GetString(args, 2));
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    IniFile* ini = Require(kReadError);
    const double fallback = Arg_GetReal(args, 2);
    if (!ini) {
        AssignReal(&result, fallback);
        return;
    }
    const std::string section = Arg_GetString(args, 0);
    const std::string key = Arg_GetString(args, 1);
    const IniEntry* e = ini->FindEntry(section.c_str(), key.c_str());
    AssignReal(&result, e ? std::strtod(e->value.c_str(), nullptr) : fallback);
}

void WriteValue(RValue* args, const std::string& value) {
    IniFile* ini = Require(kWriteError);
    if (!ini) return;
    const std::string section = Arg_GetString(args, 0);
    const std::string key = Arg_GetString(args, 1);
    ini->SetValue(section.c_str(), key.c_str(), value.c_str());
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (!Require(kWriteError)) return;
    WriteValue(args, Arg_GetString(args, 2));
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    if (!Require(kWriteError)) return;
    char text[512];
    std::snprintf(text, sizeof(text), "%f", Arg_GetReal(args, 2));
    WriteValue(args, text);
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    IniFile* ini = Require(kReadError);
    if (!ini) return;
    const std::string section = Arg_GetString(args, 0);
    const std::string key = Arg_GetString(args, 1);
    AssignReal(&result, ini->FindEntry(section.c_str(), key.c_str()) ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    IniFile* ini = Require(kReadError);
    if (!ini) return;
    AssignReal(&result, ini->FindSection(Arg_GetString(args, 0)) ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    IniFile* ini = Require(kChangeError);
    if (!ini) return;
    const std::string section = Arg_GetString(args, 0);
    const std::string key = Arg_GetString(args, 1);
    ini->DeleteKey(section.c_str(), key.c_str());
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    IniFile* ini = Require(kChangeError);
    if (!ini) return;
    ini->DeleteSection(Arg_GetString(args, 0));
}

}  // namespace

IniFile* Ini_Current() {
    return g_current.get();
}

void Ini_Reset() {
    g_current.reset();
}

void Ini_RegisterBuiltins() {
    Function_Register("ini_open_from_string", F_IniOpenFromString, 1);
    Function_Register("ini_open", F_IniOpen, 1);
    Function_Register("ini_close", F_IniClose, 0);
    Function_Register("ini_read_string", F_IniReadString, 3);
    Function_Register("ini_read_real", F_IniReadReal, 3);
    Function_Register("ini_write_string", F_IniWriteString, 3);
    Function_Register("ini_write_real", F_IniWriteReal, 3);
    Function_Register("ini_key_exists", F_IniKeyExists, 2);
    Function_Register("ini_section_exists", F_IniSectionExists, 1);
    Function_Register("ini_key_delete", F_IniKeyDelete, 2);
    Function_Register("ini_section_delete", F_IniSectionDelete, 1);
}
