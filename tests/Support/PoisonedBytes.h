#pragma once

// What the AddressSanitizer runtime says of the bytes a pool has poisoned, for the tests of
// the pools. Test code compiles without the sanitizer even in the sanitizer build, so the
// runtime's functions are looked up as the program runs: without it every answer is "not
// poisoned", and the tests that need it skip.

#include <cstddef>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace Kelvo::Support::Testing
{
    /// Whether the program runs with the AddressSanitizer runtime.
    inline bool UnderAddressSanitizer()
    {
        return nullptr != dlsym(RTLD_DEFAULT, "__asan_init");
    }

    /// Whether an access to the byte would be reported (poisoned by a pool, or a redzone or
    /// freed memory of the allocator's).
    inline bool IsPoisoned(const void* in_byte)
    {
        using AddressIsPoisoned = int (*)(const volatile void*);
        static const auto query = reinterpret_cast<AddressIsPoisoned>(dlsym(RTLD_DEFAULT, "__asan_address_is_poisoned"));
        return (nullptr != query) && (0 != query(in_byte));
    }

    /// Whether every byte of the range is usable.
    inline bool IsUsable(const void* in_start, std::size_t in_bytes)
    {
        for (std::size_t offset = 0; offset < in_bytes; ++offset)
        {
            if (IsPoisoned(static_cast<const char*>(in_start) + offset))
            {
                return false;
            }
        }
        return true;
    }

    /// Whether every byte of the range is poisoned.
    inline bool IsPoisonedThroughout(const void* in_start, std::size_t in_bytes)
    {
        for (std::size_t offset = 0; offset < in_bytes; ++offset)
        {
            if (!IsPoisoned(static_cast<const char*>(in_start) + offset))
            {
                return false;
            }
        }
        return true;
    }

    /// Writes the bytes through the C library's memset, whose calls the sanitizer checks also
    /// from code built without it: a poisoned byte among them ends the program with the
    /// sanitizer's report. (Through a volatile pointer, so that no write is made in line.)
    inline void WriteChecked(void* in_start, std::size_t in_bytes)
    {
        void* (*volatile fill)(void*, int, std::size_t) = &std::memset;
        fill(in_start, 0x5A, in_bytes);
    }

    /// A use of pooled memory the sanitizer must report, and what its report says.
    struct ReportedUse
    {
        const char* m_name;
        std::function<void()> m_run;
        const char* m_report;
    };

    /// Expects each use to end its process with the sanitizer's report (a death test), run
    /// there on a thread of its own: its pools hold nothing of other tests', and its first
    /// region is cut from its start.
    inline void ExpectEachReported(const std::vector<ReportedUse>& in_uses)
    {
        for (const ReportedUse& use : in_uses)
        {
            SCOPED_TRACE(use.m_name);
            EXPECT_DEATH(std::thread(use.m_run).join(), use.m_report);
        }
    }
}
