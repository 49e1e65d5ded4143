#include "runner/objects/timesource/timesource.h"

#include <algorithm>
#include <cmath>

#include "runner/core/call/call.h"
#include "runner/core/error/console.h"
#include "runner/core/error/error.h"
#include "runner/core/memory/memory.h"

CTimeSource* GlobalTimeSourceRoot = nullptr;
CStatefulTimeSource* GameTimeSourceRoot = nullptr;
CTimeSource* CallLaterTimeSourceRoot = nullptr;

namespace {

int32_t g_NextTimeSourceId = 0;

void PrintMain(const char* text) {
    if (MainConsole) MainConsole->Output("%s", text);
}

// Applies f to the source and every descendant, depth first.
template <typename F>
void ForSubtree(CTimeSource* s, F&& f) {
    f(s);
    for (CTimeSource* c : s->children) ForSubtree(c, f);
}

CStatefulTimeSource* AsStateful(CTimeSource* s) {
    return s->GetType() == TIME_SOURCE_PLAIN ? nullptr : static_cast<CStatefulTimeSource*>(s);
}

CConfigurableTimeSource* AsConfigurable(CTimeSource* s) {
    int32_t t = s->GetType();
    return t == TIME_SOURCE_CONFIGURABLE || t == TIME_SOURCE_SELF_DESTRUCTING
               ? static_cast<CConfigurableTimeSource*>(s)
               : nullptr;
}

void SetSubtreeState(CTimeSource* root, int32_t state) {
    ForSubtree(root, [state](CTimeSource* s) {
        if (CStatefulTimeSource* st = AsStateful(s)) st->state = state;
    });
}

}  // namespace

int32_t TimeSource_NextId() {
    return g_NextTimeSourceId;
}

// ---- callback proxy ----------------------------------------------------------------------------

TSCallback_GCProxy::TSCallback_GCProxy(KKObjectBase* methodObject) : method(nullptr) {
    objectKind = OBJECT_KIND_CONTAINER;
    GC_RegisterObject(this);
    method = methodObject;
    GC_WriteBarrier(this, methodObject);
    GC_AddRoot(this);
}

bool TSCallback_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    bool marked = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marked && method) KKObjectBase::PushOnMarkStack(method, false);
    return marked;
}

void TSCallback_GCProxy::Free(bool keepTable) {
    method = nullptr;
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

// ---- plain and stateful sources -----------------------------------------------------------------

CTimeSource::CTimeSource(int32_t sourceId) : id(sourceId) {
    g_NextTimeSourceId = sourceId + 1;
}

CTimeSource::~CTimeSource() {
    for (CTimeSource* c : children) delete c;
    children.clear();
}

void CTimeSource::DestroyChild(CTimeSource* source) {
    if (source == this) {
        for (CTimeSource* c : children) delete c;
        children.clear();
        return;
    }
    RemoveChild(source);
}

CTimeSource* CTimeSource::GetParent() {
    return this;
}

void CTimeSource::Tick(int64_t delta) {
    accumulated += delta;
}

CTimeSource* CTimeSource::FindRunningCallback() {
    for (CTimeSource* c : children)
        if (CTimeSource* found = c->FindRunningCallback()) return found;
    return nullptr;
}

void CTimeSource::MarkForDestroy(bool recursive) {
    if (!recursive) return;
    for (CTimeSource* c : children) c->MarkForDestroy(true);
}

bool CTimeSource::HasChild(const CTimeSource* source) const {
    return std::find(children.begin(), children.end(), source) != children.end();
}

void CTimeSource::RemoveChild(CTimeSource* source) {
    auto it = std::find(children.begin(), children.end(), source);
    if (it == children.end()) return;
    children.erase(it);
    delete source;
}

CConfigurableTimeSource* CTimeSource::CreateChild(double period, uint32_t units, const RValue* callback,
                                                  const RValue* args, int64_t repetitions,
                                                  uint32_t expiryType) {
    auto* source = new CConfigurableTimeSource(this, period, units, callback, args, repetitions, expiryType);
    children.push_back(source);
    return source;
}

CConfigurableTimeSource* CTimeSource::CreateSelfDestructingChild(double period, uint32_t units,
                                                                 const RValue* callback, bool loop) {
    auto* source = new CSelfDestructingTimeSource(this, period, units, callback, loop);
    children.push_back(source);
    return source;
}

void CTimeSource::TickChildren() {
    for (CTimeSource* c : children) c->Tick(accumulated);
    accumulated = 0;
}

void CTimeSource::Update() {
    // Callbacks may add or remove sources: walk a copy and skip those no longer here.
    std::vector<CTimeSource*> snapshot = children;
    for (CTimeSource* s : snapshot) {
        if (!HasChild(s)) continue;
        CConfigurableTimeSource* c = AsConfigurable(s);
        if (c && c->markedForDestruction) {
            RemoveChild(s);
            continue;
        }
        if (c && c->state == TIME_SOURCE_ACTIVE) {
            bool fire = c->elapsed >= c->period;
            if (!fire && c->units == TIME_SOURCE_SECONDS && c->expiryType == TIME_SOURCE_EXPIRY_NEAREST) {
                int64_t r = c->period - c->elapsed;
                int64_t d = c->accumulated;
                fire = r <= d && r < d - r;
            }
            if (fire) c->Fire();
        }
        if (!HasChild(s)) continue;  // the callback destroyed it
        s->Update();
        if (c && HasChild(s) && c->markedForDestruction) RemoveChild(s);
    }
}

CStatefulTimeSource::CStatefulTimeSource(int32_t sourceId) : CTimeSource(sourceId) {
    type = TIME_SOURCE_STATEFUL;
}

void CStatefulTimeSource::Start() {
    SetSubtreeState(this, TIME_SOURCE_ACTIVE);
}

void CStatefulTimeSource::Pause() {
    ForSubtree(this, [](CTimeSource* s) {
        CStatefulTimeSource* st = AsStateful(s);
        if (st && st->state == TIME_SOURCE_ACTIVE) st->state = TIME_SOURCE_PAUSED;
    });
}

void CStatefulTimeSource::Resume() {
    ForSubtree(this, [](CTimeSource* s) {
        CStatefulTimeSource* st = AsStateful(s);
        if (st && st->state == TIME_SOURCE_PAUSED) st->state = TIME_SOURCE_ACTIVE;
    });
}

void CStatefulTimeSource::SetState(int32_t newState) {
    SetSubtreeState(this, newState);
}

// ---- configurable sources -----------------------------------------------------------------------

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parentSource, double periodValue,
                                                 uint32_t unitsValue, const RValue* callback,
                                                 const RValue* args, int64_t reps, uint32_t expiry)
    : CStatefulTimeSource(g_NextTimeSourceId), parent(parentSource) {
    type = TIME_SOURCE_CONFIGURABLE;
    ConstructValueUnset(&callable);
    callable.flags = 0;
    // Errors raised by Configure may unwind out of here: the destructor does not run for a
    // half-made object, so release what was taken before rethrowing.
    try {
        Configure(periodValue, unitsValue, callback, args, reps, expiry);
    } catch (...) {
        DropCallback();
        DropArguments();
        throw;
    }
}

CConfigurableTimeSource::~CConfigurableTimeSource() {
    DropCallback();
    DropArguments();
}

void CConfigurableTimeSource::DropCallback() {
    if (callbackProxy) {
        GC_RemoveRoot(callbackProxy);
        callbackProxy->method = nullptr;
        callbackProxy = nullptr;
    }
    if ((RValue_Kind(&callable) != VALUE_OBJECT)) FreeValue(&callable);
    ConstructValueUnset(&callable);
}

void CConfigurableTimeSource::DropArguments() {
    MemoryManager_FreeDefault(argumentPointers);
    argumentPointers = nullptr;
    argumentCount = 0;
    if (argumentHolder) GC_RemoveRoot(argumentHolder);
    argumentHolder = nullptr;
}

void CConfigurableTimeSource::Configure(double periodValue, uint32_t unitsValue, const RValue* callback,
                                        const RValue* args, int64_t reps, uint32_t expiry) {
    if (unitsValue > TIME_SOURCE_FRAMES)
        Error_Raise("Illegal time source unit type: %d", static_cast<int>(unitsValue));
    if (unitsValue > TIME_SOURCE_FRAMES) {
        PrintMain("Error: Time source units were invalid and so the period could not be validated.\n");
        Error_Raise("Illegal time source unit type: %d", static_cast<int>(unitsValue));
    } else if (unitsValue == TIME_SOURCE_FRAMES) {
        if (periodValue < 1.0)
            PrintMain("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (periodValue != std::floor(periodValue))
            PrintMain(
                "Warning: Non-integral period for a frame-based time source will be converted to an "
                "integer.\n");
    } else if (periodValue < 1e-6) {
        PrintMain("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    }
    if (!Value_IsCallable(callback)) Error_Raise("Time source callback must be a method or function");
    if (args) {
        bool bad = RValue_Kind(args) != VALUE_ARRAY || !args->arr ||
                   (args->arr->items == nullptr && args->arr->length > 0);
        if (bad) Error_Raise("Time source callback arguments must be an array");
    }
    if (reps == 0 || reps < -1)
        Error_Raise("Illegal time source repetition value: %d", static_cast<int>(reps));
    if (expiry > TIME_SOURCE_EXPIRY_AFTER)
        Error_Raise("Illegal time source expiry type: %d", static_cast<int>(expiry));

    double product = unitsValue == TIME_SOURCE_SECONDS ? std::max(periodValue, 1e-6) * 1000000.0
                                                       : std::max(periodValue, 1.0);
    if (std::isnan(product)) product = 1.0;  // a NaN period gets the least one, not an undefined cast
    period = product > 9.223372036854775e18 ? int64_t{0x7FFFFFFFFFFFFC00} : static_cast<int64_t>(product);
    if (period < 1) period = 1;
    units = unitsValue;
    repetitions = reps;
    expiryType = expiry;

    DropCallback();
    uint32_t kind = RValue_Kind(callback);
    if (kind == VALUE_OBJECT && callback->obj) {
        callbackProxy = new TSCallback_GCProxy(callback->obj);
        callable.kind = VALUE_OBJECT;
        callable.flags = 0;
        callable.obj = callback->obj;
    } else {
        CopyValue(&callable, callback);
    }

    DropArguments();
    // After a shown (not thrown) error about the arguments, a value that is not an array is no
    // arguments rather than a pointer to read through.
    if (args && RValue_Kind(args) == VALUE_ARRAY && args->arr) {
        ScriptArray* src = args->arr;
        if (g_ArrayCopyOnWrite) ++src->refCount;  // the clone gives back a reference it did not take here
        ScriptArray* clone = Array_CloneRange(src, 0, 0, 0x7FFFFFFF);
        argumentHolder = clone->holder;
        GC_AddRoot(argumentHolder);
        argumentCount = clone->length;
        if (argumentCount > 0) {
            argumentPointers = static_cast<RValue**>(MemoryManager_Alloc(
                sizeof(RValue*) * static_cast<uint64_t>(argumentCount), __FILE__, __LINE__, true));
            for (int32_t i = 0; i < argumentCount; ++i) argumentPointers[i] = &clone->items[i];
        }
    }

    SetSubtreeState(this, TIME_SOURCE_INITIAL);
    elapsed = 0;
    repetitionsLeft = repetitions;
    fires = 0;
}

void CConfigurableTimeSource::DestroyChild(CTimeSource* source) {
    RemoveChild(source);
}

CTimeSource* CConfigurableTimeSource::GetParent() {
    return parent;
}

void CConfigurableTimeSource::Tick(int64_t delta) {
    accumulated = delta;
    if (state == TIME_SOURCE_ACTIVE) elapsed += units == TIME_SOURCE_SECONDS ? delta : 1;
    for (CTimeSource* c : children) c->Tick(delta);
}

CTimeSource* CConfigurableTimeSource::FindRunningCallback() {
    if (callbackRunning) return this;
    return CTimeSource::FindRunningCallback();
}

void CConfigurableTimeSource::MarkForDestroy(bool recursive) {
    markedForDestruction = true;
    CTimeSource::MarkForDestroy(recursive);
}

void CConfigurableTimeSource::Start() {
    if (repetitionsLeft == 0) {
        repetitionsLeft = repetitions;
        elapsed = 0;
    }
    SetSubtreeState(this, TIME_SOURCE_ACTIVE);
}

void CConfigurableTimeSource::OnLastRepetition() {
    state = TIME_SOURCE_STOPPED;
}

void CConfigurableTimeSource::Fire() {
    ++fires;
    if (repetitionsLeft > 0) --repetitionsLeft;
    if (repetitionsLeft == 0) {
        OnLastRepetition();
        elapsed = period;
    } else if (elapsed < period) {
        elapsed -= period;  // fired early: the next period is longer by as much
    } else {
        elapsed %= period;
    }
    RValue result = MakeUnset();
    KKObjectBase* global = g_GlobalObject;
    // The flag must drop even when the callback throws.
    struct RunningFlag {
        bool& flag;
        explicit RunningFlag(bool& f) : flag(f) { flag = true; }
        ~RunningFlag() { flag = false; }
    } running(callbackRunning);
    Method_Call(Object_AsSelf(global), Object_AsSelf(global), &result, argumentCount, &callable,
                argumentPointers);
    FreeValue(&result);
}

CConfigurableTimeSource* CConfigurableTimeSource::FindById(int32_t sourceId) {
    if (id == sourceId) return this;
    for (CTimeSource* c : children) {
        CConfigurableTimeSource* cc = AsConfigurable(c);
        if (!cc) continue;
        if (CConfigurableTimeSource* found = cc->FindById(sourceId)) return found;
    }
    return nullptr;
}

void CConfigurableTimeSource::Stop() {
    ForSubtree(this, [](CTimeSource* s) {
        CConfigurableTimeSource* c = AsConfigurable(s);
        if (c && c->state != TIME_SOURCE_INITIAL && c->repetitionsLeft != 0) {
            c->state = TIME_SOURCE_STOPPED;
            c->elapsed = 0;
        }
    });
}

void CConfigurableTimeSource::Reset() {
    SetSubtreeState(this, TIME_SOURCE_INITIAL);
    repetitionsLeft = repetitions;
    elapsed = 0;
    fires = 0;
}

double CConfigurableTimeSource::GetPeriod() const {
    return units == TIME_SOURCE_SECONDS ? static_cast<double>(period) / 1000000.0
                                        : static_cast<double>(period);
}

double CConfigurableTimeSource::GetTimeRemaining() const {
    int64_t left = std::max<int64_t>(period - elapsed, 0);
    return units == TIME_SOURCE_SECONDS ? static_cast<double>(left) / 1000000.0 : static_cast<double>(left);
}

CSelfDestructingTimeSource::CSelfDestructingTimeSource(CTimeSource* parentSource, double periodValue,
                                                       uint32_t unitsValue, const RValue* callback, bool loop)
    : CConfigurableTimeSource(parentSource, periodValue, unitsValue, callback, nullptr, loop ? -1 : 1,
                              TIME_SOURCE_EXPIRY_AFTER) {
    type = TIME_SOURCE_SELF_DESTRUCTING;
    state = TIME_SOURCE_ACTIVE;
}

void CSelfDestructingTimeSource::OnLastRepetition() {
    markedForDestruction = true;
}

// ---- roots --------------------------------------------------------------------------------------

void TimeSource_CreateRoots() {
    TimeSource_FreeRoots();
    GameTimeSourceRoot = new CStatefulTimeSource(1);
    GlobalTimeSourceRoot = new CTimeSource(0);
    CallLaterTimeSourceRoot = new CTimeSource(2);
}

namespace {
int32_t CountBelow(const CTimeSource* source) {
    int32_t n = 0;
    for (const CTimeSource* child : source->children) n += 1 + CountBelow(child);
    return n;
}
}  // namespace

int32_t TimeSource_Count() {
    int32_t n = 0;
    for (const CTimeSource* root :
         {static_cast<CTimeSource*>(GameTimeSourceRoot), GlobalTimeSourceRoot, CallLaterTimeSourceRoot})
        if (root) n += CountBelow(root);
    return n;
}

void TimeSource_FreeRoots() {
    delete GlobalTimeSourceRoot;
    delete GameTimeSourceRoot;
    delete CallLaterTimeSourceRoot;
    GlobalTimeSourceRoot = nullptr;
    GameTimeSourceRoot = nullptr;
    CallLaterTimeSourceRoot = nullptr;
}
