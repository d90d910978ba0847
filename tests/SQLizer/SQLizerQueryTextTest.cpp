#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizerTestSupport.h"
#include "../SmallStack.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;

    class SQLizerQueryTextTest : public KelvoTest::SQLizerFixture
    {
    protected:
        struct Case
        {
            const char16_t* m_query;
            const char* m_text;
        };

        void ExpectTexts(const std::initializer_list<Case>& in_cases)
        {
            for (const Case& c : in_cases)
            {
                SCOPED_TRACE(kelvo_wstring(c.m_query).GetAsUTF8());
                ASSERT_TRUE(Prepare(c.m_query));
                std::string text;
                const KelvoTest::Failure failure = Generate(text);
                EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText << " " << (failure.m_parameters.empty() ? "" : failure.m_parameters[0]);
                EXPECT_EQ(c.m_text, text);
            }
        }
    };

    // The texts follow the operations' own spacing: several end in a space, so doubled
    // spaces are part of the text.
    TEST_F(SQLizerQueryTextTest, QueryBlocksJoinsSetOperationsAndSubqueries)
    {
        ExpectTexts({
            {u"SELECT a FROM t",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" )"},
            {u"SELECT a, b FROM t WHERE a = 1",
             R"(SELECT "C_74"."a", "C_74"."b"  FROM "t"  AS "C_74" WHERE ("C_74"."a" = 1)  )"},
            {u"SELECT DISTINCT a FROM t",
             R"(SELECT DISTINCT "C_74"."a"  FROM "t"  AS "C_74"  )"},
            {u"SELECT TOP 2 a FROM t",
             R"(SELECT TOP 2 "C_74"."a"  FROM "t"  AS "C_74"  )"},
            {u"SELECT DISTINCT TOP 2 a FROM t ORDER BY a",
             R"(SELECT DISTINCT TOP 2 "C_74"."a"  FROM "t"  AS "C_74"   ORDER BY "C_74"."a" ASC  )"},
            {u"SELECT a AS x FROM t ORDER BY x DESC",
             R"(SELECT "C_74"."a" AS "C_78"  FROM "t"  AS "C_74"  ORDER BY "C_78" DESC )"},
            {u"SELECT a + 1 AS x, COUNT(*) FROM t GROUP BY a + 1 HAVING COUNT(*) > 1",
             R"(SELECT ("C_74"."a" + 1) AS "C_78", COUNT(*) AS "C_455850525f31"  FROM "t"  AS "C_74" GROUP BY ("C_74"."a" + 1)  HAVING (COUNT(*) > 1)  )"},
            // CASE forms over group keys and aggregates, the tested value in HAVING too.
            {u"SELECT a, COALESCE(a, 0) FROM t GROUP BY a",
             R"(SELECT "C_74"."a", COALESCE("C_74"."a", 0) AS "C_455850525f31"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"  )"},
            {u"SELECT COUNT(*) FROM t HAVING COALESCE(COUNT(*), -1) > 0",
             R"(SELECT COUNT(*) AS "C_455850525f31"  FROM "t"  AS "C_74"  HAVING (COALESCE(COUNT(*), -1) > 0)  )"},
            {u"SELECT a FROM t GROUP BY a HAVING CASE WHEN a IS NULL THEN 0 ELSE a END > 1",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"  HAVING (CASE WHEN ("C_74"."a" IS NULL ) THEN 0 ELSE "C_74"."a" END > 1)  )"},
            {u"SELECT a FROM t JOIN u ON a = c",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" INNER JOIN "u"  AS "C_75" ON ("C_74"."a" = "C_75"."c")  )"},
            {u"SELECT a FROM t LEFT OUTER JOIN u ON a = c",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" LEFT OUTER JOIN "u"  AS "C_75" ON ("C_74"."a" = "C_75"."c")  )"},
            {u"SELECT a FROM t, u WHERE a = c",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" CROSS JOIN "u"  AS "C_75"  WHERE ("C_74"."a" = "C_75"."c")  )"},
            {u"SELECT a FROM t UNION ALL SELECT c FROM u",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74"  UNION ALL SELECT "C_75"."c"  FROM "u"  AS "C_75"  )"},
            {u"SELECT a FROM t EXCEPT SELECT c FROM u",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74"  EXCEPT SELECT "C_75"."c"  FROM "u"  AS "C_75"  )"},
            {u"SELECT a FROM t INTERSECT SELECT c FROM u",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74"  INTERSECT SELECT "C_75"."c"  FROM "u"  AS "C_75"  )"},
            {u"SELECT x FROM (SELECT a AS x FROM t) s",
             R"(SELECT "C_78"  FROM (SELECT "C_74"."a" AS "C_78"  FROM "t"  AS "C_74" )  AS "C_73" )"},
            {u"SELECT a FROM t WHERE a IN (SELECT c FROM u)",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE "C_74"."a" IN (SELECT "C_75"."c"  FROM "u"  AS "C_75" )  )"},
            {u"SELECT a FROM t WHERE EXISTS (SELECT c FROM u WHERE c = a)",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE EXISTS (SELECT "C_75"."c"  FROM "u"  AS "C_75" WHERE ("C_75"."c" = "C_74"."a")  )  )"},
            {u"SELECT a FROM t WHERE a > ALL (SELECT c FROM u)",
             R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" WHERE ("C_74"."a" > ALL (SELECT "C_75"."c"  FROM "u"  AS "C_75" ))  )"},
            {u"SELECT a, (SELECT MAX(c) FROM u) FROM t",
             R"(SELECT "C_74"."a", (SELECT MAX(ALL "C_75"."c") AS "C_455850525f31"  FROM "u"  AS "C_75"  )  AS "EXPR_1_0"  FROM "t"  AS "C_74" )"},
            {u"SELECT 1",
             R"(SELECT 1 AS "C_455850525f31"   )"},
        });
    }

    TEST_F(SQLizerQueryTextTest, DataChangingStatements)
    {
        ExpectTexts({
            // Without WHERE the statement arrives with the condition TRUE, written as no WHERE.
            {u"DELETE FROM t",
             R"(DELETE FROM "t")"},
            {u"DELETE FROM t WHERE a = 1 AND b IN (SELECT c FROM u)",
             R"(DELETE FROM "t" WHERE (("a" = 1) AND "b" IN (SELECT "C_75"."c"  FROM "u"  AS "C_75" )))"},
            {u"UPDATE t SET a = 1, b = b + 1",
             R"(UPDATE "t"  SET "a" = 1, "b" = ("b" + 1))"},
            // The target's columns are unqualified, except inside a subquery, where an
            // unqualified name could bind to the subquery's own table.
            {u"UPDATE t SET a = (SELECT MAX(c) FROM u WHERE c < b) WHERE b IS NOT NULL",
             R"(UPDATE "t"  SET "a" = (SELECT MAX(ALL "C_75"."c") AS "C_455850525f31"  FROM "u"  AS "C_75" WHERE ("C_75"."c" < "t"."b")   )  WHERE ("b" IS NOT NULL ))"},
        });
    }

    // A VALUES row is a query of its own wherever it stands: without its keyword the server
    // reads "(1, 2)" as no statement at all.
    TEST_F(SQLizerQueryTextTest, ValuesRowsKeepTheirKeyword)
    {
        ExpectTexts({
            {u"VALUES (1, 2)", "VALUES (1, 2)"},
            {u"VALUES (1, 2), (3, 4)", "VALUES (1, 2) UNION ALL VALUES (3, 4) "},
            {u"SELECT a FROM t UNION ALL VALUES (5)", R"(SELECT "C_74"."a"  FROM "t"  AS "C_74"  UNION ALL VALUES (5) )"},
        });
        // A derived table of rows keeps the keyword inside its parentheses.
        ASSERT_TRUE(Prepare(u"SELECT n FROM (VALUES (1)) v (n)"));
        std::string text;
        ASSERT_FALSE(Generate(text).m_thrown);
        EXPECT_NE(std::string::npos, text.find(" FROM (VALUES (1)) ")) << text;
    }

    TEST_F(SQLizerQueryTextTest, CreateTableAsSelectPutsTheNameBeforeTheQuery)
    {
        // A source that creates tables; the engine is made again to read the property. The
        // query stands at the statement's own level, where tables keep their names.
        SetConnectionProperty(
            Kelvo::DSI::DSI_CONN_CREATE_TABLE, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(0x1 | 0x1000));
        m_engine.reset();
        SetUp();
        ExpectTexts({
            {u"CREATE TABLE n AS SELECT a FROM t WHERE a > 1",
             R"(CREATE TABLE "n" AS SELECT "t"."a"  FROM "t" WHERE ("t"."a" > 1)  )"},
        });
    }

    TEST_F(SQLizerQueryTextTest, GeneratingAgainOrFromACopyGivesTheSameText)
    {
        const char16_t* queries[] = {
            u"SELECT a + 1 AS x, COUNT(*) FROM t GROUP BY a + 1 HAVING COUNT(*) > 1 ORDER BY x",
            u"SELECT a, (SELECT MAX(c) FROM u) FROM t WHERE EXISTS (SELECT c FROM u WHERE c = a)",
            u"SELECT x FROM (SELECT a AS x FROM t UNION SELECT c FROM u) s",
            // The test engine's tables cannot be copied; VALUES rows can.
            u"SELECT n FROM (SELECT n FROM (VALUES (1), (2)) v (n) WHERE n > ?) s ORDER BY n",
        };
        for (const char16_t* query : queries)
        {
            SCOPED_TRACE(kelvo_wstring(query).GetAsUTF8());
            ASSERT_TRUE(Prepare(query));
            std::string first;
            std::string second;
            const KelvoTest::Failure failure = Generate(first);
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText << " " << (failure.m_parameters.empty() ? "" : failure.m_parameters[0]);
            ASSERT_FALSE(Generate(second).m_thrown);
            EXPECT_EQ(first, second);
            if (std::u16string(query).find(u"VALUES") == std::u16string::npos)
            {
                continue;
            }
            std::unique_ptr<Kelvo::SQLEngine::AEStatement> copy(
                static_cast<Kelvo::SQLEngine::AEStatement*>(m_statementTree->Clone()));
            Kelvo::SQLizer::SQLizerBase copyGenerator(
                nullptr, copy.get(), std::make_unique<Kelvo::SQLizer::SQLizerAETreeAnalyzer>(), nullptr, nullptr, "");
            std::string fromCopy;
            ASSERT_FALSE(KelvoTest::CaptureFailure([&] { copyGenerator.Generate(fromCopy); }).m_thrown);
            EXPECT_EQ(first, fromCopy);
        }
    }

    TEST_F(SQLizerQueryTextTest, ChainsOfConnectivesKeepEveryTermInTreeOrder)
    {
        // Chains shorter and longer than the writer's buffer for pending terms, and one chain
        // inside another. An OR chain is left-deep: written in the query's order. An AND
        // chain's terms come in the order the tree builder gives them, so for it each term
        // is asked for once.
        struct Written
        {
            std::vector<int> m_values;
            std::size_t m_ors = 0;
            std::size_t m_ands = 0;
        };
        const auto generate = [&](const std::string& in_condition) {
            Written written;
            EXPECT_TRUE(Prepare(kelvo_wstring(("SELECT a FROM t WHERE " + in_condition).c_str()).GetAsPlatformWString().c_str()));
            std::string text;
            EXPECT_FALSE(Generate(text).m_thrown);
            const std::string term = "(\"C_74\".\"a\" = ";
            for (std::size_t at = text.find(term); std::string::npos != at; at = text.find(term, at + 1))
            {
                written.m_values.push_back(std::stoi(text.substr(at + term.size())));
            }
            for (std::size_t at = text.find(" OR "); std::string::npos != at; at = text.find(" OR ", at + 1))
            {
                ++written.m_ors;
            }
            for (std::size_t at = text.find(" AND "); std::string::npos != at; at = text.find(" AND ", at + 1))
            {
                ++written.m_ands;
            }
            return written;
        };
        const auto chain = [](const char* in_operator, int in_terms, int in_first, std::vector<int>& io_values) {
            std::string condition;
            for (int term = 0; term < in_terms; ++term)
            {
                condition += (0 == term ? "" : std::string(" ") + in_operator + " ") + "a = " + std::to_string(in_first + term);
                io_values.push_back(in_first + term);
            }
            return condition;
        };
        for (const int terms : {2, 15, 16, 17, 18, 40})
        {
            SCOPED_TRACE(terms);
            std::vector<int> values;
            const Written ors = generate(chain("OR", terms, 100, values));
            EXPECT_EQ(values, ors.m_values);
            EXPECT_EQ(static_cast<std::size_t>(terms - 1), ors.m_ors);
            Written ands = generate(chain("AND", terms, 100, values = {}));
            std::sort(ands.m_values.begin(), ands.m_values.end());
            EXPECT_EQ(values, ands.m_values);
            EXPECT_EQ(static_cast<std::size_t>(terms - 1), ands.m_ands);
        }
        // The inner chain is written while the outer one's pending terms fill the buffer.
        std::vector<int> outer;
        std::vector<int> inner;
        const std::string condition = chain("OR", 20, 100, outer) + " OR (" + chain("AND", 20, 500, inner) + ")";
        Written both = generate(condition);
        ASSERT_EQ(40u, both.m_values.size());
        EXPECT_EQ(outer, std::vector<int>(both.m_values.begin(), both.m_values.begin() + 20));
        std::sort(both.m_values.begin() + 20, both.m_values.end());
        EXPECT_EQ(inner, std::vector<int>(both.m_values.begin() + 20, both.m_values.end()));
        EXPECT_EQ(20u, both.m_ors);
        EXPECT_EQ(19u, both.m_ands);
    }

    TEST_F(SQLizerQueryTextTest, LongInListsAndDeepOrChainsFitASmallStack)
    {
        // The statement is parsed, built, walked for its scopes and written on the small
        // stack; an OR or AND chain is a tree as deep as it is long.
        constexpr std::size_t CHAIN_STACK_BYTES = 128 * 1024;
        std::u16string inList = u"SELECT a FROM t WHERE a IN (0";
        std::string inText = "(0";
        for (int value = 1; value < 10000; ++value)
        {
            inList += u", " + kelvo_wstring(std::to_string(value).c_str()).GetAsPlatformWString();
            inText += ", " + std::to_string(value);
        }
        inList += u")";
        inText += ")";
        std::uint32_t terms = 0;
        std::unique_ptr<Kelvo::SQLEngine::PSRootParseNode> deepest = KelvoTest::ParseLongest(
            Engine(),
            [](std::uint32_t in_terms) { return u"SELECT a FROM t WHERE " + KelvoTest::RepeatTerm(u"a = 1", u" OR ", in_terms); },
            terms);
        ASSERT_NE(nullptr, deepest);
        deepest.reset();
        const std::u16string orChain = u"SELECT a FROM t WHERE " + KelvoTest::RepeatTerm(u"a = 1", u" OR ", terms);
        std::uint32_t andTerms = 0;
        ASSERT_NE(nullptr, KelvoTest::ParseLongest(
                               Engine(),
                               [](std::uint32_t in_terms) { return u"SELECT a FROM t WHERE " + KelvoTest::RepeatTerm(u"b = 2", u" AND ", in_terms); },
                               andTerms));
        const std::u16string andChain = u"SELECT a FROM t WHERE " + KelvoTest::RepeatTerm(u"b = 2", u" AND ", andTerms);
        struct Case
        {
            const char* m_name;
            const std::u16string& m_query;
            std::size_t m_occurrences;
            std::string m_part;
        };
        const Case cases[] = {
            {"10000 IN values", inList, 1, inText},
            {"OR chain at the nesting limit", orChain, terms, "(\"C_74\".\"a\" = 1)"},
            {"AND chain at the nesting limit", andChain, andTerms, "(\"C_74\".\"b\" = 2)"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                ASSERT_TRUE(Prepare(c.m_query.c_str()));
                std::string text;
                const KelvoTest::Failure failure = Generate(text);
                ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                std::size_t found = 0;
                for (std::size_t at = text.find(c.m_part); std::string::npos != at; at = text.find(c.m_part, at + 1))
                {
                    ++found;
                }
                EXPECT_EQ(c.m_occurrences, found);
                // Written again on a stack far smaller than one call per term would need
                // (about a third of a kilobyte each): the chain is written in a loop.
                KelvoTest::RunOnStack(CHAIN_STACK_BYTES, [&] {
                    std::string again;
                    ASSERT_FALSE(Generate(again).m_thrown);
                    EXPECT_EQ(text, again);
                });
                m_generator.reset();
                m_statementTree.reset();
            });
        }
    }
    // With every select item named, an item still reads its own table's column (its alias
    // names it for ORDER BY and outer levels only), and a level above a derived join reads
    // the names the derived table exports.
    TEST_F(SQLizerQueryTextTest, NamedSelectItemsReadTheirColumnsNotTheirAliases)
    {
        const struct
        {
            const char16_t* m_query;
            const char* m_text;
        } cases[] = {
            {u"SELECT a FROM t ORDER BY a",
             R"(SELECT "C_74"."a" AS "C_43"  FROM "t"  AS "C_74"  ORDER BY "C_43" ASC )"},
            {u"SELECT DISTINCT a FROM t GROUP BY a",
             R"(SELECT DISTINCT "C_74"."a" AS "C_43"  FROM "t"  AS "C_74" GROUP BY "C_74"."a"   )"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_query).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_query));
            m_generator->GetOptions().Enable(Kelvo::SQLizer::SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
            std::string text;
            ASSERT_FALSE(Generate(text).m_thrown);
            EXPECT_EQ(c.m_text, text);
        }
    }

    // A select list's columns of the level's own tables are written without a visit each:
    // an item of another table, of an enclosing level or of a derived table between them
    // keeps its own form, and the items after it theirs.
    TEST_F(SQLizerQueryTextTest, SelectListsMixingOwnColumnsWithOtherItemsKeepEachItemsForm)
    {
        ExpectTexts({
            {u"SELECT c, a, 1, d, b FROM t, u",
             R"(SELECT "C_75"."c", "C_74"."a", 1 AS "C_455850525f31", "C_75"."d", "C_74"."b"  FROM "t"  AS "C_74" CROSS JOIN "u"  AS "C_75"  )"},
            {u"SELECT b FROM t WHERE EXISTS (SELECT a, c, b AS z FROM u)",
             R"(SELECT "C_74"."b"  FROM "t"  AS "C_74" WHERE EXISTS (SELECT "C_74"."a", "C_75"."c", "C_74"."b" AS "C_7a"  FROM "u"  AS "C_75" )  )"},
            {u"SELECT x, 1, y FROM (SELECT a AS x, b AS y FROM t) s",
             R"(SELECT "C_78", 1 AS "C_455850525f31", "C_79"  FROM (SELECT "C_74"."a" AS "C_78", "C_74"."b" AS "C_79"  FROM "t"  AS "C_74" )  AS "C_73" )"},
            {u"SELECT t.b, s.x, t.a FROM t JOIN (SELECT a AS x FROM t) s ON t.a = s.x",
             R"(SELECT "t_0"."b", "C_78", "t_0"."a"  FROM "t"  AS "t_0" INNER JOIN (SELECT "C_74"."a" AS "C_78"  FROM "t"  AS "C_74" )  AS "C_73" ON ("t_0"."a" = "C_78")  )"},
        });
    }

    // The writer finds a column item at the position after the item it wrote last: items it
    // does not write itself (a literal, a subquery that is a level of its own, an expression)
    // put the next column elsewhere, and the same column may stand twice.
    TEST_F(SQLizerQueryTextTest, SelectItemsFoundAwayFromTheNextPositionKeepTheirForm)
    {
        ExpectTexts({
            {u"SELECT a, 1, 2, b, a FROM t",
             R"(SELECT "C_74"."a", 1 AS "C_455850525f31", 2 AS "C_455850525f32", "C_74"."b", "C_74"."a"  FROM "t"  AS "C_74" )"},
            {u"SELECT a, (SELECT c FROM u), b FROM t",
             R"(SELECT "C_74"."a", (SELECT "C_75"."c"  FROM "u"  AS "C_75" )  AS "C_455850525f31", "C_74"."b"  FROM "t"  AS "C_74" )"},
            {u"SELECT a + 1, b, a AS z, b FROM t ORDER BY b",
             R"(SELECT ("C_74"."a" + 1) AS "C_455850525f31", "C_74"."b", "C_74"."a" AS "C_7a", "C_74"."b"  FROM "t"  AS "C_74"  ORDER BY "C_74"."b" ASC )"},
            {u"SELECT b, a FROM t WHERE EXISTS (SELECT d, c, d, a FROM u)",
             R"(SELECT "C_74"."b", "C_74"."a"  FROM "t"  AS "C_74" WHERE EXISTS (SELECT "C_75"."d", "C_75"."c", "C_75"."d", "C_74"."a"  FROM "u"  AS "C_75" )  )"},
        });
    }
}

namespace
{
    /// Empties the correlation name of every table below the node.
    void ForgetCorrelationNames(Kelvo::SQLEngine::AENode* in_node)
    {
        if (nullptr == in_node)
        {
            return;
        }
        if (Kelvo::SQLEngine::AE_NT_RX_TABLE == in_node->GetNodeType())
        {
            static_cast<Kelvo::SQLEngine::AETable*>(in_node)->SetCorrelationName(Kelvo::Support::kelvo_wstring(u""));
        }
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            ForgetCorrelationNames(in_node->GetChild(i));
        }
    }

    // A table is named after its correlation name when it has one (the builder gives every
    // table one, its own name without an alias), and after its base names when it has none.
    TEST_F(SQLizerQueryTextTest, TablesAreNamedAfterTheirCorrelationNameOrElseTheirBaseNames)
    {
        const struct
        {
            const char16_t* m_query;
            const char* m_asBuilt;
            const char* m_withoutCorrelationNames;
        } cases[] = {
            {u"SELECT a FROM t", R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" )", R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" )"},
            {u"SELECT x.a FROM t x", R"(SELECT "C_78"."a"  FROM "t"  AS "C_78" )", R"(SELECT "C_74"."a"  FROM "t"  AS "C_74" )"},
            {u"SELECT x.a, y.c FROM t x, u y",
             R"(SELECT "C_78"."a", "C_79"."c"  FROM "t"  AS "C_78" CROSS JOIN "u"  AS "C_79"  )",
             R"(SELECT "C_74"."a", "C_75"."c"  FROM "t"  AS "C_74" CROSS JOIN "u"  AS "C_75"  )"},
            // Without correlation names both are named after the base table: the second takes
            // a counted name.
            {u"SELECT t.a, x.b FROM t, t x",
             R"(SELECT "C_74"."a", "C_78"."b"  FROM "t"  AS "C_74" CROSS JOIN "t"  AS "C_78"  )",
             R"(SELECT "C_74"."a", "t_0"."b"  FROM "t"  AS "C_74" CROSS JOIN "t"  AS "t_0"  )"},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_query).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_query));
            std::string text;
            ASSERT_FALSE(Generate(text).m_thrown);
            EXPECT_EQ(c.m_asBuilt, text);
            ASSERT_TRUE(Prepare(c.m_query));
            ForgetCorrelationNames(m_statementTree.get());
            text.clear();
            ASSERT_FALSE(Generate(text).m_thrown);
            EXPECT_EQ(c.m_withoutCorrelationNames, text);
        }
    }
}
