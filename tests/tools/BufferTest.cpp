/*
 * Pins down when Buffer reallocates and what survives it. Capacity goes up in powers of two, space
 * freed by Consume is reused before any growth, and a refused request leaves the content as it
 * was.
 */
#include "tools/Buffer.h"

#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

using Kelvo::Buffer;

namespace
{
    std::string Content(const Buffer& in_buffer)
    {
        return std::string(reinterpret_cast<const char*>(in_buffer.GetData()), in_buffer.GetLength());
    }
}

TEST(BufferTest, GrowsToPowersOfTwo)
{
    Buffer buffer;
    buffer.Allow(1);
    EXPECT_EQ(8u, buffer.GetCapacity());

    Buffer big;
    big.Allow(1000);
    EXPECT_EQ(1024u, big.GetCapacity());
    big.Put(std::string(1000, 'a').data(), 1000);
    big.Allow(24);
    EXPECT_EQ(1024u, big.GetCapacity()) << "exactly enough room needs no growth";
    big.Allow(100);
    EXPECT_EQ(2048u, big.GetCapacity());
    EXPECT_EQ(std::string(1000, 'a'), Content(big));
}

TEST(BufferTest, CompactsBeforeGrowing)
{
    Buffer buffer;
    buffer.Put("0123456789abcdef", 16);
    ASSERT_EQ(16u, buffer.GetCapacity());
    buffer.Consume(10);
    // The 6 unread bytes plus 8 make 14, which fits in 16 once the unread bytes move to the front,
    // hence the get mark of 0.
    buffer.Allow(8);
    EXPECT_EQ(16u, buffer.GetCapacity());
    EXPECT_EQ(0u, buffer.GetGetMark());
    EXPECT_EQ("abcdef", Content(buffer));
}

TEST(BufferTest, ABufferFilledAndDrainedInTurnsStaysSmall)
{
    Buffer buffer;
    const std::string chunk(100, 'x');
    for (int i = 0; i < 1000; ++i)
    {
        buffer.Put(chunk.data(), 100);
        buffer.Consume(100);
    }
    // 100000 bytes passed through, but no more than 100 were held at once, and 100 rounds up to
    // 128.
    EXPECT_EQ(128u, buffer.GetCapacity());
    EXPECT_EQ(0u, buffer.GetLength());
}

TEST(BufferTest, CapacitiesBeyondTwoGigabytesAreRefused)
{
    Buffer buffer;
    buffer.Put("keep", 4);
    EXPECT_THROW(buffer.Allow((1u << 31) + 1), std::bad_alloc);
    EXPECT_THROW(buffer.Allow(1u << 31), std::bad_alloc) << "4 bytes in use plus 2^31";
    EXPECT_EQ("keep", Content(buffer));
}
