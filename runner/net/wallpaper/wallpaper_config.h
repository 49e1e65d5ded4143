// The live-wallpaper configuration definition: an array of structs, each a property (name, value) or
// a section (name, children), turned into a struct of default values with one nested struct per
// section.
#pragma once

class KKObjectBase;
struct RValue;

// False after the runtime error of the first element that is not understood; members added before it
// stay. A missing array is accepted.
bool WallpaperConfig_ReadDefinition(KKObjectBase* target, const RValue* definition);
// A new empty plain struct held by out.
KKObjectBase* WallpaperConfig_NewStruct(RValue* out);
