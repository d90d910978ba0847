#include <atomic>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIFileLogger.h"
#include "DSITestSupport.h"
#include "MemoryDSILogger.h"
#include "Support/ErrorException.h"
#include "Support/ThreadTestHelpers.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::LogLevel;
    using KelvoTest::Gate;
    using KelvoTest::MemoryDSILogger;
    using KelvoTest::ScopedDriverSettings;

    constexpr int WRITERS = 4;
    constexpr int LINES_PER_WRITER = 2000;

    TEST(DSILoggerConcurrentTest, LoggingWhileLevelAndLocaleChange)
    {
        KelvoTest::TempDir messages;
        for (const char* locale : {"en-US", "de-DE", "fr-FR"})
        {
            messages.Write(std::string(locale) + "/ODBCMessages.xml",
                           KelvoTest::MessageFile("ODBC", 1,
                                                  KelvoTest::ErrorElement("Key", 1, std::string(locale) + " %1%")));
        }
        ScopedDriverSettings settings(KelvoTest::SettingMap{{"ERRORMESSAGESPATH", messages.Folder()}});
        KelvoTest::TestDriver driver;
        KelvoTest::ScopedDriverRegistration registration(&driver);

        const Kelvo::Support::ErrorException exception(
            Kelvo::Support::DIAG_GENERAL_ERROR, 1, kelvo_wstring(u"Key"),
            std::vector<Kelvo::Support::LocalizableString>{Kelvo::Support::LocalizableString(kelvo_wstring(u"p"))});

        MemoryDSILogger logger(Kelvo::Support::LOG_TRACE, "Kelvo");
        const std::set<std::string> locales{"en-US", "de-DE", "fr-FR"};
        Gate start;
        std::atomic<int> writersDone{0};

        std::vector<std::thread> threads;
        for (int writer = 0; writer < WRITERS; ++writer)
        {
            threads.emplace_back([&, writer] {
                start.Pass();
                for (int line = 0; line < LINES_PER_WRITER; ++line)
                {
                    switch (line % 4)
                    {
                        case 0:
                            logger.LogInfo("Kelvo::Test", "Writer", "Run", "writer %d line %d", writer, line);
                            break;
                        case 1:
                            logger.Log(Kelvo::Support::LOG_DEBUG, "Kelvo::Test", "Writer", "Run", "writer %d line %d",
                                       writer, line);
                            break;
                        case 2:
                        {
                            // Each exception copy localizes in the logger's locale of the moment.
                            const Kelvo::Support::ErrorException copy(exception);
                            logger.LogError("Kelvo::Test", "Writer", "Run", copy);
                            break;
                        }
                        default:
                        {
                            const std::string locale = logger.GetLocale();
                            EXPECT_EQ(1u, locales.count(locale)) << locale;
                            break;
                        }
                    }
                }
                ++writersDone;
            });
        }
        threads.emplace_back([&] {
            start.Pass();
            const char* const cycle[] = {"en-US", "de-DE", "fr-FR"};
            for (int round = 0; writersDone.load() < WRITERS; ++round)
            {
                logger.SetLocale(cycle[round % 3]);
                logger.SetLogLevel(static_cast<LogLevel>(3 + round % 4));
            }
        });
        start.Open();
        for (std::thread& thread : threads)
        {
            thread.join();
        }

        const std::regex written("writer \\d+ line \\d+");
        const std::regex localized("\\[Kelvo\\]\\[ODBC\\] \\(1\\) (en-US|de-DE|fr-FR) p");
        std::size_t errors = 0;
        for (const MemoryDSILogger::Line& line : logger.Lines())
        {
            if (Kelvo::Support::LOG_ERROR == line.m_level)
            {
                ++errors;
                EXPECT_TRUE(std::regex_match(line.m_message, localized)) << line.m_message;
            }
            else
            {
                EXPECT_TRUE(std::regex_match(line.m_message, written)) << line.m_message;
                EXPECT_TRUE(Kelvo::Support::LOG_INFO == line.m_level || Kelvo::Support::LOG_DEBUG == line.m_level);
            }
        }
        // Errors pass at every level the controller sets.
        EXPECT_EQ(static_cast<std::size_t>(WRITERS * LINES_PER_WRITER / 4), errors);
    }

    TEST(DSILoggerConcurrentTest, FileLinesNeverInterleave)
    {
        ScopedDriverSettings settings;
        KelvoTest::TempDir folder;
        const std::string path = folder.Folder() + "concurrent.log";
        {
            Kelvo::DSI::DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(path), Kelvo::Support::LOG_INFO, "", 0, 2);
            Gate start;
            std::vector<std::thread> threads;
            for (int writer = 0; writer < WRITERS; ++writer)
            {
                threads.emplace_back([&, writer] {
                    start.Pass();
                    for (int line = 0; line < 500; ++line)
                    {
                        logger.LogInfo("Kelvo::Test", "Writer", "Run", "writer %d line %d %s", writer, line,
                                       "with some text to make the line longer than a few bytes");
                    }
                });
            }
            start.Open();
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        }

        std::ifstream stream(path);
        const std::regex lineFormat(".* INFO  \\d+ Kelvo::Test::Writer::Run: writer \\d line \\d+ with some text to "
                                    "make the line longer than a few bytes\\r?");
        std::string line;
        int count = 0;
        while (std::getline(stream, line))
        {
            ++count;
            EXPECT_TRUE(std::regex_match(line, lineFormat)) << line;
        }
        EXPECT_EQ(WRITERS * 500, count);
    }
}
