#include "runner/graphics/camera/camera.h"

#include <cmath>
#include <cstring>

#include "runner/core/error/console.h"
#include "runner/core/gc/collector.h"
#include "runner/core/object/object_model.h"
#include "runner/core/script/script.h"
#include "runner/core/value/convert.h"
#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/maths/matrix.h"
#include "runner/graphics/surface/surface.h"
#include "runner/objects/event/dispatch.h"
#include "runner/objects/instance/instance.h"
#include "runner/objects/instance/registry.h"
#include "runner/objects/instance/save_fields.h"
#include "runner/objects/object/object.h"
#include "runner/objects/object/object_table.h"

CCameraManager g_CameraManager;
int32_t defaultCameraId = -1;

namespace {

CameraWorldHooks g_world;

constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kInstanceIdBase = 100000;

void SetIdentity(float* m) {
    Matrix_Identity(m);
}

void SetRealMinusOne(RValue* v) {
    ConstructValueReal(v, -1.0);
}

// An instance that may be followed: present, not deactivated, not waiting to be destroyed.
bool Followable(const CInstance* inst) {
    return inst && !inst->HasFlag(InstanceFlags::Absent) && !inst->HasFlag(InstanceFlags::Destroying);
}

CInstance* FindTarget(int32_t target) {
    if (target < 0) return nullptr;
    if (target >= kInstanceIdBase) {
        CInstance* inst = Instance_Find(target);
        return Followable(inst) ? inst : nullptr;
    }
    const CObject* object = Object_Get(target);
    if (!object) return nullptr;
    for (auto* node = object->ownInstances.head; node; node = node->next)
        if (Followable(node->item)) return node->item;
    return nullptr;
}

// One axis of target following: the new view position before clamping and speed.
float FollowAxis(float t, float pos, float size, float border) {
    if (2 * border >= size) return t - size / 2;
    if (pos > t - border) return t - border;
    if (t + border > pos + size) return t + border - size;
    return pos;
}

float LimitSpeed(float pos, float wanted, float speed) {
    if (speed < 0) return wanted;
    if (pos > wanted && pos - wanted > speed) wanted = pos - speed;
    if (wanted > pos && wanted - pos > speed) wanted = pos + speed;
    return wanted;
}

}  // namespace

// ---- matrices ----------------------------------------------------------------------------------

bool Matrix_Invert(float* m) {
    double inv[16];
    const float* a = m;
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0) return false;
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const double scale = 1.0 / det;
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(inv[i] * scale);
    return true;
}

// ---- the collected proxy -----------------------------------------------------------------------

Camera_GCProxy::Camera_GCProxy(CCamera* owner) : camera(owner) {
    objectKind = 7;
    GC_RegisterObject(this);
    GC_AddRoot(this);
}

bool Camera_GCProxy::GCMark(uint32_t* bitmap, int32_t bitmapBits) {
    const bool marked = KKObjectBase::GCMark(bitmap, bitmapBits);
    if (marked && camera) {
        RValue_PushOnMarkStack(&camera->beginScript);
        RValue_PushOnMarkStack(&camera->endScript);
        RValue_PushOnMarkStack(&camera->updateScript);
    }
    return marked;
}

void Camera_GCProxy::Free(bool keepTable) {
    if (camera && camera->proxy == this) camera->proxy = nullptr;
    camera = nullptr;
    ReleaseMembers(keepTable, nullptr);
    delete this;
}

void Camera_GCProxy::FreeToCollector(bool keepTable, GCReleaseList* list) {
    ReleaseMembers(keepTable, list);
    delete this;
}

void Camera_GCProxy::ClearWeakRefs() {
    if (camera && camera->proxy == this) camera->proxy = nullptr;
    camera = nullptr;
    KKObjectBase::ClearWeakRefs();
}

// ---- the camera --------------------------------------------------------------------------------

CCamera::CCamera() {
    for (float* m : {projMatrix, viewMatrix, viewProjMatrix, invProjMatrix, invViewMatrix, invViewProjMatrix})
        SetIdentity(m);
    SetRealMinusOne(&beginScript);
    SetRealMinusOne(&endScript);
    SetRealMinusOne(&updateScript);
}

CCamera::~CCamera() {
    if (proxy) {
        // The collector frees the proxy later; it must no longer reach this camera.
        proxy->camera = nullptr;
        GC_RemoveRoot(proxy);
        proxy = nullptr;
    }
    ReleaseScripts();
}

void CCamera::ReleaseScripts() {
    for (RValue* v : {&beginScript, &endScript, &updateScript}) {
        FreeValueIfCounted(v);
        SetRealMinusOne(v);
    }
}

bool CCamera::RecomputeDerived() {
    std::memcpy(invViewMatrix, viewMatrix, sizeof viewMatrix);
    Matrix_Invert(invViewMatrix);
    std::memcpy(invProjMatrix, projMatrix, sizeof projMatrix);
    Matrix_Invert(invProjMatrix);
    Matrix_Multiply(viewProjMatrix, viewMatrix, projMatrix);
    std::memcpy(invViewProjMatrix, viewProjMatrix, sizeof viewProjMatrix);
    const bool inverted = Matrix_Invert(invViewProjMatrix);
    const float* p = projMatrix;
    const float* v = viewMatrix;
    is2D = p[2 * 4 + 3] == 0.0f && p[1 * 4 + 0] == 0.0f && p[2 * 4 + 0] == 0.0f && p[0 * 4 + 1] == 0.0f &&
           p[2 * 4 + 1] == 0.0f && p[0 * 4 + 2] == 0.0f && p[1 * 4 + 2] == 0.0f && v[0 * 4 + 2] == 0.0f &&
           v[1 * 4 + 2] == 0.0f;
    return inverted;
}

bool CCamera::SetViewMatrix(const float* m) {
    std::memmove(viewMatrix, m, sizeof viewMatrix);
    return RecomputeDerived();
}

bool CCamera::SetProjMatrix(const float* m) {
    std::memmove(projMatrix, m, sizeof projMatrix);
    return RecomputeDerived();
}

void CCamera::BuildOrtho(float cx, float cy) {
    const float a = -angle * kDegToRad;
    const float eye[3] = {cx, cy, -16000.0f}, at[3] = {cx, cy, 0.0f},
                up[3] = {std::sin(a), std::cos(a), 0.0f};
    float view[16], projection[16];
    Matrix_BuildLookAt(view, eye, at, up);
    Matrix_BuildOrtho(projection, viewRectWidth, viewRectHeight, 0.0f, 32000.0f);
    std::memcpy(viewMatrix, view, sizeof view);
    std::memcpy(projMatrix, projection, sizeof projection);
    RecomputeDerived();
    dirty = false;
}

void CCamera::BuildPerspective(float cx, float cy) {
    const float a = -angle * kDegToRad;
    const float eye[3] = {cx, cy, -viewRectWidth}, at[3] = {cx, cy, 0.0f},
                up[3] = {std::sin(a), std::cos(a), 0.0f};
    float view[16], projection[16];
    Matrix_BuildLookAt(view, eye, at, up);
    const float aspect = viewRectWidth != 0.0f ? -viewRectHeight / viewRectWidth : 0.0f;
    Matrix_BuildPerspective(projection, 1.0f, aspect, 1.0f, 32000.0f);
    std::memcpy(viewMatrix, view, sizeof view);
    std::memcpy(projMatrix, projection, sizeof projection);
    RecomputeDerived();
    dirty = false;
}

void CCamera::Rebuild() {
    const float cx = viewRectX + viewRectWidth / 2, cy = viewRectY + viewRectHeight / 2;
    if (IsOrthographic())
        BuildOrtho(cx, cy);
    else
        BuildPerspective(cx, cy);
}

void CCamera::GetDeviceProjection(float out[16]) const {
    std::memcpy(out, projMatrix, sizeof projMatrix);
    for (int r = 0; r < 4; ++r) out[r * 4 + 1] = -out[r * 4 + 1];
}

void CCamera::Apply() {
    if (dirty) Rebuild();
    GR_UpdateViewFromMatrices(viewMatrix, projMatrix, invViewMatrix, invViewProjMatrix);
    float device[16];
    GetDeviceProjection(device);
    GR_SetViewProjMatrices(nullptr, viewMatrix, device);
}

void CCamera::Update() {
    if (!RunScript(&updateScript)) {
        if (CInstance* inst = FindTarget(target)) {
            if (inst->HasFlag(InstanceFlags::BBoxDirty) && g_InstanceBoxHooks.computeBBox)
                g_InstanceBoxHooks.computeBBox(inst);
            const float tx = std::floor(inst->x), ty = std::floor(inst->y);
            const float w = viewRectWidth, h = viewRectHeight;
            float nx = FollowAxis(tx, viewRectX, w, borderX);
            float ny = FollowAxis(ty, viewRectY, h, borderY);
            nx = std::max(0.0f, nx);
            ny = std::max(0.0f, ny);
            int32_t rw = 0, rh = 0;
            if (g_world.roomSize && g_world.roomSize(&rw, &rh)) {
                if (nx + w > static_cast<float>(rw)) nx = static_cast<float>(rw) - w;
                if (ny + h > static_cast<float>(rh)) ny = static_cast<float>(rh) - h;
            }
            nx = LimitSpeed(viewRectX, nx, speedX);
            ny = LimitSpeed(viewRectY, ny, speedY);
            viewRectX = nx;
            viewRectY = ny;
            if (IsOrthographic())
                BuildOrtho(nx + w / 2, ny + h / 2);
            else
                BuildPerspective(nx + w / 2, ny + h / 2);
        }
    }
    if (dirty) Rebuild();
}

bool CCamera::RunScript(RValue* script) {
    const int32_t savedObject = event_object;
    event_object = id;
    const bool ran = Camera_RunScriptValue(script);
    event_object = savedObject;
    return ran;
}

bool Camera_RunScriptValue(const RValue* script) {
    CCameraManager& manager = g_CameraManager;
    RValue result{};
    ConstructValueUnset(&result);
    if (RValue_Kind(script) == VALUE_OBJECT) {
        // The callee may replace the value: call through a counted copy.
        RValue callee;
        ConstructValueCopy(&callee, script);
        Method_CallIfMethod_2(manager.scriptInstance, &result, &callee, 0, nullptr);
        FreeValueIfCounted(&callee);
    } else {
        int32_t index = RValue_ToInt32(script);
        if (index == -1) return false;
        if (manager.scriptInstance) {
            if (index < kInstanceIdBase) index += kInstanceIdBase;
            Script_Run(index, manager.scriptInstance, manager.scriptInstance, 0, &result, nullptr);
        }
    }
    FreeValueIfCounted(&result);
    return true;
}

void CCamera::SetScript(RValue* field, const RValue* value) {
    if (RValue_Kind(value) == VALUE_OBJECT && !proxy) proxy = new Camera_GCProxy(this);
    // The source may live inside what the field releases: read it first.
    RValue source;
    ConstructValueCopy(&source, value);
    if (proxy) GC_PushWriteOwner(proxy);
    FreeValueIfCounted(field);
    ConstructValueCopy(field, &source);
    if (proxy) GC_PopWriteOwners(1);
    FreeValueIfCounted(&source);
}

void CCamera::CopyTransformsFrom(const CCamera& other) {
    std::memcpy(projMatrix, other.projMatrix, sizeof projMatrix);
    std::memcpy(viewMatrix, other.viewMatrix, sizeof viewMatrix);
    std::memcpy(viewProjMatrix, other.viewProjMatrix, sizeof viewProjMatrix);
    std::memcpy(invProjMatrix, other.invProjMatrix, sizeof invProjMatrix);
    std::memcpy(invViewMatrix, other.invViewMatrix, sizeof invViewMatrix);
    std::memcpy(invViewProjMatrix, other.invViewProjMatrix, sizeof invViewProjMatrix);
    viewRectX = other.viewRectX;
    viewRectY = other.viewRectY;
    viewRectWidth = other.viewRectWidth;
    viewRectHeight = other.viewRectHeight;
    angle = other.angle;
    is2D = other.is2D;
}

void CCamera::WriteToBuffer(IBuffer* b) const {
    WriteS32(b, id);
    for (const float* m :
         {projMatrix, viewMatrix, viewProjMatrix, invProjMatrix, invViewMatrix, invViewProjMatrix})
        for (int i = 0; i < 16; ++i) WriteF32(b, m[i]);
    for (float f :
         {viewRectX, viewRectY, viewRectWidth, viewRectHeight, speedX, speedY, borderX, borderY, angle})
        WriteF32(b, f);
    WriteS32(b, target);
    for (const RValue* script : {&beginScript, &endScript, &updateScript})
        WriteS32(b, RValue_Kind(script) == VALUE_OBJECT ? -1 : RValue_ToInt32(script));
    WriteS32(b, is2D ? 1 : 0);
    WriteS32(b, dirty ? 1 : 0);
}

bool CCamera::ReadFromBuffer(RecordReader& r) {
    id = r.S32();
    for (float* m : {projMatrix, viewMatrix, viewProjMatrix, invProjMatrix, invViewMatrix, invViewProjMatrix})
        for (int i = 0; i < 16; ++i) m[i] = r.F32();
    for (float* f : {&viewRectX, &viewRectY, &viewRectWidth, &viewRectHeight, &speedX, &speedY, &borderX,
                     &borderY, &angle})
        *f = r.F32();
    target = r.S32();
    for (RValue* script : {&beginScript, &endScript, &updateScript}) {
        FreeValueIfCounted(script);
        ConstructValueReal(script, r.S32());
    }
    is2D = r.S32() != 0;
    dirty = r.S32() != 0;
    return r.ok;
}

// ---- the manager -------------------------------------------------------------------------------

void CCameraManager::Place(CCamera* camera, int32_t slot) {
    cameras[static_cast<size_t>(slot)] = camera;
    camera->id = slot;
    cachedIndex = slot;
}

CCamera* CCameraManager::CreateCamera() {
    auto* camera = new CCamera();
    AddCameraAt(camera, -1);
    return camera;
}

void CCameraManager::AddCameraAt(CCamera* camera, int32_t slot) {
    if (slot < 0) {
        for (int32_t s = firstDynamicSlot < 0 ? 0 : firstDynamicSlot; s < tableCapacity; ++s)
            if (cameras[static_cast<size_t>(s)] == nullptr) return Place(camera, s);
        slot = tableCapacity;
        tableCapacity *= 2;
        cameras.resize(static_cast<size_t>(tableCapacity), nullptr);
        return Place(camera, slot);
    }
    if (slot >= tableCapacity) {
        tableCapacity = slot >= 2 * tableCapacity ? slot + 16 : 2 * tableCapacity;
        cameras.resize(static_cast<size_t>(tableCapacity), nullptr);
    }
    if (cameras[static_cast<size_t>(slot)] != nullptr) DestroyCamera(slot);
    Place(camera, slot);
}

int32_t CCameraManager::IndexOf(int32_t id) {
    if (id == -1) return -1;
    if (cachedIndex >= 0 && cachedIndex < tableCapacity && cameras[static_cast<size_t>(cachedIndex)] &&
        cameras[static_cast<size_t>(cachedIndex)]->id == id)
        return cachedIndex;
    for (int32_t s = 0; s < tableCapacity; ++s)
        if (cameras[static_cast<size_t>(s)] && cameras[static_cast<size_t>(s)]->id == id) {
            cachedIndex = s;
            return s;
        }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
    if (cachedIndex >= 0 && cachedIndex < tableCapacity) {
        CCamera* c = cameras[static_cast<size_t>(cachedIndex)];
        if (c && c->id == id) return c;
    }
    for (CCamera* c : viewCameras)
        if (c && c->id == id) return c;
    const int32_t slot = IndexOf(id);
    return slot < 0 ? nullptr : cameras[static_cast<size_t>(slot)];
}

void CCameraManager::DestroyCamera(int32_t id) {
    const int32_t slot = IndexOf(id);
    if (slot < 0) return;
    CCamera* camera = cameras[static_cast<size_t>(slot)];
    if (activeCamera == camera) activeCamera = nullptr;
    if (spareCamera == camera) spareCamera = nullptr;
    GR_Surface_ForgetCamera(id);
    for (CCamera*& v : viewCameras)
        if (v == camera) v = nullptr;
    delete camera;
    cameras[static_cast<size_t>(slot)] = nullptr;
    if (cachedIndex == slot) cachedIndex = -1;
    RefreshViewCameras();
}

CCamera* CCameraManager::SetActiveCamera(int32_t id) {
    activeCamera = id == -1 ? nullptr : GetCamera(id);
    return activeCamera;
}

CCamera* CCameraManager::GetSpareCamera() {
    if (!spareCamera) spareCamera = CreateCamera();
    return spareCamera;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CCamera* c = CreateCamera();
    c->viewRectX = source->viewRectX;
    c->viewRectY = source->viewRectY;
    c->viewRectWidth = source->viewRectWidth;
    c->viewRectHeight = source->viewRectHeight;
    c->speedX = source->speedX;
    c->speedY = source->speedY;
    c->borderX = source->borderX;
    c->borderY = source->borderY;
    c->angle = source->angle;
    c->target = source->target;
    c->SetScript(&c->beginScript, &source->beginScript);
    c->SetScript(&c->endScript, &source->endScript);
    c->SetScript(&c->updateScript, &source->updateScript);
    c->SetViewMatrix(source->viewMatrix);
    c->SetProjMatrix(source->projMatrix);
    c->roomInstance = true;
    c->keepWithRoom = source->keepWithRoom;
    return c;
}

CCamera* CCameraManager::CreateCameraFromRoomView(int32_t x, int32_t y, int32_t w, int32_t h, int32_t borderX,
                                                  int32_t borderY, int32_t speedX, int32_t speedY,
                                                  int32_t object) {
    CCamera* c = CreateCamera();
    c->viewRectX = static_cast<float>(x);
    c->viewRectY = static_cast<float>(y);
    c->viewRectWidth = static_cast<float>(w);
    c->viewRectHeight = static_cast<float>(h);
    c->borderX = static_cast<float>(borderX);
    c->borderY = static_cast<float>(borderY);
    c->speedX = static_cast<float>(speedX);
    c->speedY = static_cast<float>(speedY);
    c->target = object;
    c->angle = 0;
    c->BuildOrtho(c->viewRectX + c->viewRectWidth / 2, c->viewRectY + c->viewRectHeight / 2);
    return c;
}

void CCameraManager::RefreshViewCameras() {
    int32_t ids[8];
    if (!g_world.roomViewCameras || !g_world.roomViewCameras(ids)) return;
    const int32_t def = IndexOf(defaultCameraId);
    viewCameras[0] = def < 0 ? nullptr : cameras[static_cast<size_t>(def)];
    for (int i = 0; i < 8; ++i) {
        const int32_t slot = IndexOf(ids[i]);
        viewCameras[i + 1] = slot < 0 ? nullptr : cameras[static_cast<size_t>(slot)];
    }
}

void CCameraManager::RoomStart() {
    if (!scriptInstance) {
        scriptInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        GC_AddRoot(scriptInstance);
    }
    RefreshViewCameras();
}

void CCameraManager::DeleteScriptInstance() {
    if (!scriptInstance) return;
    GC_RemoveRoot(scriptInstance);
    // A script may still hold it as self: with the collector on it goes when unreachable.
    if (!GC_IsRunning()) delete scriptInstance;
    scriptInstance = nullptr;
}

void CCameraManager::RoomEnd() {
    DeleteScriptInstance();
    for (int32_t s = firstDynamicSlot < 0 ? 0 : firstDynamicSlot; s < tableCapacity; ++s) {
        CCamera* c = cameras[static_cast<size_t>(s)];
        if (c && c->roomInstance && !c->keepWithRoom) DestroyCamera(c->id);
    }
    for (CCamera*& v : viewCameras) v = nullptr;
}

void CCameraManager::Clear() {
    for (CCamera*& c : cameras) {
        delete c;
        c = nullptr;
    }
    for (CCamera*& v : viewCameras) v = nullptr;
    activeCamera = nullptr;
    spareCamera = nullptr;
    cachedIndex = -1;
    DeleteScriptInstance();
}

void CCameraManager::WriteToBuffer(IBuffer* b) const {
    WriteS32(b, tableCapacity);
    for (const CCamera* c : cameras) {
        WriteS32(b, c ? 1 : 0);
        if (c) c->WriteToBuffer(b);
    }
}

bool CCameraManager::ReadStaged(IBuffer* b, std::vector<CCamera*>* read) {
    // A slot count beyond this is no table a game made.
    constexpr int32_t kMostSlots = 1 << 20;
    RecordReader r{b};
    const int32_t count = r.S32();
    bool ok = r.ok && count >= 0 && count <= kMostSlots;
    for (int32_t s = 0; ok && s < count; ++s) {
        if (r.S32() == 0) {
            ok = r.ok;
            continue;
        }
        auto* c = new CCamera();
        read->push_back(c);
        ok = c->ReadFromBuffer(r) && c->id >= 0 && c->id < count;
    }
    if (!ok) {
        for (CCamera* c : *read) delete c;
        read->clear();
    }
    return ok;
}

void CCameraManager::ApplyStaged(std::vector<CCamera*>* read) {
    for (int32_t s = 0; s < tableCapacity; ++s)
        if (cameras[static_cast<size_t>(s)]) DestroyCamera(cameras[static_cast<size_t>(s)]->id);
    for (CCamera* c : *read) AddCameraAt(c, c->id);
    read->clear();
}

bool CCameraManager::ReadFromBuffer(IBuffer* b) {
    std::vector<CCamera*> read;
    if (!ReadStaged(b, &read)) {
        if (MainConsole) MainConsole->Output("The saved cameras are damaged: the cameras stay as they are\n");
        return false;
    }
    ApplyStaged(&read);
    return true;
}

// ---- start-up ----------------------------------------------------------------------------------

void Camera_SetWorldHooks(const CameraWorldHooks& hooks) {
    g_world = hooks;
}

const CameraWorldHooks& Camera_WorldHooks() {
    return g_world;
}

void Camera_ResetForGameData() {
    Camera_FreeAll();
    defaultCameraId = g_CameraManager.CreateCamera()->id;
}

void Camera_FreeAll() {
    g_CameraManager.Clear();
    g_CameraManager.cameras.assign(1, nullptr);
    g_CameraManager.tableCapacity = 1;
    g_CameraManager.firstDynamicSlot = 0;
    defaultCameraId = -1;
}

void Camera_MarkLoadedCameras() {
    int32_t last = 0;
    for (int32_t s = 0; s < g_CameraManager.tableCapacity; ++s)
        if (g_CameraManager.cameras[static_cast<size_t>(s)]) last = s;
    g_CameraManager.firstDynamicSlot = last;
}
