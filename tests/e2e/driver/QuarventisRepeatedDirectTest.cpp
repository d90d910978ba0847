// The same text executed directly again and again on one statement handle, as applications run
// a statement in a loop, through the driver manager against the service test server on the
// engine's road: the server receives each time the text a fresh statement handle sends, and
// whatever the translation read that changed in between (the current schema, the kept columns
// of the tables, a parameter's type) shows in the next text as it does on a fresh handle.

#include <string>
#include <vector>

#include "driver/QuarventisJournalledServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr const char* REPEATED_SCENARIOS =
        "[{\"pattern\": \"\\\\s*select[\\\\s\\\\S]*\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"1\"], [\"2\"]]},"
        " {\"pattern\": \"drop view if exists gone\\\\s*\", \"modifiedRows\": 0}]";

    /// small in two schemas (with one more column in the second).
    constexpr const char* REPEATED_CATALOG =
        "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\", \"other\"]},"
        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"default\", \"name\": \"small\","
        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}]},"
        " {\"catalog\": \"spark_catalog\", \"schema\": \"other\", \"name\": \"small\","
        "  \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}, {\"name\": \"m\", \"type\": \"STRING\"}]}]}";

    class QuarventisRepeatedDirectTest : public JournalledServiceTest
    {
    protected:
        QuarventisRepeatedDirectTest() : JournalledServiceTest(REPEATED_SCENARIOS, REPEATED_CATALOG)
        {
        }

        void SetUp() override
        {
            // The engine's road (the first value of a key wins over the fixture's native one).
            Connect(";UseNativeQuery=0");
        }

        /// The statement's rows, the text run directly on the fixture's handle.
        std::vector<std::string> RunRows(const std::string& in_text)
        {
            const SQLRETURN result = Run(in_text);
            EXPECT_TRUE(SQL_SUCCEEDED(result)) << in_text << ": " << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            return SQL_SUCCEEDED(result) ? Rows() : std::vector<std::string>();
        }

        /// The text the server received last.
        std::string LastReceived() const
        {
            const std::vector<std::string> received = Received();
            return received.empty() ? std::string() : received.back();
        }

        /// The text a fresh statement handle sends for the text (its rows read and the handle
        /// freed).
        std::string FreshText(const std::string& in_text)
        {
            SQLHSTMT fresh = SQL_NULL_HSTMT;
            EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &fresh));
            EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(fresh, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS)))
                << in_text << ": " << DescribeDiagnostics(SQL_HANDLE_STMT, fresh);
            while (SQL_SUCCEEDED(SQLFetch(fresh)))
            {
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, fresh));
            return LastReceived();
        }
    };

    TEST_F(QuarventisRepeatedDirectTest, TheSameTextRunAgainSendsWhatAFreshHandleSends)
    {
        const std::string text = "SELECT * FROM small WHERE n >= 0";
        const std::vector<std::string> rows{"1", "2"};
        std::vector<std::string> sent;
        for (int run = 0; run < 3; ++run)
        {
            EXPECT_EQ(rows, RunRows(text)) << run;
            sent.push_back(LastReceived());
        }
        const std::string fresh = FreshText(text);
        EXPECT_EQ(std::vector<std::string>(3, fresh), sent);
        // The engine's text, not the application's.
        EXPECT_NE(text, fresh);
        EXPECT_NE(std::string::npos, fresh.find("`n`")) << fresh;
    }

    TEST_F(QuarventisRepeatedDirectTest, WhatTheTranslationReadChangesTheNextTextAsOnAFreshHandle)
    {
        const std::string text = "SELECT n FROM small";
        const struct
        {
            const char* m_name;
            /// Run on another handle of the connection between two runs of the text.
            const char* m_between;
            /// The next run reads the table's columns from the server again.
            bool m_isLookedUpAgain;
            /// The text is written for the second schema's table.
            bool m_isSecondSchema;
        } steps[] = {
            {"nothing", nullptr, false, false},
            // The schema's own small; the kept columns go with the USE.
            {"the current schema", "USE other", true, true},
            // A statement that may change definitions: the kept columns go, the schema stays.
            {"a definition change", "DROP VIEW IF EXISTS gone", true, true},
            {"the first schema again", "USE default", true, false},
        };
        RunRows(text);
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.m_name);
            if (nullptr != step.m_between)
            {
                SQLHSTMT other = SQL_NULL_HSTMT;
                ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &other));
                EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(other, reinterpret_cast<SQLCHAR*>(const_cast<char*>(step.m_between)), SQL_NTS)))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, other);
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, other));
            }
            const std::size_t lookups = m_journal.Count("GetColumns");
            RunRows(text);
            const std::string sent = LastReceived();
            EXPECT_EQ(step.m_isLookedUpAgain, m_journal.Count("GetColumns") > lookups) << sent;
            EXPECT_EQ(step.m_isSecondSchema, std::string::npos != sent.find("`other`")) << sent;
            EXPECT_EQ(FreshText(text), sent);
        }
    }

    TEST_F(QuarventisRepeatedDirectTest, AParameterOfAnotherTypeIsWrittenAsAFreshHandleWritesIt)
    {
        const std::string text = "SELECT n FROM small WHERE n >= ?";
        SQLINTEGER number = 0;
        char digits[8] = "0";
        SQLLEN digitsLength = SQL_NTS;
        const struct
        {
            const char* m_name;
            SQLSMALLINT m_cType;
            SQLSMALLINT m_sqlType;
            SQLPOINTER m_value;
            SQLLEN* m_length;
        } bindings[] = {
            {"an integer", SQL_C_SLONG, SQL_INTEGER, &number, nullptr},
            {"a text", SQL_C_CHAR, SQL_VARCHAR, digits, &digitsLength},
            {"an integer again", SQL_C_SLONG, SQL_INTEGER, &number, nullptr},
        };
        std::vector<std::string> sent;
        for (const auto& binding : bindings)
        {
            SCOPED_TRACE(binding.m_name);
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, binding.m_cType, binding.m_sqlType, 7, 0,
                                                    binding.m_value, 8, binding.m_length));
            RunRows(text);
            sent.push_back(LastReceived());
        }
        EXPECT_EQ(sent[0], sent[2]);
        EXPECT_NE(sent[0], sent[1]);
        // A fresh handle with the text's binding writes the same.
        SQLHSTMT fresh = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &fresh));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(fresh, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 7, 0, digits, 8, &digitsLength));
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(fresh, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS)))
            << DescribeDiagnostics(SQL_HANDLE_STMT, fresh);
        EXPECT_EQ(sent[1], LastReceived());
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, fresh));
    }
}
#endif
