// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sync/Keyring.h"

#include "Common/TerminationSignals.h"

#include <QUrl>

#include <libsecret/secret.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace Sync {
namespace {

// Looks up and stores a password in the Secret Service through libsecret, and reads one from the
// controlling terminal with echo off. Lookup and store share this schema and reduce the URL
// through serverOf, so an entry is found again only while both build the "server" and "user"
// attributes the same way. The terminal prompt touches neither; keeping what it returns is up to
// the caller.
const SecretSchema Schema = {
    "io.github.quorvel.Quorvel.CalDAV",
    SECRET_SCHEMA_NONE,
    {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// One password per account on a server, whichever of its calendars is synced.
std::string serverOf(const std::string& url)
{
    const QUrl u(QString::fromStdString(url));
    return u.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString()
        .toStdString();
}

} // namespace

std::optional<std::string> KeyringPassword(const std::string& url, const std::string& user)
{
    GError* error = nullptr;
    gchar* password = secret_password_lookup_sync(&Schema, nullptr, &error, "server", serverOf(url).c_str(), "user",
                                                  user.c_str(), nullptr);
    // A failed lookup leaves password null, so it ends as nullopt just like a missing entry.
    if (error)
        g_error_free(error);
    if (!password)
        return std::nullopt;
    // Copied first, because libsecret's buffer must go back through its own free function.
    std::string result = password;
    secret_password_free(password);
    return result;
}

bool KeepInKeyring(const std::string& url, const std::string& user, const std::string& password, std::string& why)
{
    GError* error = nullptr;
    const std::string server = serverOf(url);
    const std::string label = "Quorvel: " + user + " at " + server;
    const gboolean kept = secret_password_store_sync(&Schema, SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                                     nullptr, &error, "server", server.c_str(), "user", user.c_str(),
                                                     nullptr);
    // why is written only on failure; on success the caller's string stays as it was.
    if (error) {
        why = error->message;
        g_error_free(error);
    }
    return kept;
}

std::optional<std::string> AskOnTerminal(const std::string& prompt)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return std::nullopt;
    termios old{};
    const bool isTerminal = ::tcgetattr(tty, &old) == 0;
    if (isTerminal) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // With ECHO off, ECHONL still shows the newline, so later output starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    (void)!::write(tty, prompt.data(), prompt.size());
    std::string line;
    char c;
    bool ended = false;
    // The session ending stops the waiting (and the terminal gets its echo back).
    pollfd waitFor[2] = {{tty, POLLIN, 0}, {Common::TerminationNoticeFd(), POLLIN, 0}};
    while (!Common::TerminationNoted()) {
        // A negative notice descriptor shortens the set to the terminal alone; the wait has no
        // timeout.
        const int ready = ::poll(waitFor, waitFor[1].fd < 0 ? 1 : 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (waitFor[0].revents == 0)
            continue;   // the session is ending
        if (::read(tty, &c, 1) != 1)
            break;
        if (c == '\n') {
            ended = true;
            break;
        }
        line += c;
    }
    if (isTerminal)
        ::tcsetattr(tty, TCSAFLUSH, &old);
    ::close(tty);
    // Enter alone gives an empty string, not nullopt; input that ends without a newline still
    // counts if it holds any characters.
    if (Common::TerminationNoted() || (!ended && line.empty()))
        return std::nullopt;
    return line;
}

} // namespace Sync
