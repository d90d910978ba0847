// Texts at the edges of what applications send, through the driver manager against the
// service test server, with the engine's road and with UseNativeQuery=1 side by side: every
// form of a procedure call reaches the server as written and SQLNativeSql of it sends
// nothing; a call with a return value is refused as such; names inside literals stay as
// written; a VALUES statement keeps its keyword. Wide text read in pieces joins into its value
// with a surrogate pair at every piece boundary.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/QuarventisJournalledServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    /// Calls run without rows; the literal and VALUES statements answer with the rows
    /// their text asks for, so a text the driver changed finds no scenario.
    constexpr const char* EDGE_SCENARIOS =
        "[{\"pattern\": \"\\\\s*call[\\\\s\\\\S]*\", \"columns\": [{\"name\": \"r\", \"type\": \"INT\"}], \"rows\": [[\"1\"]]},"
        " {\"pattern\": \"select ' #temp\\\\.x' as \\\\S+\\\\s*\", \"columns\": [{\"name\": \"v\", \"type\": \"STRING\"}],"
        "  \"rows\": [[\" #temp.x\"]]},"
        " {\"pattern\": \"select 'a default\\\\.b' as \\\\S+\\\\s+from [\\\\s\\\\S]*orders[\\\\s\\\\S]*\", \"columns\": [{\"name\": \"v\", \"type\": \"STRING\"}],"
        "  \"rows\": [[\"a default.b\"]]},"
        " {\"pattern\": \"create view v as select ' #temp\\\\.x' as c\\\\s*\", \"modifiedRows\": 0},"
        " {\"pattern\": \"values \\\\(1, ?2\\\\)\", \"columns\": [{\"name\": \"col1\", \"type\": \"INT\"},"
        "  {\"name\": \"col2\", \"type\": \"INT\"}], \"rows\": [[\"1\", \"2\"]]},"
        " {\"pattern\": \"values \\\\(1, ?2\\\\)(,| union all values) ?\\\\(3, ?4\\\\) ?\", \"columns\": [{\"name\": \"col1\", \"type\": \"INT\"},"
        "  {\"name\": \"col2\", \"type\": \"INT\"}], \"rows\": [[\"1\", \"2\"], [\"3\", \"4\"]]},"
        " {\"pattern\": \"(select `c_74`\\\\.`a` as `c_43`, `c_74`\\\\.`b` as `c_0`  from \\\\(values \\\\(1, 2\\\\) union all values"
        " \\\\(3, 4\\\\) \\\\)  `c_74`\\\\(`a`, `b`\\\\) |select \\\\* from \\\\(values \\\\(1, 2\\\\), \\\\(3, 4\\\\)\\\\) as t\\\\(a, b\\\\))\","
        "  \"columns\": [{\"name\": \"a\", \"type\": \"INT\"}, {\"name\": \"b\", \"type\": \"INT\"}], \"rows\": [[\"1\", \"2\"], [\"3\", \"4\"]]},"
        " {\"pattern\": \"select (ucase|length)[\\\\s\\\\S]*`[\\\\s\\\\S]*\", \"error\": {\"sqlState\": \"42000\", \"message\": \"AnalysisException: refused\"}},"
        " {\"pattern\": \"select  ucase\\\\(note\\\\)  from orders where d >  date '2024-01-02' \","
        "  \"columns\": [{\"name\": \"v\", \"type\": \"STRING\"}], \"rows\": [[\"X\"]]}]";

    /// One table the engine reads the columns of.
    constexpr const char* EDGE_CATALOG =
        "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\"]},"
        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"default\", \"name\": \"orders\","
        "  \"columns\": [{\"name\": \"id\", \"type\": \"BIGINT\"}, {\"name\": \"note\", \"type\": \"STRING\"},"
        "   {\"name\": \"d\", \"type\": \"DATE\"}]}]}";

    /// The connection's road: the engine's (the first value of a key wins over the
    /// fixture's native default) or native text.
    class QuarventisEdgeTextsTest : public JournalledServiceTest, public ::testing::WithParamInterface<bool>
    {
    protected:
        QuarventisEdgeTextsTest() : JournalledServiceTest(EDGE_SCENARIOS, EDGE_CATALOG)
        {
        }

        bool IsNative() const
        {
            return GetParam();
        }

        void SetUp() override
        {
            Connect(IsNative() ? ";UseNativeQuery=1" : ";UseNativeQuery=0");
        }

        /// The statements received since the given count.
        std::vector<std::string> ReceivedSince(std::size_t in_before) const
        {
            const std::vector<std::string> all = Received();
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(in_before), all.end());
        }

        /// SQLNativeSql's answer, or "error " and the diagnostics.
        std::string NativeSql(const std::string& in_text)
        {
            SQLCHAR answer[512] = {};
            SQLINTEGER length = 0;
            const SQLRETURN rc = SQLNativeSql(m_handles.Connection(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())),
                                              SQL_NTS, answer, sizeof(answer), &length);
            if (SQL_SUCCESS != rc)
            {
                return "error " + DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            }
            return std::string(reinterpret_cast<const char*>(answer), static_cast<std::size_t>(length));
        }
    };

    /// Each form of the call escape is sent once, as written without its braces or its long
    /// form's delimiters, on either road; SQLNativeSql answers that text and sends nothing.
    TEST_P(QuarventisEdgeTextsTest, EveryCallFormReachesTheServerAsWritten)
    {
        const std::pair<const char*, const char*> cases[] = {
            {"{call now()}", "call now()"},
            {"{call now}", "call now"},
            {"{CALL proc}", "CALL proc"},
            {"{ call  db.proc ( 1, 'a' ) }", " call  db.proc ( 1, 'a' ) "},
            {"{call proc(1,\n 2)}", "call proc(1,\n 2)"},
            {"/* first */ {Call proc}", "Call proc"},
            {"--(*vendor(Microsoft),product(ODBC) call proc(1)*)--", "call proc(1)"},
            {"--(* VENDOR(microsoft), PRODUCT(odbc) CALL proc *)--", "CALL proc"},
            {"CALL proc(1)", "CALL proc(1)"},
        };
        for (const auto& [text, sent] : cases)
        {
            SCOPED_TRACE(text);
            const std::size_t before = Received().size();
            EXPECT_EQ(sent, NativeSql(text));
            EXPECT_EQ(std::vector<std::string>{}, ReceivedSince(before));
            EXPECT_TRUE(SQL_SUCCEEDED(Run(text))) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_EQ(std::vector<std::string>{sent}, ReceivedSince(before));
        }
    }

    /// SQLNativeSql only translates: whatever the text (calls in every form, statements the
    /// engine would look a procedure up for, texts that name a table, texts that change the
    /// session or a table), the server receives no request at all, statement or catalog call.
    TEST_P(QuarventisEdgeTextsTest, SQLNativeSqlSendsNothingForAnyText)
    {
        for (const char* text : {"SELECT id, note FROM orders WHERE id = ?", "SELECT {fn UCASE(note)} FROM orders",
                                 "{call proc(?)}", "{CALL proc}", "{?=CALL f}", "CALL proc", "call proc (1)",
                                 "CALL proc(1,\n 2)", "USE other", "SET a=b",
                                 "BEGIN TRANSACTION", "CREATE TABLE u (a INT)", "DROP TABLE orders",
                                 "SELECT * FROM #temp.x", "VALUES (1, 2)", "SHOW TABLES", "not sql at all",
                                 "SELECT o.id FROM orders o CROSS JOIN SPARK.spark_system.spark_system",
                                 "SELECT ' #temp.x' AS v", "SELECT 'a default.b' AS v FROM default.orders"})
        {
            SCOPED_TRACE(text);
            const std::size_t before = Received().size();
            const std::vector<rapidjson::Document> requestsBefore = m_journal.Lines();
            const std::string answer = NativeSql(text);
            EXPECT_EQ(std::vector<std::string>{}, ReceivedSince(before)) << answer;
            const std::vector<rapidjson::Document> requests = m_journal.Lines();
            for (std::size_t i = requestsBefore.size(); i < requests.size(); ++i)
            {
                ADD_FAILURE() << requests[i]["method"].GetString() << " sent for " << answer;
            }
        }
    }

    /// A call with a return value is refused with HYC00 and one message that says so, when
    /// prepared, executed or translated, and nothing reaches the server.
    TEST_P(QuarventisEdgeTextsTest, ACallWithAReturnValueIsRefusedAsSuch)
    {
        for (const char* text : {"{?= call f(?)}", "{?=CALL f}", "{ ? = call db.f(1, ?) }",
                                 "--(*vendor(Microsoft),product(ODBC) ?= call f(?)*)--"})
        {
            SCOPED_TRACE(text);
            const std::size_t before = Received().size();
            SQLFreeStmt(m_statement, SQL_CLOSE);
            EXPECT_EQ(SQL_ERROR, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS));
            const std::string prepared = DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_NE(std::string::npos, prepared.find("HYC00")) << prepared;
            EXPECT_NE(std::string::npos, prepared.find("return value")) << prepared;
            EXPECT_EQ(std::string::npos, prepared.find("4131")) << prepared;
            EXPECT_EQ(std::string::npos, prepared.find("4135")) << prepared;
            EXPECT_EQ(SQL_ERROR, Run(text));
            EXPECT_EQ(prepared, DescribeDiagnostics(SQL_HANDLE_STMT, m_statement));
            const std::string translated = NativeSql(text);
            EXPECT_EQ(0u, translated.rfind("error ", 0)) << translated;
            EXPECT_NE(std::string::npos, translated.find("HYC00")) << translated;
            EXPECT_EQ(std::vector<std::string>{}, ReceivedSince(before));
        }
    }

    /// A name inside a literal is the application's text; VALUES statements keep their
    /// keyword. Each is sent once and returns the rows its text asks for.
    TEST_P(QuarventisEdgeTextsTest, LiteralsAndValuesReachTheServerWithTheirText)
    {
        struct Case
        {
            const char* m_text;
            const char* m_sentByEngine;
            std::vector<std::string> m_rows;
        };
        const Case cases[] = {
            {"SELECT ' #temp.x' AS v", "SELECT ' #temp.x' AS `C_76`   ", {" #temp.x"}},
            {"SELECT 'a default.b' AS v FROM default.orders",
             "SELECT 'a default.b' AS `C_76`  FROM `default`.`orders`  `C_6f7264657273` ",
             {"a default.b"}},
            {"CREATE VIEW v AS SELECT ' #temp.x' AS c", "CREATE VIEW v AS SELECT ' #temp.x' AS c", {}},
            {"VALUES (1, 2)", "VALUES (1, 2)", {"1|2"}},
            {"VALUES (1,2), (3,4)", "VALUES (1, 2) UNION ALL VALUES (3, 4) ", {"1|2", "3|4"}},
            // A derived table of rows reads its columns by the names its list gives them.
            {"SELECT * FROM (VALUES (1, 2), (3, 4)) AS t(a, b)",
             "SELECT `C_74`.`a` AS `C_43`, `C_74`.`b` AS `C_0`  FROM (VALUES (1, 2) UNION ALL VALUES (3, 4) )  `C_74`(`a`, `b`) ",
             {"1|2", "3|4"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            const std::size_t before = Received().size();
            ASSERT_TRUE(SQL_SUCCEEDED(Run(c.m_text))) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_EQ(c.m_rows, Rows());
            EXPECT_EQ(std::vector<std::string>{IsNative() ? c.m_text : c.m_sentByEngine}, ReceivedSince(before));
        }
    }

    /// When the server refuses the translated text with an analysis error, the text sent in
    /// its place is the application's with its escapes in the server's forms of the same
    /// meaning, and none is sent where an escape has no such form (the server's LENGTH counts
    /// trailing blanks); natively the text goes once, as written.
    TEST_P(QuarventisEdgeTextsTest, TextSentAfterARefusedTranslationHoldsNoEscape)
    {
        const std::pair<const char*, const char*> cases[] = {
            {"SELECT {fn UCASE(note)} FROM orders WHERE d > {d '2024-01-02'}",
             "SELECT  UCASE(note)  FROM orders WHERE d >  DATE '2024-01-02' "},
            {"SELECT {fn LENGTH(note)} FROM orders", nullptr},
        };
        for (const auto& [text, resent] : cases)
        {
            SCOPED_TRACE(text);
            const std::size_t before = Received().size();
            const SQLRETURN rc = Run(text);
            const std::vector<std::string> received = ReceivedSince(before);
            if (IsNative())
            {
                EXPECT_EQ(std::vector<std::string>{text}, received);
                continue;
            }
            ASSERT_FALSE(received.empty());
            EXPECT_EQ(std::string::npos, received[0].find('{')) << received[0];
            if (nullptr == resent)
            {
                EXPECT_EQ(SQL_ERROR, rc);
                EXPECT_EQ(1u, received.size());
                continue;
            }
            ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            EXPECT_EQ(std::vector<std::string>{"X"}, Rows());
            ASSERT_EQ(2u, received.size());
            EXPECT_EQ(resent, received[1]);
        }
    }

    INSTANTIATE_TEST_SUITE_P(Roads, QuarventisEdgeTextsTest, ::testing::Values(false, true),
                             [](const ::testing::TestParamInfo<bool>& in_info) {
                                 return in_info.param ? std::string("NativeQuery") : std::string("Engine");
                             });

    /// Text with supplementary characters, one of them at every offset from a piece's end.
    constexpr const char* WIDE_PIECES_SCENARIO =
        "{\"pattern\": \"select \\\\S*w\\\\S* from \\\\S*pieces\\\\S*\\\\s*\", \"columns\": [{\"name\": \"w\", \"type\": \"STRING\"}],"
        " \"rows\": [[\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"],"
        "  [\"a\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\"],"
        "  [\"ab\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xC3\xA9\xF0\x9F\x98\x80\"],"
        "  [\"abc\xF0\x9F\x98\x80x\xF0\x9F\x98\x80\xE4\xB8\xAD\xF0\x9F\x98\x80z\"]]}";

    /// A long value of supplementary characters only, as pyodbc reads it in pieces.
    std::string WideScenarios()
    {
        std::string emoji;
        for (int i = 0; i < 2000; ++i)
        {
            emoji += "\xF0\x9F\x98\x80";
        }
        return std::string("[") + WIDE_PIECES_SCENARIO +
               ", {\"pattern\": \"select repeat\\\\('\xF0\x9F\x98\x80', 2000\\\\)[\\\\s\\\\S]*\", \"columns\": [{\"name\": \"r\", \"type\": \"STRING\"}],"
               " \"rows\": [[\"" + emoji + "\"]]}]";
    }

    constexpr const char* WIDE_CATALOG =
        "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\"]},"
        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"default\", \"name\": \"pieces\","
        "  \"columns\": [{\"name\": \"w\", \"type\": \"STRING\"}]}]}";

    class QuarventisWidePiecesTest : public JournalledServiceTest, public ::testing::WithParamInterface<bool>
    {
    protected:
        QuarventisWidePiecesTest() : JournalledServiceTest(WideScenarios(), WIDE_CATALOG)
        {
        }

        void SetUp() override
        {
            Connect(GetParam() ? ";UseNativeQuery=1" : ";UseNativeQuery=0");
        }
    };

    /// SQLGetData(SQL_C_WCHAR) in pieces, read as a reader that does not know the total does:
    /// a piece answered SQL_NO_TOTAL holds the buffer less its terminator, in whole units; one
    /// with a length holds that much or the buffer. A surrogate pair at a piece's end is split
    /// across two pieces and the pieces join into the value, at every buffer size, odd or even.
    TEST_P(QuarventisWidePiecesTest, WideTextReadInPiecesJoinsIntoTheValueAtEveryBoundary)
    {
        const std::u16string expected[] = {
            u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
            u"a\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
            u"ab\U0001F600\U0001F600\u00E9\U0001F600",
            u"abc\U0001F600x\U0001F600\u4E2D\U0001F600z",
        };
        for (SQLLEN buffer = 4; buffer <= 13; ++buffer)
        {
            SCOPED_TRACE("buffer of " + std::to_string(buffer) + " bytes");
            ASSERT_EQ(SQL_SUCCESS, Run("select w from pieces")) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            for (const std::u16string& value : expected)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                std::u16string joined;
                const std::size_t room = static_cast<std::size_t>((buffer - 2) / 2);
                for (int piece = 0; piece < 100; ++piece)
                {
                    std::vector<char16_t> units(16, u'#');
                    SQLLEN indicator = 0;
                    const SQLRETURN rc = SQLGetData(m_statement, 1, SQL_C_WCHAR, units.data(), buffer, &indicator);
                    if (SQL_NO_DATA == rc)
                    {
                        break;
                    }
                    ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                    ASSERT_TRUE((SQL_NO_TOTAL == indicator) || (0 <= indicator)) << indicator;
                    std::size_t count = room;
                    if ((SQL_NO_TOTAL != indicator) && (static_cast<std::size_t>(indicator / 2) < room))
                    {
                        count = static_cast<std::size_t>(indicator / 2);
                    }
                    if (SQL_SUCCESS == rc)
                    {
                        ASSERT_NE(SQL_NO_TOTAL, indicator);
                        count = static_cast<std::size_t>(indicator / 2);
                    }
                    ASSERT_LE(count, room);
                    EXPECT_EQ(u'\0', units[count]) << "piece " << piece;
                    joined.append(units.data(), count);
                    if (SQL_SUCCESS == rc)
                    {
                        break;
                    }
                }
                EXPECT_EQ(value, joined);
            }
        }
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    /// pyodbc reads a long text of supplementary characters in wide pieces: every character
    /// comes back, no U+0000 among them, under both pythons.
    TEST_P(QuarventisWidePiecesTest, PyodbcReadsLongWideTextInPiecesUnchanged)
    {
        std::string expected;
        for (int i = 0; i < 2000; ++i)
        {
            expected += "\xF0\x9F\x98\x80";
        }
        std::uint32_t hash = 2166136261u;
        for (const char byte : expected)
        {
            hash = (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
        }
        char cell[64];
        std::snprintf(cell, sizeof(cell), "<%zu bytes fnv %08x>", expected.size(), hash);
        for (const char* python : {"/usr/bin/python3", KELVO_E2E_VENV_PYTHON})
        {
            if (!std::filesystem::exists(python))
            {
                continue;
            }
            SCOPED_TRACE(python);
            const ProcessResult result =
                RunProcess({python, KELVO_E2E_PYODBC_READ_SCRIPT, m_server.ConnectionKeys(GetParam() ? ";UseNativeQuery=1" : ";UseNativeQuery=0"),
                            "select repeat('\xF0\x9F\x98\x80', 2000)"},
                           m_config.Variables());
            EXPECT_EQ("columns 1\nrow " + std::string(cell) + "\nrows 1\n", result.m_output);
        }
    }
#endif

    INSTANTIATE_TEST_SUITE_P(Roads, QuarventisWidePiecesTest, ::testing::Values(false, true),
                             [](const ::testing::TestParamInfo<bool>& in_info) {
                                 return in_info.param ? std::string("NativeQuery") : std::string("Engine");
                             });
}
#endif
