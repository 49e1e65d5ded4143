// Texture times vertex colour: the built-in textured draws with neither alpha test nor fog, and the
// text library's standard program (bitmap glyphs, sprites and surfaces in text, whose colour the
// text vertex stage has already made). No discard and no branch, so a software rasteriser can take
// its fast path for plain copies and sprites. One text for both, so the device builds the stage once.
// The inputs are placed by location: a vertex stage may write more (the built-in ones add the fog
// factor) and the separately built stages still meet.
#version 450 core
layout(location = 0) in vec4 v_colour;
layout(location = 1) in vec2 v_uv;
layout(location = 0) out vec4 o_colour;
layout(binding = 0) uniform sampler2D zv_BaseTexture;
void main() { o_colour = texture(zv_BaseTexture, v_uv) * v_colour; }
