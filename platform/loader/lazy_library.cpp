#include "platform/loader/lazy_library.h"

#include <dlfcn.h>

#include <utility>

namespace {

// The memory and thread checkers stop the process on a library opened with its own symbols first;
// their builds link such a library into the program instead (runner/audio/CMakeLists.txt), which
// puts its definitions ahead of any loaded after.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kOwnSymbolsFirst = 0;
#else
constexpr int kOwnSymbolsFirst = RTLD_DEEPBIND;
#endif

}  // namespace

void* LazyLibrary::Files::Find(int file, const char* name, std::string* error) const {
    void* found = dlsym(handles_[file], name);
    if (!found)
        *error = owner_.what_ + " could not be opened: " + owner_.names_[static_cast<size_t>(file)] +
                 " has no function " + name;
    return found;
}

LazyLibrary::LazyLibrary(std::string what, std::string installer, std::vector<std::string> names, Fill fill,
                         void* table, Calls calls)
    : what_(std::move(what)),
      installer_(std::move(installer)),
      defaults_(names),
      fill_(fill),
      table_(table),
      calls_(calls),
      names_(std::move(names)) {}

bool LazyLibrary::Open(std::string* error) {
    if (open_.load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_.load(std::memory_order_relaxed)) return true;
    std::vector<void*> handles(names_.size());
    // A failed attempt lets go of the files it did open, so that retrying does not pile them up.
    auto closeOpened = [&handles] {
        for (void* handle : handles)
            if (handle) dlclose(handle);
    };
    const int flags = RTLD_NOW | RTLD_LOCAL | (calls_ == Calls::OwnFirst ? kOwnSymbolsFirst : 0);
    for (size_t i = 0; i < names_.size(); ++i) {
        // A file the process has already opened is only counted again, so a reopen costs nothing.
        handles[i] = dlopen(names_[i].c_str(), flags);
        if (!handles[i]) {
            const char* why = dlerror();
            *error = what_ + " could not be opened: " + (why ? std::string(why) : names_[i]) + " (" +
                     installer_ + ")";
            closeOpened();
            return false;
        }
    }
    if (!filled_) {
        if (!fill_(Files(*this, handles.data()), table_, error)) {
            closeOpened();
            return false;
        }
        filled_ = true;
    }
    open_.store(true, std::memory_order_release);
    return true;
}

void LazyLibrary::SetFileNames(std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_ = std::move(names);
    open_.store(false, std::memory_order_release);
}
