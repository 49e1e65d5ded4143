// Bitmap glyphs, sprites and surfaces in text: the texture times the colour the vertex stage made
// (effects, blend, reveal and blink are all in it).
#version 450 core
layout(binding = 0) uniform sampler2D zv_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
void main() {
  o_colour = texture(zv_BaseTexture, v_uv) * v_colour;
}
