#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "SQLizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLizer;
    using Kelvo::Support::kelvo_wstring;

    class QueryScopeTest : public KelvoTest::SQLizerFixture
    {
    };

    /// The flags of a scope as letters: T top, D distinct, O order by, G group by, H having,
    /// W where, S select list.
    std::string Flags(const SQLizerQueryScope& in_scope)
    {
        std::string flags;
        flags += in_scope.GetHasTop() ? "T" : "";
        flags += in_scope.GetHasDistinct() ? "D" : "";
        flags += in_scope.GetHasOrderBy() ? "O" : "";
        flags += in_scope.GetHasGroupBy() ? "G" : "";
        flags += in_scope.GetHasHaving() ? "H" : "";
        flags += in_scope.GetHasWhere() ? "W" : "";
        flags += in_scope.GetHasSelectList() ? "S" : "";
        return flags;
    }

    TEST_F(QueryScopeTest, EveryQueryLevelIsOneScopeWithItsRelationsItemsAndClauses)
    {
        struct Case
        {
            const char16_t* m_text;
            // Per scope in creation order: relations/select items/flags.
            std::vector<std::string> m_scopes;
        };
        const Case cases[] = {
            {u"SELECT a FROM t", {"0/0/", "1/1/S"}},
            {u"SELECT a, b FROM t WHERE a = 1", {"0/0/", "1/2/WS"}},
            {u"SELECT a FROM (SELECT b AS a FROM t) s", {"0/0/", "1/1/S", "1/1/S"}},
            {u"SELECT a FROM t, u WHERE a = c", {"0/0/", "2/1/WS"}},
            {u"SELECT a FROM t JOIN u ON a = c", {"0/0/", "2/1/S"}},
            {u"SELECT a, COUNT(*) FROM t GROUP BY a HAVING COUNT(*) > 1", {"0/0/", "1/2/GHS"}},
            {u"SELECT DISTINCT a FROM t ORDER BY a", {"0/0/", "1/1/DOS"}},
            {u"SELECT TOP 2 a FROM t ORDER BY a", {"0/0/", "1/1/TOS"}},
            {u"SELECT a FROM t WHERE a IN (SELECT c FROM u)", {"0/0/", "1/1/WS", "1/1/S"}},
            {u"SELECT a FROM t WHERE EXISTS (SELECT c FROM u WHERE c = a)", {"0/0/", "1/1/WS", "1/1/WS"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text));
            SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
            manager.Reset();
            std::vector<std::string> scopes;
            for (const auto& scope : manager.GetScopes())
            {
                scopes.push_back(
                    std::to_string(scope->GetRelations().GetSize()) + "/" + std::to_string(scope->GetSelectItems().GetSize()) + "/" +
                    Flags(*scope));
            }
            EXPECT_EQ(c.m_scopes, scopes);
            EXPECT_EQ(manager.GetRootScope(), manager.GetCurrentScope());
        }
    }

    TEST_F(QueryScopeTest, ADerivedTableMapsToTheOuterLevelAndOpensTheInnerOne)
    {
        ASSERT_TRUE(Prepare(u"SELECT a FROM (SELECT b AS a FROM t) s"));
        SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
        manager.Reset();
        ASSERT_EQ(3u, manager.GetScopes().size());
        const SQLizerQueryScope* outer = manager.GetScopes()[1].get();
        const SQLizerQueryScope* inner = manager.GetScopes()[2].get();
        ASSERT_EQ(1u, outer->GetRelations().GetSize());
        const Kelvo::SQLEngine::AENode* subquery = outer->GetRelations().GetNodes().front();
        EXPECT_EQ(Kelvo::SQLEngine::AE_NT_RX_SUBQUERY, subquery->GetNodeType());
        EXPECT_EQ(outer, manager.GetScope(subquery));
        EXPECT_EQ(inner, manager.GetOpenedScope(subquery));
        EXPECT_EQ(outer, inner->GetParent());
        EXPECT_TRUE(manager.IsRelationOfItsScope(subquery));
        // The derived table is named after its own correlation name in the outer level.
        ASSERT_NE(nullptr, outer->FindName(subquery));
        EXPECT_EQ("C_73", *outer->FindName(subquery));
    }

    TEST_F(QueryScopeTest, SetOperationBranchesShareOneClassPerOutputColumn)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::size_t> m_classSizes;
        };
        const Case cases[] = {
            {u"SELECT a FROM t UNION SELECT c FROM u", {2}},
            {u"SELECT a, b FROM t EXCEPT SELECT c, d FROM u", {2, 2}},
            {u"SELECT a FROM t UNION ALL SELECT c FROM u INTERSECT SELECT a FROM t", {3}},
            {u"SELECT a FROM t", {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text));
            SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
            manager.Reset();
            std::vector<std::size_t> sizes;
            for (const auto& columnClass : manager.GetSetOperationColumnClasses())
            {
                sizes.push_back(columnClass->size());
                for (const Kelvo::SQLEngine::AENode* expression : *columnClass)
                {
                    EXPECT_EQ(columnClass.get(), manager.GetSetOperationColumnClass(expression));
                }
            }
            EXPECT_EQ(c.m_classSizes, sizes);
        }
    }

    TEST_F(QueryScopeTest, ASyntheticScopeIsOnlyGivenToKindsThatCanHaveOne)
    {
        ASSERT_TRUE(Prepare(u"SELECT a FROM t JOIN u ON a = c"));
        SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
        manager.Reset();
        const SQLizerQueryScope* level = manager.GetScopes()[1].get();
        const Kelvo::SQLEngine::AENode* table = level->GetRelations().GetNodes().front();
        Kelvo::SQLEngine::AENode* join = table->GetParent();
        ASSERT_EQ(Kelvo::SQLEngine::AE_NT_RX_JOIN, join->GetNodeType());
        manager.RequestSyntheticScope(const_cast<Kelvo::SQLEngine::AENode*>(table));
        manager.RequestSyntheticScope(join);
        EXPECT_FALSE(manager.IsSyntheticScopePending(table));
        EXPECT_TRUE(manager.IsSyntheticScopePending(join));
    }

    TEST_F(QueryScopeTest, AKeptLevelIsEmptiedForTheNextStatementUnlessItHeldAHugeOne)
    {
        ASSERT_TRUE(Prepare(u"SELECT DISTINCT a, b FROM t, u WHERE a = c ORDER BY a"));
        SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
        manager.Reset();
        SQLizerQueryScope* level = manager.GetScopes()[1].get();
        ASSERT_EQ(2u, level->GetRelations().GetSize());
        Kelvo::SQLEngine::AENode* relation = level->GetRelations().GetNodes().front();
        level->AddRestrictedJoin(relation);
        level->EnableOption(SQLIZER_OPT_NO_DISTINCT_TOP_MERGE);
        level->SetEnteredNode(relation);
        level->SetFiltersWritten();
        ASSERT_NE(nullptr, level->FindName(relation));
        ASSERT_EQ("DOWS", Flags(*level));

        ASSERT_TRUE(level->Recycle());
        EXPECT_EQ(0u, level->GetRelations().GetSize());
        EXPECT_EQ(0u, level->GetSelectItems().GetSize());
        EXPECT_EQ(0u, level->GetExposedColumns().GetSize());
        EXPECT_TRUE(level->GetRestrictedJoins().empty());
        EXPECT_FALSE(level->IsRestrictedJoin(relation));
        EXPECT_FALSE(level->IsOptionEnabled(SQLIZER_OPT_NO_DISTINCT_TOP_MERGE));
        EXPECT_TRUE(level->GetChildScopes().empty());
        EXPECT_EQ(nullptr, level->FindName(relation));
        EXPECT_EQ(nullptr, level->GetParent());
        EXPECT_EQ(nullptr, level->GetEnteredNode());
        EXPECT_FALSE(level->GetFiltersWritten());
        EXPECT_EQ("", Flags(*level));

        // A level whose lists grew with a huge statement goes with it.
        std::u16string text = u"SELECT a";
        for (int i = 0; i < 4100; ++i)
        {
            text += u", a";
        }
        text += u" FROM t";
        ASSERT_TRUE(Prepare(text.c_str()));
        SQLizerQueryScopeManager& large = m_generator->GetScopeManager();
        large.Reset();
        ASSERT_EQ(4101u, large.GetScopes()[1]->GetSelectItems().GetSize());
        EXPECT_FALSE(large.GetScopes()[1]->Recycle());
        EXPECT_TRUE(large.GetScopes()[0]->Recycle());
    }
}
