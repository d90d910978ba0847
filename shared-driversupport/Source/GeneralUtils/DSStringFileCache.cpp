#include "shared-driversupport/Source/GeneralUtils/DSStringFileCache.h"

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/FileSystemUtils.h"
#include "Support/PlatformAbstraction/TextFile.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* FILE_CACHE_CLASS = "DSStringFileCache";
        constexpr std::uint32_t FIELD_COUNT = 3;

        std::uint32_t RandomPause()
        {
            thread_local std::mt19937 generator(std::random_device{}());
            return static_cast<std::uint32_t>(generator() % 300) + 50;
        }
    }

    DSStringFileCache::DSStringFileCache(
        const kelvo_wstring& in_path,
        Support::ILogger* in_logger,
        bool in_hideKeys,
        bool in_hideValues,
        bool in_logDestruction,
        std::uint32_t in_attempts,
        char in_delimiter) :
        DSStringCache(in_logger, in_hideKeys, in_hideValues, in_logDestruction),
        m_memory(in_logger, in_hideKeys, in_hideValues, false),
        m_path(in_path),
        m_attempts(in_attempts),
        m_delimiter(in_delimiter),
        m_sleeper([](std::uint32_t in_milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(in_milliseconds));
        })
    {
    }

    DSStringFileCache::~DSStringFileCache() = default;

    void DSStringFileCache::SetClock(DSCacheClock in_clock)
    {
        m_memory.SetClock(std::move(in_clock));
    }

    void DSStringFileCache::SetSleeper(Sleeper in_sleeper)
    {
        Support::CriticalSectionLock guard(m_fileLock);
        m_sleeper = std::move(in_sleeper);
    }

    bool DSStringFileCache::IsStorable(const kelvo_string& in_text) const
    {
        return kelvo_string::npos == in_text.find_first_of(kelvo_string(1, m_delimiter) + "\r\n");
    }

    void DSStringFileCache::CheckFolder() const
    {
        const kelvo_string path = m_path.GetAsUTF8();
        const std::size_t slash = path.find_last_of('/');
        if ((kelvo_string::npos == slash) || (0 == slash))
        {
            return;
        }
        const kelvo_string folder = path.substr(0, slash);
        const int error = Support::FileSystemUtils::CreateDirectories(folder, 0700);
        struct stat info = {};
        if ((0 != error) || (0 != ::stat(folder.c_str(), &info)))
        {
            throw std::runtime_error("The cache folder \"" + folder + "\" cannot be made");
        }
        if ((info.st_uid != ::geteuid()) || (0 != (info.st_mode & 022)))
        {
            throw std::runtime_error("The cache folder \"" + folder + "\" is open to changes by other users");
        }
    }

    std::unique_ptr<Support::TextFile> DSStringFileCache::OpenTextFileAndObtainLock()
    {
        Support::ILogger* const log = GetLogger();
        for (std::uint32_t attempt = 1; attempt <= m_attempts; ++attempt)
        {
            try
            {
                CheckFolder();
                // Created when missing, never emptied on open: another process may hold the lock.
                auto file = std::make_unique<Support::TextFile>(m_path, Support::OPENMODE_READAPPEND, log, true, true);
                file->SetQuiet();
                if (file->TryLockFile())
                {
                    return file;
                }
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS, "The cache file is locked by another process.");
            }
            catch (const Support::ErrorException& error)
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                                "An error occurred while attempting to open the cache file and obtain a lock. Error detail: %s",
                                GetErrorExceptionLogText(error).c_str());
            }
            catch (const std::exception& error)
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                                "An error occurred while attempting to open the cache file and obtain a lock. Error detail: %s",
                                error.what());
            }
            catch (...)
            {
                // The cache is best-effort: the next attempt, or none, follows.
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                                "An unknown error occurred while attempting to open the cache file and obtain a lock.");
            }
            if (attempt < m_attempts)
            {
                const std::uint32_t pause = RandomPause();
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS, "Sleeping for %lld milliseconds before retrying.",
                                static_cast<long long>(pause));
                m_sleeper(pause);
            }
        }
        return nullptr;
    }

    bool DSStringFileCache::ReadFromCacheFile(Support::TextFile& io_file, std::vector<DSStringCacheEntry>& out_entries)
    {
        Support::ILogger* const log = GetLogger();
        io_file.Seek(0, Support::DIRECTION_FROM_START);
        kelvo_string line;
        while (io_file.ReadLine(line))
        {
            if (!line.empty() && ('\r' == line.back()))
            {
                line.pop_back();
            }
            // Empty fields kept; an empty line has none.
            std::vector<kelvo_string> fields;
            Support::SplitString(line, m_delimiter, fields);
            if (FIELD_COUNT != fields.size())
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                                "The number of cached value parts is %u and it does not match the expected number of cached "
                                "value parts of %u. The cache file is likely corrupted. Clearing the cache file.",
                                static_cast<unsigned>(fields.size()), FIELD_COUNT);
                io_file.Clear();
                return false;
            }
            try
            {
                const std::uint64_t expiry = Support::NumberConverter::ConvertStringToUInt64(fields[0], true);
                out_entries.push_back(DSStringCacheEntry{fields[1], fields[2], expiry});
            }
            catch (const Support::ErrorException& error)
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                                "An error occurred while attempting to parse a line from the cache file. The cache file is "
                                "likely corrupted. Clearing the cache file. Error detail: %s",
                                GetErrorExceptionLogText(error).c_str());
                io_file.Clear();
                return false;
            }
        }
        return true;
    }

    void DSStringFileCache::WriteToCacheFile(Support::TextFile& io_file, const std::vector<DSStringCacheEntry>& in_entries)
    {
        io_file.Clear();
        const kelvo_string delimiter(1, m_delimiter);
        for (const DSStringCacheEntry& entry : in_entries)
        {
            io_file.WriteLine(std::to_string(entry.m_expiry) + delimiter + entry.m_key + delimiter + entry.m_value);
        }
        io_file.Flush();
    }

    void DSStringFileCache::SyncMemoryCacheWithFileCache()
    {
        Support::ILogger* const log = GetLogger();
        try
        {
            std::unique_ptr<Support::TextFile> file = OpenTextFileAndObtainLock();
            if (!file)
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                                "Unable to open the cache file and obtain a lock. Cache sync unsuccessful.");
                return;
            }
            std::vector<DSStringCacheEntry> fileEntries;
            if (!ReadFromCacheFile(*file, fileEntries))
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS, "Unable to read values from cache file. Cache sync unsuccessful.");
                return;
            }
            m_memory.SetValues(fileEntries);
            std::vector<DSStringCacheEntry> memoryEntries;
            if (!m_memory.GetValues(memoryEntries))
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                                "Unable to retrieve values from the memory cache. Cache sync unsuccessful.");
                return;
            }
            WriteToCacheFile(*file, memoryEntries);
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                            "An error occurred while synchronizing the in-memory cache with the cache file. Cache sync "
                            "unsuccessful. Error detail: %s",
                            GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // The cache is best-effort: the in-memory entries stay as they are.
            KELVO_LOG_TRACE(log, DS_NAMESPACE, FILE_CACHE_CLASS,
                            "An unknown error occurred while synchronizing the in-memory cache with the cache file. Cache sync "
                            "unsuccessful.");
        }
    }

    bool DSStringFileCache::GetValue(const kelvo_string& in_key, kelvo_string& out_value, std::uint64_t& out_expiry)
    {
        Support::CriticalSectionLock guard(m_fileLock);
        bool found = false;
        try
        {
            found = m_memory.GetValue(in_key, out_value, out_expiry);
            if (!found)
            {
                SyncMemoryCacheWithFileCache();
                found = m_memory.GetValue(in_key, out_value, out_expiry);
            }
            if (found && m_memory.ReadAndClearCacheUpdatedFlag())
            {
                SyncMemoryCacheWithFileCache();
            }
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be read counts as a miss.
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, FILE_CACHE_CLASS,
                            "An unknown error had occurred while attempting to get the value with key %s from the cache.",
                            GetKeyStrForLoggingOrErrMsg(in_key).c_str());
        }
        return found;
    }

    bool DSStringFileCache::SetValue(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry)
    {
        if (!IsStorable(in_key) || !IsStorable(in_value))
        {
            // Such a line would not read back as three fields, and the next sync of any
            // process would empty the whole file.
            KELVO_LOG_WARNING(GetLogger(), DS_NAMESPACE, FILE_CACHE_CLASS,
                              "The value %s with key %s holds the delimiter or a line break and cannot be cached.",
                              GetValStrForLoggingOrErrMsg(in_value).c_str(), GetKeyStrForLoggingOrErrMsg(in_key).c_str());
            return false;
        }
        Support::CriticalSectionLock guard(m_fileLock);
        try
        {
            if (!m_memory.SetValue(in_key, in_value, in_expiry))
            {
                return false;
            }
            SyncMemoryCacheWithFileCache();
            return true;
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be stored is only logged.
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, FILE_CACHE_CLASS,
                            "An unknown error had occurred while attempting to set the value %s with key %s and expiry %llu to "
                            "the cache.",
                            GetValStrForLoggingOrErrMsg(in_value).c_str(), GetKeyStrForLoggingOrErrMsg(in_key).c_str(),
                            static_cast<unsigned long long>(in_expiry));
            return false;
        }
    }
}
