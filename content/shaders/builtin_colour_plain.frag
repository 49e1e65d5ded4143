// Vertex colour, for draws with neither alpha test nor fog. The inputs are the built-in vertex
// stages' outputs, placed by location, so the separately built stages still meet.
#version 450 core
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 2) in float v_fog;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = v_colour; }
