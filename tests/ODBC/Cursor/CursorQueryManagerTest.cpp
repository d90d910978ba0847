#include "ODBC/Cursor/CursorQueryManager.h"

#include <memory>

#include "CursorTestSupport.h"
#include "ODBC/Statement/StatementTestSupport.h"

namespace KelvoTest
{
    namespace
    {
        /// A manager whose current result is the test's.
        class ResultOnlyQueryManager : public Kelvo::ODBC::CursorQueryManager
        {
        public:
            ResultOnlyQueryManager(Kelvo::ODBC::Statement& in_statement, Kelvo::DSI::IResult* in_result) :
                CursorQueryManager(in_statement), m_result(in_result)
            {
            }

            Kelvo::ODBC::QueryExecutor* GetQueryExecutor() override
            {
                return nullptr;
            }

            Kelvo::DSI::IResult* GetCurrentResult() override
            {
                return m_result;
            }

            Kelvo::DSI::IColumns* GetPrepareMetadata() override
            {
                return nullptr;
            }

            void CancelExecute(bool) override
            {
            }

        private:
            Kelvo::DSI::IResult* m_result;
        };

        class CursorQueryManagerTest : public StatementFixture
        {
        protected:
            CursorQueryManagerTest()
            {
                auto metadata = m_statement->GetConnection().GetDSIConnection().GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(
                    SQL_INTEGER);
                auto columnMetadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
                columnMetadata->m_name = Kelvo::Support::kelvo_wstring(u"n");
                columnMetadata->m_label = Kelvo::Support::kelvo_wstring(u"n");
                m_columns.AddColumn(
                    std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(metadata), std::move(columnMetadata)));
                for (std::int32_t i = 1; i <= 5; ++i)
                {
                    m_result.m_rows.push_back({CursorFixedCell<std::int32_t>(i * 10)});
                }
            }

            Kelvo::DSI::DSIResultSetColumns m_columns;
            CursorCellResult m_result{m_columns};
        };

        TEST_F(CursorQueryManagerTest, FetchesThroughTheStatementsBindingsAndMaxRows)
        {
            SQLINTEGER value = 0;
            SQLLEN indicator = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(m_stmt, 1, SQL_C_SLONG, &value, 0, &indicator));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(2), 0));
            ResultOnlyQueryManager manager(*m_statement, &m_result);
            EXPECT_FALSE(manager.HasCursorOnRow());
            EXPECT_EQ("InvalidCursorPos", CaptureFailure([&]() { manager.GetCursorRow(); }).m_keyOrText);

            SQLULEN fetched = 0;
            ASSERT_EQ(SQL_SUCCESS, manager.FetchScroll(SQL_FETCH_NEXT, 0, 1, nullptr, &fetched));
            EXPECT_EQ(10, value);
            EXPECT_TRUE(manager.HasCursorOnRow());
            EXPECT_EQ(1u, manager.GetCursorRow());

            SQLINTEGER read = 0;
            EXPECT_EQ(SQL_SUCCESS,
                manager.GetData(m_statement->GetCurrentARD(), 1, SQL_C_SLONG, &read, 0, &indicator));
            EXPECT_EQ(10, read);

            EXPECT_EQ(Kelvo::Support::DIAG_FETCH_TYPE_OUT_OF_RANGE,
                CaptureFailure([&]() { manager.FetchScroll(SQL_FETCH_PRIOR, 0, 1, nullptr, &fetched); }).m_state);

            ASSERT_EQ(SQL_SUCCESS, manager.FetchScroll(SQL_FETCH_NEXT, 0, 1, nullptr, &fetched));
            EXPECT_EQ(20, value);
            EXPECT_EQ(SQL_NO_DATA, manager.FetchScroll(SQL_FETCH_NEXT, 0, 1, nullptr, &fetched));
            EXPECT_FALSE(manager.HasCursorOnRow());

            manager.CloseCursor();
            EXPECT_EQ(1, m_result.m_closeCount);
            EXPECT_EQ("InvalidCursorPos",
                CaptureFailure([&]() { manager.GetData(m_statement->GetCurrentARD(), 1, SQL_C_SLONG, &read, 0, nullptr); })
                    .m_keyOrText);
        }

        TEST_F(CursorQueryManagerTest, AFetchWithoutAResultFailsAndCursorTypesStayForwardOnly)
        {
            ResultOnlyQueryManager used(*m_statement, nullptr);
            SQLULEN fetched = 0;
            const auto passed = CaptureFailure([&]() { used.FetchScroll(SQL_FETCH_NEXT, 0, 1, nullptr, &fetched); });
            EXPECT_EQ("NoMoreDataToFetch", passed.m_keyOrText);
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, passed.m_state);

            // A scrollable cursor type never reaches the cursor: the attribute keeps
            // forward-only with a warning.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO,
                SQLSetStmtAttr(m_stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0));
            ResultOnlyQueryManager fresh(*m_statement, &m_result);
            EXPECT_EQ(SQL_SUCCESS, fresh.FetchScroll(SQL_FETCH_NEXT, 0, 1, nullptr, &fetched));
        }
    }
}
