// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version values, read once at start-up from the version information that the
// program's own file carries.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace VInfoF {

// Empty until ReadVersionInfo fills them. The four numbers as decimal text.
extern QString VerMajor;
extern QString VerMinor;
extern QString VerRelease;
extern QString VerBuild;
extern QString VerFileDescription;
extern QString VerFileVersion;
extern QString VerInternalName;
extern QString VerLegalCopyright;
extern QString VerProductDescription;
extern QString VerProductVersion;
extern QString VerProductName;
extern QString VerComments;
extern QString VerCompanyName;

// Fills the thirteen values from the running program's file (/proc/self/exe).
void ReadVersionInfo();
// The same from another file; a file without version information leaves every value as it is.
void ReadVersionInfoFrom(const std::string& path);

} // namespace VInfoF
