// The smallest game an end-to-end test needs: one room holding one instance of "obj_probe", whose
// handlers are compiled functions of the given table. By default the probe has one Step event, the
// table's first entry.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tools/zvpack/lib/bytecode_asm.h"
#include "tools/zvpack/lib/chunks.h"
#include "tools/zvpack/lib/images.h"

struct ProbeGameSetup {
    const char* displayName = "e2e probe";
    float gameSpeed = 60.0f;
    OptionsInfo options;
    int32_t roomWidth = 160, roomHeight = 120;
    int32_t windowWidth = 640, windowHeight = 480;
    // The window takes the room's size, so that the application surface is shown pixel for pixel.
    bool windowFitsRoom = false;
    // The room's views; views are enabled when there are any.
    std::vector<RoomViewRecord> views;
    bool showRoomColour = true;
    int32_t probeX = 0, probeY = 0;
    // The header's last instance id: instances made at run time take ids after the probe's own.
    uint32_t lastInstanceId = 100001;
    int32_t probeSprite = -1;
    // Handlers by event type, as the object record lists them; empty: Step -> entry 0.
    std::vector<std::vector<ObjectEventInfo>> probeEvents;
    // Scripts over the table's entries; none by default.
    std::vector<std::optional<ScriptInfo>> scripts;
    // Objects after the probe (indices 1, 2, ...); none by default.
    std::vector<ObjectInfo> moreObjects;
    // Changes to the room record before it is written (physics settings, ...).
    std::function<void(RoomInfo&)> editRoom;
    // Further chunks of the test's own (fonts, paths, ...), written after the room.
    std::function<void(DataFileWriter&)> moreChunks;
    // Texture pages of the TXTR chunk; none by default.
    std::vector<TexturePageInfo> texturePages;
    // Bytecode entries after the table's compiled ones (code index table count + k), with their
    // strings and names; none by default.
    std::vector<BytecodeEntryInfo> bytecode;
    // The header's debugger-off byte (set: no profiler, no notices for the IDE; clear: the
    // debugger link may attach).
    uint8_t releaseFlag = 1;
};

// A texture page of the given RGBA pixels.
inline TexturePageInfo ProbeGame_PixelPage(const std::vector<uint8_t>& pixels, int32_t width,
                                           int32_t height) {
    TexturePageInfo page;
    page.width = width;
    page.height = height;
    page.data = Zvpack_EncodeQoif(pixels.data(), width, height, false);
    return page;
}

// A white texture page of size x size pixels, for a sprite drawn as a solid square.
inline TexturePageInfo ProbeGame_WhitePage(int32_t size) {
    const std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4), 0xFF);
    TexturePageInfo page;
    page.width = page.height = size;
    page.data = Zvpack_EncodeQoif(pixels.data(), size, size, false);
    return page;
}

// A solid square sprite whose one frame is the whole of the first texture page (a white page of its
// size, written with the TXTR chunk), with a full collision mask: its TPAG and SPRT chunks.
inline void ProbeGame_WriteWhiteSprite(DataFileWriter& w, const char* name, int16_t size, int32_t origin = 0,
                                       int32_t collisionKind = 1) {
    const std::vector<uint8_t> pixels(static_cast<size_t>(size * size * 4), 0xFF);
    const std::vector<size_t> at = Zvpack_WriteTPAG(w, {{0, 0, size, size, 0, 0, size, size, size, size, 0}});
    SpriteInfo sprite;
    sprite.name = name;
    sprite.width = sprite.height = size;
    sprite.originX = sprite.originY = origin;
    sprite.collisionKind = collisionKind;
    sprite.bboxRight = sprite.bboxBottom = size - 1;
    sprite.frames = {{"TPAG", at[0]}};
    sprite.masks = {Zvpack_PackSpriteMask(pixels.data(), size, size, 0, 0, size - 1, size - 1)};
    Zvpack_WriteSPRT(w, {sprite});
}

// The room's one instance layer, "Instances" (id 1), holding the given instances.
inline LayerInfo ProbeGame_InstanceLayer(std::vector<int32_t> instanceIds) {
    LayerInfo layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instanceIds = std::move(instanceIds);
    return layer;
}

// A 320 x 240 room with a physics world: gravity 10 downwards, ten pixels to the metre.
inline RoomInfo ProbeGame_PhysicsRoom(const char* name) {
    RoomInfo room;
    room.name = name;
    room.width = 320;
    room.height = 240;
    room.physicsWorld = true;
    room.gravityX = 0;
    room.gravityY = 10;
    room.pixelsToMetres = 0.1f;
    return room;
}

// An object whose Create, Step and Draw events run the table's entries 1, 2 and 3.
inline ObjectInfo ProbeGame_CreateStepDrawObject(const char* name) {
    ObjectInfo object;
    object.name = name;
    object.events.resize(9);
    object.events[0] = {{0, 1}};
    object.events[3] = {{0, 2}};
    object.events[8] = {{0, 3}};
    return object;
}

// "obj_probe" with one Step event, the table's first entry.
inline ObjectInfo ProbeGame_StepProbe() {
    ObjectInfo probe;
    probe.name = "obj_probe";
    probe.events.resize(4);
    probe.events[3] = {{0, 0}};
    return probe;
}

// A tile layer of the tileset, `width` x `height` cells, all clear until the caller fills them.
inline LayerInfo ProbeGame_TileLayer(const char* name, int32_t id, int32_t depth, int32_t tileset,
                                     int32_t width, int32_t height) {
    LayerInfo layer;
    layer.name = name;
    layer.id = id;
    layer.type = 4;
    layer.depth = depth;
    layer.tileset = tileset;
    layer.tilemapWidth = width;
    layer.tilemapHeight = height;
    layer.cells.assign(static_cast<size_t>(width * height), 0);
    return layer;
}

// A game written by hand with the table's handlers, drawn on the real GPU device.
inline E2EOptions ProbeGame_GpuOptions(DataFileWriter& w, const CompiledFunctionTable& table) {
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &table;
    o.realGpu = true;
    return o;
}

inline E2EOptions ProbeGameOptions(const CompiledFunctionTable& table, const ProbeGameSetup& setup) {
    DataFileWriter w;
    GeneralInfo g;
    g.displayName = setup.displayName;
    g.roomOrder = {0};
    g.gameSpeed = setup.gameSpeed;
    g.firstInstanceId = setup.lastInstanceId;
    g.windowWidth = setup.windowFitsRoom ? setup.roomWidth : setup.windowWidth;
    g.windowHeight = setup.windowFitsRoom ? setup.roomHeight : setup.windowHeight;
    g.releaseFlag = setup.releaseFlag;
    Zvpack_WriteGEN8(w, g);
    Zvpack_WriteOPTN(w, setup.options);
    std::vector<std::string> strings, scriptNames;
    for (const std::optional<ScriptInfo>& s : setup.scripts) scriptNames.push_back(s ? s->name : "");
    BytecodeRefs refs;
    std::string why;
    if (setup.bytecode.empty())
        Zvpack_WriteCompiledCODE(w, table);
    else if (!Zvpack_WriteBytecodeCODE(w, &table, setup.bytecode, scriptNames, &strings, &refs, &why))
        return E2EOptions{};  // the harness then has no game to start
    ObjectInfo probe = ProbeGame_StepProbe();
    probe.sprite = setup.probeSprite;
    if (!setup.probeEvents.empty()) probe.events = setup.probeEvents;
    std::vector<std::optional<ObjectInfo>> objects = {probe};
    objects.insert(objects.end(), setup.moreObjects.begin(), setup.moreObjects.end());
    Zvpack_WriteOBJT(w, 17, objects);
    if (!setup.scripts.empty()) Zvpack_WriteSCPT(w, setup.scripts);
    if (!setup.texturePages.empty()) Zvpack_WriteTXTR(w, setup.texturePages);
    RoomInfo room;
    room.name = "rm_probe";
    room.width = setup.roomWidth;
    room.height = setup.roomHeight;
    room.showColour = setup.showRoomColour;
    room.views = setup.views;
    if (!setup.views.empty()) room.flags |= 1;
    room.instances = {{setup.probeX, setup.probeY, 0, 100001}};
    room.layers = {ProbeGame_InstanceLayer({100001})};
    if (setup.editRoom) setup.editRoom(room);
    Zvpack_WriteROOM(w, {room});
    if (setup.moreChunks) setup.moreChunks(w);
    if (!setup.bytecode.empty()) {
        Zvpack_WriteSTRG(w, strings);
        Zvpack_WriteBytecodeRefs(w, refs);
    }
    E2EOptions o;
    o.dataFile = w.Build();
    o.functions = &table;
    return o;
}

// The probe game whose probe runs the table's entry 0 as its Step and entry 1 as the Other event of
// the given number (an asynchronous event a test listens to).
inline E2EOptions ProbeGame_StepAndOtherOptions(const CompiledFunctionTable& table, const char* displayName,
                                                int32_t otherEvent) {
    ProbeGameSetup setup;
    setup.displayName = displayName;
    setup.probeEvents.resize(8);
    setup.probeEvents[3] = {{0, 0}};
    setup.probeEvents[7] = {{otherEvent, 1}};
    return ProbeGameOptions(table, setup);
}

inline E2EOptions ProbeGameOptions(const CompiledFunctionTable& table, const char* displayName,
                                   const OptionsInfo& options, int32_t roomWidth, int32_t roomHeight) {
    ProbeGameSetup setup;
    setup.displayName = displayName;
    setup.options = options;
    setup.roomWidth = roomWidth;
    setup.roomHeight = roomHeight;
    return ProbeGameOptions(table, setup);
}
