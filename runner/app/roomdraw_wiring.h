// The room drawing's place in start-up: how it reads the current room's layers and elements and
// reaches the sprite drawers.
#pragma once

void RoomDraw_Install();
