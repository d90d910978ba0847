/*
 * Tests how FileHandler writes lines, rotates and numbers its files, restricts their mode and
 * deals with failures, mostly by comparing a whole folder with the expected names and contents.
 * The fixture supplies the folder and the log's path, a Handler writes lines into it, and List
 * takes the snapshot to compare. The size limits are tiny, so one or two lines cause a rotation.
 * Line lengths therefore matter: each line ends in "\r\n", and these two bytes count towards the
 * limit.
 */
#include <cstdarg>
#include <filesystem>
#include <map>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/PlatformAbstraction/FileHandler.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/RecordingLogger.h"

using namespace Kelvo::Support;
using KelvoTest::ReadFile;
using KelvoTest::TempFolder;
using KelvoTest::WriteFile;

namespace
{
    using Listing = std::map<std::string, std::string>;

    /// A handler held by reference count for the scope.
    class Handler
    {
    public:
        Handler(const std::string& in_path, std::uint64_t in_maxSize, std::uint32_t in_maxCount) :
            m_handler(new FileHandler(kelvo_wstring::CreateFromUTF8(in_path), in_maxSize, in_maxCount))
        {
            // Pairs with the single Release in the destructor.
            m_handler->Retain();
        }

        ~Handler()
        {
            m_handler->Release();
        }

        // A copy would release the same reference a second time.
        Handler(const Handler&) = delete;
        Handler& operator=(const Handler&) = delete;

        // Gives tests the bare CanWrite and WriteFormattedLine, where the result of each matters
        // by itself.
        FileHandler* operator->() const
        {
            return m_handler;
        }

        /// One line as the file logger writes it: ask, then write.
        bool Write(const char* in_format, ...) __attribute__((format(printf, 2, 3)))
        {
            // Asked before va_start, so that the early return leaves no argument list without its
            // va_end.
            if (!m_handler->CanWrite())
            {
                return false;
            }
            va_list args;
            va_start(args, in_format);
            const bool written = m_handler->WriteFormattedLine(in_format, args, false);
            va_end(args);
            return written;
        }

    private:
        FileHandler* m_handler;
    };

    /// Every file of the folder with its contents.
    Listing List(const TempFolder& in_folder)
    {
        // The map sorts by name, so the unspecified order of the directory iterator does not
        // affect comparisons.
        Listing listing;
        for (const auto& entry : std::filesystem::directory_iterator(in_folder.Path()))
        {
            listing[entry.path().filename().string()] =
                entry.is_directory() ? std::string("<dir>") : ReadFile(entry.path().string());
        }
        return listing;
    }

    unsigned Mode(const std::string& in_path)
    {
        // Zeroed first, so a failed stat returns mode 0 and not a random value.
        struct stat info = {};
        EXPECT_EQ(0, ::stat(in_path.c_str(), &info)) << in_path;
        return info.st_mode & 07777;
    }

    class FileHandlerTest : public testing::Test
    {
    protected:
        TempFolder m_folder;
        // Built from m_folder, so it must be declared after it.
        const std::string m_path = m_folder / "driver.log";
    };
}

TEST_F(FileHandlerTest, CountThreeShiftsTheOlderFilesAndDropsTheOldest)
{
    // Two 8-byte lines reach the 16-byte limit exactly: the file rotates at once and keeps
    // the line that reached the limit.
    Handler handler(m_path, 16, 3);
    // "a-0001" and its line end are 8 bytes, half the limit, so nothing rotates yet.
    ASSERT_TRUE(handler.Write("a-%04d", 1));
    EXPECT_EQ((Listing{{"driver.log", "a-0001\r\n"}}), List(m_folder));
    ASSERT_TRUE(handler.Write("a-%04d", 2));
    EXPECT_EQ((Listing{{"driver.log", ""}, {"driver.1.log", "a-0001\r\na-0002\r\n"}}), List(m_folder));

    ASSERT_TRUE(handler.Write("b-0001"));
    ASSERT_TRUE(handler.Write("b-0002"));
    EXPECT_EQ((Listing{{"driver.log", ""}, {"driver.1.log", "b-0001\r\nb-0002\r\n"}, {"driver.2.log", "a-0001\r\na-0002\r\n"}}),
              List(m_folder));

    ASSERT_TRUE(handler.Write("c-0001"));
    ASSERT_TRUE(handler.Write("c-0002"));
    // The count of three includes driver.log itself, which leaves room for numbers 1 and 2. The
    // rotation after the second c line therefore dropped the a lines.
    ASSERT_TRUE(handler.Write("d-0001"));
    EXPECT_EQ((Listing{{"driver.log", "d-0001\r\n"},
                       {"driver.1.log", "c-0001\r\nc-0002\r\n"},
                       {"driver.2.log", "b-0001\r\nb-0002\r\n"}}),
              List(m_folder));
    // The mode is checked on the current file and on one that has been shifted.
    EXPECT_EQ(0600u, Mode(m_folder / "driver.log"));
    EXPECT_EQ(0600u, Mode(m_folder / "driver.2.log"));
}

TEST_F(FileHandlerTest, FilesOfAnEarlierRunAreShiftedToo)
{
    WriteFile(m_folder / "driver.log", "run1-current\r\n");
    WriteFile(m_folder / "driver.1.log", "run1-older\r\n");
    WriteFile(m_folder / "driver.2.log", "run1-oldest\r\n");
    // The 14 bytes already in driver.log and the 6 of "run2\r\n" make exactly 20, so the first
    // write rotates. This works only if the size left by the earlier run is counted.
    Handler handler(m_path, 20, 3);
    ASSERT_TRUE(handler.Write("run2"));
    EXPECT_EQ((Listing{{"driver.log", ""}, {"driver.1.log", "run1-current\r\nrun2\r\n"}, {"driver.2.log", "run1-older\r\n"}}),
              List(m_folder));
}

TEST_F(FileHandlerTest, GapsInTheNumberingAreSurvived)
{
    WriteFile(m_folder / "driver.2.log", "oldest\r\n");
    // Each line below is 6 characters and a line end, 8 bytes, so each write rotates.
    Handler handler(m_path, 8, 3);
    ASSERT_TRUE(handler.Write("first!"));
    // The file numbered 2 is dropped although there is no number 1 to take its place.
    EXPECT_EQ((Listing{{"driver.log", ""}, {"driver.1.log", "first!\r\n"}}), List(m_folder));

    ASSERT_TRUE(handler.Write("second"));
    EXPECT_EQ((Listing{{"driver.log", ""}, {"driver.1.log", "second\r\n"}, {"driver.2.log", "first!\r\n"}}), List(m_folder));

    // Someone removes the most recent older file between two rotations.
    std::filesystem::remove(m_folder / "driver.1.log");
    ASSERT_TRUE(handler.Write("third!"));
    // Number 2 held "first!" and was dropped; with number 1 gone, nothing moved up to replace it.
    EXPECT_EQ((Listing{{"driver.log", ""}, {"driver.1.log", "third!\r\n"}}), List(m_folder));
    EXPECT_TRUE(handler->CanWrite());
}

TEST_F(FileHandlerTest, OnlyNumberedFilesOfThisLogCount)
{
    // Files that are not older files of driver.log are never touched.
    const Listing others = {{"driver.x.log", "x"}, {"driver.3.txt", "t"}, {"Driver.4.log", "D"}, {"driver.log.4", "l"}};
    for (const auto& [name, contents] : others)
    {
        WriteFile(m_folder / name, contents);
    }
    {
        // "one\r\n" is 5 bytes, above the limit of 4, so each write rotates.
        Handler handler(m_path, 4, 5);
        ASSERT_TRUE(handler.Write("one"));
        ASSERT_TRUE(handler.Write("two"));
    }
    Listing expected = others;
    expected["driver.log"] = "";
    expected["driver.1.log"] = "two\r\n";
    expected["driver.2.log"] = "one\r\n";
    EXPECT_EQ(expected, List(m_folder));

    // A number beyond the count makes the first rotation start from the oldest index,
    // which it drops.
    WriteFile(m_folder / "driver.7.log", "seven");
    WriteFile(m_folder / "driver.4.log", "four");
    // Count 5 allows the numbers 1 to 4. "four" is dropped from number 4, "one" moves from 2 to 3,
    // "two" from 1 to 2, and the new line becomes number 1. Number 7 lies outside the range and
    // stays as it is.
    Handler handler(m_path, 4, 5);
    ASSERT_TRUE(handler.Write("new"));
    const Listing listing = List(m_folder);
    EXPECT_EQ(0u, listing.count("driver.4.log"));
    EXPECT_EQ("one\r\n", listing.at("driver.3.log"));
    EXPECT_EQ("two\r\n", listing.at("driver.2.log"));
    EXPECT_EQ("new\r\n", listing.at("driver.1.log"));
    EXPECT_EQ("seven", listing.at("driver.7.log"));
}

TEST_F(FileHandlerTest, CountOneEmptiesTheFileAndSizeZeroNeverRotates)
{
    {
        Handler handler(m_path, 8, 1);
        // 6 characters and the line end reach the limit of 8. With a count of one there is no
        // older file to move to, so the contents are discarded.
        ASSERT_TRUE(handler.Write("abcdef"));
        EXPECT_EQ((Listing{{"driver.log", ""}}), List(m_folder));
        ASSERT_TRUE(handler.Write("abc"));
        EXPECT_EQ((Listing{{"driver.log", "abc\r\n"}}), List(m_folder));
    }
    // A limit of 0 means no limit, so the 100 lines stay in one file.
    Handler handler(m_path, 0, 3);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(handler.Write("line %d", i));
    }
    const Listing listing = List(m_folder);
    EXPECT_EQ(1u, listing.size());
    EXPECT_EQ(std::string("abc\r\nline 0\r\n"), listing.at("driver.log").substr(0, 13));
}

TEST_F(FileHandlerTest, NamesWithoutExtensionGetTheNumberAtTheEnd)
{
    WriteFile(m_folder / "driverlog.1", "earlier");
    {
        Handler handler(m_folder / "driverlog", 4, 3);
        ASSERT_TRUE(handler.Write("abc"));
    }
    {
        // A leading dot does not start an extension, so the older file is ".log.1" and not
        // ".1.log".
        Handler handler(m_folder / ".log", 4, 3);
        ASSERT_TRUE(handler.Write("abc"));
    }
    EXPECT_EQ((Listing{{"driverlog", ""}, {"driverlog.1", "abc\r\n"}, {"driverlog.2", "earlier"}, {".log", ""}, {".log.1", "abc\r\n"}}),
              List(m_folder));
}

TEST_F(FileHandlerTest, AnExistingLogIsAppendedToAndRestricted)
{
    WriteFile(m_path, "kept\r\n");
    // The wider mode is set explicitly, so the 0600 below can only come from the handler.
    ASSERT_EQ(0, ::chmod(m_path.c_str(), 0644));
    Handler handler(m_path, 0, 2);
    ASSERT_TRUE(handler.Write("added %s", "line"));
    EXPECT_EQ("kept\r\nadded line\r\n", ReadFile(m_path));
    EXPECT_EQ(0600u, Mode(m_path));
}

TEST_F(FileHandlerTest, AFailedOpenIsRetried)
{
    // The file's folder is created one level deep only.
    const std::string path = m_folder / "a/b/driver.log";
    Handler handler(path, 0, 2);
    // Both "a" and "a/b" are missing, one level more than the handler creates.
    EXPECT_FALSE(handler->CanWrite());
    va_list none = {};
    EXPECT_FALSE(handler->WriteFormattedLine("x", none, false));

    std::filesystem::create_directory(m_folder / "a");
    // The same handler recovers: the open is tried again, and "a/b" is created now that "a"
    // exists.
    EXPECT_TRUE(handler.Write("now"));
    EXPECT_EQ("now\r\n", ReadFile(path));
}

TEST_F(FileHandlerTest, OpenFailuresThrowOnRequest)
{
    // A folder in the log's place cannot be opened for writing, whatever rights the user has.
    std::filesystem::create_directory(m_path);
    Handler handler(m_path, 0, 2);
    EXPECT_FALSE(handler->CanWrite());
    va_list none = {};
    EXPECT_FALSE(handler->WriteFormattedLine("x", none, false));
    // The last argument decides whether a failed open throws or returns false.
    EXPECT_THROW(handler->WriteFormattedLine("x", none, true), ErrorException);
}

TEST_F(FileHandlerTest, AFailedRotationLeavesNoFile)
{
    // A folder where the oldest file would be cannot be removed.
    std::filesystem::create_directories(m_folder / "driver.1.log/inside");
    // With a count of two, number 1 is the oldest index, and there stands a folder that is not
    // empty.
    Handler handler(m_path, 4, 2);
    // The line has reached the file, so the write succeeds; the failed rotation shows only in the
    // calls after it.
    ASSERT_TRUE(handler.Write("abc"));
    EXPECT_FALSE(handler->CanWrite());
    va_list none = {};
    EXPECT_FALSE(handler->WriteFormattedLine("x", none, false));
    EXPECT_EQ("abc\r\n", ReadFile(m_path));
}

TEST_F(FileHandlerTest, ClosingLogsIntoTheSameLogWithoutRotatingAgain)
{
    // The log is a sink of the global logger, as the driver log is, and every line
    // rotates it. Closing the rotated file logs a line that comes back into this log: it
    // is kept, and does not rotate (and close, and log) again.
    Handler handler(m_path, 1, 10);
    KelvoTest::RecordingLogger driverLog(LOG_TRACE);
    // The hook runs inside the outer Write, while the rotation is still under way, and writes to
    // the same handler.
    driverLog.SetHook([&](const KelvoTest::RecordingLogger::Entry& in_entry) {
        EXPECT_TRUE(handler.Write("%s", in_entry.m_message.c_str()));
    });
    // Declared last and so destroyed first: the sink is gone before the handler is released, and a
    // message logged then cannot reach the hook.
    KelvoTest::ScopedSink registered(driverLog);

    ASSERT_TRUE(handler.Write("first"));
    const std::string closing = "Closing file \"" + m_path + "\"";
    // The closing line is far longer than the limit of 1 byte, yet it stays in driver.log.
    EXPECT_EQ((Listing{{"driver.log", closing + "\r\n"}, {"driver.1.log", "first\r\n"}}), List(m_folder));
}

TEST_F(FileHandlerTest, ZeroFilesIsRefused)
{
    // When the constructor throws, the new expression frees the memory itself, so there is nothing
    // to release.
    EXPECT_THROW((void)new FileHandler(kelvo_wstring::CreateFromUTF8(m_path), 1, 0), InvalidArgumentException);
}

TEST(FileHandlerCountTest, LogFileCountTexts)
{
    const struct
    {
        const char* m_text;
        std::uint32_t m_expected;
    } cases[] = {
        {"", 50}, {"0", 50}, {"abc", 50}, {"12x", 50}, {"-3", 50}, {"4294967296", 50},
        {"7", 7}, {"+7", 7}, {"4294967295", 4294967295u},
    };
    // 50 is the fallback for a text that is not a whole number in range. "12x" is refused and not
    // read as 12, zero and negative numbers are refused, and 4294967296 is one above the largest
    // 32-bit value, which is itself accepted.
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(testCase.m_expected, FileHandler::ConvertStringToMaxFileCount(testCase.m_text, 50)) << testCase.m_text;
    }
}
