// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's private modules: the parts only a few commands need (printing, the iCalendar
// mapping), each a library of its own beside the library this code is linked into, loaded the
// first time one of them is used so that a start does not pay for them. A module exports one
// function, which gives its table of functions. Only data crosses, errors too: the module's copy
// of the core has its own globals and its own exception types.

#include <exception>
#include <new>
#include <string>

namespace Common {

// An error the module's function met, to be thrown again on the caller's side.
struct ModuleFailure {
    enum Kind { None, Failed, Cancelled, OutOfMemory };
    Kind kind = None;
    std::string message;
};

// In a module: runs work, with what it throws kept in failure.
template <class Work>
void CatchFailure(ModuleFailure& failure, Work&& work)
{
    try {
        work();
    } catch (const std::bad_alloc&) {
        failure = {ModuleFailure::OutOfMemory, {}};
    } catch (const std::exception& e) {
        failure = {ModuleFailure::Failed, e.what()};
    } catch (...) {
        failure = {ModuleFailure::Failed, "Unknown error"};
    }
}

// On the caller's side: the failure as the caller's own Error (a Cancelled one is the caller's
// to throw first).
template <class Error>
void ThrowFailure(const ModuleFailure& failure)
{
    if (failure.kind == ModuleFailure::OutOfMemory)
        throw std::bad_alloc();
    if (failure.kind != ModuleFailure::None)
        throw Error(failure.message);
}

// The entry point entryName of the module fileName in the folder of the library this code is
// part of, never found through the search path or the current directory; nullptr, with why
// naming the file and the loader's reason, when it cannot be loaded. A module stays loaded.
void* FindModuleEntry(const char* fileName, const char* entryName, std::string& why);

// Where a module's table of functions is kept once loaded.
template <class Table>
struct ModuleTable {
    static inline const Table* loaded = nullptr;
};

// The module's table of functions when it has been loaded; nothing before.
template <class Table>
const Table* LoadedModule()
{
    return ModuleTable<Table>::loaded;
}

// The module's table of functions, loaded at the first call; throws Error with
// FindModuleEntry's reason, and the next call tries again.
template <class Table, class Error>
const Table& LoadModule(const char* fileName, const char* entryName)
{
    const Table*& table = ModuleTable<Table>::loaded;
    if (!table) {
        std::string why;
        void* entry = FindModuleEntry(fileName, entryName, why);
        if (!entry)
            throw Error(why);
        table = reinterpret_cast<const Table* (*)()>(entry)();
    }
    return *table;
}

} // namespace Common
