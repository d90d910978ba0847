/*
 * Checks FilteredMetadataResult on top of a scripted source: which rows get through, when a row
 * count is reported, how columns are fetched and which calls are refused. Most tests build the
 * result with MakeResult, step it with Move and only then call RetrieveData. The sources write
 * what they were asked into the fixture's shared log, which the tests read afterwards. Two tests
 * call the constructor directly to see what happens to its arguments when it throws.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "../CatalogRoadTestSupport.h"
#include "DSI/Client/DSIMetadataFilterFactory.h"
#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/Client/DSIOutputMetadataColumnFactory.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/Client/FilteredMetadataResult.h"
#include "DSI/DSIDirection.h"
#include "DSI/IColumns.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using namespace KelvoTest;

namespace
{
    // Each pair is a key and its value; a key left out reads as NULL. Under "ORD%" the first and
    // last rows match, while CUSTOMERS and the NULL name do not.
    std::vector<Row> TableRows()
    {
        return {
            {{0, u"cat"}, {2, u"ORDERS"}, {3, u"TABLE"}},
            {{0, u"cat"}, {2, u"CUSTOMERS"}, {3, u"TABLE"}},
            {{0, u"cat"}, {3, u"VIEW"}}, // NULL table name
            {{0, u"cat"}, {2, u"ORDER_LINES"}, {3, u"VIEW"}},
        };
    }

    // A source whose custom-column hook fails, to see what construction does with it.
    class FailingCustomColumnsSource : public ScriptedMetadataSource
    {
    public:
        using ScriptedMetadataSource::ScriptedMetadataSource;

        void GetCustomColumns(std::vector<std::unique_ptr<DSIOutputMetadataColumn>>&) override
        {
            throw std::runtime_error("custom columns failed");
        }
    };

    // A source that applies every filter itself.
    class FilteringSource : public ScriptedMetadataSource
    {
    public:
        using ScriptedMetadataSource::ScriptedMetadataSource;

        void TakeOverFilters(std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters) override
        {
            // Emptying the list in place leaves the result nothing to apply, even with driver-side
            // filtering switched on.
            io_filters.clear();
        }
    };

    class FilteredMetadataResultTest : public CatalogFixture
    {
    protected:
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>> Columns(std::int32_t in_tableId = METADATA_TABLES)
        {
            std::vector<std::unique_ptr<DSIOutputMetadataColumn>> columns;
            DSIOutputMetadataColumnFactory::PopulateDSIOutputMetadataColumnList(
                m_statement.get(), in_tableId, false, true, columns);
            return columns;
        }

        // The filter is built for METADATA_TABLES, so pair it with MakeResult's default
        // in_tableId.
        std::vector<std::unique_ptr<DSIMetadataFilter>> TableNamePattern(const char16_t* in_pattern)
        {
            std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
            filters.push_back(m_connection->GetMetadataFilterFactory()->CreatePVFilter(
                kelvo_wstring(in_pattern), kelvo_wstring(u"\\"), kelvo_wstring(u"\""), METADATA_TABLES,
                DSI_TABLE_NAME_COLUMN_TAG, true));
            return filters;
        }

        std::unique_ptr<FilteredMetadataResult> MakeResult(
            std::unique_ptr<DSIMetadataSource> in_source,
            std::vector<std::unique_ptr<DSIMetadataFilter>> in_filters,
            bool in_isDriverSideFiltering,
            std::int32_t in_tableId = METADATA_TABLES)
        {
            auto columns = Columns(in_tableId);
            return std::make_unique<FilteredMetadataResult>(
                std::move(in_source), columns, in_filters, nullptr, in_isDriverSideFiltering);
        }

        // Every table name the result offers, moving to the end.
        std::vector<std::string> TableNames(IResult& io_result)
        {
            std::vector<std::string> names;
            // One holder serves all rows; each RetrieveData call overwrites the previous value.
            ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
            while (io_result.Move(DSI_DIR_NEXT, 0))
            {
                // Column numbers start at 0, so 2 is the table name, after the catalog at 0.
                io_result.RetrieveData(2, holder.m_data.get(), std::int32_t(0), -1);
                // The marker keeps a NULL name visible in the expected lists and distinct from an
                // empty one.
                names.push_back(holder.m_data->IsNull() ? "<NULL>" : holder.Text());
            }
            return names;
        }

        // Sources get a pointer to this log. As a fixture member it outlives every result a test
        // creates, so it can still be read once the source is destroyed.
        SourceLog m_log;
    };

    TEST_F(FilteredMetadataResultTest, DriverSideFilteringAppliesPatternsTheSourceIgnores)
    {
        // The trailing 4 is the row count the source reports; leaving it out makes the count
        // unknown.
        auto result = MakeResult(
            std::make_unique<ScriptedMetadataSource>(DSIMetadataRestrictions(), TableRows(), &m_log, 4),
            TableNamePattern(u"ORD%"), true);
        EXPECT_EQ((std::vector<std::string>{"ORDERS", "ORDER_LINES"}), TableNames(*result));
        // Filtering makes the count unknown, even though the source knows its rows.
        std::uint64_t count = 0;
        EXPECT_FALSE(result->HasRowCount());
        EXPECT_FALSE(result->GetRowCount(count));
    }

    TEST_F(FilteredMetadataResultTest, WithoutDriverSideFilteringTheSourceIsTrusted)
    {
        // The same filter is passed as in the test above, but the false flag keeps it from being
        // applied, so all four rows arrive in source order and the source's count of 4 is passed
        // on.
        auto result = MakeResult(
            std::make_unique<ScriptedMetadataSource>(DSIMetadataRestrictions(), TableRows(), &m_log, 4),
            TableNamePattern(u"ORD%"), false);
        EXPECT_EQ((std::vector<std::string>{"ORDERS", "CUSTOMERS", "<NULL>", "ORDER_LINES"}), TableNames(*result));
        std::uint64_t count = 0;
        EXPECT_TRUE(result->HasRowCount());
        EXPECT_TRUE(result->GetRowCount(count));
        EXPECT_EQ(4u, count);
    }

    TEST_F(FilteredMetadataResultTest, SourceMayTakeOverTheFilters)
    {
        auto result = MakeResult(
            std::make_unique<FilteringSource>(DSIMetadataRestrictions(), TableRows(), &m_log, 4),
            TableNamePattern(u"ORD%"), true);
        EXPECT_EQ(4u, TableNames(*result).size());
        // The count depends on the filters left after TakeOverFilters, not on the flag alone: the
        // flag is true here, yet the count stays known.
        EXPECT_TRUE(result->HasRowCount());
    }

    TEST_F(FilteredMetadataResultTest, UnknownSourceCountGivesNoRowCount)
    {
        // With no filters at all, the missing source count is the only reason for having no row
        // count.
        auto result = MakeResult(
            std::make_unique<ScriptedMetadataSource>(DSIMetadataRestrictions(), TableRows(), &m_log), {}, true);
        EXPECT_FALSE(result->HasRowCount());
    }

    TEST_F(FilteredMetadataResultTest, DerivedColumnsAreNullWithoutAskingTheSource)
    {
        auto result = MakeResult(
            std::make_unique<ScriptedMetadataSource>(DSIMetadataRestrictions(), TableRows(), &m_log), {}, true,
            METADATA_CATALOGS_ONLY);
        ASSERT_EQ(5u, result->GetSelectColumns()->GetColumnCount());
        ASSERT_TRUE(result->Move(DSI_DIR_NEXT, 0));
        ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
        for (std::uint16_t column = 1; column < 5; ++column)
        {
            // Clearing the NULL state before each fetch proves that RetrieveData set it, not the
            // previous pass of the loop.
            holder.m_data->SetNull(false);
            EXPECT_FALSE(result->RetrieveData(column, holder.m_data.get(), std::int32_t(0), -1));
            EXPECT_TRUE(holder.m_data->IsNull()) << column;
        }
        // This check must come before column 0 is fetched, because that fetch adds a tag to the
        // log.
        EXPECT_TRUE(m_log.m_requestedTags.empty());
        result->RetrieveData(0, holder.m_data.get(), std::int32_t(0), -1);
        EXPECT_EQ("cat", holder.Text());
        EXPECT_EQ(std::vector<std::int32_t>{DSI_CATALOG_NAME_COLUMN_TAG}, m_log.m_requestedTags);
    }

    TEST_F(FilteredMetadataResultTest, RefusedOperations)
    {
        auto result = MakeResult(
            std::make_unique<ScriptedMetadataSource>(DSIMetadataRestrictions(), TableRows(), &m_log), {}, true);
        ConnectionHolder holder(*m_connection, SQL_WVARCHAR);
        ASSERT_TRUE(result->Move(DSI_DIR_NEXT, 0));

        // With five columns the last valid number is 4, so 5 is the first one refused. The Move
        // above puts the cursor on a row, so the column number is what causes the failure.
        const Failure badColumn =
            CaptureFailure([&]() { result->RetrieveData(5, holder.m_data.get(), std::int32_t(0), -1); });
        EXPECT_EQ("InvalidColumnNum", badColumn.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"5"}, badColumn.m_parameters);

        // Type 0 is accepted: this call is outside CaptureFailure, so an exception here would fail
        // the test.
        result->SetCursorType(0);
        const Failure cursor = CaptureFailure([&]() { result->SetCursorType(1); });
        EXPECT_EQ("CursorTypeNotSupported", cursor.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"1"}, cursor.m_parameters);

        // The request is never read: the operations refuse before looking at it.
        alignas(16) unsigned char storage[256] = {};
        const BulkFetchRequest& request = *reinterpret_cast<const BulkFetchRequest*>(storage);
        EXPECT_FALSE(result->IsBulkFetchSupported(request));
        EXPECT_EQ("FuncNotSupported", CaptureFailure([&]() { result->BulkFetch(request); }).m_keyOrText);
        EXPECT_EQ("CellmarkingNotSupported", CaptureFailure([&]() { result->MarkCell(nullptr); }).m_keyOrText);
        EXPECT_EQ(RESULT_SET, result->GetResultType());

        result->CloseCursor();
        // Read while the result is still alive, so the single close comes from CloseCursor and not
        // from destruction.
        EXPECT_EQ(1, m_log.m_closes);
    }

    TEST_F(FilteredMetadataResultTest, DataNeededFlags)
    {
        auto result = MakeResult(
            std::make_unique<ScriptedMetadataSource>(DSIMetadataRestrictions(), TableRows(), &m_log), {}, true);
        // Flags start out false.
        EXPECT_FALSE(result->GetDataNeeded(3));
        result->SetDataNeeded(3, true);
        EXPECT_TRUE(result->GetDataNeeded(3));
        EXPECT_FALSE(result->GetDataNeeded(2));
        // A number far beyond the five columns reads as false instead of throwing, unlike
        // RetrieveData.
        EXPECT_FALSE(result->GetDataNeeded(400));
        result->SetDataNeeded(3, false);
        EXPECT_FALSE(result->GetDataNeeded(3));
    }

    TEST_F(FilteredMetadataResultTest, NullSourceIsRefusedAndTheCallerKeepsItsVectors)
    {
        auto columns = Columns();
        auto filters = TableNamePattern(u"A%");
        const Failure failure = CaptureFailure([&]() { FilteredMetadataResult(nullptr, columns, filters, nullptr, true); });
        EXPECT_EQ("MetadataSourceNotFound", failure.m_keyOrText);
        // The null check has to run before the constructor takes anything out of the vectors;
        // otherwise these sizes would drop to 0.
        EXPECT_EQ(5u, columns.size());
        EXPECT_EQ(1u, filters.size());
    }

    TEST_F(FilteredMetadataResultTest, FailedConstructionDestroysTheSource)
    {
        auto columns = Columns();
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        EXPECT_THROW(
            FilteredMetadataResult(
                std::make_unique<FailingCustomColumnsSource>(DSIMetadataRestrictions(), TableRows(), &m_log), columns,
                filters, nullptr, true),
            std::runtime_error);
        // A constructor that throws never gets its own destructor run, so the source must already
        // belong to a unique_ptr or another finished owner for this flag to be set.
        EXPECT_TRUE(m_log.m_destroyed);
    }
}
