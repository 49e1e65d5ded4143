#include "runner/library/ds/ds_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/memory/memory.h"
#include "runner/shell/stream/stream.h"

namespace {

// Arrays nested deeper than this are not written or read: a self-holding array would never end.
constexpr int kMaxDepth = 64;
// The most items a count may claim beyond what the rest of a text holds.
constexpr int32_t kMaxMissing = 1 << 20;

enum Mode { MODE_LEGACY, MODE_FIRST, MODE_SECOND, MODE_CURRENT };

void WriteValueAt(CStream& s, const RValue* v, int depth) {
    const uint32_t kind = v->kind & VALUE_KIND_MASK;
    if (kind == VALUE_ARRAY && depth >= kMaxDepth) {
        MainConsole->Output("Attempting to WriteValue for an array nested too deep\n");
        s.WriteInteger(VALUE_UNDEFINED);
        return;
    }
    s.WriteInteger(static_cast<int32_t>(kind));
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            s.WriteDouble(v->real);
            break;
        case VALUE_STRING:
            s.WriteString(RValue_StringText(v));
            break;
        case VALUE_ARRAY: {
            const int32_t n = v->arr ? v->arr->length : 0;
            s.WriteInteger(n);
            for (int32_t i = 0; i < n; ++i) WriteValueAt(s, &v->arr->items[i], depth + 1);
            break;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            s.WriteInt64(static_cast<int64_t>(v->bits));
            break;
        case VALUE_INT32:
            s.WriteInteger(v->i32);
            break;
        case VALUE_UNDEFINED:
            break;
        default:
            MainConsole->Output("Attempting to WriteValue for unsupported type %d\n",
                                static_cast<int32_t>(v->kind));
            break;
    }
}

std::string Finish(CStream& s) {
    char* hex = s.ConvertToHex();
    std::string text = hex ? hex : "";
    if (hex) MemoryManager_FreeDefault(hex);
    return text;
}

// Values read aside, released unless handed over.
struct Values {
    std::vector<RValue> items;
    ~Values() {
        for (RValue& v : items) FreeValueIfCounted(&v);
    }
    RValue* Next() {
        items.push_back(RValue{});
        RValue& v = items.back();
        v.bits = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        return &v;
    }
};

class Reader {
  public:
    explicit Reader(const char* text) { stream_.ConvertFromHex(text); }

    bool damaged = false;
    Mode mode = MODE_CURRENT;

    int64_t Left() const { return stream_.size - stream_.position; }
    // Reads past the end of the text give 0.
    int32_t Int() { return Left() >= 4 ? stream_.ReadInteger() : 0; }
    double Double() { return Left() >= 8 ? stream_.ReadDouble() : 0; }
    int64_t Int64() { return Left() >= 8 ? stream_.ReadInt64() : 0; }
    // A count of items each at least `bytes` long. A cut text may claim more than it holds (the
    // missing items read as zeros), but never more than kMaxMissing beyond it: a damaged count
    // must not make the reader allocate without bound.
    int32_t Count(int64_t bytes) {
        const int32_t n = Int();
        if (n < 0 || (static_cast<int64_t>(n) * bytes > Left() && n > kMaxMissing)) damaged = true;
        return damaged ? 0 : n;
    }
    // The version word: the revision's mode when it is one of base + 1 .. base + 3.
    bool Version(int32_t base, bool legacy) {
        const int32_t version = Int();
        if (version < base + 1 || version > base + 3) return false;
        mode = legacy ? MODE_LEGACY : static_cast<Mode>(version - base);
        return true;
    }
    void ReadValues(Values& out, int64_t n) {
        for (int64_t i = 0; i < n && !damaged; ++i) Value(out.Next(), 0);
    }
    // One value record into `v` (undefined on entry).
    void Value(RValue* v, int depth) {
        if (mode == MODE_LEGACY) return Legacy(v);
        const int32_t kind = Int();
        if (damaged) return;
        if (mode == MODE_FIRST) return FirstRevision(v, kind, depth);
        switch (kind) {
            case VALUE_REAL:
            case VALUE_BOOL:
                v->real = Double();
                v->kind = static_cast<uint32_t>(kind);
                return;
            case VALUE_STRING:
                return String(v);
            case VALUE_ARRAY:
                return Array(v, depth);
            case VALUE_PTR:  // an address from another run means nothing here
                Int64();
                return;
            case VALUE_INT64:
            case VALUE_REF:
                v->bits = static_cast<uint64_t>(Int64());
                v->kind = static_cast<uint32_t>(kind);
                return;
            case VALUE_INT32:
                v->i32 = Int();
                v->kind = VALUE_INT32;
                return;
            case VALUE_UNDEFINED:
                return;
            default:
                // No payload was written for these kinds; they stay undefined.
                MainConsole->Output("Attempting to ReadValue for unsupported type %d\n", kind);
                return;
        }
    }

  private:
    // The first revision wrote a payload only for reals, strings and arrays; every other kind
    // keeps its kind with a zero payload, except those whose zero payload would be a null object
    // or vector: they read as undefined.
    void FirstRevision(RValue* v, int32_t kind, int depth) {
        switch (kind) {
            case VALUE_REAL:
                v->real = Double();
                v->kind = VALUE_REAL;
                return;
            case VALUE_STRING:
                return String(v);
            case VALUE_ARRAY:
                return Array(v, depth);
            case VALUE_BOOL:
            case VALUE_PTR:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_REF:
                v->bits = 0;
                v->kind = static_cast<uint32_t>(kind);
                return;
            default:
                return;
        }
    }
    // A string's bytes; those past the end of the text read as zeros, so the text stops there.
    void String(RValue* v) {
        const int32_t n = Count(1);
        if (damaged) return;
        std::string text(static_cast<size_t>(n), '\0');
        stream_.ReadBytes(text.data(), static_cast<int32_t>(std::min<int64_t>(n, Left())));
        RValue_InitString(v, text.c_str());
    }
    // `n` elements of one array into `v`, each read by `element`.
    template <typename F>
    void Elements(RValue* v, int32_t n, F element) {
        RValue array;
        array.flags = 0;
        array.arr = Array_Create();
        array.kind = VALUE_ARRAY;
        ValueReleaseGuard guard{&array};
        for (int32_t i = 0; i < n && !damaged; ++i) {
            RValue item;
            item.bits = 0;
            item.flags = 0;
            item.kind = VALUE_UNDEFINED;
            element(&item);
            ValueReleaseGuard itemGuard{&item};
            RValue* cell = Array_ElementForWrite(&array, i);
            if (!cell) continue;
            WriteOwnerScope owner(array.arr->holder);
            AssignValue(cell, &item);
        }
        if (!damaged) ConstructValueCopy(v, &array);
    }
    void Array(RValue* v, int depth) {
        if (depth >= kMaxDepth) {
            damaged = true;
            return;
        }
        const auto flat = [&](RValue* target) {
            const int32_t n = Count(4);
            Elements(target, n, [&](RValue* item) { Value(item, depth + 2); });
        };
        if (mode == MODE_CURRENT) return flat(v);
        const int32_t rows = Count(4);
        if (damaged) return;
        if (mode == MODE_SECOND && rows == 1) return flat(v);
        Elements(v, rows, flat);
    }
    void Legacy(RValue* v) {
        const int32_t kind = Int();
        const double d = Double();
        const int32_t n = Count(1);
        if (damaged) return;
        std::string text(static_cast<size_t>(n), '\0');
        stream_.ReadBytes(text.data(), static_cast<int32_t>(std::min<int64_t>(n, Left())));
        if (kind == VALUE_STRING) return RValue_InitString(v, text.c_str());
        if (kind == VALUE_REAL || kind == VALUE_BOOL) {
            v->real = d;
            v->kind = static_cast<uint32_t>(kind);
        }
    }

    CStream stream_;
};

// Stores the values read into consecutive slots with the structure's proxy as write owner.
void StoreAll(Values& values, RValue* slots, DsProxySlot& proxy, int32_t kind, void* structure) {
    for (size_t i = 0; i < values.items.size(); ++i) {
        proxy.AttachFor(&values.items[i], kind, structure);
        DS_StoreValue(&slots[i], &values.items[i], proxy.proxy);
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One field of the older map text: a string's bytes as hexadecimal pairs, or a real's eight bytes
// from the most significant down (missing ones 0). False for digits that are not hexadecimal.
bool LegacyField(const std::string& field, bool isString, RValue* v) {
    for (char c : field)
        if (HexValue(c) < 0) return false;
    if (isString) {
        if (field.size() % 2) return false;
        std::string text;
        for (size_t i = 0; i < field.size(); i += 2)
            text += static_cast<char>(HexValue(field[i]) << 4 | HexValue(field[i + 1]));
        if (text.find('\0') != std::string::npos) return false;
        RValue_InitString(v, text.c_str());
        return true;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < 16; ++i)
        bits = bits << 4 | static_cast<uint64_t>(i < field.size() ? HexValue(field[i]) : 0);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    ConstructValueReal(v, d);
    return true;
}

// The older map text: entries "T:key:value:" where bit 0 of T - '0' makes the key a string and
// bit 1 the value. False when it is damaged.
bool ReadLegacyMap(const char* text, Values& pairs) {
    const std::string t = text;
    size_t pos = 0;
    const auto field = [&]() {
        const size_t end = std::min(t.find_first_of(":,", pos), t.size());
        std::string f = t.substr(pos, end - pos);
        pos = end + 1;
        return f;
    };
    while (pos < t.size()) {
        const int bits = t[pos] - '0';
        if (bits < 0 || bits > 3 || pos + 1 >= t.size()) return false;
        pos += 2;
        const std::string key = field();
        if (pos > t.size()) return false;
        const std::string value = field();
        if (!LegacyField(key, bits & 1, pairs.Next()) || !LegacyField(value, bits & 2, pairs.Next()))
            return false;
        if (pos + 1 >= t.size()) break;
    }
    return true;
}

}  // namespace

void DsText_WriteValue(CStream& stream, const RValue* value) {
    WriteValueAt(stream, value, 0);
}

std::string DsText_Write(const CDS_List& list) {
    CStream s;
    s.WriteInteger(303);
    s.WriteInteger(list.count);
    for (int32_t i = 0; i < list.count; ++i) DsText_WriteValue(s, &list.items[i]);
    return Finish(s);
}

std::string DsText_Write(CDS_Map& map) {
    CStream s;
    s.WriteInteger(403);
    s.WriteInteger(map.Size());
    map.ForEach([&](DsMapEntry* e) {
        DsText_WriteValue(s, &e->key);
        DsText_WriteValue(s, &e->value);
    });
    return Finish(s);
}

std::string DsText_Write(const CDS_Grid& grid) {
    CStream s;
    s.WriteInteger(603);
    s.WriteInteger(grid.width);
    s.WriteInteger(grid.height);
    for (int32_t x = 0; grid.cells && x < grid.width; ++x)
        for (int32_t y = 0; y < grid.height; ++y)
            DsText_WriteValue(s, &grid.cells[x + static_cast<int64_t>(y) * grid.width]);
    return Finish(s);
}

std::string DsText_Write(const CDS_Stack& stack) {
    CStream s;
    s.WriteInteger(103);
    s.WriteInteger(stack.count);
    for (int32_t i = 0; i < stack.count; ++i) DsText_WriteValue(s, &stack.slots.items[i]);
    return Finish(s);
}

std::string DsText_Write(const CDS_Queue& queue) {
    CStream s;
    s.WriteInteger(203);
    s.WriteInteger(queue.tail);
    s.WriteInteger(queue.head);
    s.WriteInteger(queue.slots.capacity);
    for (int32_t i = 0; i < queue.slots.capacity; ++i) DsText_WriteValue(s, &queue.slots.items[i]);
    return Finish(s);
}

std::string DsText_Write(const CDS_Priority& priority) {
    CStream s;
    s.WriteInteger(503);
    s.WriteInteger(priority.count);
    for (int32_t i = 0; i < priority.count; ++i) DsText_WriteValue(s, &priority.priorities.items[i]);
    for (int32_t i = 0; i < priority.count; ++i) DsText_WriteValue(s, &priority.values.items[i]);
    return Finish(s);
}

DsReadResult DsText_Read(CDS_List& list, const char* text, bool legacy) {
    Reader r(text);
    if (!r.Version(300, legacy)) return r.damaged ? DsReadResult::Damaged : DsReadResult::Refused;
    Values values;
    r.ReadValues(values, r.Count(4));
    if (r.damaged) return DsReadResult::Damaged;
    list.Clear();
    for (RValue& v : values.items) list.Add(&v);
    return DsReadResult::Read;
}

DsReadResult DsText_Read(CDS_Map& map, const char* text) {
    if (!text || std::strlen(text) < 2) {
        map.Clear();
        return DsReadResult::Refused;
    }
    if (text[1] == ':') {
        Values pairs;
        if (!ReadLegacyMap(text, pairs)) return DsReadResult::Damaged;
        map.Clear();
        // Entries go straight into their buckets: a repeated key gives two entries.
        for (size_t i = 0; i + 1 < pairs.items.size(); i += 2)
            map.AppendEntry(&pairs.items[i], &pairs.items[i + 1]);
        return DsReadResult::Read;
    }
    Reader r(text);
    if (!r.Version(400, false)) {
        if (r.damaged) return DsReadResult::Damaged;
        map.Clear();
        return DsReadResult::Refused;
    }
    Values values;
    r.ReadValues(values, static_cast<int64_t>(r.Count(8)) * 2);
    if (r.damaged) return DsReadResult::Damaged;
    map.Clear();
    for (size_t i = 0; i + 1 < values.items.size(); i += 2) map.Add(&values.items[i], &values.items[i + 1]);
    return DsReadResult::Read;
}

DsReadResult DsText_Read(CDS_Grid& grid, const char* text, bool legacy) {
    Reader r(text);
    if (!r.Version(600, legacy)) return r.damaged ? DsReadResult::Damaged : DsReadResult::Refused;
    const int32_t width = r.Int(), height = r.Int();
    const int64_t cells = DsGrid_CellCount(width, height);
    if (width < 0 || height < 0 || cells > DSGRID_MAX_CELLS || (cells * 4 > r.Left() && cells > kMaxMissing))
        r.damaged = true;
    Values values;
    r.ReadValues(values, cells);
    if (r.damaged) return DsReadResult::Damaged;
    grid.SetSize(width, height);
    // Column by column, as written.
    size_t next = 0;
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y) grid.Store(grid.Cell(x, y), &values.items[next++]);
    return DsReadResult::Read;
}

DsReadResult DsText_Read(CDS_Stack& stack, const char* text, bool legacy) {
    Reader r(text);
    if (!r.Version(100, legacy)) return r.damaged ? DsReadResult::Damaged : DsReadResult::Refused;
    Values values;
    r.ReadValues(values, r.Count(4));
    if (r.damaged) return DsReadResult::Damaged;
    stack.Clear();
    stack.slots.Reserve(static_cast<int32_t>(values.items.size()));
    StoreAll(values, stack.slots.items, stack.proxy, DS_KIND_STACK, &stack);
    stack.count = static_cast<int32_t>(values.items.size());
    return DsReadResult::Read;
}

DsReadResult DsText_Read(CDS_Queue& queue, const char* text, bool legacy) {
    Reader r(text);
    if (!r.Version(200, legacy)) return r.damaged ? DsReadResult::Damaged : DsReadResult::Refused;
    const int32_t tail = r.Int(), head = r.Int();
    const int32_t length = r.Count(4);
    if (head < 0 || head > tail || tail > length) r.damaged = true;
    Values values;
    r.ReadValues(values, length);
    if (r.damaged) return DsReadResult::Damaged;
    queue.Clear();
    queue.slots.Reserve(length);
    StoreAll(values, queue.slots.items, queue.proxy, DS_KIND_QUEUE, &queue);
    queue.tail = tail;
    queue.head = head;
    return DsReadResult::Read;
}

DsReadResult DsText_Read(CDS_Priority& priority, const char* text, bool legacy) {
    Reader r(text);
    if (!r.Version(500, legacy)) return r.damaged ? DsReadResult::Damaged : DsReadResult::Refused;
    const int32_t count = r.Count(8);
    Values priorities, values;
    r.ReadValues(priorities, count);
    r.ReadValues(values, count);
    if (r.damaged) return DsReadResult::Damaged;
    priority.Clear();
    priority.values.Reserve(count);
    priority.priorities.Reserve(count);
    StoreAll(priorities, priority.priorities.items, priority.proxy, DS_KIND_PRIORITY, &priority);
    StoreAll(values, priority.values.items, priority.proxy, DS_KIND_PRIORITY, &priority);
    priority.count = count;
    return DsReadResult::Read;
}
