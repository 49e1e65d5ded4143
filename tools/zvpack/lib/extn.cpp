#include "tools/zvpack/lib/extn.h"

#include "platform/steam/steam.h"
#include "runner/shell/support/base64.h"

namespace {

std::string Base64(const std::string& text) {
    std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
    base64_encode(text.data(), text.size(), out.data(), out.size());
    out.resize(out.size() - 1);
    return out;
}

// A text reference, 0 for an empty text.
void OptionalText(ChunkBuilder& c, const std::string& text) {
    if (text.empty())
        c.U32(0);
    else
        c.Text(text);
}

// A count and a slot per record; fill(i) writes record i and answers its offset (0: an empty slot).
template <typename Fill>
size_t WriteList(ChunkBuilder& c, size_t count, Fill fill) {
    const size_t list = c.U32(static_cast<uint32_t>(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.Reserve());
    for (size_t i = 0; i < count; ++i)
        if (const size_t at = fill(i)) c.SetLocal(slots[i], at);
    return list;
}

size_t WriteFunction(ChunkBuilder& c, const ExtensionFunctionInfo& f) {
    const size_t at = c.Text(f.name);
    c.I32(f.id);
    c.I32(f.kind);
    c.I32(f.returnType);
    c.Text(f.externalName);
    c.I32(static_cast<int32_t>(f.argTypes.size()));
    for (int32_t type : f.argTypes) c.I32(type);
    return at;
}

size_t WriteFile(ChunkBuilder& c, const ExtensionFileInfo& f) {
    const size_t at = c.Text(f.fileName);
    OptionalText(c, f.finalName);
    OptionalText(c, f.initName);
    c.I32(f.kind);
    WriteList(c, f.functions.size(), [&](size_t i) { return WriteFunction(c, f.functions[i]); });
    return at;
}

size_t WritePackage(ChunkBuilder& c, const ExtensionPackageInfo& p) {
    const size_t at = c.Text(p.folderName);
    c.Text(p.name);
    c.Text(p.version);
    OptionalText(c, p.fourthText);
    const size_t fileListRef = c.Reserve();
    const size_t optionListRef = c.Reserve();
    const size_t files = WriteList(
        c, p.files.size(), [&](size_t i) -> size_t { return p.files[i] ? WriteFile(c, *p.files[i]) : 0; });
    c.SetLocal(fileListRef, files);
    const size_t options = WriteList(c, p.options.size(), [&](size_t i) -> size_t {
        const size_t record = c.Text(p.options[i].name);
        c.Text(Base64(p.options[i].value));
        c.I32(p.options[i].kind);
        return record;
    });
    c.SetLocal(optionListRef, options);
    return at;
}

}  // namespace

void Zvpack_WriteEXTN(DataFileWriter& writer,
                      const std::vector<std::optional<ExtensionPackageInfo>>& packages) {
    ChunkBuilder& c = writer.Chunk("EXTN");
    WriteList(c, packages.size(),
              [&](size_t i) -> size_t { return packages[i] ? WritePackage(c, *packages[i]) : 0; });
}

ExtensionPackageInfo Zvpack_PlatformPackage(int32_t firstId) {
    ExtensionFileInfo file;
    file.fileName = kSteamLibraryName;
    size_t count = 0;
    const SteamFunctionInfo* functions = Steam_Functions(&count);
    for (size_t i = 0; i < count; ++i) {
        ExtensionFunctionInfo f;
        f.name = functions[i].name;
        f.externalName = functions[i].name;
        f.id = firstId + static_cast<int32_t>(i);
        f.returnType = functions[i].returnsText ? 1 : 2;
        for (int32_t a = 0; a < functions[i].argCount; ++a)
            f.argTypes.push_back((functions[i].textArgs >> a) & 1 ? 1 : 2);
        file.functions.push_back(std::move(f));
    }
    ExtensionPackageInfo package;
    package.folderName = "platform";
    package.name = "platform";
    package.version = "1.0.0";
    package.files = {std::move(file)};
    return package;
}
