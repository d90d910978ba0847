// The query managers' own behaviour: the catalog manager's single result, the rowset size
// given to the data source's statement, and the statistics adapter for one application.

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIRowCountResult.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "ODBC/Statement/AccessStatisticsResult.h"
#include "ODBC/QueryManager/DSIRowsetSize.h"
#include "ODBC/QueryManager/QueryManagerFactory.h"
#include "ODBC/Statement/StatementTestSupport.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace
{
    // Tests reach the data source's side through m_statement->GetDSIStatement(), so what they read
    // back is the property stored there and not a value kept by the class under test.
    class QueryManagerTest : public KelvoTest::StatementFixture
    {
    protected:
        // Reads the rowset size straight from the data source's statement. A property with no
        // value reads as 0, so a test can't tell an unset size from a stored 0.
        SQLULEN RowsetProperty()
        {
            const Kelvo::Support::SharedAttributeData value = m_statement->GetDSIStatement().GetProperty(Kelvo::DSI::DSI_STMT_ROWSET_SIZE);
            return (nullptr == value) ? 0 : static_cast<SQLULEN>(value->GetUIntNativeValue());
        }
    };

    TEST_F(QueryManagerTest, ACatalogManagerHasOneResultAndNoExecutor)
    {
        // The raw pointer is taken before the result is moved. Moving a unique_ptr leaves the
        // object at its address, so held can still be compared while the manager keeps the result
        // alive.
        auto result = std::make_unique<Kelvo::DSI::DSIRowCountResult>(0);
        Kelvo::DSI::IResult* const held = result.get();
        std::unique_ptr<Kelvo::ODBC::QueryManager> manager =
            Kelvo::ODBC::QueryManagerFactory::GetDefault().MakeCatalogQueryManager(std::move(result), *m_statement);
        EXPECT_EQ(held, manager->GetCurrentResult());
        // A refused move must not drop the current result: the same pointer is expected before and
        // after it.
        EXPECT_FALSE(manager->MoveToNextResult());
        EXPECT_EQ(held, manager->GetCurrentResult());
        EXPECT_EQ(0, manager->GetNumParams());
        // The two refusals have different types: asking for an executor throws the driver's
        // ErrorException, asking for prepare metadata a std::runtime_error.
        EXPECT_THROW(manager->GetQueryExecutor(), Kelvo::Support::ErrorException);
        EXPECT_THROW(manager->GetPrepareMetadata(), std::runtime_error);
    }

    TEST_F(QueryManagerTest, AChangedRowsetSizeReachesTheDataSourceOnce)
    {
        Kelvo::DSI::IStatement& statement = m_statement->GetDSIStatement();
        Kelvo::ODBC::DSIRowsetSize rowsetSize(statement);
        const SQLULEN initial = RowsetProperty();
        rowsetSize.Update(initial);
        EXPECT_EQ(initial, RowsetProperty());
        rowsetSize.Update(25);
        EXPECT_EQ(25u, RowsetProperty());
        // The same size again is not pushed: a value the statement holds meanwhile stays.
        statement.SetProperty(Kelvo::DSI::DSI_STMT_ROWSET_SIZE, Kelvo::Support::AttributeData::MakeNewUIntNativeAttributeData(3));
        // The property now holds 3 while the last size given to Update is 25. Since 3 survives,
        // the comparison is with that last size and not with the property.
        rowsetSize.Update(25);
        EXPECT_EQ(3u, RowsetProperty());
        // 7 differs from the remembered 25, so it is pushed and replaces the 3 set behind the
        // object's back.
        rowsetSize.Update(7);
        EXPECT_EQ(7u, RowsetProperty());
    }

    TEST_F(QueryManagerTest, TheStatisticsAdapterHidesOnlyTheSortOrderForOneApplication)
    {
        // The second path differs from the first in both letter case and the missing extension, so
        // these rows don't show which of the two decides.
        const std::pair<const char16_t*, bool> programs[] = {
            {u"/opt/office/MSACCESS.EXE", true},
            {u"/usr/bin/msaccess", false},
            {u"/usr/bin/python3", false},
        };
        for (const auto& [program, wanted] : programs)
        {
            EXPECT_EQ(wanted, Kelvo::ODBC::AccessStatisticsResult::IsWantedForProgram(Kelvo::Support::kelvo_wstring(program)));
        }
        // The adapter takes ownership of the wrapped row count result, and its type and count of 4
        // come through unchanged.
        Kelvo::ODBC::AccessStatisticsResult adapter(std::make_unique<Kelvo::DSI::DSIRowCountResult>(4));
        EXPECT_EQ(Kelvo::DSI::ROW_COUNT, adapter.GetResultType());
        std::uint64_t rows = 0;
        EXPECT_TRUE(adapter.GetRowCount(rows));
        EXPECT_EQ(4u, rows);
        Kelvo::DSI::IConnection& connection = *m_statement->GetDSIStatement().GetParentConnection();
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata =
            connection.GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(SQL_SMALLINT);
        // The metadata stays owned by the test. It is declared before the cell, so it is destroyed
        // after it.
        std::unique_ptr<Kelvo::Support::SqlData> cell = connection.GetSqlDataFactory()->CreateNewSqlData(metadata.get());
        // The cell starts as not null, so the later IsNull check can pass only if RetrieveData
        // itself set it.
        cell->SetNull(false);
        // ASC_OR_DESC (index 9) reads NULL without asking the wrapped result, which would
        // refuse; any other column is the wrapped result's.
        EXPECT_EQ(0, adapter.RetrieveData(9, cell.get(), std::uint64_t{0}, -1));
        EXPECT_TRUE(cell->IsNull());
        EXPECT_THROW(adapter.RetrieveData(8, cell.get(), std::uint64_t{0}, -1), Kelvo::Support::ErrorException);
    }
}
