// Shared objects opened at their first use rather than when the runner starts. A service a game
// seldom needs (video, HTTP) calls its libraries through a table of function pointers that the
// first opening fills, so a game that never uses the service pays nothing for them at start-up,
// neither in loading time nor in memory.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class LazyLibrary {
  public:
    // The files as they are opened, for the table's fill function.
    class Files {
      public:
        Files(const LazyLibrary& owner, void* const* handles) : owner_(owner), handles_(handles) {}
        // The function's address in the file-th file; null, with the error set, when it has none.
        void* Find(int file, const char* name, std::string* error) const;

      private:
        const LazyLibrary& owner_;
        void* const* handles_;
    };
    // Looks every function up into the table (ZV_LAZY_LIBRARY_LOOKUP); false at the first missing one.
    using Fill = bool (*)(const Files& files, void* table, std::string* error);
    // Whom the files' calls among their own functions reach. Usually the process's first definition
    // of the name; OwnFirst keeps them inside the files (and what they depend on), for a library
    // whose function names another library loaded before it defines too, over other structures.
    enum class Calls { FirstLoaded, OwnFirst };

    // what names the set in errors ("the video libraries"); installer says what installs it
    // ("scripts/setup.sh installs them"); names are the files in the order the table refers to.
    LazyLibrary(std::string what, std::string installer, std::vector<std::string> names, Fill fill,
                void* table, Calls calls = Calls::FirstLoaded);

    // Opens the files and fills the table at the first call and answers true at once from then on;
    // false with the loader's reason (the file or the function it could not find) when they cannot
    // be opened, and a later call tries again. Safe to call from any thread. The table is filled
    // once: code that holds it may go on calling through it.
    bool Open(std::string* error);
    // True once the files have been opened.
    bool IsOpen() const { return open_.load(std::memory_order_acquire); }
    // Tests put other file names in to see the error, and reset them after; the next Open opens the
    // files named afresh.
    void SetFileNames(std::vector<std::string> names);
    void ResetFileNames() { SetFileNames(defaults_); }

  private:
    const std::string what_;
    const std::string installer_;
    const std::vector<std::string> defaults_;
    const Fill fill_;
    void* const table_;
    const Calls calls_;
    std::mutex mutex_;
    std::vector<std::string> names_;
    bool filled_ = false;
    std::atomic<bool> open_{false};
};

// A table of functions and the files that fill it, as one object. The table's members and its fill
// function come from one list of X(file, function) entries, where file is the index of the file the
// function lives in:
//   struct Table {
//       LIST(ZV_LAZY_LIBRARY_POINTER)
//       ZV_LAZY_LIBRARY_FILL(Table, LIST)
//   };
template <class Table>
class LazyLibraryTable {
  public:
    LazyLibraryTable(std::string what, std::string installer, std::vector<std::string> names,
                     LazyLibrary::Calls calls = LazyLibrary::Calls::FirstLoaded)
        : files_(std::move(what), std::move(installer), std::move(names), &Table::Fill, &table_, calls) {}
    // The table, or null with the reason (see LazyLibrary::Open).
    const Table* Open(std::string* error) { return files_.Open(error) ? &table_ : nullptr; }
    bool IsOpen() const { return files_.IsOpen(); }
    void SetFileNames(std::vector<std::string> names) { files_.SetFileNames(std::move(names)); }
    void ResetFileNames() { files_.ResetFileNames(); }

  private:
    Table table_;
    LazyLibrary files_;
};

#define ZV_LAZY_LIBRARY_POINTER(file, name) decltype(&::name) name = nullptr;
#define ZV_LAZY_LIBRARY_LOOKUP(file, name)                                        \
    t->name = reinterpret_cast<decltype(t->name)>(files.Find(file, #name, error)); \
    if (!t->name) return false;
#define ZV_LAZY_LIBRARY_FILL(Table, LIST)                                                 \
    static bool Fill(const LazyLibrary::Files& files, void* table, std::string* error) { \
        auto* t = static_cast<Table*>(table);                                            \
        LIST(ZV_LAZY_LIBRARY_LOOKUP)                                                     \
        return true;                                                                     \
    }
