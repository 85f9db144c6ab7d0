// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/PrivateModule.h"

#include <cstdlib>
#include <dlfcn.h>

namespace Common {

void* FindModuleEntry(const char* fileName, const char* entryName, std::string& why)
{
    // The name this library was loaded by: an absolute one, as the program file gives it.
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&FindModuleEntry), &self) == 0 || !self.dli_fname
        || self.dli_fname[0] != '/') {
        why = std::string("Cannot load ") + fileName + ": the folder of the program's library is not known";
        return nullptr;
    }
    // Named without the "bin/../" the program file reached it by, for the messages.
    std::string path = self.dli_fname;
    path.erase(path.rfind('/'));
    if (char* folder = ::realpath(path.c_str(), nullptr)) {
        path = folder;
        std::free(folder);
    }
    path = path + '/' + fileName;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? ::dlsym(module, entryName) : nullptr;
    if (!entry) {
        // The loader's reason usually starts with the file's name, which the message gives anyway.
        const char* error = ::dlerror();
        std::string reason = error ? error : "it has no entry point";
        if (reason.starts_with(path + ": "))
            reason.erase(0, path.size() + 2);
        why = "Cannot load " + path + ": " + reason;
    }
    return entry;
}

} // namespace Common
