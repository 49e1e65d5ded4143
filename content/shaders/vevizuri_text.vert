// The text library's text vertex (44 bytes): position with the glyph's animation value as z, normal
// (centre offset x, sprite animation word, effect flags), packed colour, texture coordinate, and a
// custom pair (glyph scale, centre offset y). z carries data, not depth, so the quad is placed flat.
// Every movement and every colour effect is worked out here, per corner; the pixel stages only
// sample. docs/text-shaders.md describes the uniforms and the animation parameters.
#version 450 core
layout(std140, binding = 3) uniform VertexGlobals { mat4 zv_Matrices[5]; };
layout(std140, binding = 4) uniform VevizuriText {
  float u_fTime;
  vec4 u_vColourBlend;
  float u_fBlinkState;
  vec4 u_vGradient;
  vec2 u_vSkew;
  vec4 u_vFlash;
  vec2 u_vRegionActive;
  vec4 u_vRegionColour;
  float u_aDataFields[21];
  float u_aBezier[6];
  int u_iTypewriterUseLines;
  int u_iTypewriterMethod;
  int u_iTypewriterCharMax;
  float u_fTypewriterWindowArray[6];
  float u_fTypewriterSmoothness;
  vec2 u_vTypewriterStartPos;
  vec2 u_vTypewriterStartScale;
  float u_fTypewriterStartRotation;
  float u_fTypewriterAlphaDuration;
};
in vec3 in_POSITION0;
in vec3 in_NORMAL0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
in vec2 in_COLOR1;
layout(location = 0) out vec4 v_colour;
layout(location = 1) out vec2 v_uv;

const float kPi = 3.14159265358979;

// Effect bits of the normal's third component.
const int kAnimatedSprite = 0, kWave = 1, kShake = 2, kRainbow = 3, kWobble = 4, kPulse = 5, kWheel = 6,
          kCycle = 7, kJitter = 8, kBlink = 9, kSlant = 10;

float P(int i) { return u_aDataFields[i]; }

bool Has(int flags, int bit) { return (flags & (1 << bit)) != 0; }

// A repeatable pseudo-random number in [0, 1) for a glyph and a time step.
float Hash(float a, float b) { return fract(sin(a * 12.9898 + b * 78.233) * 43758.5453); }

vec3 Hue(float h) { return clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0); }

vec2 Rotate(vec2 p, float radians) {
  float c = cos(radians), s = sin(radians);
  return vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

// How far the reveal has shown this glyph, 0 to 1 (1 when no reveal is in force).
float Visibility(float index, float line) {
  if (u_iTypewriterMethod <= 0) return 1.0;
  float i = u_iTypewriterUseLines != 0 ? line : index;
  if (u_iTypewriterCharMax > 0) i = float(u_iTypewriterCharMax) - 1.0 - i;
  float shown = 0.0;
  for (int w = 0; w < 3; ++w) {
    float head = u_fTypewriterWindowArray[2 * w], tail = u_fTypewriterWindowArray[2 * w + 1];
    float band = max(min(u_fTypewriterSmoothness, head - tail), 1.0);
    shown = max(shown, clamp((head - i) / band, 0.0, 1.0));
  }
  return u_iTypewriterMethod > 15 ? 1.0 - shown : shown;
}

// The ease curves by code (1 to 15); hiding sends the code plus 15.
float Ease(int code, float v) {
  float u = 1.0 - v;
  switch (code) {
    case 2: return 1.0 - u * u;
    case 3: return 1.0 - u * u * u;
    case 4: return 1.0 - u * u * u * u;
    case 5: return v >= 1.0 ? 1.0 : 1.0 - exp2(-10.0 * v);
    case 6: return sin(v * kPi * 0.5);
    case 7: return sqrt(max(0.0, 1.0 - u * u));
    case 8: return 1.0 + 2.70158 * pow(v - 1.0, 3.0) + 1.70158 * pow(v - 1.0, 2.0);
    case 9: return v <= 0.0 ? 0.0 : v >= 1.0 ? 1.0 : exp2(-10.0 * v) * sin((v * 10.0 - 0.75) * 2.0 * kPi / 3.0) + 1.0;
    case 10: {
      const float n = 7.5625, d = 2.75;
      if (v < 1.0 / d) return n * v * v;
      if (v < 2.0 / d) { v -= 1.5 / d; return n * v * v + 0.75; }
      if (v < 2.5 / d) { v -= 2.25 / d; return n * v * v + 0.9375; }
      v -= 2.625 / d;
      return n * v * v + 0.984375;
    }
    case 11: return v * v;
    case 12: return v * v * v;
    case 13: return 0.5 - 0.5 * cos(kPi * v);
    case 14: return v > 0.0 ? 1.0 : 0.0;
    case 15: return smoothstep(0.0, 1.0, v);
    default: return v;
  }
}

// The colour of a [cycle]: its hues (bytes 1 to 255 round the wheel; none: the whole wheel) in turn.
vec3 Cycle(vec4 word, float index) {
  float hues[4] = float[4](word.r, word.g, word.b, word.a);
  int n = 0;
  for (int k = 0; k < 4; ++k) n += hues[k] > 0.5 / 255.0 ? 1 : 0;
  float travel = u_fTime * P(14) / 60.0;
  float hue;
  if (n == 0) {
    hue = fract(travel + index * 0.05);
  } else {
    float at = mod(travel, float(n));
    int k = int(floor(at));
    hue = mix(hues[k], hues[(k + 1) % n], fract(at));
  }
  return P(16) / 255.0 * mix(vec3(1.0), Hue(hue), P(15) / 255.0);
}

void main() {
  int flags = int(in_NORMAL0.z + 0.5);
  float index = floor(in_POSITION0.z / 1000.0 + 0.0001);
  float line = in_POSITION0.z - 1000.0 * index;
  vec2 offset = vec2(in_NORMAL0.x, in_COLOR1.y);  // corner + offset = the quad's centre
  vec2 local = -offset;                           // the corner about the centre
  vec2 centre = in_POSITION0.xy + offset;
  float time = u_fTime;

  // Animated in-line sprite: one quad per frame at one place; all but the current frame collapse.
  if (Has(flags, kAnimatedSprite)) {
    float word = in_NORMAL0.y;
    float speed = floor(word / 4096.0) / 1024.0;
    float count = floor(mod(word, 4096.0) / 64.0);
    float frame = mod(word, 64.0);
    if (count > 0.0 && abs(mod(frame, count) - mod(floor(time * speed), count)) > 0.5) local = vec2(0.0);
  }

  // Effects in the glyph's own frame.
  if (Has(flags, kSlant)) local.x -= P(20) * local.y;
  if (Has(flags, kPulse)) local *= 1.0 + P(9) * (0.5 + 0.5 * sin(P(10) * time + index));
  if (Has(flags, kJitter)) local *= mix(P(17), P(18), Hash(index, floor(time * P(19))));
  if (Has(flags, kWobble)) local = Rotate(local, radians(P(7)) * sin(P(8) * time + index));

  float shown = Visibility(index, line);
  int method = u_iTypewriterMethod > 15 ? u_iTypewriterMethod - 15 : u_iTypewriterMethod;
  float eased = u_iTypewriterMethod > 0 ? Ease(method, shown) : 1.0;
  if (u_iTypewriterMethod > 0) {
    local *= mix(u_vTypewriterStartScale, vec2(1.0), eased);
    local = Rotate(local, radians(u_fTypewriterStartRotation) * (1.0 - eased));
  }

  // On a curve: x is the curve parameter and y the glyph's height above the curve's normal.
  bool curve = false;
  for (int k = 0; k < 6; ++k) curve = curve || u_aBezier[k] != 0.0;
  if (curve) {
    vec2 p1 = vec2(u_aBezier[0], u_aBezier[1]), p2 = vec2(u_aBezier[2], u_aBezier[3]);
    vec2 p3 = vec2(u_aBezier[4], u_aBezier[5]);
    float t = in_POSITION0.x, u = 1.0 - t;
    vec2 point = 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
    vec2 tangent = 3.0 * u * u * p1 + 6.0 * u * t * (p2 - p1) + 3.0 * t * t * (p3 - p2);
    tangent = length(tangent) > 1e-6 ? normalize(tangent) : vec2(1.0, 0.0);
    centre = point + vec2(-tangent.y, tangent.x) * in_POSITION0.y;
    local = Rotate(local, atan(tangent.y, tangent.x));
  }

  // Effects that move the whole glyph.
  if (Has(flags, kWave) && P(1) != 0.0) centre.y += P(0) * sin(P(2) * time - 2.0 * kPi * centre.x / P(1));
  if (Has(flags, kShake)) {
    float step = floor(time * P(4));
    centre += P(3) * (vec2(Hash(index, step), Hash(index + 0.5, step)) * 2.0 - 1.0);
  }
  if (Has(flags, kWheel)) {
    float a = P(13) * time + index * P(12);
    centre += P(11) * vec2(cos(a), sin(a));
  }
  if (u_iTypewriterMethod > 0) centre += u_vTypewriterStartPos * (1.0 - eased);

  vec2 p = centre + local;
  p += u_vSkew * p.yx;
  gl_Position = vec4(p, 0.0, 1.0) * zv_Matrices[4];

  vec4 c = in_COLOR0;
  if (Has(flags, kCycle)) c = vec4(Cycle(in_COLOR0, index), 1.0);
  if (Has(flags, kRainbow)) c.rgb = mix(c.rgb, Hue(fract(P(6) * time + index * 0.05)), P(5));
  if (Has(flags, kBlink)) c.a *= u_fBlinkState;
  if (local.y > 0.0) c.rgb = mix(c.rgb, u_vGradient.rgb, u_vGradient.a);
  if (u_vRegionColour.a > 0.0 && index >= u_vRegionActive.x && index <= u_vRegionActive.y)
    c.rgb = mix(c.rgb, u_vRegionColour.rgb, u_vRegionColour.a);
  c.rgb = mix(c.rgb, u_vFlash.rgb, u_vFlash.a);
  c *= u_vColourBlend;
  if (u_iTypewriterMethod > 0)
    c.a *= u_fTypewriterAlphaDuration > 0.0 ? clamp(shown / u_fTypewriterAlphaDuration, 0.0, 1.0) : ceil(shown);
  v_colour = c;
  v_uv = in_TEXCOORD0;
}
