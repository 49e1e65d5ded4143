// Start-up wiring of the texture groups, their load manager, backgrounds and tilesets: readers,
// the world's tileset providers, tile drawing, handle checks and the frame's texture work.
#pragma once

void InstallTextureServices();

// Before a data file's walk: the backgrounds and groups of an earlier file go (they point into its image).
void Texture_ForgetGameData();
// The texture-group built-ins, with the sprites' existence check they need.
void Texture_RegisterGroupBuiltins();
