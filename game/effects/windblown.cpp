// The windblown-particles effect's script file: its initialiser, the constructor with every
// setting, the room and layer hooks with the draw pass and its debug view, and the state methods
// (colour ramps, reset, cleanup, blowers).
#include <cmath>
#include <limits>

#include "game/effects/effects.h"
#include "runner/graphics/prim/colour.h"

using namespace zv;
using namespace effects;

namespace effects {

BuiltinVarName kEventType{"event_type"};
BuiltinVarName kEventNumber{"event_number"};
BuiltinVarName kViewEnabled{"view_enabled"};
BuiltinVarName kViewVisible{"view_visible"};
BuiltinVarName kViewCamera{"view_camera"};
BuiltinVarName kRoomWidth{"room_width"};
BuiltinVarName kRoomHeight{"room_height"};

Value SpriteRef(int32_t sprite) {
    constexpr int32_t kSpriteAsset = 1 << 24;  // the asset kind in the top byte of a handle
    return Value::Handle(kSpriteAsset | sprite);
}

}  // namespace effects

namespace {

constexpr int32_t c_yellow = 0x00FFFF;
constexpr double pi = 3.141592653589793;

// A new four-element array literal [r, g, b, a].
Value Rgba(double r, double g, double b, double a) {
    return Value::Array({r, g, b, a});
}

// One channel of a packed stop: the component times 255, truncated toward zero.
int32_t Channel(const Value& component) {
    const double v = std::trunc((component * 255).Real());
    if (!(v > std::numeric_limits<int32_t>::min() && v < std::numeric_limits<int32_t>::max())) return 0;
    return static_cast<int32_t>(v);
}

// The member names of one family of colour ramps (particles or trails).
struct RampNames {
    const CompiledNameEntry* col[4];
    const CompiledNameEntry* colAlt[4];
    const CompiledNameEntry& pos2;
    const CompiledNameEntry& pos3;
    const CompiledNameEntry& enabled2;
    const CompiledNameEntry& enabled3;
    const CompiledNameEntry& outCol;
    const CompiledNameEntry& outAlpha;
    const CompiledNameEntry& outColAlt;
    const CompiledNameEntry& outAlphaAlt;
    const CompiledNameEntry& outPos;
    const CompiledNameEntry& outDist;
};

const RampNames kParticleRamp{{&g_VAR_param_particle_col_1, &g_VAR_param_particle_col_2,
                               &g_VAR_param_particle_col_3, &g_VAR_param_particle_col_4},
                              {&g_VAR_param_particle_col_alt_1, &g_VAR_param_particle_col_alt_2,
                               &g_VAR_param_particle_col_alt_3, &g_VAR_param_particle_col_alt_4},
                              g_VAR_param_particle_col_2_pos,
                              g_VAR_param_particle_col_3_pos,
                              g_VAR_param_particle_col_enabled_2,
                              g_VAR_param_particle_col_enabled_3,
                              g_VAR_particle_col,
                              g_VAR_particle_alpha,
                              g_VAR_particle_col_alt,
                              g_VAR_particle_alpha_alt,
                              g_VAR_particle_col_pos,
                              g_VAR_particle_col_dist};

const RampNames kTrailRamp{
    {&g_VAR_param_trail_col_1, &g_VAR_param_trail_col_2, &g_VAR_param_trail_col_3, &g_VAR_param_trail_col_4},
    {&g_VAR_param_trail_col_alt_1, &g_VAR_param_trail_col_alt_2, &g_VAR_param_trail_col_alt_3,
     &g_VAR_param_trail_col_alt_4},
    g_VAR_param_trail_col_2_pos,
    g_VAR_param_trail_col_3_pos,
    g_VAR_param_trail_col_enabled_2,
    g_VAR_param_trail_col_enabled_3,
    g_VAR_trail_col,
    g_VAR_trail_alpha,
    g_VAR_trail_col_alt,
    g_VAR_trail_alpha_alt,
    g_VAR_trail_col_pos,
    g_VAR_trail_col_dist};

// Writes element i of the array in member m of self (a member holding no array becomes one).
template <class T>
void SetElement(const CompiledNameEntry& m, int32_t i, const T& value) {
    Value array = self[m];
    array[i] = value;
    self[m] = array;
}

// A stop switched off becomes a copy of the stop after it at that stop's position.
void CollapseStop(const RampNames& n, int32_t stop) {
    for (const CompiledNameEntry* m : {&n.outCol, &n.outColAlt, &n.outAlpha, &n.outAlphaAlt, &n.outPos}) {
        const Value array = self[*m];
        SetElement(*m, stop, array[stop + 1]);
    }
}

// One family's ramp from its settings: packed colours, alphas, stop positions, segment lengths.
void UpdateRamp(const RampNames& n, int32_t line) {
    Line(line);  // for (var i = 0; i < 4; i++) particle_col[i] = make_colour_rgb(c[0] * 255, c[1] * 255, c[2]
                 // * 255);
    for (int32_t i = 0; i < 4; ++i) {
        const Value c = self[*n.col[i]];
        SetElement(n.outCol, i, KKC_MakeColourRGB(Channel(c[0]), Channel(c[1]), Channel(c[2])));
    }
    Line(line + 5);  // ... the same for the alternative colours
    for (int32_t i = 0; i < 4; ++i) {
        const Value c = self[*n.colAlt[i]];
        SetElement(n.outColAlt, i, KKC_MakeColourRGB(Channel(c[0]), Channel(c[1]), Channel(c[2])));
    }
    Line(line + 10);  // for (var i = 0; i < 4; i++) particle_alpha[i] = param_particle_col_<i + 1>[3];
    for (int32_t i = 0; i < 4; ++i) SetElement(n.outAlpha, i, Value(self[*n.col[i]])[3]);
    Line(line +
         15);  // for (var i = 0; i < 4; i++) particle_alpha_alt[i] = param_particle_col_alt_<i + 1>[3];
    for (int32_t i = 0; i < 4; ++i) SetElement(n.outAlphaAlt, i, Value(self[*n.colAlt[i]])[3]);
    Line(line + 20);  // particle_col_pos[0] = 0; [1] = param_particle_col_2_pos; [2] =
                      // param_particle_col_3_pos; [3] = 1;
    SetElement(n.outPos, 0, 0);
    SetElement(n.outPos, 1, self[n.pos2]);
    SetElement(n.outPos, 2, self[n.pos3]);
    SetElement(n.outPos, 3, 1);
    Line(line + 24);  // if (param_particle_col_enabled_3 == 0) { ...[2] = ...[3]; particle_col_pos[2] = 1; }
    if (self[n.enabled3] == 0) {
        CollapseStop(n, 2);
        SetElement(n.outPos, 2, 1);
    }
    Line(line + 32);  // if (param_particle_col_enabled_2 == 0) { ...[1] = ...[2]; }
    if (self[n.enabled2] == 0) CollapseStop(n, 1);
    Line(line + 40);  // for (var i = 0; i < 3; i++) particle_col_dist[i] = particle_col_pos[i + 1] -
                      // particle_col_pos[i];
    for (int32_t i = 0; i < 3; ++i) {
        const Value pos = self[n.outPos];
        SetElement(n.outDist, i, pos[i + 1] - pos[i]);
    }
}

RValue* Windblown_room_start(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_WINDBLOWN_ANON(42884), inSelf, inOther);
    return Return(result, Value());
}

RValue* Windblown_room_end(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_WINDBLOWN_ANON(42918), inSelf, inOther);
    Line(1290);  // reset();
    Invoke(SelfValue(), g_VAR_reset);
    return Return(result, Value());
}

RValue* Windblown_layer_begin(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_WINDBLOWN_ANON(42963), inSelf, inOther);
    return Return(result, Value());
}

// The force grid's arrows, and above 1 the blowers, over the particles.
void DrawDebugView() {
    Line(1312);  // draw_set_colour(c_white); draw_set_alpha(debug_grid_alpha);
    Call(f_draw_set_colour, c_white);
    Call(f_draw_set_alpha, self[g_VAR_debug_grid_alpha]);
    Line(1314);  // var cw = (views_maxx - views_minx) / (force_grid_sizex - grid_margin * 2);
    Value cw = (self[g_VAR_views_maxx] - self[g_VAR_views_minx]) /
               (self[g_VAR_force_grid_sizex] - self[g_VAR_grid_margin] * 2);
    Line(1315);  // var ch = (views_maxy - views_miny) / (force_grid_sizey - grid_margin * 2);
    Value ch = (self[g_VAR_views_maxy] - self[g_VAR_views_miny]) /
               (self[g_VAR_force_grid_sizey] - self[g_VAR_grid_margin] * 2);
    Line(1316);  // var left = force_grid_centrex - force_grid_sizex * cw * 0.5;
    Value left = self[g_VAR_force_grid_centrex] - self[g_VAR_force_grid_sizex] * cw * 0.5;
    Line(1317);  // var top = force_grid_centrey - force_grid_sizey * ch * 0.5;
    Value top = self[g_VAR_force_grid_centrey] - self[g_VAR_force_grid_sizey] * ch * 0.5;
    Line(1318);  // for (var j = 0; j < force_grid_sizey; j++)
    for (Value j = 0; j < self[g_VAR_force_grid_sizey]; ++j) {
        Line(1319);  // for (var i = 0; i < force_grid_sizex; i++)
        for (Value i = 0; i < self[g_VAR_force_grid_sizex]; ++i) {
            Line(1321);  // var gx = (i + force_grid_offsetx) mod force_grid_sizex;
            Value gx = (i + self[g_VAR_force_grid_offsetx]) % self[g_VAR_force_grid_sizex];
            Line(1322);  // var gy = (j + force_grid_offsety) mod force_grid_sizey;
            Value gy = (j + self[g_VAR_force_grid_offsety]) % self[g_VAR_force_grid_sizey];
            Line(1323);  // var k = (gy * force_grid_sizex + gx) * 2;
            Value k = (gy * self[g_VAR_force_grid_sizex] + gx) * 2;
            Line(1324);  // var fx = force_grid[k] * debug_force_scale;
            const Value grid = self[g_VAR_force_grid];
            Value fx = grid[k.Int()] * self[g_VAR_debug_force_scale];
            Line(1325);  // var fy = force_grid[k + 1] * debug_force_scale;
            Value fy = grid[(k + 1).Int()] * self[g_VAR_debug_force_scale];
            Line(1326);  // var xx = left + cw * (i + 0.5) - fx * 0.5;
            Value xx = left + cw * (i + 0.5) - fx * 0.5;
            Line(1327);  // var yy = top + ch * (j + 0.5) - fy * 0.5;
            Value yy = top + ch * (j + 0.5) - fy * 0.5;
            Line(1328);  // draw_arrow(xx, yy, xx + fx, yy + fy, 10);
            Call(f_draw_arrow, xx, yy, xx + fx, yy + fy, 10);
        }
    }
    Line(1331);  // if (param_debug_grid > 1)
    if (self[g_VAR_param_debug_grid] > 1) {
        Line(1333);  // draw_set_colour(c_yellow);
        Call(f_draw_set_colour, c_yellow);
        Line(1334);  // for (var b = 0; b < num_blowers; b++)
        for (Value b = 0; b < self[g_VAR_num_blowers]; ++b) {
            Line(1336);  // var blower = blowers[b];
            const Value blowers = self[g_VAR_blowers];
            Value blower = blowers[b.Int()];
            Line(1337);  // draw_circle(blower.posx, blower.posy, blower.size, true);
            Call(f_draw_circle, blower[g_VAR_posx], blower[g_VAR_posy], blower[g_VAR_size], true);
            Line(1338);  // var hx = blower.vecx * debug_force_scale * 0.5;
            Value hx = blower[g_VAR_vecx] * self[g_VAR_debug_force_scale] * 0.5;
            Line(1339);  // var hy = blower.vecy * debug_force_scale * 0.5;
            Value hy = blower[g_VAR_vecy] * self[g_VAR_debug_force_scale] * 0.5;
            Line(1340);  // draw_arrow(blower.posx - hx, blower.posy - hy, blower.posx + hx, blower.posy + hy,
                         // 10);
            Call(f_draw_arrow, blower[g_VAR_posx] - hx, blower[g_VAR_posy] - hy, blower[g_VAR_posx] + hx,
                 blower[g_VAR_posy] + hy, 10);
        }
    }
}

RValue* Windblown_layer_end(CInstance* inSelf, CInstance* inOther, RValue* result, int, RValue**) {
    Script script(ZV_WINDBLOWN_ANON(42998), inSelf, inOther);
    Line(1300);  // if (event_type != ev_draw || event_number != ev_draw_normal) exit;
    if (BuiltinValue(kEventType) != ev_draw || BuiltinValue(kEventNumber) != ev_draw_normal)
        return Return(result, Value());
    // Before the first step, and outside the step's limits, there is nothing to draw.
    if (self[g_VAR_force_grid_sizex] < 0 || !Windblown_WithinLimits()) return Return(result, Value());
    Line(1302);  // gpu_push_state();
    Call(f_gpu_push_state);
    Line(1303);  // var col = draw_get_colour(), alpha = draw_get_alpha();
    Value colour = Call(f_draw_get_colour);
    Value alpha = Call(f_draw_get_alpha);
    Line(1305);  // draw_trails();
    Invoke(SelfValue(), g_VAR_draw_trails);
    Line(1306);  // draw_particles();
    Invoke(SelfValue(), g_VAR_draw_particles);
    Line(1308);  // if (param_debug_grid > 0)
    if (self[g_VAR_param_debug_grid] > 0) DrawDebugView();
    Line(1344);  // draw_set_colour(int64(col)); draw_set_alpha(alpha);
    Call(f_draw_set_colour, Call(f_int64, colour));
    Call(f_draw_set_alpha, alpha);
    Line(1346);  // gpu_pop_state();
    Call(f_gpu_pop_state);
    return Return(result, Value());
}

// The settings and working members, in the constructor's order.
void SetDefaults() {
    Line(3);  // param_num_particles = 100; ...
    self[g_VAR_param_num_particles] = 100;
    self[g_VAR_param_particle_spawn_time] = 100;
    self[g_VAR_param_particle_spawn_all_at_start] = 0;
    self[g_VAR_param_warmup_frames] = 0;
    Line(7);  // param_sprite = spr_windblown_particle;
    self[g_VAR_param_sprite] = SpriteRef(game::spr_windblown_particle);
    Line(8);  // param_particle_mass_min = 0.005; ...
    self[g_VAR_param_particle_mass_min] = 0.005;
    self[g_VAR_param_particle_mass_max] = 0.01;
    self[g_VAR_param_particle_start_sprite_scale] = 0.25;
    self[g_VAR_param_particle_end_sprite_scale] = 0.25;
    Line(12);  // param_particle_col_1 = [1, 1, 1, 1]; ...
    self[g_VAR_param_particle_col_1] = Rgba(1, 1, 1, 1);
    self[g_VAR_param_particle_col_alt_1] = Rgba(1, 1, 1, 1);
    self[g_VAR_param_particle_col_2] = Rgba(1, 1, 1, 1);
    self[g_VAR_param_particle_col_alt_2] = Rgba(1, 1, 1, 1);
    self[g_VAR_param_particle_col_3] = Rgba(1, 1, 1, 1);
    self[g_VAR_param_particle_col_alt_3] = Rgba(1, 1, 1, 1);
    self[g_VAR_param_particle_col_4] = Rgba(1, 1, 1, 1);
    self[g_VAR_param_particle_col_alt_4] = Rgba(1, 1, 1, 1);
    Line(20);  // param_particle_col_enabled_2 = 0; ...
    self[g_VAR_param_particle_col_enabled_2] = 0;
    self[g_VAR_param_particle_col_enabled_3] = 0;
    self[g_VAR_param_particle_col_2_pos] = 0.33;
    self[g_VAR_param_particle_col_3_pos] = 0.66;
    Line(24);  // param_particle_initial_velocity_range_x_min = -100; ...
    self[g_VAR_param_particle_initial_velocity_range_x_min] = -100;
    self[g_VAR_param_particle_initial_velocity_range_x_max] = 100;
    self[g_VAR_param_particle_initial_velocity_range_y_min] = -100;
    self[g_VAR_param_particle_initial_velocity_range_y_max] = 100;
    self[g_VAR_param_particle_initial_rotation_min] = 0;
    self[g_VAR_param_particle_initial_rotation_max] = 360;
    self[g_VAR_param_particle_rot_speed_min] = -360;
    self[g_VAR_param_particle_rot_speed_max] = 360;
    Line(32);  // param_particle_lifetime_min = 100; ...
    self[g_VAR_param_particle_lifetime_min] = 100;
    self[g_VAR_param_particle_lifetime_max] = 100;
    self[g_VAR_param_particle_update_skip] = 1;
    self[g_VAR_param_particle_spawn_border_prop] = 0.25;
    self[g_VAR_param_particle_src_blend] = 5;
    self[g_VAR_param_particle_dest_blend] = 6;
    self[g_VAR_param_particle_align_vel] = 1;
    self[g_VAR_param_trails_only] = 0;
    Line(40);  // param_trail_chance = 20; ...
    self[g_VAR_param_trail_chance] = 20;
    self[g_VAR_param_trail_lifetime_min] = 0.1;
    self[g_VAR_param_trail_lifetime_max] = 0.5;
    self[g_VAR_param_trail_thickness_min] = 0.25;
    self[g_VAR_param_trail_thickness_max] = 1;
    Line(45);  // param_trail_col_1 = [1, 1, 1, 0.1]; ...
    self[g_VAR_param_trail_col_1] = Rgba(1, 1, 1, 0.1);
    self[g_VAR_param_trail_col_alt_1] = Rgba(1, 1, 1, 0.25);
    self[g_VAR_param_trail_col_2] = Rgba(1, 1, 1, 0.1);
    self[g_VAR_param_trail_col_alt_2] = Rgba(1, 1, 1, 0.25);
    self[g_VAR_param_trail_col_3] = Rgba(1, 1, 1, 0.1);
    self[g_VAR_param_trail_col_alt_3] = Rgba(1, 1, 1, 0.25);
    self[g_VAR_param_trail_col_4] = Rgba(1, 1, 1, 0);
    self[g_VAR_param_trail_col_alt_4] = Rgba(1, 1, 1, 0);
    Line(53);  // param_trail_col_enabled_2 = 1; ...
    self[g_VAR_param_trail_col_enabled_2] = 1;
    self[g_VAR_param_trail_col_enabled_3] = 0;
    self[g_VAR_param_trail_col_2_pos] = 0.5;
    self[g_VAR_param_trail_col_3_pos] = 0.66;
    self[g_VAR_param_trail_min_segment_length] = 20;
    self[g_VAR_param_trail_src_blend] = 5;
    self[g_VAR_param_trail_dest_blend] = 6;
    Line(60);  // param_force_grid_sizex = 8; ...
    self[g_VAR_param_force_grid_sizex] = 8;
    self[g_VAR_param_force_grid_sizey] = 8;
    self[g_VAR_param_wind_vector_x] = -4;
    self[g_VAR_param_wind_vector_y] = -1;
    self[g_VAR_param_num_blowers] = 3;
    Line(65);  // param_blower_size_min = 0.2; ...
    self[g_VAR_param_blower_size_min] = 0.2;
    self[g_VAR_param_blower_size_max] = 0.6;
    self[g_VAR_param_blower_speed_min] = 0.2;
    self[g_VAR_param_blower_speed_max] = 0.5;
    self[g_VAR_param_blower_rot_speed_min] = -180;
    self[g_VAR_param_blower_rot_speed_max] = 180;
    self[g_VAR_param_blower_force_min] = 5;
    self[g_VAR_param_blower_force_max] = 15;
    self[g_VAR_param_blower_camvec_scale] = -1;
    Line(74);  // air_density = 0.01; param_dragcoeff = 1; param_grav_accel = 100; param_debug_grid = 0;
    self[g_VAR_air_density] = 0.01;
    self[g_VAR_param_dragcoeff] = 1;
    self[g_VAR_param_grav_accel] = 100;
    self[g_VAR_param_debug_grid] = 0;
    Line(79);  // debug_grid_alpha = 0.25; debug_force_scale = 10; ...
    self[g_VAR_debug_grid_alpha] = 0.25;
    self[g_VAR_debug_force_scale] = 10;
    self[g_VAR_particle_scale_compensation] = 1;
    self[g_VAR_time_since_last_particle] = 0;
    self[g_VAR_trails_use_trilists] = 0;
    Line(86);  // particle_col = array_create(4); ...
    self[g_VAR_particle_col] = Call(f_array_create, 4);
    self[g_VAR_particle_alpha] = Call(f_array_create, 4);
    self[g_VAR_particle_col_alt] = Call(f_array_create, 4);
    self[g_VAR_particle_alpha_alt] = Call(f_array_create, 4);
    self[g_VAR_particle_col_pos] = Call(f_array_create, 4);
    self[g_VAR_particle_col_dist] = Call(f_array_create, 3);
    Line(93);  // trail_col = array_create(4); ...
    self[g_VAR_trail_col] = Call(f_array_create, 4);
    self[g_VAR_trail_alpha] = Call(f_array_create, 4);
    self[g_VAR_trail_col_alt] = Call(f_array_create, 4);
    self[g_VAR_trail_alpha_alt] = Call(f_array_create, 4);
    self[g_VAR_trail_col_pos] = Call(f_array_create, 4);
    self[g_VAR_trail_col_dist] = Call(f_array_create, 3);
}

}  // namespace

namespace effects {

ZV_EFFECT_METHOD(Windblown_update_colours) {
    Script script(ZV_WINDBLOWN_ANON(3924), inSelf, inOther);
    (void)argc, (void)args;
    UpdateRamp(kParticleRamp, 112);
    UpdateRamp(kTrailRamp, 160);
    return Return(result, Value());
}

ZV_EFFECT_METHOD(Windblown_reset) {
    Script script(ZV_WINDBLOWN_ANON(8609), inSelf, inOther);
    (void)argc, (void)args;
    Line(212);  // frame = 0;
    self[g_VAR_frame] = 0;
    Line(213);  // particles = array_create(0); num_particles = 0;
    self[g_VAR_particles] = Call(f_array_create, 0);
    self[g_VAR_num_particles] = 0;
    Line(215);  // trail_min_segment_length_sq = param_trail_min_segment_length *
                // param_trail_min_segment_length;
    self[g_VAR_trail_min_segment_length_sq] =
        self[g_VAR_param_trail_min_segment_length] * self[g_VAR_param_trail_min_segment_length];
    Line(216);  // force_grid_sizex = -1; force_grid_sizey = -1; force_grid = -1;
    self[g_VAR_force_grid_sizex] = -1;
    self[g_VAR_force_grid_sizey] = -1;
    self[g_VAR_force_grid] = -1;
    Line(219);  // force_grid_centrex = 0; force_grid_centrey = 0; force_grid_offsetx = 0; force_grid_offsety
                // = 0;
    self[g_VAR_force_grid_centrex] = 0;
    self[g_VAR_force_grid_centrey] = 0;
    self[g_VAR_force_grid_offsetx] = 0;
    self[g_VAR_force_grid_offsety] = 0;
    Line(223);  // grid_margin = 1;
    self[g_VAR_grid_margin] = 1;
    Line(224);  // last_view_centrex = 0; last_view_centrey = 0;
    self[g_VAR_last_view_centrex] = 0;
    self[g_VAR_last_view_centrey] = 0;
    Line(226);  // blowers = array_create(0); num_blowers = 0;
    self[g_VAR_blowers] = Call(f_array_create, 0);
    self[g_VAR_num_blowers] = 0;
    Line(228);  // trails = array_create(0); num_trails = 0;
    self[g_VAR_trails] = Call(f_array_create, 0);
    self[g_VAR_num_trails] = 0;
    Line(230);  // views_minx = 0; views_maxx = 0; views_miny = 0; views_maxy = 0; views_centrex = 0;
                // views_centrey = 0;
    self[g_VAR_views_minx] = 0;
    self[g_VAR_views_maxx] = 0;
    self[g_VAR_views_miny] = 0;
    self[g_VAR_views_maxy] = 0;
    self[g_VAR_views_centrex] = 0;
    self[g_VAR_views_centrey] = 0;
    Line(237);  // update_colours();
    Invoke(SelfValue(), g_VAR_update_colours);
    Line(238);  // sprwidth = sprite_get_width(param_sprite); sprheight = sprite_get_height(param_sprite);
    self[g_VAR_sprwidth] = Call(f_sprite_get_width, self[g_VAR_param_sprite]);
    self[g_VAR_sprheight] = Call(f_sprite_get_height, self[g_VAR_param_sprite]);
    Line(240);  // particle_scale_compensation = 1;
    self[g_VAR_particle_scale_compensation] = 1;
    return Return(result, Value());
}

ZV_EFFECT_METHOD(Windblown_cleanup) {
    Script script(ZV_WINDBLOWN_ANON(9641), inSelf, inOther);
    (void)argc, (void)args;
    return Return(result, Value());
}

// The blower record, as its struct literal builds it.
Value NewBlower(const Value& velx, const Value& posy, const Value& size, const Value& rotspeed,
                const Value& rot, const Value& force) {
    Script script(
        "zvl_Script____struct___53@anon@9680@_effect_windblown_particles@_effect_windblown_particles_script",
        CurrentSelf(), CurrentOther());
    Value record = Value::Struct();
    record[g_VAR_velx] = velx;
    record[g_VAR_posy] = posy;
    record[g_VAR_size] = size;
    record[g_VAR_rotspeed] = rotspeed;
    record[g_VAR_rot] = rot;
    record[g_VAR_force] = force;
    return record;
}

ZV_EFFECT_METHOD(Windblown_spawn_blower) {
    Script script(ZV_WINDBLOWN_ANON(9680), inSelf, inOther);
    Value minx = Argument(argc, args, 0), maxx = Argument(argc, args, 1), miny = Argument(argc, args, 2),
          maxy = Argument(argc, args, 3);
    Line(262);  // var w = maxx - minx;
    Value w = maxx - minx;
    Line(263);  // var velx = w * random_range(param_blower_speed_min, param_blower_speed_max);
    Value velx =
        w * Call(f_random_range, self[g_VAR_param_blower_speed_min], self[g_VAR_param_blower_speed_max]);
    Line(264);  // var posy = random_range(miny, maxy);
    Value posy = Call(f_random_range, miny, maxy);
    Line(265);  // var size = random_range(param_blower_size_min, param_blower_size_max) * w;
    Value size =
        Call(f_random_range, self[g_VAR_param_blower_size_min], self[g_VAR_param_blower_size_max]) * w;
    Line(266);  // var rotspeed = random_range(param_blower_rot_speed_min / 180 * pi,
                // param_blower_rot_speed_max / 180 * pi);
    Value rotspeed = Call(f_random_range, self[g_VAR_param_blower_rot_speed_min] / 180 * pi,
                          self[g_VAR_param_blower_rot_speed_max] / 180 * pi);
    Line(267);  // var rot = random_range(0, 2 * pi);
    Value rot = Call(f_random_range, 0, 6.283185307179586);
    Line(268);  // var force = random_range(param_blower_force_min, param_blower_force_max);
    Value force =
        Call(f_random_range, self[g_VAR_param_blower_force_min], self[g_VAR_param_blower_force_max]);
    Line(269);  // var blower = { velx, posy, size, rotspeed, rot, force };
    Value blower = NewBlower(velx, posy, size, rotspeed, rot, force);
    Line(277);  // if (random(100) - 50 < -0.00001) blower.velx = -blower.velx;
    if (Call(f_random, 100).Real() - 50 < -0.00001) blower[g_VAR_velx] = 0 - blower[g_VAR_velx];
    Line(278);  // if (blower.velx < 0) blower.posx = maxx + size; else blower.posx = minx - size;
    if (blower[g_VAR_velx] < 0)
        blower[g_VAR_posx] = maxx + size;
    else
        blower[g_VAR_posx] = minx - size;
    Line(280);  // return blower;
    return Return(result, blower);
}

}  // namespace effects

// function _effect_windblown_particles() constructor
RValue* zvl_Script__effect_windblown_particles(CInstance* inSelf, CInstance* inOther, RValue* result, int,
                                               RValue**) {
    Script script(__func__, inSelf, inOther);
    SetDefaults();
    Line(110);  // update_colours = function() { ... };
    self[g_VAR_update_colours] = BoundMethod(Windblown_update_colours);
    Line(210);  // reset = function() { ... };
    self[g_VAR_reset] = BoundMethod(Windblown_reset);
    Line(255);  // cleanup = function() {};
    self[g_VAR_cleanup] = BoundMethod(Windblown_cleanup);
    Line(260);  // spawn_blower = function(minx, maxx, miny, maxy) { ... };
    self[g_VAR_spawn_blower] = BoundMethod(Windblown_spawn_blower);
    Line(283);  // spawn_trail = function(lifetime, width) { ... };
    self[g_VAR_spawn_trail] = BoundMethod(Windblown_spawn_trail);
    Line(332);  // add_trail_segment = function(trail, x, y) { ... };
    self[g_VAR_add_trail_segment] = BoundMethod(Windblown_add_trail_segment);
    Line(451);  // update_trails = function() { ... };
    self[g_VAR_update_trails] = BoundMethod(Windblown_update_trails);
    Line(497);  // draw_trails = function() { ... };
    self[g_VAR_draw_trails] = BoundMethod(Windblown_draw_trails);
    Line(634);  // setup_particle = function(...) { ... };
    self[g_VAR_setup_particle] = BoundMethod(Windblown_setup_particle);
    Line(722);  // draw_particles = function() { ... };
    self[g_VAR_draw_particles] = BoundMethod(Windblown_draw_particles);
    Line(783);  // step = function() { ... };
    self[g_VAR_step] = BoundMethod(Windblown_step);
    Line(1283);  // room_start = function() {};
    self[g_VAR_room_start] = BoundMethod(Windblown_room_start);
    Line(1288);  // room_end = function() { reset(); };
    self[g_VAR_room_end] = BoundMethod(Windblown_room_end);
    Line(1293);  // layer_begin = function(_layer_id) {};
    self[g_VAR_layer_begin] = BoundMethod(Windblown_layer_begin);
    Line(1298);  // layer_end = function(_layer_id) { ... };
    self[g_VAR_layer_end] = BoundMethod(Windblown_layer_end);
    Line(1350);  // reset();
    Invoke(SelfValue(), g_VAR_reset);
    return Return(result, Value());
}

RValue* zvl_GlobalScript__effect_windblown_particles_script(CInstance* inSelf, CInstance* inOther,
                                                            RValue* result, int, RValue**) {
    Script script(__func__, inSelf, inOther);
    Line(1);  // _effect_windblown_particles = function() constructor { ... };
    global[g_VAR__effect_windblown_particles] = MethodOf(zvl_Script__effect_windblown_particles);
    return Return(result, Value());
}
