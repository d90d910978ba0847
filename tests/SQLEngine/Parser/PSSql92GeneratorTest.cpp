#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PSGrammarTestSupport.h"
#include "ParserTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SEInvalidParseTreeException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/Parser/PSSql92Generator.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::AppendDump;

    /// How a call ended: with a text, or with one of the generator's refusals.
    enum class Ending
    {
        TEXT,
        INVALID_ARGUMENT,
        INVALID_OPERATION,
        INVALID_PARSE_TREE,
        NOT_IMPLEMENTED
    };

    const char* EndingName(Ending in_ending)
    {
        switch (in_ending)
        {
            case Ending::TEXT:
                return "text";
            case Ending::INVALID_ARGUMENT:
                return "InvalidArgument";
            case Ending::INVALID_OPERATION:
                return "InvalidOperation";
            case Ending::INVALID_PARSE_TREE:
                return "InvalidParseTree";
            case Ending::NOT_IMPLEMENTED:
                return "not implemented";
        }
        return "?";
    }

    struct Outcome
    {
        Ending m_ending = Ending::TEXT;
        std::string m_text;                    ///< the text, when the call gave one
        std::vector<std::string> m_parameters; ///< the message parameters of a refusal
    };

    std::vector<std::string> ParametersOf(const Kelvo::Support::ErrorException& in_exception)
    {
        std::vector<std::string> parameters;
        for (const kelvo_wstring& parameter : in_exception.GetMessageParameters())
        {
            parameters.push_back(parameter.GetAsUTF8());
        }
        return parameters;
    }

    Outcome Attempt(const std::function<kelvo_wstring()>& in_call)
    {
        Outcome outcome;
        try
        {
            outcome.m_text = in_call().GetAsUTF8();
        }
        catch (const SESqlErrorException& exception)
        {
            outcome.m_ending = Ending::NOT_IMPLEMENTED;
            outcome.m_parameters = ParametersOf(exception);
            EXPECT_EQ("FeatureNotSupported", exception.GetMessageKeyOrText().GetAsUTF8());
        }
        catch (const SEInvalidParseTreeException& exception)
        {
            outcome.m_ending = Ending::INVALID_PARSE_TREE;
            outcome.m_parameters = ParametersOf(exception);
        }
        catch (const SEInvalidArgumentException& exception)
        {
            outcome.m_ending = Ending::INVALID_ARGUMENT;
            outcome.m_parameters = ParametersOf(exception);
        }
        catch (const SEInvalidOperationException& exception)
        {
            outcome.m_ending = Ending::INVALID_OPERATION;
            outcome.m_parameters = ParametersOf(exception);
        }
        return outcome;
    }

    class Sql92GeneratorTest : public KelvoTest::ParserFixture
    {
    public:
        /// The tree of the text; the fixture keeps it for the test's length.
        PSParseNode* Parse(const std::string& in_sql)
        {
            m_roots.push_back(PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(in_sql), false));
            EXPECT_NE(nullptr, m_roots.back()) << in_sql;
            return m_roots.back()->GetRootNode();
        }

        std::string Generate(const std::string& in_sql, bool in_useLimit)
        {
            const std::unique_ptr<PSRootParseNode> root =
                PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(in_sql), false);
            PSSql92Generator generator(in_useLimit);
            generator.SetRootNode(root.get());
            return generator.GenerateSqlStatement().GetAsUTF8();
        }

        std::string Dump(const PSParseNode* in_node)
        {
            std::string dump;
            AppendDump(in_node, 0, dump);
            return dump;
        }

        /// A node the test builds; kept for the test's length.
        template <typename T, typename... Args>
        T* Make(Args&&... in_args)
        {
            auto node = std::make_unique<T>(std::forward<Args>(in_args)...);
            T* raw = node.get();
            m_nodes.push_back(std::move(node));
            return raw;
        }

    private:
        std::vector<std::unique_ptr<PSRootParseNode>> m_roots;
        std::vector<std::unique_ptr<PSParseNode>> m_nodes;
    };

    // Golden texts ------------------------------------------------------------------------

    struct GoldenText
    {
        const char* m_name;
        const char* m_sql;
        const char* m_withTop;   ///< the text with row limits written as TOP
        const char* m_withLimit; ///< the text with row limits written as LIMIT (null: the same)
    };

    const GoldenText GOLDEN_TEXTS[] = {
        {"Identifiers", "SELECT \"x\"\"y\", a, \"select\" FROM \"q\"\"t\" p",
         "SELECT \"x\"\"y\", \"a\", \"select\" FROM \"q\"\"t\" AS \"p\"", nullptr},
        {"CatalogWithoutSchema", "SELECT * FROM c..t", "SELECT * FROM \"c\"..\"t\"", nullptr},
        {"ColumnReferenceLevels", "SELECT c.s.t.a, c..t.a, s.t.a, t.a, a, t.*, * FROM t",
         "SELECT \"c\".\"s\".\"t\".\"a\", \"c\"..\"t\".\"a\", \"s\".\"t\".\"a\", \"t\".\"a\", \"a\", \"t\".*, * FROM "
         "\"t\"",
         nullptr},
        {"ThreeTableFromList", "SELECT * FROM a, s.b, c", "SELECT * FROM \"a\" CROSS JOIN \"s\".\"b\" CROSS JOIN \"c\"",
         nullptr},
        {"QualifiedJoins",
         "SELECT * FROM a JOIN b ON a.x = b.x RIGHT JOIN c ON 1 = 1 FULL JOIN d ON 1 = 1 CROSS JOIN e",
         "SELECT * FROM ((((\"a\" INNER JOIN \"b\" ON \"a\".\"x\" = \"b\".\"x\" ) RIGHT OUTER JOIN \"c\" ON 1 = 1 ) "
         "FULL OUTER JOIN \"d\" ON 1 = 1 ) CROSS JOIN \"e\")",
         nullptr},
        {"OuterJoinEscape", "SELECT * FROM {oj a LEFT OUTER JOIN b ON a.x = b.x LEFT OUTER JOIN c ON b.y = c.y}",
         "SELECT * FROM {OJ (\"a\" LEFT OUTER JOIN \"b\" ON \"a\".\"x\" = \"b\".\"x\" ) LEFT OUTER JOIN \"c\" ON "
         "\"b\".\"y\" = \"c\".\"y\" }",
         nullptr},
        {"DerivedTable", "SELECT x.* FROM (SELECT a FROM t) AS x (c, d)",
         "SELECT \"x\".* FROM (SELECT \"a\" FROM \"t\") AS \"x\"(\"c\", \"d\")", nullptr},
        {"Extract", "SELECT EXTRACT(YEAR FROM d) FROM t", "SELECT EXTRACT (YEAR FROM \"d\") FROM \"t\"", nullptr},
        {"IntervalLiterals",
         "SELECT INTERVAL '1' YEAR, INTERVAL -'1-2' YEAR(3) TO MONTH, {INTERVAL '5' SECOND}, INTERVAL '5' SECOND(3, "
         "4), "
         "INTERVAL '1 2:3:4.5' DAY TO SECOND(3), INTERVAL '1:2' HOUR(4) TO MINUTE FROM t",
         "SELECT INTERVAL '1' YEAR(2), INTERVAL '-1-2' YEAR(3) TO MONTH, INTERVAL '5' SECOND(2, 6), INTERVAL '5' "
         "SECOND(3, 4), INTERVAL '1 2:3:4.5' DAY(2) TO SECOND(3), INTERVAL '1:2' HOUR(4) TO MINUTE FROM \"t\"",
         nullptr},
        {"IntervalTypes",
         "CREATE TABLE t (a INTERVAL SECOND(2, 3), b INTERVAL DAY TO HOUR, c INTERVAL MINUTE(4) TO SECOND(5))",
         "CREATE TABLE \"t\" (\"a\" INTERVAL SECOND(2, 3) , \"b\" INTERVAL DAY(9) TO HOUR , \"c\" INTERVAL MINUTE(4) "
         "TO "
         "SECOND(5) )",
         nullptr},
        {"CastToIntervalTypes",
         "SELECT CAST(a AS INTERVAL HOUR), CAST(a AS INTERVAL DAY(3) TO SECOND(4)), CAST(a AS INTERVAL SECOND(2, 3)), "
         "CONVERT(a, INTERVAL YEAR TO MONTH) FROM t",
         "SELECT CAST(\"a\" AS INTERVAL HOUR(9)), CAST(\"a\" AS INTERVAL DAY(3) TO SECOND(4)), CAST(\"a\" AS INTERVAL "
         "SECOND(2, 3)), CONVERT(\"a\", INTERVAL YEAR(9) TO MONTH) FROM \"t\"",
         nullptr},
        {"CastParametersAndFormat",
         "SELECT CAST(x AS DECIMAL(10, 2)), CAST(x AS VARCHAR(10) FORMAT 'f''x'), CAST(x AS \"My\"\"Type\"(1)), "
         "CAST(x AS LONG VARCHAR) FROM t",
         "SELECT CAST(\"x\" AS DECIMAL(10, 2)), CAST(\"x\" AS VARCHAR(10) FORMAT 'f''x'), CAST(\"x\" AS "
         "\"My\"\"Type\"(1)), CAST(\"x\" AS LONG VARCHAR) FROM \"t\"",
         nullptr},
        {"Convert", "SELECT CONVERT(a, VARCHAR(10)), {fn CONVERT(a, SQL_INTEGER)} FROM t",
         "SELECT CONVERT(\"a\", VARCHAR(10)), CONVERT(\"a\", SQL_INTEGER) FROM \"t\"", nullptr},
        {"CallWithReturnValue", "{? = call c.s.p(?, 'x')}", "{? =  CALL \"c\".\"s\".\"p\" (?, 'x') }", nullptr},
        {"CallLeavingArgumentsOut", "{call c..p(, 2, )}", "{CALL \"c\"..\"p\" (, 2, ) }", nullptr},
        {"CallWithoutArguments", "{call p}", "{CALL \"p\" }", nullptr},
        {"Top", "SELECT DISTINCT TOP 3 a FROM t", "SELECT DISTINCT TOP 3 \"a\" FROM \"t\"",
         "SELECT DISTINCT \"a\" FROM \"t\" LIMIT 3"},
        {"LimitAfterOrderBy", "SELECT a FROM t ORDER BY a LIMIT ?", "SELECT TOP ? \"a\" FROM \"t\" ORDER BY \"a\"",
         "SELECT \"a\" FROM \"t\" ORDER BY \"a\" LIMIT ?"},
        {"LimitWithSkip", "SELECT a FROM t LIMIT 5, 10", "SELECT \"a\" FROM \"t\" LIMIT 5, 10", nullptr},
        {"LimitWithSkipAfterOrderBy", "SELECT a FROM t ORDER BY a DESC LIMIT 5, 10",
         "SELECT \"a\" FROM \"t\" ORDER BY \"a\" DESC LIMIT 5, 10", nullptr},
        {"LimitsInASubquery",
         "SELECT * FROM (SELECT TOP 3 a FROM t ORDER BY a) d WHERE a IN (SELECT b FROM u LIMIT 1, 2)",
         "SELECT * FROM (SELECT TOP 3 \"a\" FROM \"t\" ORDER BY \"a\") AS \"d\" WHERE \"a\" IN (SELECT \"b\" FROM "
         "\"u\" "
         "LIMIT 1, 2)",
         "SELECT * FROM (SELECT \"a\" FROM \"t\" ORDER BY \"a\" LIMIT 3) AS \"d\" WHERE \"a\" IN (SELECT \"b\" FROM "
         "\"u\" "
         "LIMIT 1, 2)"},
        {"CreateTableWithConstraints",
         "CREATE TABLE s.t (a INT NOT NULL, b VARCHAR(10) NULL, c DOUBLE PRECISION, d \"MyType\", PRIMARY KEY (a), "
         "UNIQUE (b, c))",
         "CREATE TABLE \"s\".\"t\" (\"a\" INT NOT NULL , \"b\" VARCHAR(10) NULL , \"c\" DOUBLE PRECISION , \"d\" "
         "MyType , "
         "PRIMARY KEY (\"a\") , UNIQUE (\"b\", \"c\") )",
         nullptr},
        {"CreateTableWithoutConstraints", "CREATE TABLE t (a INT)", "CREATE TABLE \"t\" (\"a\" INT )", nullptr},
        {"Predicates",
         "SELECT a FROM t WHERE x NOT BETWEEN 1 AND 5 AND z NOT IN (1, 2) AND v LIKE 'a%' {escape '!'} AND "
         "u NOT LIKE 'b' AND w IS NOT NULL AND y IS NULL AND (s, r) = (1, 2)",
         "SELECT \"a\" FROM \"t\" WHERE ((((((\"x\" NOT BETWEEN 1 AND 5 AND \"z\" NOT IN (1, 2)) AND \"v\" LIKE 'a%' "
         "ESCAPE '!') AND \"u\" NOT LIKE 'b') AND \"w\" IS NOT NULL) AND \"y\" IS NULL) AND (\"s\", \"r\") = (1, 2))",
         nullptr},
        {"BooleanOperators", "SELECT a FROM t WHERE NOT a = 1 AND b <> 2 OR c >= 3 AND d <= 4 OR e < 5 AND f > 6",
         "SELECT \"a\" FROM \"t\" WHERE ((((NOT \"a\" = 1) AND \"b\" != 2) OR (\"c\" >= 3 AND \"d\" <= 4)) OR "
         "(\"e\" < 5 AND \"f\" > 6))",
         nullptr},
        {"Arithmetic", "SELECT a + b * c - d / e, a || b, -a, 1 - -1, a - (-1) FROM t",
         "SELECT ((\"a\" + (\"b\" * \"c\")) - (\"d\" / \"e\")), \"a\" + \"b\", -\"a\", (1 - -1), (\"a\" - -1) FROM "
         "\"t\"",
         nullptr},
        {"SetFunctions",
         "SELECT COUNT(*), COUNT(DISTINCT a), AVG(a), MAX(ALL a), MIN(a), STDDEV(a), STDDEV_POP(a), SUM(a), VAR(a), "
         "VAR_POP(a) FROM t",
         "SELECT COUNT(* ), COUNT(DISTINCT \"a\"), AVG(\"a\"), MAX(ALL \"a\"), MIN(\"a\"), STDDEV(\"a\"), "
         "STDDEV_POP(\"a\"), SUM(\"a\"), VAR(\"a\"), VAR_POP(\"a\") FROM \"t\"",
         nullptr},
        {"CaseForms",
         "SELECT CASE a WHEN 1 THEN 'x' WHEN 2 THEN 'y' ELSE 'z' END, CASE WHEN a = 1 THEN b END, IF(a = 1, b, c), "
         "NULLIF(a, b), COALESCE(a, b, c) FROM t",
         "SELECT CASE \"a\" WHEN 1 THEN 'x' WHEN 2 THEN 'y' ELSE 'z' END, CASE WHEN \"a\" = 1 THEN \"b\" END, CASE "
         "WHEN "
         "\"a\" = 1 THEN \"b\" ELSE \"c\" END, NULLIF(\"a\", \"b\"), COALESCE(\"a\", \"b\", \"c\") FROM \"t\"",
         nullptr},
        {"Subqueries",
         "SELECT (SELECT 1), a * (SELECT 2) FROM t WHERE a > ALL (SELECT b FROM u) AND a = ANY (SELECT c FROM v) AND "
         "EXISTS (SELECT 1) AND a IN (SELECT b FROM u ORDER BY b)",
         "SELECT (SELECT 1), (\"a\" * (SELECT 2)) FROM \"t\" WHERE (((\"a\" > ALL (SELECT \"b\" FROM \"u\") AND \"a\" "
         "= "
         "ANY (SELECT \"c\" FROM \"v\")) AND EXISTS (SELECT 1)) AND \"a\" IN (SELECT \"b\" FROM \"u\" ORDER BY \"b\"))",
         nullptr},
        {"SetOperations",
         "SELECT a FROM t UNION ALL SELECT b FROM u EXCEPT SELECT c FROM v INTERSECT ALL SELECT d FROM w",
         "((SELECT \"a\" FROM \"t\") UNION ALL (SELECT \"b\" FROM \"u\")) EXCEPT (SELECT \"c\" FROM \"v\") INTERSECT "
         "ALL "
         "(SELECT \"d\" FROM \"w\")",
         nullptr},
        {"UnionWithOrderBy", "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1",
         "((SELECT \"a\" FROM \"t\") UNION (SELECT \"b\" FROM \"u\")) ORDER BY 1", nullptr},
        {"WithSearchAndCycle",
         "WITH RECURSIVE c (n) AS (SELECT 1) SEARCH BREADTH FIRST BY n SET o CYCLE n SET f TO 1 DEFAULT 0 USING p "
         "SELECT n FROM c",
         "WITH RECURSIVE \"c\"(\"n\") AS (SELECT 1) SEARCH BREADTH FIRST BY \"n\" SET \"o\" CYCLE \"n\" SET \"f\" TO 1 "
         "DEFAULT 0 USING \"p\" (SELECT \"n\" FROM \"c\")",
         nullptr},
        {"WithOrderBy", "WITH c AS (SELECT 1), d AS (SELECT 2) SELECT * FROM c ORDER BY 1",
         "WITH \"c\" AS (SELECT 1), \"d\" AS (SELECT 2) (SELECT * FROM \"c\" ORDER BY 1)", nullptr},
        {"DateTimeEscapes",
         "SELECT {d '2020-01-02'}, {t '10:00:00'}, {ts '2020-01-02 10:00:00'}, DATE '2020-01-02' FROM t",
         "SELECT DATE '2020-01-02', TIME '10:00:00', TIMESTAMP '2020-01-02 10:00:00', DATE '2020-01-02' FROM \"t\"",
         nullptr},
        {"HexAndGuidLiterals", "SELECT 0x0F, a + 0XaB, {guid '12345678-1234-1234-1234-123456789012'} FROM t",
         "SELECT 0x0F, (\"a\" + 0XaB), {guid '12345678-1234-1234-1234-123456789012'} FROM \"t\"", nullptr},
        // The server's binary literal is the same literal: X'0F' reads as 0x0F.
        {"ServerBinaryLiterals", "SELECT X'0F', x'', a = X'aB01' FROM t", "SELECT 0x0F, 0x, \"a\" = 0xaB01 FROM \"t\"", nullptr},
        {"OtherLiterals", "SELECT 1, 1.5, 1E3, 'it''s', '', NULL, ?, USER FROM t",
         "SELECT 1, 1.5, 1E3, 'it''s', '', NULL, ?, USER FROM \"t\"", nullptr},
        {"ScalarFunctions",
         "SELECT f(), {fn UCASE(a)}, h(DISTINCT a), CURRENT_DATE, POSITION('a' IN s), TIMESTAMPADD(SQL_TSI_DAY, 1, d) "
         "FROM t",
         "SELECT f(), UCASE(\"a\"), h(DISTINCT \"a\"), CURRENT_DATE(), LOCATE('a', \"s\"), TIMESTAMPADD(SQL_TSI_DAY, "
         "1, "
         "\"d\") FROM \"t\"",
         nullptr},
        // TRUE and FALSE are literals written in lower case (a quoted "true" is a name); a
        // value stands alone as a condition, and a condition in parentheses as a value.
        {"TruthValues", "SELECT TRUE, False, \"true\", NOT b, a = (1 = 1), (a > 1) + 0 FROM t WHERE b AND NOT c OR (d) GROUP BY b HAVING b",
         "SELECT true, false, \"true\", (NOT \"b\"), \"a\" = (1 = 1), ((\"a\" > 1) + 0) FROM \"t\" WHERE ((\"b\" AND (NOT \"c\")) OR \"d\") GROUP BY \"b\" HAVING \"b\"", nullptr},
        {"Clauses",
         "SELECT ALL a, COUNT(*) AS n FROM t WHERE a > 1 GROUP BY a, b HAVING COUNT(*) > 2 ORDER BY a DESC, 2",
         "SELECT ALL \"a\", COUNT(* ) AS \"n\" FROM \"t\" WHERE \"a\" > 1 GROUP BY \"a\", \"b\" HAVING COUNT(* ) > 2 "
         "ORDER BY \"a\" DESC, 2",
         nullptr},
    };

    class Sql92GoldenText : public Sql92GeneratorTest, public ::testing::WithParamInterface<GoldenText>
    {
    };

    TEST_P(Sql92GoldenText, IsWrittenExactly)
    {
        const GoldenText& row = GetParam();
        EXPECT_EQ(row.m_withTop, Generate(row.m_sql, false)) << row.m_sql;
        EXPECT_EQ((nullptr == row.m_withLimit) ? row.m_withTop : row.m_withLimit, Generate(row.m_sql, true))
            << row.m_sql;
    }

    INSTANTIATE_TEST_SUITE_P(
        Constructs,
        Sql92GoldenText,
        ::testing::ValuesIn(GOLDEN_TEXTS),
        [](const ::testing::TestParamInfo<GoldenText>& in_info)
        {
            return std::string(in_info.param.m_name);
        });

    TEST_F(Sql92GeneratorTest, TheOptionalPartsOfALimitAndAJoinAreLeftOutWhenAbsent)
    {
        // No statement the grammar accepts builds a percent limit or a qualified join
        // without its condition; the tree is changed to have them.
        PSParseNode* select = Parse("SELECT TOP 10 a FROM t JOIN u ON 1 = 1");
        PSParseNode* limit = select->GetChild(1);
        limit->SetChild(1, Make<PSFlagParseNode>(PS_NT_TOP_PERCENT_OPT, PS_FLAG_NOT));
        PSParseNode* join = select->GetChild(3)->GetChild(0);
        join->SetChild(2, Make<PSNullParseNode>());

        PSSql92Generator withTop(false);
        EXPECT_EQ(
            "SELECT TOP 10 PERCENT \"a\" FROM (\"t\" INNER JOIN \"u\")",
            withTop.GenerateSqlStatement(select).GetAsUTF8());
        // LIMIT has no percent form.
        PSSql92Generator withLimit(true);
        EXPECT_EQ(
            "SELECT \"a\" FROM (\"t\" INNER JOIN \"u\") LIMIT 10", withLimit.GenerateSqlStatement(select).GetAsUTF8());
    }

    TEST_F(Sql92GeneratorTest, AnIntervalTypeKeepsBothPrecisionsWhereverItStands)
    {
        // The node's own text of INTERVAL SECOND leaves the leading precision out; the
        // generator writes both, so the type reads back the same.
        PSParseNode* select = Parse("SELECT CAST(a AS INT) FROM t");
        PSParseNode* call = select->GetChild(2)->GetChild(0)->GetChild(0);
        call->GetChild(0)->GetChild(1)->SetChild(
            1, Make<PSIntervalDataTypeParseNode>(PS_INTERVAL_SECOND, std::uint32_t{4}, std::uint32_t{5}));
        PSSql92Generator generator(false);
        EXPECT_EQ("CAST(\"a\" AS INTERVAL SECOND(4, 5))", generator.GenerateSqlFragment(call).GetAsUTF8());
        EXPECT_EQ(
            "INTERVAL HOUR(3) TO SECOND(2)",
            generator.GenerateIntervalDataType(Make<PSIntervalDataTypeParseNode>(PS_INTERVAL_HOUR_TO_SECOND, 3U, 2U))
                .GetAsUTF8());
        EXPECT_EQ(
            "INTERVAL YEAR(7)",
            generator.GenerateIntervalDataType(Make<PSIntervalDataTypeParseNode>(PS_INTERVAL_YEAR, 7U, 6U))
                .GetAsUTF8());
    }

    TEST_F(Sql92GeneratorTest, ARequiredPartOfADefinitionLeftOutIsAnAssertion)
    {
        PSParseNode* create = Parse("CREATE TABLE t (a INT)");
        PSParseNode* column = create->GetChild(1)->GetChild(0);
        column->SetChild(0, Make<PSNullParseNode>());
        PSSql92Generator generator(false);
        try
        {
            generator.GenerateSqlStatement(create);
            ADD_FAILURE() << "no assertion";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(std::string::npos, std::string(error.what()).find("PS_IS_NOT_NULL_TYPE(child0)")) << error.what();
        }
        EXPECT_EQ(
            "CREATE TABLE \"u\" (\"b\" INT )",
            generator.GenerateSqlStatement(Parse("CREATE TABLE u (b INT)")).GetAsUTF8());
    }

    TEST_F(Sql92GeneratorTest, TheArgumentLessStatementWritesTheRootGiven)
    {
        const std::unique_ptr<PSRootParseNode> first =
            PSParser::Parse(m_connection.get(), kelvo_wstring(u"SELECT a FROM t"), false);
        const std::unique_ptr<PSRootParseNode> second =
            PSParser::Parse(m_connection.get(), kelvo_wstring(u"{call p}"), false);
        PSSql92Generator generator(false);
        generator.SetRootNode(first.get());
        EXPECT_EQ("SELECT \"a\" FROM \"t\"", generator.GenerateSqlStatement().GetAsUTF8());
        generator.SetRootNode(second.get());
        EXPECT_EQ("{CALL \"p\" }", generator.GenerateSqlStatement().GetAsUTF8());
        EXPECT_THROW(generator.SetRootNode(nullptr), std::runtime_error);
        EXPECT_EQ("{CALL \"p\" }", generator.GenerateSqlStatement().GetAsUTF8());
    }

    // Round trip over the grammar's corpus -----------------------------------------------

    /// What happens to a statement written and read back.
    enum class Trip
    {
        SAME_TREE,   ///< the text parses to the tree it came from
        OTHER_TREE,  ///< the text parses, to another tree
        UNREADABLE,  ///< the grammar refuses the text
        REFUSED_ARG, ///< the generator has no text for a construct of it (InvalidArgument)
        REFUSED_OPR, ///< the generator does not write the statement kind (InvalidOperation)
        NOT_IMPL     ///< a statement kind the generator does not write (SE_ERR_OPT_FEAT_NOT_IMPL)
    };

    struct TripCase
    {
        const char* m_name;
        Trip m_trip;
        const char* m_why;
    };

    /// Every corpus statement not listed here comes back as the same tree.
    const TripCase CORPUS_EXCEPTIONS[] = {
        // Texts kept as they are, though they read back differently.
        {"DerivedTable", Trip::OTHER_TREE, "a FROM list is written as CROSS JOINs"},
        {"Arith", Trip::OTHER_TREE, "concatenation is written with +"},
        {"Case", Trip::OTHER_TREE, "IF is written as a searched CASE"},
        {"OuterJoinEscape", Trip::UNREADABLE, "an outer-join escape in a FROM list becomes a CROSS JOIN operand"},
        // Constructs without an SQL-92 text.
        {"Pivot", Trip::REFUSED_ARG, "PIVOT"},
        {"PivotBareNames", Trip::REFUSED_ARG, "PIVOT"},
        {"Unpivot", Trip::REFUSED_ARG, "UNPIVOT"},
        {"UnpivotSingle", Trip::REFUSED_ARG, "UNPIVOT"},
        {"Literals", Trip::REFUSED_ARG, "a named parameter"},
        {"VendorPredicate", Trip::REFUSED_ARG, "a vendor predicate list"},
        {"NativeValue", Trip::REFUSED_ARG, "a native value escape"},
        {"KeywordPassingName", Trip::REFUSED_ARG, "a native value escape"},
        {"NativeInFrom", Trip::REFUSED_ARG, "a native query escape"},
        {"Values", Trip::REFUSED_OPR, "a table value constructor"},
        {"NativeQuery", Trip::REFUSED_OPR, "a native query escape"},
        {"NativeQuotes", Trip::REFUSED_OPR, "a native query escape"},
        // Statements that are not queries.
        {"ValuesDefault", Trip::NOT_IMPL, "INSERT"},
        {"CreateIndex", Trip::NOT_IMPL, "CREATE INDEX"},
        {"CreateView", Trip::NOT_IMPL, "CREATE VIEW"},
        {"CreateViewJoinedTable", Trip::NOT_IMPL, "CREATE VIEW"},
        {"CreateTableAsSelect", Trip::NOT_IMPL, "CREATE TABLE AS SELECT"},
        {"DropTable", Trip::NOT_IMPL, "DROP TABLE"},
        {"DropView", Trip::NOT_IMPL, "DROP VIEW"},
        {"DropIndex", Trip::NOT_IMPL, "DROP INDEX"},
        {"AlterTable", Trip::NOT_IMPL, "ALTER TABLE"},
        {"AlterTableNoColumnWord", Trip::NOT_IMPL, "ALTER TABLE"},
        {"Delete", Trip::NOT_IMPL, "DELETE"},
        {"InsertDefaultValues", Trip::NOT_IMPL, "INSERT"},
        {"InsertValues", Trip::NOT_IMPL, "INSERT"},
        {"BareDefaultRow", Trip::NOT_IMPL, "INSERT"},
        {"InsertColumnsSelect", Trip::NOT_IMPL, "INSERT"},
        {"Update", Trip::NOT_IMPL, "UPDATE"},
        {"Upsert", Trip::NOT_IMPL, "UPSERT"},
        {"Merge", Trip::NOT_IMPL, "MERGE"},
        {"MergeAlias", Trip::NOT_IMPL, "MERGE"},
        {"SetCatalog", Trip::NOT_IMPL, "SET CATALOG"},
        {"SetSchema", Trip::NOT_IMPL, "SET SCHEMA"},
        {"SetSchemaSigned", Trip::NOT_IMPL, "SET SCHEMA"},
        {"Grant", Trip::NOT_IMPL, "GRANT"},
        {"GrantAll", Trip::NOT_IMPL, "GRANT"},
        {"Revoke", Trip::NOT_IMPL, "REVOKE"},
    };

    /// Statements beyond the corpus for the texts kept though they do not read back the same,
    /// with the spelling that shows in the text.
    struct ExtraTrip
    {
        const char* m_name;
        const char* m_sql;
        Trip m_trip;
        const char* m_spelling;
    };

    const ExtraTrip EXTRA_TRIPS[] = {
        // EXCEPT and INTERSECT are written without parentheses: a right-nested operation
        // reads back left-nested.
        {"ExceptWithoutParentheses", "SELECT a FROM t EXCEPT (SELECT b FROM u EXCEPT SELECT c FROM v)",
         Trip::OTHER_TREE,
         "(SELECT \"a\" FROM \"t\") EXCEPT (SELECT \"b\" FROM \"u\") EXCEPT (SELECT \"c\" FROM \"v\")"},
        {"IntersectWithoutParentheses", "SELECT a FROM t INTERSECT (SELECT b FROM u INTERSECT ALL SELECT c FROM v)",
         Trip::OTHER_TREE, "(SELECT \"a\" FROM \"t\") INTERSECT (SELECT \"b\" FROM \"u\") INTERSECT ALL"},
        {"ConcatenationAsPlus", "SELECT a || b FROM t", Trip::OTHER_TREE, "\"a\" + \"b\""},
        // "--" starts a comment.
        {"UnaryMinusWithoutBlank", "SELECT -(-a) FROM t", Trip::UNREADABLE, "SELECT --\"a\" FROM"},
        // This grammar reads "!=" as it reads "<>".
        {"NotEqualsAsBang", "SELECT a FROM t WHERE a <> 1", Trip::SAME_TREE, "\"a\" != 1"},
        {"ThreeTableFromList", "SELECT * FROM a, b, c", Trip::OTHER_TREE, "\"a\" CROSS JOIN \"b\" CROSS JOIN \"c\""},
        {"IfAsCase", "SELECT IF(a = 1, 2, 3) FROM t", Trip::OTHER_TREE, "CASE WHEN \"a\" = 1 THEN 2 ELSE 3 END"},
        // A condition standing as a value keeps its parentheses; a value as a condition and
        // the truth literals read back alike.
        {"TruthValues", "SELECT a = (1 = 1), (a > 1) + 0, FALSE FROM t WHERE b AND NOT TRUE", Trip::SAME_TREE,
         "\"a\" = (1 = 1), ((\"a\" > 1) + 0), false FROM \"t\" WHERE (\"b\" AND (NOT true))"},
        // Texts that read back the same, though spelled differently.
        {"HexAndGuid", "SELECT a + 0x0F, {guid '12345678-1234-1234-1234-123456789012'} FROM t", Trip::SAME_TREE,
         "{guid '12345678-1234-1234-1234-123456789012'}"},
        {"SortedSubqueries",
         "SELECT * FROM (SELECT a FROM t ORDER BY a LIMIT 3, 4) d WHERE a IN (SELECT b FROM u ORDER BY b)",
         Trip::SAME_TREE, "ORDER BY \"a\" LIMIT 3, 4)"},
        {"WithInASubquery", "SELECT (WITH c AS (SELECT 1 x) SELECT x FROM c ORDER BY 1) FROM t", Trip::SAME_TREE,
         "(WITH \"c\" AS (SELECT 1 AS \"x\") (SELECT \"x\" FROM \"c\" ORDER BY 1))"},
        {"CastToIntervals", "SELECT CAST(a AS INTERVAL DAY TO SECOND), CONVERT(a, INTERVAL SECOND(3, 4)) FROM t",
         Trip::SAME_TREE, "CONVERT(\"a\", INTERVAL SECOND(3, 4))"},
        {"NestedOuterJoinEscape", "SELECT * FROM {oj a LEFT OUTER JOIN b ON 1 = 1 LEFT OUTER JOIN c ON 2 = 2}",
         Trip::SAME_TREE, "{OJ (\"a\" LEFT OUTER JOIN \"b\" ON 1 = 1 ) LEFT OUTER JOIN \"c\" ON 2 = 2 }"},
    };

    class Sql92RoundTrip : public Sql92GeneratorTest
    {
    protected:
        /// What becomes of the statement written with the option, and the text.
        Trip WriteAndRead(const std::string& in_sql, bool in_useLimit, std::string& out_text)
        {
            PSParseNode* tree = Parse(in_sql);
            PSSql92Generator generator(in_useLimit);
            const Outcome written = Attempt(
                [&]
                {
                    return generator.GenerateSqlStatement(tree);
                });
            out_text = written.m_text;
            switch (written.m_ending)
            {
                case Ending::TEXT:
                    break;
                case Ending::INVALID_ARGUMENT:
                    return Trip::REFUSED_ARG;
                case Ending::INVALID_OPERATION:
                    return Trip::REFUSED_OPR;
                case Ending::NOT_IMPLEMENTED:
                    return Trip::NOT_IMPL;
                case Ending::INVALID_PARSE_TREE:
                    ADD_FAILURE() << "the grammar's tree is refused: " << in_sql;
                    return Trip::REFUSED_ARG;
            }
            std::unique_ptr<PSRootParseNode> again;
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure(
                [&]
                {
                    again = PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(out_text), false);
                });
            if (failure.m_thrown || !again)
            {
                return Trip::UNREADABLE;
            }
            if (Dump(tree) != Dump(again->GetRootNode()))
            {
                return Trip::OTHER_TREE;
            }
            // The same tree writes the same text again.
            PSSql92Generator rewriter(in_useLimit);
            EXPECT_EQ(out_text, rewriter.GenerateSqlStatement(again->GetRootNode()).GetAsUTF8());
            return Trip::SAME_TREE;
        }
    };

    TEST_F(Sql92RoundTrip, TheCorpusReadsBackAsTheSameTreeButForTheListedStatements)
    {
        std::map<std::string, const TripCase*> exceptions;
        for (const TripCase& row : CORPUS_EXCEPTIONS)
        {
            exceptions[row.m_name] = &row;
        }
        std::size_t sameTree = 0;
        for (const KelvoTest::GoldenCase& statement : KelvoTest::GOLDEN_CASES)
        {
            const auto found = exceptions.find(statement.m_name);
            const Trip expected = (exceptions.end() == found) ? Trip::SAME_TREE : found->second->m_trip;
            for (const bool useLimit : {false, true})
            {
                std::string text;
                EXPECT_EQ(static_cast<int>(expected), static_cast<int>(WriteAndRead(statement.m_sql, useLimit, text)))
                    << statement.m_name << (useLimit ? " (LIMIT)" : " (TOP)") << ": " << statement.m_sql
                    << "\n  wrote: " << text;
            }
            sameTree += (Trip::SAME_TREE == expected) ? 1 : 0;
            exceptions.erase(statement.m_name);
        }
        EXPECT_TRUE(exceptions.empty()) << "listed but not in the corpus: " << exceptions.begin()->first;
        // Most of the corpus comes back whole.
        EXPECT_GE(sameTree, 35U);
    }

    class Sql92ExtraTrip : public Sql92RoundTrip, public ::testing::WithParamInterface<ExtraTrip>
    {
    };

    TEST_P(Sql92ExtraTrip, KeepsItsSpelling)
    {
        const ExtraTrip& row = GetParam();
        for (const bool useLimit : {false, true})
        {
            std::string text;
            EXPECT_EQ(static_cast<int>(row.m_trip), static_cast<int>(WriteAndRead(row.m_sql, useLimit, text)))
                << row.m_sql << "\n  wrote: " << text;
            EXPECT_NE(std::string::npos, text.find(row.m_spelling)) << text;
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        Listed,
        Sql92ExtraTrip,
        ::testing::ValuesIn(EXTRA_TRIPS),
        [](const ::testing::TestParamInfo<ExtraTrip>& in_info)
        {
            return std::string(in_info.param.m_name);
        });

    // Fragments ---------------------------------------------------------------------------

    TEST_F(Sql92GeneratorTest, AFragmentIsWrittenAsItReadsInsideItsParentButASortedSelectStandsAlone)
    {
        PSParseNode* select = Parse("SELECT a FROM t WHERE a IN (SELECT b FROM u ORDER BY b) AND EXISTS (SELECT 1)");
        PSParseNode* conjunction = select->GetChild(4)->GetChild(0);
        PSParseNode* in = conjunction->GetChild(0);
        PSParseNode* sorted = in->GetChild(2);
        PSParseNode* exists = conjunction->GetChild(1);
        ASSERT_EQ(PS_NT_SORTED_SELECT_STATEMENT, sorted->GetNonTerminalType());

        PSSql92Generator generator(false);
        // Subqueries inside a predicate bring their parentheses.
        EXPECT_EQ("\"a\" IN (SELECT \"b\" FROM \"u\" ORDER BY \"b\")", generator.GenerateSqlFragment(in).GetAsUTF8());
        EXPECT_EQ("EXISTS (SELECT 1)", generator.GenerateSqlFragment(exists).GetAsUTF8());
        // A sorted select, and a select, on their own are written without them.
        EXPECT_EQ("SELECT \"b\" FROM \"u\" ORDER BY \"b\"", generator.GenerateSqlFragment(sorted).GetAsUTF8());
        EXPECT_EQ("SELECT 1", generator.GenerateSqlFragment(exists->GetChild(0)).GetAsUTF8());
        // A clause has no text of its own; a flag has its word.
        const auto clause = [&]
        {
            return generator.GenerateSqlFragment(select->GetChild(4));
        };
        EXPECT_EQ(Ending::INVALID_ARGUMENT, Attempt(clause).m_ending);
        PSParseNode* ordering =
            Parse("SELECT a FROM t ORDER BY a DESC")->GetChild(1)->GetChild(0)->GetChild(0)->GetChild(1);
        EXPECT_EQ("DESC", generator.GenerateSqlFragment(ordering).GetAsUTF8());
    }

    TEST_F(Sql92GeneratorTest, PivotInValuesAreWrittenAsExpressions)
    {
        PSParseNode* select = Parse(
            "SELECT * FROM t PIVOT (SUM(x) FOR c IN (a + 1 AS p, CAST(b AS INTERVAL DAY TO SECOND), 0x0F || 'a''b', "
            "{guid '12345678-1234-1234-1234-123456789012'}, (SELECT 1), {fn UCASE(c)}, -d))");
        const PSParseNode* pivotColumns = select->GetChild(3)->GetChild(0)->GetChild(2);
        const std::vector<std::string> expected = {
            "(\"a\" + 1)", "CAST(\"b\" AS INTERVAL DAY(9) TO SECOND(9))", "0x0F + 'a''b'",
            "{guid '12345678-1234-1234-1234-123456789012'}",
            // A select is a statement: on its own it is written without parentheses.
            "SELECT 1", "UCASE(\"c\")", "-\"d\""};
        ASSERT_EQ(expected.size(), pivotColumns->GetChildCount());
        for (std::uint32_t i = 0; i < pivotColumns->GetChildCount(); ++i)
        {
            // Each value sits in a value list of its own.
            const PSParseNode* value = pivotColumns->GetChild(i)->GetChild(0)->GetChild(0);
            PSSql92Generator generator(false);
            EXPECT_EQ(expected[i], generator.GenerateSqlFragment(value).GetAsUTF8());
        }
    }

    // A derived generator ---------------------------------------------------------------

    /// Writes inequality the other way; nothing else.
    class AngleInequalityGenerator : public PSSql92Generator
    {
    public:
        AngleInequalityGenerator() : PSSql92Generator(false)
        {
        }

        kelvo_wstring GenerateNotEqualsOp(const PSParseNode* in_node) override
        {
            return ProcessBinary(in_node, kelvo_wstring(u"<>"));
        }
    };

    TEST_F(Sql92GeneratorTest, ADerivedGeneratorChangesOnlyTheConstructItOverrides)
    {
        PSParseNode* select = Parse(
            "SELECT CASE WHEN a <> 1 THEN 2 END FROM t WHERE a <> 1 AND b IN (SELECT c FROM u WHERE c <> 'x') AND "
            "d = 3");
        PSSql92Generator base(false);
        AngleInequalityGenerator derived;
        std::string expected = base.GenerateSqlStatement(select).GetAsUTF8();
        std::size_t replaced = 0;
        for (std::size_t at = expected.find("!="); std::string::npos != at; at = expected.find("!=", at))
        {
            expected.replace(at, 2, "<>");
            ++replaced;
        }
        // Reached through the select list, the WHERE clause and a subquery alike.
        EXPECT_EQ(3U, replaced);
        EXPECT_EQ(expected, derived.GenerateSqlStatement(select).GetAsUTF8());
        EXPECT_EQ(
            "\"a\" <> 1",
            derived.GenerateSqlFragment(select->GetChild(4)->GetChild(0)->GetChild(0)->GetChild(0)).GetAsUTF8());
    }

    // Failures ----------------------------------------------------------------------------

    struct FailureCase
    {
        const char* m_name;
        /// Makes the failing call with the generator, on nodes the fixture makes.
        std::function<kelvo_wstring(Sql92GeneratorTest&, PSSql92Generator&)> m_call;
        Ending m_ending;
        const char* m_where; ///< the parameter that names the source unit, or the operation
    };

    class Sql92Failures : public Sql92GeneratorTest, public ::testing::WithParamInterface<FailureCase>
    {
    };

    const FailureCase FAILURE_CASES[] = {
        {"NullPointerToAFragment",
         [](Sql92GeneratorTest&, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateSqlFragment(nullptr);
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"NullPointerToAConstruct",
         [](Sql92GeneratorTest&, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateWhereClause(nullptr);
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"NullNodeWrittenWithoutCondition",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* select = io_test.Parse("SELECT a FROM t WHERE a = 1");
             select->GetChild(4)->GetChild(0)->SetChild(1, io_test.Make<PSNullParseNode>());
             return in_generator.GenerateSqlStatement(select);
         },
         Ending::INVALID_OPERATION, "VisitNullParseNode"},
        {"WrongKind",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateWhereClause(io_test.Parse("SELECT 1"));
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"LeafWithoutKind",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateSqlFragment(io_test.Make<PSIdentifierParseNode>(kelvo_wstring(u"a"), false));
         },
         Ending::INVALID_OPERATION, "GetNonTerminalType"},
        {"StatementWithoutRoot",
         [](Sql92GeneratorTest&, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateSqlStatement();
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"ClauseAsStatement",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateSqlStatement(io_test.Parse("SELECT a FROM t WHERE a = 1")->GetChild(4));
         },
         Ending::INVALID_OPERATION, "GenerateSqlStatement"},
        {"ClauseAsFragment",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateSqlFragment(io_test.Parse("SELECT a FROM t WHERE a = 1")->GetChild(4));
         },
         Ending::INVALID_ARGUMENT, "PSParseTreeSqlVisitor"},
        {"InsertStatement",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateSqlFragment(io_test.Parse("INSERT INTO t VALUES (1)"));
         },
         Ending::NOT_IMPLEMENTED, nullptr},
        {"CastWithoutTargetType",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* select = io_test.Parse("SELECT CAST(a AS INT) FROM t");
             PSParseNode* call = select->GetChild(2)->GetChild(0)->GetChild(0);
             call->GetChild(0)->GetChild(1)->TakeChild(1);
             return in_generator.GenerateSqlFragment(call);
         },
         Ending::INVALID_PARSE_TREE, "PSSql92Generator"},
        {"CastToALiteralType",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* select = io_test.Parse("SELECT CAST(a AS INT) FROM t");
             PSParseNode* call = select->GetChild(2)->GetChild(0)->GetChild(0);
             call->GetChild(0)->GetChild(1)->SetChild(
                 1, io_test.Make<PSLiteralParseNode>(kelvo_wstring(u"1"), PS_LITERAL_USINT));
             return in_generator.GenerateSqlFragment(call);
         },
         Ending::INVALID_PARSE_TREE, "PSSql92Generator"},
        {"BetweenWithoutRange",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* select = io_test.Parse("SELECT a FROM t WHERE a BETWEEN 1 AND 2");
             PSParseNode* between = select->GetChild(4)->GetChild(0);
             between->SetChild(2, between->GetChild(0));
             return in_generator.GenerateSqlFragment(between);
         },
         Ending::INVALID_PARSE_TREE, "PSSql92Generator"},
        {"SortSpecificationWithOneChild",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* sort = io_test.Make<PSNonTerminalParseNode>(PS_NT_SORT_SPECIFICATION);
             sort->AddChild(io_test.Make<PSLiteralParseNode>(kelvo_wstring(u"1"), PS_LITERAL_USINT));
             return in_generator.GenerateSqlFragment(sort);
         },
         Ending::INVALID_PARSE_TREE, "PSSql92Generator"},
        {"BinaryOperationWithOneOperand",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* sum = io_test.Make<PSNonTerminalParseNode>(PS_NT_BINARY_PLUS_SIGN);
             sum->AddChild(io_test.Make<PSLiteralParseNode>(kelvo_wstring(u"1"), PS_LITERAL_USINT));
             return in_generator.GenerateSqlFragment(sum);
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"ListOfAnotherKind",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateParameterList(io_test.Parse("SELECT a FROM t WHERE a = 1")->GetChild(4));
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"QualifiedNameOfALiteral",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* select = io_test.Parse("SELECT * FROM t");
             PSParseNode* name = select->GetChild(3)->GetChild(0)->GetChild(0);
             name->SetChild(1, io_test.Make<PSLiteralParseNode>(kelvo_wstring(u"'t'"), PS_LITERAL_CHARSTR));
             return in_generator.GenerateSqlStatement(select);
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"DateLiteralOutsideItsEscape",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             PSParseNode* select = io_test.Parse("SELECT {d '2020-01-02'}");
             PSParseNode* column = select->GetChild(2)->GetChild(0);
             column->SetChild(0, column->GetChild(0)->GetChild(0));
             return in_generator.GenerateSqlStatement(select);
         },
         Ending::INVALID_ARGUMENT, "PSParseTreeSqlVisitor"},
        {"CharacterLiteralWithoutQuotes",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateCharacterLiteral(
                 io_test.Make<PSLiteralParseNode>(kelvo_wstring(u"'"), PS_LITERAL_CHARSTR));
         },
         Ending::INVALID_ARGUMENT, "PSSql92Generator"},
        {"IntervalLiteralOfAnotherType",
         [](Sql92GeneratorTest& io_test, PSSql92Generator& in_generator)
         {
             return in_generator.GenerateIntervalLiteral(io_test.Make<PSIntervalLiteralParseNode>(
                 PS_LITERAL_DECIMAL, kelvo_wstring(u"1"), std::uint8_t{2}, std::uint8_t{6}));
         },
         Ending::INVALID_OPERATION, "GenerateIntervalLiteral"},
    };

    TEST_P(Sql92Failures, AreRefusedAndLeaveTheGeneratorUsable)
    {
        const FailureCase& row = GetParam();
        PSSql92Generator generator(false);
        const Outcome outcome = Attempt(
            [&]
            {
                return row.m_call(*this, generator);
            });
        EXPECT_EQ(EndingName(row.m_ending), std::string(EndingName(outcome.m_ending))) << outcome.m_text;
        if (nullptr != row.m_where)
        {
            // The unit is named by a constant, never by the build's path of the file.
            ASSERT_FALSE(outcome.m_parameters.empty());
            EXPECT_EQ(row.m_where, outcome.m_parameters[0]);
            for (const std::string& parameter : outcome.m_parameters)
            {
                EXPECT_EQ(std::string::npos, parameter.find('/')) << parameter;
            }
        }
        EXPECT_EQ("SELECT (1 + 2) FROM \"t\"", generator.GenerateSqlFragment(Parse("SELECT 1 + 2 FROM t")).GetAsUTF8());
    }

    INSTANTIATE_TEST_SUITE_P(
        Rows,
        Sql92Failures,
        ::testing::ValuesIn(FAILURE_CASES),
        [](const ::testing::TestParamInfo<FailureCase>& in_info)
        {
            return std::string(in_info.param.m_name);
        });

    // Depth -------------------------------------------------------------------------------

    // The generator takes about a third of a kilobyte of stack per tree level in an optimised
    // build; the address sanitizer's red zones take several times that.
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t GENERATOR_STACK_BYTES = 4 * 1024 * 1024;
#else
    constexpr std::size_t GENERATOR_STACK_BYTES = 1024 * 1024;
#endif

    TEST_F(Sql92GeneratorTest, ATreeAtTheNestingLimitIsWrittenOnAOneMegabyteStack)
    {
        // SELECT, select list and derived column, then one plus sign per further term.
        const std::size_t terms = PS_MAX_PARSE_TREE_DEPTH - 3;
        std::string sql = "SELECT 1";
        for (std::size_t i = 1; i < terms; ++i)
        {
            sql += " + 1";
        }
        const std::unique_ptr<PSRootParseNode> root =
            PSParser::Parse(m_connection.get(), kelvo_wstring::CreateFromUTF8(sql), false);
        ASSERT_NE(nullptr, root);
        std::string text;
        KelvoTest::RunWithStack(
            GENERATOR_STACK_BYTES,
            [&]
            {
                PSSql92Generator generator(false);
                text = generator.GenerateSqlFragment(root->GetRootNode()).GetAsUTF8();
            });
        EXPECT_EQ("SELECT " + std::string(terms - 1, '(') + "1", text.substr(0, 7 + terms));
        EXPECT_EQ(terms - 1, static_cast<std::size_t>(std::count(text.begin(), text.end(), ')')));
    }
}
