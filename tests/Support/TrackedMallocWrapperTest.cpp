#include "Support/TrackedMallocWrapper.h"

#include "tools/TraceChild.h"
#include "tools/kelvo_trace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace Kelvo;
using namespace Kelvo::Support;

namespace
{
    // Tests that do not look at the trace keep it off, so lines from failing calls do not
    // open a trace stream in the test process.
    class TrackedMallocWrapperTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            m_savedWord = kelvo_trace_word.load();
            kelvo_trace_word.store(0);
        }
        void TearDown() override { kelvo_trace_word.store(m_savedWord); }

    private:
        std::int32_t m_savedWord = 0;
    };

    using TrackedMallocWrapperDeathTest = TrackedMallocWrapperTest;

    std::string AddressText(const void* in_block)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", in_block);
        return text;
    }
}

TEST_F(TrackedMallocWrapperTest, RecordsAndReleasesBlocks)
{
    TrackedMallocWrapper wrapper;
    void* first = wrapper.Malloc(16);
    void* second = wrapper.Malloc(32);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    std::memset(first, 0xAB, 16);
    EXPECT_EQ(2u, wrapper.GetAllocationCount());

    wrapper.Free(first);
    EXPECT_EQ(1u, wrapper.GetAllocationCount());
    wrapper.Free(nullptr);
    EXPECT_EQ(1u, wrapper.GetAllocationCount());
    wrapper.Free(second);
    EXPECT_EQ(0u, wrapper.GetAllocationCount());
}

TEST_F(TrackedMallocWrapperTest, ZeroSizedBlockFromTheHeapIsRecorded)
{
    TrackedMallocWrapper wrapper;
    void* block = wrapper.Malloc(0);
    // The C heap may answer a size of 0 with null or with a block; a block is tracked.
    EXPECT_EQ(nullptr == block ? 0u : 1u, wrapper.GetAllocationCount());
    wrapper.Free(block);
    EXPECT_EQ(0u, wrapper.GetAllocationCount());
}

TEST_F(TrackedMallocWrapperTest, ReallocKeepsContentsAndReplacesTheRecord)
{
    TrackedMallocWrapper wrapper;
    void* other = wrapper.Malloc(8);
    auto* block = static_cast<char*>(wrapper.Realloc(nullptr, 4));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(2u, wrapper.GetAllocationCount());
    std::memcpy(block, "abc", 4);

    auto* grown = static_cast<char*>(wrapper.Realloc(block, 1 << 20));
    ASSERT_NE(nullptr, grown);
    EXPECT_STREQ("abc", grown);
    EXPECT_EQ(2u, wrapper.GetAllocationCount());

    // The new address is the one recorded: freeing it succeeds.
    wrapper.Free(grown);
    EXPECT_EQ(1u, wrapper.GetAllocationCount());

    EXPECT_EQ(nullptr, wrapper.Realloc(other, 0));
    EXPECT_EQ(0u, wrapper.GetAllocationCount());
}

TEST_F(TrackedMallocWrapperTest, OutOfMemoryLeavesTheRecordsAsTheyWere)
{
    // Under AddressSanitizer this relies on allocator_may_return_null=1 (scripts/env.sh):
    // the sanitizer then fails oversized requests as the C library does.
    TrackedMallocWrapper wrapper;
    const std::size_t huge = SIZE_MAX - 4096;
    EXPECT_THROW(wrapper.Malloc(huge), std::bad_alloc);
    EXPECT_EQ(0u, wrapper.GetAllocationCount());

    auto* block = static_cast<char*>(wrapper.Realloc(nullptr, 3));
    std::memcpy(block, "ok", 3);
    EXPECT_THROW(wrapper.Realloc(block, huge), std::bad_alloc);
    EXPECT_THROW(wrapper.Realloc(nullptr, huge), std::bad_alloc);
    // The old block is still valid and still recorded.
    EXPECT_EQ(1u, wrapper.GetAllocationCount());
    EXPECT_STREQ("ok", block);
    wrapper.Free(block);
    EXPECT_EQ(0u, wrapper.GetAllocationCount());
}

TEST_F(TrackedMallocWrapperTest, DestructorNamesLeakedBlocksWhenTracing)
{
    // The trace stream opens once per process: the child can only point it at its own file
    // when no earlier test of this program opened it (CTest runs every test on its own).
    if (nullptr != Kelvo::kelvo_trace_file.load())
    {
        GTEST_SKIP() << "the trace stream of this process is already open";
    }
    KelvoTest::TempDirectory directory;
    const std::string tracePath = directory / "trace.log";
    const std::string addressFile = directory / "addresses";

    const KelvoTest::ChildResult result = KelvoTest::RunInChild([&] {
        _kelvo_trace_check(("1n:" + tracePath).c_str());
        FILE* addresses = std::fopen(addressFile.c_str(), "w");
        {
            TrackedMallocWrapper wrapper;
            void* kept = wrapper.Malloc(10);
            wrapper.Free(wrapper.Malloc(20));
            void* alsoKept = wrapper.Malloc(30);
            std::fprintf(addresses, "%s\n%s\n", AddressText(kept).c_str(), AddressText(alsoKept).c_str());
        }
        std::fclose(addresses);
        kelvo_trace_flush(false);
        return 0;
    });
    ASSERT_EQ(0, result.code);

    const std::vector<std::string> addresses = KelvoTest::SplitLines(KelvoTest::ReadFile(addressFile));
    ASSERT_EQ(2u, addresses.size());
    std::vector<std::string> leakLines;
    for (const std::string& line : KelvoTest::SplitLines(KelvoTest::ReadFile(tracePath)))
    {
        if (line.find("leaked") != std::string::npos)
        {
            leakLines.push_back(line);
        }
    }
    ASSERT_EQ(2u, leakLines.size());
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_NE(std::string::npos, leakLines[i].find("TrackedMallocWrapper::~TrackedMallocWrapper")) << leakLines[i];
        EXPECT_NE(std::string::npos, leakLines[i].find(addresses[i] + " leaked")) << leakLines[i];
    }
}

TEST_F(TrackedMallocWrapperTest, DestructorFreesLeftBlocksSilentlyWithoutTrace)
{
    // The leak checker of the sanitizer build would report a block this left behind.
    TrackedMallocWrapper wrapper;
    wrapper.Malloc(10);
    wrapper.Realloc(wrapper.Malloc(5), 50);
    EXPECT_EQ(2u, wrapper.GetAllocationCount());
}

TEST_F(TrackedMallocWrapperDeathTest, FreeingABlockTwiceEndsTheProcess)
{
    EXPECT_DEATH(
        {
            TrackedMallocWrapper wrapper;
            void* block = wrapper.Malloc(8);
            wrapper.Free(block);
            wrapper.Free(block);
        },
        "Assertion Failed: it != m_allocatedBlocks.end\\(\\)");
}

TEST_F(TrackedMallocWrapperDeathTest, ReallocOfAForeignBlockEndsTheProcess)
{
    int local = 0;
    EXPECT_DEATH(
        {
            TrackedMallocWrapper wrapper;
            wrapper.Realloc(&local, 8);
        },
        "Assertion Failed: it != m_allocatedBlocks.end\\(\\)");
}
