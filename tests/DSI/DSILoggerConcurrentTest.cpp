/*
 * Hammers a shared logger from several threads and then checks the stored lines for records that
 * were torn or mixed with others. The first test writes to a logger in memory while one more
 * thread changes locale and level; the second writes to a file logger whose file is read back line
 * by line. The threads wait at a gate so that they start together, and the formatted messages
 * carry writer and line number, from which the expected text is rebuilt.
 */
#include <atomic>
#include <fstream>
#include <cstdio>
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
    // A multiple of four, because the writers pick their action by line % 4: with 2000 lines each
    // action runs exactly 500 times per writer, which the error count at the end relies on.
    constexpr int LINES_PER_WRITER = 2000;

    TEST(DSILoggerConcurrentTest, LoggingWhileLevelAndLocaleChange)
    {
        KelvoTest::TempDir messages;
        for (const char* locale : {"en-US", "de-DE", "fr-FR"})
        {
            // The text in a locale's file is the locale name plus the parameter, so a localized
            // message ending in "de-DE p" reveals which file it came from.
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
            // writer is copied because the loop variable changes and goes away while the threads
            // run; the rest is shared by reference and outlives the joins.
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
                            // SetLocale may run at this very moment. The name can be any of the
                            // three, but a torn or half-changed text would not be in the set.
                            const std::string locale = logger.GetLocale();
                            EXPECT_EQ(1u, locales.count(locale)) << locale;
                            break;
                        }
                    }
                }
                // Counted after the last line, so the controller keeps switching until all four
                // writers are through; without it the controller's loop, and with it the final
                // join, would not end.
                ++writersDone;
            });
        }
        threads.emplace_back([&] {
            start.Pass();
            const char* const cycle[] = {"en-US", "de-DE", "fr-FR"};
            for (int round = 0; writersDone.load() < WRITERS; ++round)
            {
                logger.SetLocale(cycle[round % 3]);
                // Levels run from 3 (WARNING) to 6 (TRACE). Round 0 pairs en-US with 3, round 5
                // pairs fr-FR with 4; as 3 and 4 share no factor, twelve rounds pass through every
                // pairing. INFO and DEBUG lines are dropped at some levels, so their number
                // depends on timing.
                logger.SetLogLevel(static_cast<LogLevel>(3 + round % 4));
            }
        });
        start.Open();
        for (std::thread& thread : threads)
        {
            thread.join();
        }

        const std::set<std::string> localized{"[Kelvo][ODBC] (1) en-US p", "[Kelvo][ODBC] (1) de-DE p",
                                              "[Kelvo][ODBC] (1) fr-FR p"};
        std::size_t errors = 0;
        for (const MemoryDSILogger::Line& line : logger.Lines())
        {
            if (Kelvo::Support::LOG_ERROR == line.m_level)
            {
                ++errors;
                EXPECT_EQ(1u, localized.count(line.m_message)) << line.m_message;
            }
            else
            {
                int writer = -1;
                int number = -1;
                ASSERT_EQ(2, std::sscanf(line.m_message.c_str(), "writer %d line %d", &writer, &number))
                    << line.m_message;
                // sscanf stops after the second number and would miss foreign text behind it.
                // Rebuilding the message from the two numbers and comparing it in full catches
                // that.
                EXPECT_EQ("writer " + std::to_string(writer) + " line " + std::to_string(number), line.m_message);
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

        // The logger is destroyed before its file is opened here, so no line can still be pending
        // in it.
        std::ifstream stream(path);
        const std::string suffix = " with some text to make the line longer than a few bytes";
        std::string line;
        int count = 0;
        while (std::getline(stream, line))
        {
            ++count;
            std::string rest;
            ASSERT_TRUE(KelvoTest::SplitLogLine(line, "INFO ", rest)) << line;
            int writer = -1;
            int number = -1;
            ASSERT_EQ(2, std::sscanf(rest.c_str(), "Kelvo::Test::Writer::Run: writer %d line %d", &writer, &number))
                << rest;
            EXPECT_EQ("Kelvo::Test::Writer::Run: writer " + std::to_string(writer) + " line " +
                          std::to_string(number) + suffix,
                      rest);
        }
        // 4 writers times 500 lines make 2000; a lost line would lower the count and a split one
        // would raise it.
        EXPECT_EQ(WRITERS * 500, count);
    }
}
