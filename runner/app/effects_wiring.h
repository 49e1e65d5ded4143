// The layer effects' place in start-up: their reach into the world's rooms and layers and the
// sprites, the FEDS reader, the run's effect hooks, and shutdown.
#pragma once

void Effects_Install();
void Effects_Shutdown();
