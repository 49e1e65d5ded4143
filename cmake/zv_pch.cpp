// Builds the precompiled standard headers the project's targets share (cmake/zv_pch.cmake); the
// program itself does nothing.
int main() { return 0; }
