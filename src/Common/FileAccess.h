// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing whole files: one bounded read for every file the program reads, one
// atomic writer for every file it writes. Both work on the file a name leads to through its
// symbolic links, and only on a regular file.

#include "Common/Errors.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace Common {

// What identifies a file's content on disk: the file itself, its size and its time.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};

    static FileIdentity of(const struct stat& st);
    // The same file, whatever it holds now.
    bool sameFile(const FileIdentity& other) const { return dev == other.dev && ino == other.ino; }
    // The same file, still as it was.
    bool unchangedFrom(const FileIdentity& other) const
    {
        return sameFile(other) && size == other.size && mtime.tv_sec == other.mtime.tv_sec
            && mtime.tv_nsec == other.mtime.tv_nsec;
    }
};

// The file a name leads to, through its links; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& name);

// Anything but a regular file where one was expected: a directory, a FIFO, a device, a
// socket. Its message is "File access denied".
class ENotRegularFile : public EInOutError {
public:
    ENotRegularFile() : EInOutError(AccessDenied) {}
};

// The file `name` leads to: `name` itself, or the end of its chain of symbolic links, so that
// a linked file stays a link. In a folder that everyone may write and only owners may delete
// from (sticky and world-writable, like /tmp), a link someone else made is not followed:
// "File access denied", since another user could point it at any of ours.
std::string FollowLinks(const std::string& name);

// What a bounded read found, beside the bytes themselves.
struct FileRead {
    FileIdentity identity;      // the file as it was opened
    std::size_t size = 0;       // bytes read: at most the limit asked for
    bool beyondLimit = false;   // the file holds more than that
    int readError = 0;          // errno of a read that failed part-way; the bytes before it are in
};

struct FileContents : FileRead {
    std::string bytes;          // `size` of them
};

// Reads the file `name` leads to, at most `limit` bytes of it. Only a regular file is opened
// (a FIFO would block the read, a device is no file): ENotRegularFile for anything else.
// Throws EInOutError when the file cannot be opened.
FileContents ReadBounded(const std::string& name, std::size_t limit);
// The same straight into `into`, at most into.size() bytes: the data file goes into the
// table's own storage, with no copy.
FileRead ReadBounded(const std::string& name, std::span<char> into);

// Writes all of `data` to `fd`, going on after interruptions; a write that makes no progress
// counts as a full disk. Throws EInOutError.
void WriteAll(int fd, const char* data, std::size_t size);

// Replaces the file a name leads to, all or nothing: the bytes go to a temporary file beside
// it, ".NAME.quorvel-save-XXXXXX", which takes the file's place only once it is completely
// on disk, with the file's mode and owner. Temporary files of that name left by a write that
// was killed are removed afterwards.
class AtomicWriter {
public:
    // Finds the target and makes sure it may be replaced: only a regular file with write
    // permission (also for root), and in a sticky world-writable folder only the user's own.
    // Throws EInOutError, ENotRegularFile where something else is in the file's place.
    explicit AtomicWriter(const std::string& name);

    const std::string& target() const { return target_; }
    // The target as it is now; nothing when it does not exist yet.
    std::optional<FileIdentity> existing() const;

    // Writes `bytes` as the target's whole content and returns the new file's identity. On a
    // failure the target is as it was and the temporary file gone; throws EInOutError.
    FileIdentity replace(std::string_view bytes);

    // Writes `bytes` beside the target as a new file under the first free name of names(0),
    // names(1) ..., never replacing anything, with the target's permissions; returns the name
    // it took. Throws EInOutError.
    std::string writeNew(std::string_view bytes, const std::function<std::string(int)>& names);

private:
    std::string target_;
    bool exists_ = false;
    struct stat existing_ = {};
};

} // namespace Common
