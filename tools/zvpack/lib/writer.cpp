#include "tools/zvpack/lib/writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "runner/shell/datafile/game_data.h"

size_t ChunkBuilder::Put(const void* data, size_t size) {
    const size_t at = bytes_.size();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return at;
}

size_t ChunkBuilder::Zeros(size_t count) {
    const size_t at = bytes_.size();
    bytes_.resize(at + count, 0);
    return at;
}

void ChunkBuilder::Align4() {
    while (bytes_.size() % 4) bytes_.push_back(0);
}

size_t ChunkBuilder::Text(const char* text) {
    const size_t at = U32(0);
    if (text) refs_.push_back({RefKind::Text, at, owner_->AddString(text), {}});
    return at;
}

void ChunkBuilder::SetText(size_t at, const char* text) {
    if (text) refs_.push_back({RefKind::Text, at, owner_->AddString(text), {}});
}

void ChunkBuilder::SetLocal(size_t at, size_t target) {
    refs_.push_back({RefKind::Local, at, target, {}});
}

void ChunkBuilder::SetCross(size_t at, const std::string& chunk, size_t target) {
    refs_.push_back({RefKind::Cross, at, target, chunk});
}

void ChunkBuilder::SetSelfRelative(size_t at, size_t target) {
    refs_.push_back({RefKind::SelfRelative, at, target, {}});
}

void ChunkBuilder::PatchU32(size_t at, uint32_t v) {
    std::memcpy(bytes_.data() + at, &v, 4);
}

ChunkBuilder& DataFileWriter::Chunk(const std::string& id) {
    if (id.size() != 4) throw std::invalid_argument("a chunk id has four characters: " + id);
    auto it = chunks_.find(id);
    if (it != chunks_.end()) return *it->second;
    firstUse_.push_back(id);
    return *(chunks_[id] = std::make_unique<ChunkBuilder>(this, id));
}

uint32_t DataFileWriter::AddString(const std::string& text) {
    auto it = stringIndex_.find(text);
    if (it != stringIndex_.end()) return it->second;
    const uint32_t index = static_cast<uint32_t>(strings_.size());
    strings_.push_back(text);
    stringIndex_[text] = index;
    return index;
}

size_t DataFileWriter::PayloadOffset(const std::string& id) const {
    auto it = placed_.find(id);
    return it == placed_.end() ? 0 : it->second;
}

std::vector<uint8_t> DataFileWriter::Build() {
    // The string table: count, offsets of each record, then records {u32 length, text, 0}. Other
    // chunks point at the text itself.
    std::vector<size_t> textAt(strings_.size());
    std::vector<uint8_t> strg;
    if (!strings_.empty() || HasChunk("STRG")) {
        ChunkBuilder& table = Chunk("STRG");
        table.bytes_.clear();
        table.refs_.clear();
        table.U32(static_cast<uint32_t>(strings_.size()));
        std::vector<size_t> slots;
        for (size_t i = 0; i < strings_.size(); ++i) slots.push_back(table.Reserve());
        for (size_t i = 0; i < strings_.size(); ++i) {
            table.Align4();
            const size_t record = table.U32(static_cast<uint32_t>(strings_[i].size()));
            textAt[i] = table.Bytes(strings_[i].c_str(), strings_[i].size() + 1);
            table.SetLocal(slots[i], record);
        }
        table.Align4();
    }

    std::vector<std::string> order;
    for (const char* id : kGameDataChunkOrder)
        if (HasChunk(id)) order.push_back(id);
    for (const std::string& id : firstUse_) {
        bool known = false;
        for (const char* k : kGameDataChunkOrder) known = known || id == k;
        if (!known) order.push_back(id);
    }

    placed_.clear();
    size_t at = 8;
    for (const std::string& id : order) {
        placed_[id] = at + 8;
        at += 8 + chunks_[id]->Size();
    }
    std::vector<uint8_t> out(at, 0);
    std::memcpy(out.data(), "FORM", 4);
    const uint32_t formLength = static_cast<uint32_t>(at - 8);
    std::memcpy(out.data() + 4, &formLength, 4);
    const size_t strgAt = PayloadOffset("STRG");
    for (const std::string& id : order) {
        ChunkBuilder& c = *chunks_[id];
        const size_t start = placed_[id];
        std::memcpy(out.data() + start - 8, id.data(), 4);
        const uint32_t length = static_cast<uint32_t>(c.Size());
        std::memcpy(out.data() + start - 4, &length, 4);
        if (!c.bytes_.empty()) std::memcpy(out.data() + start, c.bytes_.data(), c.Size());
        for (const ChunkBuilder::Ref& r : c.refs_) {
            uint32_t value = 0;
            switch (r.kind) {
                case ChunkBuilder::RefKind::Text:
                    value = static_cast<uint32_t>(strgAt + textAt[r.target]);
                    break;
                case ChunkBuilder::RefKind::Local:
                    value = static_cast<uint32_t>(start + r.target);
                    break;
                case ChunkBuilder::RefKind::Cross:
                    if (!HasChunk(r.chunk))
                        throw std::logic_error("a reference into chunk " + r.chunk +
                                               ", which was not written");
                    value = static_cast<uint32_t>(placed_[r.chunk] + r.target);
                    break;
                case ChunkBuilder::RefKind::SelfRelative:
                    value =
                        static_cast<uint32_t>(static_cast<int64_t>(r.target) - static_cast<int64_t>(r.at));
                    break;
            }
            std::memcpy(out.data() + start + r.at, &value, 4);
        }
    }
    return out;
}

void Zvpack_WriteEmptyChunks(DataFileWriter& writer) {
    for (const char* id : kGameDataChunkOrder)
        if (!writer.HasChunk(id)) writer.Chunk(id);
}

bool Zvpack_SaveFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
