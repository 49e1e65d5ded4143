// The records the runner keeps for the extension packages a game carries: packages with their files,
// each file's functions, and the packages' options. Texts are memory-manager copies the records own.
#pragma once

#include <cstdint>

class CExtensionPackage;

// Argument and return type codes: 1 is text, anything else a number.
constexpr int32_t kExtensionTypeText = 1;
constexpr int32_t kExtensionTypeNumber = 2;
constexpr int32_t kExtensionMaxArgTypes = 16;

class CExtensionFunction {
  public:
    CExtensionFunction() = default;
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    const char* GetName() const { return name_; }
    const char* GetExternalName() const { return externalName_; }
    int32_t GetKind() const { return kind_; }
    int32_t GetId() const { return id_; }
    int32_t GetArgCount() const { return argCount_; }
    // The stored type for positions 0 to 15; a number for any other position.
    int32_t GetArgType(int32_t index) const;
    int32_t GetReturnType() const { return returnType_; }
    CExtensionPackage* GetPackage() const { return package_; }

    void SetName(const char* text);
    void SetExternalName(const char* text);
    void SetKind(int32_t kind) { kind_ = kind; }
    void SetId(int32_t id) { id_ = id; }
    void SetArgCount(int32_t count) { argCount_ = count; }
    // Positions outside 0 to 15 are dropped.
    void SetArgType(int32_t index, int32_t type);
    void SetReturnType(int32_t type) { returnType_ = type; }
    void SetPackage(CExtensionPackage* package) { package_ = package; }

  private:
    char* name_ = nullptr;
    char* externalName_ = nullptr;
    int32_t kind_ = 0;
    int32_t id_ = 0;
    int32_t argCount_ = -1;
    int32_t argTypes_[kExtensionMaxArgTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    int32_t returnType_ = kExtensionTypeNumber;
    void* block_ = nullptr;  // optional owned block; released with the record
    CExtensionPackage* package_ = nullptr;
};

class CExtensionFile {
  public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    // Clears texts and kind and deletes the functions.
    void Reset();

    const char* GetFileName() const { return fileName_; }
    int32_t GetKind() const { return kind_; }
    const char* GetInitName() const { return initName_; }
    const char* GetFinalName() const { return finalName_; }
    int32_t GetFunctionCount() const { return functionCount_; }
    CExtensionFunction* GetFunction(int32_t index) const;

    void SetFileName(const char* text);
    void SetKind(int32_t kind) { kind_ = kind; }
    void SetInitName(const char* text);
    void SetFinalName(const char* text);
    // Negative counts as 0; records beyond n are deleted, new slots get new records.
    void SetFunctionCount(int32_t n);

  private:
    char* fileName_ = nullptr;
    int32_t kind_ = 0;
    char* initName_ = nullptr;
    char* finalName_ = nullptr;
    int32_t functionCapacity_ = 0;
    CExtensionFunction** functions_ = nullptr;
    int32_t functionCount_ = 0;
};

// Option kinds.
constexpr int32_t kExtensionOptionBool = 0;
constexpr int32_t kExtensionOptionNumber = 1;
constexpr int32_t kExtensionOptionText = 2;

class CExtensionOption {
  public:
    CExtensionOption() = default;
    virtual ~CExtensionOption();
    CExtensionOption(const CExtensionOption&) = delete;
    CExtensionOption& operator=(const CExtensionOption&) = delete;

    const char* GetName() const { return name_; }
    const char* GetValue() const { return value_; }  // Base64
    int32_t GetKind() const { return kind_; }
    void SetName(const char* text);
    void SetValue(const char* text);
    void SetKind(int32_t kind) { kind_ = kind; }

  private:
    char* name_ = nullptr;
    char* value_ = nullptr;
    int32_t kind_ = 0;
};

class CExtensionPackage {
  public:
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    // Clears the texts, deletes files and options, and gives the package a "temp%d" folder name.
    void Reset();

    const char* GetName() const { return name_; }
    const char* GetVersion() const { return version_; }
    const char* GetFolderName() const { return folderName_; }
    const char* GetFourthText() const { return fourthText_; }
    int32_t GetFileCount() const { return fileCount_; }
    CExtensionFile* GetFile(int32_t index) const;
    int32_t GetOptionCount() const { return optionCount_; }
    CExtensionOption* GetOption(int32_t index) const;

    void SetName(const char* text);
    void SetVersion(const char* text);
    void SetFolderName(const char* text);
    void SetFourthText(const char* text);
    void SetFileCount(int32_t n);
    void SetOptionCount(int32_t n);

    // The first function with this exact name, files in order; null when none.
    CExtensionFunction* FindFunction(const char* name) const;
    // The first option with this exact name; null when none.
    CExtensionOption* FindOption(const char* name) const;

  private:
    char* name_ = nullptr;
    char* version_ = nullptr;
    char* folderName_ = nullptr;
    char* fourthText_ = nullptr;
    int32_t fileCapacity_ = 0;
    CExtensionFile** files_ = nullptr;
    int32_t fileCount_ = 0;
    int32_t optionCapacity_ = 0;
    CExtensionOption** options_ = nullptr;
    int32_t optionCount_ = 0;
};

// The packages of the loaded game data file; a slot may be null.
struct ExtensionPackageTableData {
    int32_t count = 0;
    CExtensionPackage** packages = nullptr;
};
extern ExtensionPackageTableData ExtensionPackageTable;

// Where the number of a new or reset package's "temp%d" folder name comes from: a draw below
// `bound` of the runner's generator, set at start-up (0 until then).
void Extension_SetFolderNumberSource(uint32_t (*draw)(int64_t bound));

// The package in slot i, or null (empty slot or outside the table).
CExtensionPackage* Extension_PackageAt(int32_t index);
// Deletes every package and empties the table.
void Extension_FreePackages();
// Index of the first package with this exact name, or -1.
int32_t Extension_FindPackageIndex(const char* name);
// Id of the first function with this name (packages in table order) whose id is at least 0, or -1.
int32_t Extension_FindFunctionId(const char* name);
