// The smallest game an end-to-end test needs: one room holding one instance of "obj_probe", whose
// Step event is the compiled function "zvl_Object_obj_probe_Step_0" of the given table.
#pragma once

#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/chunks.h"

inline E2EOptions ProbeGameOptions(const CompiledFunctionTable& table, const char* displayName,
                                   const OptionsInfo& options, int32_t roomWidth, int32_t roomHeight) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = displayName;
    g.roomOrder = {0};
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, options);
    Zvpack_WriteCompiledCODE(w, table);
    ObjectInfo probe;
    probe.name = "obj_probe";
    probe.events.resize(4);
    probe.events[3] = {{0, 0}};
    Zvpack_WriteOBJT(w, 17, {probe});
    RoomInfo room;
    room.name = "rm_probe";
    room.width = roomWidth;
    room.height = roomHeight;
    room.instances = {{0, 0, 0, 100001}};
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instanceIds = {100001};
    room.layers = {layer};
    Zvpack_WriteROOM(w, {room});
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &table;
    return o;
}
