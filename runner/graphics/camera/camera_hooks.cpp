// The renderer's questions about cameras (view set-up, surface stack, window mapping, tiling),
// answered from the camera manager.
#include <cstring>

#include "runner/graphics/batch/vertex_builder.h"
#include "runner/graphics/camera/camera.h"
#include "runner/graphics/device/graphics.h"
#include "runner/graphics/quad/quad.h"
#include "runner/graphics/surface/surface.h"
#include "runner/graphics/view/view_setup.h"
#include "runner/graphics/window/window_views.h"

namespace {

CCamera* Find(int32_t id) {
    return g_CameraManager.GetCamera(id);
}

int32_t ActiveId() {
    const CCamera* c = g_CameraManager.GetActiveCamera();
    return c ? c->id : -1;
}

int32_t SurfaceActive(float area[5], float view[16], float projection[16]) {
    const CCamera* c = g_CameraManager.GetActiveCamera();
    if (!c) {
        GR_GetView(area);
        GR_GetMatrix(kMatrixView, view);
        GR_GetMatrix(kMatrixProjection, projection);
        return -1;
    }
    const float values[5] = {c->viewRectX, c->viewRectY, c->viewRectWidth, c->viewRectHeight, c->angle};
    std::memcpy(area, values, sizeof values);
    c->GetViewMatrix(view);
    c->GetProjMatrix(projection);
    return c->id;
}

void SurfaceTargetView(float x, float y, float w, float h, float angle) {
    Camera_ApplyDefaultView(x, y, w, h, angle);
}

void SetMatricesAndApply(CCamera* c, const float view[16], const float projection[16]) {
    c->SetViewMatrix(view);
    c->SetProjMatrix(projection);
    c->Apply();
}

// Popping a surface: the saved camera comes back with its saved matrices; the default camera, a
// destroyed one or none also sets up the saved view area.
void SurfaceRestore(int32_t id, const float area[5], const float view[16], const float projection[16]) {
    CCamera* c = id >= 0 ? Find(id) : nullptr;
    if (c) {
        g_CameraManager.SetActiveCamera(id);
        SetMatricesAndApply(c, view, projection);
        if (id != defaultCameraId) return;
    }
    CCamera* active = g_CameraManager.GetActiveCamera();
    Camera_SetupView2D(area[0], area[1], area[2], area[3], area[4], active ? active->id : -1);
    if (!active) {
        // No camera to set up: the area and the matrices the entry saved come back as they were.
        GR_RecordViewArea(area[0], area[1], area[2], area[3], area[4]);
        GR_SetViewProjMatrices(nullptr, view, projection);
    }
    if (id != -1 && active) SetMatricesAndApply(active, view, projection);
}

bool WindowCameraMatrices(int32_t id, float invViewProj[16], float viewProj[16]) {
    CCamera* c = Find(id);
    if (!c) return false;
    if (c->dirty) c->Rebuild();
    c->GetInvViewProjMatrix(invViewProj);
    c->GetViewProjMatrix(viewProj);
    return true;
}

}  // namespace

void Camera_InstallGraphicsHooks() {
    ViewSetupHooks views = View_Hooks();
    views.updateCamera = [](int32_t id, int32_t) {
        if (CCamera* c = Find(id)) c->Update();
    };
    views.cameraExists = [](int32_t id) { return Find(id) != nullptr; };
    views.cameraIsOrthographic = [](int32_t id) {
        const CCamera* c = Find(id);
        return c && c->is2D;
    };
    views.cameraSetMatrices = [](int32_t id, const float view[16], const float projection[16]) {
        if (CCamera* c = Find(id)) {
            c->SetViewMatrix(view);
            c->SetProjMatrix(projection);
        }
    };
    views.cameraGetMatrices = [](int32_t id, float view[16], float projection[16]) {
        if (const CCamera* c = Find(id)) {
            c->GetViewMatrix(view);
            c->GetProjMatrix(projection);
        }
    };
    views.cameraSetArea = [](int32_t id, float x, float y, float w, float h, float angle) {
        if (CCamera* c = Find(id)) {
            c->viewRectX = x;
            c->viewRectY = y;
            c->viewRectWidth = w;
            c->viewRectHeight = h;
            c->angle = angle;
        }
    };
    views.cameraBuildOrtho = [](int32_t id, float cx, float cy) {
        if (CCamera* c = Find(id)) c->BuildOrtho(cx, cy);
    };
    views.cameraApply = [](int32_t id) {
        if (CCamera* c = Find(id)) c->Apply();
    };
    views.createCamera = [] { return g_CameraManager.CreateCamera()->id; };
    views.activeCamera = ActiveId;
    views.setActiveCamera = [](int32_t id) { g_CameraManager.SetActiveCamera(id); };
    views.fallbackCamera = [] { return g_CameraManager.GetSpareCamera()->id; };
    View_SetHooks(views);

    SurfaceCameraHooks surface;
    surface.getActive = SurfaceActive;
    surface.setTargetView = SurfaceTargetView;
    surface.restore = SurfaceRestore;
    GR_Surface_SetCameraHooks(surface);

    WindowViewHooks window = GR_Window_ViewHooks();
    window.cameraMatrices = WindowCameraMatrices;
    GR_Window_SetViewHooks(window);

    QuadHooks quad = GR_Quad_Hooks();
    quad.perspectiveCameraActive = [] {
        const CCamera* c = g_CameraManager.GetActiveCamera();
        return c != nullptr && !c->is2D;
    };
    GR_Quad_SetHooks(quad);
}
