/*
 * Checks the results that carry only row counts: ETRowCountResult, which gives one count per
 * parameter set or a single sum, and ETModifiedRowsResult, which keeps a table alive for the
 * results that read it. An ETRowCountResult has two phases: counts are added and erased first,
 * then Finalize closes the filling and opens the reading. ReadAll walks the reading phase from the
 * start and returns what a caller would see, so the table of cases can compare whole sequences.
 * The lifetime test relies on destructors that note their order in variables outside the tested
 * block.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "../DSIExt/DSIExtTestSupport.h"
#include "DSI/DSIRowCountResult.h"
#include "SQLEngine/Executor/ETModifiedRowsResult.h"
#include "SQLEngine/Executor/ETRowCountResult.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;

    using Count = std::optional<std::uint64_t>;

    /// What the caller reads: (parameter set, count) per result, the set 0 for a coalesced one.
    std::vector<std::pair<std::uint32_t, Count>> ReadAll(ETRowCountResult& io_result)
    {
        std::vector<std::pair<std::uint32_t, Count>> read;
        // Goes back to the first result, so the outcome does not depend on how far an earlier
        // caller had stepped.
        io_result.Reset();
        // The first result is current without a Next call. If there is none, the loop body never
        // runs and the list stays empty.
        for (bool more = (nullptr != io_result.GetCurrentResult()); more; more = io_result.Next())
        {
            DSI::IResult* current = io_result.GetCurrentResult();
            std::uint32_t paramSet = 0;
            // On a false return the output is not relied upon and 0 is recorded; in these cases
            // the real set numbers start at 1.
            if (!io_result.GetCurrentParamSet(paramSet))
            {
                paramSet = 0;
            }
            std::uint64_t count = 0;
            // The condition of ?: is evaluated first, so count is already filled when Count(count)
            // is built.
            read.emplace_back(paramSet, current->GetRowCount(count) ? Count(count) : std::nullopt);
        }
        return read;
    }

    TEST(ETRowCountResultTest, CountsPerSetOrCoalesced)
    {
        constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
        struct Case
        {
            const char* m_name;
            std::vector<Count> m_counts;
            // Zero-based, as EraseRowCount takes them, while m_perSet holds numbers starting at 1.
            // Erasing 0 from 2, 0, 5 leaves sets 2 and 3 with a total of 5: the remaining sets
            // keep their numbers.
            std::vector<std::uint32_t> m_erased;
            std::vector<std::pair<std::uint32_t, Count>> m_perSet;
            // nullopt when the total cannot be told: a remaining set has no count, or the sum does
            // not fit in 64 bits.
            Count m_total;
        };
        // An unknown count spoils the sum only while its set remains; erased, 2 + 5 = 7 is known
        // again. MAX + 1 would wrap round to 0 and is reported as unknown, while (MAX - 1) + 1 is
        // exactly MAX and still counts.
        const std::vector<Case> cases = {
            {"2, 0, 5", {2, 0, 5}, {}, {{1, 2}, {2, 0}, {3, 5}}, 7},
            {"the second erased", {2, 0, 5}, {1}, {{1, 2}, {3, 5}}, 7},
            {"the first erased", {2, 0, 5}, {0}, {{2, 0}, {3, 5}}, 5},
            {"a set without a count", {2, std::nullopt, 5}, {}, {{1, 2}, {2, std::nullopt}, {3, 5}}, std::nullopt},
            {"an erased set without a count", {2, std::nullopt, 5}, {1}, {{1, 2}, {3, 5}}, 7},
            {"a sum past 64 bits", {MAX, 1}, {}, {{1, MAX}, {2, 1}}, std::nullopt},
            {"the largest sum", {MAX - 1, 1}, {}, {{1, MAX - 1}, {2, 1}}, MAX},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            for (const bool coalesce : {false, true})
            {
                SCOPED_TRACE(coalesce);
                ETRowCountResult result(static_cast<std::uint32_t>(testCase.m_counts.size()), coalesce, nullptr);
                for (std::uint32_t set = 0; set < testCase.m_counts.size(); ++set)
                {
                    // A set without a count passes 0 together with false, so the flag alone tells
                    // an unknown count from a real 0.
                    result.AddRowCount(set, testCase.m_counts[set].value_or(0), testCase.m_counts[set].has_value());
                }
                for (const std::uint32_t set : testCase.m_erased)
                {
                    // Erasing belongs to the filling phase and must come before Finalize, as
                    // FillingAndReadingAreSeparated shows.
                    result.EraseRowCount(set);
                }
                result.Finalize();
                // The first result is current right after Finalize, before any Reset.
                ASSERT_NE(nullptr, result.GetCurrentResult());
                if (coalesce)
                {
                    EXPECT_EQ(1U, result.GetResultCount());
                    EXPECT_EQ((std::vector<std::pair<std::uint32_t, Count>>{{0, testCase.m_total}}), ReadAll(result));
                }
                else
                {
                    std::uint32_t first = 0;
                    ASSERT_TRUE(result.GetCurrentParamSet(first));
                    // With the first set erased, the current set right after Finalize is 2, not 1.
                    EXPECT_EQ(testCase.m_perSet.front().first, first);
                    EXPECT_EQ(testCase.m_perSet.size(), result.GetResultCount());
                    EXPECT_EQ(testCase.m_perSet, ReadAll(result));
                }
            }
        }
    }

    // 65537 is 2^16 + 1, so a 16-bit counter would wrap and report a single result.
    TEST(ETRowCountResultTest, MoreThanSixteenBitsOfResultsAreCounted)
    {
        constexpr std::uint32_t SETS = 65537;
        ETRowCountResult result(SETS, false, nullptr);
        for (std::uint32_t set = 0; set < SETS; ++set)
        {
            result.AddRowCount(set, 1, true);
        }
        result.Finalize();
        EXPECT_EQ(SETS, result.GetResultCount());
        // Starts at 1 because the first result is already current and Next only counts the steps
        // after it.
        std::uint64_t seen = 1;
        while (result.Next())
        {
            ++seen;
        }
        EXPECT_EQ(SETS, seen);
    }

    TEST(ETRowCountResultTest, FillingAndReadingAreSeparated)
    {
        ETRowCountResult result(2, false, nullptr);
        result.AddRowCount(0, 4, true);
        // Reading before Finalize.
        EXPECT_THROW(result.GetResultCount(), SEInvalidOperationException);
        EXPECT_THROW(result.Next(), SEInvalidOperationException);
        EXPECT_THROW(result.HasRowCount(), SEInvalidOperationException);
        // The refused reads did not end the filling phase: another count can still be added.
        result.AddRowCount(1, 5, true);
        result.Finalize();
        // A second Finalize is allowed and changes nothing.
        result.Finalize();
        // Changing after it.
        EXPECT_THROW(result.AddRowCount(0, 1, true), SEInvalidOperationException);
        EXPECT_THROW(result.EraseRowCount(0), SEInvalidOperationException);
        // A row-count result has no rows.
        EXPECT_THROW(result.Move(2, 1), SEInvalidOperationException);
        EXPECT_EQ(nullptr, result.GetSelectColumns());
        EXPECT_EQ(DSI::ROW_COUNT, result.GetResultType());
        // The refused changes left both counts in place.
        EXPECT_EQ(2U, result.GetResultCount());
    }

    /// A table that notes its deletion.
    class NotingTable : public KelvoTest::EngineTestTable
    {
    public:
        // Holds a reference, so the flag has to outlive the table.
        explicit NotingTable(bool& io_deleted) : m_deleted(io_deleted)
        {
        }

        ~NotingTable() override
        {
            m_deleted = true;
        }

    private:
        bool& m_deleted;
    };

    /// A result that checks, as it goes, that the table it reads is still there.
    class TableReadingResult : public DSI::DSIRowCountResult
    {
    public:
        TableReadingResult(const bool& in_tableDeleted, int& io_checks) :
            DSIRowCountResult(std::int64_t{1}),
            m_tableDeleted(in_tableDeleted),
            m_checks(io_checks)
        {
        }

        // Checked in the destructor because that is the last moment at which the result could
        // still read its table.
        ~TableReadingResult() override
        {
            EXPECT_FALSE(m_tableDeleted);
            ++m_checks;
        }

    private:
        const bool& m_tableDeleted;
        int& m_checks;
    };

    // Members of ETModifiedRowsResult must go in the right order: first both results, then the
    // table.
    TEST(ETModifiedRowsResultTest, TheTableOutlivesTheResultsThatReadIt)
    {
        // Both variables live outside the block, as the destructors at its end still read and
        // write them.
        bool deleted = false;
        int checks = 0;
        {
            Support::SharedPtr<DSIExtResultSet> table(new NotingTable(deleted));
            ETModifiedRowsResult results(table);
            // Gives up the test's own reference, so from here on only results keeps the table
            // alive.
            table = Support::SharedPtr<DSIExtResultSet>();
            results.AddResult(std::make_unique<TableReadingResult>(deleted, checks), 1);
            results.AddResult(std::make_unique<TableReadingResult>(deleted, checks), 2);
            EXPECT_EQ(2U, results.GetResultCount());
        }
        // Both results ran their check before the table went, and the table did go: nothing else
        // held it.
        EXPECT_EQ(2, checks);
        EXPECT_TRUE(deleted);
    }
}
