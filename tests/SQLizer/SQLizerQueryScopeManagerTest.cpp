#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "SQLizer/SQLizerAliasManager.h"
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

    /// Per level in creation order, the names of its select items, " " between ("-" for an
    /// item with none).
    std::vector<std::string> ItemNamesByLevel(const SQLizerQueryScopeManager& in_manager)
    {
        std::vector<std::string> names;
        for (const auto& scope : in_manager.GetScopes())
        {
            std::string line;
            for (const Kelvo::SQLEngine::AEValueExpr* item : scope->GetSelectItems().GetNodes())
            {
                const std::string* name = scope->FindName(item);
                line += (line.empty() ? "" : " ") + ((nullptr == name) ? std::string("-") : *name);
            }
            names.push_back(line);
        }
        return names;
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

    /// The generic analyzer limited to a kind none of the statements below has: the walk
    /// then takes its short road for the nodes of every kind it only records.
    class OneKindAnalyzer : public SQLizerAETreeAnalyzer
    {
    public:
        OneKindAnalyzer()
        {
            SetAnalyzedKinds({Kelvo::SQLEngine::AE_NT_RX_UNPIVOT});
        }
    };

    /// What the last build learnt of the tree, a line per node in tree order and per level
    /// in the order they were made: a node's kind, its level and the one it opens (by their
    /// places), the names the levels give it; a level's relations and select items (by the
    /// nodes' places), flags and parent.
    std::vector<std::string> DescribeBuild(const SQLizerQueryScopeManager& in_manager, Kelvo::SQLEngine::AENode* in_root)
    {
        const auto& scopes = in_manager.GetScopes();
        const auto levelPlace = [&](const SQLizerQueryScope* in_scope) {
            for (std::size_t i = 0; i < scopes.size(); ++i)
            {
                if (scopes[i].get() == in_scope)
                {
                    return std::to_string(i);
                }
            }
            return std::string((nullptr == in_scope) ? "-" : "?");
        };
        std::vector<Kelvo::SQLEngine::AENode*> nodes;
        std::vector<Kelvo::SQLEngine::AENode*> pending{in_root};
        while (!pending.empty())
        {
            Kelvo::SQLEngine::AENode* node = pending.back();
            pending.pop_back();
            nodes.push_back(node);
            for (std::uint32_t i = node->GetChildCount(); i-- > 0;)
            {
                if (nullptr != node->GetChild(i))
                {
                    pending.push_back(node->GetChild(i));
                }
            }
        }
        std::map<const Kelvo::SQLEngine::AENode*, std::size_t> nodePlace;
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            nodePlace.emplace(nodes[i], i);
        }
        std::vector<std::string> lines;
        for (const Kelvo::SQLEngine::AENode* node : nodes)
        {
            std::string line = std::to_string(node->GetNodeType()) + " in " + levelPlace(in_manager.GetScope(node)) + " opens " +
                               levelPlace(in_manager.GetOpenedScope(node));
            for (const auto& scope : scopes)
            {
                if (const std::string* name = scope->FindName(node))
                {
                    line += " " + levelPlace(scope.get()) + ":" + *name;
                }
            }
            lines.push_back(line);
        }
        for (const auto& scope : scopes)
        {
            std::string line = "level " + levelPlace(scope.get()) + " below " + levelPlace(scope->GetParent()) + " " + Flags(*scope) + " relations";
            for (const Kelvo::SQLEngine::AENode* relation : scope->GetRelations().GetNodes())
            {
                line += " " + std::to_string(nodePlace.at(relation));
            }
            line += " items";
            for (const Kelvo::SQLEngine::AEValueExpr* item : scope->GetSelectItems().GetNodes())
            {
                line += " " + std::to_string(nodePlace.at(item));
            }
            line += " children";
            for (const SQLizerQueryScope* child : scope->GetChildScopes())
            {
                line += " " + levelPlace(child);
            }
            lines.push_back(line);
        }
        lines.push_back("walked " + std::to_string(in_manager.GetNodeCount()));
        return lines;
    }

    TEST_F(QueryScopeTest, NodesTheWalkOnlyRecordsEndUpAsWhenEveryKindIsLookedAt)
    {
        // The generic analyzer looks at every kind, so the walk takes its general road for
        // every node; limited to one kind, the walk records the other nodes on its short
        // road. Both must learn the same of the same tree, and write the same text.
        const char16_t* const texts[] = {
            u"SELECT 1",
            u"SELECT a, b FROM t WHERE a = 1 ORDER BY b",
            u"SELECT a AS x, a + 1, {fn ABS(b)} FROM t",
            u"SELECT DISTINCT a FROM t, u WHERE a = c",
            u"SELECT a FROM (SELECT b AS a FROM t) s WHERE a > 1",
            u"SELECT a FROM t WHERE EXISTS (SELECT c FROM u WHERE c = a)",
            u"SELECT a FROM t WHERE a IN (SELECT c FROM u) AND b < (SELECT MAX(d) FROM u)",
            u"SELECT a, COUNT(*) FROM t GROUP BY a HAVING COUNT(*) > 1",
            u"SELECT TOP 2 a FROM t ORDER BY a",
            u"SELECT a FROM t UNION SELECT c FROM u",
            u"SELECT a, v FROM t JOIN u ON a = c JOIN s ON d = 1",
            // Lists of every kind: a comparison's operands, a function's arguments, an IN
            // list, grouping and sort lists, select lists at two levels.
            u"SELECT a, b FROM t WHERE a > 0 AND {fn ABS(b)} >= 0 AND {fn MOD(a, 7)} >= 0 ORDER BY a, b",
            u"SELECT a FROM t WHERE b IN (1, 2, 3) GROUP BY a ORDER BY a",
            u"SELECT x, y FROM (SELECT a AS x, {fn MOD(b, 2)} AS y FROM t WHERE a IN (1, 2)) q WHERE y = 0",
            u"SELECT c, v, a FROM t JOIN u ON a = c LEFT OUTER JOIN s ON v = 'x' WHERE d IN (SELECT b FROM t)",
            // Lists of one value, walked without a frame of their own: a select list of one
            // item, one whose item opens a level, a comparison's side that opens one.
            u"SELECT a FROM t ORDER BY a",
            u"SELECT (SELECT MAX(c) FROM u) FROM t",
            u"SELECT a FROM t WHERE b = (SELECT MAX(c) FROM u WHERE c = {fn ABS(a)})",
            // Select lists over no table: recorded without the walk when the analyzer looks
            // at none of their kinds, unless more than a leaf stands below an item (a
            // function's arguments, a subquery).
            u"SELECT 'x', 2.5, -3, NULL, {d '2020-01-02'}, {ts '2020-01-02 03:04:05'}",
            u"SELECT 1 AS a, 'b' AS b, 3",
            u"SELECT 1 + 2, 1 + 2 * 3, (1 + 2) * 3, -(1 + 2)",
            u"SELECT {fn ABS(-1)}, {fn UCASE('a')} AS u, {fn NOW()}",
            u"SELECT CAST(1 AS VARCHAR(3)), CASE WHEN 1 = 1 THEN 'y' ELSE 'n' END",
            u"SELECT (SELECT 1), 2",
            u"SELECT 1 AS x, (SELECT MAX(a) FROM t) AS y",
            u"SELECT 1 FROM t",
        };
        for (const char16_t* text : texts)
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            ASSERT_TRUE(Prepare(text));
            const auto build = [&](std::unique_ptr<SQLizerAETreeAnalyzer> in_analyzer, std::string& out_text) {
                SQLizerBase generator(nullptr, m_statementTree.get(), std::move(in_analyzer), nullptr, nullptr, "");
                const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { generator.Generate(out_text); });
                EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                return DescribeBuild(generator.GetScopeManager(), m_statementTree.get());
            };
            std::string everyKindText;
            std::string oneKindText;
            const std::vector<std::string> everyKind = build(std::make_unique<SQLizerAETreeAnalyzer>(), everyKindText);
            const std::vector<std::string> oneKind = build(std::make_unique<OneKindAnalyzer>(), oneKindText);
            EXPECT_EQ(everyKind, oneKind);
            EXPECT_EQ(everyKindText, oneKindText);
        }
    }

    TEST_F(QueryScopeTest, AGeneratedNameIsGivenOnceWhetherTheNamesAreFewOrMany)
    {
        ASSERT_TRUE(Prepare(u"SELECT a FROM t"));
        SQLizerAliasManager& aliases = m_generator->GetAliasManager();
        // The second round starts from a set emptied after it held more than a few names.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            aliases.Reset();
            std::vector<std::string> names;
            const auto make = [&](std::string_view in_base) {
                std::string name;
                aliases.MakeUniqueName(in_base, name);
                names.push_back(name);
            };
            // A few, then more than a few: the first ones are still taken once the set has
            // passed to its table.
            for (const char* base : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
            {
                make(base);
            }
            make("a");
            make("i");
            make("j");
            // Bytes whose name is a counted item name's text: the counted names skip it.
            make("\x10");
            for (int i = 0; i < 9; ++i)
            {
                make("C");
            }
            const std::vector<std::string> expected = {"C_61", "C_62", "C_63", "C_64", "C_65", "C_66", "C_67", "C_68",
                                                       "C_69", "C_6a", "a_0",  "i_1",  "j_2",  "C_10", "C_43", "C_3",
                                                       "C_4",  "C_5",  "C_6",  "C_7",  "C_8",  "C_9",  "C_11"};
            EXPECT_EQ(expected, names);
        }
        // Few names: one taken twice, the other's text free.
        aliases.Reset();
        std::string first;
        std::string again;
        std::string other;
        aliases.MakeUniqueName("t", first);
        aliases.MakeUniqueName("t", again);
        aliases.MakeUniqueName("t_0", other);
        EXPECT_EQ("C_74", first);
        EXPECT_EQ("t_0", again);
        EXPECT_EQ("C_745f30", other);
    }

    TEST_F(QueryScopeTest, CountedItemNamesPastTheReadyOnesAndGivenAsTextsAreEachGivenOnce)
    {
        // A counted item name is one record whether the counter gives it or bytes whose digits
        // are all decimal spell it: "C_1000" (the first past the ready names) given as bytes is
        // skipped by the count, as is the item base's own "C_43"; "C_0999" is no counted name
        // and takes nothing from 999. The second round starts from the set emptied after it.
        ASSERT_TRUE(Prepare(u"SELECT a FROM t"));
        SQLizerAliasManager& aliases = m_generator->GetAliasManager();
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            aliases.Reset();
            std::string name;
            aliases.MakeUniqueName(std::string_view("\x10\x00", 2), name);
            EXPECT_EQ("C_1000", name);
            aliases.MakeUniqueName(std::string_view("\x09\x99", 2), name);
            EXPECT_EQ("C_0999", name);
            aliases.MakeUniqueName("C", name);
            EXPECT_EQ("C_43", name);
            std::vector<std::string> counted;
            std::vector<std::string> expected;
            for (std::uint32_t number = 0; counted.size() < 1010; ++number)
            {
                aliases.MakeUniqueName("C", name);
                counted.push_back(name);
                if ((43 != number) && (1000 != number))
                {
                    expected.push_back("C_" + std::to_string(number));
                }
                else
                {
                    ++number;
                    expected.push_back("C_" + std::to_string(number));
                }
            }
            EXPECT_EQ(expected, counted);
            // A name the count gave is taken when asked for by its bytes.
            aliases.MakeUniqueName(std::string_view("\x10\x01", 2), name);
            EXPECT_NE("C_1001", name);
        }
    }

    TEST_F(QueryScopeTest, EverySelectItemIsNamedInItsOrderWhenEveryItemIsAliased)
    {
        // Renames are named after their aliases and the other items take the item base's
        // counted names, in the list's order: an alias whose name is a counted one (the
        // bytes of "1" are 31) makes the count skip it, whichever comes first.
        std::u16string longList = u"SELECT a";
        for (int i = 0; i < 34; ++i)
        {
            longList += (5 == i) ? u", b AS \"1\"" : u", a";
        }
        longList += u" FROM t";
        struct Case
        {
            std::u16string m_text;
            // Per level in creation order, the names of its select items, " " between.
            std::vector<std::string> m_names;
        };
        const Case cases[] = {
            {u"SELECT a, b AS x, a + 1, b FROM t", {"", "C_43 C_78 C_455850525f31 C_0"}},
            {u"SELECT 1", {"", "C_455850525f31"}},
            {u"SELECT a AS \"C_0\", b, a + b AS y, 2 FROM t", {"", "C_435f30 C_43 C_79 C_455850525f31"}},
            {u"SELECT x, c, y FROM (SELECT a AS x, b AS y, b FROM t) q, u", {"", "C_0 C_1 C_2", "C_78 C_79 C_43"}},
            {longList,
             {"", "C_43 C_0 C_1 C_2 C_3 C_4 C_31 C_5 C_6 C_7 C_8 C_9 C_10 C_11 C_12 C_13 C_14 C_15 C_16 C_17 C_18 C_19 C_20 C_21 C_22 C_23 "
                  "C_24 C_25 C_26 C_27 C_28 C_29 C_30 C_32 C_33"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text.c_str()).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text.c_str()));
            m_generator->GetOptions().Enable(SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
            SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
            manager.Reset();
            const std::vector<std::string> names = ItemNamesByLevel(manager);
            EXPECT_EQ(c.m_names, names);
        }
    }

    TEST_F(QueryScopeTest, ARenameIsNamedAfterTheBytesOfItsAliasWhateverItsLengthAndCharacters)
    {
        // A rename's name spells the UTF-8 bytes of its alias: an ASCII alias that fits the
        // short buffer (31 bytes), one a byte longer, one that is not ASCII, and an alias
        // taken already (the counted names of its bytes follow).
        const std::string fits(31, 'a');
        const std::string longer(32, 'a');
        std::string fitsName = "C_";
        for (std::size_t i = 0; i < fits.size(); ++i)
        {
            fitsName += "61";
        }
        const std::string longerName = fitsName + "61";
        struct Case
        {
            std::u16string m_text;
            std::vector<std::string> m_names;
        };
        const Case cases[] = {
            {u"SELECT a AS " + std::u16string(fits.begin(), fits.end()) + u" FROM t", {"", fitsName}},
            {u"SELECT a AS " + std::u16string(longer.begin(), longer.end()) + u" FROM t", {"", longerName}},
            {u"SELECT a AS \"\u00e9t\u00e9\" FROM t", {"", "C_c3a974c3a9"}},
            {u"SELECT a AS x, b AS x, a AS \"x_0\" FROM t", {"", "C_78 x_0 C_785f30"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text.c_str()).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text.c_str()));
            SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
            manager.Reset();
            EXPECT_EQ(c.m_names, ItemNamesByLevel(manager));
        }
    }

    TEST_F(QueryScopeTest, ALongSelectListIsNamedInItsOrderPastTheReadyNamesAndAcrossARename)
    {
        // The plain items between renames take their counted names as a run: a run that
        // passes the numbers of one word of bits, then the ready made names, and one that
        // starts after a rename whose name is a counted one, give the names one by one would.
        constexpr int ITEMS = 1101;
        std::u16string text = u"SELECT a";
        for (int i = 1; i < ITEMS; ++i)
        {
            text += (6 == i) ? u", b AS \"1\"" : u", a";
        }
        text += u" FROM t";
        std::string expected = "C_43";
        std::uint32_t next = 0;
        for (int i = 1; i < ITEMS; ++i)
        {
            // "C_74" went to the table (the bytes of "t" are 74), "C_43" to the first item and
            // "C_31" to the rename, each before the count came to it.
            while ((31 == next) || (43 == next) || (74 == next))
            {
                ++next;
            }
            expected += (6 == i) ? std::string(" C_31") : " C_" + std::to_string(next++);
        }
        // The second statement finds the level's records kept from the first.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            ASSERT_TRUE(Prepare(text.c_str()));
            m_generator->GetOptions().Enable(SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
            SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
            manager.Reset();
            const std::vector<std::string> names = ItemNamesByLevel(manager);
            ASSERT_EQ(2u, names.size());
            EXPECT_EQ(expected, names[1]);
        }
    }

    TEST_F(QueryScopeTest, AKeptNameRecordHoldsTheNameOfTheStatementWrittenNowWhicheverCameBefore)
    {
        // The levels and their name records are kept from one statement to the next: a record
        // that held a ready made counted name, then a rename's or another counted name, must
        // hold each statement's own names, in whatever order the statements come.
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_names;
        };
        const Case plain{u"SELECT a, b, a FROM t", {"", "C_43 C_0 C_1"}};
        const Case renamed{u"SELECT a AS x, b, a FROM t", {"", "C_78 C_43 C_0"}};
        const Case shorter{u"SELECT b, a FROM t", {"", "C_43 C_0"}};
        for (const Case* c : {&plain, &renamed, &plain, &plain, &renamed, &renamed, &shorter, &plain, &shorter, &renamed, &plain})
        {
            SCOPED_TRACE(kelvo_wstring(c->m_text).GetAsUTF8());
            ASSERT_TRUE(Prepare(c->m_text));
            m_generator->GetOptions().Enable(SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
            SQLizerQueryScopeManager& manager = m_generator->GetScopeManager();
            manager.Reset();
            const std::vector<std::string> names = ItemNamesByLevel(manager);
            EXPECT_EQ(c->m_names, names);
        }
    }
}
