/*
 * These tests cover the string cache that mirrors its entries into a file shared between
 * processes, and the encrypting cache layered on top of it. Reads as well as writes synchronize
 * memory with the file, so a Get can rewrite it or bring in keys stored by another process. A
 * failed synchronization is logged, but the value still counts as stored because memory holds it.
 * The fixture records retry pauses instead of sleeping, and the tests look at the file's text
 * directly.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "DSI/DSITestSupport.h"
#include "shared-driversupport/DSTestSupport.h"
#include "Support/PlatformAbstraction/TextFile.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptedStringCache.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringFileCache.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::Support::kelvo_wstring;

    // No clock is set on these caches, so entries that have to survive need an expiry far ahead.
    constexpr std::uint64_t FUTURE = 4102444800; // 2100-01-01

    using KelvoTest::ReadFileText;

    class DSStringFileCacheTest : public ::testing::Test
    {
    protected:
        // The sleeper only notes the requested pauses, so retries take no time and can be counted.
        // It captures the fixture, which must therefore outlive the cache.
        std::unique_ptr<DSStringFileCache> MakeCache(std::uint32_t in_attempts = 3)
        {
            auto cache = std::make_unique<DSStringFileCache>(kelvo_wstring::CreateFromUTF8(m_path), &m_logger, false, true,
                                                             false, in_attempts, ',');
            cache->SetSleeper([this](std::uint32_t in_milliseconds) { m_pauses.push_back(in_milliseconds); });
            return cache;
        }

        // Takes the base type so that the file cache and the encrypted cache can both be read
        // through it.
        static std::string Get(DSStringCache& io_cache, const std::string& in_key)
        {
            std::string value;
            std::uint64_t expiry = 0;
            return io_cache.GetValue(in_key, value, expiry) ? value : "<none>";
        }

        // Entries pile up during a test, so a match can come from any cache that has used this
        // logger so far.
        bool Logged(const std::string& in_text)
        {
            for (const auto& entry : m_logger.Entries())
            {
                if (std::string::npos != entry.m_message.find(in_text))
                {
                    return true;
                }
            }
            return false;
        }

        KelvoTest::TempDir m_folder;
        // Built from m_folder, so it has to be declared after it. The "cache" subfolder does not
        // exist at first.
        std::string m_path = m_folder.Folder() + "cache/tokens.txt";
        KelvoTest::RecordingLogger m_logger;
        std::vector<std::uint32_t> m_pauses;
    };

    TEST_F(DSStringFileCacheTest, ValuesAreMirroredIntoAPrivateFile)
    {
        auto cache = MakeCache();
        ASSERT_TRUE(cache->SetValue("late", "v2", FUTURE + 10));
        ASSERT_TRUE(cache->SetValue("early", "v1", FUTURE));
        EXPECT_EQ("v1", Get(*cache, "early"));
        // A line is expiry, key and value, closed by CR LF; the first one here reads
        // "4102444810,late,v2".
        EXPECT_EQ(std::to_string(FUTURE + 10) + ",late,v2\r\n" + std::to_string(FUTURE) + ",early,v1\r\n", ReadFileText(m_path));
        struct stat info = {};
        ASSERT_EQ(0, ::stat(m_path.c_str(), &info));
        // The mask 07777 removes the file type bits, leaving the permissions. Only the owner may
        // read and write the file, and the folder, which the cache created itself, is likewise
        // closed to others.
        EXPECT_EQ(0600u, info.st_mode & 07777);
        ASSERT_EQ(0, ::stat((m_folder.Folder() + "cache").c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 07777);
    }

    TEST_F(DSStringFileCacheTest, LinesOfTheFileAreReadAndExpiredOnesDropped)
    {
        // The first line ends in a bare LF and the second in CR LF, and both must be understood.
        // An expiry of 5 lies in 1970, so that entry is dropped.
        m_folder.Write("cache/tokens.txt", std::to_string(FUTURE) + ",key,value\n5,old,gone\r\n");
        ::chmod(m_path.c_str(), 0600);
        ::chmod((m_folder.Folder() + "cache").c_str(), 0700);
        auto cache = MakeCache();
        EXPECT_EQ("value", Get(*cache, "key"));
        // The lookup alone rewrote the file, without the expired entry and with CR LF line ends.
        EXPECT_EQ(std::to_string(FUTURE) + ",key,value\r\n", ReadFileText(m_path));
    }

    TEST_F(DSStringFileCacheTest, CorruptLinesEmptyTheFile)
    {
        // The four cases are a field too many, an empty line, an expiry that is no number and a
        // field too few. One such line costs the whole file, including the valid "kept" entry
        // before it.
        for (const std::string corrupt : {"1,a,b,c\n", "\n", "soon,a,b\n", "12,only-two\n"})
        {
            m_folder.Write("cache/tokens.txt", std::to_string(FUTURE) + ",kept,v\n" + corrupt);
            ::chmod((m_folder.Folder() + "cache").c_str(), 0700);
            auto cache = MakeCache();
            EXPECT_EQ("<none>", Get(*cache, "kept")) << corrupt;
            EXPECT_EQ("", ReadFileText(m_path)) << corrupt;
            EXPECT_TRUE(Logged("Unable to read values from cache file. Cache sync unsuccessful."));
            // The next sync writes what memory holds.
            ASSERT_TRUE(cache->SetValue("new", "n", FUTURE));
            EXPECT_EQ(std::to_string(FUTURE) + ",new,n\r\n", ReadFileText(m_path));
        }
    }

    TEST_F(DSStringFileCacheTest, KeysAndValuesWithTheDelimiterOrLineBreaksAreRefused)
    {
        auto cache = MakeCache();
        ASSERT_TRUE(cache->SetValue("k", "v", FUTURE));
        const std::string before = ReadFileText(m_path);
        // Stored as is, the value "v,w" would give the line "4102444801,a,v,w" with four fields,
        // which counts as corrupt and would empty the file for everyone. Refusing it up front
        // protects the other entries.
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"a,b", "v"}, {"a", "v,w"}, {"a\nb", "v"}, {"a", "v\r"}})
        {
            EXPECT_FALSE(cache->SetValue(key, value, FUTURE + 1));
        }
        EXPECT_EQ(before, ReadFileText(m_path));
        // A new cache has nothing in memory, so this value must come from the file.
        auto other = MakeCache();
        EXPECT_EQ("v", Get(*other, "k"));
    }

    TEST_F(DSStringFileCacheTest, BusyFileIsTriedAsOftenAsAllowed)
    {
        std::filesystem::create_directories(m_folder.Folder() + "cache");
        ::chmod((m_folder.Folder() + "cache").c_str(), 0700);
        // The holder keeps the file locked for the rest of the test, so no attempt by the caches
        // below can succeed.
        Kelvo::Support::TextFile holder(kelvo_wstring::CreateFromUTF8(m_path), Kelvo::Support::OPENMODE_READAPPEND, nullptr,
                                        true, true);
        ASSERT_TRUE(holder.TryLockFile());

        auto once = MakeCache(1);
        // The result is true although the file could not be reached, since the value is in memory.
        EXPECT_TRUE(once->SetValue("k", "v", FUTURE));
        EXPECT_TRUE(m_pauses.empty());
        EXPECT_TRUE(Logged("Unable to open the cache file and obtain a lock. Cache sync unsuccessful."));

        auto thrice = MakeCache(3);
        EXPECT_TRUE(thrice->SetValue("k", "v", FUTURE));
        // Pauses lie between attempts, so three attempts make two pauses, and the single attempt
        // above made none.
        ASSERT_EQ(2u, m_pauses.size());
        for (const std::uint32_t pause : m_pauses)
        {
            EXPECT_GE(pause, 50u);
            EXPECT_LE(pause, 349u);
        }
        // The file is still empty, so neither cache wrote past the lock.
        EXPECT_EQ(0u, std::filesystem::file_size(m_path));
    }

    TEST_F(DSStringFileCacheTest, NoAttemptsNeverOpensTheFile)
    {
        // Zero attempts turn the file off and leave a cache that works from memory alone.
        auto cache = MakeCache(0);
        EXPECT_TRUE(cache->SetValue("k", "v", FUTURE));
        EXPECT_EQ("v", Get(*cache, "k"));
        EXPECT_FALSE(std::filesystem::exists(m_path));
    }

    TEST_F(DSStringFileCacheTest, TwoProcessesMergeTheirKeys)
    {
        auto cache = MakeCache();
        ASSERT_TRUE(cache->SetValue("parent", "p", FUTURE));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (0 == child)
        {
            // The child uses a cache of its own on the same path, so "parent" can reach it only
            // through the file. Twenty attempts give it ample chances to get the lock.
            DSStringFileCache own(kelvo_wstring::CreateFromUTF8(m_path), nullptr, false, true, false, 20, ',');
            const bool stored = own.SetValue("child", "c", FUTURE);
            std::string value;
            std::uint64_t expiry = 0;
            const bool found = own.GetValue("parent", value, expiry) && ("p" == value);
            ::_exit((stored && found) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        // WEXITSTATUS has a meaning only after a normal exit, so this is checked first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
        // The parent's memory never held "child"; the lookup has to read it from the file.
        EXPECT_EQ("c", Get(*cache, "child"));
        EXPECT_EQ("p", Get(*cache, "parent"));
    }

    TEST_F(DSStringFileCacheTest, EncryptedCacheWritesNoPlainValue)
    {
        // The two keys differ only in case and have the same length, so it is their bytes that
        // decide whether decryption works.
        static const std::uint8_t KEY[] = {'p', 'w'};
        static const std::uint8_t OTHER_KEY[] = {'P', 'W'};
        const DSEncryptionSettings settings(KEY, nullptr, 0, "", "_", false, "_", sizeof(KEY), false);
        const DSEncryptionSettings otherSettings(OTHER_KEY, nullptr, 0, "", "_", false, "_", sizeof(OTHER_KEY), false);
        auto file = MakeCache();
        // The encrypted cache gets a plain pointer to the file cache, which is declared earlier
        // and so outlives it.
        DSEncryptedStringCache encrypted(&settings, file.get(), &m_logger, false, true, false);
        ASSERT_TRUE(encrypted.SetValue("token", "plain-token-text", FUTURE));
        EXPECT_EQ("plain-token-text", Get(encrypted, "token"));
        const std::string text = ReadFileText(m_path);
        // The key stays readable in the file; only the value is encrypted.
        EXPECT_NE(std::string::npos, text.find(",token,"));
        EXPECT_EQ(std::string::npos, text.find("plain-token-text"));

        auto otherFile = MakeCache();
        DSEncryptedStringCache wrongKey(&otherSettings, otherFile.get(), &m_logger, false, true, false);
        // A value that can't be decrypted looks like a missing one to the caller, and the log line
        // tells the two apart.
        EXPECT_EQ("<none>", Get(wrongKey, "token"));
        EXPECT_TRUE(Logged("Failed to decrypt the value with key token from the underlying cache"));
        EXPECT_EQ("<none>", Get(encrypted, "missing"));
    }
}
