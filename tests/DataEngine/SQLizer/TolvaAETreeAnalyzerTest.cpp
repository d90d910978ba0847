/*
 * Runs the generic SQL generator with the driver's tree analyzer installed and checks mainly the
 * decisions the analyzer leaves behind, not the whole SQL text. PrepareOn stores the Hive version,
 * builds the statement tree and puts a generator over it; GenerateText then runs the generation,
 * and only after that can the scope manager be asked about scopes. Find and SyntheticScopeOf link
 * the two sides, going from a node in the tree to the scope opened for it. The INSERT VALUES test
 * generates nothing, because its checks read only the tree and the settings.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "Support/ErrorException.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "SQLizer/SQLizerTestSupport.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLizer;
    using Kelvo::Tolva::TolvaAETreeAnalyzer;
    using Kelvo::Tolva::TolvaSettings;

    /// The generic generator with the driver's analyzer, on a server of the given Hive version.
    class TolvaAETreeAnalyzerTest : public KelvoTest::SQLizerFixture
    {
    protected:
        /// Builds the statement and a generator over it; the scopes are built by Generate.
        bool PrepareOn(const char16_t* in_text, std::uint16_t in_major, std::uint16_t in_minor)
        {
            // The version is stored before the analyzer is constructed from m_settings, so it
            // holds whether the analyzer reads it then or during generation.
            m_settings.m_hiveMajorVersion = in_major;
            m_settings.m_hiveMinorVersion = in_minor;
            if (!Prepare(in_text))
            {
                // Returning here leaves m_generator as it was, possibly from the previous row of a
                // table test, so callers must stop on false; they do so with ASSERT_TRUE.
                return false;
            }
            // The generator gets a bare pointer and the fixture goes on owning the tree, so each
            // new statement needs a new generator.
            m_generator = std::make_unique<SQLizerBase>(nullptr, m_statementTree.get(),
                                                        std::make_unique<TolvaAETreeAnalyzer>(m_settings), nullptr,
                                                        &m_settings, "");
            return true;
        }

        // A failed generation is recorded with EXPECT and the text so far is still returned,
        // because the ASSERT macros can't be used in a function that returns a value.
        std::string GenerateText()
        {
            std::string text;
            const KelvoTest::Failure failure = Generate(text);
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            return text;
        }

        /// The first node of the kind in the tree, in pre-order.
        AENode* Find(AENodeType in_kind) const
        {
            // An explicit stack replaces recursion. The root is dereferenced without a check, so a
            // statement must have been prepared first.
            std::vector<AENode*> pending{m_statementTree.get()};
            while (!pending.empty())
            {
                AENode* node = pending.back();
                pending.pop_back();
                if (in_kind == node->GetNodeType())
                {
                    return node;
                }
                // Children are pushed from last to first so that the first is popped next: for
                // children A and B, B is pushed, then A, and A is visited first. Counting from the
                // child count down to 1 and using i - 1 lets the unsigned counter stop at 0.
                for (std::uint32_t i = node->GetChildCount(); i > 0; --i)
                {
                    // A child slot may be null; skipping it here is what lets the loop dereference
                    // whatever it pops.
                    if (nullptr != node->GetChild(i - 1))
                    {
                        pending.push_back(node->GetChild(i - 1));
                    }
                }
            }
            return nullptr;
        }

        /// The synthetic scope opened for the node, or null.
        const SQLizerSyntheticQueryScope* SyntheticScopeOf(const AENode* in_node)
        {
            // Null covers two cases: no scope was opened for the node, or the opened one isn't
            // synthetic. The downcast is valid only because IsSynthetic is tested first.
            const SQLizerQueryScope* scope = m_generator->GetScopeManager().GetOpenedScope(in_node);
            return ((nullptr != scope) && scope->IsSynthetic()) ? static_cast<const SQLizerSyntheticQueryScope*>(scope)
                                                                 : nullptr;
        }

        // Declared before m_settings, which keeps pointers to these locks: members are destroyed
        // in reverse order, so the locks outlive the settings.
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    // Hive 1.1 and older have no UNION DISTINCT: SELECT DISTINCT over the union stands in for
    // it. Every parameter set generates again, so the second text must keep the DISTINCT.
    TEST_F(TolvaAETreeAnalyzerTest, AUnionOnHive11KeepsItsDistinctOnEveryGeneration)
    {
        ASSERT_TRUE(PrepareOn(u"SELECT a FROM t UNION SELECT c FROM u", 1, 1));
        const std::string first = GenerateText();
        // The cast comes before the null check, which is fine because static_cast keeps a null
        // pointer null.
        const auto* unionNode = static_cast<const AEUnion*>(Find(AE_NT_RX_UNION));
        ASSERT_NE(nullptr, unionNode);
        const SQLizerSyntheticQueryScope* scope = SyntheticScopeOf(unionNode);
        ASSERT_NE(nullptr, scope);
        EXPECT_TRUE(scope->GetApplyDistinct());
        EXPECT_NE(std::string::npos, first.find("SELECT DISTINCT")) << first;
        // The tree keeps the union as the application wrote it.
        EXPECT_FALSE(unionNode->IsAllOptPresent());
        // The node carries no ALL, yet the answer is true: DISTINCT has moved to the synthetic
        // scope, so the union inside can keep its duplicates. The scope manager is passed because
        // the node alone can't tell this.
        EXPECT_TRUE(TolvaAETreeAnalyzer::IsUnionWrittenWithAll(*unionNode, m_generator->GetScopeManager()));

        // Nothing is prepared in between, so this is the same generator on the same tree.
        const std::string second = GenerateText();
        EXPECT_EQ(first, second);
        // The scope is looked up again because generation builds the scopes; the pointer from the
        // first run must not be relied on.
        scope = SyntheticScopeOf(unionNode);
        ASSERT_NE(nullptr, scope);
        EXPECT_TRUE(scope->GetApplyDistinct());
        EXPECT_TRUE(TolvaAETreeAnalyzer::IsUnionWrittenWithAll(*unionNode, m_generator->GetScopeManager()));
    }

    // The rows sit on both sides of each boundary: plain UNION changes between 1.1 and 1.2, UNION
    // ALL between 0.12 and 0.13.
    TEST_F(TolvaAETreeAnalyzerTest, UnionsGetADerivedTableOnlyWhereTheServerNeedsOne)
    {
        struct Row
        {
            const char16_t* m_text;
            std::uint16_t m_major;
            std::uint16_t m_minor;
            bool m_derived;
            // Can be true only together with m_derived, since the DISTINCT is a property of the
            // synthetic scope.
            bool m_distinct;
        };
        const std::vector<Row> rows = {
            {u"SELECT a FROM t UNION SELECT c FROM u", 1, 1, true, true},
            {u"SELECT a FROM t UNION SELECT c FROM u", 0, 13, true, true},
            {u"SELECT a FROM t UNION SELECT c FROM u", 1, 2, false, false},
            {u"SELECT a FROM t UNION SELECT c FROM u", 2, 0, false, false},
            {u"SELECT a FROM t UNION ALL SELECT c FROM u", 0, 12, true, false},
            {u"SELECT a FROM t UNION ALL SELECT c FROM u", 0, 13, false, false},
            {u"SELECT a FROM t UNION ALL SELECT c FROM u", 1, 1, false, false},
            // Not directly under the query: stays in place on any version.
            {u"SELECT x FROM (SELECT a AS x FROM t UNION ALL SELECT c FROM u) s", 0, 11, false, false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::to_string(row.m_major) + "." + std::to_string(row.m_minor));
            ASSERT_TRUE(PrepareOn(row.m_text, row.m_major, row.m_minor));
            // The text is not needed, but without this call there would be no scopes to inspect.
            GenerateText();
            const auto* unionNode = static_cast<const AEUnion*>(Find(AE_NT_RX_UNION));
            ASSERT_NE(nullptr, unionNode);
            const SQLizerSyntheticQueryScope* scope = SyntheticScopeOf(unionNode);
            EXPECT_EQ(row.m_derived, nullptr != scope);
            EXPECT_EQ(row.m_distinct, (nullptr != scope) && scope->GetApplyDistinct());
            // The union is written with ALL if the application wrote it or if DISTINCT moved
            // outside. Plain UNION gives false || true on 1.1, but false || false on 1.2.
            EXPECT_EQ(unionNode->IsAllOptPresent() || row.m_distinct,
                      TolvaAETreeAnalyzer::IsUnionWrittenWithAll(*unionNode, m_generator->GetScopeManager()));
        }
    }

    // A join that is the left operand of an inner or left outer join stays in place (the
    // server reads the flat chain as the same left-deep tree); a right operand gets a derived
    // table, and so does a left operand holding a restricted join below a right or full outer
    // join, whose condition in the level's WHERE would drop the rows the outer join adds.
    TEST_F(TolvaAETreeAnalyzerTest, AJoinThatIsAnOperandOfAJoinGetsADerivedTableOnlyWhereItCannotStayInPlace)
    {
        struct Row
        {
            const char16_t* m_query;
            /// For every join in pre-order (outermost first): '+' with a derived table, '-' without.
            const char* m_derived;
        };
        // In the fifth row the RIGHT OUTER join is met first and gives '-'; its left operand,
        // restricted by a < c, follows with '+'. In the seventh the middle join takes the derived
        // table for its whole level, so the restricted join inside it stays in place.
        const Row rows[] = {
            {u"SELECT a, v FROM t JOIN u ON a = c JOIN s ON d = 1", "--"},
            {u"SELECT a, v FROM t LEFT OUTER JOIN u ON a = c JOIN s ON d = 1", "--"},
            {u"SELECT a, v FROM t JOIN u ON a < c LEFT OUTER JOIN s ON d = 1", "--"},
            {u"SELECT a, v FROM t JOIN u ON a = c RIGHT OUTER JOIN s ON d = 1", "--"},
            {u"SELECT a, v FROM t JOIN u ON a < c RIGHT OUTER JOIN s ON d = 1", "-+"},
            {u"SELECT a, v FROM t JOIN u ON a < c FULL OUTER JOIN s ON d = 1", "-+"},
            // The restricted join further down the same level counts too.
            {u"SELECT t.a, v FROM t JOIN u ON t.a < c JOIN t t2 ON t2.b = d FULL OUTER JOIN s ON d = 1", "-+-"},
            // Below a right outer join whose own left operand has its derived table, nothing
            // restricted is left in the level.
            {u"SELECT t.a, v FROM t JOIN u ON t.a < c RIGHT OUTER JOIN t t2 ON t2.b = d RIGHT OUTER JOIN s ON d = 1", "--+"},
            {u"SELECT a, v FROM t JOIN (u JOIN s ON c = d) ON a = c", "-+"},
            {u"SELECT t.a, v FROM t JOIN u ON t.a = c JOIN s ON d = 1 JOIN t t2 ON t2.a = t.a JOIN u u2 ON u2.c = t.a", "----"},
        };
        for (const Row& row : rows)
        {
            // Each UTF-16 unit is narrowed to one char, which keeps the text readable only while
            // the queries are plain ASCII.
            SCOPED_TRACE(std::string(row.m_query, row.m_query + std::char_traits<char16_t>::length(row.m_query)));
            ASSERT_TRUE(PrepareOn(row.m_query, 2, 3));
            GenerateText();
            std::string derived;
            // Find stops at the first match, so the walk is repeated here to reach every join. The
            // order must stay pre-order, as the marks in m_derived are listed that way.
            std::vector<const AENode*> pending{m_statementTree.get()};
            while (!pending.empty())
            {
                const AENode* node = pending.back();
                pending.pop_back();
                if (AE_NT_RX_JOIN == node->GetNodeType())
                {
                    derived += (nullptr != SyntheticScopeOf(node)) ? '+' : '-';
                }
                for (std::uint32_t i = node->GetChildCount(); i > 0; --i)
                {
                    if (nullptr != node->GetChild(i - 1))
                    {
                        pending.push_back(node->GetChild(i - 1));
                    }
                }
            }
            // Comparing whole strings also checks the number of joins found.
            EXPECT_EQ(row.m_derived, derived);
        }
    }

    // Equalities joined by AND or OR leave a join unrestricted, while a single other predicate,
    // such as b <> d beside a = c, restricts it. The last row shows that the same a < c has no
    // such effect on a left outer join.
    TEST_F(TolvaAETreeAnalyzerTest, OnlyInnerJoinsWithConditionsBeyondEqualitiesAreRestricted)
    {
        struct Row
        {
            const char16_t* m_text;
            bool m_restricted;
        };
        const std::vector<Row> rows = {
            {u"SELECT a FROM t JOIN u ON a = c", false},
            {u"SELECT a FROM t JOIN u ON a = c AND b = d", false},
            {u"SELECT a FROM t JOIN u ON a = c OR b = d", false},
            {u"SELECT a FROM t JOIN u ON a < c", true},
            {u"SELECT a FROM t JOIN u ON a = c AND b <> d", true},
            {u"SELECT a FROM t JOIN u ON a = c AND b IS NULL", true},
            {u"SELECT a FROM t LEFT OUTER JOIN u ON a < c", false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_text, row.m_text + std::char_traits<char16_t>::length(row.m_text)));
            ASSERT_TRUE(PrepareOn(row.m_text, 2, 0));
            GenerateText();
            const AENode* join = Find(AE_NT_RX_JOIN);
            ASSERT_NE(nullptr, join);
            // The join is passed to the scope as a key, because one scope can hold several joins.
            const SQLizerQueryScope* scope = m_generator->GetScopeManager().GetScope(join);
            ASSERT_NE(nullptr, scope);
            EXPECT_EQ(row.m_restricted, scope->IsRestrictedJoin(join));
        }
    }

    // DISTINCT with GROUP BY in one query level keeps TOP and DISTINCT apart there only.
    TEST_F(TolvaAETreeAnalyzerTest, DistinctWithGroupByMarksItsOwnScope)
    {
        struct Row
        {
            const char16_t* m_text;
            bool m_marked;
        };
        for (const Row& row : std::vector<Row>{{u"SELECT DISTINCT a FROM t GROUP BY a", true},
                                               {u"SELECT DISTINCT a FROM t", false},
                                               {u"SELECT a FROM t GROUP BY a", false}})
        {
            ASSERT_TRUE(PrepareOn(row.m_text, 2, 0));
            GenerateText();
            std::size_t marked = 0;
            // Every scope is visited, so a mark on a wrong or additional scope is noticed too.
            for (const auto& scope : m_generator->GetScopeManager().GetScopes())
            {
                if (scope->IsOptionEnabled(SQLIZER_OPT_NO_DISTINCT_TOP_MERGE))
                {
                    ++marked;
                    EXPECT_TRUE(scope->GetHasDistinct() && scope->GetHasGroupBy());
                }
            }
            EXPECT_EQ(row.m_marked ? 1u : 0u, marked);
        }
    }

    TEST_F(TolvaAETreeAnalyzerTest, InsertWithValuesIsToldFromOtherStatements)
    {
        struct Row
        {
            const char16_t* m_text;
            bool m_isInsertValues;
        };
        for (const Row& row : std::vector<Row>{{u"INSERT INTO t VALUES (1, 2)", true},
                                               {u"INSERT INTO t (b) VALUES (?)", true},
                                               {u"INSERT INTO t SELECT c, d FROM u", false},
                                               {u"SELECT a FROM t", false},
                                               {u"DELETE FROM t WHERE a = 1", false}})
        {
            // No generation is needed here, since the check looks only at the statement tree.
            ASSERT_TRUE(PrepareOn(row.m_text, 2, 0));
            EXPECT_EQ(row.m_isInsertValues, Kelvo::Tolva::IsInsertValuesStatement(m_statementTree.get()));
        }
        // A null tree is valid input and counts as no INSERT VALUES.
        EXPECT_FALSE(Kelvo::Tolva::IsInsertValuesStatement(nullptr));

        // This check reads the server version, which is separate from the Hive version that
        // PrepareOn sets.
        m_settings.m_serverMajorVersion = 1;
        m_settings.m_serverMinorVersion = 2;
        try
        {
            Kelvo::Tolva::CheckInsertValuesSupported(m_settings);
            // Reached only when the call above did not throw.
            ADD_FAILURE() << "a 1.2 server took INSERT VALUES";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("InsertIntoValuesNotSupported", e.GetMessageKeyOrText().GetAsUTF8());
        }
        // The major version is still 1, so this is 1.3, the first version accepted.
        m_settings.m_serverMinorVersion = 3;
        EXPECT_NO_THROW(Kelvo::Tolva::CheckInsertValuesSupported(m_settings));
    }
}
