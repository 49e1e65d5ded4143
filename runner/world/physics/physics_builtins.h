// The physics_* built-in functions, registered as the physics group.
#pragma once

void Physics_RegisterBuiltins();

// The physics_particle_* built-ins (physics_particles_builtins.cpp), registered with the group.
void Physics_RegisterParticleBuiltins();
