// A dry walk over a rollback state stream: every record is read as the reader would read it, but
// nothing is built. A load runs it first, so a damaged state is refused before any instance changes.
#include <unordered_map>

#include "runner/core/gc/object_base.h"
#include "runner/net/rollback/instance_record.h"
#include "runner/net/rollback/state_stream.h"

namespace {

constexpr int32_t kMaxDepth = 4096;

class StreamCheck {
  public:
    StreamCheck(RollbackByteReader& b, int32_t listLength) : b_(b), listLength_(listLength) {}

    bool Value(int32_t depth) {
        if (depth > kMaxDepth) return Fail();
        const uint32_t kind = b_.U32();
        if (!b_.Ok()) return false;
        switch (kind & VALUE_KIND_MASK) {
            case VALUE_REAL:
            case VALUE_BOOL:
                b_.F64();
                break;
            case VALUE_STRING:
                b_.Text();
                break;
            case VALUE_ARRAY: {
                const int r = Reference(OBJECT_KIND_ARRAY_HOLDER, false);
                if (r < 0) return false;
                if (r == 0) {
                    const int32_t n = Count(4);
                    for (int32_t i = 0; i < n && b_.Ok(); ++i)
                        if (!Value(depth + 1)) return false;
                }
                break;
            }
            case VALUE_PTR:
            case VALUE_INT64:
                b_.U64();
                break;
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                break;
            case VALUE_OBJECT:
                return Object(depth);
            case VALUE_INT32:
                b_.I32();
                break;
            case VALUE_REF: {
                const int32_t n = b_.I32();
                const int32_t type = b_.I32();
                if (type == REFTYPE_INSTANCE && listLength_ > 0 && (n < 0 || n >= listLength_)) return Fail();
                break;
            }
            default:
                return Fail();
        }
        return b_.Ok();
    }

    bool Members(int32_t depth) {
        const int32_t n = Count(5);
        for (int32_t i = 0; i < n && b_.Ok(); ++i) {
            b_.Text();
            if (!Value(depth + 1)) return false;
        }
        return b_.Ok();
    }

    bool Instance(int32_t depth) {
        RollbackInstanceFields fields;
        if (!RollbackInstance_ReadFields(b_, &fields)) return false;
        return Members(depth);
    }

  private:
    bool Fail() {
        b_.Fail();
        return false;
    }

    int32_t Count(size_t leastBytesEach) {
        const int32_t n = b_.I32();
        if (n < 0 || n > kRollbackMaxCount || !b_.Has(static_cast<size_t>(n) * leastBytesEach)) {
            Fail();
            return 0;
        }
        return n;
    }

    // -1 damaged, 1 complete (back-reference, owner), 0 a body follows.
    int Reference(int32_t objectKind, bool ownerAllowed) {
        const uint8_t kind = b_.U8();
        if (!b_.Ok()) return -1;
        switch (static_cast<ReferenceKind>(kind)) {
            case ReferenceKind::New: {
                const int32_t id = b_.I32();
                if (!b_.Ok()) return -1;
                kinds_[id] = objectKind;
                return 0;
            }
            case ReferenceKind::BackReference: {
                auto it = kinds_.find(b_.I32());
                if (!b_.Ok() || it == kinds_.end() || it->second != objectKind) return Fail(), -1;
                return 1;
            }
            case ReferenceKind::Owner:
                return ownerAllowed ? 1 : (Fail(), -1);
            case ReferenceKind::NewWithoutId:
                return 0;
            default:
                return Fail(), -1;
        }
    }

    bool Object(int32_t depth) {
        if (b_.I32() > 0) return b_.Ok();
        const int32_t kind = b_.I32();
        if (!b_.Ok()) return false;
        if (kind == OBJECT_KIND_INSTANCE) {
            b_.I32();
            b_.I32();
            return b_.Ok();
        }
        if (kind != OBJECT_KIND_STRUCT && kind != OBJECT_KIND_METHOD && kind != OBJECT_KIND_ANIMCURVE &&
            kind != OBJECT_KIND_ANIMCURVE_CHANNEL && kind != OBJECT_KIND_CURVE_POINT)
            return Fail();
        const int r = Reference(kind, true);
        if (r != 0) return r > 0;
        switch (kind) {
            case OBJECT_KIND_METHOD:
                b_.I32();
                if (b_.I32() > 0 && !Value(depth + 1)) return false;
                break;
            case OBJECT_KIND_ANIMCURVE: {
                b_.Text();
                const int32_t channels = b_.I32();
                b_.I32();
                if (channels < 0 || channels > kRollbackMaxCount ||
                    !b_.Has(static_cast<size_t>(channels) * 16))
                    return Fail();
                for (int32_t i = 0; i < channels && b_.Ok(); ++i) Channel();
                break;
            }
            case OBJECT_KIND_ANIMCURVE_CHANNEL:
                Channel();
                break;
            case OBJECT_KIND_CURVE_POINT:
                Point();
                break;
            default:
                break;
        }
        return b_.Ok() && Members(depth);
    }

    void Channel() {
        b_.Text();
        b_.I32();
        b_.I32();
        const int32_t points = Count(24);
        for (int32_t i = 0; i < points && b_.Ok(); ++i) Point();
    }
    void Point() {
        for (int i = 0; i < 6; ++i) b_.F32();
    }

    RollbackByteReader& b_;
    int32_t listLength_;
    std::unordered_map<int32_t, int32_t> kinds_;
};

}  // namespace

bool RollbackStream_CheckValue(RollbackByteReader& buffer, int32_t listLength) {
    StreamCheck check(buffer, listLength);
    return check.Value(0);
}

bool RollbackStream_CheckInstances(RollbackByteReader& buffer, int32_t count, int32_t listLength) {
    StreamCheck check(buffer, listLength);
    for (int32_t i = 0; i < count; ++i)
        if (!check.Instance(0)) return false;
    return buffer.Ok();
}
