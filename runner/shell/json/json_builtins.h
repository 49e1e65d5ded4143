// The JSON built-ins: json_stringify, json_parse, json_encode and json_decode.
#pragma once

// Registers the JSON built-ins; start-up calls it with the file built-ins.
void Json_RegisterBuiltins();
