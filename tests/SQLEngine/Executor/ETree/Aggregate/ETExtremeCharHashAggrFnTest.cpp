// Character and binary MAX and MIN: values of any length kept through the state allocator,
// ordered by the collation (character) or byte by byte (binary), merged across allocators
// with each allocation owned by exactly one state.

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AggregateTestSupport.h"
#include "DSI/Client/DSIBinaryCollation.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharAllocator.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/TemporaryTable/ETAggStateAllocator.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::AggregateTesting;
using namespace Kelvo::Support;

namespace
{
    // The bytes come from the string's own length, not from a terminator, so embedded zeros
    // survive: std::string("a\0", 2) gives two bytes. The result is a Bytes that holds a value
    // even for an empty string, which keeps it distinct from the std::nullopt used for NULL.
    Bytes Text(const std::string& in_text)
    {
        return std::vector<std::uint8_t>(in_text.begin(), in_text.end());
    }

    /// UTF-16LE bytes of ASCII text.
    Bytes Wide(const std::string& in_text)
    {
        // Each character gives its low byte and then a zero, so "ab" becomes 61 00 62 00. This
        // holds for ASCII only.
        std::vector<std::uint8_t> bytes;
        for (const char c : in_text)
        {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(0);
        }
        return bytes;
    }

    /// MAX or MIN under the binary collation (trailing blanks ignored) for character types,
    /// byte order for binary types.
    FunctionMaker Extreme(std::int32_t in_functionId)
    {
        // The function id is captured by value because the returned maker runs after this call has
        // ended. The collator can be chosen only then, since the type and the encoding come from
        // the metadata.
        return [=](SqlTypeMetadata* in_metadata) {
            std::unique_ptr<DSI::ICollator> collator;
            if (in_metadata->IsBinaryType())
            {
                collator = std::make_unique<ETByteOrderCollator>();
            }
            else
            {
                // This reference to the collation ends with the block, while the collator goes on
                // living inside the aggregate function. The collator has to work without it.
                const SharedPtr<DSI::ICollation> collation(new DSI::DSIBinaryCollation());
                collator = collation->CreateCollator(in_metadata->GetEncoding());
            }
            return std::make_unique<ETExtremeCharHashAggrFn>(in_functionId, in_metadata, std::move(collator));
        };
    }

    // Copies the raw state words into a typed struct instead of casting the buffer pointer, which
    // avoids aliasing trouble. The buffer must hold at least sizeof(state) bytes. The result is a
    // snapshot, so take it again after anything changes the state.
    ExtremeCharAggrFnState StateOf(const std::vector<std::uint64_t>& in_state)
    {
        ExtremeCharAggrFnState state;
        std::memcpy(&state, in_state.data(), sizeof(state));
        return state;
    }

    TEST(ETExtremeCharHashAggrFnTest, KeepsTheExtremeOfAnyLength)
    {
        // With 300 bytes, this value and big + "a" agree on every byte they share, so only the
        // length, 300 against 301, decides between them.
        const std::string big(300, 'z');
        struct Case
        {
            const char* name;
            std::int32_t function;
            std::int16_t type;
            std::vector<Bytes> values;
            Bytes expected;
        };
        // Order is settled at the first differing byte, then by length. "ab " beats "ab\t" because
        // a blank is 0x20 and a tab 0x09, and both beat their prefix "ab". Wide("b") beats the
        // longer Wide("abc") because 62 is above 61 at the first byte. NULL inputs are passed
        // over, and the result is NULL only if no value was seen.
        const std::vector<Case> cases = {
            {"MAX grows 3 to 6 bytes", SE_FUNCT_MAX, SQL_VARCHAR, {Text("abc"), Text("abcdef")}, Text("abcdef")},
            {"MIN shrinks 6 to 2 bytes", SE_FUNCT_MIN, SQL_VARCHAR, {Text("bbbbbb"), Text("ab"), Text("b")}, Text("ab")},
            // Trailing blanks count in text as in bytes, as on the server.
            {"MAX counts trailing blanks", SE_FUNCT_MAX, SQL_VARCHAR, {Text("ab"), Text("ab "), Text("ab\t")}, Text("ab ")},
            {"MIN counts trailing blanks", SE_FUNCT_MIN, SQL_CHAR, {Text("x  "), Text("x")}, Text("x")},
            {"MAX keeps the first of equals", SE_FUNCT_MAX, SQL_VARCHAR, {Text("ab"), Text("a"), Text("ab")}, Text("ab")},
            {"MIN of an empty string", SE_FUNCT_MIN, SQL_VARCHAR, {Text("a"), Text(""), std::nullopt}, Text("")},
            {"MAX of one empty string", SE_FUNCT_MAX, SQL_VARCHAR, {std::nullopt, Text("")}, Text("")},
            {"only NULL", SE_FUNCT_MAX, SQL_VARCHAR, {std::nullopt, std::nullopt}, std::nullopt},
            {"wide MAX in bytes", SE_FUNCT_MAX, SQL_WVARCHAR, {Wide("ab"), Wide("b"), Wide("abc")}, Wide("b")},
            {"wide MIN in bytes", SE_FUNCT_MIN, SQL_WLONGVARCHAR, {Wide("b"), Wide("abc")}, Wide("abc")},
            {"BINARY MAX past 256 bytes", SE_FUNCT_MAX, SQL_VARBINARY, {Text(big), Text(big + "a"), Text("z")}, Text(big + "a")},
            {"BINARY trailing blanks count", SE_FUNCT_MAX, SQL_BINARY, {Text("ab"), Text("ab "), Text("ab\t")}, Text("ab ")},
            {"BINARY zero bytes count", SE_FUNCT_MIN, SQL_VARBINARY, {Text(std::string("a\0", 2)), Text("a"), Text(std::string("\0", 1))},
             Text(std::string("\0", 1))},
            {"BINARY empty value", SE_FUNCT_MIN, SQL_VARBINARY, {Text("a"), Text("")}, Text("")},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A new harness and allocator for each case keep the sizes and block counts below free
            // of leftovers from earlier cases.
            Harness harness(Extreme(c.function), Typed(c.type));
            ETAggStateAllocator allocator;
            auto state = harness.NewState();
            harness.Fold(state, c.values, &allocator);
            EXPECT_EQ(c.expected, harness.Result(state, 0, &allocator));
            if (c.expected)
            {
                // The allocation must fit the value exactly. In the shrinking case "bbbbbb" is
                // replaced by "ab", so 2 is expected, not 6; an empty string must read as 0. A
                // NULL result has no value to measure.
                EXPECT_EQ(c.expected->size(), allocator.GetAllocationSize(StateOf(state).m_handle));
            }
            // Reset has to free the block and also return the state to "no value", so the same
            // state is then read once more and must give NULL.
            harness.m_manager->ResetState(&allocator, state.data());
            EXPECT_EQ(0u, allocator.GetBlockCount());
            EXPECT_EQ(std::nullopt, harness.Result(state, 0, &allocator));
        }
    }

    /// A reader of a long value takes it in pieces: each read gives the piece from its offset,
    /// and tells whether more follows.
    TEST(ETExtremeCharHashAggrFnTest, AValueIsReadInPiecesFromItsOffsets)
    {
        // The bytes run from 255 down to 0 and repeat, so zeros lie inside the value and its
        // length cannot come from a terminator. The first byte, 255, ranks above the "a" folded
        // before it, which makes the long value the maximum.
        std::string value(10000, '\0');
        for (std::size_t i = 0; i < value.size(); ++i)
        {
            value[i] = static_cast<char>(255 - i % 256);
        }
        for (const std::int16_t type : {SQL_VARBINARY, SQL_BINARY})
        {
            SCOPED_TRACE(type);
            Harness harness(Extreme(SE_FUNCT_MAX), Typed(type));
            ETAggStateAllocator allocator;
            auto state = harness.NewState();
            harness.Fold(state, {Text("a"), Text(value)}, &allocator);
            std::string read;
            int pieces = 0;
            // Reads of 4096, 4096 and 1808 bytes make up the 10000, so the third must report that
            // nothing follows. The limit of 4 stops the loop if that flag stays true, and the
            // piece count then fails the test.
            for (bool more = true; more && (pieces < 4); ++pieces)
            {
                ETDataRequest request;
                // Every request writes to the harness's one result object, so a piece is appended
                // to the local string before the next read overwrites it. The length gathered so
                // far is also the next offset.
                request.SetSqlData(harness.m_result.GetSqlData());
                request.SetOffset(static_cast<std::int64_t>(read.size()));
                request.SetMaxSize(4096);
                more = harness.m_manager->RetrieveDataFromState(&allocator, request, state.data());
                const Support::SqlData& data = *harness.m_result.GetSqlData();
                ASSERT_FALSE(data.IsNull());
                read.append(static_cast<const char*>(data.GetBuffer()), data.GetLength());
            }
            EXPECT_EQ(3, pieces);
            // Comparing inside EXPECT_TRUE keeps a failure from printing 10000 binary bytes; only
            // the count is shown.
            EXPECT_TRUE(value == read) << read.size() << " bytes read";
            harness.m_manager->ResetState(&allocator, state.data());
        }
    }

    /// After a merge each allocation belongs to one state: resetting every input and then
    /// the result frees each allocation once, and the result reads the winner until then.
    TEST(ETExtremeCharHashAggrFnTest, MergesMoveOwnershipAcrossAndWithinAllocators)
    {
        struct Case
        {
            const char* name;
            std::int32_t function;
            std::vector<Bytes> left;
            std::vector<Bytes> right;
            Bytes expected;
        };
        const std::vector<Case> cases = {
            {"right wins", SE_FUNCT_MAX, {Text("abc")}, {Text("abd")}, Text("abd")},
            {"left wins", SE_FUNCT_MIN, {Text("abc")}, {Text("abd")}, Text("abc")},
            {"tie goes right", SE_FUNCT_MAX, {Text("q")}, {Text("q ")}, Text("q ")},
            {"empty left", SE_FUNCT_MIN, {std::nullopt}, {Text("r")}, Text("r")},
            {"empty right", SE_FUNCT_MAX, {Text("l")}, {}, Text("l")},
            {"both empty", SE_FUNCT_MAX, {}, {}, std::nullopt},
            {"empty string wins", SE_FUNCT_MIN, {Text("a")}, {Text("")}, Text("")},
        };
        // Names the state that receives the merge. Third is separate from both inputs, while Left
        // and Right merge in place, so the result is also one of the inputs.
        enum class Into
        {
            Third,
            Left,
            Right
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // With one allocator the winner's block can stay where it is. With three, the result
            // is read through its own allocator after the inputs are reset, so the winner's bytes
            // must have been brought across. Each case runs four times: three targets when shared,
            // one when not.
            for (const bool shared : {true, false})
            {
                for (const Into into : {Into::Third, Into::Left, Into::Right})
                {
                    if (!shared && (Into::Third != into))
                    {
                        // An input's row is merged into only with its own allocator.
                        continue;
                    }
                    SCOPED_TRACE(shared ? "one allocator" : "three allocators");
                    SCOPED_TRACE(static_cast<int>(into));
                    Harness harness(Extreme(c.function), Typed(SQL_VARCHAR));
                    ETAggStateAllocator one;
                    ETAggStateAllocator two;
                    // In the shared runs the second and third allocators stay unused and add 0 to
                    // the final block count.
                    ETAggStateAllocator three;
                    ETAggStateAllocator* leftAllocator = &one;
                    ETAggStateAllocator* rightAllocator = shared ? &one : &two;
                    ETAggStateAllocator* thirdAllocator = shared ? &one : &three;
                    auto left = harness.NewState();
                    auto right = harness.NewState();
                    auto third = harness.NewState();
                    // The third state holds a value of its own, which the merge must free.
                    harness.Fold(third, {Text("old")}, thirdAllocator);
                    harness.Fold(left, c.left, leftAllocator);
                    harness.Fold(right, c.right, rightAllocator);
                    // This must be a reference: the address comparisons below use it to tell
                    // whether the result is one of the inputs. A copy would match none of them.
                    auto& result = (Into::Left == into) ? left : ((Into::Right == into) ? right : third);
                    ETAggStateAllocator* resultAllocator = (Into::Left == into) ? leftAllocator : ((Into::Right == into) ? rightAllocator : thirdAllocator);
                    harness.m_manager->MergeState(leftAllocator, left.data(), rightAllocator, right.data(), resultAllocator, result.data());
                    // The inputs are reset before the result is read, so a result still leaning on
                    // a block owned by an input would be caught here. An input that is itself the
                    // result is skipped, as resetting it would wipe the answer.
                    if (&result != &left)
                    {
                        harness.m_manager->ResetState(leftAllocator, left.data());
                    }
                    if (&result != &right)
                    {
                        harness.m_manager->ResetState(rightAllocator, right.data());
                    }
                    EXPECT_EQ(c.expected, harness.Result(result, 0, resultAllocator));
                    harness.m_manager->DestroyState(resultAllocator, result.data());
                    // When the merge went into an input, the third state still holds "old" and has
                    // to be destroyed separately, or its block would remain in the count.
                    if (&result != &third)
                    {
                        harness.m_manager->DestroyState(thirdAllocator, third.data());
                    }
                    // By now each state has been reset or destroyed, so one remaining block in any
                    // allocator means that a merge lost track of its owner.
                    EXPECT_EQ(0u, one.GetBlockCount() + two.GetBlockCount() + three.GetBlockCount());
                }
            }
        }
    }

    TEST(ETExtremeCharHashAggrFnTest, WrapperKeepsItsValueInTheEmbeddedAllocator)
    {
        // The test and the wrapper share this operand: setting m_value and then calling Update
        // feeds one row.
        SharedPtr<SettableValue> operand(new SettableValue());
        auto metadata = Typed(SQL_VARCHAR);
        ETHashAggrFnWrapper wrapper(Extreme(SE_FUNCT_MAX)(metadata.get()), operand);
        EXPECT_TRUE(wrapper.GetFunction().IsVariableLength());
        EXPECT_EQ("ETExtremeCharHashAggrFn", wrapper.GetLogString().GetAsUTF8());
        EXPECT_NE(nullptr, wrapper.GetPrivateState());
        ETDataRequest request(metadata.get(), true);
        // "zz" replaces the shorter "m", and "a" then loses, so both a replacement and a rejected
        // value are covered.
        for (const char* value : {"m", "zz", "a"})
        {
            operand->m_value = Text(value);
            wrapper.Update();
        }
        request.GetSqlData()->SetNull(false);
        wrapper.RetrieveData(request);
        EXPECT_EQ("zz", std::string(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength()));
        // A state holding a value must not seed the groups of a hash aggregation.
        EXPECT_THROW(wrapper.GetPrivateState(), std::runtime_error);
        wrapper.Reset();
        EXPECT_NE(nullptr, wrapper.GetPrivateState());
        // The same request is used again with its null flag last cleared, so the NULL seen next
        // has to be set by this read.
        wrapper.RetrieveData(request);
        EXPECT_TRUE(request.GetSqlData()->IsNull());
    }

    TEST(ETExtremeCharHashAggrFnTest, ByteOrderAndAllocatorLimits)
    {
        ETByteOrderCollator bytes;
        struct Case
        {
            std::string left;
            std::string right;
            // Only the sign of a comparison is checked, since Compare may return any magnitude;
            // the expression in the loop reduces it to -1, 0 or 1.
            int sign;
        };
        // The byte 0xff must rank above "a", 255 against 97; compared as signed characters it
        // would be -1 and rank below. An empty string sorts before a single zero byte because it
        // is shorter.
        const std::vector<Case> cases = {
            {"ab", "ab", 0}, {"ab", "ab ", -1}, {"ab\t", "ab", 1}, {std::string("\xff", 1), "a", 1}, {"", "", 0}, {"", std::string("\0", 1), -1},
        };
        for (const Case& c : cases)
        {
            const std::int32_t result = bytes.Compare(c.left.data(), static_cast<std::uint32_t>(c.left.size()), c.right.data(),
                                                      static_cast<std::uint32_t>(c.right.size()));
            EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.left << " ~ " << c.right;
        }

        ETExtremeCharAllocator allocator;
        // 2^32 is one more than a 32-bit length can hold. The refused call must leave no
        // allocation behind, and the next successful Create still returns handle 1.
        EXPECT_THROW(allocator.Create(std::uint64_t(1) << 32), std::length_error);
        EXPECT_FALSE(allocator.HasAllocation());
        EXPECT_EQ(1u, allocator.Create(4));
        // A refused Resize must leave the block as it was, so handle 1 still reports its 4 bytes.
        EXPECT_THROW(allocator.Resize(1, std::numeric_limits<std::uint64_t>::max()), std::length_error);
        EXPECT_EQ(4u, allocator.GetAllocationSize(1));
    }
}
