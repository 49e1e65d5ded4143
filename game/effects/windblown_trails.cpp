// The windblown particles' trails: a ring of ribbon segments per trail, fed with its particle's
// positions, trimmed as its segments age, and drawn as coloured triangle strips or lists.
#include "game/effects/effects.h"

using namespace zv;

namespace {

constexpr int32_t pr_trianglelist = 4, pr_trianglestrip = 5;

// The trail record, as its struct literal builds it.
Value NewTrail(const Value& lifetime, const Value& segments, const Value& halfwidth) {
    Script script(
        "zvl_Script____struct___54@anon@10401@_effect_windblown_particles@_effect_windblown_particles_script",
        CurrentSelf(), CurrentOther());
    Value record = Value::Struct();
    record[g_VAR_tail_segment] = 0;
    record[g_VAR_head_segment] = 0;
    record[g_VAR_lifetime] = lifetime;
    record[g_VAR_total_num_segs] = segments;
    record[g_VAR_halfwidth] = halfwidth;
    record[g_VAR_num_segs] = 0;
    return record;
}

// Writes slot s of a trail's ring: its point, frame stamp and both edge points.
void WriteSegment(Value& trail, const Value& s, const Value& x, const Value& y, const Value& frame,
                  const Value& x1, const Value& y1, const Value& x2, const Value& y2) {
    const int32_t i = s.Int();
    for (auto [member, value] : {std::pair{&g_VAR_posx, &x},
                                 {&g_VAR_posy, &y},
                                 {&g_VAR_frame, &frame},
                                 {&g_VAR_pt1_posx, &x1},
                                 {&g_VAR_pt1_posy, &y1},
                                 {&g_VAR_pt2_posx, &x2},
                                 {&g_VAR_pt2_posy, &y2}}) {
        Value array = trail[*member];
        array[i] = *value;
    }
}

// Element i of a record's array member.
Value At(const Value& record, const CompiledNameEntry& member, const Value& i) {
    const Value array = record[member];
    return array[i.Int()];
}

// The colour and alpha of a segment of trail t at age fraction a, from the trail's ramp.
void RampLookup(const Value& t, const Value& a, Value* colour, Value* alpha) {
    const Value dist = self[g_VAR_trail_col_dist];
    const Value pos = self[g_VAR_trail_col_pos];
    Value u = a - dist[0];
    int32_t k = 0;
    while (u > 0 && k < 2) {
        k += 1;
        u = u - dist[k];
    }
    const Value d = dist[k];
    Value f = 0;
    if (d > 0) f = (a - pos[k]) / d;
    const Value cols = t[g_VAR_cols], alphas = t[g_VAR_alphas];
    *colour = Call(f_merge_colour, cols[k], cols[k + 1], f);
    *alpha = Call(f_lerp, alphas[k], alphas[k + 1], f) * t[g_VAR_alphascale];
}

// Removes trail i from the pool: the last live trail takes its place.
void RemoveTrail(const Value& i) {
    Value trails = self[g_VAR_trails];
    trails[i.Int()] = trails[(self[g_VAR_num_trails] - 1).Int()];
    self[g_VAR_num_trails] -= 1;
}

}  // namespace

namespace effects {

ZV_EFFECT_METHOD(Windblown_spawn_trail) {
    Script script(ZV_WINDBLOWN_ANON(10401), inSelf, inOther);
    Value lifetime = Argument(argc, args, 0), width = Argument(argc, args, 1);
    Line(285);  // if (array_length(trails) <= num_trails) array_resize(trails, num_trails + 1);
    if (Call(f_array_length, self[g_VAR_trails]) <= self[g_VAR_num_trails])
        Call(f_array_resize, self[g_VAR_trails], self[g_VAR_num_trails] + 1);
    Line(287);  // var L = lifetime * game_get_speed(gamespeed_fps);
    Value frames = lifetime * Call(f_game_get_speed, 0);
    Line(288);  // var N = ceil(L) + 1;
    Value n = Call(f_ceil, frames) + 1;
    Line(289);  // var trail = { tail_segment: 0, ..., halfwidth: random_range(...) * width * 0.5, num_segs: 0
                // };
    Value halfwidth =
        Call(f_random_range, self[g_VAR_param_trail_thickness_min], self[g_VAR_param_trail_thickness_max]) *
        width * 0.5;
    Value trail = NewTrail(frames, n, halfwidth);
    Line(297);  // trail.posx = array_create(N); ... trail.frame = array_create(N);
    for (const CompiledNameEntry* m : {&g_VAR_posx, &g_VAR_posy, &g_VAR_pt1_posx, &g_VAR_pt1_posy,
                                       &g_VAR_pt2_posx, &g_VAR_pt2_posy, &g_VAR_frame})
        trail[*m] = Call(f_array_create, Call(f_max, n, 0));
    Line(304);  // trail.alphascale = 1;
    trail[g_VAR_alphascale] = 1;
    Line(305);  // var t = random_range(0, 1);
    Value t = Call(f_random_range, 0, 1);
    Line(306);  // trail.cols = array_create(4); trail.alphas = array_create(4);
    trail[g_VAR_cols] = Call(f_array_create, 4);
    trail[g_VAR_alphas] = Call(f_array_create, 4);
    Line(
        308);  // for (var i = 0; i < 4; i++) trail.cols[i] = merge_colour(trail_col[i], trail_col_alt[i], t);
    const Value col = self[g_VAR_trail_col], colAlt = self[g_VAR_trail_col_alt];
    Value cols = trail[g_VAR_cols];
    for (int32_t i = 0; i < 4; ++i) cols[i] = Call(f_merge_colour, col[i], colAlt[i], t);
    Line(310);  // for (var i = 0; i < 4; i++) trail.alphas[i] = lerp(trail_alpha[i], trail_alpha_alt[i], t);
    const Value alpha = self[g_VAR_trail_alpha], alphaAlt = self[g_VAR_trail_alpha_alt];
    Value alphas = trail[g_VAR_alphas];
    for (int32_t i = 0; i < 4; ++i) alphas[i] = Call(f_lerp, alpha[i], alphaAlt[i], t);
    Line(312);  // trails[num_trails] = trail; num_trails += 1;
    Value trails = self[g_VAR_trails];
    trails[self[g_VAR_num_trails].Int()] = trail;
    self[g_VAR_num_trails] += 1;
    Line(314);  // return trail;
    return Return(result, trail);
}

ZV_EFFECT_METHOD(Windblown_add_trail_segment) {
    Script script(ZV_WINDBLOWN_ANON(12295), inSelf, inOther);
    Value trail = Argument(argc, args, 0), x = Argument(argc, args, 1), y = Argument(argc, args, 2);
    Line(334);  // var T = trail.total_num_segs;
    Value T = trail[g_VAR_total_num_segs];
    Line(335);  // if (T < 2) { show_debug_message("Trail has less than two segments and is unusable."); exit;
                // }
    if (T < 2) {
        Call(f_show_debug_message, "Trail has less than two segments and is unusable."_k);
        return Return(result, Value());
    }
    const Value frame = self[g_VAR_frame];
    Line(340);  // if (trail.num_segs == 0) { ... first two segments ...; exit; }
    if (trail[g_VAR_num_segs] == 0) {
        Value h = trail[g_VAR_head_segment];
        WriteSegment(trail, h % T, x, y, frame, 0, 0, 0, 0);
        WriteSegment(trail, (h + 1) % T, x, y, frame, 0, 0, 0, 0);
        trail[g_VAR_head_segment] = (h + 2) % T;
        trail[g_VAR_num_segs] = 2;
        return Return(result, Value());
    }
    Line(362);  // var n = (trail.head_segment + T - 1) mod T;
    Value n = (trail[g_VAR_head_segment] + T - 1) % T;
    Line(363);  // trail.posx[n] = x; trail.posy[n] = y; trail.frame[n] = frame;
    {
        Value px = trail[g_VAR_posx], py = trail[g_VAR_posy], pf = trail[g_VAR_frame];
        px[n.Int()] = x;
        py[n.Int()] = y;
        pf[n.Int()] = frame;
    }
    Line(366);  // var p = (n + T - 1) mod T;
    Value p = (n + T - 1) % T;
    Line(367);  // var dx = x - trail.posx[p], dy = y - trail.posy[p], d2 = dx * dx + dy * dy;
    Value dx = x - At(trail, g_VAR_posx, p);
    Value dy = y - At(trail, g_VAR_posy, p);
    Value d2 = dx * dx + dy * dy;
    Value nx = trail[g_VAR_halfwidth], ny = 0;
    Line(370);  // if (d2 > 0) { var d = sqrt(d2); nx = -(dy / d) * trail.halfwidth; ny = (dx / d) *
                // trail.halfwidth; }
    if (d2 > 0) {
        Value d = Call(f_sqrt, d2);
        nx = 0 - (dy / d) * trail[g_VAR_halfwidth];
        ny = (dx / d) * trail[g_VAR_halfwidth];
    }
    Line(377);  // trail.pt1_posx[n] = x - nx; ... trail.pt2_posy[n] = y + ny;
    WriteSegment(trail, n, x, y, frame, x - nx, y - ny, x + nx, y + ny);
    Line(381);  // if (trail.num_segs == 2) { ... segment p takes the same normal ... }
    if (trail[g_VAR_num_segs] == 2) {
        const Value px = At(trail, g_VAR_posx, p), py = At(trail, g_VAR_posy, p);
        WriteSegment(trail, p, px, py, At(trail, g_VAR_frame, p), px - nx, py - ny, px + nx, py + ny);
    }
    Line(388);  // if (d2 >= trail_min_segment_length_sq) { ... commit a new segment ... }
    if (d2 >= self[g_VAR_trail_min_segment_length_sq]) {
        Value h = trail[g_VAR_head_segment];
        WriteSegment(trail, h, x, y, frame, x - nx, y - ny, x + nx, y + ny);
        trail[g_VAR_head_segment] = (h + 1) % T;
        if (trail[g_VAR_head_segment] == trail[g_VAR_tail_segment])
            trail[g_VAR_tail_segment] = (trail[g_VAR_tail_segment] + 1) % T;
        trail[g_VAR_num_segs] += 1;
    }
    return Return(result, Value());
}

ZV_EFFECT_METHOD(Windblown_update_trails) {
    Script script(ZV_WINDBLOWN_ANON(15916), inSelf, inOther);
    (void)argc, (void)args;
    Line(453);  // var i = 0; while (i < num_trails) { ... }
    Value i = 0;
    while (i < self[g_VAR_num_trails]) {
        Line(455);  // var T = trails[i], C = frame - T.lifetime, N = T.total_num_segs, t = T.tail_segment;
        Value T = At(SelfValue(), g_VAR_trails, i);
        Value C = self[g_VAR_frame] - T[g_VAR_lifetime];
        Value N = T[g_VAR_total_num_segs];
        Value t = T[g_VAR_tail_segment];
        Line(459);  // if (T.head_segment == t) { remove; continue; }
        if (T[g_VAR_head_segment] == t) {
            RemoveTrail(i);
            continue;
        }
        Line(464);  // var n = (t + 1) mod N; while (n != T.head_segment && T.frame[n] < C) { t = n; n = (n +
                    // 1) mod N; T.num_segs -= 1; }
        Value n = (t + 1) % N;
        while (n != T[g_VAR_head_segment] && At(T, g_VAR_frame, n) < C) {
            t = n;
            n = (n + 1) % N;
            T[g_VAR_num_segs] -= 1;
        }
        Line(471);  // var m = (T.head_segment + (N - 1)) mod N;
        Value m = (T[g_VAR_head_segment] + (N - 1)) % N;
        Line(472);  // if (T.frame[m] < C) { remove; continue; }
        if (At(T, g_VAR_frame, m) < C) {
            RemoveTrail(i);
            continue;
        }
        Line(477);  // T.tail_segment = t; i += 1;
        T[g_VAR_tail_segment] = t;
        i += 1;
    }
    return Return(result, Value());
}

ZV_EFFECT_METHOD(Windblown_draw_trails) {
    Script script(ZV_WINDBLOWN_ANON(17208), inSelf, inOther);
    (void)argc, (void)args;
    Line(499);  // gpu_set_blendmode_ext(param_trail_src_blend, param_trail_dest_blend);
    Call(f_gpu_set_blendmode_ext, self[g_VAR_param_trail_src_blend], self[g_VAR_param_trail_dest_blend]);
    Line(500);  // for (var i = 0; i < num_trails; i++)
    for (Value i = 0; i < self[g_VAR_num_trails]; ++i) {
        Line(502);  // var T = trails[i]; if (T.num_segs < 2) continue;
        Value T = At(SelfValue(), g_VAR_trails, i);
        if (T[g_VAR_num_segs] < 2) continue;
        const Value N = T[g_VAR_total_num_segs], head = T[g_VAR_head_segment];
        // Each live segment's edge points, colour and alpha, oldest first.
        auto segment = [&](const Value& s, Value* colour, Value* alpha) {
            Value age = Call(f_clamp, (self[g_VAR_frame] - At(T, g_VAR_frame, s)) / T[g_VAR_lifetime], 0, 1);
            RampLookup(T, age, colour, alpha);
        };
        Line(505);  // if (!trails_use_trilists) { draw_primitive_begin(pr_trianglestrip); ... }
        if (!static_cast<bool>(self[g_VAR_trails_use_trilists].Get())) {
            Call(f_draw_primitive_begin, pr_trianglestrip);
            for (Value s = T[g_VAR_tail_segment]; s != head; s = (s + 1) % N) {
                Line(510);  // draw_vertex_colour(T.pt1_posx[s], T.pt1_posy[s], col, alpha);
                            // draw_vertex_colour(T.pt2_posx[s], ...);
                Value colour, alpha;
                segment(s, &colour, &alpha);
                Call(f_draw_vertex_colour, At(T, g_VAR_pt1_posx, s), At(T, g_VAR_pt1_posy, s), colour, alpha);
                Call(f_draw_vertex_colour, At(T, g_VAR_pt2_posx, s), At(T, g_VAR_pt2_posy, s), colour, alpha);
            }
            Line(515);  // draw_primitive_end();
            Call(f_draw_primitive_end);
            continue;
        }
        Line(520);  // draw_primitive_begin(pr_trianglelist); ... two triangles per pair of segments ...
        Call(f_draw_primitive_begin, pr_trianglelist);
        Value p = T[g_VAR_tail_segment];
        Value pColour, pAlpha;
        segment(p, &pColour, &pAlpha);
        for (Value q = (p + 1) % N; q != head; q = (q + 1) % N) {
            Line(530);  // the six vertices of P and Q
            Value qColour, qAlpha;
            segment(q, &qColour, &qAlpha);
            Call(f_draw_vertex_colour, At(T, g_VAR_pt1_posx, p), At(T, g_VAR_pt1_posy, p), pColour, pAlpha);
            Call(f_draw_vertex_colour, At(T, g_VAR_pt2_posx, p), At(T, g_VAR_pt2_posy, p), pColour, pAlpha);
            Call(f_draw_vertex_colour, At(T, g_VAR_pt1_posx, q), At(T, g_VAR_pt1_posy, q), qColour, qAlpha);
            Call(f_draw_vertex_colour, At(T, g_VAR_pt1_posx, q), At(T, g_VAR_pt1_posy, q), qColour, qAlpha);
            Call(f_draw_vertex_colour, At(T, g_VAR_pt2_posx, p), At(T, g_VAR_pt2_posy, p), pColour, pAlpha);
            Call(f_draw_vertex_colour, At(T, g_VAR_pt2_posx, q), At(T, g_VAR_pt2_posy, q), qColour, qAlpha);
            p = q;
            pColour = qColour;
            pAlpha = qAlpha;
        }
        Line(545);  // draw_primitive_end();
        Call(f_draw_primitive_end);
    }
    return Return(result, Value());
}

}  // namespace effects
