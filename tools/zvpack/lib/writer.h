// Builds a game data file in memory: chunks are written with references left open (texts, places
// in the same or another chunk), laid out in the order the runner walks them, then the references
// are filled with file offsets. Texts go to the string table (STRG).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DataFileWriter;

// The payload of one chunk being written.
class ChunkBuilder {
  public:
    ChunkBuilder(DataFileWriter* owner, std::string id) : owner_(owner), id_(std::move(id)) {}

    const std::string& Id() const { return id_; }
    size_t Size() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    // Each writer answers the payload offset it wrote at.
    size_t U8(uint8_t v) { return Put(&v, 1); }
    size_t U16(uint16_t v) { return Put(&v, 2); }
    size_t I16(int16_t v) { return Put(&v, 2); }
    size_t U32(uint32_t v) { return Put(&v, 4); }
    size_t I32(int32_t v) { return Put(&v, 4); }
    size_t U64(uint64_t v) { return Put(&v, 8); }
    size_t F32(float v) { return Put(&v, 4); }
    size_t Bytes(const void* data, size_t size) { return Put(data, size); }
    size_t Zeros(size_t count);
    void Align4();
    // A u32 file offset of a text in the string table; a null text writes 0.
    size_t Text(const char* text);
    size_t Text(const std::string& text) { return Text(text.c_str()); }
    // The u32 at `at` becomes the file offset of a text (null: 0).
    void SetText(size_t at, const char* text);
    // A u32 placeholder, filled later by one of the Set calls below.
    size_t Reserve() { return U32(0); }
    // The u32 at `at` becomes the file offset of this chunk's payload offset `target`.
    void SetLocal(size_t at, size_t target);
    // The u32 at `at` becomes the file offset of `target` in chunk `chunk`.
    void SetCross(size_t at, const std::string& chunk, size_t target);
    // The i32 at `at` becomes the distance from the field itself to this chunk's `target`.
    void SetSelfRelative(size_t at, size_t target);
    void PatchU32(size_t at, uint32_t v);

  private:
    friend class DataFileWriter;
    enum class RefKind { Text, Local, Cross, SelfRelative };
    struct Ref {
        RefKind kind;
        size_t at;
        size_t target;  // payload offset, or the text's index for Text
        std::string chunk;
    };
    size_t Put(const void* data, size_t size);

    DataFileWriter* owner_;
    std::string id_;
    std::vector<uint8_t> bytes_;
    std::vector<Ref> refs_;
};

class DataFileWriter {
  public:
    DataFileWriter() = default;
    DataFileWriter(const DataFileWriter&) = delete;
    DataFileWriter& operator=(const DataFileWriter&) = delete;

    // The chunk with this id, made empty on first use.
    ChunkBuilder& Chunk(const std::string& id);
    bool HasChunk(const std::string& id) const { return chunks_.count(id) != 0; }
    // The string-table index of a text, added on first use.
    uint32_t AddString(const std::string& text);
    uint32_t StringCount() const { return static_cast<uint32_t>(strings_.size()); }

    // Lays the chunks out in the runner's walk order (ids it does not know last, in the order they
    // were first written), writes the string table, and fills every reference.
    std::vector<uint8_t> Build();
    // The payload offset of a chunk in the last Build, or 0 when it was not written.
    size_t PayloadOffset(const std::string& id) const;

  private:
    std::map<std::string, std::unique_ptr<ChunkBuilder>> chunks_;
    std::vector<std::string> firstUse_;
    std::vector<std::string> strings_;
    std::map<std::string, uint32_t> stringIndex_;
    std::map<std::string, size_t> placed_;
};

// Writes a zero-length chunk for every id the runner walks that has not been written yet.
void Zvpack_WriteEmptyChunks(DataFileWriter& writer);
// Saves bytes to path; false when the file could not be written whole.
bool Zvpack_SaveFile(const std::string& path, const std::vector<uint8_t>& bytes);
