// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's password in the desktop keyring (the Secret Service, through libsecret), and
// nowhere else.

#include <optional>
#include <string>

namespace Sync {

// The password kept for user at the server of url (its scheme, host and port); nothing when
// there is none, or no keyring to ask.
std::optional<std::string> KeyringPassword(const std::string& url, const std::string& user);

// Keeps the password; false (with why, one line) when there is no keyring to keep it in.
bool KeepInKeyring(const std::string& url, const std::string& user, const std::string& password, std::string& why);

// Asks on the terminal without echo; nothing when there is no terminal.
std::optional<std::string> AskOnTerminal(const std::string& prompt);

} // namespace Sync
