// Cameras: what part of the room is drawn and how (view and projection matrices built from a room
// rectangle, an angle and follow settings), and the one manager that keeps them by id.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runner/core/gc/object_base.h"
#include "runner/core/value/value.h"

class CInstance;
class CCamera;
class IBuffer;
struct RecordReader;

// Keeps a camera's method-valued scripts alive: a collector root while its camera holds it.
class Camera_GCProxy : public KKObjectBase {
  public:
    explicit Camera_GCProxy(CCamera* camera);
    bool GCMark(uint32_t* bitmap, int32_t bitmapBits) override;
    void Free(bool keepTable) override;
    void FreeToCollector(bool keepTable, GCReleaseList* list) override;
    void ClearWeakRefs() override;
    CCamera* camera;
};

// General 4 x 4 inverse in place; false (matrix unchanged) when the determinant is exactly 0.
bool Matrix_Invert(float* m);

class CCamera {
  public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    Camera_GCProxy* proxy = nullptr;
    float projMatrix[16];
    float viewMatrix[16];
    float viewProjMatrix[16];
    float invProjMatrix[16];
    float invViewMatrix[16];
    float invViewProjMatrix[16];
    float viewRectX = 0, viewRectY = 0, viewRectWidth = 0, viewRectHeight = 0;
    float speedX = 0, speedY = 0;
    float borderX = 0, borderY = 0;
    float angle = 0;
    int32_t target = -1;  // -1 none, below 100000 an object index, else an instance id
    int32_t id = -1;
    RValue beginScript{}, endScript{}, updateScript{};
    bool is2D = true;
    bool dirty = false;
    bool roomInstance = false;
    bool keepWithRoom = false;

    void Apply();
    void Update();
    bool RunBeginScript() { return RunScript(&beginScript); }
    bool RunEndScript() { return RunScript(&endScript); }
    bool RunScript(RValue* script);
    void Rebuild();
    void BuildOrtho(float cx, float cy);
    void BuildPerspective(float cx, float cy);
    bool SetViewMatrix(const float* m);
    bool SetProjMatrix(const float* m);
    void CopyTransformsFrom(const CCamera& other);
    // Stores a copy of a script value (validated by the caller) under the proxy's write barrier.
    void SetScript(RValue* field, const RValue* value);
    // The saved-game fields of one camera; scripts come back as the numbers saved (a method value
    // saves as -1).
    void WriteToBuffer(IBuffer* buffer) const;
    bool ReadFromBuffer(RecordReader& reader);
    // The projection as the render targets need it: second column negated (screen y grows down).
    void GetDeviceProjection(float out[16]) const;

    int32_t GetID() const { return id; }
    void GetProjMatrix(float out[16]) const { std::memcpy(out, projMatrix, sizeof projMatrix); }
    void GetViewMatrix(float out[16]) const { std::memcpy(out, viewMatrix, sizeof viewMatrix); }
    void GetViewProjMatrix(float out[16]) const { std::memcpy(out, viewProjMatrix, sizeof viewProjMatrix); }
    void GetInvViewProjMatrix(float out[16]) const {
        std::memcpy(out, invViewProjMatrix, sizeof invViewProjMatrix);
    }
    bool IsOrthographic() const { return projMatrix[2 * 4 + 3] == 0.0f; }

  private:
    bool RecomputeDerived();
    void ReleaseScripts();
};

class CCameraManager {
  public:
    CCamera* activeCamera = nullptr;
    CInstance* scriptInstance = nullptr;
    std::vector<CCamera*> cameras = std::vector<CCamera*>(1, nullptr);
    CCamera* viewCameras[9] = {};
    int32_t tableCapacity = 1;
    int32_t firstDynamicSlot = 0;
    int32_t cachedIndex = -1;
    CCamera* spareCamera = nullptr;

    CCamera* CreateCamera();
    void AddCameraAt(CCamera* camera, int32_t slot);
    CCamera* GetCamera(int32_t id);
    int32_t IndexOf(int32_t id);
    void DestroyCamera(int32_t id);
    CCamera* GetActiveCamera() const { return activeCamera; }
    CCamera* SetActiveCamera(int32_t id);
    CCamera* GetSpareCamera();
    CCamera* CloneCamera(int32_t id);
    // A room view definition's camera: integer rectangle, borders, speeds and follow object.
    CCamera* CreateCameraFromRoomView(int32_t x, int32_t y, int32_t w, int32_t h, int32_t borderX,
                                      int32_t borderY, int32_t speedX, int32_t speedY, int32_t object);
    void RefreshViewCameras();
    void RoomStart();
    void RoomEnd();
    void Clear();
    // The whole table as a saved game keeps it. Reading replaces the table only when the record
    // reads whole and names no slot beyond its own count; a damaged one leaves the table as it was.
    void WriteToBuffer(IBuffer* buffer) const;
    bool ReadFromBuffer(IBuffer* buffer);
    // The same in two steps: the record read whole into new cameras (none kept when it is
    // damaged), then the table replaced by them (the list is emptied: the table owns them).
    bool ReadStaged(IBuffer* buffer, std::vector<CCamera*>* read);
    void ApplyStaged(std::vector<CCamera*>* read);

  private:
    void Place(CCamera* camera, int32_t slot);
    void DeleteScriptInstance();
};

extern CCameraManager g_CameraManager;

// Runs a script value (a method, or a script index; -1 runs nothing) with the camera system's script
// instance as self; false when there was nothing to run.
bool Camera_RunScriptValue(const RValue* script);
extern int32_t defaultCameraId;

// What the cameras read of the rest of the runner; the composition root installs it.
struct CameraWorldHooks {
    // The current room's size; false without a current room.
    bool (*roomSize)(int32_t* width, int32_t* height) = nullptr;
    // The camera id each of the current room's eight views names (-1 none); false without a room.
    bool (*roomViewCameras)(int32_t ids[8]) = nullptr;
};
void Camera_SetWorldHooks(const CameraWorldHooks& hooks);
const CameraWorldHooks& Camera_WorldHooks();

// Processing the game data: empties the table and makes the default camera (id 0).
void Camera_ResetForGameData();
// The runner ends: every camera goes, before the collector's objects do.
void Camera_FreeAll();
// After the room definitions: run-time cameras go after the rooms' own.
void Camera_MarkLoadedCameras();
// The surface stack: the active camera's id (or -1) with its view area and matrices (the plain
// view's when there is none), and giving back what an entry saved: camera id (-1 none, -2
// destroyed), area and matrices.
int32_t Camera_SurfaceActive(float area[5], float view[16], float projection[16]);
void Camera_RestoreForSurface(int32_t id, const float area[5], const float view[16], const float projection[16]);
// The camera's matrices (rebuilt first when dirty), row-major; false when it does not exist.
bool Camera_WindowMatrices(int32_t id, float invViewProj[16], float viewProj[16]);
