#include "runner/shell/ini/ini_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/shell/builtins/file_builtins.h"
#include "runner/shell/files/save_area.h"

namespace {

bool IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';';
}

bool CanWriteUnquoted(const std::string& v) {
    if (v.empty()) return true;
    if (IsBlank(v.front()) || v.front() == '"' || v.front() == '\'') return false;
    if (v.back() == ' ' || v.back() == '\t') return false;
    return v.find_first_of(";#\r\n") == std::string::npos;
}

// The quote a value is written between: double quotes, single quotes when the value holds a double
// quote, none when it holds both (only values that read back unquoted get this far).
char QuoteFor(const std::string& v) {
    if (v.find('"') == std::string::npos) return '"';
    if (v.find('\'') == std::string::npos) return '\'';
    return 0;
}

bool CanWriteValue(const std::string& v) {
    if (v.find_first_of("\r\n") != std::string::npos) return false;
    return QuoteFor(v) != 0 || CanWriteUnquoted(v);
}

bool CanWriteKey(const std::string& k) {
    if (k.find('=') != std::string::npos) return false;
    if (k.empty()) return true;
    return !IsBlank(k.front()) && k.front() != '[' && !IsBlank(k.back());
}

bool CanWriteSectionName(const std::string& s) {
    return s.find(']') == std::string::npos;
}

void NoteUnwritable(const std::string& section, const std::string& key, const char* what) {
    DebugConsole->Output("ini: [%s] %s is kept for this session only: an ini file cannot hold its %s\n",
                         section.c_str(), key.c_str(), what);
}

}  // namespace

IniFile::IniFile(const char* name) {
    if (name) {
        name_ = name;
        hasName_ = true;
    }
    Parse();
}

std::unique_ptr<IniFile> IniFile::OpenFromText(const char* text) {
    std::unique_ptr<IniFile> ini(new IniFile());
    ini->data_ = text ? text : "";
    ini->hasData_ = true;
    ini->Parse();
    return ini;
}

IniFile::~IniFile() = default;

bool IniFile::ReadFile() {
    if (!hasName_) return false;
    hasData_ = File_ReadFromAreas(name_.c_str(), &data_);
    if (!hasData_) data_.clear();
    return hasData_;
}

void IniFile::SkipBlanks() {
    const size_t size = data_.size();
    while (position_ < size && IsBlank(data_[position_])) {
        const char c = data_[position_];
        if (c == '#' || c == ';') {
            // A comment runs up to its line end, which is then skipped like any other.
            while (position_ < size && data_[position_] != '\r' && data_[position_] != '\n') ++position_;
            ++line_;
            continue;
        }
        if (c == '\n') ++line_;
        ++position_;
    }
}

bool IniFile::ScanEntry(std::string* key, std::string* value) {
    const size_t size = data_.size();
    SkipBlanks();
    if (position_ >= size || data_[position_] == '[') return false;

    const size_t start = position_;
    const size_t eq = data_.find('=', position_);
    if (eq == std::string::npos) {
        position_ = size;
        return false;
    }
    size_t keyEnd = eq;
    while (keyEnd > start && IsBlank(data_[keyEnd - 1])) --keyEnd;
    key->assign(data_, start, keyEnd - start);

    position_ = eq + 1;
    const int32_t keyLine = line_;
    SkipBlanks();
    if (line_ != keyLine) return false;  // no value on the key's line

    if (position_ < size && (data_[position_] == '"' || data_[position_] == '\'')) {
        const char quote = data_[position_++];
        const size_t vs = position_;
        while (position_ < size && data_[position_] != quote && data_[position_] != '\r' &&
               data_[position_] != '\n')
            ++position_;
        value->assign(data_, vs, position_ - vs);
        if (position_ < size && data_[position_] == quote) {
            while (position_ < size && data_[position_] != '\r' && data_[position_] != '\n') ++position_;
        }
        return true;
    }
    const size_t vs = position_;
    while (position_ < size && std::strchr(";#\r\n", data_[position_]) == nullptr) ++position_;
    size_t ve = position_;
    while (ve > vs && (data_[ve - 1] == ' ' || data_[ve - 1] == '\t')) --ve;
    value->assign(data_, vs, ve - vs);
    return true;
}

bool IniFile::ReadSectionHeader(std::string* name) {
    SkipBlanks();
    const size_t open = data_.find('[', position_);
    const size_t close = open == std::string::npos ? std::string::npos : data_.find(']', open + 1);
    if (close == std::string::npos) {
        position_ = data_.size();
        return false;
    }
    name->assign(data_, open + 1, close - open - 1);
    position_ = close + 1;
    return true;
}

IniSection* IniFile::AddSection(const std::string& name) {
    IniSection& s = sections_[name];
    s.name = name;
    s.id = nextSectionId_++;
    return &s;
}

bool IniFile::Parse() {
    if (!hasData_ && !ReadFile()) return false;
    position_ = 0;
    line_ = 0;
    if (data_.size() > 2 && static_cast<uint8_t>(data_[0]) == 0xEF && static_cast<uint8_t>(data_[1]) == 0xBB)
        position_ = static_cast<uint8_t>(data_[2]) == 0xBF ? 3 : 0;

    // A header repeating an earlier section's name opens nothing: its entries are dropped.
    IniSection* current = nullptr;
    auto header = [&]() {
        std::string name;
        if (!ReadSectionHeader(&name)) return;
        if (sections_.count(name)) {
            ++nextSectionId_;
            current = nullptr;
        } else {
            current = AddSection(name);
        }
    };
    header();  // passes over everything above the first section
    while (position_ < data_.size()) {
        std::string key, value;
        if (ScanEntry(&key, &value)) {
            if (!current) continue;
            const int32_t index = current->keyCount++;
            current->keys.try_emplace(key, IniEntry{key, value, index});
        } else if (position_ < data_.size() && data_[position_] == '[') {
            header();
        }
    }
    data_.clear();
    data_.shrink_to_fit();
    hasData_ = false;
    return true;
}

IniSection* IniFile::FindSection(const char* name) {
    if (!name) return nullptr;
    auto it = sections_.find(name);
    return it == sections_.end() ? nullptr : &it->second;
}

IniEntry* IniFile::FindEntry(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    auto it = s->keys.find(key);
    return it == s->keys.end() ? nullptr : &it->second;
}

bool IniFile::SetValue(const char* section, const char* key, const char* value) {
    dirty_ = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            Write();
        return true;
    }
    if (!section || !key) return false;
    const std::string v = value ? value : "";

    IniEntry* e = FindEntry(section, key);
    if (!e) {
        IniSection* s = FindSection(section);
        if (!s) s = AddSection(section);
        const int32_t index = s->keyCount++;
        e = &s->keys.try_emplace(key, IniEntry{key, std::string(), index}).first->second;
    }
    e->value = v;
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    if (s->keys.erase(key) == 0) return false;
    dirty_ = true;
    return true;
}

bool IniFile::DeleteSection(const char* section) {
    if (!section || sections_.erase(section) == 0) return false;
    dirty_ = true;
    return true;
}

std::string IniFile::Write() {
    std::vector<const IniSection*> order;
    order.reserve(sections_.size());
    for (const auto& [name, s] : sections_) order.push_back(&s);
    std::sort(order.begin(), order.end(),
              [](const IniSection* a, const IniSection* b) { return a->id < b->id; });

    std::string text;
    std::vector<const IniEntry*> entries;
    for (const IniSection* s : order) {
        entries.clear();
        for (const auto& [key, e] : s->keys) entries.push_back(&e);
        std::sort(entries.begin(), entries.end(),
                  [](const IniEntry* a, const IniEntry* b) { return a->index < b->index; });
        if (!CanWriteSectionName(s->name)) {
            for (const IniEntry* e : entries) NoteUnwritable(s->name, e->key, "section name");
            continue;
        }
        text += '[';
        text += s->name;
        text += "]\r\n";
        for (const IniEntry* e : entries) {
            if (!CanWriteKey(e->key) || !CanWriteValue(e->value)) {
                NoteUnwritable(s->name, e->key, CanWriteKey(e->key) ? "value" : "key");
                continue;
            }
            const char quote = QuoteFor(e->value);
            text += e->key;
            text += '=';
            if (quote) text += quote;
            text += e->value;
            if (quote) text += quote;
            text += "\r\n";
        }
    }
    // A write that fails keeps the edits marked unsaved, so closing the file tries again.
    if (dirty_ && hasName_ && LoadSave_WriteSaveFile(name_.c_str(), text.data(), text.size())) dirty_ = false;
    return text;
}
