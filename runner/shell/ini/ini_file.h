// IniFile: ini text held as ordered maps of sections and keys, edited in memory and written back
// whole. Parsing never fails on malformed text; it drops what it cannot place.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct IniEntry {
    std::string key;
    std::string value;
    int32_t index = 0;  // creation order within its section
};

struct IniSection {
    std::string name;
    int32_t keyCount = 0;  // the index the next key gets
    int32_t id = 0;        // creation order
    std::map<std::string, IniEntry> keys;
};

class IniFile {
  public:
    // Reads the save-area copy of name when there is one, else the bundle copy, and parses it. A
    // missing file gives an empty IniFile that can still be edited and written.
    explicit IniFile(const char* name);
    // An IniFile without a name over a copy of text, parsed at once; it never writes to disk.
    static std::unique_ptr<IniFile> OpenFromText(const char* text);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    IniSection* FindSection(const char* name);
    IniEntry* FindEntry(const char* section, const char* key);  // null also when the section is missing

    // Stores a copy of value (null: empty) under section and key, creating both as needed. The section
    // "SYSTEM_COMMAND" stores nothing: its key "INI_FILE_FLUSH" with the value "NOW" writes the file.
    // False for a null section or key. A name or value that the file could not hold (a "]" in a
    // section name; a key with "=", or one that starts with a blank or "[" or ends with a blank; a
    // value with a line break, or one no quoting reads back) is still stored and read back for as long
    // as the file is open, but never written: written, it would read back as other keys or values.
    bool SetValue(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // The whole file text, sections and their entries in creation order, without what the file cannot
    // hold (each such entry is named on the debug console). When edited and named, the text also
    // replaces the file in the save area, and the edits count as saved once that worked.
    std::string Write();

    bool Parse();

    // Every section, in the map's byte order of names.
    const std::map<std::string, IniSection>& Sections() const { return sections_; }
    bool HasName() const { return hasName_; }
    const std::string& Name() const { return name_; }
    bool Dirty() const { return dirty_; }

  private:
    IniFile() = default;
    bool ReadFile();
    void SkipBlanks();
    bool ScanEntry(std::string* key, std::string* value);
    bool ReadSectionHeader(std::string* name);
    IniSection* AddSection(const std::string& name);

    std::string name_;
    bool hasName_ = false;
    std::string data_;
    bool hasData_ = false;
    size_t position_ = 0;
    int32_t line_ = 0;  // line feeds and comments passed; tells whether a value sits on its key's line
    bool dirty_ = false;
    int32_t nextSectionId_ = 0;
    std::map<std::string, IniSection> sections_;
};
