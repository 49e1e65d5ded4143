#include "runner/objects/timeline/timeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "runner/core/error/console.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/object/object.h"

namespace {

struct TimeLineName {
    std::string text;
    bool present = false;
};

cOwningArrayDelete<CTimeLine>* g_TimeLines = nullptr;
std::vector<TimeLineName>* g_TimeLineNames = nullptr;

void EnsureTables() {
    if (!g_TimeLines) g_TimeLines = new cOwningArrayDelete<CTimeLine>();
    if (!g_TimeLineNames) g_TimeLineNames = new std::vector<TimeLineName>();
}

}  // namespace

// ---- CTimeLine ---------------------------------------------------------------------------------

CTimeLine::~CTimeLine() {
    Clear();
}

void CTimeLine::Clear() {
    // Script references are not handlers: forget them before the array deletes its entries.
    for (int64_t k = static_cast<int64_t>(entries.length) - 1; k >= 0; --k)
        if (TimeLineEntry_IsScript(reinterpret_cast<TimeLineEntry>(entries.data[k])))
            entries.data[k] = nullptr;
    entries.Clear();
    replaced.clear();
    std::free(times);
    times = nullptr;
    timeCount = 0;
}

namespace {
void SetTimesLength(CTimeLine& t, int32_t n) {
    if (n == t.timeCount) return;
    if (n == 0) {
        std::free(t.times);
        t.times = nullptr;
    } else {
        void* grown = std::realloc(t.times, sizeof(int32_t) * static_cast<size_t>(n));
        if (!grown) std::abort();
        t.times = static_cast<int32_t*>(grown);
        for (int32_t i = t.timeCount; i < n; ++i) t.times[i] = 0;
    }
    t.timeCount = n;
}
}  // namespace

bool CTimeLine::LoadFromChunk(const ByteView& file, uint32_t record) {
    Clear();
    uint32_t moments = 0;
    if (!file.Read(record + size_t{4}, &moments) || !file.Has(record + size_t{8}, size_t{moments} * 8))
        return false;
    entries.SetLength(moments);
    SetTimesLength(*this, static_cast<int32_t>(moments));
    for (uint32_t m = 0; m < moments; ++m) {
        int32_t time = 0;
        uint32_t actions = 0, actionCount = 0, action = 0;
        int32_t codeIndex = -1;
        file.Read(record + size_t{8} + size_t{8} * m, &time);
        file.Read(record + size_t{12} + size_t{8} * m, &actions);
        if (!file.Read(actions, &actionCount)) {
            Clear();
            return false;
        }
        if (actionCount > 0 &&
            (!file.Read(actions + size_t{4}, &action) || !file.Read(action + size_t{0x20}, &codeIndex))) {
            Clear();
            return false;
        }
        auto* event = new CEvent();
        event->LoadCode(codeIndex);
        times[m] = time;
        entries.data[m] = event;
    }
    return true;
}

int32_t CTimeLine::GetMomentTime(int32_t k) const {
    return k >= 0 && k < GetMomentCount() && k < timeCount ? times[k] : 0;
}

TimeLineEntry CTimeLine::GetMomentEntry(int32_t k) const {
    return k >= 0 && k < GetMomentCount() ? reinterpret_cast<TimeLineEntry>(entries.data[k]) : 0;
}

int32_t CTimeLine::FindMoment(int32_t time) const {
    for (int32_t k = 0; k < GetMomentCount(); ++k)
        if (times[k] == time) return k;
    return -1;
}

int32_t CTimeLine::FindMomentAtOrAfter(double position) const {
    int32_t n = GetMomentCount();
    for (int32_t k = 0; k < n; ++k)
        if (times[k] >= position) return k;
    return n;
}

int32_t CTimeLine::FindMomentAtOrBefore(double position) const {
    for (int32_t k = GetMomentCount() - 1; k >= 0; --k)
        if (times[k] <= position) return k;
    return -1;
}

void CTimeLine::AddMomentScript(int32_t time, int32_t script) {
    int32_t n = GetMomentCount();
    int32_t at = n;
    while (at > 0 && times[at - 1] > time) --at;
    SetTimesLength(*this, n + 1);
    std::memmove(&times[at + 1], &times[at], sizeof(int32_t) * static_cast<size_t>(n - at));
    times[at] = time;
    entries.SetLength(static_cast<int64_t>(n) + 1);
    std::memmove(&entries.data[at + 1], &entries.data[at], sizeof(CEvent*) * static_cast<size_t>(n - at));
    entries.data[at] = reinterpret_cast<CEvent*>(static_cast<TimeLineEntry>(script) * 2 + 1);
}

void CTimeLine::SetMomentScript(int32_t time, int32_t script) {
    int32_t at = GetMomentCount() - 1;
    while (at >= 0 && times[at] > time) --at;
    if (at < 0) return;
    const auto old = reinterpret_cast<TimeLineEntry>(entries.data[at]);
    if (old != 0 && !TimeLineEntry_IsScript(old)) replaced.emplace_back(TimeLineEntry_Event(old));
    entries.data[at] = reinterpret_cast<CEvent*>(static_cast<TimeLineEntry>(script) * 2 + 1);
}

void CTimeLine::ClearMoment(int32_t time) {
    int32_t n = GetMomentCount();
    if (n == 0) return;
    int32_t k = 0;
    while (k < n - 1 && times[k] < time) ++k;
    if (times[k] != time) return;
    if (TimeLineEntry_IsScript(reinterpret_cast<TimeLineEntry>(entries.data[k]))) entries.data[k] = nullptr;
    entries.ReleaseAt(k);
    std::memmove(&entries.data[k], &entries.data[k + 1], sizeof(CEvent*) * static_cast<size_t>(n - k - 1));
    entries.data[n - 1] = nullptr;
    std::memmove(&times[k], &times[k + 1], sizeof(int32_t) * static_cast<size_t>(n - k - 1));
}

// ---- the table ---------------------------------------------------------------------------------

void TimeLine_CreateTables() {
    TimeLine_FreeTables();
    EnsureTables();
}

bool TimeLine_LoadChunk(const ByteView& file, size_t bodyOffset, size_t bodyLength) {
    EnsureTables();
    uint32_t n = 0;
    bool ok = bodyLength >= 4 && file.Has(bodyOffset, bodyLength) && file.Read(bodyOffset, &n) &&
              (bodyLength - 4) / 4 >= n;
    if (!ok) {
        if (DebugConsole) DebugConsole->Output("TMLN chunk is damaged\n");
        return false;
    }
    // Every record is read before the table changes, so a damaged chunk loses nothing.
    std::vector<std::unique_ptr<CTimeLine>> loaded(n);
    std::vector<TimeLineName> names(n);
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t record = 0, nameOffset = 0;
        file.Read(bodyOffset + 4 + size_t{4} * k, &record);
        if (record == 0) continue;
        auto timeline = std::make_unique<CTimeLine>();
        if (!file.Read(record, &nameOffset) || !timeline->LoadFromChunk(file, record)) {
            if (DebugConsole) DebugConsole->Output("TMLN record %u is damaged\n", k);
            return false;
        }
        const char* text = file.Text(nameOffset);
        names[k].present = text != nullptr;
        names[k].text = text ? text : "";
        loaded[k] = std::move(timeline);
    }
    g_TimeLines->Clear();
    g_TimeLines->SetLength(n);
    if (g_TimeLines->length != static_cast<int64_t>(n)) return false;
    for (uint32_t k = 0; k < n; ++k) g_TimeLines->data[k] = loaded[k].release();
    *g_TimeLineNames = std::move(names);
    return true;
}

bool TimeLine_Prepare() {
    if (!g_TimeLines) return true;
    for (int64_t k = 0; k < g_TimeLines->length; ++k) {
        CTimeLine* t = g_TimeLines->data[k];
        if (!t) continue;
        event_object = static_cast<int32_t>(k);
        event_type = EVENT_TIMELINE_MOMENT;
        for (int32_t m = 0; m < t->GetMomentCount(); ++m) event_number = t->GetMomentTime(m);
    }
    return true;
}

CTimeLine* TimeLine_Get(int32_t index) {
    return g_TimeLines ? g_TimeLines->Get(index) : nullptr;
}

bool TimeLine_Exists(int32_t index) {
    return TimeLine_Get(index) != nullptr;
}

const char* TimeLine_GetName(int32_t index) {
    if (!TimeLine_Exists(index)) return "<undefined>";
    const TimeLineName& name = (*g_TimeLineNames)[static_cast<size_t>(index)];
    return name.present ? name.text.c_str() : "";
}

int32_t TimeLine_GetCount() {
    return g_TimeLines ? static_cast<int32_t>(g_TimeLines->length) : 0;
}

int32_t TimeLine_CountExisting() {
    int32_t n = 0;
    for (int32_t k = 0; k < TimeLine_GetCount(); ++k) n += TimeLine_Exists(k) ? 1 : 0;
    return n;
}

int32_t TimeLine_FindByName(const char* text) {
    if (!text) return -1;
    for (int32_t k = 0; k < TimeLine_GetCount(); ++k) {
        const char* name = TimeLine_Exists(k) ? TimeLine_GetName(k) : nullptr;
        if (name && std::strcmp(name, text) == 0) return k;
    }
    return -1;
}

void TimeLine_CollectIds(std::vector<int>& ids) {
    for (int32_t k = 0; k < TimeLine_GetCount(); ++k)
        if (TimeLine_Exists(k)) ids.push_back(k);
}

int32_t TimeLine_Add() {
    EnsureTables();
    int32_t index = static_cast<int32_t>(g_TimeLines->length);
    char text[64];
    std::snprintf(text, sizeof text, "__newtimeline%d", index);
    g_TimeLineNames->resize(static_cast<size_t>(index) + 1);
    (*g_TimeLineNames)[static_cast<size_t>(index)] = {text, true};
    g_TimeLines->SetLength(static_cast<int64_t>(index) + 1);
    g_TimeLines->data[index] = new CTimeLine();
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    auto count = static_cast<int32_t>(g_TimeLines->length);
    g_TimeLines->ReleaseAt(index);
    std::memmove(&g_TimeLines->data[index], &g_TimeLines->data[index + 1],
                 sizeof(CTimeLine*) * static_cast<size_t>(count - index - 1));
    g_TimeLines->data[count - 1] = nullptr;
    std::vector<TimeLineName>& names = *g_TimeLineNames;
    for (int32_t k = index; k + 1 < static_cast<int32_t>(names.size()); ++k)
        names[k] = std::move(names[k + 1]);
    if (!names.empty()) names.back() = TimeLineName{};
    return true;
}

void TimeLine_FreeTables() {
    delete g_TimeLines;
    g_TimeLines = nullptr;
    delete g_TimeLineNames;
    g_TimeLineNames = nullptr;
}
