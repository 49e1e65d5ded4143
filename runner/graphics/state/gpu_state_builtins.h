// The script built-ins over the GPU state: render and sampler states, blending, fog, depth, culling,
// scissor, the state stack and map, and the batch and texture flushes.
#pragma once

// draw_texture_flush and draw_flush, registered among the matrix built-ins.
void GpuState_RegisterFlushBuiltins();
// The gpu_* built-ins.
void GpuState_RegisterBuiltins();
