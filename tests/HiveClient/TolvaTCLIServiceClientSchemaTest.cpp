// Result columns before execution: the LIMIT 0 probe and its untranslated retry, the
// caller's columns, and the fast prepare that skips executing a statement to learn them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaExecuteTestSupport.h"

using namespace KelvoTest;

namespace
{
    // A regular expression, so the star and the parentheses of the SQL text are escaped, while the
    // .* between them takes in the wrapped statement.
    constexpr const char* SCHEMA_PROBE_PATTERN = "SELECT \\* FROM \\(.*\\) LIMIT_ZERO LIMIT 0";

    /// The probe answers a column named after the derived table and no rows.
    ServiceScenario SchemaProbeAnswer()
    {
        ServiceScenario scenario;
        scenario.m_pattern = SCHEMA_PROBE_PATTERN;
        // The two prefixes differ in case, and the tests expect plain "a" and "b": the derived
        // table's name has to be cut off without regard to case.
        scenario.m_columns = {{"LIMIT_ZERO.a", tcli::TTypeId::INT_TYPE}, {"limit_zero.b", tcli::TTypeId::STRING_TYPE}};
        return scenario;
    }

    struct SchemaFixture : public ExecuteFixture
    {
        SchemaFixture()
        {
            // A server new enough for the probe's derived table.
            m_settings.m_hiveMajorVersion = 0;
            m_settings.m_hiveMinorVersion = 14;
        }

        std::vector<std::string> Names(const Kelvo::DSI::DSIResultSetColumns* in_columns) const
        {
            std::vector<std::string> names;
            // A null list gives no names, so a missing schema shows up as a failed comparison and
            // not as a crash.
            for (std::uint16_t i = 0; (nullptr != in_columns) && (i < in_columns->GetColumnCount()); ++i)
            {
                names.push_back(in_columns->GetColumn(i)->GetName().GetAsUTF8());
            }
            return names;
        }
    };

    TEST(TolvaTCLIServiceClientSchema, TheProbeLearnsTheColumnsWithoutRunningTheStatement)
    {
        SchemaFixture fixture;
        fixture.m_server.AddScenario(SchemaProbeAnswer());
        // The statement itself answers with id and name, the probe with a and b, so the names
        // alone tell which of the two the columns came from.
        fixture.m_server.AddScenario(SessionThreeRows("SELECT 1"));
        auto context = fixture.Context("SELECT 1");
        Kelvo::DSI::DSIResultSetColumns* const columns = fixture.Client().GetResultSetSchema(*context);
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), fixture.Names(columns));
        EXPECT_EQ(1u, fixture.Sent("SELECT * FROM (SELECT 1) LIMIT_ZERO LIMIT 0"));
        EXPECT_EQ(0u, fixture.Sent("SELECT 1"));
        // The probe is a statement of its own on the session; the context must still count as not
        // executed, or a later Execute would have nothing left to do.
        EXPECT_FALSE(context->m_isExecuted);
        // Asked again: the columns are kept, nothing is sent.
        EXPECT_EQ(columns, fixture.Client().GetResultSetSchema(*context));
        EXPECT_EQ(1u, fixture.Sent("SELECT * FROM (SELECT 1) LIMIT_ZERO LIMIT 0"));

        // Executing the statement later replaces them with the executed result's columns.
        fixture.Client().Execute(*context);
        // The list is asked for anew, since the pointer taken before Execute belongs to the list
        // that was replaced.
        EXPECT_EQ((std::vector<std::string>{"id", "name"}), fixture.Names(fixture.Client().GetResultSetSchema(*context)));
    }

    // A "--" comment runs to the end of its line. A closing parenthesis on that line would become
    // part of the comment and leave the derived table open, so a line break has to come before it.
    TEST(TolvaTCLIServiceClientSchema, AStatementEndingInALineCommentIsProbedWithoutExecuting)
    {
        SchemaFixture fixture;
        ServiceScenario answer = SchemaProbeAnswer();
        // Only a probe whose parenthesis stands on its own line parses on a real server.
        answer.m_pattern = "SELECT \\* FROM \\(SELECT 1 -- one\n\\) LIMIT_ZERO LIMIT 0";
        fixture.m_server.AddScenario(answer);
        fixture.m_server.AddScenario(SessionThreeRows("SELECT 1 -- one"));
        auto context = fixture.Context("SELECT 1 -- one");
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), fixture.Names(fixture.Client().GetResultSetSchema(*context)));
        EXPECT_EQ(1u, fixture.Sent("SELECT * FROM (SELECT 1 -- one\n) LIMIT_ZERO LIMIT 0"));
        // Had the probe failed, the statement would have been run to learn its columns; the count
        // of zero shows that this fallback was not needed.
        EXPECT_EQ(0u, fixture.Sent("SELECT 1 -- one"));
        EXPECT_FALSE(context->m_isExecuted);
    }

    TEST(TolvaTCLIServiceClientSchema, AFailedProbeIsRetriedWithTheUntranslatedText)
    {
        SchemaFixture fixture;
        // The server refuses the probe of the translated text and answers the one of the
        // text as the application wrote it.
        fixture.m_server.AddScenario(SessionRefusing("SELECT \\* FROM \\(SELECT upper.*"));
        // This pattern fits the probe of the translated text as well. The refusing scenario is
        // therefore added ahead of it, and just the probe of the untranslated text is left for
        // this one to answer.
        fixture.m_server.AddScenario(SchemaProbeAnswer());
        // The ODBC escape form of the same call. The context keeps it beside the translated text
        // so that the second probe has something different to try.
        const std::string untranslated = "SELECT {fn UCASE('x')}";
        auto retried = fixture.Context("SELECT upper('x')", false, &untranslated);
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), fixture.Names(fixture.Client().GetResultSetSchema(*retried)));
        EXPECT_EQ(1u, fixture.Sent("SELECT * FROM (SELECT upper('x')) LIMIT_ZERO LIMIT 0"));
        EXPECT_EQ(1u, fixture.Sent("SELECT * FROM (SELECT {fn UCASE('x')}) LIMIT_ZERO LIMIT 0"));
        EXPECT_FALSE(retried->m_isExecuted);
    }

    // Without a usable probe, fast prepare decides. With it on, the SELECT, WITH and UPDATE rows
    // are not run and the list stays empty, while SHOW is run in either mode. With it off, a
    // refused probe leads to running the statement.
    TEST(TolvaTCLIServiceClientSchema, WhenTheProbeCannotTellTheStatementRunsOrTheListStaysEmpty)
    {
        struct Row
        {
            const char* m_name;
            std::string m_text;
            bool m_isFastPrepare;
            // True where a probe is expected to be sent, which the server then refuses; false
            // where none may be sent at all. The final check counts the probes by it.
            bool m_isProbeRefused;
            bool m_isExecuted;
        };
        const Row rows[] = {
            {"probe refused, no fast prepare", "SELECT 1", false, true, true},
            {"fast prepare, select after blanks", "\n  SeLeCt 1", true, true, false},
            {"fast prepare, with", "WITH a AS (SELECT 1) SELECT * FROM a", true, false, false},
            {"fast prepare, show", "SHOW TABLES", true, false, true},
            {"fast prepare, update", "UPDATE t SET a = 1", true, false, false},
            {"no fast prepare, show", "SHOW TABLES", false, false, true},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            SchemaFixture fixture;
            fixture.m_settings.m_isFastSQLPrepare = row.m_isFastPrepare;
            // Refuses the probe in each row that sends one, so the columns can come from nothing
            // but running the statement.
            fixture.m_server.AddScenario(SessionRefusing(SCHEMA_PROBE_PATTERN));
            fixture.m_server.AddScenario(SessionThreeRows("\\s*(select|with|show).*"));
            fixture.m_server.AddScenario(SessionAccepting("UPDATE .*"));
            auto context = fixture.Context(row.m_text);
            Kelvo::DSI::DSIResultSetColumns* const columns = fixture.Client().GetResultSetSchema(*context);
            // An unknown schema is an empty list and not a null pointer, so a caller can ask for
            // its count without a check.
            ASSERT_NE(nullptr, columns);
            EXPECT_EQ(row.m_isExecuted, context->m_isExecuted);
            EXPECT_EQ(row.m_isExecuted ? 1u : 0u, fixture.Sent(row.m_text));
            // The two columns are id and name of the executed result; a statement left unexecuted
            // has none to report.
            EXPECT_EQ(row.m_isExecuted ? 2 : 0, columns->GetColumnCount());
            const std::size_t probes = fixture.Sent("SELECT * FROM (" + row.m_text + ") LIMIT_ZERO LIMIT 0");
            EXPECT_EQ(row.m_isProbeRefused ? 1u : 0u, probes);
        }
    }

    TEST(TolvaTCLIServiceClientSchema, TheProbeIsNotSentWhereItMustNotBe)
    {
        struct Row
        {
            const char* m_name;
            // A plain function pointer, which lambdas without captures convert to. Their auto&
            // parameters take their types from this signature.
            void (*m_set)(SchemaFixture&, Kelvo::Tolva::TolvaHS2AutoQueryExecutionContext&);
        };
        const Row rows[] = {
            {"DisableLimitZero", [](SchemaFixture& f, auto&) { f.m_settings.m_disableLimitZero = true; }},
            {"server below Hive 0.14", [](SchemaFixture& f, auto&) { f.m_settings.m_hiveMinorVersion = 13; }},
            {"native parameters", [](SchemaFixture& f, auto&) { f.m_settings.m_isNativeParameterizedQueryEffective = true; }},
            {"the creator forbids it", [](SchemaFixture&, auto& c) { c.m_isLimitZeroProbeDisabled = true; }},
            // Its text holds bare markers: neither a probe nor an execution may carry them,
            // even where nothing else tells the columns.
            {"run once per parameter set",
             [](SchemaFixture& f, auto& c) {
                 f.m_settings.m_isFastSQLPrepare = false;
                 c.m_isLimitZeroProbeDisabled = true;
                 c.m_isParameterized = true;
             }},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            SchemaFixture fixture;
            // With fast prepare on, an unprobed SELECT is not run either, so the expected outcome
            // is an empty list and no statement sent. The last row turns it off again to show that
            // its context is still not run.
            fixture.m_settings.m_isFastSQLPrepare = true;
            // The probe would succeed if it were sent and bring two columns, so the empty list
            // below also shows that it was not.
            fixture.m_server.AddScenario(SchemaProbeAnswer());
            auto context = fixture.Context("SELECT 1");
            // Applied between making the context and asking for its columns, because some rows
            // change the context itself.
            row.m_set(fixture, *context);
            Kelvo::DSI::DSIResultSetColumns* const columns = fixture.Client().GetResultSetSchema(*context);
            ASSERT_NE(nullptr, columns);
            EXPECT_EQ(0, columns->GetColumnCount());
            EXPECT_EQ(0u, fixture.Sent("SELECT * FROM (SELECT 1) LIMIT_ZERO LIMIT 0"));
            EXPECT_EQ(0u, fixture.Sent("SELECT 1"));
        }
    }

    // A result list passed in by the caller is the next source once the probe is switched off. It
    // must be returned as it is, with nothing sent to the server.
    TEST(TolvaTCLIServiceClientSchema, TheCallersColumnsServeWhenTheProbeIsOff)
    {
        SchemaFixture fixture;
        fixture.m_server.AddScenario(SchemaProbeAnswer());
        auto probed = fixture.Context("SELECT 1");
        // The list belongs to the probed context, which has to stay alive while the second context
        // refers to it.
        Kelvo::DSI::DSIResultSetColumns* const known = fixture.Client().GetResultSetSchema(*probed);
        fixture.m_settings.m_disableLimitZero = true;
        // The probe above has been sent already, so the count is taken here and compared with the
        // one at the end.
        const std::size_t sent = fixture.Statements().size();

        Kelvo::Tolva::TolvaResultColumnsHolder holder;
        holder.m_callerColumns = known;
        auto context = fixture.Client().CreateQueryExecutionContext("SELECT 2", fixture.m_cancel, false, nullptr, &holder, nullptr);
        EXPECT_EQ(known, fixture.Client().GetResultSetSchema(*context));
        EXPECT_EQ(sent, fixture.Statements().size());
    }
}
