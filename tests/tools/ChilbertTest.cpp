/*
 * Checks the order and the completeness of the chilbert walk over pairs of block numbers. Driven
 * finds the ends of a box during the walk, while FreeRunning sets both limits beforehand; each
 * returns the pairs it collected and reports trouble through out_error. CheckEveryPairOnce then
 * looks for duplicates and gaps in such a list. An iterator keeps its limits between calls, so it
 * is reset before it serves another box.
 */
#include <cerrno>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tools/chilbert.h"

using namespace Kelvo;

namespace
{
    using Pair = std::pair<std::uint32_t, std::uint32_t>;

    /// The pairs of a W x H box as the block join asks for them: a block number past the
    /// end of its input closes that dimension at the number minus one, and the pair is
    /// skipped. The walk must never ask for a block more than one past the end.
    std::vector<Pair> Driven(chilbert* io_iterator, std::uint32_t in_width, std::uint32_t in_height, std::string& out_error)
    {
        std::vector<Pair> pairs;
        const std::uint32_t ends[2] = {in_width, in_height};
        bool closed[2] = {false, false};
        // The cap turns an endless walk into an error instead of a hanging test. The largest box
        // here, 40 x 40, has only 1600 pairs.
        for (std::uint64_t calls = 0; calls < 100000; ++calls)
        {
            std::uint32_t point[2] = {0, 0};
            // Zero and positive codes both come with a point, -1 is the regular end, and anything
            // lower is an error.
            const std::int32_t code = chilbert_next_offset(io_iterator, point);
            if (-1 == code)
            {
                return pairs;
            }
            if (code < -1)
            {
                out_error = "code " + std::to_string(code);
                return pairs;
            }
            bool missing = false;
            for (std::uint32_t d = 0; d < 2; ++d)
            {
                if (point[d] < ends[d])
                {
                    continue;
                }
                // One step past the end is tolerated once per dimension. With a width of 3, the
                // first 3 in dimension 0 sets the limit to 2; another 3 after that, or a 4 at any
                // time, is an error.
                if (closed[d] || (point[d] != ends[d]))
                {
                    std::ostringstream text;
                    text << "asked for (" << point[0] << "," << point[1] << ") past the end of dimension " << d;
                    out_error = text.str();
                    return pairs;
                }
                // The limit is the last valid position, not a count. Both sides of the box must be
                // at least 1, since 0 - 1 would wrap to the largest 32-bit value.
                chilbert_limit(io_iterator, d, point[d] - 1);
                closed[d] = true;
                missing = true;
                // Closes one dimension per call. If the other coordinate is past its end too, it
                // is dealt with when the walk next asks for it.
                break;
            }
            if (!missing)
            {
                pairs.emplace_back(point[0], point[1]);
            }
        }
        out_error = "the walk does not end";
        return pairs;
    }

    /// The pairs with both limits known from the start.
    std::vector<Pair> FreeRunning(chilbert* io_iterator, std::uint32_t in_width, std::uint32_t in_height, std::string& out_error)
    {
        // Limits are inclusive, so a width of 3 becomes 2. As in Driven, a side of 0 would wrap.
        chilbert_limit(io_iterator, 0, in_width - 1);
        chilbert_limit(io_iterator, 1, in_height - 1);
        std::vector<Pair> pairs;
        for (std::uint64_t calls = 0; calls < 100000; ++calls)
        {
            std::uint32_t point[2] = {0, 0};
            const std::int32_t code = chilbert_next_offset(io_iterator, point);
            if (-1 == code)
            {
                return pairs;
            }
            // With both limits set before the first call, not even one step outside the box is
            // allowed.
            if ((code < -1) || (point[0] >= in_width) || (point[1] >= in_height))
            {
                out_error = "code " + std::to_string(code) + " at (" + std::to_string(point[0]) + "," + std::to_string(point[1]) + ")";
                return pairs;
            }
            pairs.emplace_back(point[0], point[1]);
        }
        out_error = "the walk does not end";
        return pairs;
    }

    /// Empty when every pair of the box comes exactly once.
    std::string CheckEveryPairOnce(const std::vector<Pair>& in_pairs, std::uint32_t in_width, std::uint32_t in_height)
    {
        std::set<Pair> seen;
        for (const Pair& pair : in_pairs)
        {
            if (!seen.insert(pair).second)
            {
                return "(" + std::to_string(pair.first) + "," + std::to_string(pair.second) + ") twice";
            }
        }
        // Comparing counts is enough to find gaps: the set holds no duplicates, and both walk
        // helpers collect only points inside the box. The cast makes the multiplication 64 bits
        // wide.
        if (seen.size() != std::uint64_t(in_width) * in_height)
        {
            return std::to_string(seen.size()) + " pairs of " + std::to_string(in_width * in_height);
        }
        return std::string();
    }

    TEST(ChilbertTest, TheCurveBeginsAsExpected)
    {
        const Pair expected[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {2, 1},
                                 {2, 2}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 3}};
        // The first 16 points must not depend on the bits argument, so a larger curve begins with
        // the smaller one.
        for (std::uint32_t bits : {2u, 4u, 8u})
        {
            for (std::uint64_t index = 0; index < 16; ++index)
            {
                std::uint64_t point[4] = {};
                chilbert_index_to_point(2, bits, index, point);
                EXPECT_EQ(expected[index], Pair(point[0], point[1])) << bits << " " << index;
            }
        }
        // Consecutive points are neighbours, in three and four dimensions too.
        for (std::uint32_t n : {2u, 3u, 4u})
        {
            std::uint64_t previous[4] = {};
            chilbert_index_to_point(n, n, 0, previous);
            // n is passed for both arguments, which gives 2^(n * n) indices: 16, 512 and 65536 for
            // n = 2, 3 and 4.
            for (std::uint64_t index = 1; index < (std::uint64_t(1) << (n * n)); ++index)
            {
                std::uint64_t point[4] = {};
                chilbert_index_to_point(n, n, index, point);
                std::uint64_t distance = 0;
                for (std::uint32_t d = 0; d < n; ++d)
                {
                    // Subtracts the smaller from the larger because the coordinates are unsigned.
                    // A sum of 1 means that exactly one coordinate moved, by one step.
                    distance += (point[d] > previous[d]) ? point[d] - previous[d] : previous[d] - point[d];
                    previous[d] = point[d];
                }
                ASSERT_EQ(1u, distance) << n << " " << index;
            }
        }
    }

    TEST(ChilbertTest, CreationChecksTheDimensions)
    {
        for (std::uint32_t n : {0u, 1u, 5u})
        {
            // Cleared first, so that EINVAL can only come from this call.
            errno = 0;
            EXPECT_EQ(nullptr, chilbert_create(n));
            EXPECT_EQ(EINVAL, errno);
        }
    }

    TEST(ChilbertTest, TheBlockJoinsThreeByFiveWalk)
    {
        chilbert* const iterator = chilbert_create(2);
        std::string error;
        const std::vector<Pair> pairs = Driven(iterator, 3, 5, error);
        EXPECT_EQ("", error);
        // On the plain curve (2,0) is followed by (3,0) and (3,1). With three blocks in dimension
        // 0 those two drop out, and (2,1) comes next.
        const std::vector<Pair> expected = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3},
                                            {1, 3}, {1, 2}, {0, 2}, {0, 3}, {0, 4}, {1, 4}, {2, 4}};
        EXPECT_EQ(expected, pairs);
        // After a reset the same walk again.
        chilbert_reset(iterator);
        EXPECT_EQ(expected, Driven(iterator, 3, 5, error));
        chilbert_destroy(iterator);
    }

    TEST(ChilbertTest, ATwoByTwoBoxAndRepeatedLimits)
    {
        chilbert* const iterator = chilbert_create(2);
        chilbert_limit(iterator, 0, 1);
        chilbert_limit(iterator, 0, 7); // closed already: nothing changes
        chilbert_limit(iterator, 1, 1);
        std::vector<Pair> pairs;
        std::uint32_t point[2];
        while (chilbert_next_offset(iterator, point) >= 0)
        {
            pairs.emplace_back(point[0], point[1]);
        }
        EXPECT_EQ((std::vector<Pair>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}), pairs);
        // An ended walk stays ended, and chilbert_next reports it with the same -1 as
        // chilbert_next_offset.
        EXPECT_EQ(-1, chilbert_next(iterator, point));
        chilbert_destroy(iterator);
    }

    TEST(ChilbertTest, AnOpenDimensionIsWalkedInShiftedWindows)
    {
        chilbert* const iterator = chilbert_create(2);
        chilbert_limit(iterator, 0, 2);
        std::uint32_t point[2];
        std::uint32_t shifts = 0;
        std::uint32_t highest = 0;
        // Dimension 0 is limited to 0..2, so each position of dimension 1 takes 3 calls; 60 calls
        // cover positions 0 to 19. Dimension 1 is never limited, so this walk would not end by
        // itself.
        for (int i = 0; i < 3 * 20; ++i)
        {
            const std::int32_t code = chilbert_next_offset(iterator, point);
            ASSERT_GE(code, 0);
            ASSERT_LE(point[0], 2u);
            if (code > 0)
            {
                // A window of 4 positions along dimension 1 ends before each new one.
                EXPECT_EQ(0, code % 4);
                // A positive code is the distance the window moved. At the first move the highest
                // position is 3 and shifts is 0, so 3 + 1 = 0 + 4; at the next, 7 + 1 = 4 + 4.
                EXPECT_EQ(highest + 1, shifts + std::uint32_t(code));
                shifts += std::uint32_t(code);
            }
            // Updated after the check above, which needs the highest position from before the
            // move. The point already includes the shift.
            highest = std::max(highest, point[1]);
        }
        EXPECT_EQ(19u, highest);
        chilbert_destroy(iterator);
    }

    TEST(ChilbertTest, EveryPairOnceForEveryBoxUpToForty)
    {
        chilbert* const iterator = chilbert_create(2);
        for (std::uint32_t width = 1; width <= 40; ++width)
        {
            for (std::uint32_t height = 1; height <= 40; ++height)
            {
                for (bool driven : {false, true})
                {
                    // Needed before every walk, because a closed dimension ignores later limits.
                    // Without it the 1 x 2 box would keep the limits of the 1 x 1 box and come out
                    // one pair short.
                    chilbert_reset(iterator);
                    std::string error;
                    const std::vector<Pair> pairs = driven ? Driven(iterator, width, height, error) : FreeRunning(iterator, width, height, error);
                    if (error.empty())
                    {
                        error = CheckEveryPairOnce(pairs, width, height);
                    }
                    ASSERT_EQ("", error) << width << " x " << height << (driven ? " driven" : " free-running");
                }
            }
        }
        chilbert_destroy(iterator);
    }
}
