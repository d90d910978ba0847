#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Support/TypedDataWrapper/HashBytes.h"

using Kelvo::Support::HashBytes;

// Value hashes feed hash joins and grouping that may spill to disk, so they must be the
// published MurmurHash3 x64 128-bit values (first half), stable across processes.
TEST(HashBytesTest, MatchesPublishedVectors)
{
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(HashBytes(fox.data(), fox.size(), 0), 0xE34BBC7BBC071B6CULL);
    EXPECT_EQ(HashBytes("", 0, 0), 0u);
}

TEST(HashBytesTest, NullReturnsSeedAndAlignmentDoesNotMatter)
{
    EXPECT_EQ(HashBytes(nullptr, 12, 7), 7u);
    alignas(16) char buffer[64];
    const char text[] = "0123456789abcdefXYZ";  // one block and a 3-byte tail
    std::memcpy(buffer, text, sizeof text - 1);
    std::memcpy(buffer + 33, text, sizeof text - 1);
    EXPECT_EQ(HashBytes(buffer, sizeof text - 1, 42), HashBytes(buffer + 33, sizeof text - 1, 42));
    EXPECT_NE(HashBytes(buffer, sizeof text - 1, 42), HashBytes(buffer, sizeof text - 1, 43));
}
