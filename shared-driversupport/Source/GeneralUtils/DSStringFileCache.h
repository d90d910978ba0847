#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"

namespace Kelvo::Support
{
    class TextFile;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_wstring;

    /// An expiring string cache kept in memory and mirrored into a text file shared by every
    /// process of the user: each stored value, and each lookup that misses or sees a change,
    /// merges the file and the memory (for each key the later expiry wins) and rewrites the
    /// file under an exclusive whole-file lock.
    ///
    /// File: one line per entry, "expiry<d>key<d>value" (CR LF written, LF accepted), latest
    /// expiry first. Keys and values must not hold the delimiter or a line break: SetValue
    /// refuses them. A line that does not split into three fields, or whose expiry is not a
    /// number, empties the file (memory entries are written back at the next sync).
    ///
    /// The file is created without following a link with mode 0600, in a folder of mode 0700
    /// (made when missing); an existing file must belong to the user, and an existing folder
    /// must belong to the user and be closed to writes of others. The lock is tried without
    /// waiting, up to `attempts` times with pauses of 50 to 349 ms between tries (none after
    /// the last). No operation throws.
    class DSStringFileCache : public DSStringCache
    {
    public:
        /// Sleeps the given milliseconds between tries.
        using Sleeper = std::function<void(std::uint32_t)>;

        DSStringFileCache(
            const kelvo_wstring& in_path,
            Support::ILogger* in_logger,
            bool in_hideKeys,
            bool in_hideValues,
            bool in_logDestruction,
            std::uint32_t in_attempts,
            char in_delimiter);

        ~DSStringFileCache() override;

        bool GetValue(const kelvo_string& in_key, kelvo_string& out_value, std::uint64_t& out_expiry) override;
        bool SetValue(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry) override;

        /// Replaces the clock of the memory cache.
        void SetClock(DSCacheClock in_clock);

        /// Replaces the pause between tries (a thread sleep by default).
        void SetSleeper(Sleeper in_sleeper);

    private:
        std::unique_ptr<Support::TextFile> OpenTextFileAndObtainLock();
        bool ReadFromCacheFile(Support::TextFile& io_file, std::vector<DSStringCacheEntry>& out_entries);
        void WriteToCacheFile(Support::TextFile& io_file, const std::vector<DSStringCacheEntry>& in_entries);
        void SyncMemoryCacheWithFileCache();

        /// Whether the text may stand in a line of the file.
        bool IsStorable(const kelvo_string& in_text) const;

        /// Creates the folder of the file (0700) or checks an existing one.
        void CheckFolder() const;

        DSStringMemoryCache m_memory;
        Support::CriticalSection m_fileLock;
        kelvo_wstring m_path;
        std::uint32_t m_attempts;
        char m_delimiter;
        Sleeper m_sleeper;
    };
}
