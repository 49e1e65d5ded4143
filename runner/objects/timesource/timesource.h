// Time sources: trees of sources under three roots that the time-source stage ticks every frame;
// configurable sources call a script callback after a period (seconds or frames), a number of
// times or for ever.
#pragma once

#include <cstdint>
#include <vector>

#include "runner/core/value/collected.h"

enum TimeSourceType : int32_t {
    TIME_SOURCE_PLAIN = 0,
    TIME_SOURCE_STATEFUL = 1,
    TIME_SOURCE_CONFIGURABLE = 2,
    TIME_SOURCE_SELF_DESTRUCTING = 3,
};
enum TimeSourceState : int32_t {
    TIME_SOURCE_INITIAL = 0,
    TIME_SOURCE_ACTIVE = 1,
    TIME_SOURCE_PAUSED = 2,
    TIME_SOURCE_STOPPED = 3,
};
enum TimeSourceUnits : uint32_t {
    TIME_SOURCE_SECONDS = 0,
    TIME_SOURCE_FRAMES = 1,
};
enum TimeSourceExpiry : uint32_t {
    TIME_SOURCE_EXPIRY_NEAREST = 0,
    TIME_SOURCE_EXPIRY_AFTER = 1,
};

class CConfigurableTimeSource;

// Keeps a method object alive while a source holds it as its callback.
class TSCallback_GCProxy : public KKObjectBase {
  public:
    explicit TSCallback_GCProxy(KKObjectBase* method);
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepTable) override;
    KKObjectBase* method;
};

class CTimeSource {
  public:
    explicit CTimeSource(int32_t id);
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;
    virtual ~CTimeSource();
    virtual void DestroyChild(CTimeSource* source);
    virtual CTimeSource* GetParent();
    virtual void Tick(int64_t delta);
    virtual CTimeSource* FindRunningCallback();
    virtual void MarkForDestroy(bool recursive);

    // time_source_create: appended to the children.
    CConfigurableTimeSource* CreateChild(double period, uint32_t units, const RValue* callback,
                                         const RValue* args, int64_t repetitions, uint32_t expiryType);
    // call_later: runs at once; removed after its last firing.
    CConfigurableTimeSource* CreateSelfDestructingChild(double period, uint32_t units, const RValue* callback,
                                                        bool loop);
    void RemoveChild(CTimeSource* source);
    // On a root: ticks every child with the time accumulated since the last call, then zeroes it.
    void TickChildren();
    // The fire-and-remove pass over the children.
    void Update();
    // Microseconds (or, for frame sources, any delta) the stage adds before TickChildren.
    void AddTime(int64_t delta) { accumulated += delta; }

    int32_t GetType() const { return type; }
    int32_t GetIndex() const { return id; }
    int32_t GetChildCount() const { return static_cast<int32_t>(children.size()); }
    bool HasChild(const CTimeSource* source) const;

    int64_t accumulated = 0;
    std::vector<CTimeSource*> children;
    int32_t type = TIME_SOURCE_PLAIN;
    int32_t id;
};

class CStatefulTimeSource : public CTimeSource {
  public:
    explicit CStatefulTimeSource(int32_t id);
    virtual void Start();
    // Over the whole subtree: active sources pause, paused ones resume; SetState sets every one.
    void Pause();
    void Resume();
    void SetState(int32_t newState);
    int32_t GetState() const { return state; }
    int32_t state = TIME_SOURCE_ACTIVE;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
  public:
    // Raises the configuration errors; a thrown error leaves no half-made source behind
    // (use CTimeSource::CreateChild, which also handles that).
    CConfigurableTimeSource(CTimeSource* parent, double period, uint32_t units, const RValue* callback,
                            const RValue* args, int64_t repetitions, uint32_t expiryType);
    ~CConfigurableTimeSource() override;

    void DestroyChild(CTimeSource* source) override;
    CTimeSource* GetParent() override;
    void Tick(int64_t delta) override;
    CTimeSource* FindRunningCallback() override;
    void MarkForDestroy(bool recursive) override;
    void Start() override;
    virtual void Fire();

    void Configure(double period, uint32_t units, const RValue* callback, const RValue* args,
                   int64_t repetitions, uint32_t expiryType);
    CConfigurableTimeSource* FindById(int32_t id);
    void Stop();
    void Reset();

    double GetPeriod() const;
    double GetTimeRemaining() const;
    int64_t GetRepetitionsLeft() const { return repetitionsLeft; }
    uint64_t GetFireCount() const { return fires; }
    uint32_t GetUnits() const { return units; }
    bool IsCallbackRunning() const { return callbackRunning; }

    int64_t elapsed = 0;
    int64_t period = 1;
    bool markedForDestruction = false;
    CTimeSource* parent;
    TSCallback_GCProxy* callbackProxy = nullptr;
    RValue callable;
    KKObjectBase* argumentHolder = nullptr;
    RValue** argumentPointers = nullptr;
    int32_t argumentCount = 0;
    uint32_t units = TIME_SOURCE_SECONDS;
    int64_t repetitions = 1;
    int64_t repetitionsLeft = 1;
    uint64_t fires = 0;
    uint32_t expiryType = TIME_SOURCE_EXPIRY_AFTER;
    bool callbackRunning = false;

  protected:
    // Called when the last repetition has fired.
    virtual void OnLastRepetition();

  private:
    void DropCallback();
    void DropArguments();
};

class CSelfDestructingTimeSource : public CConfigurableTimeSource {
  public:
    CSelfDestructingTimeSource(CTimeSource* parent, double period, uint32_t units, const RValue* callback,
                               bool loop);

  protected:
    void OnLastRepetition() override;
};

extern CTimeSource* GlobalTimeSourceRoot;
extern CStatefulTimeSource* GameTimeSourceRoot;
extern CTimeSource* CallLaterTimeSourceRoot;

// Makes the three roots (ids 1, 0, 2, so configurable sources start at 3); deletes old ones.
void TimeSource_CreateRoots();
void TimeSource_FreeRoots();
int32_t TimeSource_NextId();
// The time sources scripts made (those under the roots), wherever they are in the tree.
int32_t TimeSource_Count();
