#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDriver.h"
#include "DSI/DSIDriverSingleton.h"
#include "ODBC/Statement/StatementStateTestSupport.h"
#include "Support/AttributeData.h"

namespace
{
    using KelvoTest::StatementStateFixture;
    using ::testing::ElementsAre;

    class StatementStateTest : public StatementStateFixture
    {
    protected:
        /// What one call did: its SQLSTATE (or "ok", "nodata", "need") and, when the state
        /// changed, ">" and the new state.
        std::string Outcome(const std::function<SQLRETURN()>& in_call)
        {
            const int before = StateNumber();
            const SQLRETURN result = in_call();
            std::string outcome;
            switch (result)
            {
                case SQL_SUCCESS:
                case SQL_SUCCESS_WITH_INFO:
                    outcome = "ok";
                    break;
                case SQL_NO_DATA:
                    outcome = "nodata";
                    break;
                case SQL_NEED_DATA:
                    outcome = "need";
                    break;
                default:
                {
                    const std::vector<std::string> states = StatementStates();
                    outcome = states.empty() ? std::string("error") : states.front();
                    break;
                }
            }
            const int after = StateNumber();
            if (after != before)
            {
                outcome += ">" + std::to_string(after);
            }
            return outcome;
        }

        void BindOneParameter()
        {
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_parameter, 0, nullptr));
        }

        void SetDriverProperty(std::int32_t in_property, std::uint32_t in_value)
        {
            auto* const driver = dynamic_cast<Kelvo::DSI::DSIDriver*>(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver());
            ASSERT_NE(nullptr, driver);
            driver->SetProperty(in_property, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(in_value));
        }

        void SetCursorBehavior(std::uint16_t in_commit)
        {
            m_connection->GetDSIConnection().SetProperty(
                Kelvo::DSI::DSI_CONN_CURSOR_COMMIT_BEHAVIOR, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(in_commit));
        }

        SQLINTEGER m_parameter = 7;
    };

    /// One call and what it does in each of the ten states.
    struct CallRow
    {
        const char* m_name;
        std::function<SQLRETURN(SQLHANDLE)> m_call;
        std::vector<std::string> m_outcomes;
    };

    SQLRETURN TablesCatalogs(SQLHANDLE in_stmt)
    {
        SQLWCHAR percent[] = {u'%', 0};
        SQLWCHAR empty[] = {0};
        return SQLTablesW(in_stmt, percent, SQL_NTS, empty, SQL_NTS, empty, SQL_NTS, nullptr, 0);
    }

    const std::vector<CallRow>& CallTable()
    {
        static SQLINTEGER s_value = 0;
        static SQLLEN s_length = 0;
        static SQLWCHAR s_text[64] = {};
        static const std::vector<CallRow> s_rows = {
            {"SQLBindCol", [](SQLHANDLE s) { return SQLBindCol(s, 1, SQL_C_SLONG, &s_value, 0, &s_length); },
             {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLBindParameter",
             [](SQLHANDLE s) { return SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &s_value, 0, nullptr); },
             {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLCloseCursor", [](SQLHANDLE s) { return SQLCloseCursor(s); },
             {"24000", "24000", "24000", "24000", "ok>1", "ok>1", "ok>1", "HY010", "HY010", "HY010"}},
            {"SQLColAttribute count",
             [](SQLHANDLE s) {
                 SQLLEN count = 0;
                 return SQLColAttributeW(s, 1, SQL_DESC_COUNT, nullptr, 0, nullptr, &count);
             },
             {"HY010", "ok", "ok", "ok", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLColAttribute name",
             [](SQLHANDLE s) { return SQLColAttributeW(s, 1, SQL_DESC_NAME, s_text, sizeof(s_text), nullptr, nullptr); },
             {"HY010", "07005", "ok", "07005", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLDescribeCol", [](SQLHANDLE s) { return SQLDescribeColW(s, 1, s_text, 64, nullptr, nullptr, nullptr, nullptr, nullptr); },
             {"HY010", "07005", "ok", "24000", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLDescribeParam", [](SQLHANDLE s) { return SQLDescribeParam(s, 1, nullptr, nullptr, nullptr, nullptr); },
             {"HY010", "ok", "ok", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010"}},
            {"SQLExecDirect",
             [](SQLHANDLE s) {
                 SQLWCHAR text[] = {u'U', u'P', u'D', 0};
                 return SQLExecDirectW(s, text, SQL_NTS);
             },
             {"ok>4", "ok>4", "ok>4", "ok", "24000", "24000", "24000", "HY010", "HY010", "HY010"}},
            {"SQLExecute", [](SQLHANDLE s) { return SQLExecute(s); },
             {"HY010", "ok>4", "ok>5", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010"}},
            {"SQLExtendedFetch",
             [](SQLHANDLE s) {
                 SQLULEN rows = 0;
                 SQLUSMALLINT status[1] = {};
                 return SQLExtendedFetch(s, SQL_FETCH_NEXT, 0, &rows, status);
             },
             {"HY010", "HY010", "HY010", "24000", "ok>7", "HY010", "ok", "HY010", "HY010", "HY010"}},
            {"SQLFetch", [](SQLHANDLE s) { return SQLFetch(s); },
             {"HY010", "HY010", "HY010", "24000", "ok>6", "ok", "HY010", "HY010", "HY010", "HY010"}},
            {"SQLFetchScroll", [](SQLHANDLE s) { return SQLFetchScroll(s, SQL_FETCH_NEXT, 0); },
             {"HY010", "HY010", "HY010", "24000", "ok>6", "ok", "HY010", "HY010", "HY010", "HY010"}},
            {"SQLFreeStmt close", [](SQLHANDLE s) { return SQLFreeStmt(s, SQL_CLOSE); },
             {"ok", "ok", "ok", "ok>1", "ok>1", "ok>1", "ok>1", "HY010", "HY010", "HY010"}},
            {"SQLGetCursorName", [](SQLHANDLE s) { return SQLGetCursorNameW(s, s_text, 64, nullptr); },
             {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok", "ok"}},
            {"SQLGetData", [](SQLHANDLE s) { return SQLGetData(s, 1, SQL_C_SLONG, &s_value, 0, &s_length); },
             {"HY010", "HY010", "HY010", "24000", "24000", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLGetStmtAttr row number",
             [](SQLHANDLE s) {
                 SQLULEN row = 0;
                 return SQLGetStmtAttrW(s, SQL_ATTR_ROW_NUMBER, &row, 0, nullptr);
             },
             {"24000", "24000", "24000", "24000", "24000", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLMoreResults", [](SQLHANDLE s) { return SQLMoreResults(s); },
             {"nodata", "nodata", "nodata", "nodata>1", "nodata>1", "nodata>1", "nodata>1", "HY010", "HY010", "HY010"}},
            {"SQLNumParams",
             [](SQLHANDLE s) {
                 SQLSMALLINT count = 0;
                 return SQLNumParams(s, &count);
             },
             {"HY010", "ok", "ok", "ok", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLNumResultCols",
             [](SQLHANDLE s) {
                 SQLSMALLINT count = 0;
                 return SQLNumResultCols(s, &count);
             },
             {"HY010", "ok", "ok", "ok", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLParamData",
             [](SQLHANDLE s) {
                 SQLPOINTER token = nullptr;
                 return SQLParamData(s, &token);
             },
             {"HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "need>9", "HY010", "need>9"}},
            {"SQLPrepare",
             [](SQLHANDLE s) {
                 SQLWCHAR text[] = {u'U', u'P', u'D', 0};
                 return SQLPrepareW(s, text, SQL_NTS);
             },
             {"ok>2", "ok", "ok>2", "ok>2", "24000", "24000", "24000", "HY010", "HY010", "HY010"}},
            {"SQLPutData", [](SQLHANDLE s) { return SQLPutData(s, const_cast<char*>("xy"), 2); },
             {"HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "ok>10", "ok"}},
            {"SQLRowCount", [](SQLHANDLE s) { return SQLRowCount(s, &s_length); },
             {"HY010", "HY010", "HY010", "ok", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLSetCursorName",
             [](SQLHANDLE s) {
                 SQLWCHAR name[] = {u'c', u'1', 0};
                 return SQLSetCursorNameW(s, name, SQL_NTS);
             },
             {"ok", "ok", "ok", "24000", "24000", "24000", "24000", "HY010", "HY010", "HY010"}},
            {"SQLSetPos", [](SQLHANDLE s) { return SQLSetPos(s, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE); },
             {"HY010", "HY010", "HY010", "24000", "24000", "HY109", "HY109", "HY010", "HY010", "HY010"}},
            {"SQLSetStmtAttr cursor type",
             [](SQLHANDLE s) { return SQLSetStmtAttrW(s, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0); },
             {"ok", "HY011", "HY011", "24000", "24000", "24000", "24000", "HY010", "HY010", "HY010"}},
            {"SQLSetStmtAttr other",
             [](SQLHANDLE s) { return SQLSetStmtAttrW(s, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(5), 0); },
             {"ok", "ok", "ok", "ok", "ok", "ok", "ok", "HY010", "HY010", "HY010"}},
            {"SQLTables", &TablesCatalogs, {"ok>5", "ok>5", "ok>5", "ok>5", "24000", "24000", "24000", "HY010", "HY010", "HY010"}},
        };
        return s_rows;
    }

    // Every call in every state, from a fresh statement each time: what it returns and
    // which state follows.
    TEST(StatementStateTableTest, EveryCallInEveryState)
    {
        for (const CallRow& row : CallTable())
        {
            for (int state = 1; state <= 10; ++state)
            {
                class Case : public StatementStateTest
                {
                public:
                    void TestBody() override
                    {
                    }

                    std::string Run(const CallRow& in_row, int in_state)
                    {
                        BindOneParameter();
                        Reach(in_state);
                        // New executions give a row count and need no data.
                        m_script.m_results = {Kelvo::DSI::ROW_COUNT};
                        m_script.m_describesColumns = false;
                        return Outcome([&]() { return in_row.m_call(m_stmt); });
                    }
                };
                Case test;
                EXPECT_EQ(row.m_outcomes[static_cast<std::size_t>(state - 1)], test.Run(row, state))
                    << row.m_name << " in S" << state;
            }
        }
    }
}
