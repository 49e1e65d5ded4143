// Timelines: lists of moments (step time, entry to run), the timeline table and its names, and
// the TMLN chunk reader. An entry is a handler (CEvent*, bit 0 clear) or a script reference
// (script number * 2 + 1); only handlers are owned.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runner/core/containers/byte_view.h"
#include "runner/objects/object/object.h"
#include "runner/core/containers/carray.h"

using TimeLineEntry = uintptr_t;

inline bool TimeLineEntry_IsScript(TimeLineEntry e) {
    return (e & 1u) != 0;
}
inline int32_t TimeLineEntry_Script(TimeLineEntry e) {
    return static_cast<int32_t>(e >> 1);
}
inline CEvent* TimeLineEntry_Event(TimeLineEntry e) {
    return TimeLineEntry_IsScript(e) ? nullptr : reinterpret_cast<CEvent*>(e);
}

class CTimeLine {
  public:
    CTimeLine() = default;
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;
    virtual ~CTimeLine();

    void Clear();
    // Reads the moments of a TMLN record at a file offset; false (timeline left empty) when the
    // record or one of its action lists lies outside the image.
    bool LoadFromChunk(const ByteView& file, uint32_t recordOffset);

    int32_t GetMomentCount() const { return static_cast<int32_t>(entries.length); }
    int32_t GetMomentTime(int32_t k) const;
    TimeLineEntry GetMomentEntry(int32_t k) const;
    int32_t FindMoment(int32_t time) const;
    int32_t FindMomentAtOrAfter(double position) const;
    int32_t FindMomentAtOrBefore(double position) const;
    // Inserts a moment at `time` (which has none) holding the script, in time order.
    void AddMomentScript(int32_t time, int32_t script);
    // Makes the script the entry of the moment at `time` (which has one), in place of what it held: a
    // moment runs one entry.
    void SetMomentScript(int32_t time, int32_t script);
    void ClearMoment(int32_t time);

    cOwningArrayDelete<CEvent> entries;
    int32_t* times = nullptr;  // one per entry, ascending
    int32_t timeCount = 0;
    // Handlers a script took the place of. One may be running (a moment that sets its own script), so
    // they live on until the timeline is cleared.
    std::vector<std::unique_ptr<CEvent>> replaced;
};

void TimeLine_CreateTables();
// The TMLN chunk whose body lies at [bodyOffset, bodyOffset + bodyLength) of the image; record
// offsets are file positions. False when the chunk is damaged (the table is then left empty).
bool TimeLine_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength);
bool TimeLine_Prepare();
CTimeLine* TimeLine_Get(int32_t index);
bool TimeLine_Exists(int32_t index);
const char* TimeLine_GetName(int32_t index);
int32_t TimeLine_GetCount();
int32_t TimeLine_CountExisting();
int32_t TimeLine_FindByName(const char* name);
void TimeLine_CollectIds(std::vector<int>& ids);
int32_t TimeLine_Add();
bool TimeLine_Delete(int32_t index);
void TimeLine_FreeTables();
