// The services the physics world's particles use from higher areas: sprite frames and the batcher
// for drawing, buffers for data export, lists for region polygons.
#pragma once

void PhysicsParticles_InstallHooks();
