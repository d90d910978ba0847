#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Slick/Huffman.h"

using namespace Kelvo;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    /// The stream of an input, or empty when the coder declines.
    Bytes Encode(const Bytes& in_input, int in_huffiness = 80)
    {
        Bytes out(in_input.size() + 300);
        const std::uint8_t* end = enhuff(out.data(), out.size(), in_input.data(), static_cast<std::uint32_t>(in_input.size()), in_huffiness);
        const std::size_t length = static_cast<std::size_t>(end - out.data());
        if (length >= in_input.size())
        {
            return {};
        }
        out.resize(length);
        return out;
    }

    Bytes Skewed(std::uint32_t in_seed, std::size_t in_length, int in_alphabet)
    {
        std::mt19937 random(in_seed);
        std::geometric_distribution<int> pick(0.3);
        Bytes bytes(in_length);
        for (auto& byte : bytes)
        {
            byte = static_cast<std::uint8_t>('a' + pick(random) % in_alphabet);
        }
        return bytes;
    }

    Bytes Fibonacci(int in_values)
    {
        Bytes bytes;
        std::uint32_t a = 1;
        std::uint32_t b = 1;
        for (int value = 0; value < in_values; ++value)
        {
            bytes.insert(bytes.end(), a, static_cast<std::uint8_t>(value));
            const std::uint32_t next = a + b;
            a = b;
            b = next;
        }
        return bytes;
    }
}

TEST(HuffmanTest, KnownStreamsAndDeclines)
{
    // 16 equal bytes: the single-value form.
    const Bytes equal(16, 'x');
    EXPECT_EQ(Bytes({0, 0, 0, 0, 'x'}), Encode(equal));

    // 12 of one value and 4 of another from one group of eight: a 1-bit code each, 9 bytes.
    Bytes two(12, 0x41);
    two.insert(two.end(), 4, 0x42);
    const Bytes stream = Encode(two);
    ASSERT_EQ(9u, stream.size());
    Bytes decoded(two.size());
    EXPECT_EQ(stream.data() + stream.size(), dehuff(decoded.data(), decoded.size(), stream.data(), stream.size()));
    EXPECT_EQ(two, decoded);
    // The 16 code bits fill the stream exactly: one byte more than it holds fails.
    Bytes longer(two.size() + 1);
    EXPECT_EQ(nullptr, dehuff(longer.data(), longer.size(), stream.data(), stream.size()));

    // Declined: all 256 values once, a tree deeper than 17, a huffiness of 0.
    Bytes distinct(256);
    for (int i = 0; i < 256; ++i)
    {
        distinct[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_TRUE(Encode(distinct).empty());
    EXPECT_TRUE(Encode(Fibonacci(19), 100).empty());
    EXPECT_FALSE(Encode(Fibonacci(12), 100).empty());
    EXPECT_TRUE(Encode(Skewed(1, 4000, 5), 0).empty());
}

TEST(HuffmanTest, StreamHeaderOfTwoValues)
{
    Bytes two(12, 0x41);
    two.insert(two.end(), 4, 0x42);
    const Bytes stream = Encode(two);
    ASSERT_EQ(9u, stream.size());
    // 'A' (0x41) and 'B' (0x42) lie in group 8: mask bit 8, then the group's bits 1 and 2.
    EXPECT_EQ(Bytes({0x00, 0x01, 0x00, 0x00, 0x06, 0x01, 0x01}), Bytes(stream.begin(), stream.begin() + 7));
}

TEST(HuffmanTest, RoundTripsAcrossAlphabetsAndLengths)
{
    struct Case
    {
        std::uint32_t seed;
        std::size_t length;
        int alphabet;
    };
    const Case cases[] = {{1, 40, 2}, {2, 1000, 3}, {3, 4096, 9}, {4, 65536, 26}, {5, 333, 60}, {6, 100000, 200}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seed);
        const Bytes input = Skewed(c.seed, c.length, c.alphabet);
        const Bytes stream = Encode(input, 100);
        ASSERT_FALSE(stream.empty());
        Bytes decoded(input.size());
        EXPECT_EQ(stream.data() + stream.size(), dehuff(decoded.data(), decoded.size(), stream.data(), stream.size()));
        EXPECT_EQ(input, decoded);

        // One byte more than the stream holds fails, unless the padding bits of the last
        // byte happen to form a code: then the stream still ends where it ends. Fewer stop
        // with the output full and never write past it.
        Bytes longer(input.size() + 1);
        const std::uint8_t* end = dehuff(longer.data(), longer.size(), stream.data(), stream.size());
        EXPECT_TRUE((nullptr == end) || (stream.data() + stream.size() == end));
        for (std::size_t shorter : {std::size_t(1), std::size_t(7), input.size() / 2, input.size() - 1})
        {
            Bytes part(shorter);
            EXPECT_NE(nullptr, dehuff(part.data(), part.size(), stream.data(), stream.size()));
            EXPECT_TRUE(std::equal(part.begin(), part.end(), input.begin()));
        }
    }
}

TEST(HuffmanTest, MalformedHeadersAreRefused)
{
    struct Case
    {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"short mask", {0, 0, 0}},
        {"no repeated byte", {0, 0, 0, 0}},
        {"no group mask", {1, 0, 0, 0}},
        {"group mask 0", {1, 0, 0, 0, 0, 1}},
        {"no lengths", {1, 0, 0, 0, 3}},
        {"length 0", {1, 0, 0, 0, 3, 0, 1, 0xFF}},
        {"length 18", {1, 0, 0, 0, 3, 1, 18, 0xFF}},
        {"over-subscribed", {1, 0, 0, 0, 7, 1, 1, 1, 0xFF}},
        {"under-subscribed", {1, 0, 0, 0, 3, 1, 2, 0xFF}},
        {"one code of one bit", {1, 0, 0, 0, 1, 1, 0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes out(8);
        EXPECT_EQ(nullptr, dehuff(out.data(), out.size(), c.stream.data(), c.stream.size()));
    }
    // A non-empty code needs a non-empty output.
    const Bytes valid = {1, 0, 0, 0, 3, 1, 1, 0x00};
    EXPECT_EQ(nullptr, dehuff(nullptr, 0, valid.data(), valid.size()));
}

TEST(HuffmanTest, MutatedStreamsNeverOverrun)
{
    std::mt19937 random(109);
    const Bytes input = Skewed(7, 3000, 40);
    const Bytes stream = Encode(input, 100);
    ASSERT_FALSE(stream.empty());
    for (int round = 0; round < 3000; ++round)
    {
        Bytes mutated = stream;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
        {
            mutated[random() % mutated.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
        }
        if (0 == round % 5)
        {
            mutated.resize(random() % mutated.size());
        }
        // Heap copies so that the sanitizer sees every byte outside the buffers.
        std::vector<std::uint8_t> in(mutated);
        std::vector<std::uint8_t> out(input.size());
        const std::uint8_t* end = dehuff(out.data(), out.size(), in.data(), in.size());
        if (nullptr != end)
        {
            EXPECT_LE(end, in.data() + in.size());
            EXPECT_GE(end, in.data());
        }
    }
}
