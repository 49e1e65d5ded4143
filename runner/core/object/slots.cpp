#include "runner/core/object/slots.h"

#include <cstring>

#include "runner/core/gc/collector.h"

namespace {

const char* const kSlotNames[] = {"@@slot0@@", "@@slot1@@", "@@slot2@@", "@@slot3@@"};
constexpr int32_t kSlotCount = 4;

}  // namespace

bool JS_IsSlotName(const char* name) {
    if (!name) return false;
    for (const char* slot : kSlotNames)
        if (std::strcmp(name, slot) == 0) return true;
    return false;
}

RValue* JS_FindSlot(KKObjectBase* object, int32_t slot) {
    if (!object || slot < 0 || slot >= kSlotCount) return nullptr;
    return object->FindMember(kSlotNames[slot]);
}

RValue* JS_SlotCell(KKObjectBase* object, int32_t slot) {
    if (!object || slot < 0 || slot >= kSlotCount) return nullptr;
    if (RValue* cell = object->FindMember(kSlotNames[slot])) return cell;
    RValue* cell = object->FindOrAddMemberByName(kSlotNames[slot]);
    if (cell) {
        cell->bits = 0;
        cell->flags = 0;
        cell->kind = VALUE_UNSET;
    }
    return cell;
}

void JS_SetSlotObject(KKObjectBase* object, int32_t slot, KKObjectBase* value, uint32_t kind,
                      uint32_t attributes) {
    RValue* cell = JS_SlotCell(object, slot);
    if (!cell) return;
    FreeValueIfCounted(cell);
    cell->obj = value;
    cell->kind = kind;
    cell->flags = attributes;
    if (value) GC_WriteBarrier(object, value);
}

void JS_SetSlotValue(KKObjectBase* object, int32_t slot, const RValue* value, uint32_t kind) {
    RValue* cell = JS_SlotCell(object, slot);
    if (!cell) return;
    RValue copy;
    copy.flags = 0;
    GC_PushWriteOwner(object);
    ConstructValueCopy(&copy, value);
    GC_PopWriteOwners(1);
    FreeValueIfCounted(cell);
    *cell = copy;
    // Kind 11 is not counted: the object it names lives while the slot marks it.
    if (RValue_Kind(value) == VALUE_OBJECT && kind != VALUE_OBJECT) cell->kind = kind;
    if (KKObjectBase* held = RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr)
        GC_WriteBarrier(object, held);
}

KKObjectBase* JS_NewElementHolder(int32_t capacity) {
    if (capacity < 0) capacity = 0;
    KKObjectBase* holder =
        KKObjectBase_New(static_cast<uint32_t>(capacity), VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    for (uint32_t i = 0; i < holder->slotCapacity && holder->slotArray; ++i) {
        holder->slotArray[i].bits = 0;
        holder->slotArray[i].flags = 0;
        holder->slotArray[i].kind = VALUE_UNDEFINED;
    }
    holder->slotCount = 0;
    holder->className = "[[Elements]]";
    return holder;
}
