// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-sync: `quorvel --sync [URL]`, run by Quorvel (which holds the data file's lock) on
// the data file in the current directory.

#include "Common/DataVersion.h"
#include "Common/Errors.h"
#include "Common/ReminderTable.h"
#include "Common/SyncSettings.h"
#include "Common/TerminationSignals.h"
#include "Sync/CalDavClient.h"
#include "Sync/Keyring.h"
#include "Sync/SyncRun.h"

#include <QCoreApplication>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <poll.h>
#include <unistd.h>

namespace {

// A line of standard input without its line break; nothing when the input ends first, or when
// the session ends while it waits: a plain read goes on after the signal, for as long as nobody
// types.
std::optional<std::string> readLineUnlessSessionEnds()
{
    std::string line;
    for (;;) {
        pollfd ready[] = {{STDIN_FILENO, POLLIN, 0}, {Common::TerminationNoticeFd(), POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0 && errno != EINTR)
            return std::nullopt;
        if (Common::TerminationNoted())
            return std::nullopt;
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return line.empty() ? std::nullopt : std::optional(line);
        if (c == '\n')
            return line;
        line += c;
    }
}

// The data file's own checks end the program through this, so that the sync reports them.
struct DataFileRefused {};

void say(const std::string& line)
{
    std::cerr << "quorvel: " << line << std::endl;
}

class SyncHost final : public Common::DataFileHost {
public:
    void ShowMessage(const std::string& text) override { say(text); }
    void EndProgram() override { throw DataFileRefused{}; }
    void TableReloaded() override {}
};

struct Arguments {
    std::optional<std::string> url;
    bool passwordOnStdin = false;
    bool onlyIfSet = false;   // no calendar set is nothing to do, not a failure
    std::map<Common::Identity, Sync::Keep> keep;
};

std::optional<Arguments> parse(int argc, char* argv[])
{
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto keepOption = [&](Sync::Keep choice) {
            const auto id = i + 1 < argc ? Common::IdentityFromUid(argv[i + 1]) : std::nullopt;
            if (!id)
                return false;
            a.keep[*id] = choice;
            ++i;
            return true;
        };
        if (arg == "--sync") {
            if (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
                a.url = argv[++i];
        } else if (arg == "--password-stdin") {
            a.passwordOnStdin = true;
        } else if (arg == "--if-set") {
            a.onlyIfSet = true;
        } else if (arg == "--keep-quorvel" || arg == "--keep-server" || arg == "--keep-both") {
            const Sync::Keep choice = arg == "--keep-quorvel" ? Sync::Keep::Quorvel
                                    : arg == "--keep-server"  ? Sync::Keep::Server
                                                              : Sync::Keep::Both;
            if (!keepOption(choice)) {
                say(std::string(arg) + " needs the UID of a reminder, as the sync named it");
                return std::nullopt;
            }
        } else {
            say("unknown option " + std::string(arg) + " for --sync");
            return std::nullopt;
        }
    }
    return a;
}

int sync(Common::DataFile& file, const Arguments& args)
{
    // The sync rewrites the file: a record of another version must stop it before it reads on.
    Common::DataVersion = Common::ProgramMajorVersion;
    const std::string dataFile = file.name;
    const auto settings = Common::LoadSyncSettings(dataFile);
    QUrl url;
    QString user;
    if (args.url) {
        url = QUrl::fromUserInput(QString::fromStdString(*args.url));
        // What cannot be read as an address is named as the user gave it.
        if (!url.isValid())
            throw Sync::ESyncError("\"" + *args.url + "\" is not an http:// or https:// address");
        user = url.userName();
        url.setUserInfo({});
    } else if (settings) {
        url = QUrl(QString::fromStdString(settings->url));
        user = QString::fromStdString(settings->user);
    } else if (args.onlyIfSet) {
        return 0;
    } else {
        say("no calendar is set for " + dataFile + ": give its address once, quorvel --sync https://…");
        return 1;
    }
    Sync::CalDavClient::CheckUrl(url);

    const std::string address = url.toString().toStdString();
    // A password on standard input is the user's latest word, the keyring's comes next and the
    // terminal last. A kept password the server refuses is asked for once more on the terminal.
    bool fromKeyring = false, keyringRefused = false;
    const auto password = [&]() -> std::optional<QString> {
        fromKeyring = false;
        if (Common::TerminationNoted())
            return std::nullopt;
        if (args.passwordOnStdin) {
            if (const auto line = readLineUnlessSessionEnds())
                return QString::fromStdString(*line);
            if (Common::TerminationNoted())
                return std::nullopt;
        }
        if (!keyringRefused) {
            if (auto kept = Sync::KeyringPassword(address, user.toStdString())) {
                fromKeyring = true;
                return QString::fromStdString(*kept);
            }
        }
        const std::string prompt = "Password for " + user.toStdString() + " at " + url.host().toStdString() + ": ";
        if (auto typed = Sync::AskOnTerminal(prompt))
            return QString::fromStdString(*typed);
        return std::nullopt;
    };
    std::optional<Sync::CalDavClient> client;
    QUrl collection;
    for (;;) {
        client.emplace(user, password);
        try {
            collection = client->FindOrCreateCalendar(url);
            break;
        } catch (const Sync::EAuthenticationError&) {
            // No password was given because the session is ending.
            Sync::StopIfSessionEnds(0);
            if (!fromKeyring || keyringRefused)
                throw;
            keyringRefused = true;
        }
    }
    // The server took the password: from now on it is the keyring's.
    if (client->PasswordGiven() && !fromKeyring) {
        std::string why;
        if (!Sync::KeepInKeyring(address, user.toStdString(), client->PasswordGiven()->toStdString(), why))
            say("the password could not be kept in the desktop keyring (" + why + "); it will be asked for again");
    }

    const Sync::SyncSummary summary = Sync::RunSync(file, *client, collection, args.keep);
    Common::SaveSyncSettings(dataFile, {collection.toString().toStdString(), user.toStdString()});
    for (const std::string& line : summary.lines)
        std::cout << line << '\n';
    for (const Sync::SyncConflict& c : summary.conflicts)
        std::cout << "Conflict: " << c.text << " (" << Common::ReminderUid(c.id)
                  << ") was changed here and on the server; neither was changed\n";
    if (!summary.backup.empty())
        std::cout << "The data file as it was before the sync is kept as " << summary.backup << '\n';
    std::cout << Sync::SummaryLine(summary) << std::endl;
    if (summary.conflicts.empty())
        return 0;
    // On a terminal nothing else offers the choice.
    say("keep one side of a conflict with quorvel --sync --keep-quorvel UID, --keep-server UID or --keep-both UID");
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Logging out stops the sync between its steps; a save or a write under way completes.
    Common::NoteTerminationSignals();
    const auto args = parse(argc, argv);
    if (!args)
        return 1;
    SyncHost host;
    Common::DataFile file(&host);
    try {
        return sync(file, *args);
    } catch (const DataFileRefused&) {
    } catch (const Common::EDataFileChanged&) {
        say(file.name + " was changed by another program meanwhile; it was not synced");
    } catch (const Sync::ESyncError& e) {
        say(e.what());
    } catch (const Common::EInOutError& e) {
        say(file.name + ": " + e.what());
    }
    return 1;
}
