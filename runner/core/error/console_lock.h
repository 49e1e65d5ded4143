// The lock of console output: held while a line goes to the listeners, the files and standard
// output, so that lines written on several threads reach each listener one at a time. Whoever reads
// what a listener gathered takes it too.
#pragma once

#include <mutex>

std::recursive_mutex& Console_OutputLock();
