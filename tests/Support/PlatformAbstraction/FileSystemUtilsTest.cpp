#include "Support/PlatformAbstraction/FileSystemUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "FileTestSupport.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/FileUtils.h"
#include "Support/PlatformAbstraction/LastErrorText.h"
#include "Support/SupportTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::W;
using KelvoTest::CaughtError;
using KelvoTest::Exists;
using KelvoTest::PermissionsOf;
using KelvoTest::ReadAll;
using KelvoTest::TempDir;
using KelvoTest::ThrownKey;
using KelvoTest::WriteAll;

namespace
{
    // UTF-8 of a string, "<NULL>" for NULL.
    std::string U(const kelvo_wstring& in_text)
    {
        // The marker keeps NULL apart from the empty string. SplitFilePath needs that: "b.so" has
        // a NULL directory, while "/a/" has an empty file name.
        return in_text.IsNull() ? std::string("<NULL>") : in_text.GetAsUTF8();
    }
}

TEST(FileSystemUtilsTest, CreateDirectoryMakesOneLevel)
{
    TempDir dir;
    EXPECT_TRUE(FileSystemUtils::CreateDirectoryW(W(dir / "a")));
    // An existing directory is reported by false, not by an exception, so callers can tell
    // "already there" from a real failure.
    EXPECT_FALSE(FileSystemUtils::CreateDirectoryW(W(dir / "a")));
    // Parents are not created on the way: x is missing, so x/y fails, and the next check shows
    // that x was not left behind.
    EXPECT_EQ("CannotOpenFile", ThrownKey([&] { FileSystemUtils::CreateDirectoryW(W(dir / "x/y")); }));
    EXPECT_FALSE(Exists(dir / "x"));
}

TEST(FileSystemUtilsTest, CreateParentDirectoryMakesTheLastLevelOfTheFilesDirectory)
{
    TempDir dir;
    // Only the last directory level is made for a file, so logs has to exist before logs/today can
    // be created.
    ASSERT_TRUE(FileSystemUtils::CreateDirectoryW(W(dir / "logs")));
    FileSystemUtils::CreateParentDirectory(W(dir / "logs/today/a.log"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "logs/today"));
    EXPECT_FALSE(Exists(dir / "logs/today/a.log"));
    EXPECT_NO_THROW(FileSystemUtils::CreateParentDirectory(W(dir / "logs/today/b.log")));
    // A bare name has no directory part, so there is nothing to create and nothing to fail.
    EXPECT_NO_THROW(FileSystemUtils::CreateParentDirectory(W("bare-name.log")));
    EXPECT_FALSE(Exists("bare-name.log"));
    EXPECT_EQ("CannotOpenFile", ThrownKey([&] { FileSystemUtils::CreateParentDirectory(W(dir / "p/q/c.log")); }));
}

TEST(FileSystemUtilsTest, RemoveAndRename)
{
    TempDir dir;
    EXPECT_FALSE(FileSystemUtils::RemoveFile(W(dir / "missing")));
    WriteAll(dir / "f", "1");
    EXPECT_TRUE(FileSystemUtils::RemoveFile(W(dir / "f")));
    EXPECT_FALSE(Exists(dir / "f"));
    // A missing file only gives false, but a path that exists and cannot be removed as a file,
    // here a directory, throws.
    EXPECT_EQ("RemoveFileError", ThrownKey([&] { FileSystemUtils::RemoveFile(W(dir.Path().string())); }));

    WriteAll(dir / "src", "new");
    WriteAll(dir / "dst", "old");
    // The target already exists and is replaced, as rename() does on POSIX.
    FileSystemUtils::RenameFile(W(dir / "src"), W(dir / "dst"));
    EXPECT_FALSE(Exists(dir / "src"));
    EXPECT_EQ("new", ReadAll(dir / "dst"));

    const CaughtError error =
        KelvoTest::CatchErrorException([&] { FileSystemUtils::RenameFile(W(dir / "gone"), W(dir / "dst")); });
    EXPECT_EQ("RenameFileError", error.m_key);
    // The first parameter is the source path and the third the system's error text. The size is
    // asserted fatally because the lines below index the vector.
    ASSERT_EQ(3u, error.m_parameters.size());
    EXPECT_EQ(dir / "gone", error.m_parameters[0]);
    EXPECT_EQ("No such file or directory", error.m_parameters[2]);
}

TEST(FileSystemUtilsTest, RenameAcrossFileSystemsCopiesAndRemoves)
{
    TempDir dir;
    const char* otherRoot = "/dev/shm";
    struct stat here{};
    struct stat there{};
    // Rename only has to fall back to copying when the device numbers differ, so the test needs
    // two file systems and write access to the second. Without them it is skipped, since a plain
    // rename would prove nothing.
    if ((0 != ::stat(dir.Path().c_str(), &here)) || (0 != ::stat(otherRoot, &there)) || (here.st_dev == there.st_dev) ||
        (0 != ::access(otherRoot, W_OK)))
    {
        GTEST_SKIP() << "no second writable file system at hand";
    }
    // This file lies outside the TempDir, so its name carries the process id to keep parallel runs
    // apart.
    const std::string source = std::string(otherRoot) + "/kelvo-rename-" + std::to_string(::getpid());
    WriteAll(source, std::string(100000, 'z'));
    // chmod sets the mode exactly, whatever the umask is. With a usual umask of 022 the old dst
    // has 0644, so finding 0640 on it later shows that the mode came from the source.
    ASSERT_EQ(0, ::chmod(source.c_str(), 0640));
    WriteAll(dir / "dst", "old");
    FileSystemUtils::RenameFile(W(source), W(dir / "dst"));
    EXPECT_FALSE(Exists(source));
    EXPECT_EQ(std::string(100000, 'z'), ReadAll(dir / "dst"));
    EXPECT_EQ(0640u, PermissionsOf(dir / "dst"));
    // One entry means that dst alone is left in the directory.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()))
        << "no temporary copy is left behind";
}

TEST(FileSystemUtilsTest, SplitFilenameExt)
{
    struct Case
    {
        const char* m_basename;
        const char* m_name;
        const char* m_extension;
    };
    // The last dot splits the name, but only from the third character on: "ab.c" gives "ab" and
    // ".c", while "a.txt" (dot at index 1) and ".profile" (index 0) stay whole with a NULL
    // extension. A trailing dot counts as the extension ".".
    for (const Case& c : {Case{"archive.tar.gz", "archive.tar", ".gz"}, Case{"a.txt", "a.txt", "<NULL>"},
                          Case{".profile", ".profile", "<NULL>"}, Case{"noext", "noext", "<NULL>"},
                          Case{"ab.c", "ab", ".c"}, Case{"trail.", "trail", "."}})
    {
        kelvo_wstring name;
        // The old content shows that the call overwrites the extension with NULL when there is
        // none.
        kelvo_wstring extension(u"stale");
        FileSystemUtils::SplitFilenameExt(W(c.m_basename), name, extension);
        EXPECT_EQ(c.m_name, U(name)) << c.m_basename;
        EXPECT_EQ(c.m_extension, U(extension)) << c.m_basename;
    }
    kelvo_wstring name;
    kelvo_wstring extension;
    // The function takes a base name only; a directory separator in it is refused.
    EXPECT_THROW(FileSystemUtils::SplitFilenameExt(W("dir/file.txt"), name, extension), std::runtime_error);
}

TEST(FileSystemUtilsTest, SeparatorAndWorkingDirectory)
{
    EXPECT_EQ("/", U(FileSystemUtils::GetDirectorySeparator()));
    EXPECT_EQ(std::filesystem::current_path().string(), U(FileSystemUtils::GetCurrentWorkingDirectory()));
}

TEST(FileUtilsTest, ModeStrings)
{
    // OPENMODE_SWAP shares "w+b" with OPENMODE_READWRITE_NEW, so a mode cannot be recovered from
    // its string.
    const std::pair<OpenMode, const char*> table[] = {
        {OPENMODE_READONLY, "rb"},      {OPENMODE_WRITE_NEW, "wb"},      {OPENMODE_APPEND, "ab"},
        {OPENMODE_READWRITE, "r+b"},    {OPENMODE_READWRITE_NEW, "w+b"}, {OPENMODE_READAPPEND, "a+b"},
        {OPENMODE_SWAP, "w+b"}};
    for (const auto& [mode, text] : table)
    {
        EXPECT_STREQ(text, FileUtils::GetModeString(mode));
    }
    EXPECT_EQ("UnrecognizedOpenMode", ThrownKey([] { FileUtils::GetModeString(static_cast<OpenMode>(0)); }));
    EXPECT_EQ("UnrecognizedOpenMode", ThrownKey([] { FileUtils::GetModeString(static_cast<OpenMode>(8)); }));
}

TEST(LastErrorTextTest, SystemTextsAndUnknownCodes)
{
    EXPECT_EQ("No such file or directory", U(GetLastErrorText(ENOENT)));
    // Codes the system does not know are shown as eight hexadecimal digits, padded with zeros:
    // 99999 is 0x1869F.
    EXPECT_EQ("Unknown errno error 0x0001869F", U(GetLastErrorText(99999)));
    // The overload without an argument reads errno, so nothing may run between this assignment and
    // the call that could change it.
    errno = EACCES;
    EXPECT_EQ("Permission denied", U(GetLastErrorText()));
}

TEST(DirectoryUtilTest, IsRelativePath)
{
    struct Case
    {
        const char* m_path;
        bool m_relative;
    };
    // Only a leading slash makes a path absolute. "C:\\x" therefore counts as relative, and so do
    // the empty and the NULL string.
    for (const Case& c : {Case{"", true}, Case{".", true}, Case{"./x", true}, Case{"../x", true}, Case{"x/y", true},
                          Case{"x", true}, Case{"/abs", false}, Case{"/", false}, Case{"C:\\x", true}})
    {
        EXPECT_EQ(c.m_relative, DirectoryUtil::IsRelativePath(W(c.m_path))) << c.m_path;
        EXPECT_EQ(c.m_relative, DirectoryUtil::IsRelativePath(kelvo_string(c.m_path))) << c.m_path;
    }
    EXPECT_TRUE(DirectoryUtil::IsRelativePath(kelvo_wstring()));
}

TEST(DirectoryUtilTest, SplitFilePath)
{
    struct Case
    {
        const char* m_path;
        const char* m_directory;
        const char* m_file;
    };
    // The directory keeps its trailing slash, so directory and file joined give the path again:
    // "/a/" and "b.so" make "/a/b.so".
    for (const Case& c : {Case{"/a/b.so", "/a/", "b.so"}, Case{"b.so", "<NULL>", "b.so"}, Case{"/a/", "/a/", ""},
                          Case{"/x", "/", "x"}})
    {
        kelvo_wstring directory(u"stale");
        kelvo_wstring file;
        SplitFilePath(W(c.m_path), directory, file);
        EXPECT_EQ(c.m_directory, U(directory)) << c.m_path;
        EXPECT_EQ(c.m_file, U(file)) << c.m_path;
    }
}

TEST(DirectoryUtilTest, TheLibrarysLocationIsTheResolvedModulePath)
{
    // The tests reach the product code through the shared library beside them, not
    // through the program.
    char* self = ::realpath("/proc/self/exe", nullptr);
    // realpath allocates the buffer, so the text is copied into a std::string before it is freed.
    ASSERT_NE(nullptr, self);
    const std::string program(self);
    std::free(self);
    // The + 1 keeps the slash, which GetDriverLibDirPath also returns.
    const std::string directory = program.substr(0, program.rfind('/') + 1);

    EXPECT_EQ(directory + "libkelvo_internal.so", U(DirectoryUtil::GetDriverLibPath()));
    EXPECT_EQ(directory, U(DirectoryUtil::GetDriverLibDirPath()));
    EXPECT_FALSE(DirectoryUtil::IsRelativePath(DirectoryUtil::GetDriverLibPath()));
    // Comparing addresses, not texts, shows that both calls return a reference to the same stored
    // string.
    EXPECT_EQ(&DirectoryUtil::GetDriverLibPath(), &DirectoryUtil::GetDriverLibPath()) << "found once, kept";
}
