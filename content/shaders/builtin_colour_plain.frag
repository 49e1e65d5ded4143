// Vertex colour, for draws with neither alpha test nor fog. The inputs are the vertex shader's
// outputs as they stand, so the separately built stages still meet.
#version 450 core
in vec4 v_colour;
in vec2 v_uv;
in float v_fog;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = v_colour; }
