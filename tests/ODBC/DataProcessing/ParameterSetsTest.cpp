// Parameter sets: which application rows an execution sends, the two numberings, and the
// outcome of every row with the processed count derived from it.

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ODBC/DataProcessing/ParameterSetStatusSet.h"
#include "ODBC/DataProcessing/ParameterSets.h"
#include "ODBC/Descriptor/DescriptorTestSupport.h"

namespace
{
    using Kelvo::ODBC::ParameterSets;
    using Kelvo::ODBC::ParameterSetStatusSet;

    // The fixture owns both the descriptor and the operation array it points at, so the two stay
    // alive for as long as a test uses a ParameterSets built from them.
    class ParameterSetsTest : public KelvoTest::DescriptorFixture
    {
    protected:
        ParameterSetsTest() : m_apd(MakeAppDescriptor(false))
        {
        }

        /// An APD with the array size and, unless empty, the operation array.
        ParameterSets MakeSets(SQLULEN in_size, std::vector<SQLUSMALLINT> in_operations, bool in_useArrays = true)
        {
            // The descriptor is handed only a pointer to this array, so the values are moved into
            // the fixture first. A second MakeSets call in the same test replaces the array and
            // the size for the same APD.
            m_operations = std::move(in_operations);
            EXPECT_EQ(SQL_SUCCESS, m_apd->SQLSetDescFieldW(0, SQL_DESC_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(in_size), 0));
            // An empty vector becomes a null pointer, which stands for an application that set no
            // operation array at all.
            EXPECT_EQ(SQL_SUCCESS,
                      m_apd->SQLSetDescFieldW(0, SQL_DESC_ARRAY_STATUS_PTR, m_operations.empty() ? nullptr : m_operations.data(), 0));
            return ParameterSets(*m_apd, in_useArrays);
        }

        std::unique_ptr<Kelvo::ODBC::AppDescriptor> m_apd;
        std::vector<SQLUSMALLINT> m_operations;
    };

    // The short names keep the operation lists below readable as row patterns, such as {P, I, P}.
    constexpr SQLUSMALLINT P = SQL_PARAM_PROCEED;
    constexpr SQLUSMALLINT I = SQL_PARAM_IGNORE;

    // Each case is checked through the chunk list, the two mapping methods and the iterator, which
    // must all agree on which rows are sent.
    TEST_F(ParameterSetsTest, ChunksSkipIgnoredRowsAndTranslateBothWays)
    {
        struct Case
        {
            const char* m_name;
            SQLULEN m_size;
            std::vector<SQLUSMALLINT> m_operations;
            bool m_useArrays;
            // The list is flat, three numbers per chunk. In "gaps", {0, 1, 0, 3, 2, 1} is row 1
            // alone, then two rows from 0-based row 3 whose first set has 0-based number 1. Set 3
            // is thus at 3 + (2 - 1) = 4, which is application row 5.
            std::vector<std::uint32_t> m_chunks; ///< start, length, DSI offset per chunk
            // Ignored rows count here: "gaps" has a total of 6 although only 3 sets are sent.
            std::uint32_t m_total;
            std::vector<std::int64_t> m_applicationRows; ///< per DSI set, the 1-based application row
        };
        // Only SQL_PARAM_IGNORE leaves a row out, so the value 7 is sent like SQL_PARAM_PROCEED.
        // With m_useArrays false, both the array size and the operation array are disregarded and
        // exactly one set remains.
        const Case cases[] = {
            {"no operation array", 4, {}, true, {0, 4, 0}, 4, {1, 2, 3, 4}},
            {"gaps", 6, {P, I, I, P, P, I}, true, {0, 1, 0, 3, 2, 1}, 6, {1, 4, 5}},
            {"leading ignore", 3, {I, P, P}, true, {1, 2, 0}, 3, {2, 3}},
            {"unknown operation values proceed", 3, {P, 7, I}, true, {0, 2, 0}, 3, {1, 2}},
            {"all ignored", 3, {I, I, I}, true, {}, 3, {}},
            {"no parameters: one set whatever the array", 5, {I, I, I, I, I}, false, {0, 1, 0}, 1, {1}},
            {"empty array", 0, {}, true, {}, 0, {}},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            const ParameterSets sets = MakeSets(test.m_size, test.m_operations, test.m_useArrays);
            std::vector<std::uint32_t> chunks;
            for (const ParameterSets::Chunk& chunk : sets.GetChunks())
            {
                chunks.insert(chunks.end(), {chunk.StartOffset, chunk.Length, chunk.DSIIOffset});
            }
            EXPECT_EQ(test.m_chunks, chunks);
            EXPECT_EQ(test.m_total, sets.GetTotalNumParameterSets());
            EXPECT_EQ(test.m_applicationRows.size(), sets.GetNumParameterSets());
            // With false as the second argument an iterator over no sets is allowed and simply
            // ends at once, which the "all ignored" and "empty array" cases rely on.
            ParameterSets::Iterator rows(sets, false);
            for (std::size_t dsi = 1; dsi <= test.m_applicationRows.size(); ++dsi)
            {
                const std::int64_t row = test.m_applicationRows[dsi - 1];
                EXPECT_EQ(row, sets.MapDSIIParameterSetToApplicationParameterSet(static_cast<std::int64_t>(dsi)));
                // The two directions use different bases: this one takes a 0-based row and returns
                // a 1-based set. In "gaps", row index 3 gives set 2, while the call above turns
                // set 2 into row 4.
                EXPECT_EQ(dsi, sets.MapApplicationParameterSetToDSIIParameterSet(static_cast<std::uint32_t>(row - 1)));
                std::uint32_t index = 0;
                // An ASSERT stops the test here, because index would not hold a row to compare if
                // the iterator had ended early.
                ASSERT_TRUE(rows.GetNextParameterSet(index));
                EXPECT_EQ(row - 1, index);
            }
            std::uint32_t index = 0;
            // The iterator must end right after the last sent row, even when ignored rows follow
            // it, as row 6 does in "gaps".
            EXPECT_FALSE(rows.GetNextParameterSet(index));
            // Row codes of diagnostics pass through; a set beyond the sent ones is unknown.
            EXPECT_EQ(0, sets.MapDSIIParameterSetToApplicationParameterSet(0));
            EXPECT_EQ(-1, sets.MapDSIIParameterSetToApplicationParameterSet(-1));
            // For the cases that send nothing, set 1 is already beyond the end.
            EXPECT_EQ(SQL_ROW_NUMBER_UNKNOWN,
                      sets.MapDSIIParameterSetToApplicationParameterSet(static_cast<std::int64_t>(test.m_applicationRows.size()) + 1));
        }
    }

    TEST_F(ParameterSetsTest, IgnoredRowsAndMissingSetsAreRefusedNotMapped)
    {
        const ParameterSets sets = MakeSets(3, {P, I, P});
        // Index 1 is the ignored second row. It exists in the application's array but has no set
        // number, so the call throws instead of returning a neighbour's number.
        EXPECT_THROW(sets.MapApplicationParameterSetToDSIIParameterSet(1), std::runtime_error);
        // Valid indexes for three rows are 0 to 2, so 3 is past the array.
        EXPECT_THROW(sets.MapApplicationParameterSetToDSIIParameterSet(3), std::runtime_error);
        // Only two sets are sent. The strict variant throws for set 3, where the plain one returns
        // SQL_ROW_NUMBER_UNKNOWN.
        EXPECT_THROW(sets.MapDSIIParameterSetToApplicationParameterSetStrict(3), std::runtime_error);
        const ParameterSets none = MakeSets(2, {I, I});
        // Passing true makes an iterator over no sets an error at construction.
        EXPECT_THROW(ParameterSets::Iterator(none, true), std::runtime_error);
        // By now the fixture's array holds {I, I} and the size is 2. That the copy still maps set
        // 2 to row 3 shows that the chunks are fixed at construction and not read again from the
        // descriptor.
        const ParameterSets copy = sets;
        EXPECT_EQ(3, copy.MapDSIIParameterSetToApplicationParameterSet(2));
    }

    // All 25 pairs of a current and a requested status are tried. An error is never overwritten,
    // and a later plain success does not hide an earlier SUCCESS_WITH_INFO.
    TEST_F(ParameterSetsTest, StatusTransitionsFollowTheTable)
    {
        using S = Kelvo::DSI::ParameterSetStatus;
        constexpr SQLUSMALLINT UNUSED = SQL_PARAM_UNUSED;
        constexpr SQLUSMALLINT OK = SQL_PARAM_SUCCESS;
        constexpr SQLUSMALLINT INFO = SQL_PARAM_SUCCESS_WITH_INFO;
        constexpr SQLUSMALLINT NODIAG = SQL_PARAM_DIAG_UNAVAILABLE;
        constexpr SQLUSMALLINT ERR = SQL_PARAM_ERROR;
        // Per requested status (DSI 0 to 4): the stored value after it, from UNUSED, OK, INFO,
        // NODIAG and ERR.
        const SQLUSMALLINT table[5][5] = {
            {OK, OK, INFO, OK, ERR},
            {INFO, INFO, INFO, INFO, ERR},
            {UNUSED, UNUSED, UNUSED, UNUSED, ERR},
            {NODIAG, NODIAG, NODIAG, NODIAG, ERR},
            {ERR, ERR, ERR, ERR, ERR},
        };
        // The order follows the table's columns, not the numeric values of the enumeration.
        // Starting from unused, one SetStatus call with the matching entry reaches each column.
        const S reach[5] = {S::PARAM_SET_UNUSED, S::PARAM_SET_SUCCESS, S::PARAM_SET_SUCCESS_WITH_INFO,
                            S::PARAM_SET_DIAG_UNAVAILABLE, S::PARAM_SET_ERROR};
        const ParameterSets sets = MakeSets(1, {});
        for (int requested = 0; requested < 5; ++requested)
        {
            for (int from = 0; from < 5; ++from)
            {
                SCOPED_TRACE(testing::Message() << "requested " << requested << " from " << from);
                // 99 is none of the five codes, so finding UNUSED afterwards proves that the
                // constructor initialises the application's array.
                SQLUSMALLINT status = 99;
                ParameterSetStatusSet statusSet(&status, sets);
                EXPECT_EQ(UNUSED, status);
                statusSet.SetStatus(1, reach[from]);
                statusSet.SetStatus(1, static_cast<S>(requested));
                EXPECT_EQ(table[requested][from], status);
                // DIAG_UNAVAILABLE counts as a success, and an unused set counts as neither
                // succeeded nor failed.
                const bool successful = (OK == status) || (INFO == status) || (NODIAG == status);
                EXPECT_EQ(successful, statusSet.HasSucceededSet());
                EXPECT_EQ(ERR == status, statusSet.HasFailedSet());
                // The stored value reads back as the data source's status.
                const S readBack = (UNUSED == status) ? S::PARAM_SET_UNUSED
                    : (OK == status)                  ? S::PARAM_SET_SUCCESS
                    : (INFO == status)                ? S::PARAM_SET_SUCCESS_WITH_INFO
                    : (NODIAG == status)              ? S::PARAM_SET_DIAG_UNAVAILABLE
                                                      : S::PARAM_SET_ERROR;
                EXPECT_EQ(readBack, statusSet.GetStatus(1));
            }
        }
        SQLUSMALLINT status = 99;
        ParameterSetStatusSet statusSet(&status, sets);
        // The table covers 0 to 4, so 5 is the first value with no row and is refused.
        EXPECT_THROW(statusSet.SetStatus(1, static_cast<S>(5)), Kelvo::Support::ErrorException);
        // The value is written past the object, straight into the application's array. GetStatus
        // reads that array, so it meets a code it cannot translate and throws.
        status = 42;
        EXPECT_THROW(statusSet.GetStatus(1), Kelvo::Support::ErrorException);
    }

    TEST_F(ParameterSetsTest, ProcessedCountsCountUpToTheLastRowWithAnOutcome)
    {
        using S = Kelvo::DSI::ParameterSetStatus;
        struct Case
        {
            const char* m_name;
            std::vector<SQLUSMALLINT> m_operations;
            // Ignored rows have no entry, so this list can be shorter than m_operations.
            std::vector<S> m_outcomes; ///< per DSI set, PARAM_SET_UNUSED for none
            std::uint32_t m_processed;
        };
        const S ok = S::PARAM_SET_SUCCESS;
        const S none = S::PARAM_SET_UNUSED;
        // Trailing ignored rows are counted only when the last sent row succeeded: {P, P, P, I, I}
        // gives 5 after three successes, but 3 when the third row fails. Ignored rows alone never
        // raise the count, so {I, P} without an outcome gives 0.
        const Case cases[] = {
            {"rows 1 to 3, the third in error", {P, P, P, P, P}, {ok, ok, S::PARAM_SET_ERROR, none, none}, 3},
            {"every row succeeded", {P, P, P, P, P}, {ok, ok, ok, ok, ok}, 5},
            {"trailing ignored rows count", {P, P, P, I, I}, {ok, ok, ok}, 5},
            {"last sent row in error stops there", {P, P, P, I, I}, {ok, ok, S::PARAM_SET_ERROR}, 3},
            {"no outcome at all", {P, P, P}, {none, none, none}, 0},
            {"no outcome after leading ignored rows", {I, P}, {none}, 0},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            const ParameterSets sets = MakeSets(test.m_operations.size(), test.m_operations);
            // There is one slot per application row, ignored ones included, not one per sent set.
            std::vector<SQLUSMALLINT> statuses(test.m_operations.size(), 99);
            ParameterSetStatusSet statusSet(statuses.data(), sets);
            for (std::size_t set = 0; set < test.m_outcomes.size(); ++set)
            {
                // Set numbers start at 1, the outcome list at 0.
                statusSet.SetStatus(static_cast<std::uint32_t>(set + 1), test.m_outcomes[set]);
            }
            EXPECT_EQ(test.m_processed, statusSet.GetNumProcessed());
        }
        // A set that goes back to unused lowers the count again.
        const ParameterSets sets = MakeSets(3, {});
        std::vector<SQLUSMALLINT> statuses(3);
        ParameterSetStatusSet statusSet(statuses.data(), sets);
        statusSet.SetStatus(1, ok);
        statusSet.SetStatus(2, ok);
        statusSet.SetStatus(2, none);
        // Set 1 is again the last one with an outcome, so the count drops from 2 to 1.
        EXPECT_EQ(1u, statusSet.GetNumProcessed());
    }
}
