/*
 * Builds NATIVE query escapes through the statement builder and checks both ends of the result:
 * the text and parameter names the test engine received, and the parameters and columns of the
 * native relation in the tree. The fixture gives the engine a list of types and a result set with
 * columns r1 and r2, and the last test takes that result set away to get a refusal. The engine
 * keeps what it was last sent, so the tests read it after each build.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "AEBuilderTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    // Build returns a pointer into the tree owned by the caller's statement, so a test must keep
    // that statement alive while it reads the relation.
    class NativeQueryBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        void SetUp() override
        {
            // The source names its day-to-second interval in its own way.
            Engine({
                {{16, std::u16string(u"INTEGER")}, {15, std::int16_t{SQL_INTEGER}}},
                {{16, std::u16string(u"VARCHAR")}, {15, std::int16_t{SQL_VARCHAR}}},
                {{16, std::u16string(u"DAYSECS")}, {15, std::int16_t{SQL_INTERVAL_DAY_TO_SECOND}}},
                {{16, std::u16string(u"YEARS")}, {15, std::int16_t{SQL_INTERVAL_YEAR}}},
            });
            // Its columns are what an empty COLUMNS () list falls back to; declared columns take
            // their place.
            Engine().m_nativeResultSet = Kelvo::Support::SharedPtr<KelvoTest::TestNativeResultSet>(
                new KelvoTest::TestNativeResultSet({{u"r1", SQL_INTEGER}, {u"r2", SQL_VARCHAR}}));
        }

        /// Builds the text; the native relation it gives, or null with the refusal.
        const AENativeRelationalExpr* Build(const char16_t* in_text, std::unique_ptr<AEStatement>& out_statement, Failure& out_failure)
        {
            out_failure = KelvoTest::BuildStatement(Engine(), in_text, out_statement);
            if (out_failure.m_thrown || !out_statement)
            {
                return nullptr;
            }
            // Gives null without a refusal if the tree holds some other relation, so callers check
            // the pointer as well as the failure.
            return dynamic_cast<const AENativeRelationalExpr*>(out_statement->GetChild(0));
        }
    };

    TEST_F(NativeQueryBuilderTest, TextGoesAsWrittenAndPassedValuesStayBoundParameters)
    {
        // For a refused case only m_error is compared, and the other members stay empty.
        struct Case
        {
            const char16_t* m_text;
            std::string m_nativeText;
            // A value passed without AS has an empty name, so "(1 : VARCHAR AS v, 2)" gives "v"
            // and "".
            std::vector<std::string> m_names;   // one per passed value
            std::vector<std::int16_t> m_types;  // one per passed value
            std::vector<std::string> m_columns; // declared, or the result set's
            const char* m_error;
        };
        // Doubled quotes stand for one quote, so ''?'' in the query arrives as '?' in the native
        // text. In the duplicate-name cases, x and X clash when neither is quoted; a quoted "x"
        // still clashes with x, but a quoted "X" is a different name.
        const Case cases[] = {
            {u"{NATIVE 'SELECT 1' COLUMNS (x INTEGER)}", "SELECT 1", {}, {}, {"x"}, nullptr},
            {u"{NATIVE 'SELECT r1, r2 FROM s' COLUMNS ()}", "SELECT r1, r2 FROM s", {}, {}, {"r1", "r2"}, nullptr},
            // A value that looks like SQL is a bound value like any other; the text keeps its
            // markers and quotes. A marker takes the type the result set gives it (VARCHAR
            // here), a literal its own.
            {u"{NATIVE 'SELECT a FROM s WHERE a = ? AND b = ''?''' PASSING (?, 'x''); DROP TABLE s; --' AS p) "
             u"COLUMNS (a INTEGER, b VARCHAR(5))}",
             "SELECT a FROM s WHERE a = ? AND b = '?'",
             {"", "p"},
             {SQL_VARCHAR, SQL_WCHAR},
             {"a", "b"},
             nullptr},
            {u"{NATIVE 'q' PASSING (1 : VARCHAR AS v, 2) COLUMNS (a INTEGER)}", "q", {"v", ""}, {SQL_VARCHAR, SQL_INTEGER}, {"a"}, nullptr},
            // An INTERVAL type says its kind and precisions itself.
            {u"{NATIVE 'q' PASSING (? : INTERVAL DAY(3) TO SECOND(2) AS d, ? : INTERVAL YEAR) COLUMNS (a INTEGER)}",
             "q",
             {"d", ""},
             {SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_YEAR},
             {"a"},
             nullptr},
            {u"{NATIVE 'q' COLUMNS (x INTEGER, X VARCHAR)}", "", {}, {}, {}, "NonUniqueColRef"},
            {u"{NATIVE 'q' COLUMNS (x INTEGER, \"x\" VARCHAR)}", "", {}, {}, {}, "NonUniqueColRef"},
            {u"{NATIVE 'q' COLUMNS (x INTEGER, \"X\" VARCHAR)}", "q", {}, {}, {"x", "X"}, nullptr},
            {u"{NATIVE 'q' COLUMNS (x NOSUCHTYPE)}", "", {}, {}, {}, "InvalidSqlDataTypeSpecified"},
            {u"{NATIVE 'q' PASSING (1 : NOSUCHTYPE) COLUMNS (x INTEGER)}", "", {}, {}, {}, "InvalidSqlDataTypeSpecified"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            // Cleared so that the text of the previous case cannot satisfy this one.
            Engine().m_lastNativeSql = kelvo_wstring();
            std::unique_ptr<AEStatement> statement;
            Failure failure;
            const AENativeRelationalExpr* native = Build(c.m_text, statement, failure);
            EXPECT_EQ((nullptr == c.m_error) ? "" : c.m_error, failure.m_keyOrText);
            if (nullptr != c.m_error)
            {
                continue;
            }
            ASSERT_NE(nullptr, native);
            EXPECT_EQ(c.m_nativeText, Engine().m_lastNativeSql.GetAsUTF8());
            std::vector<std::string> sentNames;
            for (const kelvo_wstring& name : Engine().m_lastNativeParameterNames)
            {
                sentNames.push_back(name.GetAsUTF8());
            }
            EXPECT_EQ(c.m_names, sentNames);
            // The parameter list is there even when nothing is passed; it then has size 0.
            ASSERT_TRUE(native->HasParamList());
            EXPECT_EQ(c.m_names.size(), native->GetParamList()->GetSize());
            std::vector<std::int16_t> types;
            // The metadata is compared in PASSING order, and a type written after the colon wins
            // over the value's own: 1 : VARCHAR is sent as SQL_VARCHAR.
            for (const Kelvo::Support::SqlTypeMetadata* metadata : native->GetParamMetadata())
            {
                // Stops the test before a null entry is dereferenced.
                ASSERT_NE(nullptr, metadata);
                types.push_back(metadata->GetSqlType());
            }
            EXPECT_EQ(c.m_types, types);
            EXPECT_EQ(c.m_columns, KelvoTest::ColumnNames(*native));
        }
    }

    // The precisions in the query differ from one another, so a value that lands in the wrong
    // field or column shows up.
    TEST_F(NativeQueryBuilderTest, IntervalTypesCarryTheirPrecisions)
    {
        std::unique_ptr<AEStatement> statement;
        Failure failure;
        const AENativeRelationalExpr* native = Build(
            u"{NATIVE 'q' PASSING (? : INTERVAL DAY(3) TO SECOND(2)) COLUMNS (d INTERVAL DAY(4) TO SECOND(5), y INTERVAL YEAR(6))}",
            statement, failure);
        ASSERT_NE(nullptr, native) << failure.m_keyOrText;
        ASSERT_EQ(1u, native->GetParamMetadata().size());
        const Kelvo::Support::SqlTypeMetadata& parameter = *native->GetParamMetadata()[0];
        // DAY(3) TO SECOND(2) splits in two: the leading field's 3 becomes the interval precision,
        // and the 2 for the fraction of a second becomes the ordinary precision.
        EXPECT_EQ(3, parameter.GetIntervalPrecision());
        EXPECT_EQ(2, parameter.GetPrecision());
        ASSERT_EQ(2, native->GetColumnCount());
        const Kelvo::Support::SqlTypeMetadata& days = *native->GetColumn(0)->GetMetadata();
        EXPECT_EQ(SQL_INTERVAL_DAY_TO_SECOND, days.GetSqlType());
        EXPECT_EQ(4, days.GetIntervalPrecision());
        EXPECT_EQ(5, days.GetPrecision());
        const Kelvo::Support::SqlTypeMetadata& years = *native->GetColumn(1)->GetMetadata();
        EXPECT_EQ(SQL_INTERVAL_YEAR, years.GetSqlType());
        // YEAR(6) has no seconds part, so its one number is the interval precision.
        EXPECT_EQ(6, years.GetIntervalPrecision());
    }

    TEST_F(NativeQueryBuilderTest, CaseSensitiveIdentifiersKeepNamesApartByCase)
    {
        // Must be set before the build, which compares the names. The same two columns are refused
        // as NonUniqueColRef under the fixture's default setting.
        SetConnectionProperty(Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(SQL_IC_SENSITIVE));
        std::unique_ptr<AEStatement> statement;
        Failure failure;
        const AENativeRelationalExpr* native = Build(u"{NATIVE 'q' COLUMNS (x INTEGER, X VARCHAR)}", statement, failure);
        ASSERT_NE(nullptr, native) << failure.m_keyOrText;
        EXPECT_EQ((std::vector<std::string>{"x", "X"}), KelvoTest::ColumnNames(*native));
    }

    TEST_F(NativeQueryBuilderTest, AnEngineWithoutNativeQueriesRefusesThem)
    {
        // A null result set makes the engine refuse native queries.
        Engine().m_nativeResultSet = Kelvo::Support::SharedPtr<KelvoTest::TestNativeResultSet>();
        std::unique_ptr<AEStatement> statement;
        Failure failure;
        // The query is well formed, so the refusal comes from the engine and not from the parser
        // or the type lookup.
        EXPECT_EQ(nullptr, Build(u"{NATIVE 'SELECT 1' PASSING (1 AS one) COLUMNS (x INTEGER)}", statement, failure));
        EXPECT_EQ("FuncNotSupported", failure.m_keyOrText);
        // The text reached the engine before it refused.
        EXPECT_EQ("SELECT 1", Engine().m_lastNativeSql.GetAsUTF8());
    }
}
