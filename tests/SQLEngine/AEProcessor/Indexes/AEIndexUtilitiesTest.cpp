/*
 * Checks how the conditions of a WHERE clause become predicates an index can answer, and which
 * value types can be looked up in which columns. A case runs from SQL text through the statement
 * builder to a tree, whose AND chain is taken apart, put back into written order and handed to
 * AEIndexUtilities::ExtractIndexablePredicates. The predicates are then turned into short texts
 * and compared with the expected one. The fixture owns the statement while relation, filters and
 * predicates point into its tree, so results have to be read before the next Extract. A second
 * fixture asks about pairs of types directly, without SQL.
 */
#include <sqlext.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/Indexes/AEEqualityPredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AEInIndexablePredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AEIndexUtilities.h"
#include "SQLEngine/AEProcessor/Indexes/AEPrefixPredicate.h"
#include "SQLEngine/AEProcessor/Indexes/AERangePredicate.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::DescribeValue;
    using KelvoTest::FindKind;

    using Predicates = std::vector<std::unique_ptr<AEIndexablePredicate>>;

    /// The conjuncts of a condition, left to right.
    void Conjuncts(AEBooleanExpr* in_condition, std::vector<AEBooleanExpr*>& io_filters)
    {
        // Only AND nodes are opened; an OR or a NOT stays whole as one entry. For (p AND q) AND r
        // the left branch is finished first, which gives p, q, r.
        if (AE_NT_BX_AND == in_condition->GetNodeType())
        {
            Conjuncts(in_condition->GetChild(0)->GetAsBooleanExpr(), io_filters);
            Conjuncts(in_condition->GetChild(1)->GetAsBooleanExpr(), io_filters);
            return;
        }
        io_filters.push_back(in_condition);
    }

    /// A value as DescribeValue shows it; an interval literal as INTERVAL.
    std::string Value(const AENode* in_value)
    {
        // The amount of an interval is left out of the text, so the cases on ym and dy check the
        // side and the inclusiveness of a bound but not its value.
        return (AE_NT_VX_INTERVAL_LITERAL == in_value->GetNodeType()) ? std::string("INTERVAL") : DescribeValue(in_value);
    }

    // A predicate holds its column as a position within its relation, so the name has to be looked
    // up through the relation.
    std::string ColumnName(const AEIndexablePredicate& in_predicate)
    {
        const auto [relation, column] = in_predicate.GetRelationAndColumn();
        return relation->GetColumn(column)->GetName().GetAsUTF8();
    }

    // Writes one end of a range in interval notation, the bracket on the outer side. A lower bound
    // above 1 gives "(1" and an upper bound up to and including 9 gives "9]", joined by the caller
    // to "(1..9]". A missing bound is "-" on either side, so b > 1 alone reads "(1..-".
    std::string Bound(const std::optional<AEIndexBound>& in_bound, bool in_isLower)
    {
        if (!in_bound)
        {
            return "-";
        }
        const std::string value = Value(in_bound->m_value);
        if (in_isLower)
        {
            return (in_bound->m_isInclusive ? "[" : "(") + value;
        }
        return value + (in_bound->m_isInclusive ? "]" : ")");
    }

    /// A predicate as a compact text: EQ a=5, RANGE b(1..9], IN c=1,2, PREFIX d=ab (with
    /// "+recheck" when rows must be checked again), ISNULL e, NOTNULL e.
    std::string Describe(AEIndexablePredicate& in_predicate)
    {
        const std::string column = ColumnName(in_predicate);
        // The kind has to be known before a GetAs... call, since asking a predicate for another
        // kind throws.
        switch (in_predicate.GetKind())
        {
            case AE_IPK_EQUALITY:
                return "EQ " + column + "=" + Value(in_predicate.GetAsEqualityPredicate()->GetValue());
            case AE_IPK_RANGE:
            {
                const AERangePredicate& range = *in_predicate.GetAsRangePredicate();
                return "RANGE " + column + Bound(range.GetLowerBound(), true) + ".." + Bound(range.GetUpperBound(), false);
            }
            case AE_IPK_IN_LIST:
            {
                std::string text = "IN " + column + "=";
                const std::vector<AEValueExpr*> values = in_predicate.GetAsInPredicate()->GetValues();
                for (std::size_t i = 0; i < values.size(); ++i)
                {
                    text += (0 == i ? "" : ",") + Value(values[i]);
                }
                return text;
            }
            case AE_IPK_PREFIX:
            {
                const AEPrefixPredicate& prefix = *in_predicate.GetAsPrefixPredicate();
                // Only prefixes show the recheck mark. A test that cares about it for another kind
                // has to ask NeedsRecheck itself, as the one on source conditions does for a
                // range.
                return "PREFIX " + column + "=" + prefix.GetPrefix().GetAsUTF8() + (in_predicate.NeedsRecheck() ? "+recheck" : "");
            }
            case AE_IPK_IS_NULL:
                return "ISNULL " + column;
            case AE_IPK_IS_NOT_NULL:
                return "NOTNULL " + column;
            default:
                return "?";
        }
    }

    // Joins the predicates in list order, so the expected texts check the order too. An empty list
    // gives an empty text, which is how the cases say that no predicate is wanted.
    std::string Describe(Predicates& in_predicates)
    {
        std::string text;
        for (std::size_t i = 0; i < in_predicates.size(); ++i)
        {
            text += (0 == i ? "" : "; ") + Describe(*in_predicates[i]);
        }
        return text;
    }

    // Filters that are joined with AND, and the text Describe must give for the predicates found
    // in them.
    struct ExtractionCase
    {
        std::vector<std::u16string> m_filters;
        const char* m_expected;
    };

    // Shows the filters of a failed case in its message.
    std::string Text(const std::vector<std::u16string>& in_filters)
    {
        std::string text;
        for (const std::u16string& filter : in_filters)
        {
            text += (text.empty() ? "" : " AND ") + kelvo_wstring(filter).GetAsUTF8();
        }
        return text;
    }

    /// Statements over the test engine's table k, whose opened table carries two indexes.
    class IndexablePredicateTest : public KelvoTest::OptimizerFixture
    {
    protected:
        IndexablePredicateTest()
        {
            // The order of this list sets the column positions the indexes use below: 0 is a, 1 is
            // b and 3 is d. Add new columns at the end, or the index definitions and the check for
            // position 1 will mean other columns.
            Engine().m_tables["k"] = {
                {u"a", SQL_INTEGER},
                {u"b", SQL_INTEGER},
                {u"c", SQL_INTEGER},
                {u"d", SQL_VARCHAR, 20},
                {u"e", SQL_INTEGER},
                {u"ch", SQL_CHAR, 5},
                {u"ts", SQL_TYPE_TIMESTAMP},
                {u"dt", SQL_TYPE_DATE},
                {u"ym", SQL_INTERVAL_YEAR_TO_MONTH},
                {u"dy", SQL_INTERVAL_DAY_TO_SECOND},
                {u"w", SQL_WVARCHAR, 20}};
            Engine().m_tableSetups["k"] = [](KelvoTest::EngineTestTable& io_table) {
                // One index is on a, the other on b and then d. Cases on c, e or w still expect
                // predicates, so extraction does not depend on an index covering the column.
                io_table.AddIndex(u"k_pk", {{0, DSIEXT_SORT_ASCENDING}}, true, true);
                io_table.AddIndex(u"k_bd", {{1, DSIEXT_SORT_ASCENDING}, {3, DSIEXT_SORT_ASCENDING}}, false, false);
            };
        }

        /// Builds SELECT * FROM <from> WHERE f1 AND f2 ... and extracts the predicates of the
        /// first table k from the conjuncts, handed over in the order the filters are
        /// written (the builder orders an AND chain its own way); the failure of the
        /// extraction, if any.
        KelvoTest::Failure Extract(const std::vector<std::u16string>& in_filters, Predicates& out_predicates, const char16_t* in_from = u"k")
        {
            // At least one filter is needed, otherwise the text ends in a bare WHERE.
            std::u16string sql = std::u16string(u"SELECT * FROM ") + in_from + u" WHERE ";
            for (std::size_t i = 0; i < in_filters.size(); ++i)
            {
                sql += (0 == i ? u"" : u" AND ") + in_filters[i];
            }
            // Filters and relation point into the tree of the previous statement, which is
            // destroyed when m_statement is assigned. They are dropped first so that no stale
            // pointer is left if this function returns early.
            m_filters.clear();
            m_relation = nullptr;
            m_statement = BuildQuery(sql);
            std::vector<AEBooleanExpr*> conjuncts = Conjuncts(m_statement.get());
            m_relation = FindTable(m_statement.get(), u"k");
            EXPECT_NE(nullptr, m_relation);
            EXPECT_EQ(in_filters.size(), conjuncts.size()) << kelvo_wstring(sql).GetAsUTF8();
            // The EXPECT macros record a failure and carry on, and the ASSERT ones cannot be used
            // in a function that returns a value. The early return keeps a missing table or a
            // wrong number of conjuncts from being used below.
            if ((nullptr == m_relation) || (in_filters.size() != conjuncts.size()))
            {
                return KelvoTest::Failure{};
            }
            for (const std::u16string& filter : in_filters)
            {
                // The filter alone, described, finds its conjunct.
                std::unique_ptr<AEStatement> alone = BuildQuery(std::u16string(u"SELECT * FROM ") + in_from + u" WHERE " + filter);
                // These pointers belong to the tree held by the statement built just before, so
                // the text has to be taken from them within this pass of the loop.
                const std::vector<AEBooleanExpr*> single = Conjuncts(alone.get());
                // A filter with an AND of its own at the top would give several conjuncts and
                // could not be matched to a single one.
                EXPECT_EQ(1U, single.size()) << kelvo_wstring(filter).GetAsUTF8();
                const std::string text = single.empty() ? std::string() : KelvoTest::DescribeCondition(single[0]);
                // Matching goes by described text because the two trees share no nodes. Entries
                // already taken are null and are skipped.
                const auto found = std::find_if(conjuncts.begin(), conjuncts.end(),
                    [&](const AEBooleanExpr* in_conjunct) { return (nullptr != in_conjunct) && (KelvoTest::DescribeCondition(in_conjunct) == text); });
                EXPECT_NE(conjuncts.end(), found) << text;
                if (conjuncts.end() == found)
                {
                    return KelvoTest::Failure{};
                }
                // The conjunct of the full statement is kept, not the one of the helper statement,
                // which dies with this pass. Its slot is then emptied, so a filter written twice
                // takes two different conjuncts.
                m_filters.push_back(*found);
                *found = nullptr;
            }
            // The list is not emptied here, so callers pass a new one. What it receives refers to
            // nodes of m_statement and is of use only until the next call.
            return CaptureFailure([&] { AEIndexUtilities::ExtractIndexablePredicates(m_relation, m_filters, out_predicates); });
        }

        /// Each case's filters give the described predicates, without failure.
        void ExpectExtractions(const std::vector<ExtractionCase>& in_cases)
        {
            for (const ExtractionCase& testCase : in_cases)
            {
                // Made anew for each case, since the statement behind the previous predicates is
                // replaced by the next Extract.
                Predicates predicates;
                const KelvoTest::Failure failure = Extract(testCase.m_filters, predicates);
                EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                EXPECT_EQ(testCase.m_expected, Describe(predicates)) << Text(testCase.m_filters);
            }
        }

        // A failed build is recorded as a test failure but still returns null; Conjuncts and
        // FindTable accept that and give an empty list or null.
        std::unique_ptr<AEStatement> BuildQuery(const std::u16string& in_sql)
        {
            std::unique_ptr<AEStatement> statement = Build(in_sql.c_str());
            EXPECT_TRUE(statement) << kelvo_wstring(in_sql).GetAsUTF8();
            return statement;
        }

        /// The conjuncts of the first selection's condition.
        static std::vector<AEBooleanExpr*> Conjuncts(AEStatement* in_statement)
        {
            std::vector<AEBooleanExpr*> conjuncts;
            // The condition is the second child of the selection node. The free function is then
            // called with a leading "::" because the member of the same name hides it.
            AENode* select = (nullptr == in_statement) ? nullptr : FindKind(in_statement, AE_NT_RX_SELECT);
            if (nullptr != select)
            {
                ::Conjuncts(select->GetChild(1)->GetAsBooleanExpr(), conjuncts);
            }
            return conjuncts;
        }

        // Walks the table nodes by raising the number of matches to skip until the name fits or
        // none is left. With FROM k, u a search for u looks at k with skip 0 and finds u with skip
        // 1. The first match wins if a table occurs twice.
        static AENamedRelationalExpr* FindTable(AEStatement* in_statement, const char16_t* in_name)
        {
            for (std::uint32_t skip = 0; nullptr != in_statement; ++skip)
            {
                AENode* table = FindKind(in_statement, AE_NT_RX_TABLE, skip);
                if (nullptr == table)
                {
                    return nullptr;
                }
                auto* named = static_cast<AENamedRelationalExpr*>(table->GetAsRelationalExpr());
                kelvo_wstring name;
                named->GetTableName(name);
                if (kelvo_wstring(in_name) == name)
                {
                    return named;
                }
            }
            return nullptr;
        }

        // Owns the tree that the two members below point into.
        std::unique_ptr<AEStatement> m_statement;
        AENamedRelationalExpr* m_relation = nullptr;
        std::vector<AEBooleanExpr*> m_filters;
    };

    TEST_F(IndexablePredicateTest, FiltersBecomePredicatesInTheirOrder)
    {
        // Ranges are the only predicates built from two filters. In the row b > 1, b < 9, b > 3
        // the first filter waits for its other end, the second completes it to (1..9), and the
        // third finds nothing pending and starts a range that stays open. In b > 1, b > 3 the
        // first is still waiting when the second comes, so only (1..- is left.
        const std::vector<ExtractionCase> cases = {
            // Equalities, IN lists, prefixes and NULL tests in filter order, ranges completed
            // where their second bound stands.
            {{u"a = 5", u"b > 1", u"b <= 9", u"c IN (1, 2)", u"d LIKE 'ab%'", u"e IS NULL"},
             "EQ a=5; RANGE b(1..9]; IN c=1,2; PREFIX d=ab; ISNULL e"},
            // The column on the right: the operator is read mirrored.
            {{u"5 < b"}, "RANGE b(5..-"},
            {{u"9 >= b", u"2 <= b"}, "RANGE b[2..9]"},
            {{u"5 = a"}, "EQ a=5"},
            // A second bound the same way while one is pending is dropped.
            {{u"b > 1", u"b > 3"}, "RANGE b(1..-"},
            {{u"b > 1", u"b < 9", u"b > 3"}, "RANGE b(1..9); RANGE b(3..-"},
            // Lower-only ranges come before upper-only ones, each in column order.
            {{u"c < 4", u"b < 7", u"e >= 2", u"a > 1"}, "RANGE a(1..-; RANGE e[2..-; RANGE b-..7); RANGE c-..4)"},
            // Not a seek: inequality, both sides on the table, an expression over the column,
            // a number against a character column.
            {{u"a <> 5", u"a = b", u"a + 1 = 5", u"ch = 5"}, ""},
            // OR, EXISTS and NOT over anything but IS NULL give nothing.
            {{u"(a = 1 OR a = 2)", u"EXISTS (SELECT * FROM u)", u"NOT (a = 3)"}, ""},
            // IN over a sub-query or over values of the table itself gives nothing.
            {{u"a IN (SELECT x FROM u)", u"b IN (1, c)"}, ""},
            {{u"NOT (e IS NULL)", u"d IS NOT NULL"}, "NOTNULL e; NOTNULL d"},
        };
        ExpectExtractions(cases);
    }

    // From the view of k, a column of u is as good as a constant, whichever side of the equals
    // sign it stands on. In k.c = k.e both sides belong to k, so there is no value to look up and
    // no predicate.
    TEST_F(IndexablePredicateTest, AValueOfAnotherRelationIsAnEqualityValue)
    {
        Predicates predicates;
        ASSERT_FALSE(Extract({u"k.a = u.x", u"u.y = k.b", u"k.c = k.e"}, predicates, u"k, u").m_thrown);
        EXPECT_EQ("EQ a=x; EQ b=y", Describe(predicates));
    }

    // The text before the first wildcard becomes the prefix. If only "%" follows, the prefix says
    // all the pattern says; anything else, such as the c in 'ab%c' or the "_" in 'ab_c%', needs a
    // recheck of the rows. A pattern that starts with a wildcard has no prefix to seek by, except
    // that '%' alone matches whatever is not NULL and so becomes NOTNULL.
    TEST_F(IndexablePredicateTest, LikePatternsGivePrefixesUpToTheFirstWildcard)
    {
        // Escapes are resolved before wildcards are looked for. With a backslash as escape, ab\%c%
        // has a literal "%" in the middle and gives the prefix ab%c, while ab\% is left with no
        // wildcard at all and gives nothing. The row with the longest run puts four backslashes
        // into the SQL text: the string literal reads them as two, the escape makes them one, and
        // the prefix is a followed by one backslash.
        const std::vector<ExtractionCase> cases = {
            {{u"d LIKE 'abc'"}, ""},
            {{u"d LIKE '_bc%'"}, ""},
            {{u"d LIKE '%bc'"}, ""},
            {{u"d LIKE '%'"}, "NOTNULL d"},
            {{u"d LIKE '%%'"}, "NOTNULL d"},
            {{u"d LIKE 'ab%'"}, "PREFIX d=ab"},
            {{u"d LIKE 'ab%%'"}, "PREFIX d=ab"},
            {{u"d LIKE 'ab%c'"}, "PREFIX d=ab+recheck"},
            {{u"d LIKE 'ab_c%'"}, "PREFIX d=ab+recheck"},
            {{u"w LIKE 'ab%'"}, "PREFIX w=ab"},
            {{u"d LIKE 'ab\\%c%' ESCAPE '\\'"}, "PREFIX d=ab%c"},
            {{u"d LIKE 'a\\_b%' ESCAPE '\\'"}, "PREFIX d=a_b"},
            {{u"d LIKE 'a\\\\\\\\%' ESCAPE '\\'"}, "PREFIX d=a\\"},
            {{u"d LIKE 'ab\\%' ESCAPE '\\'"}, ""},
            {{u"d LIKE 'ab%\\%' ESCAPE '\\'"}, "PREFIX d=ab+recheck"},
            // A wildcard as the escape is no wildcard where it escapes.
            {{u"d LIKE 'a_%b%' ESCAPE '_'"}, "PREFIX d=a%b"},
            {{u"d LIKE 'a%%b' ESCAPE '%'"}, ""},
            // A pattern or escape that is no character literal, or a pattern over the table.
            {{u"d LIKE ch"}, ""},
            // A number converted to text does not keep the key order: no prefix.
            {{u"a LIKE '1%'"}, ""},
        };
        ExpectExtractions(cases);
    }

    // A bad ESCAPE clause has to stop the statement from being built, with one key for an escape
    // of the wrong length and another for an escape character that stands before something it
    // cannot escape.
    TEST_F(IndexablePredicateTest, BadLiteralEscapesAreRefusedWhenTheStatementIsBuilt)
    {
        const struct
        {
            // The first filter is harmless and the second carries the fault. In 'a\\\\b%' two
            // backslashes reach the SQL text and one is left in the pattern, where it stands
            // before b; in 'ab%\\\\' the one left is the last character and has nothing to escape.
            std::vector<std::u16string> m_filters;
            const char* m_key;
        } cases[] = {
            {{u"a = 1", u"d LIKE 'ab%' ESCAPE 'xy'"}, "InvalidEscapeChar"},
            {{u"a = 1", u"d LIKE 'ab%' ESCAPE ''"}, "InvalidEscapeChar"},
            {{u"a = 1", u"d LIKE 'ab%' ESCAPE '%'"}, "InvalidEscapeSequence"},
            {{u"a = 1", u"d LIKE 'a\\\\b%' ESCAPE '\\'"}, "InvalidEscapeSequence"},
            {{u"a = 1", u"d LIKE 'ab%\\\\' ESCAPE '\\'"}, "InvalidEscapeSequence"},
        };
        // A pattern and escape written as literals are refused as the statement is built,
        // before any seek is looked for, as the server refuses them compiling it; a pattern
        // without "%", which gives no seek, as well.
        for (const auto& testCase : cases)
        {
            std::unique_ptr<AEStatement> statement;
            const std::u16string sql = u"SELECT * FROM k WHERE " + testCase.m_filters[0] + u" AND " + testCase.m_filters[1];
            // Calls the builder directly instead of Extract, because the failure of the build
            // itself is what is checked and there is no tree to extract from.
            const KelvoTest::Failure failure = KelvoTest::BuildStatement(Engine(), sql.c_str(), statement);
            EXPECT_TRUE(failure.m_thrown) << Text(testCase.m_filters);
            EXPECT_EQ(testCase.m_key, failure.m_keyOrText) << Text(testCase.m_filters);
        }
        std::unique_ptr<AEStatement> statement;
        EXPECT_EQ("InvalidEscapeChar", KelvoTest::BuildStatement(Engine(), u"SELECT * FROM k WHERE d LIKE 'ab' ESCAPE 'xy'", statement).m_keyOrText);
        // Where the server's folding of constant conditions drops the predicate, its pattern
        // counts for nothing; kept beside a constant that decides nothing, it is refused. An
        // escape of other than one character is refused wherever it stands.
        const struct
        {
            // In the rows with an empty key the constants settle the result without the LIKE: 1 =
            // 0 AND ... is false, NOT (2 >= 1) is false, 'x' <> 'y' makes the OR true. With 1 = 1
            // AND ... or 1 = 0 OR ... the LIKE still decides and is refused. The last row shows
            // that an escape of two characters is refused even beside 1 = 0.
            const char16_t* m_text;
            const char* m_key;
        } folded[] = {
            {u"SELECT * FROM k WHERE 1 = 0 AND d LIKE 'a\\\\b%' ESCAPE '\\'", ""},
            {u"SELECT * FROM k WHERE d LIKE 'ab%\\\\' ESCAPE '\\' AND NOT (2 >= 1)", ""},
            {u"SELECT * FROM k WHERE d LIKE 'a\\\\b%' ESCAPE '\\' OR 'x' <> 'y'", ""},
            {u"SELECT CASE WHEN false THEN d LIKE 'a%' ESCAPE '%' END FROM k", ""},
            {u"SELECT * FROM (SELECT d LIKE 'a%' ESCAPE '%' AS m FROM k) q WHERE 1.5 < 1", ""},
            {u"SELECT * FROM k WHERE 1 = 1 AND d LIKE 'a\\\\b%' ESCAPE '\\'", "InvalidEscapeSequence"},
            {u"SELECT * FROM k WHERE 1 = 0 OR d LIKE 'a%' ESCAPE '%'", "InvalidEscapeSequence"},
            {u"SELECT CASE WHEN a = 1 THEN d LIKE 'a%' ESCAPE '%' END FROM k", "InvalidEscapeSequence"},
            {u"SELECT * FROM k WHERE 1 = 0 AND d LIKE 'ab%' ESCAPE 'xy'", "InvalidEscapeChar"},
        };
        for (const auto& c : folded)
        {
            // Copied character by character into a narrow string for the messages, which works
            // because the statements are plain ASCII.
            const std::u16string text = c.m_text;
            const KelvoTest::Failure failure = KelvoTest::BuildStatement(Engine(), c.m_text, statement);
            // An empty key stands for a statement that must build, so one column of the table
            // gives both expectations.
            EXPECT_EQ(!std::string(c.m_key).empty(), failure.m_thrown) << std::string(text.begin(), text.end());
            EXPECT_EQ(c.m_key, failure.m_keyOrText) << std::string(text.begin(), text.end());
        }
        // An escape that is no literal is looked at where the pattern is matched.
        Predicates predicates;
        // The escape is a column here, so its value is not known while the statement is built.
        // Neither the build nor the extraction may fail, and no prefix can be worked out.
        EXPECT_FALSE(Extract({u"d LIKE 'a!b%' ESCAPE ch"}, predicates).m_thrown);
        EXPECT_TRUE(predicates.empty());
    }

    TEST_F(IndexablePredicateTest, PredicatesRememberTheConditionsTheyStandFor)
    {
        Predicates predicates;
        // b <= 9 comes first but waits for its lower bound, so the NULL test overtakes it. The
        // range is placed where b >= 2 completes it, ahead of the LIKE '%' that becomes NOTNULL d.
        ASSERT_FALSE(Extract({u"b <= 9", u"NOT (e IS NULL)", u"b >= 2", u"d LIKE '%'"}, predicates).m_thrown);
        // Fatal, because the checks below index into the list.
        ASSERT_EQ(3U, predicates.size());
        EXPECT_EQ("NOTNULL e", Describe(*predicates[0]));
        // The source is the whole NOT condition as it stands in the filter list, not the IS NULL
        // inside it.
        EXPECT_EQ((std::vector<AEBooleanExpr*>{m_filters[1]}), predicates[0]->GetSourceExpressions());
        EXPECT_EQ(AE_NT_BX_NOT, m_filters[1]->GetNodeType());
        // A range lists its lower bound's comparison first.
        EXPECT_EQ("RANGE b[2..9]", Describe(*predicates[1]));
        EXPECT_EQ((std::vector<AEBooleanExpr*>{m_filters[2], m_filters[0]}), predicates[1]->GetSourceExpressions());
        EXPECT_EQ((std::vector<AEBooleanExpr*>{m_filters[3]}), predicates[2]->GetSourceExpressions());
        EXPECT_FALSE(predicates[1]->NeedsRecheck());
        // Each predicate names a column of the table, here the keys of its indexes.
        EXPECT_EQ(m_relation, predicates[1]->GetRelationAndColumn().first);
        // Position 1 is b in the column list of the fixture, counted from 0.
        EXPECT_EQ(1, predicates[1]->GetRelationAndColumn().second);
    }

    TEST_F(IndexablePredicateTest, TypesThatAnIndexCannotAnswerGiveNoPredicate)
    {
        // The type of the value decides along with the operator. A timestamp against the date
        // column dt gives nothing, while the same literal against ts is an equality. In ch IN
        // ('a', 1) the number alone spoils the list: the whole condition is dropped, not just the
        // one value.
        const std::vector<ExtractionCase> cases = {
            {{u"dt = {ts '2020-01-02 03:04:05'}"}, ""},
            {{u"ts = {ts '2020-01-02 03:04:05'}"}, "EQ ts=2020-01-02 03:04:05"},
            {{u"ym > INTERVAL '1' YEAR"}, "RANGE ym(INTERVAL..-"},
            {{u"dy < INTERVAL '2' DAY"}, "RANGE dy-..INTERVAL)"},
            // Every value of an IN list must be one the index can look up.
            {{u"ch IN ('a', 'b')"}, "IN ch=a,b"},
            {{u"ch IN ('a', 1)"}, ""},
        };
        ExpectExtractions(cases);
    }

    TEST_F(IndexablePredicateTest, ANullFilterIsRefused)
    {
        Predicates predicates;
        // Run only to get a real relation and a real filter to put beside the null one.
        ASSERT_FALSE(Extract({u"a = 1"}, predicates).m_thrown);
        std::vector<AEBooleanExpr*> filters{m_filters[0], nullptr};
        // Removes the predicate of the first extraction, which would otherwise be mixed up with
        // what the failing call leaves behind.
        predicates.clear();
        EXPECT_THROW(AEIndexUtilities::ExtractIndexablePredicates(m_relation, filters, predicates), SEInvalidArgumentException);
        // The filter before the null one has already been turned into a predicate when the
        // exception comes, and it stays in the list. A caller that catches the failure must not
        // take the list for empty.
        EXPECT_EQ("EQ a=1", Describe(predicates));
    }

    TEST_F(IndexablePredicateTest, PredicatesCheckWhatTheyAreMadeOf)
    {
        Predicates predicates;
        ASSERT_FALSE(Extract({u"a = 1"}, predicates).m_thrown);
        AEBooleanExpr* filter = m_filters[0];
        // Positions run from 0 to count - 1, so count itself is the first one out of range.
        const std::uint16_t count = m_relation->GetColumnCount();
        // In this call and the three after it one argument is wrong at a time: the column
        // position, the relation, an empty list of source conditions, a null source condition.
        EXPECT_THROW(AEIndexablePredicate(AE_IPK_IS_NULL, filter, m_relation, count), SEInvalidArgumentException);
        EXPECT_THROW(AEIndexablePredicate(AE_IPK_IS_NULL, filter, nullptr, 0), SEInvalidArgumentException);
        EXPECT_THROW(AEIndexablePredicate(AE_IPK_IS_NULL, std::vector<AEBooleanExpr*>{}, m_relation, 0), SEInvalidArgumentException);
        EXPECT_THROW(AEIndexablePredicate(AE_IPK_IS_NULL, nullptr, m_relation, 0), SEInvalidArgumentException);
        // A range needs at least one bound; one with neither would not restrict anything.
        EXPECT_THROW(AERangePredicate(m_relation, 0, std::nullopt, std::nullopt), SEInvalidArgumentException);
        EXPECT_THROW(AEPrefixPredicate(nullptr, m_relation, 0, kelvo_wstring(u""), true), SEInvalidArgumentException);

        AEIndexablePredicate& equality = *predicates.at(0);
        // The conversion gives back the same object when the kind fits and throws when it does
        // not, so a caller has no null result to test for.
        EXPECT_EQ(&equality, equality.GetAsEqualityPredicate());
        EXPECT_THROW(equality.GetAsRangePredicate(), SEInvalidOperationException);
        EXPECT_THROW(equality.GetAsInPredicate(), SEInvalidOperationException);
        EXPECT_THROW(equality.GetAsPrefixPredicate(), SEInvalidOperationException);
        // Uses the last valid position, the counterpart to the refused one above, and shows that
        // the base class can be used directly for a kind without a value.
        AEIndexablePredicate isNull(AE_IPK_IS_NULL, filter, m_relation, static_cast<std::uint16_t>(count - 1));
        EXPECT_THROW(isNull.GetAsEqualityPredicate(), SEInvalidOperationException);
    }

    /// Index lookups by type: the interval table and the other refusals.
    class IndexingConversionTest : public KelvoTest::OptimizerFixture
    {
    protected:
        // Type descriptions come from the factory of the fixture's connection; the caller owns the
        // result.
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> Type(std::int16_t in_sqlType)
        {
            return m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType);
        }

        // The value comes first and the column second, and the order matters: a date value can be
        // looked up in a timestamp column, but not a timestamp in a date column. Both descriptions
        // are temporaries that live until the call is done.
        bool Supported(std::int16_t in_value, std::int16_t in_column)
        {
            return AEIndexUtilities::IsSupportedConversionForIndexing(*Type(in_value), *Type(in_column));
        }
    };

    // Only the last field of an interval type counts, not the first. DAY TO HOUR ends in hours, so
    // it can be looked up in HOUR TO SECOND, which ends in seconds, but not in DAY, which is
    // coarser. Year and month types do not mix with day and time types.
    TEST_F(IndexingConversionTest, IntervalsMatchTheirFamilyEndingInTheSameOrAFinerField)
    {
        const std::int16_t Y = SQL_INTERVAL_YEAR, M = SQL_INTERVAL_MONTH, YM = SQL_INTERVAL_YEAR_TO_MONTH;
        const std::int16_t D = SQL_INTERVAL_DAY, H = SQL_INTERVAL_HOUR, MI = SQL_INTERVAL_MINUTE, S = SQL_INTERVAL_SECOND;
        const std::int16_t DH = SQL_INTERVAL_DAY_TO_HOUR, DM = SQL_INTERVAL_DAY_TO_MINUTE, DS = SQL_INTERVAL_DAY_TO_SECOND;
        const std::int16_t HM = SQL_INTERVAL_HOUR_TO_MINUTE, HS = SQL_INTERVAL_HOUR_TO_SECOND, MS = SQL_INTERVAL_MINUTE_TO_SECOND;
        const std::vector<std::int16_t> all{Y, M, YM, D, H, MI, S, DH, DM, DS, HM, HS, MS};
        // The lists from here on are named by the coarsest last field they allow; each is the one
        // before it without the columns that end one step too early.
        const std::vector<std::int16_t> dayTime{D, H, MI, S, DH, DM, DS, HM, HS, MS};
        const std::vector<std::int16_t> fromHour{H, MI, S, DH, DM, DS, HM, HS, MS};
        const std::vector<std::int16_t> fromMinute{MI, S, DM, DS, HM, HS, MS};
        const std::vector<std::int16_t> fromSecond{S, DS, HS, MS};
        const struct
        {
            // Value types that share a last field also share a row, as HOUR and DAY TO HOUR do.
            std::vector<std::int16_t> m_values;
            std::vector<std::int16_t> m_columns;
        } rows[] = {
            {{Y}, {Y, M, YM}},
            {{M, YM}, {M, YM}},
            {{D}, dayTime},
            {{H, DH}, fromHour},
            {{MI, DM, HM}, fromMinute},
            {{S, DS, HS, MS}, fromSecond},
        };
        for (const auto& row : rows)
        {
            for (std::int16_t value : row.m_values)
            {
                // Runs over all interval types, not just the listed ones, so pairs left out of a
                // row are checked to be refused. A YEAR value, for instance, is tried against DAY
                // and must fail.
                for (std::int16_t column : all)
                {
                    const bool expected = row.m_columns.end() != std::find(row.m_columns.begin(), row.m_columns.end(), column);
                    EXPECT_EQ(expected, Supported(value, column)) << value << " against " << column;
                }
                // An interval value is not looked up in a number or text column either.
                EXPECT_FALSE(Supported(value, SQL_INTEGER)) << value;
                EXPECT_FALSE(Supported(value, SQL_VARCHAR)) << value;
            }
        }
    }

    TEST_F(IndexingConversionTest, OtherTypePairs)
    {
        // Direction matters here too. Text can be looked up in an integer column, but a number
        // cannot in a character column, whose keys are ordered as text: there "10" sorts before
        // "9". A timestamp has a time of day that a date column cannot hold, while a date fits
        // into a timestamp.
        const struct
        {
            std::int16_t m_value;
            std::int16_t m_column;
            bool m_supported;
        } rows[] = {
            {SQL_INTEGER, SQL_BIGINT, true},
            {SQL_VARCHAR, SQL_INTEGER, true},
            {SQL_WVARCHAR, SQL_CHAR, true},
            {SQL_INTEGER, SQL_CHAR, false},
            {SQL_DOUBLE, SQL_WVARCHAR, false},
            {SQL_TYPE_TIMESTAMP, SQL_TYPE_DATE, false},
            {SQL_TYPE_TIMESTAMP, SQL_TYPE_TIME, false},
            {SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, true},
            {SQL_TYPE_DATE, SQL_TYPE_TIMESTAMP, true},
            {SQL_INTEGER, SQL_INTERVAL_DAY, true},
        };
        for (const auto& row : rows)
        {
            EXPECT_EQ(row.m_supported, Supported(row.m_value, row.m_column)) << row.m_value << " against " << row.m_column;
        }
        // A column of a custom type is never looked up by conversion.
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> custom = Type(SQL_INTEGER);
        // Value and column are both SQL_INTEGER, as in a = 5, which does give a predicate, so the
        // flag alone accounts for the refusal.
        custom->SetCustomTypeFlag(1);
        EXPECT_FALSE(AEIndexUtilities::IsSupportedConversionForIndexing(*Type(SQL_INTEGER), *custom));
    }
}
