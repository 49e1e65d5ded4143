// The physics_particle_* built-ins: argument reading and unit checks in front of the world's
// particle operations. Every one needs the room's world and names itself in the message otherwise.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/particles/particles.h"
#include "runner/core/error/error.h"
#include "runner/core/function/args.h"
#include "runner/core/function/function.h"
#include "runner/core/value/value.h"
#include "runner/world/physics/physics_builtins.h"
#include "runner/world/physics/physics_world.h"
#include "runner/world/room.h"

namespace {

constexpr float kPi = 3.14159265358979f;
const char kNoWorld[] = "The current room does not have a physics world representation";

// The world, or the built-in's own message (null).
CPhysicsWorld* ParticleWorld(const char* name) {
    CPhysicsWorld* w = g_RunRoom ? g_RunRoom->physics : nullptr;
    if (!w) Error_Raise("%s() %s", name, kNoWorld);
    return w;
}

IBuffer* NeedBuffer(RValue* args, int32_t i) {
    const int32_t index = Arg_GetInt32(args, i);
    IBuffer* b = g_PhysicsHooks.findBuffer ? g_PhysicsHooks.findBuffer(index) : nullptr;
    if (!b) Error_Raise("Illegal Buffer Index");
    return b;
}

#define NEED(n) \
    if (!Arg_HasCount(argc, n)) return

// ---- particles ----------------------------------------------------------------------------------

void F_Create(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(8);
    CPhysicsWorld* w = ParticleWorld("physics_particle_create");
    if (!w) return;
    // A particle that cannot be made (the maximum count or the cap reached) answers -1.
    Arg_ResultReal(result,
                   w->CreateParticle(Arg_GetUInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                     Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetUInt32(args, 5),
                                     Arg_GetFloat(args, 6), Arg_GetInt32(args, 7)));
}

void F_Delete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_delete")) w->DeleteParticle(Arg_GetInt32(args, 0));
}

void F_DeleteCircle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(3);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_circle"))
        w->DeleteParticlesInCircle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_DeleteBox(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(4);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_box"))
        w->DeleteParticlesInBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                Arg_GetFloat(args, 3));
}

void F_DeletePoly(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_delete_region_poly");
    if (!w) return;
    std::vector<double> items;
    if (!g_PhysicsHooks.listNumbers || !g_PhysicsHooks.listNumbers(Arg_GetInt32(args, 0), &items)) {
        Error_Raise("Data structure with index does not exist.");
        return;
    }
    // A lone item is no pair: the polygon of no points.
    if (items.empty()) return;
    std::vector<float> points(items.begin(),
                              items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2 * 2));
    w->DeleteParticlesInPolygon(points.data(), static_cast<int32_t>(points.size() / 2));
}

void F_SetFlags(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_flags"))
        w->SetParticleFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

void F_SetCategoryFlags(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_category_flags"))
        w->SetParticleCategoryFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

// A sprite reference or index; one that names nothing draws nothing (the frame hook says so).
int32_t SpriteArg(RValue* args, int32_t i) {
    const int64_t index = Arg_GetRefIndex(args, i, REFTYPE_SPRITE, true);
    return index >= 0 && index <= INT32_MAX ? static_cast<int32_t>(index) : -1;
}

void F_Draw(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(4);
    if (CPhysicsWorld* w = ParticleWorld("physics_particles_draw"))
        w->DrawParticles(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), SpriteArg(args, 2),
                         Arg_GetInt32(args, 3));
}

void F_DrawExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(9);
    if (CPhysicsWorld* w = ParticleWorld("physics_particles_draw"))
        w->DrawParticlesExt(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), SpriteArg(args, 2),
                            Arg_GetInt32(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                            Arg_GetFloat(args, 6) * kPi / 180.0f, Arg_GetUInt32(args, 7),
                            Arg_GetFloat(args, 8));
}

void F_Count(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_count"))
        Arg_ResultReal(result, w->GetParticleCount());
}

void F_GetData(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(2);
    CPhysicsWorld* w = ParticleWorld("physics_particle_data");
    if (!w) return;
    if (IBuffer* b = NeedBuffer(args, 0)) w->WriteAllParticleData(b, Arg_GetUInt32(args, 1));
}

void F_GetDataParticle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(3);
    CPhysicsWorld* w = ParticleWorld("physics_particle_get_data_particle");
    if (!w) return;
    if (IBuffer* b = NeedBuffer(args, 1))
        w->WriteOneParticleData(b, Arg_GetUInt32(args, 2), Arg_GetInt32(args, 0));
}

// ---- groups -------------------------------------------------------------------------------------

void F_GroupBegin(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(12);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_begin"))
        w->BeginParticleGroup(Arg_GetUInt32(args, 0), Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2),
                              Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                              Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetUInt32(args, 8),
                              Arg_GetFloat(args, 9), Arg_GetFloat(args, 10), Arg_GetInt32(args, 11));
}

void F_GroupCircle(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_circle"))
        w->SetParticleGroupCircle(Arg_GetFloat(args, 0));
}

void F_GroupBox(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_box"))
        w->SetParticleGroupBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_GroupPolygon(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_polygon")) w->SetParticleGroupPolygon();
}

void F_GroupAddPoint(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_add_point"))
        w->AddParticleGroupPoint(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

void F_GroupEnd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_end");
    if (!w) return;
    const int32_t g = w->EndParticleGroup();
    if (g < 0) {
        Error_Raise("physics_particle_group_end() the group would pass the particle limit (at most %d)",
                    w->GetParticleMaxCount() > 0 ? w->GetParticleMaxCount() : kPtParticleCap);
        return;
    }
    Arg_ResultReal(result, g);
}

void F_GroupJoin(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_join"))
        w->JoinParticleGroups(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_GroupDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_delete"))
        w->DeleteParticleGroup(Arg_GetInt32(args, 0));
}

void F_GroupCount(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_group_count"))
        Arg_ResultReal(result, w->GetParticleGroupCount(Arg_GetInt32(args, 0)));
}

void F_GroupGetData(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(3);
    CPhysicsWorld* w = ParticleWorld("physics_particle_group_get_data");
    if (!w) return;
    if (IBuffer* b = NeedBuffer(args, 1))
        w->WriteGroupParticleData(b, Arg_GetUInt32(args, 2), Arg_GetInt32(args, 0));
}

using Stat = CPhysicsWorld::GroupStat;
struct StatRow {
    const char* name;
    Stat stat;
};
constexpr StatRow kStats[] = {
    {"physics_particle_group_get_mass", Stat::Mass},
    {"physics_particle_group_get_inertia", Stat::Inertia},
    {"physics_particle_group_get_centre_x", Stat::CentreX},
    {"physics_particle_group_get_centre_y", Stat::CentreY},
    {"physics_particle_group_get_vel_x", Stat::VelX},
    {"physics_particle_group_get_vel_y", Stat::VelY},
    {"physics_particle_group_get_ang_vel", Stat::AngVel},
    {"physics_particle_group_get_x", Stat::X},
    {"physics_particle_group_get_y", Stat::Y},
    {"physics_particle_group_get_angle", Stat::Angle},
};

template <int Row>
void F_GroupStat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(1);
    if (CPhysicsWorld* w = ParticleWorld(kStats[Row].name))
        Arg_ResultReal(result, w->GetParticleGroupStat(Arg_GetInt32(args, 0), kStats[Row].stat));
}

void F_SetGroupFlags(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(2);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_set_group_flags"))
        w->SetParticleGroupFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

void F_GetGroupFlags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    Arg_ResultReal(result, -1);
    NEED(1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_get_group_flags"))
        Arg_ResultReal(result, w->GetParticleGroupFlags(Arg_GetInt32(args, 0)));
}

// ---- settings -----------------------------------------------------------------------------------

struct SettingRow {
    const char* name;
    float (CPhysicsWorld::*get)() const;
    void (CPhysicsWorld::*set)(float);
};
constexpr SettingRow kSettings[] = {
    {"physics_particle_radius", &CPhysicsWorld::GetParticleRadius, nullptr},
    {"physics_particle_density", &CPhysicsWorld::GetParticleDensity, nullptr},
    {"physics_particle_damping", &CPhysicsWorld::GetParticleDamping, nullptr},
    {"physics_particle_gravity_scale", &CPhysicsWorld::GetParticleGravityScale, nullptr},
    {"physics_particle_set_radius", nullptr, &CPhysicsWorld::SetParticleRadius},
    {"physics_particle_set_density", nullptr, &CPhysicsWorld::SetParticleDensity},
    {"physics_particle_set_damping", nullptr, &CPhysicsWorld::SetParticleDamping},
    {"physics_particle_set_gravity_scale", nullptr, &CPhysicsWorld::SetParticleGravityScale},
};

template <int Row>
void F_Setting(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    const SettingRow& row = kSettings[Row];
    constexpr bool kRead = Row < 4;  // the rows above list the readers first
    if (kRead) Arg_ResultReal(result, -1);
    if (!kRead && !Arg_HasCount(argc, 1)) return;
    CPhysicsWorld* w = ParticleWorld(row.name);
    if (!w) return;
    if (kRead)
        Arg_ResultReal(result, (w->*row.get)());
    else
        (w->*row.set)(Arg_GetFloat(args, 0));
}

void F_GetMaxCount(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    Arg_ResultReal(result, -1);
    if (CPhysicsWorld* w = ParticleWorld("physics_particle_max_count"))
        Arg_ResultReal(result, w->GetParticleMaxCount());
}

void F_SetMaxCount(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    NEED(1);
    CPhysicsWorld* w = ParticleWorld("physics_particle_set_max_count");
    if (!w) return;
    const int32_t count = Arg_GetInt32(args, 0);
    if (!w->SetParticleMaxCount(count))
        Error_Raise("physics_particle_set_max_count() the count %d is outside 0 to %d", count,
                    kPtParticleCap);
}

}  // namespace

void Physics_RegisterParticleBuiltins() {
    Function_Register("physics_particle_create", F_Create, 8);
    Function_Register("physics_particle_delete", F_Delete, 1);
    Function_Register("physics_particle_delete_region_circle", F_DeleteCircle, 3);
    Function_Register("physics_particle_delete_region_box", F_DeleteBox, 4);
    Function_Register("physics_particle_delete_region_poly", F_DeletePoly, 1);
    Function_Register("physics_particle_set_flags", F_SetFlags, 2);
    Function_Register("physics_particle_set_category_flags", F_SetCategoryFlags, 2);
    Function_Register("physics_particle_draw", F_Draw, 4);
    Function_Register("physics_particle_draw_ext", F_DrawExt, 9);
    Function_Register("physics_particle_count", F_Count, 0);
    Function_Register("physics_particle_get_data", F_GetData, 2);
    // Registered with 2 but reads 3: the argument check stops a call with fewer.
    Function_Register("physics_particle_get_data_particle", F_GetDataParticle, 2);
    Function_Register("physics_particle_group_begin", F_GroupBegin, 12);
    Function_Register("physics_particle_group_circle", F_GroupCircle, 2);
    Function_Register("physics_particle_group_box", F_GroupBox, 3);
    Function_Register("physics_particle_group_polygon", F_GroupPolygon, 1);
    Function_Register("physics_particle_group_add_point", F_GroupAddPoint, 3);
    Function_Register("physics_particle_group_end", F_GroupEnd, 0);
    Function_Register("physics_particle_group_join", F_GroupJoin, 2);
    Function_Register("physics_particle_group_delete", F_GroupDelete, 1);
    Function_Register("physics_particle_group_count", F_GroupCount, 1);
    Function_Register("physics_particle_group_get_data", F_GroupGetData, 3);
    Function_Register("physics_particle_group_get_mass", F_GroupStat<0>, 1);
    Function_Register("physics_particle_group_get_inertia", F_GroupStat<1>, 1);
    Function_Register("physics_particle_group_get_centre_x", F_GroupStat<2>, 1);
    Function_Register("physics_particle_group_get_centre_y", F_GroupStat<3>, 1);
    Function_Register("physics_particle_group_get_vel_x", F_GroupStat<4>, 1);
    Function_Register("physics_particle_group_get_vel_y", F_GroupStat<5>, 1);
    Function_Register("physics_particle_group_get_ang_vel", F_GroupStat<6>, 1);
    Function_Register("physics_particle_group_get_x", F_GroupStat<7>, 1);
    Function_Register("physics_particle_group_get_y", F_GroupStat<8>, 1);
    Function_Register("physics_particle_group_get_angle", F_GroupStat<9>, 1);
    Function_Register("physics_particle_set_group_flags", F_SetGroupFlags, 2);
    Function_Register("physics_particle_get_group_flags", F_GetGroupFlags, 1);
    Function_Register("physics_particle_get_max_count", F_GetMaxCount, 0);
    Function_Register("physics_particle_get_radius", F_Setting<0>, 0);
    Function_Register("physics_particle_get_density", F_Setting<1>, 0);
    Function_Register("physics_particle_get_damping", F_Setting<2>, 0);
    Function_Register("physics_particle_get_gravity_scale", F_Setting<3>, 0);
    Function_Register("physics_particle_set_max_count", F_SetMaxCount, 1);
    Function_Register("physics_particle_set_radius", F_Setting<4>, 1);
    Function_Register("physics_particle_set_density", F_Setting<5>, 1);
    Function_Register("physics_particle_set_damping", F_Setting<6>, 1);
    Function_Register("physics_particle_set_gravity_scale", F_Setting<7>, 1);
}
