// The windblown particles' step: the views box, the force grid that scrolls with it, the blowers,
// and the particle passes (spawning, forces, drag, retiring, trails).
#include "game/effects/effects.h"

using namespace zv;

namespace {

// A write to element i of an array value.
void SetItem(Value array, const Value& i, const Value& v) {
    array[i.Int()] = v;
}

// The same eleven arguments for every particle one pass makes.
struct SpawnArguments {
    Value minx, maxx, miny, maxy, weights, cx, cy, camvelx, camvely, fps, anywhere;
    Value Make() const {
        return Invoke(SelfValue(), g_VAR_setup_particle, minx, maxx, miny, maxy, weights, cx, cy, camvelx,
                      camvely, fps, anywhere);
    }
};

// Scrolls the grid along one axis by whole cells so that the views' centre stays in its centre cell.
void ScrollAxis(const Value& centre, const Value& cell, const CompiledNameEntry& gridCentre,
                const CompiledNameEntry& offset, const CompiledNameEntry& size) {
    Value shift = Call(f_floor, (centre - self[gridCentre]) / cell);
    if (shift > 0) {
        self[offset] += shift;
        self[offset] = self[offset] % self[size];
        self[gridCentre] += shift * cell;
    } else if (shift < 0) {
        Value s = (0 - shift) % self[size];
        self[offset] += self[size] - s;
        self[offset] = self[offset] % self[size];
        self[gridCentre] += shift * cell;
    }
}

}  // namespace

namespace effects {

ZV_EFFECT_METHOD(Windblown_step) {
    Script script(ZV_WINDBLOWN_ANON(27890), inSelf, inOther);
    (void)argc, (void)args;
    Line(785);  // var speed = game_get_speed(gamespeed_fps), dt = 1 / speed;
    Value speed = Call(f_game_get_speed, gamespeed_fps);
    Value dt = speed > 0 ? 1.0 / speed : Value(0);
    Line(787);  // update_colours();
    Invoke(SelfValue(), g_VAR_update_colours);
    Line(789);  // var minx = 0, maxx = 0, miny = 0, maxy = 0;
    Value minx = 0, maxx = 0, miny = 0, maxy = 0;
    Line(790);  // if (view_enabled) { ... } else { ... room ... }
    if (static_cast<bool>(BuiltinValue(kViewEnabled))) {
        bool first = true;
        for (int32_t v = 0; v < 8; ++v) {
            Line(794);  // if (!view_visible[v]) continue;
            if (!static_cast<bool>(BuiltinValue(kViewVisible, v))) continue;
            Line(795);  // var cam = view_camera[v], x = camera_get_view_x(cam), y = camera_get_view_y(cam),
                        // ...
            Value cam = BuiltinValue(kViewCamera, v);
            Value x = Call(f_camera_get_view_x, cam), y = Call(f_camera_get_view_y, cam);
            Value x2 = x + Call(f_camera_get_view_width, cam), y2 = y + Call(f_camera_get_view_height, cam);
            Line(800);  // if (first) { minx = x; ... first = false; } else { minx = min(minx, x); ... }
            if (first) {
                minx = x, miny = y, maxx = x2, maxy = y2;
                first = false;
            } else {
                minx = Call(f_min, minx, x), miny = Call(f_min, miny, y);
                maxx = Call(f_max, maxx, x2), maxy = Call(f_max, maxy, y2);
            }
        }
    } else {
        Line(812);  // minx = 0; miny = 0; maxx = room_width; maxy = room_height;
        maxx = BuiltinValue(kRoomWidth);
        maxy = BuiltinValue(kRoomHeight);
    }
    Line(815);  // var cx = (minx + maxx) / 2, cy = (miny + maxy) / 2;
    Value cx = (minx + maxx) / 2, cy = (miny + maxy) / 2;
    Line(816);  // views_minx = minx; views_maxx = maxx; views_miny = miny; views_maxy = maxy; views_centrex =
                // cx; views_centrey = cy;
    self[g_VAR_views_minx] = minx;
    self[g_VAR_views_maxx] = maxx;
    self[g_VAR_views_miny] = miny;
    self[g_VAR_views_maxy] = maxy;
    self[g_VAR_views_centrex] = cx;
    self[g_VAR_views_centrey] = cy;
    // Outside these limits the arithmetic below has no meaning (NaN cells, no time step).
    if (!Windblown_WithinLimits()) return Return(result, Value());
    Line(823);  // if (frame == 0) { last_view_centrex = cx; last_view_centrey = cy; }
    if (self[g_VAR_frame] == 0) {
        self[g_VAR_last_view_centrex] = cx;
        self[g_VAR_last_view_centrey] = cy;
    }
    Line(827);  // var camvelx = cx - last_view_centrex, camvely = cy - last_view_centrey;
    Value camvelx = cx - self[g_VAR_last_view_centrex], camvely = cy - self[g_VAR_last_view_centrey];
    Line(828);  // if (dt != 0) { camvelx /= dt; camvely /= dt; }
    if (dt != 0) {
        camvelx = camvelx / dt;
        camvely = camvely / dt;
    }
    Line(832);  // last_view_centrex = cx; last_view_centrey = cy;
    self[g_VAR_last_view_centrex] = cx;
    self[g_VAR_last_view_centrey] = cy;
    Line(835);  // var gx = floor(param_force_grid_sizex), gy = floor(param_force_grid_sizey);
    Value gx = Call(f_floor, self[g_VAR_param_force_grid_sizex]),
          gy = Call(f_floor, self[g_VAR_param_force_grid_sizey]);
    Line(836);  // var cellw = (maxx - minx) / (gx - 2 * grid_margin), cellh = (maxy - miny) / (gy - 2 *
                // grid_margin);
    Value cellw = (maxx - minx) / (gx - 2 * self[g_VAR_grid_margin]);
    Value cellh = (maxy - miny) / (gy - 2 * self[g_VAR_grid_margin]);
    Line(838);  // if (force_grid_sizex != gx || force_grid_sizey != gy) { ... new grid centred on the views
                // ... }
    if (self[g_VAR_force_grid_sizex] != gx || self[g_VAR_force_grid_sizey] != gy) {
        self[g_VAR_force_grid_sizex] = gx;
        self[g_VAR_force_grid_sizey] = gy;
        self[g_VAR_force_grid] = Call(f_array_create, gy * gx * 2, 0);
        self[g_VAR_force_grid_centrex] = cx;
        self[g_VAR_force_grid_centrey] = cy;
    }
    Line(846);  // scroll x, then y
    ScrollAxis(cx, cellw, g_VAR_force_grid_centrex, g_VAR_force_grid_offsetx, g_VAR_force_grid_sizex);
    ScrollAxis(cy, cellh, g_VAR_force_grid_centrey, g_VAR_force_grid_offsety, g_VAR_force_grid_sizey);
    Line(870);  // var left = force_grid_centrex - force_grid_sizex * cellw * 0.5, top = ...;
    Value left = self[g_VAR_force_grid_centrex] - self[g_VAR_force_grid_sizex] * cellw * 0.5;
    Value top = self[g_VAR_force_grid_centrey] - self[g_VAR_force_grid_sizey] * cellh * 0.5;
    Line(873);  // var nb = floor(param_num_blowers);
    Value nb = Call(f_floor, self[g_VAR_param_num_blowers]);
    Line(874);  // if (num_blowers < nb) { ... fill up ... }
    if (self[g_VAR_num_blowers] < nb) {
        if (Call(f_array_length, self[g_VAR_blowers]) < nb) Call(f_array_resize, self[g_VAR_blowers], nb);
        for (Value i = self[g_VAR_num_blowers]; i < nb; ++i)
            SetItem(self[g_VAR_blowers], i, Invoke(SelfValue(), g_VAR_spawn_blower, minx, maxx, miny, maxy));
        self[g_VAR_num_blowers] = nb;
    }
    Line(882);  // var i = 0; while (i < num_blowers) { ... move, and replace or drop those that left ... }
    for (Value i = 0; i < self[g_VAR_num_blowers];) {
        Value b = Item(self[g_VAR_blowers], i);
        b[g_VAR_posx] += (b[g_VAR_velx] - camvelx * self[g_VAR_param_blower_camvec_scale]) * dt;
        b[g_VAR_rot] += b[g_VAR_rotspeed] * dt;
        const bool out = (b[g_VAR_velx] < 0 && b[g_VAR_posx] + b[g_VAR_size] < minx) ||
                         (b[g_VAR_velx] > 0 && b[g_VAR_posx] - b[g_VAR_size] > maxx) ||
                         b[g_VAR_posy] + b[g_VAR_size] < miny || b[g_VAR_posy] - b[g_VAR_size] > maxy;
        if (out && self[g_VAR_num_blowers] > nb) {
            SetItem(self[g_VAR_blowers], i, Item(self[g_VAR_blowers], self[g_VAR_num_blowers] - 1));
            self[g_VAR_num_blowers] -= 1;
            continue;
        }
        if (out)
            SetItem(self[g_VAR_blowers], i, Invoke(SelfValue(), g_VAR_spawn_blower, minx, maxx, miny, maxy));
        ++i;
    }
    Line(900);  // for (var i = 0; i < num_blowers; i++) { b.vecx = sin(b.rot) * b.force; b.vecy = cos(b.rot)
                // * b.force; }
    for (Value i = 0; i < self[g_VAR_num_blowers]; ++i) {
        Value b = Item(self[g_VAR_blowers], i);
        b[g_VAR_vecx] = Call(f_sin, b[g_VAR_rot]) * b[g_VAR_force];
        b[g_VAR_vecy] = Call(f_cos, b[g_VAR_rot]) * b[g_VAR_force];
    }
    Line(906);  // grid fill: the wind plus every blower's push, weighted by distance
    Value grid = self[g_VAR_force_grid];
    for (Value j = self[g_VAR_force_grid_sizey] - 1; j >= 0; --j) {
        Value row = (j + self[g_VAR_force_grid_offsety]) % self[g_VAR_force_grid_sizey];
        Value nodey = top + j * cellh;
        for (Value k = 0; k < self[g_VAR_force_grid_sizex]; ++k) {
            Value column = (k + self[g_VAR_force_grid_offsetx]) % self[g_VAR_force_grid_sizex];
            Value nodex = left + k * cellw;
            Value fx = self[g_VAR_param_wind_vector_x], fy = self[g_VAR_param_wind_vector_y];
            for (Value n = 0; n < self[g_VAR_num_blowers]; ++n) {
                Value b = Item(self[g_VAR_blowers], n);
                Value dx = b[g_VAR_posx] - nodex, dy = b[g_VAR_posy] - nodey;
                Value d2 = dx * dx + dy * dy;
                if (d2 < b[g_VAR_size] * b[g_VAR_size]) {
                    Value weight = 1 - Call(f_sqrt, d2) / b[g_VAR_size];
                    fx += b[g_VAR_vecx] * weight;
                    fy += b[g_VAR_vecy] * weight;
                }
            }
            Value at = (row * self[g_VAR_force_grid_sizex] + column) * 2;
            SetItem(grid, at, fx);
            SetItem(grid, at + 1, fy);
        }
    }
    Line(932);  // trail_min_segment_length_sq = ...; sprwidth = ...; sprheight = ...;
    self[g_VAR_trail_min_segment_length_sq] =
        self[g_VAR_param_trail_min_segment_length] * self[g_VAR_param_trail_min_segment_length];
    self[g_VAR_sprwidth] = Call(f_sprite_get_width, self[g_VAR_param_sprite]);
    self[g_VAR_sprheight] = Call(f_sprite_get_height, self[g_VAR_param_sprite]);
    Line(936);  // var m = max(param_particle_mass_min, param_particle_mass_max); particle_scale_compensation
                // = m != 0 ? 1 / m : 1;
    Value m = Call(f_max, self[g_VAR_param_particle_mass_min], self[g_VAR_param_particle_mass_max]);
    self[g_VAR_particle_scale_compensation] = m != 0 ? 1 / m : Value(1);
    Line(938);  // var e = max(sprwidth, sprheight) * max(param_particle_start_sprite_scale,
                // param_particle_end_sprite_scale);
    Value e = Call(f_max, self[g_VAR_sprwidth], self[g_VAR_sprheight]) *
              Call(f_max, self[g_VAR_param_particle_start_sprite_scale],
                   self[g_VAR_param_particle_end_sprite_scale]);
    Line(940);  // var p = max(0.001, param_particle_spawn_border_prop), bx = (maxx - minx) * p, by = (maxy -
                // miny) * p;
    Value p = Call(f_max, 0.001, self[g_VAR_param_particle_spawn_border_prop]);
    Value bx = (maxx - minx) * p, by = (maxy - miny) * p;
    Line(942);  // the spawn box's edges
    Value x0 = minx - bx - e, x1 = minx - e, x2 = maxx + e, x3 = maxx + bx + e;
    Value y0 = miny - by - e, y1 = miny - e, y2 = maxy + e, y3 = maxy + by + e;
    Line(946);  // the eight spawn regions, then their weights
    Value xlo = Value::Array({x0, x1, x2, x0, x2, x0, x1, x2});
    Value xhi = Value::Array({x1, x2, x3, x1, x3, x1, x2, x3});
    Value ylo = Value::Array({y0, y0, y0, y1, y1, y2, y2, y2});
    Value yhi = Value::Array({y1, y1, y1, y2, y2, y3, y3, y3});
    Value weights = Call(f_array_create, 8);
    Value total = 0;
    for (int32_t i = 0; i < 8; ++i) {
        weights[i] = (xhi[i] - xlo[i]) * (yhi[i] - ylo[i]);
        total += weights[i];
    }
    for (int32_t i = 0; i < 8; ++i) weights[i] = weights[i] / total;
    Line(960);  // do { ... a particle pass ... frame += 1; } until (frame > param_warmup_frames);
    do {
        Line(962);  // update_trails();
        Invoke(SelfValue(), g_VAR_update_trails);
        Line(964);  // the spawn mode of this pass
        SpawnArguments spawn;
        const bool startSpawn = self[g_VAR_frame] == 0 && self[g_VAR_param_particle_spawn_all_at_start] != 0;
        if (startSpawn)
            spawn = {x0, x3, y0, y3, 0, cx, cy, camvelx, camvely, speed, true};
        else
            spawn = {xlo, xhi, ylo, yhi, weights, cx, cy, camvelx, camvely, speed, false};
        Line(972);  // var np = floor(param_num_particles); if (num_particles < np) { ... top-up ... }
        Value np = Call(f_floor, self[g_VAR_param_num_particles]);
        if (self[g_VAR_num_particles] < np) {
            Value target = np;
            if (self[g_VAR_param_particle_spawn_time] > 0 && !startSpawn) {
                self[g_VAR_time_since_last_particle] += dt;
                Value interval = self[g_VAR_param_particle_spawn_time] / 1000;
                target = Call(f_min, np,
                              self[g_VAR_num_particles] +
                                  Call(f_floor, self[g_VAR_time_since_last_particle] / interval));
                self[g_VAR_time_since_last_particle] = self[g_VAR_time_since_last_particle] % interval;
            }
            if (Call(f_array_length, self[g_VAR_particles]) < target)
                Call(f_array_resize, self[g_VAR_particles], target);
            for (Value i = self[g_VAR_num_particles]; i < target; ++i)
                SetItem(self[g_VAR_particles], i, spawn.Make());
            self[g_VAR_num_particles] = target;
        }
        Line(990);  // var k = air_density * param_dragcoeff * 0.5, skip = floor(param_particle_update_skip +
                    // 1);
        Value drag = self[g_VAR_air_density] * self[g_VAR_param_dragcoeff] * 0.5;
        Value skip = Call(f_floor, self[g_VAR_param_particle_update_skip] + 1);
        Line(993);  // var i = 0; while (i < num_particles) { ... }
        for (Value i = 0; i < self[g_VAR_num_particles];) {
            Value q = Item(self[g_VAR_particles], i);
            bool dead = q[g_VAR_spawnframe] + q[g_VAR_lifetime] <= self[g_VAR_frame];
            if (!dead && (self[g_VAR_frame] + i) % skip != 0) {
                Line(998);  // coasting: move on the last velocity, feed the trail, turn
                q[g_VAR_lastposx] = q[g_VAR_posx];
                q[g_VAR_lastposy] = q[g_VAR_posy];
                q[g_VAR_posx] += q[g_VAR_velx] * dt;
                q[g_VAR_posy] += q[g_VAR_vely] * dt;
                if (!Value(q[g_VAR_trail]).IsUndefined())
                    Invoke(SelfValue(), g_VAR_add_trail_segment, q[g_VAR_trail], q[g_VAR_posx],
                           q[g_VAR_posy]);
                q[g_VAR_rot] += q[g_VAR_rotspeed] * dt;
                ++i;
                continue;
            }
            if (!dead) {
                Line(1010);  // full update: the grid's force at the particle, gravity, drag
                Value u = (q[g_VAR_posx] - left) / cellw, v = (q[g_VAR_posy] - top) / cellh;
                Value c = Call(f_floor, u), r = Call(f_floor, v);
                Value fu = u - c, fv = v - r;
                const Value sizex = self[g_VAR_force_grid_sizex], sizey = self[g_VAR_force_grid_sizey];
                c = (c + self[g_VAR_force_grid_offsetx]) % sizex;
                if (c < 0) c += sizex;
                r = (r + self[g_VAR_force_grid_offsety]) % sizey;
                if (r < 0) r += sizey;
                Value c1 = (c + 1) % sizex;
                Value r0 = r * sizex, r1 = ((r + 1) % sizey) * sizex;
                const Value g = self[g_VAR_force_grid];
                Value f[2];
                for (int32_t a = 0; a < 2; ++a) {
                    Value f00 = Item(g, 2 * (r0 + c) + a), f10 = Item(g, 2 * (r0 + c1) + a);
                    Value f01 = Item(g, 2 * (r1 + c) + a), f11 = Item(g, 2 * (r1 + c1) + a);
                    Value topF = f00 + (f10 - f00) * fu, bottomF = f01 + (f11 - f01) * fu;
                    f[a] = topF + (bottomF - topF) * fv;
                }
                Value mass = q[g_VAR_mass];
                Value vx = q[g_VAR_velx], vy = q[g_VAR_vely];
                vx += f[0] / mass * dt;
                vy += f[1] / mass * dt;
                vy += self[g_VAR_param_grav_accel] * dt;
                Value dragx = drag * q[g_VAR_mass] * vx * vx, dragy = drag * q[g_VAR_mass] * vy * vy;
                if (vx > 0) dragx = 0 - dragx;
                if (vy > 0) dragy = 0 - dragy;
                vx += dragx / mass * dt;
                vy += dragy / mass * dt;
                q[g_VAR_velx] = vx;
                q[g_VAR_vely] = vy;
                q[g_VAR_lastposx] = q[g_VAR_posx];
                q[g_VAR_lastposy] = q[g_VAR_posy];
                q[g_VAR_posx] += vx * dt;
                q[g_VAR_posy] += vy * dt;
                Line(1045);  // has it left the views, against its motion relative to the camera?
                Value rx = vx - camvelx, ry = vy - camvely;
                dead = (rx < 0 && q[g_VAR_posx] + e < minx) || (rx > 0 && q[g_VAR_posx] - e > maxx) ||
                       (ry < 0 && q[g_VAR_posy] + e < miny) || (ry > 0 && q[g_VAR_posy] - e > maxy);
            }
            Line(1052);  // retire, respawn, or feed the trail
            if (dead && self[g_VAR_num_particles] > np) {
                SetItem(self[g_VAR_particles], i, Item(self[g_VAR_particles], self[g_VAR_num_particles] - 1));
                self[g_VAR_num_particles] -= 1;
                continue;
            }
            if (dead) {
                SetItem(self[g_VAR_particles], i, spawn.Make());
            } else {
                if (!Value(q[g_VAR_trail]).IsUndefined())
                    Invoke(SelfValue(), g_VAR_add_trail_segment, q[g_VAR_trail], q[g_VAR_posx],
                           q[g_VAR_posy]);
                q[g_VAR_rot] += q[g_VAR_rotspeed] * dt;
            }
            ++i;
        }
        Line(1070);  // frame += 1;
        self[g_VAR_frame] += 1;
    } while (!(self[g_VAR_frame] > self[g_VAR_param_warmup_frames]));
    return Return(result, Value());
}

}  // namespace effects
