// Texture times vertex colour, for draws with neither alpha test nor fog: no discard and no branch,
// so a software rasteriser can take its fast path for plain copies and sprites. The inputs are the
// vertex shader's outputs as they stand, so the separately built stages still meet.
#version 450 core
in vec4 v_colour;
in vec2 v_uv;
in float v_fog;
layout(location = 0) out vec4 o_colour;
layout(binding = 0) uniform sampler2D tex0;
void main() { o_colour = texture(tex0, v_uv) * v_colour; }
