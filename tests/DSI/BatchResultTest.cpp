/*
 * Drives a batch result through its two phases: entries are added and closed with Finish, then
 * read one by one with MoveNext and the getters for the current entry. The tests cover an empty
 * batch, a mixed one whose order must be kept, calls made in the wrong phase or on the wrong kind
 * of entry, and the printed names of the kinds. Finish is the border: reading before it and adding
 * after it both throw.
 */
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/BatchResult.h"
#include "DSI/DSIException.h"

using namespace Kelvo::DSI;
using Kelvo::Support::ErrorException;

namespace
{
    // Turns each key into an error without parameters and keeps the order, so the tests can
    // recognise an error by its message key alone.
    std::vector<ErrorException> Errors(std::initializer_list<const char16_t*> in_keys)
    {
        std::vector<ErrorException> errors;
        for (const char16_t* key : in_keys)
        {
            errors.push_back(DSIException(kelvo_wstring(key), {}));
        }
        return errors;
    }

    TEST(BatchResultTest, EmptyBatchEndsAtOnce)
    {
        BatchResult result(0);
        result.Finish();
        EXPECT_EQ(BATCH_ENTRY_NONE, result.MoveNext());
        // Asked twice, because the end must be repeatable and not an error.
        EXPECT_EQ(BATCH_ENTRY_NONE, result.MoveNext());
    }

    TEST(BatchResultTest, EntriesInOrder)
    {
        BatchResult result(4);
        result.AddRowCount(KNOWN_ROWCOUNT, 3);
        result.AddErrors(Errors({u"First", u"Second"}));
        // The 99 comes with an unknown count, so it must never reach a reader.
        result.AddRowCount(UNKNOWN_ROWCOUNT, 99);
        result.AddErrors(Errors({u"Third"}));
        result.Finish();

        std::uint64_t count = 0;
        ASSERT_EQ(BATCH_ENTRY_ROW_COUNT, result.MoveNext());
        EXPECT_TRUE(result.GetCurrentRowCount(count));
        EXPECT_EQ(3u, count);
        // Errors asked of a row count entry give an empty list, while a row count asked of an
        // errors entry throws.
        EXPECT_TRUE(result.GetCurrentErrors().empty());

        ASSERT_EQ(BATCH_ENTRY_ERRORS, result.MoveNext());
        ASSERT_EQ(2u, result.GetCurrentErrors().size());
        EXPECT_EQ(kelvo_wstring(u"First"), result.GetCurrentErrors()[0].GetLocalizableDiagnostic().GetMessageKey());
        EXPECT_EQ(kelvo_wstring(u"Second"), result.GetCurrentErrors()[1].GetLocalizableDiagnostic().GetMessageKey());

        ASSERT_EQ(BATCH_ENTRY_ROW_COUNT, result.MoveNext());
        // A marker value: it must still be 7 after the call, which shows that an unknown count
        // leaves the output alone.
        count = 7;
        EXPECT_FALSE(result.GetCurrentRowCount(count));
        EXPECT_EQ(7u, count);

        ASSERT_EQ(BATCH_ENTRY_ERRORS, result.MoveNext());
        ASSERT_EQ(1u, result.GetCurrentErrors().size());
        EXPECT_EQ(kelvo_wstring(u"Third"), result.GetCurrentErrors()[0].GetLocalizableDiagnostic().GetMessageKey());

        EXPECT_EQ(BATCH_ENTRY_NONE, result.MoveNext());
        // Running off the end does not reopen the result for adding.
        EXPECT_EQ(BatchResult::READY, result.GetAddState());
        EXPECT_EQ(BATCH_ENTRY_NONE, result.MoveNext());
    }

    TEST(BatchResultTest, MisuseIsInternalError)
    {
        BatchResult result(2);
        result.AddRowCount(KNOWN_ROWCOUNT, 1);
        result.AddErrors(Errors({u"Failed"}));
        // Still adding.
        EXPECT_THROW(result.MoveNext(), std::runtime_error);
        std::uint64_t count = 0;
        EXPECT_THROW(result.GetCurrentRowCount(count), std::runtime_error);

        result.Finish();
        EXPECT_THROW(result.Finish(), std::runtime_error);
        EXPECT_THROW(result.AddRowCount(KNOWN_ROWCOUNT, 1), std::runtime_error);
        // Before the first entry.
        EXPECT_THROW(result.GetCurrentRowCount(count), std::runtime_error);
        EXPECT_THROW(result.GetCurrentErrors(), std::runtime_error);

        // Two steps, past the row count and onto the errors entry.
        result.MoveNext();
        result.MoveNext();
        // A row count asked of an errors entry.
        EXPECT_THROW(result.GetCurrentRowCount(count), std::runtime_error);
        // The refused call did not move the position, so this step is the one that leaves the last
        // entry.
        EXPECT_EQ(BATCH_ENTRY_NONE, result.MoveNext());
        // Past the end.
        EXPECT_THROW(result.GetCurrentErrors(), std::runtime_error);
    }

    TEST(BatchResultTest, KindNames)
    {
        EXPECT_STREQ("KNOWN_ROWCOUNT", BatchResult::ResultToString(KNOWN_ROWCOUNT));
        EXPECT_STREQ("UNKNOWN_ROWCOUNT", BatchResult::ResultToString(UNKNOWN_ROWCOUNT));
        EXPECT_STREQ("ERRORS", BatchResult::ResultToString(ERRORS));
    }
}
