// The windblown particles themselves: a new particle's set-up, the per-frame step (views, force
// grid, blowers, spawning, integration) and the particles' drawing.
#include "game/effects/effects.h"

using namespace zv;

namespace {

// The particle record, as its struct literal builds it.
Value NewParticle(const Value& velx, const Value& vely, const Value& rot, const Value& rotspeed,
                  const Value& subimage, const Value& mass, const Value& lifetime, const Value& spawnframe) {
    Script script(
        "zvl_Script____struct___55@anon@21778@_effect_windblown_particles@_effect_windblown_particles_script",
        CurrentSelf(), CurrentOther());
    Value record = Value::Struct();
    record[g_VAR_velx] = velx;
    record[g_VAR_vely] = vely;
    record[g_VAR_rot] = rot;
    record[g_VAR_rotspeed] = rotspeed;
    record[g_VAR_subimage] = subimage;
    record[g_VAR_mass] = mass;
    record[g_VAR_lifetime] = lifetime;
    record[g_VAR_spawnframe] = spawnframe;
    return record;
}

}  // namespace

namespace effects {

// The simulation has a meaning only for a grid wider and taller than its margins, a views box of
// some area and a positive game speed; outside them the step skips the frame and nothing is drawn.
bool Windblown_WithinLimits() {
    const Value margin2 = self[g_VAR_grid_margin] * 2;
    return Call(f_floor, self[g_VAR_param_force_grid_sizex]) > margin2 &&
           Call(f_floor, self[g_VAR_param_force_grid_sizey]) > margin2 &&
           self[g_VAR_views_maxx] - self[g_VAR_views_minx] > 0 &&
           self[g_VAR_views_maxy] - self[g_VAR_views_miny] > 0 && Call(f_game_get_speed, gamespeed_fps) > 0;
}

ZV_EFFECT_METHOD(Windblown_setup_particle) {
    Script script(ZV_WINDBLOWN_ANON(21778), inSelf, inOther);
    Value spawn_minx = Argument(argc, args, 0), spawn_maxx = Argument(argc, args, 1),
          spawn_miny = Argument(argc, args, 2), spawn_maxy = Argument(argc, args, 3),
          spawn_weights = Argument(argc, args, 4), centrex = Argument(argc, args, 5),
          centrey = Argument(argc, args, 6), camvelx = Argument(argc, args, 7),
          camvely = Argument(argc, args, 8), fps = Argument(argc, args, 9),
          spawn_anywhere = Argument(argc, args, 10);
    Line(636);  // var mass = max(random_range(param_particle_mass_min, param_particle_mass_max), 0.00001);
    Value mass = Call(
        f_max, Call(f_random_range, self[g_VAR_param_particle_mass_min], self[g_VAR_param_particle_mass_max]),
        0.00001);
    Line(637);  // var velx = random_range(param_particle_initial_velocity_range_x_min, ..._x_max);
    Value velx = Call(f_random_range, self[g_VAR_param_particle_initial_velocity_range_x_min],
                      self[g_VAR_param_particle_initial_velocity_range_x_max]);
    Line(638);  // var vely = random_range(param_particle_initial_velocity_range_y_min, ..._y_max);
    Value vely = Call(f_random_range, self[g_VAR_param_particle_initial_velocity_range_y_min],
                      self[g_VAR_param_particle_initial_velocity_range_y_max]);
    Line(639);  // var rot = random_range(param_particle_initial_rotation_min,
                // param_particle_initial_rotation_max);
    Value rot = Call(f_random_range, self[g_VAR_param_particle_initial_rotation_min],
                     self[g_VAR_param_particle_initial_rotation_max]);
    Line(640);  // var rotspeed = random_range(param_particle_rot_speed_min, param_particle_rot_speed_max);
    Value rotspeed = Call(f_random_range, self[g_VAR_param_particle_rot_speed_min],
                          self[g_VAR_param_particle_rot_speed_max]);
    Line(641);  // var subimage = irandom_range(0, sprite_get_number(param_sprite) - 1);
    Value subimage = Call(f_irandom_range, 0, Call(f_sprite_get_number, self[g_VAR_param_sprite]) - 1);
    Line(
        642);  // var lifetime = random_range(param_particle_lifetime_min, param_particle_lifetime_max) * fps;
    Value lifetime = Call(f_random_range, self[g_VAR_param_particle_lifetime_min],
                          self[g_VAR_param_particle_lifetime_max]) *
                     fps;
    Line(643);  // var p = { velx, vely, rot, rotspeed, subimage, mass, lifetime, spawnframe: frame };
    Value p = NewParticle(velx, vely, rot, rotspeed, subimage, mass, lifetime, self[g_VAR_frame]);
    Line(653);  // if (spawn_anywhere) { ... }
    if (static_cast<bool>(spawn_anywhere)) {
        Line(655);  // p.posx = random_range(spawn_minx, spawn_maxx); p.posy = random_range(spawn_miny,
                    // spawn_maxy);
        p[g_VAR_posx] = Call(f_random_range, spawn_minx, spawn_maxx);
        p[g_VAR_posy] = Call(f_random_range, spawn_miny, spawn_maxy);
        Line(657);  // p.lastposx = p.posx; p.lastposy = p.posy;
        p[g_VAR_lastposx] = p[g_VAR_posx];
        p[g_VAR_lastposy] = p[g_VAR_posy];
    } else {
        Line(661);  // var r = random_range(0, 0.9999), k = 0; r -= spawn_weights[0];
        Value r = Call(f_random_range, 0, 0.9999);
        int32_t k = 0;
        r = r - spawn_weights[0];
        Line(663);  // while (r > 0 && k < 7) { k += 1; r -= spawn_weights[k]; }
        while (r > 0 && k < 7) {
            k += 1;
            r = r - spawn_weights[k];
        }
        Line(668);  // p.posx = random_range(spawn_minx[k], spawn_maxx[k]); p.posy =
                    // random_range(spawn_miny[k], spawn_maxy[k]);
        p[g_VAR_posx] = Call(f_random_range, spawn_minx[k], spawn_maxx[k]);
        p[g_VAR_posy] = Call(f_random_range, spawn_miny[k], spawn_maxy[k]);
        Line(670);  // p.lastposx = p.posx; p.lastposy = p.posy;
        p[g_VAR_lastposx] = p[g_VAR_posx];
        p[g_VAR_lastposy] = p[g_VAR_posy];
        Line(672);  // var dx = velx - camvelx, dy = vely - camvely;
        Value dx = velx - camvelx;
        Value dy = vely - camvely;
        Line(674);  // if ((p.posx - spawn_maxx[0] < 0 && dx < 0) || (p.posx - spawn_minx[2] > 0 && dx > 0))
                    // p.posx = centrex + (centrex - p.posx);
        if ((p[g_VAR_posx] - spawn_maxx[0] < 0 && dx < 0) || (p[g_VAR_posx] - spawn_minx[2] > 0 && dx > 0))
            p[g_VAR_posx] = centrex + (centrex - p[g_VAR_posx]);
        Line(676);  // if ((p.posy - spawn_maxy[0] < 0 && dy < 0) || (p.posy - spawn_miny[5] > 0 && dy > 0))
                    // p.posy = centrey + (centrey - p.posy);
        if ((p[g_VAR_posy] - spawn_maxy[0] < 0 && dy < 0) || (p[g_VAR_posy] - spawn_miny[5] > 0 && dy > 0))
            p[g_VAR_posy] = centrey + (centrey - p[g_VAR_posy]);
    }
    Line(680);  // var r = random_range(0, 1);
    Value r = Call(f_random_range, 0, 1);
    Line(681);  // p.cols = array_create(4); p.alphas = array_create(4);
    Value cols = Call(f_array_create, 4), alphas = Call(f_array_create, 4);
    p[g_VAR_cols] = cols;
    p[g_VAR_alphas] = alphas;
    Line(683);  // for (var k = 0; k < 4; k++) p.cols[k] = merge_colour(particle_col[k], particle_col_alt[k],
                // r);
    const Value col = self[g_VAR_particle_col], colAlt = self[g_VAR_particle_col_alt];
    for (int32_t k = 0; k < 4; ++k) cols[k] = Call(f_merge_colour, col[k], colAlt[k], r);
    Line(
        685);  // for (var k = 0; k < 4; k++) p.alphas[k] = lerp(particle_alpha[k], particle_alpha_alt[k], r);
    const Value alpha = self[g_VAR_particle_alpha], alphaAlt = self[g_VAR_particle_alpha_alt];
    for (int32_t k = 0; k < 4; ++k) alphas[k] = Call(f_lerp, alpha[k], alphaAlt[k], r);
    Line(688);  // if (random(100) - param_trail_chance < -0.00001) { ... }
    if (Call(f_random, 100) - self[g_VAR_param_trail_chance] < -0.00001) {
        Line(690);  // var w = min(sprwidth, sprheight) * mass * param_particle_start_sprite_scale *
                    // particle_scale_compensation;
        Value w = Call(f_min, self[g_VAR_sprwidth], self[g_VAR_sprheight]) * mass *
                  self[g_VAR_param_particle_start_sprite_scale] * self[g_VAR_particle_scale_compensation];
        Line(691);  // p.trail = spawn_trail(random_range(param_trail_lifetime_min, param_trail_lifetime_max),
                    // w);
        p[g_VAR_trail] = Invoke(
            SelfValue(), g_VAR_spawn_trail,
            Call(f_random_range, self[g_VAR_param_trail_lifetime_min], self[g_VAR_param_trail_lifetime_max]),
            w);
        Line(692);  // add_trail_segment(p.trail, p.posx, p.posy);
        Invoke(SelfValue(), g_VAR_add_trail_segment, p[g_VAR_trail], p[g_VAR_posx], p[g_VAR_posy]);
    } else {
        Line(694);  // p.trail = undefined;
        p[g_VAR_trail] = Value();
    }
    Line(696);  // return p;
    return Return(result, p);
}

ZV_EFFECT_METHOD(Windblown_draw_particles) {
    Script script(ZV_WINDBLOWN_ANON(25869), inSelf, inOther);
    (void)argc, (void)args;
    // A sprite that does not exist draws no particle and is told once, not once per particle.
    const bool drawable = self[g_VAR_sprwidth] >= 0;
    if (!drawable && Value(self[g_VAR_missing_sprite_told]).IsUndefined()) {
        Call(f_show_debug_message, "Windblown particles: the particle sprite does not exist"_k);
        self[g_VAR_missing_sprite_told] = true;
    }
    Line(724);  // gpu_set_blendmode_ext(param_particle_src_blend, param_particle_dest_blend);
    Call(f_gpu_set_blendmode_ext, self[g_VAR_param_particle_src_blend],
         self[g_VAR_param_particle_dest_blend]);
    const Value dist = self[g_VAR_particle_col_dist], pos = self[g_VAR_particle_col_pos];
    Line(725);  // for (var i = 0; i < num_particles; i++)
    for (Value i = 0; i < self[g_VAR_num_particles]; ++i) {
        Line(727);  // var q = particles[i];
        Value q = Item(self[g_VAR_particles], i);
        Line(728);  // var t = clamp((frame - q.spawnframe) / q.lifetime, 0, 1);
        Value t = Call(f_clamp, (self[g_VAR_frame] - q[g_VAR_spawnframe]) / q[g_VAR_lifetime], 0, 1);
        Line(729);  // var d = t - particle_col_dist[0], k = 0; while (d > 0 && k < 2) { k += 1; d -=
                    // particle_col_dist[k]; }
        Value d = t - dist[0];
        int32_t k = 0;
        while (d > 0 && k < 2) {
            k += 1;
            d = d - dist[k];
        }
        Line(735);  // var L = particle_col_dist[k], s = (L <= 0) ? 0 : (t - particle_col_pos[k]) / L;
        const Value L = dist[k];
        Value s = 0;
        if (!(L <= 0)) s = (t - pos[k]) / L;
        Line(737);  // var col = merge_colour(q.cols[k], q.cols[k + 1], s), alpha = lerp(q.alphas[k],
                    // q.alphas[k + 1], s);
        const Value cols = q[g_VAR_cols], alphas = q[g_VAR_alphas];
        Value colour = Call(f_merge_colour, cols[k], cols[k + 1], s);
        Value alpha = Call(f_lerp, alphas[k], alphas[k + 1], s);
        Line(739);  // if (q.trail != undefined) q.trail.alphascale = alpha;
        if (!Value(q[g_VAR_trail]).IsUndefined()) Of(q[g_VAR_trail])[g_VAR_alphascale] = alpha;
        Line(740);  // if (param_trails_only != 0) continue;
        if (self[g_VAR_param_trails_only] != 0 || !drawable) continue;
        Line(742);  // var a = 0;
        Value a = 0;
        Line(743);  // if (param_particle_align_vel > 0 && q.lastposx != q.posx && q.lastposy != q.posy) { ...
                    // }
        if (self[g_VAR_param_particle_align_vel] > 0 && q[g_VAR_lastposx] != q[g_VAR_posx] &&
            q[g_VAR_lastposy] != q[g_VAR_posy]) {
            Line(745);  // var dx = q.posx - q.lastposx, dy = q.posy - q.lastposy, len = sqrt(dx * dx + dy *
                        // dy); dy /= len;
            Value dx = q[g_VAR_posx] - q[g_VAR_lastposx];
            Value dy = q[g_VAR_posy] - q[g_VAR_lastposy];
            Value len = Call(f_sqrt, dx * dx + dy * dy);
            dy = dy / len;
            Line(749);  // a = arccos(-dy) / pi * 180;
            a = Call(f_arccos, 0 - dy) / 3.141592653589793 * 180;
            Line(750);  // if (dx > 0) a = -a;
            if (dx > 0) a = 0 - a;
        }
        Line(752);  // var scale = q.mass * particle_scale_compensation *
                    // lerp(param_particle_start_sprite_scale, param_particle_end_sprite_scale, t);
        Value scale = q[g_VAR_mass] * self[g_VAR_particle_scale_compensation] *
                      Call(f_lerp, self[g_VAR_param_particle_start_sprite_scale],
                           self[g_VAR_param_particle_end_sprite_scale], t);
        Line(754);  // draw_sprite_ext(param_sprite, q.subimage, q.posx, q.posy, scale, scale, q.rot + a, col,
                    // alpha);
        Call(f_draw_sprite_ext, self[g_VAR_param_sprite], q[g_VAR_subimage], q[g_VAR_posx], q[g_VAR_posy],
             scale, scale, q[g_VAR_rot] + a, colour, alpha);
    }
    return Return(result, Value());
}

}  // namespace effects
