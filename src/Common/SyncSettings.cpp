// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/SyncSettings.h"

#include "Common/Errors.h"
#include "Common/FileAccess.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace Common {
namespace {

// Far more than 1000 items take; a larger file is no file of ours.
constexpr std::size_t MaxStateBytes = 4 * 1024 * 1024;

// A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME. With neither usable the
// result is "/.config/quorvel".
std::string configFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/quorvel";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/quorvel";
}

// Results for the parents are ignored: most exist already, and one that could not be made lets the
// last mkdir fail, which is the one that throws. An existing folder keeps the mode it has.
void makeFolder(const std::string& path)
{
    // The parents (~/.config) first; only Quorvel's own folder is kept private.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw EInOutError::fromErrno(errno);
}

// Fields are kept on one line each, separated by tabs: those three characters and the escape
// itself are written as %XX.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        // '%' must be escaped as well, or a literal "%09" in a value would be read back as a tab.
        // A tab becomes "%09" and '%' becomes "%25"; with the terminator that just fills hex.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two more characters must follow the '%'. One nearer the end is kept as it stands, so
        // "5%" stays "5%", while "a%09" gives 'a' and a tab.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits a file into lines of unescaped fields, dropping blank lines and those whose first field
// starts with '#'. The callers can therefore read field 0 unchecked.
std::vector<std::vector<std::string>> readLines(const std::string& name)
{
    std::vector<std::vector<std::string>> lines;
    struct stat st;
    // Only a missing file counts as empty; other failures are left for the read below to report.
    if (::stat(name.c_str(), &st) != 0 && errno == ENOENT)
        return lines;
    const FileContents file = ReadBounded(name, MaxStateBytes);
    if (file.readError != 0)
        throw EInOutError::fromErrno(file.readError);
    std::size_t start = 0;
    while (start < file.bytes.size()) {
        std::size_t end = file.bytes.find('\n', start);
        if (end == std::string::npos)
            end = file.bytes.size();
        std::vector<std::string> fields;
        // The bound includes end so that an empty last field is kept: "token", a tab and nothing
        // more gives two fields, which LoadSyncState requires when the token is empty. A last line
        // without a newline is read too.
        for (std::size_t from = start; from <= end;) {
            std::size_t tab = file.bytes.find('\t', from);
            if (tab == std::string::npos || tab > end)
                tab = end;
            // Unescaping comes after the split, so a decoded tab or newline cannot be taken for a
            // separator.
            fields.push_back(unescaped(file.bytes.substr(from, tab - from)));
            from = tab + 1;
        }
        if (!fields.empty() && !fields[0].empty() && fields[0][0] != '#')
            lines.push_back(std::move(fields));
        start = end + 1;
    }
    return lines;
}

// The folder has to exist before the file can be written into it. Errors from either step reach
// the caller.
void writeFile(const std::string& name, const std::string& text)
{
    makeFolder(configFolder());
    AtomicWriter(name).replace(text);
}

} // namespace

std::string SyncFileStem(const std::string& dataFile)
{
    char resolved[PATH_MAX];
    // Resolving links and relative parts lets different spellings of one existing file share a
    // stem. When realpath fails, the path is hashed as given.
    const std::string path = ::realpath(dataFile.c_str(), resolved) ? std::string(resolved) : dataFile;
    // FNV-1a: a name that stays the same from run to run, machine to machine.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : path) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char stem[32];
    std::snprintf(stem, sizeof stem, "/sync-%016llx", static_cast<unsigned long long>(h));
    return configFolder() + stem;
}

std::optional<SyncSettings> LoadSyncSettings(const std::string& dataFile)
{
    SyncSettings settings;
    // Unknown keys and lines without a value are skipped, and a repeated key takes its last value.
    // Without a url the user alone counts as no settings.
    for (const auto& line : readLines(SyncFileStem(dataFile) + ".conf")) {
        if (line.size() < 2)
            continue;
        if (line[0] == "url")
            settings.url = line[1];
        else if (line[0] == "user")
            settings.user = line[1];
    }
    if (settings.url.empty())
        return std::nullopt;
    return settings;
}

void SaveSyncSettings(const std::string& dataFile, const SyncSettings& settings)
{
    // The path is escaped even inside the comment, since a newline in it would otherwise start a
    // line that is read as data.
    writeFile(SyncFileStem(dataFile) + ".conf",
              "# The calendar Quorvel syncs " + escaped(dataFile) + " with. The password is in the keyring.\n"
                  + "url\t" + escaped(settings.url) + "\nuser\t" + escaped(settings.user) + "\n");
}

SyncState LoadSyncState(const std::string& dataFile)
{
    SyncState state;
    std::vector<std::vector<std::string>> lines;
    try {
        lines = readLines(SyncFileStem(dataFile) + ".state");
    } catch (const EInOutError&) {
        // An unreadable file is treated like a missing one, so a sync can still start from
        // nothing.
        return state;
    }
    // Stricter than the settings: one unknown key or wrong field count discards everything read so
    // far, so no partial state is ever returned.
    for (const auto& line : lines) {
        if (line[0] == "collection" && line.size() == 2) {
            state.collection = line[1];
        } else if (line[0] == "token" && line.size() == 2) {
            state.syncToken = line[1];
        } else if (line[0] == "item" && line.size() == 6) {
            char* end = nullptr;
            const Identity id = std::strtoull(line[1].c_str(), &end, 16);
            // Trailing characters after the hex digits are refused, and an empty id parses as 0
            // and is refused too.
            if (*end != '\0' || id == 0 || id > MaxIdentity)
                return {};
            state.items[id] = {line[2], line[3], line[4], line[5]};
        } else {
            return {};
        }
    }
    return state;
}

void SaveSyncState(const std::string& dataFile, const SyncState& state)
{
    // The key names, field counts and order written here must match what LoadSyncState accepts, or
    // the next load comes back empty.
    std::string text = "# What Quorvel and the calendar last agreed on. Deleting it makes the next sync compare "
                       "every reminder again.\n";
    text += "collection\t" + escaped(state.collection) + "\ntoken\t" + escaped(state.syncToken) + "\n";
    for (const auto& [id, item] : state.items) {
        char hex[16];
        // Ten digits are a minimum width: id 255 is written as "00000000ff", and the loader reads
        // it back in base 16.
        std::snprintf(hex, sizeof hex, "%010llx", static_cast<unsigned long long>(id));
        text += std::string("item\t") + hex + "\t" + escaped(item.uid) + "\t" + escaped(item.href) + "\t"
            + escaped(item.etag) + "\t" + escaped(item.fingerprint) + "\n";
    }
    writeFile(SyncFileStem(dataFile) + ".state", text);
}

} // namespace Common
