// The query executor through the ODBC calls: a statement prepared over a data engine whose
// executor reads the parameter sets it is given, writes output parameters, sets the
// outcome of chosen sets and reports one row count; what the application sees in its
// status array, processed count, output buffers and return codes.

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResults.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/IDataEngine.h"
#include "DSI/IParameterManager.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "DSI/IQueryExecutor.h"
#include "ODBC/QueryManager/QueryExecutorTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using Kelvo::DSI::ParameterSetStatus;

    /// What the test executor does and what it saw.
    struct ParamScript
    {
        std::uint16_t m_numParams = 0;
        /// Per data-source set: the outcome to report; sets beyond the list get none.
        std::vector<ParameterSetStatus> m_statuses;
        /// The count of the one row-count result (0: a statement that changed nothing).
        std::int64_t m_rowCount = 1;
        /// When not empty, the row-count results instead (a batch).
        std::vector<std::int64_t> m_rowCounts;
        /// SQL types the executor describes the parameters with after prepare (INTEGER for
        /// those beyond the list).
        std::vector<std::int16_t> m_describedTypes;
        /// How many parameters the executor registers; all when negative.
        int m_registered = -1;
        /// The executor's pushed-value mode.
        Kelvo::DSI::PushedParamMode m_mode = Kelvo::DSI::PUSH_PARAMS_BEFORE_EXECUTE;
        /// The executor's calls in order: "finalize", "execute".
        std::vector<std::string> m_calls;
        /// Data-source sets whose text outputs are NULL.
        std::set<std::uint32_t> m_nullTextSets;
        /// Per set, the input values as text: digits, 'text', NULL or DEFAULT.
        std::vector<std::vector<std::string>> m_inputs;
    };

    /// Reads every input set, writes 10 * set + parameter into every INTEGER output and
    /// reports the scripted outcomes.
    class ParamExecutor : public Kelvo::DSI::IQueryExecutor
    {
    public:
        explicit ParamExecutor(ParamScript& in_script) : m_script(in_script)
        {
        }

        void CancelExecute() override
        {
        }

        void ClearCancel() override
        {
        }

        Kelvo::DSI::DSIResults* GetResults() override
        {
            return m_results.get();
        }

        std::uint16_t GetNumParams() override
        {
            return m_script.m_numParams;
        }

        void PopulateParameters(Kelvo::DSI::IParameterManager* in_manager) override
        {
            const std::size_t count = (m_script.m_registered < 0) ? m_script.m_numParams : static_cast<std::size_t>(m_script.m_registered);
            for (std::size_t i = 0; i < count; ++i)
            {
                Kelvo::DSI::IParameterSource* const source = in_manager->RegisterParameter(static_cast<std::uint16_t>(i + 1));
                source->SetSQLType((i < m_script.m_describedTypes.size()) ? m_script.m_describedTypes[i] : SQL_INTEGER);
            }
        }

        Kelvo::DSI::PushedParamMode GetPushedParamMode() override
        {
            return m_script.m_mode;
        }

        void FinalizePushedParamData() override
        {
            m_script.m_calls.push_back("finalize");
        }

        void Execute(
            Kelvo::Support::IWarningListener*,
            Kelvo::DSI::IParameterSetIter* in_input,
            Kelvo::DSI::IParameterSetIter* in_output,
            Kelvo::DSI::IParameterSetStatusSet* in_statuses) override
        {
            m_script.m_calls.push_back("execute");
            const std::uint32_t count = in_input->GetParameterSetCount();
            for (std::uint32_t set = 1; set <= count; ++set)
            {
                EXPECT_TRUE(in_input->Next());
                EXPECT_TRUE(in_output->Next());
                EXPECT_EQ(set, in_input->GetCurrentParameterSetNumber());
                std::vector<Kelvo::DSI::IParameterSource*> sources;
                in_input->GetParameterSet()->GetParameters(sources);
                std::vector<std::string> values;
                for (Kelvo::DSI::IParameterSource* source : sources)
                {
                    values.push_back(KelvoTest::DescribeInputValue(*source));
                }
                m_script.m_inputs.push_back(values);
                in_output->GetParameterSet()->GetParameters(sources);
                for (Kelvo::DSI::IParameterSource* source : sources)
                {
                    Kelvo::Support::SqlData* const value = source->GetSqlDataForOutput();
                    const std::int32_t number = static_cast<std::int32_t>(10 * set + source->GetParameterNumber());
                    value->SetNull(false);
                    if (SQL_INTEGER != source->GetSQLType())
                    {
                        // Text outputs: "value-<number>", NULL in the sets listed.
                        const std::string text = "value-" + std::to_string(number);
                        value->SetNull(m_script.m_nullTextSets.count(set) > 0);
                        value->SetLength(static_cast<std::uint32_t>(text.size()));
                        std::memcpy(value->GetBuffer(), text.data(), text.size());
                        continue;
                    }
                    std::memcpy(value->GetBuffer(), &number, sizeof(number));
                }
                if (set <= m_script.m_statuses.size())
                {
                    in_statuses->SetStatus(set, m_script.m_statuses[set - 1]);
                }
            }
            EXPECT_FALSE(in_input->Next());
            EXPECT_FALSE(in_output->Next());
            m_results = std::make_unique<Kelvo::DSI::DSIResults>();
            const std::vector<std::int64_t> counts = m_script.m_rowCounts.empty() ? std::vector<std::int64_t>{m_script.m_rowCount}
                                                                                  : m_script.m_rowCounts;
            for (const std::int64_t count : counts)
            {
                m_results->AddResult(std::make_unique<Kelvo::DSI::DSIRowCountResult>(count));
            }
        }

    private:
        ParamScript& m_script;
        std::unique_ptr<Kelvo::DSI::DSIResults> m_results;
    };

    class QueryExecutorTest : public KelvoTest::ScriptedExecutorFixture<ParamExecutor, ParamScript>
    {
    protected:
        ~QueryExecutorTest() override
        {
            if (nullptr != m_odbc2Statement)
            {
                SQLFreeHandle(SQL_HANDLE_STMT, m_odbc2Statement);
            }
            if (nullptr != m_odbc2Connection)
            {
                SQLDisconnect(m_odbc2Connection);
                SQLFreeHandle(SQL_HANDLE_DBC, m_odbc2Connection);
                SQLFreeHandle(SQL_HANDLE_ENV, m_odbc2Environment);
            }
        }

        SQLRETURN Prepare(SQLHANDLE in_statement, const std::u16string& in_text = u"CALL p(?)")
        {
            std::vector<SQLWCHAR> text = KelvoTest::Wide(in_text);
            return SQLPrepareW(in_statement, text.data(), SQL_NTS);
        }

        /// A statement of a connection whose environment declared ODBC 2.
        SQLHANDLE Odbc2Statement()
        {
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_odbc2Environment));
            EXPECT_EQ(SQL_SUCCESS, SQLSetEnvAttr(m_odbc2Environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0));
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_odbc2Environment, &m_odbc2Connection));
            EXPECT_EQ(SQL_SUCCESS, DriverConnect(m_odbc2Connection, u"HOST=h;UID=u;PWD=secret"));
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_odbc2Connection, &m_odbc2Statement));
            return m_odbc2Statement;
        }

        SQLHANDLE m_odbc2Environment = nullptr;
        SQLHANDLE m_odbc2Connection = nullptr;
        SQLHANDLE m_odbc2Statement = nullptr;
    };

    TEST_F(QueryExecutorTest, AStatementWithoutParametersRunsOneSetAndReportsItsRowCount)
    {
        m_script.m_rowCount = 3;
        SQLULEN processed = 99;
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMS_PROCESSED_PTR, reinterpret_cast<SQLULEN>(&processed)));
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"UPDATE t SET a = 1"));
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
        EXPECT_EQ(1u, m_script.m_inputs.size());
        EXPECT_EQ(1u, processed);
        SQLLEN rows = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLRowCount(m_stmt, &rows));
        EXPECT_EQ(3, rows);
        EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(m_stmt));
    }

    TEST_F(QueryExecutorTest, ArraysOfInputsSkipIgnoredRowsAndReportEveryRowsOutcome)
    {
        m_script.m_numParams = 2;
        m_script.m_statuses = {Kelvo::DSI::PARAM_SET_SUCCESS, Kelvo::DSI::PARAM_SET_ERROR, Kelvo::DSI::PARAM_SET_SUCCESS_WITH_INFO};
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"INSERT INTO t VALUES (?, ?)")) << testing::PrintToString(StatementStates()) << Diag();
        SQLINTEGER numbers[4] = {7, 8, 9, 10};
        SQLLEN numberIndicators[4] = {0, SQL_NULL_DATA, 0, 0};
        char texts[4][8] = {"a", "bb", "ccc", "dddd"};
        SQLLEN textLengths[4] = {SQL_NTS, 2, SQL_DEFAULT_PARAM, SQL_NTS};
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, numbers, 0, numberIndicators));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, texts, 8, textLengths));
        SQLUSMALLINT operations[4] = {SQL_PARAM_PROCEED, SQL_PARAM_IGNORE, SQL_PARAM_PROCEED, SQL_PARAM_PROCEED};
        SQLUSMALLINT statuses[4] = {99, 99, 99, 99};
        SQLULEN processed = 99;
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 4));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAM_OPERATION_PTR, reinterpret_cast<SQLULEN>(operations)));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAM_STATUS_PTR, reinterpret_cast<SQLULEN>(statuses)));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMS_PROCESSED_PTR, reinterpret_cast<SQLULEN>(&processed)));
        // A failed set among successful ones: success, with information.
        ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
        const std::vector<std::vector<std::string>> expected = {{"7", "'a'"}, {"9", "DEFAULT"}, {"10", "'dddd'"}};
        EXPECT_EQ(expected, m_script.m_inputs);
        EXPECT_EQ(SQL_PARAM_SUCCESS, statuses[0]);
        EXPECT_EQ(SQL_PARAM_UNUSED, statuses[1]);
        EXPECT_EQ(SQL_PARAM_ERROR, statuses[2]);
        EXPECT_EQ(SQL_PARAM_SUCCESS_WITH_INFO, statuses[3]);
        EXPECT_EQ(4u, processed);
    }

    TEST_F(QueryExecutorTest, ProcessedCountsStopAtTheLastSetWithAnOutcome)
    {
        struct Case
        {
            std::vector<ParameterSetStatus> m_statuses;
            SQLRETURN m_result;
            SQLULEN m_processed;
        };
        const Case cases[] = {
            // Outcomes for sets 1 to 3 of 5, the third an error.
            {{Kelvo::DSI::PARAM_SET_SUCCESS, Kelvo::DSI::PARAM_SET_SUCCESS, Kelvo::DSI::PARAM_SET_ERROR}, SQL_SUCCESS_WITH_INFO, 3},
            // Every set succeeded.
            {std::vector<ParameterSetStatus>(5, Kelvo::DSI::PARAM_SET_SUCCESS), SQL_SUCCESS, 5},
            // The data source reported nothing: nothing was processed, and nothing succeeded.
            {{}, SQL_ERROR, 0},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_statuses.size());
            m_script = ParamScript();
            m_script.m_numParams = 1;
            m_script.m_statuses = test.m_statuses;
            ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt));
            SQLINTEGER numbers[5] = {1, 2, 3, 4, 5};
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, numbers, 0, nullptr));
            SQLULEN processed = 99;
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 5));
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMS_PROCESSED_PTR, reinterpret_cast<SQLULEN>(&processed)));
            EXPECT_EQ(test.m_result, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
            EXPECT_EQ(test.m_processed, processed);
            // All sets failed: the general error names the outcome.
            EXPECT_EQ((SQL_ERROR == test.m_result) ? std::vector<std::string>{"HY000"} : std::vector<std::string>{}, StatementStates());
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMS_PROCESSED_PTR, 0));
            SQLFreeStmt(m_stmt, SQL_CLOSE);
        }
    }

    TEST_F(QueryExecutorTest, OutputParametersReachEachRowOfColumnAndRowWiseArrays)
    {
        m_script.m_numParams = 2;
        m_script.m_statuses = std::vector<ParameterSetStatus>(3, Kelvo::DSI::PARAM_SET_SUCCESS);
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"CALL p(?, ?)"));
        // Column-wise: each row's length and indicator is one SQLLEN (8 bytes) further on.
        SQLINTEGER inputs[3] = {1, 2, 3};
        SQLINTEGER outputs[3] = {-1, -1, -1};
        SQLLEN lengths[3] = {-7, -7, -7};
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, inputs, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 2, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, outputs, 0, lengths));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 3));
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
        EXPECT_EQ((std::vector<SQLINTEGER>{12, 22, 32}), std::vector<SQLINTEGER>(outputs, outputs + 3));
        EXPECT_EQ((std::vector<SQLLEN>{4, 4, 4}), std::vector<SQLLEN>(lengths, lengths + 3));

        // Row-wise: one structure per row, found through the bind type and the bind offset.
        struct Row
        {
            SQLINTEGER m_input;
            SQLLEN m_inputLength;
            SQLINTEGER m_output;
            SQLLEN m_outputLength;
        };
        // Row 0 lies before the bind offset and stays untouched.
        Row rows[3 + 1] = {};
        for (int i = -1; i < 3; ++i)
        {
            rows[i + 1] = {100 + i, 0, -1, -7};
        }
        SQLLEN offset = static_cast<SQLLEN>(sizeof(Row));
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_RESET_PARAMS));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAM_BIND_TYPE, sizeof(Row)));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAM_BIND_OFFSET_PTR, reinterpret_cast<SQLULEN>(&offset)));
        ASSERT_EQ(SQL_SUCCESS,
                  SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &rows[0].m_input, 0, &rows[0].m_inputLength));
        ASSERT_EQ(SQL_SUCCESS,
                  SQLBindParameter(m_stmt, 2, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &rows[0].m_output, 0, &rows[0].m_outputLength));
        m_script.m_inputs.clear();
        ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
        EXPECT_EQ((std::vector<std::vector<std::string>>{{"100"}, {"101"}, {"102"}}), m_script.m_inputs);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(10 * (i + 1) + 2, rows[i + 1].m_output) << i;
            EXPECT_EQ(4, rows[i + 1].m_outputLength) << i;
        }
        EXPECT_EQ(-1, rows[0].m_output);
    }

    TEST_F(QueryExecutorTest, TextOutputsAreTruncatedWithAWarningPerSetAndReportTheirWholeLength)
    {
        m_script.m_numParams = 2;
        m_script.m_describedTypes = {SQL_INTEGER, SQL_VARCHAR};
        m_script.m_statuses = std::vector<ParameterSetStatus>(3, Kelvo::DSI::PARAM_SET_SUCCESS);
        m_script.m_nullTextSets = {3};
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"CALL p(?, ?)"));
        SQLINTEGER inputs[3] = {1, 2, 3};
        // Room for "value-" and its terminator only in row 1; rows 2 and 3 fit nothing more.
        char outputs[3][7] = {};
        SQLLEN lengths[3] = {-7, -7, -7};
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, inputs, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 2, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, outputs, 7, lengths));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 3));
        ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
        EXPECT_EQ((std::vector<std::string>{"01004", "01004"}), StatementStates());
        EXPECT_EQ("value-", std::string(outputs[0]));
        EXPECT_EQ("value-", std::string(outputs[1]));
        EXPECT_EQ((std::vector<SQLLEN>{8, 8, SQL_NULL_DATA}), std::vector<SQLLEN>(lengths, lengths + 3));
        for (SQLSMALLINT record = 1; record <= 2; ++record)
        {
            SQLLEN row = 0;
            SQLINTEGER column = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLGetDiagFieldW(SQL_HANDLE_STMT, m_stmt, record, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr));
            EXPECT_EQ(SQL_SUCCESS, SQLGetDiagFieldW(SQL_HANDLE_STMT, m_stmt, record, SQL_DIAG_COLUMN_NUMBER, &column, 0, nullptr));
            EXPECT_EQ(record, row);
            EXPECT_EQ(2, column);
        }
    }

    TEST_F(QueryExecutorTest, ANullOutputWithoutAnIndicatorFailsItsSet)
    {
        m_script.m_numParams = 2;
        m_script.m_describedTypes = {SQL_INTEGER, SQL_VARCHAR};
        m_script.m_statuses = {Kelvo::DSI::PARAM_SET_SUCCESS};
        m_script.m_nullTextSets = {1};
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"CALL p(?, ?)"));
        SQLINTEGER input = 1;
        char output[16] = {};
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &input, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 2, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, output, 16, nullptr));
        EXPECT_EQ(SQL_ERROR, SQLExecute(m_stmt));
        EXPECT_EQ(std::vector<std::string>{"22002"}, StatementStates());
    }

    TEST_F(QueryExecutorTest, AStatementThatChangedNothingIsNoDataForOdbc3AndSuccessForOdbc2)
    {
        m_script.m_rowCount = 0;
        for (SQLHANDLE statement : {m_stmt, Odbc2Statement()})
        {
            const bool isOdbc2 = (statement != m_stmt);
            SCOPED_TRACE(isOdbc2 ? "ODBC 2" : "ODBC 3");
            ASSERT_EQ(SQL_SUCCESS, Prepare(statement, u"DELETE FROM t WHERE 1 = 0"));
            EXPECT_EQ(isOdbc2 ? SQL_SUCCESS : SQL_NO_DATA, SQLExecute(statement));
            SQLLEN rows = -5;
            EXPECT_EQ(SQL_SUCCESS, SQLRowCount(statement, &rows));
            EXPECT_EQ(0, rows);
            EXPECT_EQ(SQL_NO_DATA, SQLMoreResults(statement));
        }
    }

    TEST_F(QueryExecutorTest, LeadingZeroRowCountsAreVisitedBeforeTheFirstRealResult)
    {
        struct Case
        {
            std::vector<std::int64_t> m_counts;
            SQLRETURN m_execute;
            std::vector<SQLLEN> m_visited; ///< SQLRowCount of each result SQLMoreResults reaches
        };
        const Case cases[] = {
            {{0, 0, 5}, SQL_SUCCESS, {0, 0, 5}},
            // An unknown count is a real result, not a cached one.
            {{0, -1}, SQL_SUCCESS, {0, -1}},
            // Only zero-row counts: nothing to report for an ODBC 3 application.
            {{0, 0}, SQL_NO_DATA, {0, 0}},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_counts.size());
            m_script = ParamScript();
            m_script.m_rowCounts = test.m_counts;
            ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"UPDATE a; UPDATE b"));
            ASSERT_EQ(test.m_execute, SQLExecute(m_stmt));
            std::vector<SQLLEN> visited;
            do
            {
                SQLLEN rows = -7;
                ASSERT_EQ(SQL_SUCCESS, SQLRowCount(m_stmt, &rows));
                visited.push_back(rows);
            } while (SQL_SUCCESS == SQLMoreResults(m_stmt));
            EXPECT_EQ(test.m_visited, visited);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(QueryExecutorTest, AnOdbc2ArrayExecutionWithAFailedSetFails)
    {
        SQLHANDLE statement = Odbc2Statement();
        m_script.m_numParams = 1;
        m_script.m_statuses = {Kelvo::DSI::PARAM_SET_SUCCESS, Kelvo::DSI::PARAM_SET_ERROR};
        ASSERT_EQ(SQL_SUCCESS, Prepare(statement));
        SQLINTEGER numbers[2] = {1, 2};
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, numbers, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(2), 0));
        EXPECT_EQ(SQL_ERROR, SQLExecute(statement));
        // The same outcome for an ODBC 3 application is a success with information: one set
        // succeeded.
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, numbers, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_PARAMSET_SIZE, 2));
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLExecute(m_stmt));
    }

    TEST_F(QueryExecutorTest, InvalidLengthsAndNullPointersAreRefusedWithTheirRowAndParameter)
    {
        m_script.m_numParams = 1;
        struct Case
        {
            const char* m_name;
            bool m_hasData;
            SQLLEN m_length;
            const char* m_state;
        };
        char text[] = "abc";
        const Case cases[] = {
            {"negative length", true, -99, "HY090"},
            {"binary without terminator", true, SQL_NTS, "HY090"},
            {"null pointer with a length", false, 3, "HY009"},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.m_name);
            ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt));
            SQLLEN length = test.m_length;
            const SQLSMALLINT cType = (0 == std::strcmp(test.m_name, "binary without terminator")) ? SQL_C_BINARY : SQL_C_CHAR;
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, cType, SQL_VARBINARY, 8, 0,
                                                    test.m_hasData ? text : nullptr, 8, &length));
            EXPECT_EQ(SQL_ERROR, SQLExecute(m_stmt));
            EXPECT_EQ(std::vector<std::string>{test.m_state}, StatementStates());
        }
    }

    TEST_F(QueryExecutorTest, BothPushedValueModesExecuteOnceAndFinaliseInTheirOrder)
    {
        const std::pair<Kelvo::DSI::PushedParamMode, std::vector<std::string>> modes[] = {
            {Kelvo::DSI::PUSH_PARAMS_BEFORE_EXECUTE, {"finalize", "execute"}},
            {Kelvo::DSI::PUSH_PARAMS_DURING_EXECUTE, {"execute", "finalize"}},
        };
        for (const auto& [mode, calls] : modes)
        {
            SCOPED_TRACE(mode);
            m_script = ParamScript();
            m_script.m_mode = mode;
            m_script.m_rowCount = 2;
            ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"UPDATE t SET a = 1"));
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(m_stmt));
            EXPECT_EQ(calls, m_script.m_calls);
            SQLLEN rows = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLRowCount(m_stmt, &rows));
            EXPECT_EQ(2, rows);
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        }
    }

    TEST_F(QueryExecutorTest, AnExecutorThatDescribesItsParametersFillsTheIpd)
    {
        m_script.m_numParams = 2;
        m_script.m_describedTypes = {SQL_INTEGER, SQL_VARCHAR};
        ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ENABLE_AUTO_IPD, SQL_TRUE));
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"CALL p(?, ?)"));
        SQLSMALLINT count = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLNumParams(m_stmt, &count));
        EXPECT_EQ(2, count);
        for (SQLUSMALLINT param = 1; param <= 2; ++param)
        {
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLDescribeParam(m_stmt, param, &type, &size, &digits, &nullable));
            EXPECT_EQ(m_script.m_describedTypes[param - 1], type);
        }
        // Registering fewer parameters than the statement has fails the preparation.
        m_script.m_registered = 1;
        EXPECT_EQ(SQL_ERROR, Prepare(m_stmt, u"CALL p(?, ?)"));
        EXPECT_EQ(std::vector<std::string>{"HY000"}, StatementStates());
    }

    TEST_F(QueryExecutorTest, AutomaticPopulationIsOffByDefaultAndAPrepareNeverReplacesTheTypesTheApplicationBound)
    {
        EXPECT_EQ(static_cast<SQLULEN>(SQL_FALSE), GetULen(SQL_ATTR_ENABLE_AUTO_IPD));
        m_script.m_numParams = 2;
        m_script.m_describedTypes = {SQL_DOUBLE, SQL_TYPE_DATE};
        const auto describedType = [&](SQLUSMALLINT in_param) {
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLDescribeParam(m_stmt, in_param, &type, &size, &digits, &nullable));
            return type;
        };
        SQLINTEGER value = 7;
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &value, 0, nullptr));
        for (const SQLULEN autoIpd : {SQLULEN{SQL_FALSE}, SQLULEN{SQL_TRUE}})
        {
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ENABLE_AUTO_IPD, autoIpd));
            // The executor describes the parameter the application did not bind (at the
            // prepare, or when a description is asked for); the bound one keeps its type
            // over every prepare.
            for (int prepare = 0; prepare < 2; ++prepare)
            {
                SCOPED_TRACE(std::to_string(autoIpd) + " " + std::to_string(prepare));
                ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"CALL p(?, ?)"));
                EXPECT_EQ(SQL_TYPE_DATE, describedType(2));
                EXPECT_EQ(SQL_INTEGER, describedType(1));
            }
        }
        // Unbound, the parameter takes what the statement says of it.
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_RESET_PARAMS));
        ASSERT_EQ(SQL_SUCCESS, Prepare(m_stmt, u"CALL p(?, ?)"));
        EXPECT_EQ(SQL_DOUBLE, describedType(1));
    }
}
