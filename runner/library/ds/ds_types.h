// Handle keys and index tables by structure type.
#pragma once

#include "runner/library/ds/ds_grid.h"
#include "runner/library/ds/ds_list.h"
#include "runner/library/ds/ds_map.h"
#include "runner/library/ds/ds_sequences.h"

// Each structure type's handle key and index table, for built-ins written once for several types.
template <typename T>
struct DsType;
template <>
struct DsType<CDS_List> {
    static constexpr ReferenceType type = REFTYPE_DS_LIST;
    static DsTable<CDS_List>& Table() { return DsListTable(); }
};
template <>
struct DsType<CDS_Map> {
    static constexpr ReferenceType type = REFTYPE_DS_MAP;
    static DsTable<CDS_Map>& Table() { return DsMapTable(); }
};
template <>
struct DsType<CDS_Grid> {
    static constexpr ReferenceType type = REFTYPE_DS_GRID;
    static DsTable<CDS_Grid>& Table() { return DsGridTable(); }
};
template <>
struct DsType<CDS_Stack> {
    static constexpr ReferenceType type = REFTYPE_DS_STACK;
    static DsTable<CDS_Stack>& Table() { return DsStackTable(); }
};
template <>
struct DsType<CDS_Queue> {
    static constexpr ReferenceType type = REFTYPE_DS_QUEUE;
    static DsTable<CDS_Queue>& Table() { return DsQueueTable(); }
};
template <>
struct DsType<CDS_Priority> {
    static constexpr ReferenceType type = REFTYPE_DS_PRIORITY;
    static DsTable<CDS_Priority>& Table() { return DsPriorityTable(); }
};
