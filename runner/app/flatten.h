// Flattened file names: a file whose name holds "@" stands for a file in a folder ("a@b.txt" is
// "a/b.txt"). At entry every such file of the working folder is moved to the name it stands for.
#pragma once

#include <string>

// The path a flattened name stands for ("a@b@c.txt" -> "a/b/c.txt"); "" when the name holds no "@"
// or would leave the folder (an empty, "." or ".." part).
std::string Flatten_RestoredName(const std::string& name);
// Repairs every flattened file of the folder (folders are made as needed; existing targets are never
// replaced). Answers how many files were moved.
int Flatten_RepairFolder(const std::string& folder);
