// The entry point of every test program.
//
// Each run works under a temporary folder of its own, given to the tests as TMPDIR and
// removed when the run ends. Death tests re-run the program in a child process that dies
// before its fixtures' destructors run; the child inherits TMPDIR, so whatever folders it
// made under it go with the parent's folder instead of piling up in the system's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace
{
    /// Makes a private folder under the current temporary folder and points TMPDIR at it
    /// for the life of the object; restores TMPDIR and removes the folder afterwards.
    class RunTemporaryFolder
    {
    public:
        RunTemporaryFolder()
        {
            const char* const previous = std::getenv("TMPDIR");
            if (nullptr != previous)
            {
                m_previous = previous;
                m_hadPrevious = true;
            }
            std::error_code error;
            const std::filesystem::path base = std::filesystem::temp_directory_path(error);
            std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / "kelvo-run-XXXXXX").string();
            if (nullptr == ::mkdtemp(pattern.data()))
            {
                // Without a folder of its own the run still works, in the shared one.
                return;
            }
            m_folder = pattern;
            ::setenv("TMPDIR", m_folder.c_str(), 1);
        }

        ~RunTemporaryFolder()
        {
            if (m_folder.empty())
            {
                return;
            }
            if (m_hadPrevious)
            {
                ::setenv("TMPDIR", m_previous.c_str(), 1);
            }
            else
            {
                ::unsetenv("TMPDIR");
            }
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }

        RunTemporaryFolder(const RunTemporaryFolder&) = delete;
        RunTemporaryFolder& operator=(const RunTemporaryFolder&) = delete;

    private:
        std::string m_folder;
        std::string m_previous;
        bool m_hadPrevious = false;
    };
}

int main(int argc, char** argv)
{
#if defined(__SANITIZE_THREAD__)
    // Arrow's default allocator, chosen at its first use, hands an ended thread's bookkeeping
    // (a lock included) to the next thread through synchronisation the thread sanitizer does
    // not see, which it reports as a race whenever threads come and go. Under the sanitizer
    // the test program and every server it starts (they inherit the variable) allocate Arrow
    // memory with the system allocator instead, whose calls the sanitizer follows.
    ::setenv("ARROW_DEFAULT_MEMORY_POOL", "system", 0);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
    {
        // A death test's child: it works in the folder of the run that started it.
        return RUN_ALL_TESTS();
    }
    const RunTemporaryFolder folder;
    return RUN_ALL_TESTS();
}
