#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ODBC/CInterface/CatalogTasks.h"
#include "ODBC/CInterface/ConnectionTasks.h"
#include "ODBC/CInterface/StatementTasks.h"
#include "ODBC/TaskTestSupport.h"
#include "Support/ErrorException.h"

namespace
{
    using Kelvo::ODBC::SQLColAttributeTask;
    using Kelvo::ODBC::SQLColumnsTask;
    using Kelvo::ODBC::SQLConnectTask;
    using Kelvo::ODBC::SQLDescribeColTask;
    using Kelvo::ODBC::SQLDriverConnectTask;
    using Kelvo::ODBC::SQLForeignKeysTask;
    using Kelvo::ODBC::SQLSetConnectAttrTask;
    using Kelvo::ODBC::SQLSetPosTask;
    using Kelvo::ODBC::SQLTablesTask;
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::Variant;
    using ::testing::ElementsAre;

    constexpr std::uint64_t TASK_KINDS_PATTERN = 0xA5A5A5A5A5A5A5A5ULL;

    /// A catalog argument as text ("<NULL>" for a NULL string).
    std::string ArgumentText(const Variant& in_argument)
    {
        const kelvo_wstring text = in_argument.GetWString();
        return text.IsNull() ? "<NULL>" : text.GetAsUTF8();
    }

    std::vector<std::string> ArgumentTexts(const std::vector<Variant>& in_arguments)
    {
        std::vector<std::string> texts;
        for (const Variant& argument : in_arguments)
        {
            texts.push_back(ArgumentText(argument));
        }
        return texts;
    }

    class TaskKindsTest : public KelvoTest::TaskDriverFixture
    {
    protected:
        KelvoTest::StandInTaskStatement m_statement;
    };

    TEST_F(TaskKindsTest, AsynchronousDescribeColDeliversFullWidthOutputsIntoTheCollectingCall)
    {
        SQLWCHAR name[32];
        SQLSMALLINT nameLength = -1;
        SQLSMALLINT dataType = -1;
        SQLULEN columnSize = TASK_KINDS_PATTERN;
        SQLSMALLINT decimalDigits = -1;
        SQLSMALLINT nullable = -1;
        SQLDescribeColTask<1>::Parameters parameters{
            1, name, 32, &nameLength, &dataType, &columnSize, &decimalDigits, &nullable};
        SQLDescribeColTask<1> task(m_statement, parameters);
        task.Run();
        // The run wrote into the task's own storage, not the application's.
        EXPECT_NE(static_cast<const void*>(name), m_statement.m_outBufferSeen);
        EXPECT_NE(static_cast<const void*>(&columnSize), m_statement.m_sizeSeen);
        EXPECT_EQ(TASK_KINDS_PATTERN, columnSize);

        SQLRETURN stored = SQL_ERROR;
        ASSERT_TRUE(task.IsCompleted(stored));
        EXPECT_EQ(SQL_SUCCESS, task.DeliverOutputs(parameters, stored));
        EXPECT_EQ(5000000000ULL, columnSize);
        EXPECT_EQ("COLUMN_NAME", KelvoTest::Utf8(name));
        EXPECT_EQ(11, nameLength);
        EXPECT_EQ(SQL_BIGINT, dataType);
        EXPECT_EQ(3, decimalDigits);
        EXPECT_EQ(SQL_NULLABLE, nullable);
    }

    TEST_F(TaskKindsTest, ACollectingCallNeverReadsPastWhatTheRunCouldHold)
    {
        // The run had room for three characters; the method reported all eleven.
        SQLWCHAR runName[4];
        SQLSMALLINT nameLength = 0;
        SQLDescribeColTask<1>::Parameters first{1, runName, 4, &nameLength, nullptr, nullptr, nullptr, nullptr};
        SQLDescribeColTask<1> task(m_statement, first);
        task.Run();

        SQLWCHAR collected[32];
        std::fill(std::begin(collected), std::end(collected), SQLWCHAR{'#'});
        SQLDescribeColTask<1>::Parameters collecting = first;
        collecting.m_columnName = collected;
        collecting.m_bufferLength = 32;
        // A larger buffer than the run's adds no warning: the method reported the cut.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, task.DeliverOutputs(collecting, SQL_SUCCESS_WITH_INFO));
        EXPECT_EQ("COL", KelvoTest::Utf8(collected));
        EXPECT_EQ(SQLWCHAR{'#'}, collected[4]);
        EXPECT_EQ(11, nameLength);
        EXPECT_TRUE(KelvoTest::States(m_statement.m_diagnostics).empty());
    }

    TEST_F(TaskKindsTest, AsynchronousColAttributeDeliversFullWidthNumbersForStringAndNumericFields)
    {
        // A string field: the numeric output is the task's own and delivered afterwards.
        SQLWCHAR label[32];
        SQLSMALLINT length = 0;
        SQLLEN numeric = static_cast<SQLLEN>(TASK_KINDS_PATTERN);
        SQLColAttributeTask<1>::Parameters stringField{1, SQL_DESC_LABEL, label, sizeof(label), &length, &numeric};
        SQLColAttributeTask<1> labelTask(m_statement, stringField);
        labelTask.Run();
        EXPECT_NE(static_cast<const void*>(&numeric), m_statement.m_numericSeen);
        EXPECT_EQ(SQL_SUCCESS, labelTask.DeliverOutputs(stringField, SQL_SUCCESS));
        EXPECT_EQ(5000000000LL, numeric);
        EXPECT_EQ("COLUMN_NAME", KelvoTest::Utf8(label));
        EXPECT_EQ(22, length);

        // A numeric field: the running task writes through the application's pointer.
        SQLLEN octets = static_cast<SQLLEN>(TASK_KINDS_PATTERN);
        SQLColAttributeTask<1>::Parameters numericField{1, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets};
        SQLColAttributeTask<1> lengthTask(m_statement, numericField);
        lengthTask.Run();
        EXPECT_EQ(static_cast<const void*>(&octets), m_statement.m_numericSeen);
        EXPECT_EQ(5000000000LL, octets);
    }

    TEST_F(TaskKindsTest, SetPosRowNumbersAboveSixteenBitsArriveIntact)
    {
        SQLSetPosTask task(m_statement, SQLSetPosTask::Parameters{70000, SQL_POSITION, SQL_LOCK_NO_CHANGE});
        task.Run();
        EXPECT_EQ(70000u, m_statement.m_rowSeen);
        EXPECT_EQ(SQL_API_SQLSETPOS, task.GetFunctionID());
    }

    TEST_F(TaskKindsTest, AnsiCatalogNamesWithBadLengthsFailAtCallTime)
    {
        struct Case
        {
            const char* m_name;
            SQLSMALLINT m_catalogLength;
            SQLSMALLINT m_tableLength;
        };
        SQLCHAR catalog[] = "cat";
        SQLCHAR table[] = "tab";
        for (const Case& badCase : {Case{"catalog -1", -1, SQL_NTS}, Case{"table -7", SQL_NTS, -7}})
        {
            SCOPED_TRACE(badCase.m_name);
            SQLColumnsTask<0>::Parameters parameters{
                catalog, badCase.m_catalogLength, nullptr, 0, table, badCase.m_tableLength, nullptr, SQL_NTS};
            try
            {
                SQLColumnsTask<0> task(m_statement, parameters);
                ADD_FAILURE() << "the task was built";
            }
            catch (const ErrorException& in_error)
            {
                EXPECT_EQ(Kelvo::Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, in_error.GetDiagState());
            }
            EXPECT_THROW(SQLColumnsTask<0>::DoSynchronously(m_statement, parameters), ErrorException);
            EXPECT_TRUE(m_statement.m_connection.m_calls.empty());
        }
    }

    TEST_F(TaskKindsTest, NullCatalogsFollowCatalogSupportAndTheMetadataIdAttribute)
    {
        SQLWCHAR table[] = {'t', 0};
        SQLColumnsTask<1>::Parameters columns{nullptr, 0, nullptr, SQL_NTS, table, SQL_NTS, nullptr, SQL_NTS};
        struct Case
        {
            const char* m_name;
            bool m_catalogSupport;
            bool m_metadataId;
            const char* m_catalogArgument;
        };
        for (const Case& nullCase : {Case{"supported", true, false, "<current>"}, Case{"metadata id", true, true, "<NULL>"},
                                     Case{"unsupported", false, false, "<NULL>"}})
        {
            SCOPED_TRACE(nullCase.m_name);
            m_statement.m_connection.m_catalogSupport = nullCase.m_catalogSupport;
            m_statement.m_metadataId = nullCase.m_metadataId;
            SQLColumnsTask<1> task(m_statement, columns);
            task.Run();
            EXPECT_EQ(Kelvo::DSI::METADATA_COLUMNS, m_statement.m_connection.m_catalogFunction);
            EXPECT_THAT(ArgumentTexts(m_statement.m_connection.m_catalogArguments),
                        ElementsAre(nullCase.m_catalogArgument, "<NULL>", "t", "<NULL>"));
        }

        // Foreign keys pass NULL catalogs as they are, even with catalog support.
        m_statement.m_connection.m_catalogSupport = true;
        m_statement.m_metadataId = false;
        SQLForeignKeysTask<1>::Parameters keys{nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0, nullptr, 0, table, SQL_NTS};
        EXPECT_EQ(SQL_SUCCESS, SQLForeignKeysTask<1>::DoSynchronously(m_statement, keys));
        EXPECT_THAT(ArgumentTexts(m_statement.m_connection.m_catalogArguments),
                    ElementsAre("<NULL>", "<NULL>", "t", "<NULL>", "<NULL>", "t"));
    }

    TEST_F(TaskKindsTest, WideTableTypesStopAtTheirFirstNulAnsiOnesDoNot)
    {
        SQLWCHAR wideTypes[] = {'T', 'A', 'B', 'L', 'E', 0, 'V', 'I', 'E', 'W'};
        SQLTablesTask<1>::Parameters wide{nullptr, 0, nullptr, 0, nullptr, 0, wideTypes, 10};
        EXPECT_EQ(SQL_SUCCESS, SQLTablesTask<1>::DoSynchronously(m_statement, wide));
        EXPECT_EQ("TABLE", ArgumentText(m_statement.m_connection.m_catalogArguments[3]));
        // An ODBC 3 application's NULL catalog may mean the current one.
        EXPECT_TRUE(m_statement.m_nullCatalogFlag);

        SQLCHAR ansiTypes[] = {'T', 'A', 'B', 'L', 'E', 0, 'V', 'I', 'E', 'W'};
        SQLTablesTask<0>::Parameters ansi{nullptr, 0, nullptr, 0, nullptr, 0, ansiTypes, 10};
        m_statement.m_connection.m_odbcVersion = SQL_OV_ODBC2;
        EXPECT_EQ(SQL_SUCCESS, SQLTablesTask<0>::DoSynchronously(m_statement, ansi));
        EXPECT_EQ(10, m_statement.m_connection.m_catalogArguments[3].GetWString().GetLength());
        EXPECT_FALSE(m_statement.m_nullCatalogFlag);
    }

    TEST_F(TaskKindsTest, AnsiDescribeColCutsOnACharacterBoundaryAndReportsTheFullLength)
    {
        struct Case
        {
            const char* m_name;
            std::u16string m_columnName;
            SQLSMALLINT m_bufferLength;
            std::string m_expected;
            SQLSMALLINT m_expectedLength;
        };
        const std::vector<Case> cases = {
            {"ASCII", u"ABCDEFGHIJ", 4, "ABC", 10},
            // Two bytes per character: the third byte would split the second one.
            {"two-byte characters", u"\u00E4\u00F6\u00FC", 4, "\u00E4", 6},
        };
        for (const Case& cut : cases)
        {
            SCOPED_TRACE(cut.m_name);
            m_statement.m_name = cut.m_columnName;
            m_statement.m_diagnostics.Clear();
            char buffer[16];
            std::memset(buffer, 'x', sizeof(buffer));
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT dataType = 0;
            SQLULEN columnSize = 0;
            SQLSMALLINT decimalDigits = 0;
            SQLSMALLINT nullable = 0;
            SQLDescribeColTask<0>::Parameters parameters{
                1, reinterpret_cast<SQLCHAR*>(buffer), cut.m_bufferLength, &nameLength, &dataType, &columnSize,
                &decimalDigits, &nullable};
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLDescribeColTask<0>::DoSynchronously(m_statement, parameters));
            EXPECT_EQ(cut.m_expected, std::string(buffer));
            EXPECT_EQ(cut.m_expectedLength, nameLength);
            EXPECT_THAT(KelvoTest::States(m_statement.m_diagnostics), ElementsAre("01004"));
        }
    }

    TEST_F(TaskKindsTest, AnsiColAttributeOfANumericFieldPassesThePointersThrough)
    {
        SQLLEN count = 0;
        SQLColAttributeTask<0>::Parameters parameters{1, SQL_DESC_COUNT, nullptr, 0, nullptr, &count};
        EXPECT_EQ(SQL_SUCCESS, SQLColAttributeTask<0>::DoSynchronously(m_statement, parameters));
        EXPECT_EQ(static_cast<const void*>(&count), m_statement.m_numericSeen);
        EXPECT_EQ(nullptr, m_statement.m_outBufferSeen);
    }

    TEST_F(TaskKindsTest, ACollectingDriverConnectWithASmallerBufferGetsTheCutText)
    {
        KelvoTest::StandInTaskConnection& connection = m_statement.m_connection;
        SQLWCHAR in[] = {'D', 'S', 'N', '=', 'x', 0};
        SQLWCHAR out[64];
        SQLSMALLINT outLength = 0;
        SQLDriverConnectTask<1>::Parameters first{nullptr, in, SQL_NTS, out, 64, &outLength, SQL_DRIVER_NOPROMPT};
        SQLDriverConnectTask<1> task(connection, first);
        task.Run();
        EXPECT_EQ(std::vector<std::string>{"DSN=x"}, connection.m_texts);
        EXPECT_NE(static_cast<const void*>(out), connection.m_outBufferSeen);

        // The same buffer: everything fits, nothing is added.
        EXPECT_EQ(SQL_SUCCESS, task.DeliverOutputs(first, SQL_SUCCESS));
        EXPECT_EQ("DSN=x;UID=u", KelvoTest::Utf8(out));
        EXPECT_EQ(11, outLength);
        EXPECT_TRUE(KelvoTest::States(connection.m_diagnostics).empty());

        // A smaller one: cut, terminated, 01004.
        SQLWCHAR small[5];
        SQLDriverConnectTask<1>::Parameters collecting = first;
        collecting.m_outConnectionString = small;
        collecting.m_bufferLength = 5;
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, task.DeliverOutputs(collecting, SQL_SUCCESS));
        EXPECT_EQ("DSN=", KelvoTest::Utf8(small));
        EXPECT_EQ(11, outLength);
        EXPECT_THAT(KelvoTest::States(connection.m_diagnostics), ElementsAre("01004"));

        // A failed run delivers nothing.
        small[0] = 'Q';
        EXPECT_EQ(SQL_ERROR, task.DeliverOutputs(collecting, SQL_ERROR));
        EXPECT_EQ('Q', small[0]);
    }

    TEST_F(TaskKindsTest, AWideConnectOwnsItsTextsAndANullUserBecomesEmpty)
    {
        KelvoTest::StandInTaskConnection& connection = m_statement.m_connection;
        SQLWCHAR server[] = {'s', 'r', 'v', 0};
        SQLWCHAR password[] = {'p', 'w', 0};
        SQLConnectTask<1> task(connection, SQLConnectTask<1>::Parameters{server, SQL_NTS, nullptr, 0, password, 2});
        // The application may reuse its buffers once the call returned.
        server[0] = 'X';
        task.Run();
        EXPECT_EQ((std::vector<std::string>{"srv", "", "pw"}), connection.m_texts);
        EXPECT_FALSE(connection.m_userWasNull);
    }

    TEST_F(TaskKindsTest, AnsiSetConnectAttrConvertsStringsAndPassesEveryOtherAttributeUnchanged)
    {
        KelvoTest::StandInTaskConnection& connection = m_statement.m_connection;
        SQLCHAR catalog[] = "main";
        SQLSetConnectAttrTask<0>::Parameters known{SQL_ATTR_CURRENT_CATALOG, catalog, SQL_NTS};
        EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttrTask<0>::DoSynchronously(connection, known));
        EXPECT_EQ(std::vector<std::string>{"main"}, connection.m_texts);

        SQLSetConnectAttrTask<0>::Parameters custom{20000, catalog, 2};
        EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttrTask<0>::DoSynchronously(connection, custom));
        EXPECT_EQ(std::vector<std::string>{"ma"}, connection.m_texts);

        // Statement attributes a connection sets for its statements, and attributes nobody
        // knows, reach the body both forms share as given: it accepts or refuses them. (The
        // stand-in reads what it is given as wide text: a wide value shows it unconverted.)
        SQLWCHAR raw[] = {'u', 'n', 0};
        for (const SQLINTEGER attribute : {SQLINTEGER{SQL_ATTR_QUERY_TIMEOUT}, SQLINTEGER{SQL_ATTR_MAX_ROWS},
                                           SQLINTEGER{SQL_ATTR_NOSCAN}, SQLINTEGER{SQL_ATTR_MAX_LENGTH}, SQLINTEGER{19999}})
        {
            SQLSetConnectAttrTask<0>::Parameters other{attribute, raw, SQL_NTS};
            EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttrTask<0>::DoSynchronously(connection, other)) << attribute;
            EXPECT_EQ(attribute, connection.m_attribute);
            EXPECT_EQ(std::vector<std::string>{"un"}, connection.m_texts) << attribute;
        }
    }

    TEST_F(TaskKindsTest, AnsiStatementTextsReachTheWideMethods)
    {
        SQLCHAR text[] = "SELECT 1";
        Kelvo::ODBC::SQLExecDirectTask<0>::Parameters direct{text, SQL_NTS};
        EXPECT_EQ(SQL_SUCCESS, Kelvo::ODBC::SQLExecDirectTask<0>::DoSynchronously(m_statement, direct));
        EXPECT_EQ(std::vector<std::string>{"SELECT 1"}, m_statement.m_connection.m_texts);
        Kelvo::ODBC::SQLPrepareTask<0>::Parameters prepare{text, 6};
        EXPECT_EQ(SQL_SUCCESS, Kelvo::ODBC::SQLPrepareTask<0>::DoSynchronously(m_statement, prepare));
        EXPECT_EQ(std::vector<std::string>{"SELECT"}, m_statement.m_texts);
        EXPECT_EQ(SQL_API_SQLEXECDIRECT, Kelvo::ODBC::SQLExecDirectTask<1>::FUNCTION_ID);
        EXPECT_EQ(SQL_API_SQLPREPARE, Kelvo::ODBC::SQLPrepareTask<0>::FUNCTION_ID);
        EXPECT_EQ(SQL_API_SQLGETTYPEINFO, Kelvo::ODBC::SQLGetTypeInfoTask::FUNCTION_ID);
        EXPECT_FALSE(Kelvo::ODBC::SQLNumResultColsTask::ASYNC_ALLOWED);
    }
}
