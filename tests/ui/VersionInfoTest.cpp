// SPDX-License-Identifier: GPL-3.0-or-later
// The version values read from a program file's version information.

#include "support/ElfFixtures.h"
#include "support/RecordFixtures.h"

#include "VInfoF/FileVersionInfo.h"
#include "VInfoF/VersionBlock.h"
#include "VInfoF/VersionInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using namespace TestSupport;
using VInfoF::VersionString;

// Checks how version values are read from ELF program files, both through ReadVersionInfoFrom,
// which fills global strings, and through the size, load and query calls beneath it. Most tests
// build a block from known values, write it to a file and read it back; others read the built
// program or the running test binary. The strings are shared by all tests, so the fixture empties
// them before each one. A file with no usable block reports size zero and changes no string, while
// damage inside a block costs only the strings that can no longer be reached.
std::array<QString*, 13> AllValues()
{
    using namespace VInfoF;
    // The array size is fixed at 13: with fewer entries the rest would be null pointers, which the
    // loops over this list dereference.
    return {&VerMajor, &VerMinor, &VerRelease, &VerBuild, &VerFileDescription, &VerFileVersion,
            &VerInternalName, &VerLegalCopyright, &VerProductDescription, &VerProductVersion,
            &VerProductName, &VerComments, &VerCompanyName};
}

// CompanyName has to stay first, because the damaged-block test breaks that entry and expects the
// later ones to be lost with it.
const VersionString OtherStrings[] = {
    {"CompanyName", "Other Maker"},
    {"FileDescription", "Something else"},
    {"FileVersion", "12.7"},   // differs from the numbers on purpose
    {"InternalName", "Other"},
    {"LegalCopyright", "(c) nobody"},
    {"ProductName", "Other Product"},
    {"ProductVersion", "twelve"},
    {"Comments", "no comment"},
    {"ProductDescription", "described"},
};

VInfoF::VersionBlockValues OtherValues()
{
    // The four file version parts differ from one another and from the product version, so swapped
    // halves or a read of the wrong version would show.
    return {.fileVersion = {12, 7, 0, 105}, .productVersion = {1, 2, 3, 4}, .strings = OtherStrings};
}

class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (QString* v : AllValues())
            v->clear();
    }
    ScratchDirectory dir_;
};

TEST_F(VersionInfoTest, ProgramFileCarriesItsOwnVersion)
{
    // The expected texts follow the program's own version, so they change together with the packed
    // numbers in the next test.
    VInfoF::ReadVersionInfoFrom(QUORVEL_EXE);
    EXPECT_EQ(VInfoF::VerMajor, "3");
    EXPECT_EQ(VInfoF::VerMinor, "0");
    EXPECT_EQ(VInfoF::VerRelease, "0");
    EXPECT_EQ(VInfoF::VerBuild, "4");
    EXPECT_EQ(VInfoF::VerFileVersion, "3.0.0.4");
    EXPECT_EQ(VInfoF::VerInternalName, "Quorvdat");
    EXPECT_EQ(VInfoF::VerProductName, "Quorvel");
    EXPECT_FALSE(VInfoF::VerCompanyName.isEmpty());
    EXPECT_FALSE(VInfoF::VerFileDescription.isEmpty());
    EXPECT_FALSE(VInfoF::VerProductVersion.isEmpty());
    EXPECT_TRUE(VInfoF::VerLegalCopyright.isEmpty());
    EXPECT_TRUE(VInfoF::VerComments.isEmpty());
    EXPECT_TRUE(VInfoF::VerProductDescription.isEmpty());   // the key is absent
}

TEST_F(VersionInfoTest, ProgramFileFixedInfoAndTranslation)
{
    // Starts at 1 so that the zero expected below proves the call wrote it.
    std::uint32_t handle = 1;
    const std::uint32_t size = VInfoF::GetFileVersionInfoSizeA(QUORVEL_EXE, &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<std::uint8_t> block(size);
    ASSERT_TRUE(VInfoF::GetFileVersionInfoA(QUORVEL_EXE, handle, size, block.data()));

    const void* value = nullptr;
    std::uint32_t len = 0;
    ASSERT_TRUE(VInfoF::VerQueryValueA(block.data(), "\\", &value, &len));
    ASSERT_EQ(len, sizeof(VInfoF::FixedFileInfo));
    VInfoF::FixedFileInfo info;
    // Copied out because the pointer leads into a plain byte buffer, which promises no alignment
    // for the struct.
    std::memcpy(&info, value, sizeof info);
    EXPECT_EQ(info.signature, VInfoF::FixedFileInfoSignature);
    // Each 32-bit value packs two parts, the first in the high half: 3.0 gives 0x00030000 and 0.4
    // gives 0x00000004.
    EXPECT_EQ(info.fileVersionMS, 0x00030000u);
    EXPECT_EQ(info.fileVersionLS, 0x00000004u);
    EXPECT_EQ(info.productVersionMS, 0x00030000u);
    EXPECT_EQ(info.productVersionLS, 0x00000004u);
    EXPECT_EQ(info.fileFlags, 0u);
    EXPECT_EQ(info.fileType, VInfoF::FileTypeApplication);

    ASSERT_TRUE(VInfoF::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &len));
    ASSERT_EQ(len, 4u);
    const auto* t = static_cast<const std::uint8_t*>(value);
    // Two little-endian 16-bit words, language then code page. Written in hex one after the other
    // they form 040904E4, the table name queried below.
    EXPECT_EQ(t[0] | t[1] << 8, 0x0409);
    EXPECT_EQ(t[2] | t[3] << 8, 0x04E4);

    for (const char* key : {"LegalTrademarks", "OriginalFilename"}) {
        ASSERT_TRUE(VInfoF::VerQueryValueA(block.data(), (std::string("\\StringFileInfo\\040904E4\\") + key).c_str(),
                                           &value, &len)) << key;
        // The length counts the terminating zero, so an empty text has length 1, whereas a missing
        // key makes the query itself fail.
        EXPECT_EQ(len, 1u) << key;   // present and empty
    }
}

TEST_F(VersionInfoTest, EveryPartKeepsItsDigitsAndStringsComeFromTheTable)
{
    WriteVersionFile("other", BlockBytes(OtherValues()));
    VInfoF::ReadVersionInfoFrom("other");
    EXPECT_EQ(VInfoF::VerMajor, "12");
    EXPECT_EQ(VInfoF::VerMinor, "7");
    EXPECT_EQ(VInfoF::VerRelease, "0");
    EXPECT_EQ(VInfoF::VerBuild, "105");
    // Taken from the string table; put together from the numbers it would be 12.7.0.105.
    EXPECT_EQ(VInfoF::VerFileVersion, "12.7");
    EXPECT_EQ(VInfoF::VerFileDescription, "Something else");
    EXPECT_EQ(VInfoF::VerInternalName, "Other");
    EXPECT_EQ(VInfoF::VerLegalCopyright, "(c) nobody");
    EXPECT_EQ(VInfoF::VerProductDescription, "described");
    EXPECT_EQ(VInfoF::VerProductVersion, "twelve");
    EXPECT_EQ(VInfoF::VerProductName, "Other Product");
    EXPECT_EQ(VInfoF::VerComments, "no comment");
    EXPECT_EQ(VInfoF::VerCompanyName, "Other Maker");
}

TEST_F(VersionInfoTest, KeysIgnoreCaseAndAnotherLanguageIsNotRead)
{
    const VersionString strings[] = {{"fileversion", "1.0"}, {"ProductName", "P"}};
    VInfoF::VersionBlockValues values{.fileVersion = {1, 0, 0, 0}, .strings = strings};
    WriteVersionFile("lower", BlockBytes(values));
    VInfoF::ReadVersionInfoFrom("lower");
    EXPECT_EQ(VInfoF::VerFileVersion, "1.0");
    EXPECT_EQ(VInfoF::VerProductName, "P");
    EXPECT_TRUE(VInfoF::VerCompanyName.isEmpty());

    // Only the string table's name changes. The numbers lie outside that table, so VerMajor is
    // still read.
    values.stringTable = "040704B0";
    // The first read left "P" here, which would otherwise blur the check after the second read.
    VInfoF::VerProductName.clear();
    WriteVersionFile("german", BlockBytes(values));
    VInfoF::ReadVersionInfoFrom("german");
    EXPECT_EQ(VInfoF::VerMajor, "1");
    EXPECT_TRUE(VInfoF::VerProductName.isEmpty());
}

// Overwrites bytes in place, so the length and all later offsets stay the same as long as the
// patch ends inside the data. The text is taken by value, which leaves GoodBlock intact.
std::string Patched(std::string bytes, std::size_t at, std::string_view with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

struct NoInfoCase {
    // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
    const char* name;
    std::string fileBytes;   // empty: no file at all
};

class FilesWithoutVersionInfo : public VersionInfoTest, public ::testing::WithParamInterface<NoInfoCase> {};

TEST_P(FilesWithoutVersionInfo, LeaveEveryValueAsItWas)
{
    if (!GetParam().fileBytes.empty())
        WriteFile("program", GetParam().fileBytes);
    // Replaces the empty strings from SetUp, since a read that wrongly cleared the values would go
    // unnoticed with those.
    for (QString* v : AllValues())
        *v = QStringLiteral("kept");

    std::uint32_t handle = 0;
    EXPECT_EQ(VInfoF::GetFileVersionInfoSizeA("program", &handle), 0u);
    VInfoF::ReadVersionInfoFrom("program");
    for (QString* v : AllValues())
        EXPECT_EQ(*v, "kept");
}

const std::string GoodBlock = BlockBytes(OtherValues());

// The cases fail at successively different depths: no file, no ELF, no section, no bytes in the
// section, then a bad block. The 40-byte cut leaves a root node that still states its full length,
// and the patch at offset 6 hits the first two characters of the root key, just behind the node
// header. The 200-byte cut keeps the whole 64-byte ELF header.
INSTANTIATE_TEST_SUITE_P(
    , FilesWithoutVersionInfo,
    ::testing::Values(
        NoInfoCase{"MissingFile", ""},
        NoInfoCase{"TextFile", "#!/bin/sh\necho hello\n"},
        NoInfoCase{"ElfWithoutTheSection", ElfFile({{".text", "code"}})},
        NoInfoCase{"SectionWithoutFileData",
                   ElfFile({{std::string(VInfoF::VersionSectionName), GoodBlock, SHT_NOBITS}})},
        NoInfoCase{"EmptySection", ElfFile({{std::string(VInfoF::VersionSectionName), ""}})},
        NoInfoCase{"RootLongerThanSection",
                   ElfFile({{std::string(VInfoF::VersionSectionName), GoodBlock.substr(0, 40)}})},
        NoInfoCase{"WrongRootKey",
                   ElfFile({{std::string(VInfoF::VersionSectionName), Patched(GoodBlock, 6, "XS")}})},
        // The program is only ever built as a 64-bit little-endian file; other kinds are not read.
        NoInfoCase{"Elf32File", Patched(VersionFileBytes(GoodBlock), EI_CLASS, "\x01")},
        NoInfoCase{"BigEndianFile", Patched(VersionFileBytes(GoodBlock), EI_DATA, "\x02")},
        NoInfoCase{"TruncatedElfFile",
                   ElfFile({{std::string(VInfoF::VersionSectionName), GoodBlock}}).substr(0, 200)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionInfoTest, RunningTestProgramHasNoVersionInfo)
{
    // The main-window tests rely on this: the start-up read leaves the values they set.
    std::uint32_t handle = 0;
    EXPECT_EQ(VInfoF::GetFileVersionInfoSizeA("/proc/self/exe", &handle), 0u);
}

TEST_F(VersionInfoTest, DamagedNodesInsideTheBlockAreNotFollowed)
{
    // A string entry whose length points past its table: the walk stops there.
    std::string block = GoodBlock;
    // The key directly follows its node's header, so stepping back by the header size lands on the
    // node's length field.
    const std::size_t entry = block.find("CompanyName") - VInfoF::NodeHeaderSize;
    block[entry] = char(0xF0);
    // Together the two bytes make the little-endian length 0x7FF0, or 32752.
    block[entry + 1] = char(0x7F);
    WriteVersionFile("damaged", block);
    VInfoF::ReadVersionInfoFrom("damaged");
    EXPECT_EQ(VInfoF::VerMajor, "12");
    EXPECT_TRUE(VInfoF::VerCompanyName.isEmpty());
    // This entry is undamaged but comes after CompanyName, and the walk doesn't resume beyond the
    // bad length.
    EXPECT_TRUE(VInfoF::VerFileVersion.isEmpty());
}

TEST_F(VersionInfoTest, BufferSmallerThanTheBlockIsRefused)
{
    WriteVersionFile("other", GoodBlock);
    std::uint32_t handle = 0;
    const std::uint32_t size = VInfoF::GetFileVersionInfoSizeA("other", &handle);
    ASSERT_EQ(size, GoodBlock.size());
    std::vector<std::uint8_t> buffer(size);
    // The buffer really is large enough; the refusal rests on the stated size alone.
    EXPECT_FALSE(VInfoF::GetFileVersionInfoA("other", handle, size - 4, buffer.data()));
    EXPECT_TRUE(VInfoF::GetFileVersionInfoA("other", handle, size, buffer.data()));
    const void* value = nullptr;
    std::uint32_t len = 0;
    EXPECT_FALSE(VInfoF::VerQueryValueA(buffer.data(), "\\StringFileInfo\\040904E4\\NoSuchKey", &value, &len));
}

} // namespace
