// The string and file digest built-ins: md5_* and sha1_*.
#pragma once

void Hash_RegisterBuiltins();
