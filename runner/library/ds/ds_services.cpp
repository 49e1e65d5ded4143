#include "runner/library/ds/ds_services.h"

#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/shell/json/json_text.h"
#include "runner/shell/support/csv.h"

namespace {

void MapAdd(int32_t index, const char* key, const RValue* value) {
    DsLockScope lock;
    CDS_Map* map = DsMapTable().Get(index);
    if (!map || !key) return;
    RValue k;
    k.flags = 0;
    RValue_InitString(&k, key);
    ValueReleaseGuard guard{&k};
    map->Add(&k, value);
}

void MapForEach(int32_t index, void* context, void (*visit)(void*, const RValue*, const RValue*)) {
    DsLockScope lock;
    if (CDS_Map* map = DsMapTable().Get(index))
        map->ForEach([&](DsMapEntry* e) { visit(context, &e->key, &e->value); });
}

void ListForEach(int32_t index, void* context, void (*visit)(void*, const RValue*)) {
    if (CDS_List* list = DsList_Find(index))
        for (int32_t i = 0; i < list->count; ++i) visit(context, &list->items[i]);
}

}  // namespace

void Ds_FillJsonHooks(JsonHooks* hooks) {
    hooks->lock = Ds_Lock;
    hooks->unlock = Ds_Unlock;
    hooks->mapValid = [](int32_t index) { return DsMap_Get(index) != nullptr; };
    hooks->mapForEach = MapForEach;
    hooks->mapCreate = [] { return DsMap_Create(); };
    hooks->mapAdd = MapAdd;
    hooks->listValid = [](int32_t index) { return DsList_Find(index) != nullptr; };
    hooks->listForEach = ListForEach;
    hooks->listCreate = DsList_Create;
    hooks->listAdd = [](int32_t index, const RValue* value) {
        if (CDS_List* list = DsList_Find(index)) list->Add(value);
    };
}

void Ds_FillCsvHooks(CsvHooks* hooks) {
    hooks->createGrid = [](int32_t columns, int32_t rows) { return DsGrid_New(columns, rows); };
    hooks->setCell = [](int32_t grid, int32_t column, int32_t row, const std::string& text) {
        RValue cell;
        cell.flags = 0;
        RValue_InitString(&cell, text.c_str());
        KKC_DsGridSet(grid, column, row, &cell);
        FreeValue(&cell);
    };
}
