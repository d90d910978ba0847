/*
 * Checks how a query scope finds columns by name, over its own tables and those of enclosing
 * scopes, under the connection's two identifier-case rules. It also covers the state a scope
 * carries through a build: generated names, sort keys, links to the parse tree and the parent, and
 * the registry that breaks those links. The fixture owns the tables and a scope is handed plain
 * pointers, so the tables are cleared only when a scope's look-ups are done. Case rules have to be
 * set before the engine's context exists, which is why the loops reset the engine first. Two tests
 * run others again in a child process under a Turkish locale.
 */
#include <sql.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "Support/AttributeData.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    /// Marks the run of this program that a test started under another locale.
    constexpr const char* CHILD_MARK = "KELVO_SCOPE_TEST_CHILD";

    /// Runs the tests of the filter again in a child process under LANG=tr_TR.UTF-8; its exit
    /// status.
    int RunUnderATurkishLocale(const char* in_filter)
    {
        // The parent's process id is written into the path because the command runs through a
        // shell, where /proc/self would name another program. LC_ALL is set as well as LANG, since
        // it overrides the other locale variables. The child's output is dropped and just its
        // status counts.
        const std::string command = std::string("env ") + CHILD_MARK + "=1 LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 " + "/proc/" +
            std::to_string(::getpid()) + "/exe --gtest_filter=" + in_filter + " > /dev/null 2>&1";
        // A status of 0 means that the child ran and reported no failed test; anything else makes
        // the calling test fail, without the child's own messages.
        return std::system(command.c_str());
    }

    // An empty table text makes the name unqualified. One flag quotes both parts, so a name with
    // just one part quoted cannot be made here.
    AEQColumnName Name(const char16_t* in_table, const char16_t* in_column, bool in_quoted = false)
    {
        AEQColumnName name;
        name.m_table = kelvo_wstring(in_table);
        name.m_isTableDelimited = in_quoted;
        name.m_column = kelvo_wstring(in_column);
        name.m_isColumnDelimited = in_quoted;
        return name;
    }

    // Owns the tables of a test and makes scopes in the states the tests need: a root in a chosen
    // clause, or a child standing in WHERE.
    class QueryScopeTest : public KelvoTest::AERelationalFixture
    {
    protected:
        /// Sets both identifier-case properties of the connection (before the engine's context exists).
        void SetIdentifierCase(std::uint16_t in_plain, std::uint16_t in_quoted)
        {
            // The values follow ODBC: 3 is SQL_IC_SENSITIVE, where names compare exactly, and 4 is
            // SQL_IC_MIXED, where they compare without regard to case.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(in_plain));
            SetConnectionProperty(
                Kelvo::DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE, AttributeData::MakeNewUInt16AttributeData(in_quoted));
        }

        AETable& AddTable(AEQueryScope& io_scope, const std::vector<KelvoTest::TestColumnSpec>& in_columns, const char16_t* in_name)
        {
            // The table is stored before the scope sees it, so it stays owned even when the scope
            // refuses it by throwing. The vector holds pointers, which keeps the returned
            // reference valid when later tables make the vector grow.
            m_tables.push_back(Table(in_columns, in_name));
            m_tables.back()->SetCorrelationName(kelvo_wstring(in_name));
            io_scope.AddTable(m_tables.back().get());
            return *m_tables.back();
        }

        // Starts in the select list unless told otherwise, because the clause decides what a
        // look-up may see: in FROM a scope does not find its own tables.
        SharedPtr<AEQueryScope> Root(std::int32_t in_clause = AE_QS_SELECT_LIST)
        {
            SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
            scope->SetCurrentClause(in_clause);
            return scope;
        }

        // Stands in WHERE, a clause from which names of the enclosing scopes can be reached.
        static SharedPtr<AEQueryScope> Child(const SharedPtr<AEQueryScope>& in_parent)
        {
            SharedPtr<AEQueryScope> scope(new AEQueryScope(in_parent));
            scope->SetCurrentClause(AE_QS_WHERE);
            return scope;
        }

        /// What the level's own search answers for an unqualified name; when it refuses, it
        /// refuses as the full search did (in_full).
        struct OwnAnswer
        {
            // Refused and not found are different answers: a refusal is a thrown error such as an
            // ambiguous name, while not found leaves both flags false and lets a wider search go
            // on.
            bool m_refused = false;
            bool m_found = false;
            AENamedRelationalExpr* m_table = nullptr;
            std::uint16_t m_column = 0;
        };

        // Asks the scope's own search twice, with the name as UTF-16 units and as UTF-8 bytes, and
        // checks both against each other. The full search's failure is passed in so that a refusal
        // can be compared with it.
        static OwnAnswer FindOwn(const SharedPtr<AEQueryScope>& in_scope, const char16_t* in_reference, bool in_quoted, const Failure& in_full)
        {
            OwnAnswer answer;
            const Failure ownFailure = CaptureFailure([&] {
                answer.m_found = in_scope->FindOwnColumn(std::u16string_view(in_reference), in_quoted, answer.m_table, answer.m_column);
            });
            answer.m_refused = ownFailure.m_thrown;
            // The own search may hold back where the full one refuses, but if it does refuse, the
            // key and the parameters must be the same.
            if (ownFailure.m_thrown)
            {
                EXPECT_EQ(in_full.m_keyOrText, ownFailure.m_keyOrText);
                EXPECT_EQ(in_full.m_parameters, ownFailure.m_parameters);
            }
            // The name's bytes as lexed answer as its units do when they are all ASCII, and
            // leave any other name to the full search.
            const std::string lexed = kelvo_wstring(in_reference).GetAsUTF8();
            // Bytes of a character outside ASCII have the top bit set in UTF-8, so one such byte
            // is enough to make the name count as non-ASCII.
            const bool ascii = std::all_of(lexed.begin(), lexed.end(), [](char in_byte) { return 0 == (in_byte & 0x80); });
            OwnAnswer fromBytes;
            const Failure bytesFailure = CaptureFailure([&] {
                fromBytes.m_found = in_scope->FindOwnColumn(std::string_view(lexed), in_quoted, fromBytes.m_table, fromBytes.m_column);
            });
            // For a name that is not ASCII both expectations turn false: the search by bytes must
            // neither throw nor find anything, even where the search by units does. The plain name
            // a must give the same answer in both forms.
            EXPECT_EQ(ascii && ownFailure.m_thrown, bytesFailure.m_thrown);
            EXPECT_EQ(ascii && answer.m_found, fromBytes.m_found);
            if (ascii && bytesFailure.m_thrown)
            {
                EXPECT_EQ(ownFailure.m_keyOrText, bytesFailure.m_keyOrText);
                EXPECT_EQ(ownFailure.m_parameters, bytesFailure.m_parameters);
            }
            // Table and column are compared only after a hit, since they carry no answer
            // otherwise.
            if (fromBytes.m_found)
            {
                EXPECT_EQ(answer.m_table, fromBytes.m_table);
                EXPECT_EQ(answer.m_column, fromBytes.m_column);
            }
            return answer;
        }

        // Keeps the tables alive for the scopes that point at them. Some tests also use a table's
        // index here to check which one was found, so the order of adding matters.
        std::vector<std::unique_ptr<AETable>> m_tables;
    };

    struct ResolveCase
    {
        // Shown in the trace, since several cases differ in nothing but the case rule or the
        // quoting.
        const char* m_name;
        std::uint16_t m_identifierCase;
        AEQColumnName m_reference;
        // When this is set, the two fields after it are not read.
        const char* m_error; // nullptr: resolves
        const char16_t* m_table;
        std::uint16_t m_column;
    };

    TEST_F(QueryScopeTest, ResolvesByTheConnectionsCaseRules)
    {
        // The tables are t(a, b, ID) and u(a, c, MixedCol). An unqualified a stands in both and is
        // refused, u.a picks column 0 of u, and id finds column 2 of t under rule 4 but nothing
        // under rule 3. The quoted rule stays at 3, so a quoted id does not match ID. An unknown
        // name is reported differently with and without a qualifier.
        const ResolveCase cases[] = {
            {"ambiguous over two tables", 4, Name(u"", u"a"), "NonUniqueColRef", nullptr, 0},
            {"qualified picks its table", 4, Name(u"u", u"a"), nullptr, u"u", 0},
            {"only in the second table", 4, Name(u"", u"c"), nullptr, u"u", 1},
            {"unknown unqualified", 4, Name(u"", u"zz"), "ColumnNotFound", nullptr, 0},
            {"unknown qualified", 4, Name(u"t", u"zz"), "MultiPartColNameNotBound", nullptr, 0},
            {"unknown qualifier", 4, Name(u"w", u"a"), "MultiPartColNameNotBound", nullptr, 0},
            {"unquoted folds under mixed case", 4, Name(u"", u"id"), nullptr, u"t", 2},
            {"unquoted table folds under mixed case", 4, Name(u"T", u"ID"), nullptr, u"t", 2},
            {"unquoted keeps case under sensitive", 3, Name(u"", u"id"), "ColumnNotFound", nullptr, 0},
            {"exact name under sensitive", 3, Name(u"", u"ID"), nullptr, u"t", 2},
            {"quoted keeps case", 4, Name(u"t", u"id", true), "MultiPartColNameNotBound", nullptr, 0},
            {"quoted exact", 4, Name(u"t", u"ID", true), nullptr, u"t", 2},
            {"mixed-case column", 4, Name(u"", u"MIXEDcol"), nullptr, u"u", 2},
        };
        for (const ResolveCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The rule has to be in place before a context is made, so the old engine goes first
            // and Root() asks for a new one afterwards.
            m_engine.reset();
            SetIdentifierCase(c.m_identifierCase, 3);
            const SharedPtr<AEQueryScope> scope = Root();
            AddTable(*scope, {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"ID", SQL_INTEGER}}, u"t");
            AddTable(*scope, {{u"a", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"MixedCol", SQL_INTEGER}}, u"u");
            AEColumnInfo info;
            const Failure failure = CaptureFailure([&] { scope->ResolveColumn(c.m_reference, info); });
            if (nullptr != c.m_error)
            {
                ASSERT_TRUE(failure.m_thrown);
                EXPECT_EQ(c.m_error, failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_NE(nullptr, info.GetNamedRelationalExpr());
            EXPECT_EQ(kelvo_wstring(c.m_table), info.GetNamedRelationalExpr()->GetCorrelationName());
            EXPECT_EQ(c.m_column, info.GetColumnNumberInNamedRelationalExpr());
            // The result names the scope that supplied the column. Here that is the asking scope
            // itself, so the column is no outer reference.
            EXPECT_EQ(scope.Get(), info.GetQueryScopeResolved().Get());
            EXPECT_FALSE(info.IsOuterReference());
            m_tables.clear();
        }
    }

    // The case rules are read with the connection, once while its properties stay: a change of
    // either rule between statements reaches the next statement's scopes (a child scope's too),
    // and the statement after an unchanged one (served from what was read) answers alike.
    TEST_F(QueryScopeTest, LaterStatementsTakeTheCaseRulesAsTheConnectionHasThemNow)
    {
        struct Step
        {
            std::uint16_t m_plain;
            std::uint16_t m_quoted;
        };
        // Neighbouring steps differ in the quoted rule alone or in both rules, and earlier pairs
        // come back later, so an answer left over from a previous step would show.
        const Step steps[] = {{3, 3}, {4, 4}, {4, 3}, {3, 4}, {3, 3}, {4, 4}};
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::to_string(step.m_plain) + "/" + std::to_string(step.m_quoted));
            SetIdentifierCase(step.m_plain, step.m_quoted);
            // The second pass changes no property, so it checks the answer given from what the
            // first pass had already read.
            for (int statement = 0; statement < 2; ++statement)
            {
                m_engine.reset();
                const SharedPtr<AEQueryScope> scope = Root();
                AddTable(*scope, {{u"ID", SQL_INTEGER}}, u"t");
                // A child scope is asked as well, since it is made from its parent and not
                // directly from the engine.
                for (const SharedPtr<AEQueryScope>& asked : {scope, Child(scope)})
                {
                    EXPECT_EQ(3 == step.m_plain, asked->IsIdentifierCaseSensitive());
                    EXPECT_EQ(3 == step.m_quoted, asked->IsQuotedIdentifierCaseSensitive());
                }
                for (const bool quoted : {false, true})
                {
                    SCOPED_TRACE(quoted ? "quoted" : "plain");
                    AEColumnInfo info;
                    const Failure failure = CaptureFailure([&] { scope->ResolveColumn(Name(u"t", u"id", quoted), info); });
                    // The column is ID and the reference id, so the look-up fails exactly when the
                    // rule for that kind of name is 3. Under 4/3 the plain name resolves and the
                    // quoted one is refused.
                    EXPECT_EQ(3 == (quoted ? step.m_quoted : step.m_plain), failure.m_thrown);
                }
                m_tables.clear();
            }
        }
    }

    TEST_F(QueryScopeTest, AnswersAlikeUnderATurkishLocale)
    {
        // The folding compare must not follow the process locale (dotted and dotless i):
        // the same table runs again in a child process under LANG=tr_TR.UTF-8.
        if (nullptr != std::getenv(CHILD_MARK))
        {
            GTEST_SKIP() << "already the child";
        }
        // One test is named in the filter, and its cases carry their own expectations, so passing
        // in the child means the same answers as here.
        EXPECT_EQ(0, RunUnderATurkishLocale("QueryScopeTest.ResolvesByTheConnectionsCaseRules"));
    }

    // Names that fold alike or nearly so: ASCII case, sharp s against its capital spelling,
    // the Kelvin sign, capital dotted I, dotless i, Greek with and without its accent, a
    // precomposed against a decomposed accent.
    const std::vector<const char16_t*> FOLDING_COLUMNS_T = {
        u"a", u"A", u"MixedCase", u"stra\u00dfe", u"\u212Aelvin", u"\u0130stanbul", u"\u03a3\u03bf\u03c6\u03af\u03b1", u"caf\u00e9"};
    // Chosen to clash with the first table: a is in both, and STRASSE folds like the sharp s
    // spelling there. The decomposed accent must stay apart from the precomposed one, and the two
    // long names, one of them starting outside ASCII, go beyond the length of the others.
    const std::vector<const char16_t*> FOLDING_COLUMNS_U = {
        u"a", u"b", u"STRASSE", u"cafe\u0301", u"a_name_longer_than_any_short_name_is", u"\u00c9_a_name_longer_than_any_short_name"};
    // Contains misses as well as hits: zz matches nothing, and the long name cut short by its last
    // letter checks that a mere prefix is not taken for a match.
    const std::vector<const char16_t*> FOLDING_REFERENCES = {
        u"a", u"A", u"b", u"B", u"mixedcase", u"MIXEDCASE", u"MixedCase", u"STRASSE", u"strasse", u"stra\u00dfe",
        u"kelvin", u"KELVIN", u"\u212Aelvin", u"istanbul", u"ISTANBUL", u"i\u0307stanbul", u"\u0131stanbul",
        u"\u03c3\u03bf\u03c6\u03af\u03b1", u"\u03a3\u039f\u03a6\u0399\u0391", u"\u03a3\u039f\u03a6\u038a\u0391",
        u"CAF\u00c9", u"cafe\u0301", u"zz", u"A_NAME_LONGER_THAN_ANY_SHORT_NAME_IS", u"a_name_longer_than_any_short_name_i",
        u"\u00e9_A_NAME_LONGER_THAN_ANY_SHORT_NAME"};

    // Works out the expected answer by comparing the reference with the columns one after another,
    // then holds the scope's faster look-up to it, including which error is raised and what it
    // names.
    TEST_F(QueryScopeTest, ResolvesEveryNameAsTheNameComparisonMatchesIt)
    {
        struct Rules
        {
            std::uint16_t m_plain;
            std::uint16_t m_quoted;
        };
        const std::vector<std::vector<const char16_t*>> tables = {FOLDING_COLUMNS_T, FOLDING_COLUMNS_U};
        const char16_t* const tableNames[] = {u"t", u"u"};
        // The three pairs are folding for plain names alone, exact comparison for both, and
        // folding for both, so each reference is tried quoted and unquoted under either behaviour.
        for (const Rules rules : {Rules{4, 3}, Rules{3, 3}, Rules{4, 4}})
        {
            m_engine.reset();
            SetIdentifierCase(rules.m_plain, rules.m_quoted);
            const SharedPtr<AEQueryScope> scope = Root();
            for (std::size_t table = 0; table < tables.size(); ++table)
            {
                std::vector<KelvoTest::TestColumnSpec> columns;
                for (const char16_t* name : tables[table])
                {
                    columns.push_back({name, SQL_INTEGER});
                }
                AddTable(*scope, columns, tableNames[table]);
            }
            for (const char16_t* reference : FOLDING_REFERENCES)
            {
                for (const bool quoted : {false, true})
                {
                    // An empty qualifier searches both tables, while t limits the search to the
                    // first and removes the clashes between tables.
                    for (const char16_t* qualifier : {u"", u"t"})
                    {
                        const AEQColumnName name = Name(qualifier, reference, quoted);
                        SCOPED_TRACE(AEUtils::GetQColString(name).GetAsUTF8() + (quoted ? " quoted, rules " : ", rules ") +
                                     std::to_string(rules.m_plain) + std::to_string(rules.m_quoted));
                        // What comparing the name with every column, table by table, answers.
                        const bool caseSensitive = (quoted ? rules.m_quoted : rules.m_plain) == 3;
                        const char* expectedError = nullptr;
                        std::string expectedParameter;
                        std::size_t foundTable = 0;
                        std::size_t foundColumn = 0;
                        bool found = false;
                        // Stops at the first error, so a clash in an earlier table decides the
                        // result before later tables are looked at.
                        for (std::size_t table = 0; (table < tables.size()) && (nullptr == expectedError); ++table)
                        {
                            // The qualifier used is t, which is table 0, so the other table is
                            // left out of a qualified look-up.
                            if ((0 != *qualifier) && (0 != table))
                            {
                                continue;
                            }
                            std::size_t matches = 0;
                            for (std::size_t column = 0; column < tables[table].size(); ++column)
                            {
                                if (!AEUtils::NamesEqual(kelvo_wstring(reference), kelvo_wstring(tables[table][column]), caseSensitive))
                                {
                                    continue;
                                }
                                // Two matches in one table and matches in two tables raise the
                                // same error with different parameters. With folding, A matches a
                                // and then A in the first table, and the error names the second
                                // column, A. For strasse the first table gives one match and the
                                // second another, and the error names the reference as written.
                                if ((0 < matches) || found)
                                {
                                    expectedError = "NonUniqueColRef";
                                    expectedParameter = (0 < matches) ? kelvo_wstring(tables[table][column]).GetAsUTF8()
                                                                      : AEUtils::GetQColString(name).GetAsUTF8();
                                    break;
                                }
                                ++matches;
                                foundTable = table;
                                foundColumn = column;
                            }
                            // Updated only after a whole table has been compared, so that inside
                            // the loop found still means a match in an earlier table.
                            found = found || (0 < matches);
                        }
                        // Reached without a match in the searched tables; the qualifier decides
                        // which of the two not-found errors applies.
                        if ((nullptr == expectedError) && !found)
                        {
                            expectedError = (0 == *qualifier) ? "ColumnNotFound" : "MultiPartColNameNotBound";
                            expectedParameter = AEUtils::GetQColString(name).GetAsUTF8();
                        }
                        AEColumnInfo info;
                        const Failure failure = CaptureFailure([&] { scope->ResolveColumn(name, info); });
                        // The scope's own search takes no qualifier, so it is compared for the
                        // unqualified form alone.
                        if (0 == *qualifier)
                        {
                            // The short search of the level's own tables answers exactly the
                            // names the full one resolves, and refuses as it does or not at all.
                            const OwnAnswer own = FindOwn(scope, reference, quoted, failure);
                            // Without a refusal, found must agree with the full answer. An
                            // ambiguous name that the own search does not refuse must therefore be
                            // reported as not found, and not as one of the candidates.
                            if (!own.m_refused)
                            {
                                EXPECT_EQ(nullptr == expectedError, own.m_found);
                            }
                            if (own.m_found)
                            {
                                // The index works because AddTable stored the tables in the same
                                // order as the lists above, and the vector was emptied after the
                                // previous rule pair.
                                EXPECT_EQ(m_tables[foundTable].get(), own.m_table);
                                EXPECT_EQ(foundColumn, own.m_column);
                            }
                        }
                        if (nullptr != expectedError)
                        {
                            EXPECT_EQ(expectedError, failure.m_keyOrText);
                            EXPECT_EQ(std::vector<std::string>{expectedParameter}, failure.m_parameters);
                            // A refused name has no result to compare, so the column checks below
                            // are passed over.
                            continue;
                        }
                        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                        EXPECT_EQ(kelvo_wstring(tableNames[foundTable]), info.GetNamedRelationalExpr()->GetCorrelationName());
                        EXPECT_EQ(foundColumn, info.GetColumnNumberInNamedRelationalExpr());
                    }
                }
            }
            // Emptied for the next rule pair, whose expected table is again found by its index in
            // this vector.
            m_tables.clear();
        }
    }

    TEST_F(QueryScopeTest, ALoneTableAnswersEveryLookUpAfterTheFirstAsTheFullSearchDoes)
    {
        // One table per scope: the first look-up reads its name index, the later ones are
        // answered from it, with names that fold alike, two columns of one name, and none.
        struct Rules
        {
            std::uint16_t m_plain;
            std::uint16_t m_quoted;
        };
        for (const Rules rules : {Rules{4, 3}, Rules{3, 3}, Rules{4, 4}})
        {
            m_engine.reset();
            SetIdentifierCase(rules.m_plain, rules.m_quoted);
            // Each list is used as the one table of its own scope. The first contains a and A, so
            // folding makes a reference to either ambiguous inside a single table.
            for (const std::vector<const char16_t*>& names : {FOLDING_COLUMNS_T, FOLDING_COLUMNS_U})
            {
                const SharedPtr<AEQueryScope> scope = Root();
                std::vector<KelvoTest::TestColumnSpec> columns;
                for (const char16_t* name : names)
                {
                    columns.push_back({name, SQL_INTEGER});
                }
                const AETable& table = AddTable(*scope, columns, u"t");
                std::vector<std::string> firstAnswers;
                // The same questions are asked twice of one scope, so that answers given from an
                // index already read are compared with those given while it was being read.
                for (int round = 0; round < 2; ++round)
                {
                    std::vector<std::string> answers;
                    for (const char16_t* reference : FOLDING_REFERENCES)
                    {
                        for (const bool quoted : {false, true})
                        {
                            SCOPED_TRACE(kelvo_wstring(reference).GetAsUTF8() + (quoted ? " quoted, rules " : ", rules ") +
                                         std::to_string(rules.m_plain) + std::to_string(rules.m_quoted));
                            AEColumnInfo info;
                            const Failure full = CaptureFailure([&] { scope->ResolveColumn(Name(u"", reference, quoted), info); });
                            const OwnAnswer own = FindOwn(scope, reference, quoted, full);
                            // Each look-up is reduced to one text, an error key, a column number
                            // or none, so that a whole round can be compared as a list.
                            if (own.m_refused)
                            {
                                answers.push_back(full.m_keyOrText);
                            }
                            else if (own.m_found)
                            {
                                ASSERT_FALSE(full.m_thrown) << full.m_keyOrText;
                                EXPECT_EQ(&table, own.m_table);
                                EXPECT_EQ(info.GetColumnNumberInNamedRelationalExpr(), own.m_column);
                                answers.push_back(std::to_string(own.m_column));
                            }
                            else
                            {
                                // The scope has no parent, so a name missing from its one table
                                // must be missing for the full search too.
                                EXPECT_EQ("ColumnNotFound", full.m_keyOrText);
                                answers.push_back("none");
                            }
                        }
                    }
                    if (0 == round)
                    {
                        firstAnswers = answers;
                    }
                    // In round 0 the list is compared with itself; the check takes effect in round
                    // 1.
                    EXPECT_EQ(firstAnswers, answers);
                }
                // The scope has answered its last look-up, so its table can go before the next
                // list is taken.
                m_tables.clear();
            }
        }
    }

    // States the expected matches as fixed column numbers, so a change in the name comparison
    // itself is noticed even if the scope's look-up changes along with it.
    TEST_F(QueryScopeTest, FoldedNamesMatchAcrossScriptsAndNotByLocale)
    {
        // The comparison the look-up must agree with, pinned for the names whose folding
        // differs between the default and the Turkish rules or goes beyond one unit.
        const SharedPtr<AEQueryScope> scope = Root();
        std::vector<KelvoTest::TestColumnSpec> columns;
        for (const char16_t* name : FOLDING_COLUMNS_T)
        {
            columns.push_back({name, SQL_INTEGER});
        }
        AddTable(*scope, columns, u"t");
        struct Case
        {
            const char16_t* m_reference;
            int m_column; // -1: not found
        };
        for (const Case c : {Case{u"ISTANBUL", 5}, Case{u"i\u0307stanbul", 5}, Case{u"\u0131stanbul", -1}, Case{u"STRASSE", 3},
                             Case{u"KELVIN", 4}, Case{u"\u03a3\u039f\u03a6\u038a\u0391", 6}, Case{u"\u03a3\u039f\u03a6\u0399\u0391", -1},
                             Case{u"cafe\u0301", -1}, Case{u"mixedCASE", 2}})
        {
            SCOPED_TRACE(kelvo_wstring(c.m_reference).GetAsUTF8());
            AEColumnInfo info;
            const Failure failure = CaptureFailure([&] { scope->ResolveColumn(Name(u"", c.m_reference), info); });
            // A negative number stands for a name that must not be found at all, and then there is
            // no column to read.
            if (c.m_column < 0)
            {
                EXPECT_EQ("ColumnNotFound", failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_column, info.GetColumnNumberInNamedRelationalExpr());
        }
    }

    TEST_F(QueryScopeTest, FoldedNamesAnswerAlikeUnderATurkishLocale)
    {
        // Present for the same reason as in the other locale test: the mark tells a child that it
        // must not start another one.
        if (nullptr != std::getenv(CHILD_MARK))
        {
            GTEST_SKIP() << "already the child";
        }
        // The filter takes both folding tests, the one that follows the name comparison and the
        // one with fixed answers. The first alone could pass if comparison and look-up both
        // changed with the locale.
        EXPECT_EQ(0, RunUnderATurkishLocale("QueryScopeTest.ResolvesEveryName*:QueryScopeTest.FoldedNamesMatch*"));
    }

    // The outer x has the column b and the inner x does not. The search must stop at the inner
    // table that owns the qualifier instead of going on to an outer one of the same name.
    TEST_F(QueryScopeTest, QualifierNamingAnInnerTableHidesTheOuterOne)
    {
        const SharedPtr<AEQueryScope> outer = Root(AE_QS_WHERE);
        AddTable(*outer, {{u"b", SQL_INTEGER}}, u"x");
        const SharedPtr<AEQueryScope> inner = Child(outer);
        AddTable(*inner, {{u"a", SQL_INTEGER}}, u"x");
        AEColumnInfo info;
        EXPECT_EQ("MultiPartColNameNotBound", CaptureFailure([&] { inner->ResolveColumn(Name(u"x", u"b"), info); }).m_keyOrText);
        // A look-up that fails must not leave the scope marked as depending on its parent.
        EXPECT_FALSE(inner->HasOuterReference());
    }

    // Three levels, with the column in the outermost one, show that the scopes passed on the way
    // are marked along with the one that asked.
    TEST_F(QueryScopeTest, OuterReferenceMarksEveryScopeBetween)
    {
        const SharedPtr<AEQueryScope> root = Root(AE_QS_WHERE);
        AETable& t = AddTable(*root, {{u"k", SQL_INTEGER}}, u"t");
        const SharedPtr<AEQueryScope> middle = Child(root);
        AddTable(*middle, {{u"m", SQL_INTEGER}}, u"u");
        const SharedPtr<AEQueryScope> inner = Child(middle);
        AddTable(*inner, {{u"n", SQL_INTEGER}}, u"v");

        AEColumnInfo info;
        // The name is asked for in the innermost scope, passes the middle one without a match, and
        // resolves in the root.
        inner->ResolveColumn(Name(u"t", u"k"), info);
        EXPECT_EQ(&t, info.GetNamedRelationalExpr());
        EXPECT_EQ(root.Get(), info.GetQueryScopeResolved().Get());
        EXPECT_TRUE(info.IsOuterReference());
        EXPECT_TRUE(inner->HasOuterReference());
        EXPECT_TRUE(middle->HasOuterReference());
        // The root supplied the column from its own table, so for it the reference is not an outer
        // one.
        EXPECT_FALSE(root->HasOuterReference());

        // A GROUP BY expression never reaches outward; a subquery inside one may not either.
        middle->SetCurrentClause(AE_QS_GROUP_BY);
        AEColumnInfo grouped;
        EXPECT_EQ("ColumnNotFound", CaptureFailure([&] { middle->ResolveColumn(Name(u"", u"k"), grouped); }).m_keyOrText);
        AEColumnInfo nested;
        // The inner scope still stands in WHERE, but its way outward leads through the middle
        // scope's GROUP BY, and that is where the search is refused.
        const Failure fromSubquery = CaptureFailure([&] { inner->ResolveColumn(Name(u"", u"k"), nested); });
        ASSERT_TRUE(fromSubquery.m_thrown);
        // The exact key is left open; it just has to differ from the one for a name that does not
        // exist, since k does exist further out.
        EXPECT_NE("ColumnNotFound", fromSubquery.m_keyOrText);
    }

    // The table is registered and has the column, yet the clause hides it. A scope whose current
    // clause is not moved on from FROM would find none of its own columns.
    TEST_F(QueryScopeTest, FromClauseSeesNoTablesOfItsOwnLevel)
    {
        const SharedPtr<AEQueryScope> scope = Root(AE_QS_FROM);
        AddTable(*scope, {{u"a", SQL_INTEGER}}, u"t");
        AEColumnInfo info;
        EXPECT_EQ("ColumnNotFound", CaptureFailure([&] { scope->ResolveColumn(Name(u"", u"a"), info); }).m_keyOrText);
        AENamedRelationalExpr* table = nullptr;
        std::uint16_t column = 0;
        // The own search follows the same rule but reports it as not found, without throwing.
        EXPECT_FALSE(scope->FindOwnColumn(u"a", false, table, column));
    }

    // Adds the tables A and a to one scope, so that the outcome depends on nothing but how the two
    // names are compared.
    TEST_F(QueryScopeTest, CorrelationNamesMustBeUniqueByTheCaseRules)
    {
        struct Case
        {
            std::uint16_t m_identifierCase;
            std::uint16_t m_quotedIdentifierCase;
            bool m_refused;
        };
        // Either rule being case-sensitive makes correlation names compare exactly.
        for (const Case c : {Case{4, 4, true}, Case{4, 3, false}, Case{3, 3, false}})
        {
            SCOPED_TRACE(c.m_identifierCase * 10 + c.m_quotedIdentifierCase);
            m_engine.reset();
            SetIdentifierCase(c.m_identifierCase, c.m_quotedIdentifierCase);
            const SharedPtr<AEQueryScope> scope = Root();
            AddTable(*scope, {{u"a", SQL_INTEGER}}, u"A");
            // The refusal comes from adding the table, before any column is looked up.
            const Failure failure = CaptureFailure([&] { AddTable(*scope, {{u"b", SQL_INTEGER}}, u"a"); });
            // Under 4/4 the names A and a fold together and the second is refused. Under 4/3 one
            // exact rule is enough to keep them apart, so both are accepted.
            EXPECT_EQ(c.m_refused, failure.m_thrown);
            if (c.m_refused)
            {
                EXPECT_EQ("TableOrCorNameNotUnique", failure.m_keyOrText);
            }
            m_tables.clear();
        }
    }

    TEST_F(QueryScopeTest, ColumnsOfOneTableOrAllInOrder)
    {
        const SharedPtr<AEQueryScope> scope = Root();
        AddTable(*scope, {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}}, u"t");
        AddTable(*scope, {{u"c", SQL_INTEGER}}, u"u");
        std::vector<kelvo_wstring> names;
        // The iterator hands out a relation and a column number, and the name is then read from
        // the relation. The order is that of adding the tables and, within each, of its columns.
        for (AEColumnIterator it = scope->GetAllColumns(); it.HasMore();)
        {
            const AEColumnInfo info = it.Next();
            names.push_back(info.GetNamedRelationalExpr()->GetColumn(info.GetColumnNumberInNamedRelationalExpr())->GetName());
        }
        EXPECT_EQ((std::vector<kelvo_wstring>{kelvo_wstring(u"a"), kelvo_wstring(u"b"), kelvo_wstring(u"c")}), names);

        // The column part is left empty because only the qualifier matters, as for u.* in a select
        // list.
        AEColumnIterator onlyU = scope->GetColumns(Name(u"u", u""));
        ASSERT_TRUE(onlyU.HasMore());
        // The number counts within the named table, so c is 0 even though it comes third over both
        // tables.
        EXPECT_EQ(0, onlyU.Next().GetColumnNumberInNamedRelationalExpr());
        EXPECT_FALSE(onlyU.HasMore());
        // Asking past the end is an error, so HasMore has to be checked before each Next.
        EXPECT_EQ("Next", CaptureFailure([&] { onlyU.Next(); }).m_parameters.front());
        // An unknown qualifier is refused when the iterator is requested, instead of giving an
        // empty one.
        EXPECT_EQ("InvalidColumnPrefix", CaptureFailure([&] { scope->GetColumns(Name(u"w", u"")); }).m_keyOrText);
    }

    TEST_F(QueryScopeTest, GeneratedNamesCountPerScope)
    {
        const SharedPtr<AEQueryScope> root = Root();
        EXPECT_EQ(kelvo_wstring(u"EXPR_1"), root->GenerateExprName());
        EXPECT_EQ(kelvo_wstring(u"EXPR_2"), root->GenerateExprName());
        // A child counts from 1 again, so a generated name is unique within its scope but not
        // across the scopes of a statement.
        EXPECT_EQ(kelvo_wstring(u"EXPR_1"), Child(root)->GenerateExprName());
    }

    // Clone moves instead of sharing: it gives back a scope with the source's tables, counter and
    // links, and sets the caller's pointer to null.
    TEST_F(QueryScopeTest, CloneTakesTheScopeOverAndEmptiesTheSource)
    {
        SharedPtr<AEQueryScope> source = Root();
        AETable& t = AddTable(*source, {{u"a", SQL_INTEGER}}, u"t");
        // Uses up EXPR_1, so that the copy giving EXPR_2 below proves that the counter came along.
        source->GenerateExprName();
        // A local node, which the scope points at without owning.
        PSNonTerminalParseNode sortList(PS_NT_SORT_SPECIFICATION_LIST);
        source->SetPtSortSpecList(&sortList);

        const SharedPtr<AEQueryScope> copy = AEQueryScope::Clone(source);
        EXPECT_TRUE(source.IsNull());
        AEColumnInfo info;
        copy->ResolveColumn(Name(u"", u"a"), info);
        // The copy gives the same table object and not a duplicate of it.
        EXPECT_EQ(&t, info.GetNamedRelationalExpr());
        EXPECT_EQ(kelvo_wstring(u"EXPR_2"), copy->GenerateExprName());
        EXPECT_EQ(&sortList, copy->GetPtSortSpecList());

        // Clears the pointer into the parse tree, which has to happen before that tree goes away.
        copy->ClearParseTreeLinks();
        EXPECT_EQ(nullptr, copy->GetPtSortSpecList());
        SharedPtr<AEQueryScope> none;
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEQueryScope::Clone(none); }).m_keyOrText);
    }

    // Scopes refer to the parse tree and to their parents. When the statement's registry goes, it
    // must undo both kinds of link, even for scopes that something else still holds.
    TEST_F(QueryScopeTest, RegistryBreaksTheLinksOfEveryScopeOfTheStatement)
    {
        const SharedPtr<AEQueryScope> root = Root();
        PSNonTerminalParseNode sortList(PS_NT_SORT_SPECIFICATION_LIST);
        root->SetPtSortSpecList(&sortList);
        SharedPtr<AEQueryScope> child;
        SharedPtr<AEQueryScope> grandChild;
        {
            // Lives only to the end of this block, while the scopes are declared outside it, so
            // what the registry leaves behind can be examined afterwards.
            const auto registry = std::make_shared<AEQueryScopeRegistry>();
            EXPECT_EQ(0u, registry->GetScopeCount());
            AEQueryScopeRegistry::Register(registry, root);
            // Just the root was registered by hand; child and grandchild join through their
            // parents, which is how the count reaches 3.
            child = Child(root);
            grandChild = Child(child);
            EXPECT_EQ(3u, registry->GetScopeCount());
            EXPECT_EQ(root.Get(), child->GetParent().Get());
            EXPECT_EQ(child.Get(), grandChild->GetParent().Get());
        }
        // The first scope registered lets its links go as the later ones do.
        EXPECT_EQ(nullptr, root->GetPtSortSpecList());
        // The scopes themselves are still there, but each has let go of its parent, so a chain of
        // scopes does not keep itself alive.
        EXPECT_TRUE(child->GetParent().IsNull());
        EXPECT_TRUE(grandChild->GetParent().IsNull());
        // An empty registry goes without a scope to release.
        EXPECT_NO_THROW(std::make_shared<AEQueryScopeRegistry>().reset());
    }

    // Follows one scope through the end of its registry, scopes made while it has none, and a
    // second registration.
    TEST_F(QueryScopeTest, ALoneScopeHeldElsewhereLetsItsLinksGoAndOutlivesItsRegistry)
    {
        const SharedPtr<AEQueryScope> root = Root();
        PSNonTerminalParseNode sortList(PS_NT_SORT_SPECIFICATION_LIST);
        root->SetPtSortSpecList(&sortList);
        {
            // The registry is made with the allocator of the AE nodes here, unlike in the test
            // before, so its destruction is covered for that kind of storage too.
            auto registry = std::allocate_shared<AEQueryScopeRegistry>(AENodeBlocks::Allocator<AEQueryScopeRegistry>());
            AEQueryScopeRegistry::Register(registry, root);
            EXPECT_EQ(1u, registry->GetScopeCount());
        }
        // Still held here, so the one scope's links were broken as any scope's are.
        EXPECT_EQ(nullptr, root->GetPtSortSpecList());
        // The registry is gone: the scope's children and copies join none, nor the next one.
        const SharedPtr<AEQueryScope> child = Child(root);
        SharedPtr<AEQueryScope> source = Root();
        const auto next = std::make_shared<AEQueryScopeRegistry>();
        // Registering takes in this one scope; the child made earlier is not added along with it,
        // so the count is 1.
        AEQueryScopeRegistry::Register(next, root);
        EXPECT_EQ(1u, next->GetScopeCount());
        // A new scope joins the registry of the scope it is made from. This one comes from the
        // child and the copy from an unregistered source, so the count stays at 1.
        const SharedPtr<AEQueryScope> grandChild = Child(child);
        const SharedPtr<AEQueryScope> copy = AEQueryScope::Clone(source);
        EXPECT_EQ(1u, next->GetScopeCount());
        // A scope registered again joins the registry that holds it now.
        const SharedPtr<AEQueryScope> second = Child(root);
        EXPECT_EQ(2u, next->GetScopeCount());
    }

    // A scope keeps at most one list of sort keys at a time: setting a second before the first is
    // taken is refused, and so is taking when none is kept.
    TEST_F(QueryScopeTest, SortSpecsAreKeptOnceAndHandedOverOnce)
    {
        SharedPtr<AEQueryScope> source = Root();
        EXPECT_EQ("TakeSortSpec", CaptureFailure([&] { source->TakeSortSpec(); }).m_parameters.front());
        source->SetSortSpec({AESortSpec{2, true}, AESortSpec{0, false}});
        // Even an empty list is refused here, because what counts is that a list is already kept
        // and not what it holds.
        EXPECT_EQ("SetSortSpec", CaptureFailure([&] { source->SetSortSpec({}); }).m_parameters.front());

        // A copy takes the kept keys over.
        const SharedPtr<AEQueryScope> copy = AEQueryScope::Clone(source);
        // Taking hands the keys over and leaves the copy with none, in the order in which they
        // were set.
        const std::vector<AESortSpec> specs = copy->TakeSortSpec();
        ASSERT_EQ(2u, specs.size());
        EXPECT_EQ(2, specs[0].m_columnNumber);
        EXPECT_TRUE(specs[0].m_isAscending);
        EXPECT_EQ(0, specs[1].m_columnNumber);
        EXPECT_FALSE(specs[1].m_isAscending);
        EXPECT_EQ("TakeSortSpec", CaptureFailure([&] { copy->TakeSortSpec(); }).m_parameters.front());

        // Handed over, the scope keeps keys again, an empty list too.
        copy->SetSortSpec({});
        // An empty list counts as kept, so this take succeeds and the next one is refused. The
        // scope has to record that a list is present apart from its size.
        EXPECT_TRUE(copy->TakeSortSpec().empty());
        EXPECT_EQ("TakeSortSpec", CaptureFailure([&] { copy->TakeSortSpec(); }).m_parameters.front());
    }

    // The second way to give a scope its keys: they are written straight into the scope's own list
    // and become valid with a separate call.
    TEST_F(QueryScopeTest, SortSpecsResolvedInTheRoomAreKeptAsSetOnes)
    {
        SharedPtr<AEQueryScope> scope = Root();
        EXPECT_FALSE(scope->HasSortSpec());
        // Writes through the reference the scope hands out, so the key lies in the scope at once
        // although it does not count as kept yet.
        scope->SortSpecRoom().push_back(AESortSpec{1, false});
        // Filled but not yet kept: nothing to hand over, and a list may still be set.
        EXPECT_FALSE(scope->HasSortSpec());
        EXPECT_EQ("TakeSortSpec", CaptureFailure([&] { scope->TakeSortSpec(); }).m_parameters.front());
        // From here on the list behaves as one given to SetSortSpec: it can be taken once, and
        // another cannot be set before that.
        scope->KeepSortSpec();
        EXPECT_TRUE(scope->HasSortSpec());
        EXPECT_EQ("SetSortSpec", CaptureFailure([&] { scope->SetSortSpec({}); }).m_parameters.front());

        const std::vector<AESortSpec> specs = scope->TakeSortSpec();
        ASSERT_EQ(1u, specs.size());
        EXPECT_EQ(1, specs[0].m_columnNumber);
        EXPECT_FALSE(specs[0].m_isAscending);
        // Handed over, the room is empty for the next list.
        EXPECT_FALSE(scope->HasSortSpec());
        // Taking has to leave the room empty; a key left behind would come ahead of those of the
        // next list filled in.
        EXPECT_TRUE(scope->SortSpecRoom().empty());
    }
}
