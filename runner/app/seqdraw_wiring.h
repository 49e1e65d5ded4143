// The sequence element drawing's place in start-up: how it reads the world's sequence elements and
// reaches sprites and particle systems.
#pragma once

void SequenceDraw_Install();
