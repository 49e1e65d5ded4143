#include "runner/core/extension/extension_class.h"

#include <cstdio>
#include <cstring>

#include "runner/core/memory/memory.h"
#include "runner/core/value/value.h"

ExtensionPackageTableData ExtensionPackageTable;

namespace {

void SetText(char** field, const char* text) {
    if (*field) MemoryManager_FreeDefault(*field);
    *field = text ? String_Duplicate(text) : nullptr;
}

// Deletes the records beyond n, resizes the array to n slots and fills new slots with new records.
template <typename T>
void SetRecordCount(T*** records, int32_t* capacity, int32_t* count, int32_t n, int line) {
    if (n < 0) n = 0;
    for (int32_t i = n; i < *count; ++i) delete (*records)[i];
    const int32_t old = *count < n ? *count : n;
    if (n == 0) {
        if (*records) MemoryManager_FreeDefault(*records);
        *records = nullptr;
    } else {
        MemoryManager_SetLength(reinterpret_cast<void**>(records), sizeof(T*) * static_cast<uint64_t>(n),
                                "Extension_Class", line);
        for (int32_t i = old; i < n; ++i) (*records)[i] = new T();
    }
    *capacity = n;
    *count = n;
}

template <typename T>
T* RecordAt(T* const* records, int32_t count, int32_t index) {
    return index >= 0 && index < count ? records[index] : nullptr;
}

uint32_t (*g_folderNumberSource)(int64_t bound) = nullptr;

// The folder name of a new or reset package. The number is a draw of the runner's own generator,
// so a game that never seeds sees its sequence moved on by one per package, as it always has.
void GiveTempFolderName(CExtensionPackage* package) {
    const uint32_t number = g_folderNumberSource ? g_folderNumberSource(999) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "temp%u", static_cast<unsigned>(number));
    package->SetFolderName(text);
}

}  // namespace

// ---- functions --------------------------------------------------------------------------------

CExtensionFunction::~CExtensionFunction() {
    SetText(&name_, nullptr);
    SetText(&externalName_, nullptr);
    if (block_) MemoryManager_FreeDefault(block_);
}

int32_t CExtensionFunction::GetArgType(int32_t index) const {
    return index >= 0 && index < kExtensionMaxArgTypes ? argTypes_[index] : kExtensionTypeNumber;
}

void CExtensionFunction::SetName(const char* text) {
    SetText(&name_, text);
}

void CExtensionFunction::SetExternalName(const char* text) {
    SetText(&externalName_, text);
}

void CExtensionFunction::SetArgType(int32_t index, int32_t type) {
    if (index >= 0 && index < kExtensionMaxArgTypes) argTypes_[index] = type;
}

// ---- files ------------------------------------------------------------------------------------

CExtensionFile::~CExtensionFile() {
    Reset();
}

void CExtensionFile::Reset() {
    SetText(&fileName_, nullptr);
    SetText(&initName_, nullptr);
    SetText(&finalName_, nullptr);
    kind_ = 0;
    SetFunctionCount(0);
}

CExtensionFunction* CExtensionFile::GetFunction(int32_t index) const {
    return RecordAt(functions_, functionCount_, index);
}

void CExtensionFile::SetFileName(const char* text) {
    SetText(&fileName_, text);
}

void CExtensionFile::SetInitName(const char* text) {
    SetText(&initName_, text);
}

void CExtensionFile::SetFinalName(const char* text) {
    SetText(&finalName_, text);
}

void CExtensionFile::SetFunctionCount(int32_t n) {
    SetRecordCount(&functions_, &functionCapacity_, &functionCount_, n, 205);
}

// ---- options ----------------------------------------------------------------------------------

CExtensionOption::~CExtensionOption() {
    SetText(&name_, nullptr);
    SetText(&value_, nullptr);
}

void CExtensionOption::SetName(const char* text) {
    SetText(&name_, text);
}

void CExtensionOption::SetValue(const char* text) {
    SetText(&value_, text);
}

// ---- packages ---------------------------------------------------------------------------------

CExtensionPackage::CExtensionPackage() {
    GiveTempFolderName(this);
}

CExtensionPackage::~CExtensionPackage() {
    // Not Reset: a package going away draws no folder name.
    SetText(&name_, nullptr);
    SetText(&version_, nullptr);
    SetText(&fourthText_, nullptr);
    SetText(&folderName_, nullptr);
    SetFileCount(0);
    SetOptionCount(0);
}

void CExtensionPackage::Reset() {
    SetText(&name_, nullptr);
    SetText(&version_, nullptr);
    SetText(&fourthText_, nullptr);
    SetFileCount(0);
    SetOptionCount(0);
    GiveTempFolderName(this);
}

CExtensionFile* CExtensionPackage::GetFile(int32_t index) const {
    return RecordAt(files_, fileCount_, index);
}

CExtensionOption* CExtensionPackage::GetOption(int32_t index) const {
    return RecordAt(options_, optionCount_, index);
}

void CExtensionPackage::SetName(const char* text) {
    SetText(&name_, text);
}

void CExtensionPackage::SetVersion(const char* text) {
    SetText(&version_, text);
}

void CExtensionPackage::SetFolderName(const char* text) {
    SetText(&folderName_, text);
}

void CExtensionPackage::SetFourthText(const char* text) {
    SetText(&fourthText_, text);
}

void CExtensionPackage::SetFileCount(int32_t n) {
    SetRecordCount(&files_, &fileCapacity_, &fileCount_, n, 491);
}

void CExtensionPackage::SetOptionCount(int32_t n) {
    SetRecordCount(&options_, &optionCapacity_, &optionCount_, n, 529);
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
    if (!name) return nullptr;
    for (int32_t f = 0; f < fileCount_; ++f)
        for (int32_t i = 0; i < files_[f]->GetFunctionCount(); ++i) {
            CExtensionFunction* function = files_[f]->GetFunction(i);
            if (function->GetName() && std::strcmp(function->GetName(), name) == 0) return function;
        }
    return nullptr;
}

CExtensionOption* CExtensionPackage::FindOption(const char* name) const {
    if (!name) return nullptr;
    for (int32_t i = 0; i < optionCount_; ++i)
        if (options_[i]->GetName() && std::strcmp(options_[i]->GetName(), name) == 0) return options_[i];
    return nullptr;
}

void Extension_SetFolderNumberSource(uint32_t (*draw)(int64_t bound)) {
    g_folderNumberSource = draw;
}

// ---- the table --------------------------------------------------------------------------------

CExtensionPackage* Extension_PackageAt(int32_t index) {
    return RecordAt(ExtensionPackageTable.packages, ExtensionPackageTable.count, index);
}

void Extension_FreePackages() {
    for (int32_t i = 0; i < ExtensionPackageTable.count; ++i) delete ExtensionPackageTable.packages[i];
    if (ExtensionPackageTable.packages) MemoryManager_FreeDefault(ExtensionPackageTable.packages);
    ExtensionPackageTable = ExtensionPackageTableData{};
}

int32_t Extension_FindPackageIndex(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < ExtensionPackageTable.count; ++i) {
        const CExtensionPackage* package = ExtensionPackageTable.packages[i];
        if (package && package->GetName() && std::strcmp(package->GetName(), name) == 0) return i;
    }
    return -1;
}

int32_t Extension_FindFunctionId(const char* name) {
    for (int32_t i = 0; i < ExtensionPackageTable.count; ++i) {
        const CExtensionPackage* package = ExtensionPackageTable.packages[i];
        if (!package) continue;
        const CExtensionFunction* function = package->FindFunction(name);
        if (function && function->GetId() >= 0) return function->GetId();
    }
    return -1;
}
