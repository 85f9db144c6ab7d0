// SPDX-License-Identifier: GPL-3.0-or-later
#include "VInfoF/VersionInfo.h"

namespace VInfoF {

// Defines the storage behind the extern declarations; each text starts empty and is assigned in
// ReadVersionInfoFrom, which ReadVersionInfo calls.
QString VerMajor;
QString VerMinor;
QString VerRelease;
QString VerBuild;
QString VerFileDescription;
QString VerFileVersion;
QString VerInternalName;
QString VerLegalCopyright;
QString VerProductDescription;
QString VerProductVersion;
QString VerProductName;
QString VerComments;
QString VerCompanyName;

} // namespace VInfoF
