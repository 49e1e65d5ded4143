// Start-up wiring of the texture groups, their load manager, backgrounds and tilesets: readers,
// the world's tileset providers, tile drawing, handle checks and the frame's texture work.
#pragma once

void InstallTextureServices();
