/*
 * Checks the state machine behind a statement handle: what a call returns in a given state and
 * which state follows, numbered 1 to 10 as in the ODBC state tables. The fixture's m_script stands
 * in for the data engine. A test sets the results, columns, failures or data-at-execution tokens
 * it wants, makes ODBC calls, and then compares return codes, SQLSTATEs, StateNumber() and what
 * the script recorded. The script has to be set before the prepare or execute call that reads it.
 * One table covers single calls state by state; the other tests follow longer sequences such as
 * fetching, sending parameter data and ending transactions.
 */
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
    using KelvoTest::RecordingDataEngine;
    using KelvoTest::StatementStateFixture;
    using ::testing::ElementsAre;

    class StatementStateTest : public StatementStateFixture
    {
    protected:
        /// What one call did: its SQLSTATE (or "ok", "nodata", "need") and, when the state
        /// changed, ">" and the new state.
        std::string Outcome(const std::function<SQLRETURN()>& in_call)
        {
            // The state is read on both sides of the call, so a suffix appears only when it
            // changed. An execution from state 1 that ends in 4 gives "ok>4"; the same execution
            // from state 4 gives plain "ok".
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
                    // Only the first SQLSTATE is kept, and "error" stands for a failure that left
                    // no record. A failing call can still get a suffix if it changed the state.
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
            // The statement keeps the address of m_parameter, so the variable is a member and not
            // a local of this helper.
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_parameter, 0, nullptr));
        }

        void SetDriverProperty(std::int32_t in_property, std::uint32_t in_value)
        {
            // The driver object is a singleton that outlives the test, so a property set here
            // stays in force for later tests. A caller that changes one has to put it back itself.
            auto* const driver = dynamic_cast<Kelvo::DSI::DSIDriver*>(Kelvo::DSI::DSIDriverSingleton::GetDSIDriver());
            ASSERT_NE(nullptr, driver);
            driver->SetProperty(in_property, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(in_value));
        }

        void SetCursorBehavior(std::uint16_t in_commit)
        {
            m_connection->GetDSIConnection().SetProperty(
                Kelvo::DSI::DSI_CONN_CURSOR_COMMIT_BEHAVIOR, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(in_commit));
        }

        /// A statement waiting for data holds the connection's attributes.
        bool ConnectionHeldByNeedData()
        {
            // Probes by trying to set a connection attribute, which fails while the attributes are
            // held. When they are not held the probe succeeds and leaves SQL_ATTR_MAX_ROWS at 5 on
            // the connection.
            return SQL_ERROR == SQLSetConnectAttrW(m_handle, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(5), 0);
        }

        SQLINTEGER m_parameter = 7;
    };

    /// One call and what it does in each of the ten states.
    struct CallRow
    {
        const char* m_name;
        std::function<SQLRETURN(SQLHANDLE)> m_call;
        // Ten entries in the format of Outcome(); the entry for state n is at index n - 1.
        std::vector<std::string> m_outcomes;
    };

    SQLRETURN TablesCatalogs(SQLHANDLE in_stmt)
    {
        // A catalog of "%" with empty schema and table names is the ODBC form that lists the
        // catalogs. The texts are local arrays because SQLTablesW takes pointers to non-const
        // characters.
        SQLWCHAR percent[] = {u'%', 0};
        SQLWCHAR empty[] = {0};
        return SQLTablesW(in_stmt, percent, SQL_NTS, empty, SQL_NTS, empty, SQL_NTS, nullptr, 0);
    }

    const std::vector<CallRow>& CallTable()
    {
        // Static, because the lambdas below capture nothing and because SQLBindCol and
        // SQLBindParameter leave these addresses in the statement after the call has returned.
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
                 // The count can be given without a result set: it answers in states 2 and 4,
                 // where asking for a column's name fails with 07005. Both need at least a
                 // prepared statement, hence HY010 in state 1.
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
                 // The text is only a placeholder, since the script decides that the execution
                 // returns a row count. That is why states 1 to 3 lead to 4 and not to 5.
                 SQLWCHAR text[] = {u'U', u'P', u'D', 0};
                 return SQLExecDirectW(s, text, SQL_NTS);
             },
             {"ok>4", "ok>4", "ok>4", "ok", "24000", "24000", "24000", "HY010", "HY010", "HY010"}},
            {"SQLExecute", [](SQLHANDLE s) { return SQLExecute(s); },
             {"HY010", "ok>4", "ok>5", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010"}},
            {"SQLExtendedFetch",
             [](SQLHANDLE s) {
                 // A cursor is read by one family of fetch calls. This one leads from 5 to 7 and
                 // is refused in 6, while SQLFetch and SQLFetchScroll lead from 5 to 6 and are
                 // refused in 7.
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
                 // A row number needs a current row, so an open cursor that has not been fetched
                 // from (state 5) is refused like a closed one. Only 6 and 7 answer.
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
                 // This call moves to the next parameter that needs data: from 8 to the first one,
                 // and from 10, where data has been put, to the next. State 9 refuses it because
                 // nothing has been put for the current parameter yet.
                 SQLPOINTER token = nullptr;
                 return SQLParamData(s, &token);
             },
             {"HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "HY010", "need>9", "HY010", "need>9"}},
            {"SQLPrepare",
             [](SQLHANDLE s) {
                 // The script describes no columns by now, so a new preparation ends in 2 even
                 // from 3 or 4. With a cursor open, states 5 to 7, the old statement has to be
                 // closed first.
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
                 // The name has to be set before the execution: state 4 already refuses it with
                 // 24000, although it has no open cursor.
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
                // A local class gives access to the fixture's protected members, and the empty
                // TestBody() is needed because the base declares it pure virtual. Objects made
                // this way get no SetUp() call from GoogleTest, so whatever Run() relies on has to
                // come from the fixture's constructor.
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
                        // Set only after Reach(), which may already have prepared or executed with
                        // other settings. SQLExecute from state 3 thus still leads to 5, because
                        // the columns described at the earlier preparation decide, while a new
                        // SQLPrepare from 3 leads to 2.
                        m_script.m_describesColumns = false;
                        return Outcome([&]() { return in_row.m_call(m_stmt); });
                    }
                };
                // A new object for each pair of call and state, so no binding, attribute or cursor
                // carries over from one entry to the next.
                Case test;
                EXPECT_EQ(row.m_outcomes[static_cast<std::size_t>(state - 1)], test.Run(row, state))
                    << row.m_name << " in S" << state;
            }
        }
    }

    TEST_F(StatementStateTest, GetDataNeedsAFetchedRowAndClosingReturnsToThePreparedOrAllocatedState)
    {
        m_script.m_describesColumns = true;
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        EXPECT_EQ(5, StateNumber());
        SQLINTEGER value = -1;
        SQLLEN length = 0;
        // The cursor is open but stands before the first row, so there is nothing to read yet. The
        // same call succeeds after the fetch.
        EXPECT_EQ(SQL_ERROR, SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, &length));
        EXPECT_THAT(StatementStates(), ElementsAre("24000"));
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
        ASSERT_EQ(SQL_SUCCESS, SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, &length));
        EXPECT_EQ(1, value);
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
        EXPECT_EQ(SQL_NO_DATA, SQLFetch(m_stmt));
        // Reaching the end does not change the state number: 6 says that fetching has begun, not
        // that a row is current. The failing SQLGetData below shows the difference.
        EXPECT_EQ(6, StateNumber());
        // After the end of the result set there is no current row again.
        EXPECT_EQ(SQL_ERROR, SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, &length));
        EXPECT_THAT(StatementStates(), ElementsAre("24000"));
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(m_stmt));
        // The state after closing depends on how the cursor came about. A prepared statement goes
        // back to 3 and can be executed again; the direct execution further down goes back to 1
        // and leaves no query manager.
        EXPECT_EQ(3, StateNumber());
        EXPECT_FALSE(m_connection->HasOpenCursors());
        // The prepared statement runs again.
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        EXPECT_EQ(5, StateNumber());
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(m_stmt));

        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        EXPECT_EQ(5, StateNumber());
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        EXPECT_EQ(1, StateNumber());
        EXPECT_EQ(nullptr, m_statement->GetQueryManager());
    }

    TEST_F(StatementStateTest, AFirstFetchWithoutRowsStillMovesOnButLeavesNoRow)
    {
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        m_script.m_rows = 0;
        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        EXPECT_EQ(SQL_NO_DATA, SQLFetch(m_stmt));
        EXPECT_EQ(6, StateNumber());
        SQLINTEGER value = 0;
        EXPECT_EQ(SQL_ERROR, SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, nullptr));
        EXPECT_THAT(StatementStates(), ElementsAre("24000"));
        // The missing row gives different errors for the two calls: SQLGetData reports an invalid
        // cursor state, 24000, and SQLSetPos an invalid position, HY109. In state 5 SQLSetPos
        // would give 24000 too, so this also confirms the move to 6.
        EXPECT_EQ(SQL_ERROR, SQLSetPos(m_stmt, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE));
        EXPECT_THAT(StatementStates(), ElementsAre("HY109"));
    }

    TEST_F(StatementStateTest, LargeRowCountsAndRowNumbersAreReportedExactly)
    {
        m_script.m_results = {Kelvo::DSI::ROW_COUNT};
        // Larger than 32 bits can hold: cut to four bytes, 5000000000 would come back as
        // 705032704.
        m_script.m_rowCount = 5000000000ULL;
        ASSERT_EQ(SQL_SUCCESS, ExecDirect(u"DELETE FROM t"));
        SQLLEN count = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLRowCount(m_stmt, &count));
        EXPECT_EQ(5000000000LL, count);

        // Beyond what SQLLEN holds: unknown, with a warning.
        m_script.m_rowCount = (1ULL << 63) + 5;
        ASSERT_EQ(SQL_SUCCESS, ExecDirect(u"DELETE FROM t"));
        // SQLLEN ends at 2^63 - 1, so a plain conversion of 2^63 + 5 would give a large negative
        // number that looks like a count. The call answers -1 with 01000 instead.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLRowCount(m_stmt, &count));
        EXPECT_EQ(-1, count);
        EXPECT_THAT(StatementStates(), ElementsAre("01000"));

        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        // 2^32 is the smallest row number that four bytes cannot hold. Cut short, the two rows
        // would read 0 and 1.
        m_script.m_firstRow = (1ULL << 32);
        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        for (const SQLULEN expected : {SQLULEN{1ULL << 32}, SQLULEN{(1ULL << 32) + 1}})
        {
            ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
            SQLULEN row = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttrW(m_stmt, SQL_ATTR_ROW_NUMBER, &row, 0, nullptr));
            EXPECT_EQ(expected, row);
        }
    }

    TEST_F(StatementStateTest, DescribeAndColumnAttributesFillWholeEightByteOutputs)
    {
        AddColumn(SQL_VARCHAR, 5000000000LL, u"text");
        AddColumn(SQL_DOUBLE, 0, u"ratio");
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        SQLULEN size = 0;
        // Filled first so that a write of only four bytes leaves 0xAB in the rest of the variable
        // and fails the comparison. A zeroed variable would hide such a write for small values.
        std::memset(&size, 0xAB, sizeof(size));
        SQLSMALLINT type = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLDescribeColW(m_stmt, 2, nullptr, 0, nullptr, &type, &size, nullptr, nullptr));
        EXPECT_EQ(SQL_VARCHAR, type);
        EXPECT_EQ(5000000000ULL, size);

        struct AttributeCase
        {
            SQLUSMALLINT m_column;
            SQLUSMALLINT m_field;
            SQLLEN m_expected;
        };
        const AttributeCase cases[] = {
            {2, SQL_DESC_LENGTH, 5000000000LL},
            {1, SQL_DESC_NULLABLE, SQL_NULLABLE},
            {1, SQL_DESC_CONCISE_TYPE, SQL_INTEGER},
            {1, SQL_DESC_COUNT, 3},
            // An approximate type's length is its (binary) precision.
            {3, SQL_DESC_LENGTH, 53},
        };
        for (const AttributeCase& entry : cases)
        {
            SQLLEN value = 0;
            std::memset(&value, 0xAB, sizeof(value));
            SQLSMALLINT length = -1;
            ASSERT_EQ(SQL_SUCCESS, SQLColAttributeW(m_stmt, entry.m_column, entry.m_field, nullptr, 0, &length, &value)) << entry.m_field;
            EXPECT_EQ(entry.m_expected, value) << entry.m_field;
        }
        SQLLEN ignored = 0;
        // The allocation type is a field of the descriptor header, not of a column, so the field
        // itself is refused with HY091. A valid field on column 9, where the result has 3 columns,
        // gives 07009.
        EXPECT_EQ(SQL_ERROR, SQLColAttributeW(m_stmt, 1, SQL_DESC_ALLOC_TYPE, nullptr, 0, nullptr, &ignored));
        EXPECT_THAT(StatementStates(), ElementsAre("HY091"));
        EXPECT_EQ(SQL_ERROR, SQLColAttributeW(m_stmt, 9, SQL_DESC_NAME, nullptr, 0, nullptr, nullptr));
        EXPECT_THAT(StatementStates(), ElementsAre("07009"));
    }

    TEST_F(StatementStateTest, ANameLongerThanAShortLengthHoldsIsCutAndItsLengthCapped)
    {
        // Columns 2 and 3 after the fixture's own; 40,000 characters would wrap to -25,536 in
        // an SQLSMALLINT.
        AddColumn(SQL_VARCHAR, 10, std::u16string(40000, u'x'));
        AddColumn(SQL_VARCHAR, 10, std::u16string(300, u'y'));
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        // SQLGetDescRecW reads the same column names from the implementation row descriptor, so it
        // needs that handle instead of the statement's.
        SQLHDESC ird = nullptr;
        ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttrW(m_stmt, SQL_ATTR_IMP_ROW_DESC, &ird, 0, nullptr));
        std::vector<SQLWCHAR> wide(64, 0);
        std::vector<SQLCHAR> narrow(64, 0);
        const SQLSMALLINT largest = 32767;
        // What a buffer of 64 units holds before its terminator.
        const std::size_t copied = 63;
        // Puts the five functions behind one signature: column number in, reported length out. The
        // name goes into the shared wide or narrow buffer, and m_wide says which of them to check.
        struct Case
        {
            const char* m_name;
            std::function<SQLRETURN(SQLUSMALLINT, SQLSMALLINT*)> m_call;
            bool m_wide;
        };
        const Case cases[] = {
            {"SQLDescribeColW",
             [&](SQLUSMALLINT in_column, SQLSMALLINT* out_length) {
                 return SQLDescribeColW(m_stmt, in_column, wide.data(), 64, out_length, nullptr, nullptr, nullptr,
                                        nullptr);
             },
             true},
            {"SQLDescribeCol",
             [&](SQLUSMALLINT in_column, SQLSMALLINT* out_length) {
                 return SQLDescribeCol(m_stmt, in_column, narrow.data(), 64, out_length, nullptr, nullptr, nullptr,
                                       nullptr);
             },
             false},
            {"SQLColAttributeW",
             [&](SQLUSMALLINT in_column, SQLSMALLINT* out_length) {
                 return SQLColAttributeW(m_stmt, in_column, SQL_DESC_NAME, wide.data(), 64 * sizeof(SQLWCHAR),
                                         out_length, nullptr);
             },
             true},
            {"SQLColAttribute",
             [&](SQLUSMALLINT in_column, SQLSMALLINT* out_length) {
                 return SQLColAttribute(m_stmt, in_column, SQL_DESC_NAME, narrow.data(), 64, out_length, nullptr);
             },
             false},
            {"SQLGetDescRecW",
             [&](SQLUSMALLINT in_column, SQLSMALLINT* out_length) {
                 return SQLGetDescRecW(ird, in_column, wide.data(), 64, out_length, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
             },
             true},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // Cut: 01004, as much of the name as the buffer holds, and that length (bytes for
            // the wide attribute): the full one does not fit, and a caller reading as many
            // units as it is told stays inside its buffer.
            std::fill(wide.begin(), wide.end(), SQLWCHAR(0xFFFF));
            // Both buffers are refilled for each function, so a terminator or text found below
            // cannot be left over from the previous one.
            std::fill(narrow.begin(), narrow.end(), SQLCHAR(0xFF));
            SQLSMALLINT length = 0;
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, c.m_call(2, &length));
            // SQLColAttributeW takes its buffer size and reports its length in bytes, the others
            // in characters. For the cut name that makes 63 * 2 = 126 instead of 63, and for the
            // 300-character name 600 instead of 300.
            const bool bytes = (0 == std::strcmp(c.m_name, "SQLColAttributeW"));
            const SQLSMALLINT unit = bytes ? static_cast<SQLSMALLINT>(sizeof(SQLWCHAR)) : 1;
            EXPECT_EQ(static_cast<SQLSMALLINT>(copied) * unit, length);
            const bool onDescriptor = (0 == std::strcmp(c.m_name, "SQLGetDescRecW"));
            // Diagnostics are kept on the handle that was called. SQLGetDescRecW is called on the
            // descriptor, so its warning is found there and not on the statement.
            EXPECT_THAT(onDescriptor ? States(SQL_HANDLE_DESC, ird) : StatementStates(), ElementsAre("01004"));
            if (c.m_wide)
            {
                EXPECT_EQ(std::u16string(copied, u'x'),
                          std::u16string(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(copied)));
                EXPECT_EQ(0, wide[copied]);
            }
            else
            {
                EXPECT_EQ(std::string(copied, 'x'),
                          std::string(narrow.begin(), narrow.begin() + static_cast<std::ptrdiff_t>(copied)));
                EXPECT_EQ(0, narrow[copied]);
            }
            // A name that fits its length keeps its exact length (bytes for the wide
            // attribute).
            length = 0;
            // The 300-character name does not fit the 64-unit buffer either, so success with a
            // warning is accepted. What matters is the length: 300 fits an SQLSMALLINT, so the
            // full value is reported and not the 63 copied.
            EXPECT_TRUE(SQL_SUCCEEDED(c.m_call(3, &length)));
            EXPECT_EQ(300 * unit, length);
        }
        // Only the length asked: nothing is cut, so no warning, and the largest length.
        for (const bool wideForm : {true, false})
        {
            SQLSMALLINT length = 0;
            ASSERT_EQ(SQL_SUCCESS,
                      wideForm ? SQLDescribeColW(m_stmt, 2, nullptr, 0, &length, nullptr, nullptr, nullptr, nullptr)
                               : SQLDescribeCol(m_stmt, 2, nullptr, 0, &length, nullptr, nullptr, nullptr, nullptr));
            // Without a buffer the length is capped at 32767 and not at what was copied. For
            // SQLColAttributeW the full length would be 80000 bytes, and the cap is the same.
            EXPECT_EQ(largest, length);
            length = 0;
            ASSERT_EQ(SQL_SUCCESS, wideForm ? SQLColAttributeW(m_stmt, 2, SQL_DESC_NAME, nullptr, 0, &length, nullptr)
                                            : SQLColAttribute(m_stmt, 2, SQL_DESC_NAME, nullptr, 0, &length, nullptr));
            EXPECT_EQ(largest, length);
        }
    }

    TEST_F(StatementStateTest, DataAtExecutionNamesEachParameterThenCompletes)
    {
        struct Case
        {
            const char* m_what;
            bool m_prepared;
            Kelvo::DSI::ResultType m_result;
            int m_finalState;
        };
        const Case cases[] = {
            {"direct, row count", false, Kelvo::DSI::ROW_COUNT, 4},
            {"prepared, result set", true, Kelvo::DSI::RESULT_SET, 5},
        };
        for (const Case& entry : cases)
        {
            m_script.m_pieces.clear();
            // The tokens are addresses within the fixture, which SQLParamData is expected to hand
            // back unchanged, as it does with the value pointers an application bound.
            m_script.m_needDataTokens = {&m_tokens[0], &m_tokens[1]};
            m_script.m_results = {entry.m_result};
            if (entry.m_prepared)
            {
                ASSERT_EQ(SQL_SUCCESS, Prepare());
                ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt)) << entry.m_what;
            }
            else
            {
                ASSERT_EQ(SQL_NEED_DATA, ExecDirect()) << entry.m_what;
            }
            EXPECT_EQ(8, StateNumber());
            // State 8 means data is needed but no parameter has been named yet. Putting data now
            // is a sequence error that must leave the pending execution intact, so the state is
            // checked again afterwards.
            EXPECT_EQ(SQL_ERROR, SQLPutData(m_stmt, const_cast<char*>("x"), 1));
            EXPECT_THAT(StatementStates(), ElementsAre("HY010"));
            EXPECT_EQ(8, StateNumber());
            SQLPOINTER token = nullptr;
            ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_stmt, &token));
            EXPECT_EQ(&m_tokens[0], token);
            EXPECT_EQ(9, StateNumber());
            // In state 9 a parameter has been named but has received nothing. Moving on is
            // refused, and the statement goes on waiting for the same parameter.
            EXPECT_EQ(SQL_ERROR, SQLParamData(m_stmt, &token));
            EXPECT_EQ(9, StateNumber());
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>("ab"), 2));
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>("cd"), 2));
            EXPECT_EQ(10, StateNumber());
            // A null value pointer pointer still moves on.
            ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_stmt, nullptr));
            EXPECT_EQ(9, StateNumber());
            ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>("ef"), 2));
            // Emptied just before the last SQLParamData, so that the call finds nothing more to
            // ask for and finishes the execution.
            m_script.m_needDataTokens.clear();
            ASSERT_EQ(SQL_SUCCESS, SQLParamData(m_stmt, &token)) << entry.m_what;
            EXPECT_EQ(entry.m_finalState, StateNumber()) << entry.m_what;
            // The pieces arrive one by one, in order and unjoined: two for the first parameter,
            // then one for the second.
            EXPECT_THAT(m_script.m_pieces, ElementsAre("ab", "cd", "ef"));
            EXPECT_FALSE(ConnectionHeldByNeedData()) << entry.m_what;
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(StatementStateTest, CancelOrAFailedPieceLeavesDataAtExecutionBySource)
    {
        struct Case
        {
            const char* m_what;
            bool m_prepared;
            bool m_describesColumns;
            bool m_failPiece;
            // The state to fall back to: 1 after a direct execution, and after a prepared one 3 or
            // 2, depending on whether the preparation described columns.
            int m_leftTo;
        };
        const Case cases[] = {
            {"cancel after direct execution", false, false, false, 1},
            {"cancel after executing a query", true, true, false, 3},
            {"cancel after executing an update", true, false, false, 2},
            {"failed piece after direct execution", false, false, true, 1},
            {"failed piece after executing a query", true, true, true, 3},
        };
        for (const Case& entry : cases)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
            m_script.m_cancels.clear();
            m_script.m_describesColumns = entry.m_describesColumns;
            m_script.m_needDataTokens = {&m_tokens[0]};
            if (entry.m_prepared)
            {
                ASSERT_EQ(SQL_SUCCESS, Prepare());
                ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
            }
            else
            {
                ASSERT_EQ(SQL_NEED_DATA, ExecDirect());
            }
            SQLPOINTER token = nullptr;
            ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_stmt, &token));
            if (entry.m_failPiece)
            {
                // A null piece is what the scripted execution rejects. The failure has to end the
                // data-at-execution sequence just as a cancel does, so both ways share the checks
                // below.
                EXPECT_EQ(SQL_ERROR, SQLPutData(m_stmt, nullptr, SQL_NULL_DATA)) << entry.m_what;
            }
            else
            {
                EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt)) << entry.m_what;
            }
            EXPECT_EQ(entry.m_leftTo, StateNumber()) << entry.m_what;
            // One cancel must have reached the execution, with false as its argument. This holds
            // for the failed piece as well, although the application did not call SQLCancel there.
            EXPECT_THAT(m_script.m_cancels, ElementsAre(false)) << entry.m_what;
            EXPECT_FALSE(ConnectionHeldByNeedData()) << entry.m_what;
            // Tells whether the preparation survived. A prepared statement runs again and asks for
            // data once more, since the token is still scripted; after a direct execution there is
            // nothing to run.
            EXPECT_EQ(entry.m_prepared ? SQL_NEED_DATA : SQL_ERROR, SQLExecute(m_stmt)) << entry.m_what;
            // Leaves the new wait for data in the prepared cases. In the direct cases the
            // statement is idle in state 1, and the cancel must succeed there too.
            ASSERT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
        }
    }

    TEST_F(StatementStateTest, MoreResultsWalksEveryResultAndEndsByPreparedness)
    {
        m_script.m_results = {Kelvo::DSI::RESULT_SET, Kelvo::DSI::ROW_COUNT, Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        std::vector<std::string> walk;
        // The first result has an open cursor with a current row. SQLMoreResults must drop it
        // unasked, which gives the step from 6 to 4.
        walk.push_back(Outcome([&]() { return SQLFetch(m_stmt); }));
        for (int step = 0; step < 3; ++step)
        {
            walk.push_back(Outcome([&]() { return SQLMoreResults(m_stmt); }));
        }
        EXPECT_THAT(walk, ElementsAre("ok>6", "ok>4", "ok>5", "nodata>1"));

        m_script.m_describesColumns = true;
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        walk.clear();
        for (int step = 0; step < 3; ++step)
        {
            walk.push_back(Outcome([&]() { return SQLMoreResults(m_stmt); }));
        }
        // The same three results without a fetch. The walk starts in 5, and the end leads to 3
        // because the statement was prepared with columns.
        EXPECT_THAT(walk, ElementsAre("ok>4", "ok>5", "nodata>3"));

        m_script.m_describesColumns = false;
        m_script.m_results = {Kelvo::DSI::ROW_COUNT, Kelvo::DSI::ROW_COUNT};
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        walk.clear();
        for (int step = 0; step < 2; ++step)
        {
            walk.push_back(Outcome([&]() { return SQLMoreResults(m_stmt); }));
        }
        // Two row counts in a row stay in state 4, so the first step shows no change. The end
        // leads to 2, the prepared state without columns.
        EXPECT_THAT(walk, ElementsAre("ok", "nodata>2"));
    }

    TEST_F(StatementStateTest, EndOfTransactionDeletesClosesOrPreservesByTheConnectionsBehaviour)
    {
        struct Case
        {
            const char* m_what;
            int m_state;
            std::uint16_t m_behavior;
            // Passed on to EndTransaction(). True means that the transaction ends as part of an
            // execution: a closed statement then stays executed, in state 4, instead of falling
            // back to 1.
            bool m_endFlag;
            int m_expected;
        };
        const Case cases[] = {
            {"open cursor, delete", 5, SQL_CB_DELETE, false, 1},
            {"open cursor, close", 6, SQL_CB_CLOSE, false, 1},
            {"open cursor, close during execution", 6, SQL_CB_CLOSE, true, 4},
            {"open cursor, preserve", 6, SQL_CB_PRESERVE, false, 6},
            {"executed, delete", 4, SQL_CB_DELETE, false, 1},
            {"executed, close during execution", 4, SQL_CB_CLOSE, true, 4},
            {"executed, preserve", 4, SQL_CB_PRESERVE, false, 4},
            {"prepared, delete", 3, SQL_CB_DELETE, false, 1},
            {"prepared, close", 3, SQL_CB_CLOSE, false, 3},
            {"allocated, delete", 1, SQL_CB_DELETE, false, 1},
        };
        for (const Case& entry : cases)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
            // SQL_CLOSE alone takes a prepared statement back to 2 or 3, not to 1. Installing
            // state 1 by hand drops what the previous case prepared, so that Reach() starts from
            // an allocated statement.
            m_statement->SetState(std::make_unique<Kelvo::ODBC::StatementState1>(*m_statement));
            Reach(entry.m_state);
            SetCursorBehavior(entry.m_behavior);
            m_statement->EndTransaction(SQL_COMMIT, entry.m_endFlag);
            EXPECT_EQ(entry.m_expected, StateNumber()) << entry.m_what;
            // A cursor is open from state 5 upwards. In this table only the preserved one
            // qualifies; in the other cases the connection must no longer count any.
            EXPECT_EQ(entry.m_expected >= 5, m_connection->HasOpenCursors()) << entry.m_what;
        }
        // A prepared statement's closed cursor leaves it prepared.
        m_script.m_describesColumns = true;
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        // Commit is set to close and rollback to preserve. A rollback that read the commit setting
        // would fall back to 3 here instead of staying at 5.
        SetCursorBehavior(SQL_CB_CLOSE);
        m_connection->GetDSIConnection().SetProperty(
            Kelvo::DSI::DSI_CONN_CURSOR_ROLLBACK_BEHAVIOR, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(SQL_CB_PRESERVE));
        m_statement->EndTransaction(SQL_ROLLBACK, false);
        EXPECT_EQ(5, StateNumber()) << "rollback reads its own behaviour";
        m_connection->GetDSIConnection().SetProperty(
            Kelvo::DSI::DSI_CONN_CURSOR_ROLLBACK_BEHAVIOR, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(SQL_CB_CLOSE));
        m_statement->EndTransaction(SQL_ROLLBACK, false);
        EXPECT_EQ(3, StateNumber());
        // An unknown completion changes nothing.
        m_statement->EndTransaction(7, false);
        EXPECT_EQ(3, StateNumber());
    }

    TEST_F(StatementStateTest, APreparedQueryWithoutColumnsAtPrepareFollowsDriverProperty36)
    {
        m_script.m_describesColumns = false;
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        EXPECT_EQ(2, StateNumber());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        // With the property at 0, the preparation decides: no columns were described, so the
        // statement counts as having no cursor even though the execution returned a result set.
        // The fetch is refused accordingly.
        EXPECT_EQ(4, StateNumber());
        EXPECT_EQ(SQL_ERROR, SQLFetch(m_stmt));
        EXPECT_THAT(StatementStates(), ElementsAre("24000"));

        // With the property at 1, the kind of result the execution returned decides instead. The
        // same script now leads to 5, and the fetch works.
        SetDriverProperty(36, 1);
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        EXPECT_EQ(5, StateNumber());
        EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
        // With the bit a statement that described columns but returned a count has no cursor.
        m_script.m_describesColumns = true;
        m_script.m_results = {Kelvo::DSI::ROW_COUNT};
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(m_stmt));
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        EXPECT_EQ(3, StateNumber());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        EXPECT_EQ(4, StateNumber());
        // The driver outlives this test, so the property is put back for the tests that follow.
        SetDriverProperty(36, 0);
    }

    TEST_F(StatementStateTest, TheTablesSpecialFormsReachTheDataEngineAsTheirOwnTables)
    {
        struct Case
        {
            const char* m_what;
            // A null pointer and an empty text are different arguments to SQLTables: the first
            // means that no name was given. The "null schema" case depends on that difference.
            const char16_t* m_catalog;
            const char16_t* m_schema;
            const char16_t* m_table;
            const char16_t* m_types;
            bool m_metadataId;
            std::int32_t m_tableId;
        };
        // A special form needs "%" alone in its own argument and empty texts in the other names.
        // "%%", " %", a null schema or a table name of "t" make it an ordinary table search, and
        // so does SQL_ATTR_METADATA_ID, under which "%" is an identifier and not a pattern.
        const Case cases[] = {
            {"catalogs", u"%", u"", u"", u"TABLE", false, Kelvo::DSI::METADATA_CATALOGS_ONLY},
            {"schemas", u"", u"%", u"", nullptr, false, Kelvo::DSI::METADATA_SCHEMAS_ONLY},
            {"table types", u"", u"", u"", u"%", false, Kelvo::DSI::METADATA_TABLE_TYPES_ONLY},
            {"catalogs as identifiers", u"%", u"", u"", nullptr, true, Kelvo::DSI::METADATA_TABLES},
            {"null schema", u"%", nullptr, u"", nullptr, false, Kelvo::DSI::METADATA_TABLES},
            {"double percent", u"%%", u"", u"", nullptr, false, Kelvo::DSI::METADATA_TABLES},
            {"space and percent", u" %", u"", u"", nullptr, false, Kelvo::DSI::METADATA_TABLES},
            {"table types need empty names", u"", u"", u"t", u"%", false, Kelvo::DSI::METADATA_TABLES},
        };
        // A null text gives an empty vector, and an empty text gives a vector holding just the
        // terminator. The pointer helper below relies on this to pass a null pointer only for the
        // first.
        const auto wide = [](const char16_t* in_text) {
            std::vector<SQLWCHAR> text;
            if (nullptr != in_text)
            {
                for (const char16_t* unit = in_text; 0 != *unit; ++unit)
                {
                    text.push_back(*unit);
                }
                text.push_back(0);
            }
            return text;
        };
        for (const Case& entry : cases)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
            // Set in each round, in both directions, because the attribute stays on the statement
            // and would otherwise carry over from the case that turns it on.
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(
                                       m_stmt, SQL_ATTR_METADATA_ID,
                                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(entry.m_metadataId ? SQL_TRUE : SQL_FALSE)), 0));
            std::vector<SQLWCHAR> catalog = wide(entry.m_catalog);
            std::vector<SQLWCHAR> schema = wide(entry.m_schema);
            std::vector<SQLWCHAR> table = wide(entry.m_table);
            std::vector<SQLWCHAR> types = wide(entry.m_types);
            const auto pointer = [](std::vector<SQLWCHAR>& in_text) { return in_text.empty() ? nullptr : in_text.data(); };
            // The recorder is static and collects across calls, so it is emptied to leave only the
            // id of the next call.
            RecordingDataEngine::TableIds().clear();
            ASSERT_EQ(SQL_SUCCESS, SQLTablesW(m_stmt, pointer(catalog), SQL_NTS, pointer(schema), SQL_NTS, pointer(table), SQL_NTS,
                                              pointer(types), SQL_NTS))
                << entry.m_what << ": " << ::testing::PrintToString(StatementStates());
            EXPECT_THAT(RecordingDataEngine::TableIds(), ElementsAre(entry.m_tableId)) << entry.m_what;
            EXPECT_EQ(5, StateNumber()) << entry.m_what;
        }
    }

    TEST_F(StatementStateTest, PreparationKindsAndTheDirectExecutionNotice)
    {
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_ENABLE_AUTO_IPD, reinterpret_cast<SQLPOINTER>(SQL_FALSE), 0));
        ASSERT_EQ(SQL_SUCCESS, Prepare(u"SELECT 1"));
        EXPECT_EQ(0, RecordingDataEngine::DirectExecutes());
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_ENABLE_AUTO_IPD, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0));
        ASSERT_EQ(SQL_SUCCESS, Prepare(u"SELECT 2"));
        ASSERT_EQ(SQL_SUCCESS, ExecDirect(u"SELECT 3"));
        EXPECT_EQ(1, RecordingDataEngine::DirectExecutes());
        // The kind follows SQL_ATTR_ENABLE_AUTO_IPD for a preparation, while a direct execution
        // has a kind of its own even with the attribute still on. Only that last call raised the
        // direct execution count.
        EXPECT_THAT(m_script.m_kinds, ElementsAre(Kelvo::ODBC::QUERY_KIND_PREPARE, Kelvo::ODBC::QUERY_KIND_PREPARE_AUTO_IPD,
                                                  Kelvo::ODBC::QUERY_KIND_EXECUTE_DIRECT));
        EXPECT_THAT(m_script.m_texts, ElementsAre("SELECT 1", "SELECT 2", "SELECT 3"));
    }

    TEST_F(StatementStateTest, ADirectExecutionOfTheLastTextRunsItsClosedPreparationAgainOnlyWhileTheEngineAllows)
    {
        // Each case: a direct execution of T, its rows read and its cursor closed; what comes
        // between; a direct execution of the second text. The prepared texts, in order.
        const std::string t = "SELECT id FROM t";
        // A case passes when m_prepared matches the texts the engine was asked to prepare. One
        // text for two executions means that the kept preparation was used again; a second entry
        // means that the statement had to prepare anew.
        const struct
        {
            const char* m_name;
            bool m_isReusable;
            std::function<void(SQLHANDLE)> m_between;
            std::u16string m_second;
            std::vector<std::string> m_prepared;
        } cases[] = {
            {"the same text", true, [](SQLHANDLE) {}, u"SELECT id FROM t", {t}},
            {"the engine refuses", false, [](SQLHANDLE) {}, u"SELECT id FROM t", {t, t}},
            {"another text", true, [](SQLHANDLE) {}, u"SELECT id FROM u", {t, "SELECT id FROM u"}},
            {"a statement attribute set",
             true,
             [](SQLHANDLE in_stmt) {
                 // The kept preparation was made under the old attribute values, so a changed
                 // attribute must lead to a new one even though the text is the same.
                 ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(in_stmt, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(5), 0));
             },
             u"SELECT id FROM t",
             {t, t}},
            {"a catalog function",
             true,
             [](SQLHANDLE in_stmt) {
                 ASSERT_EQ(SQL_SUCCESS, TablesCatalogs(in_stmt));
                 ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(in_stmt, SQL_CLOSE));
             },
             u"SELECT id FROM t",
             {t, t}},
            {"a preparation",
             true,
             [](SQLHANDLE in_stmt) {
                 std::u16string text = u"SELECT 2";
                 ASSERT_EQ(SQL_SUCCESS, SQLPrepareW(in_stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS));
             },
             u"SELECT id FROM t",
             {t, "SELECT 2", t}},
            {"a direct execution that failed", true, [](SQLHANDLE) {}, u"SELECT id FROM t", {t, t}},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_stmt));
            m_stmt = AllocateStatementHandle();
            // The old statement object went away with its handle, so the fixture's pointer has to
            // be looked up again along with the new handle. A new statement also ensures that no
            // preparation is kept from the previous case.
            m_statement = StatementOf(m_stmt);
            m_script.m_texts.clear();
            m_script.m_reuseAsked.clear();
            m_script.m_results = {Kelvo::DSI::RESULT_SET};
            m_script.m_isDirectReusable = c.m_isReusable;
            // This case is recognised by its name, because its difference lies in the first
            // execution and not in what comes between. The script fails that one execution and is
            // set back to success before the second.
            const bool isFailed = (std::string("a direct execution that failed") == c.m_name);
            m_script.m_executeResult = isFailed ? SQL_ERROR : SQL_SUCCESS;
            // One buffer for both calls, overwritten in between: the statement keeps a text of
            // its own, not the application's buffer.
            std::u16string buffer = u"SELECT id FROM t";
            const SQLRETURN first = SQLExecDirectW(m_stmt, reinterpret_cast<SQLWCHAR*>(buffer.data()), SQL_NTS);
            buffer.assign(buffer.size(), u'X');
            m_script.m_executeResult = SQL_SUCCESS;
            if (!isFailed)
            {
                ASSERT_EQ(SQL_SUCCESS, first);
                ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
            }
            ASSERT_EQ(1, StateNumber());
            c.m_between(m_stmt);
            // Counted after the first execution and whatever came between, so that the comparison
            // below covers the second execution alone. Reusing a preparation must not mean that
            // the statement is not executed.
            const int executions = m_script.m_executions;
            buffer = c.m_second;
            ASSERT_EQ(SQL_SUCCESS, SQLExecDirectW(m_stmt, reinterpret_cast<SQLWCHAR*>(buffer.data()), SQL_NTS));
            // It runs, whichever way it was prepared, and reads as a fresh execution does.
            EXPECT_EQ(executions + 1, m_script.m_executions);
            EXPECT_EQ(5, StateNumber());
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
            EXPECT_EQ(c.m_prepared, m_script.m_texts);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
            // The engine is asked once per execution that could be kept (the failed one is
            // not), not again when its cursor closes.
            EXPECT_EQ(isFailed ? 1u : 2u, m_script.m_reuseAsked.size());
        }
    }

    TEST_F(StatementStateTest, ATextKeptFromAPreparationStaysWholeWhenTheCallersBufferChanges)
    {
        // The preparation may read the caller's units in place: what it keeps must be its own.
        std::u16string large;
        for (int i = 0; i < 200000; ++i)
        {
            // One round adds four UTF-16 units, the last character being a surrogate pair, which
            // makes 800,000 units in all. In UTF-8 the same round takes 1 + 3 + 4 = 8 bytes, so
            // the two lengths differ.
            large += u"a\u65E5\U0001F600";
        }
        const struct
        {
            std::u16string m_text;
            // The length counts UTF-16 units. Eight units of "SELECT 12345" are "SELECT 1"; the
            // text with the inner NUL has 8 + 1 + 8 = 17 units and still ends at the NUL.
            SQLINTEGER m_length;
            std::u16string m_kept;
        } cases[] = {
            {u"SELECT 1", SQL_NTS, u"SELECT 1"},
            {u"SELECT 12345", 8, u"SELECT 1"},
            // The text ends at its first NUL unit, within the length given.
            {std::u16string(u"SELECT 1\0SELECT 2", 17), 17, u"SELECT 1"},
            {u"SELECT " + large, SQL_NTS, u"SELECT " + large},
        };
        for (const bool direct : {false, true})
        {
            for (const auto& c : cases)
            {
                std::vector<SQLWCHAR> buffer(c.m_text.begin(), c.m_text.end());
                buffer.push_back(0);
                ASSERT_EQ(SQL_SUCCESS, direct ? SQLExecDirectW(m_stmt, buffer.data(), c.m_length)
                                              : SQLPrepareW(m_stmt, buffer.data(), c.m_length));
                // Overwrites the terminator too. A kept text that still pointed into this buffer
                // would now differ from the expected one.
                std::fill(buffer.begin(), buffer.end(), u'X');
                ASSERT_FALSE(m_script.m_keptTexts.empty());
                // Compared inside EXPECT_TRUE, so that a mismatch in the large case does not print
                // 800,000 units. The first 40 bytes are enough to tell the cases apart.
                EXPECT_TRUE(m_script.m_keptTexts.back().GetAsPlatformWString() == c.m_kept)
                    << m_script.m_keptTexts.back().GetAsUTF8().substr(0, 40);
            }
        }
        // An application's ANSI text, widened for the preparation.
        std::string ansi = "SELECT '\xE6\x97\xA5\xF0\x9F\x98\x80'";
        ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_stmt, reinterpret_cast<SQLCHAR*>(ansi.data()), SQL_NTS));
        std::fill(ansi.begin(), ansi.end(), 'X');
        EXPECT_TRUE(m_script.m_keptTexts.back().GetAsPlatformWString() == u"SELECT '\u65E5\U0001F600'");
    }

    TEST_F(StatementStateTest, RePreparingKeepsTheOldStatementOnArgumentErrorsAndDropsItOnOthers)
    {
        m_script.m_describesColumns = true;
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        // The null text is found before anything is given up, so the earlier preparation remains
        // and the state stays 3.
        EXPECT_EQ(SQL_ERROR, SQLPrepareW(m_stmt, nullptr, SQL_NTS));
        EXPECT_THAT(StatementStates(), ElementsAre("HY009"));
        EXPECT_EQ(3, StateNumber());
        m_script.m_prepareFails = true;
        // Here the arguments are fine and the engine itself refuses the text. By then the old
        // preparation is gone, so the statement ends in 1 and SQLExecute has nothing to run.
        EXPECT_EQ(SQL_ERROR, Prepare(u"SELEC"));
        EXPECT_THAT(StatementStates(), ElementsAre("42000"));
        EXPECT_EQ(1, StateNumber());
        EXPECT_EQ(SQL_ERROR, SQLExecute(m_stmt));
        EXPECT_THAT(StatementStates(), ElementsAre("HY010"));
        // A failed direct execution in a prepared state also starts over.
        m_script.m_prepareFails = false;
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        m_script.m_executeResult = SQL_ERROR;
        // The preparation succeeds this time and only the execution fails. The result is the same:
        // neither the old nor the new statement is kept.
        EXPECT_EQ(SQL_ERROR, ExecDirect());
        EXPECT_EQ(1, StateNumber());
        EXPECT_EQ(nullptr, m_statement->GetQueryManager());
    }

    TEST_F(StatementStateTest, AnOpenCursorIsAbandonedOnlyWhereTheConnectionAllowsIt)
    {
        Reach(6);
        EXPECT_EQ(SQL_ERROR, ExecDirect(u"DELETE FROM t"));
        EXPECT_THAT(StatementStates(), ElementsAre("24000"));
        // The refused execution must not have touched the cursor, so the next row can still be
        // fetched.
        EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
        m_connection->GetDSIConnection().SetProperty(
            Kelvo::DSI::DSI_CONN_ALLOW_CURSOR_ABANDONMENT, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(1));
        m_script.m_results = {Kelvo::DSI::ROW_COUNT};
        // With the connection property set, the same call closes the open cursor by itself and
        // goes straight to the row count in state 4.
        EXPECT_EQ(SQL_SUCCESS, ExecDirect(u"DELETE FROM t"));
        EXPECT_EQ(4, StateNumber());
        EXPECT_FALSE(m_connection->HasOpenCursors());
    }

    TEST_F(StatementStateTest, BindParameterChecksItsArgumentsAndDescribesTheParameter)
    {
        struct Case
        {
            const char* m_what;
            SQLSMALLINT m_direction;
            SQLSMALLINT m_cType;
            SQLSMALLINT m_sqlType;
            bool m_nullValue;
            SQLLEN m_bufferLength;
            const char* m_state;
        };
        // The first two cases differ only in the buffer length. An output parameter with a null
        // buffer is an error when it claims room for 10 bytes, but is accepted with a length of 0.
        const Case cases[] = {
            {"output text without a buffer", SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, true, 10, "HY009"},
            {"output text of no length", SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, true, 0, ""},
            {"unknown C type", SQL_PARAM_INPUT, 12345, SQL_INTEGER, false, 0, "HY003"},
            {"unknown SQL type", SQL_PARAM_INPUT, SQL_C_SLONG, 12345, false, 0, "HY004"},
        };
        for (const Case& entry : cases)
        {
            const SQLRETURN result = SQLBindParameter(
                m_stmt, 1, entry.m_direction, entry.m_cType, entry.m_sqlType, 10, 0, entry.m_nullValue ? nullptr : &m_parameter,
                entry.m_bufferLength, nullptr);
            const std::vector<std::string> states = StatementStates();
            EXPECT_EQ(entry.m_state, states.empty() ? std::string() : states.front()) << entry.m_what;
            EXPECT_EQ((0 == std::strlen(entry.m_state)) ? SQL_SUCCESS : SQL_ERROR, result) << entry.m_what;
        }

        SQLCHAR amount[16] = "12.345";
        // The parameters are bound before the statement is prepared. Precision 10 and scale 3
        // given here are what SQLDescribeParam reports below as size 10 and 3 decimal digits.
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 10, 3, amount, sizeof(amount), nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &m_parameter, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, Prepare(u"INSERT INTO t VALUES (?, ?)"));
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        std::memset(&size, 0xAB, sizeof(size));
        SQLSMALLINT digits = -1;
        SQLSMALLINT nullable = -1;
        ASSERT_EQ(SQL_SUCCESS, SQLDescribeParam(m_stmt, 1, &type, &size, &digits, &nullable));
        EXPECT_EQ(SQL_DECIMAL, type);
        EXPECT_EQ(10u, size);
        EXPECT_EQ(3, digits);
        // Outputs the caller does not want are passed as null and skipped. The digits variable
        // still holds 3 from the first parameter, so reading 0 shows that it was written.
        ASSERT_EQ(SQL_SUCCESS, SQLDescribeParam(m_stmt, 2, &type, nullptr, &digits, nullptr));
        EXPECT_EQ(SQL_INTEGER, type);
        EXPECT_EQ(0, digits);
        EXPECT_EQ(SQL_ERROR, SQLDescribeParam(m_stmt, 0, &type, nullptr, nullptr, nullptr));
        EXPECT_THAT(StatementStates(), ElementsAre("07009"));
        // Past the last parameter, with or without the nullable asked.
        EXPECT_EQ(SQL_ERROR, SQLDescribeParam(m_stmt, 3, &type, nullptr, nullptr, nullptr));
        EXPECT_THAT(StatementStates(), ElementsAre("07009"));
        SQLSMALLINT nullableAfter = -1;
        EXPECT_EQ(SQL_ERROR, SQLDescribeParam(m_stmt, 9, nullptr, nullptr, nullptr, &nullableAfter));
        EXPECT_THAT(StatementStates(), ElementsAre("07009"));
    }

    TEST_F(StatementStateTest, ExtendedFetchUsesTheRowsetSizeAndFetchTheArraySize)
    {
        // Two different sizes tell the two attributes apart. The script records the rowset size
        // that a fetch asks for: 3 for SQLExtendedFetch and then 5 for SQLFetch.
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ROWSET_SIZE, 3));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ROW_ARRAY_SIZE, 5));
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        SQLULEN rows = 99;
        // The status array needs one element per row of the rowset, so its size has to match the
        // SQL_ROWSET_SIZE set above.
        SQLUSMALLINT status[3] = {};
        ASSERT_EQ(SQL_SUCCESS, SQLExtendedFetch(m_stmt, SQL_FETCH_NEXT, 0, &rows, status));
        // The count is what was delivered, 1 row out of the 3 asked for. The start value 99 shows
        // that the call wrote it.
        EXPECT_EQ(1u, rows);
        EXPECT_EQ(SQL_ROW_SUCCESS, status[0]);
        // A cursor read with SQLExtendedFetch is in state 7, where SQLFetch is refused, so the
        // second half needs a new cursor.
        ASSERT_EQ(SQL_SUCCESS, SQLCloseCursor(m_stmt));
        ASSERT_EQ(SQL_SUCCESS, ExecDirect());
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
        EXPECT_THAT(m_script.m_rowsetSizes, ElementsAre(3u, 5u));
        // A fetch the cursor refuses keeps the state and leaves no current row.
        EXPECT_EQ(SQL_ERROR, SQLFetchScroll(m_stmt, SQL_FETCH_PRIOR, 0));
        EXPECT_THAT(StatementStates(), ElementsAre("HY106"));
        EXPECT_EQ(6, StateNumber());
    }

    TEST_F(StatementStateTest, CancelOnAnIdleOpenCursorChangesNothingForAnOdbc3Application)
    {
        Reach(6);
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
        EXPECT_EQ(6, StateNumber());
        // With nothing running, the cancel is not passed on at all, and the cursor stays open for
        // the next fetch.
        EXPECT_TRUE(m_script.m_cancels.empty());
        EXPECT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
    }

    TEST_F(StatementStateTest, AnIdleCancelClosesTheCursorForAnOdbc2Application)
    {
        // The version has to be set before the cancel, since it decides what an idle cancel does:
        // here it closes the cursor, whereas an ODBC 3 application keeps it.
        m_statement->GetDiagManager().SetODBCVersion(SQL_OV_ODBC2);
        Reach(5);
        // Closing the cursor is reported as a warning, 01S05, not as an error. The statement was
        // executed directly and so falls back to 1; the prepared one below falls back to 3 and can
        // be executed again.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLCancel(m_stmt));
        EXPECT_THAT(StatementStates(), ElementsAre("01S05"));
        EXPECT_EQ(1, StateNumber());
        EXPECT_FALSE(m_connection->HasOpenCursors());

        m_script.m_describesColumns = true;
        m_script.m_results = {Kelvo::DSI::RESULT_SET};
        ASSERT_EQ(SQL_SUCCESS, Prepare());
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLCancel(m_stmt));
        EXPECT_EQ(3, StateNumber());
        EXPECT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
    }
}
