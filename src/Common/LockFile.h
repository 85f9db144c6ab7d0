// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lock file beside the data file, held for a whole run. The kernel's lock on it (flock)
// says whether its holder still runs, so a lock left by a crash, a power cut or a killed
// program never keeps anyone out, whatever the file holds. The file names its holder
// (process id, program, host) for those who find it taken.

#include <chrono>
#include <string>

namespace Common {

class LockFile {
public:
    enum class State {
        Taken,           // this program holds it now
        HeldHere,        // a program on this computer holds it
        HeldElsewhere,   // it names another computer (a folder shared between machines)
        Unusable,        // no lock can be made there (a folder we may not write, a link in its place)
    };

    struct Holder {
        long pid = 0;
        std::string host;
        std::chrono::seconds age{0};   // since the lock file was last written
    };

    explicit LockFile(std::string path);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    const std::string& path() const { return path_; }

    State tryLock();
    // After HeldHere or HeldElsewhere: who holds it, as the file says.
    const Holder& holder() const { return holder_; }
    // After HeldElsewhere, once the user has said the program there no longer runs: makes the
    // lock this program's. Taken, or what stands in the way now.
    State takeOver();
    // Removes the lock file, if this program holds it.
    void unlock();

private:
    State lockOpen(bool replaceForeign);

    std::string path_;
    int fd_ = -1;   // open, and locked, while this program holds the lock
    Holder holder_;
};

// This computer's name, as lock files name it.
std::string ThisHost();

// After HeldElsewhere: whose the lock is, for the user, as a sentence without its capital and
// its full stop (the window asks on from it, a command ends its line with it).
std::string HeldElsewhereText(const LockFile& lock);

} // namespace Common
