#include <sqlext.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ETreeTestSupport.h"
#include "DSI/Client/DSIBinaryCollation.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanValueExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparison.h"
#include "SQLEngine/Executor/ETree/Boolean/ETExistsPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInSQPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInVLPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETLikePredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETNot.h"
#include "SQLEngine/Executor/ETree/Boolean/ETNullPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ETOr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"
#include "SQLEngine/Executor/ETree/ETNodeType.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using ETTesting::FixedBoolean;
        using ETTesting::Int;
        using ETTesting::IntComparisonFunctor;
        using ETTesting::Name;
        using ETTesting::OptionalInt;
        using ETTesting::VectorRelation;
        using OptionalText = std::optional<std::string>;

        // Short names keep the truth tables below readable. They have the enumeration type rather
        // than ETBoolean, so they can be table fields as well as arguments.
        constexpr ETBoolean::Value T = ET_TRUE;
        constexpr ETBoolean::Value F = ET_FALSE;
        constexpr ETBoolean::Value U = ET_UNKNOWN;

        Support::SqlTypeMetadata* VarcharType()
        {
            // Created at the first call and kept for the rest of the run. release() gives up
            // ownership and nothing deletes the object, so nodes and requests may hold the raw
            // pointer without regard to its lifetime.
            static Support::SqlTypeMetadata* type = ETTesting::Metadata(SQL_VARCHAR).release();
            return type;
        }

        /// A settable narrow string (NULL when empty optional).
        class TextValue : public ETValueExpr
        {
        public:
            // The value stays a public member, so a test that keeps the shared pointer can change
            // the text under a node that already exists, as the caching test does.
            explicit TextValue(OptionalText in_value) : m_value(std::move(in_value))
            {
            }
            void AcceptVisitor(ETNodeVisitor*) override
            {
            }
            ETNodeType GetNodeType() const override
            {
                // A leaf needs some node type; this one reports itself as a parameter, with no
                // children and a visitor call that does nothing.
                return ET_NT_PARAMETER;
            }
            std::size_t GetChildCount() const override
            {
                return 0;
            }
            ETNode* GetChild(std::size_t) override
            {
                return nullptr;
            }
            Support::kelvo_wstring GetLogString() const override
            {
                return Support::kelvo_wstring("TextValue");
            }
            bool RetrieveData(ETDataRequest& io_request) override
            {
                if (!m_value)
                {
                    // NULL is signalled by the flag alone; no buffer is filled in this case.
                    io_request.GetSqlData()->SetNull(true);
                    return false;
                }
                // The flag is cleared explicitly, because a request used before may still carry
                // the NULL of an earlier row. An empty string takes this path too, with length 0,
                // and so stays distinct from NULL.
                io_request.GetSqlData()->SetNull(false);
                return SatisfyWith(io_request, m_value->data(), static_cast<std::uint32_t>(m_value->size()));
            }

            OptionalText m_value;
        };

        // Text(std::nullopt) is an operand whose value is NULL. That differs from an empty
        // SharedPtr<TextValue>, which means that there is no operand at all.
        Support::SharedPtr<TextValue> Text(OptionalText in_value)
        {
            return Support::SharedPtr<TextValue>(new TextValue(std::move(in_value)));
        }

        TEST(ETBoolean, NotOfEachValue)
        {
            EXPECT_EQ(F, !ETBoolean(T));
            EXPECT_EQ(T, !ETBoolean(F));
            EXPECT_EQ(U, !ETBoolean(U));
            // 7 is none of the three truth values, and the negation must throw instead of mapping
            // it to one of them.
            EXPECT_THROW(!ETBoolean(static_cast<ETBoolean::Value>(7)), std::runtime_error);
        }

        TEST(ETConnectives, TruthTablesWithShortCircuit)
        {
            // A row holds the two inputs, then for AND and for OR the expected result and whether
            // the right side is evaluated.
            struct Case
            {
                ETBoolean::Value m_left;
                ETBoolean::Value m_right;
                ETBoolean::Value m_and;
                bool m_andReadsRight;
                ETBoolean::Value m_or;
                bool m_orReadsRight;
            };
            // AND skips its right side only after FALSE, and OR only after TRUE. UNKNOWN on the
            // left decides neither: U AND F is F, and U OR T is T, so the right side must still be
            // read.
            const Case cases[] = {
                {T, T, T, true, T, false}, {T, F, F, true, T, false}, {T, U, U, true, T, false},
                {F, T, F, false, T, true}, {F, F, F, false, F, true}, {F, U, F, false, U, true},
                {U, T, U, true, T, true},  {U, F, F, true, U, true},  {U, U, U, true, U, true},
            };
            for (const Case& testCase : cases)
            {
                // The right-hand node increments this counter through the pointer it is given,
                // which makes the short circuit visible: 0 means that the right side was never
                // evaluated.
                int rightReads = 0;
                ETAnd conjunction(
                    std::make_unique<FixedBoolean>(testCase.m_left), std::make_unique<FixedBoolean>(testCase.m_right, &rightReads));
                EXPECT_EQ(testCase.m_and, conjunction.Evaluate()) << Name(testCase.m_left) << " AND " << Name(testCase.m_right);
                EXPECT_EQ(testCase.m_andReadsRight ? 1 : 0, rightReads);

                // The counter serves both connectives, so the read made by AND has to be cleared
                // before OR runs.
                rightReads = 0;
                ETOr disjunction(
                    std::make_unique<FixedBoolean>(testCase.m_left), std::make_unique<FixedBoolean>(testCase.m_right, &rightReads));
                EXPECT_EQ(testCase.m_or, disjunction.Evaluate()) << Name(testCase.m_left) << " OR " << Name(testCase.m_right);
                EXPECT_EQ(testCase.m_orReadsRight ? 1 : 0, rightReads);

                ETNot negation(std::make_unique<FixedBoolean>(testCase.m_left));
                EXPECT_EQ(!ETBoolean(testCase.m_left), negation.Evaluate());
            }
            // A missing child is refused on construction, so the error appears where the tree is
            // built and not at the first evaluation.
            EXPECT_THROW(ETAnd(std::make_unique<ETBooleanTrue>(), nullptr), SEInvalidArgumentException);
            EXPECT_THROW(ETNot(nullptr), SEInvalidArgumentException);
        }

        TEST(ETConnectives, FailingRightOpenClosesTheLeft)
        {
            auto left = std::make_unique<FixedBoolean>(T);
            auto right = std::make_unique<FixedBoolean>(T);
            // Taken before the move, since the connective owns the node from then on.
            FixedBoolean* leftNode = left.get();
            right->m_failOpen = true;
            ETOr disjunction(std::move(left), std::move(right));
            EXPECT_THROW(disjunction.Open(), std::runtime_error);
            // Open either succeeds for both children or leaves none open. The caller sees the
            // exception and has no reason to call Close, so the connective must close the left
            // child itself.
            EXPECT_FALSE(leftNode->IsOpen());
            // The children have the indexes 0 and 1, so 2 is the first one out of range.
            EXPECT_THROW(disjunction.GetChild(2), SEInvalidArgumentException);
        }

        // Covers IN over a list of values, including the number of element comparisons, which
        // shows where the search stops.
        TEST(ETInVLPredicate, ListCases)
        {
            struct Case
            {
                OptionalInt m_operand;
                std::vector<OptionalInt> m_list;
                ETBoolean::Value m_result;
                int m_comparisons;
            };
            const std::nullopt_t null = std::nullopt;
            // An empty list is FALSE even for a NULL operand, and a NULL operand over a filled
            // list is UNKNOWN without any comparison. NULL elements are not compared but are
            // remembered: 1 IN (NULL, 1) is TRUE after one comparison, while 1 IN (NULL, 2) finds
            // no match and ends as UNKNOWN instead of FALSE. The last row stops at its first
            // element, so it counts 1 and not 3.
            const Case cases[] = {
                {1, {}, F, 0},           {null, {}, F, 0},       {null, {1, 2}, U, 0},
                {1, {null, 1}, T, 1},    {1, {null, 2}, U, 1},   {1, {2, 3}, F, 2},
                {1, {1, 2, 3}, T, 1},
            };
            for (const Case& testCase : cases)
            {
                std::vector<ETValueExprPtr> elements;
                for (const OptionalInt& element : testCase.m_list)
                {
                    elements.push_back(Int(element));
                }
                // The functor counts its calls here; it is a new variable for each case, so the
                // counts do not add up.
                int comparisons = 0;
                ETInVLPredicate predicate(
                    ETTesting::IntegerType(),
                    Int(testCase.m_operand),
                    std::make_unique<ETValueList>(std::move(elements)),
                    std::make_unique<IntComparisonFunctor>(SE_COMP_EQ, &comparisons));
                EXPECT_EQ(testCase.m_result, predicate.Evaluate());
                EXPECT_EQ(testCase.m_comparisons, comparisons);
            }
        }

        TEST(ETNullPredicate, NullAndEmptyStrings)
        {
            struct Case
            {
                OptionalText m_value;
                bool m_emptyStringIsNull;
                ETBoolean::Value m_result;
            };
            // The flag changes one outcome only: the empty string is NULL with it and a value
            // without it. A real NULL and the text "a" answer alike under both settings.
            const Case cases[] = {
                {std::nullopt, false, T}, {std::nullopt, true, T}, {"", false, F},
                {"", true, T},            {"a", false, F},         {"a", true, F},
            };
            for (const Case& testCase : cases)
            {
                ETNullPredicate predicate(Text(testCase.m_value), VarcharType(), testCase.m_emptyStringIsNull);
                EXPECT_EQ(testCase.m_result, predicate.Evaluate());
            }
            // The flag is about strings. An integer 0 is not NULL even when the flag is on.
            ETNullPredicate integer(Int(0), ETTesting::IntegerType(), true);
            EXPECT_EQ(F, integer.Evaluate());
        }

        // An empty in_escape pointer stands for a LIKE without an ESCAPE clause, while a pointer
        // to a NULL text stands for ESCAPE NULL. The two behave differently, so callers must not
        // exchange them. The binary collation makes matching sensitive to case.
        std::unique_ptr<ETLikePredicate> Like(
            Support::SharedPtr<TextValue> in_value,
            Support::SharedPtr<TextValue> in_pattern,
            Support::SharedPtr<TextValue> in_escape,
            bool in_emptyStringIsNull)
        {
            return std::make_unique<ETLikePredicate>(
                VarcharType(),
                std::move(in_value),
                std::move(in_pattern),
                std::move(in_escape),
                Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation()),
                in_emptyStringIsNull);
        }

        TEST(ETLikePredicate, MatchesWithAndWithoutTheEmptyStringFlag)
        {
            // m_plain is the expected answer with the empty string as an ordinary value,
            // m_emptyIsNull the answer with empty strings treated as NULL.
            struct Case
            {
                OptionalText m_value;
                OptionalText m_pattern;
                OptionalText m_escape;
                ETBoolean::Value m_plain;
                ETBoolean::Value m_emptyIsNull;
            };
            const std::nullopt_t null = std::nullopt;
            // With the flag on, NULL or an empty string on both sides gives TRUE, while "a"
            // against a NULL pattern stays UNKNOWN. Trailing spaces count on either side, so "abc
            // " does not match "abc". In "a\%%" the first % is literal and the second a wildcard,
            // so "a%bc" matches and "abc" does not. With ESCAPE '!' the backslash is plain text,
            // so the pattern a\% matches a\b. The position of the rows matters, because the loop
            // below picks out the row at index 11.
            const Case cases[] = {
                {null, "", null, U, T},         {"", null, null, U, T},        {null, null, null, U, T},
                {"a", null, null, U, U},        {"abc  ", "abc", null, F, F},  {"abc", "abc ", null, F, F},
                {"Abc", "abc", null, F, F},     {"aXc", "a_c", null, T, T},    {"abcdef", "a%f", null, T, T},
                {"a%", "a!%", "!", T, T},       {"ab", "a!%", "!", F, F},      {"a", "a", OptionalText(null), T, T},
                // Without an ESCAPE clause the backslash escapes; with one it is a character.
                {"a%b", "a\\%b", null, T, T}, {"axb", "a\\%b", null, F, F}, {"a_b", "a\\_b", null, T, T},
                {"axb", "a\\_b", null, F, F}, {"a\\b", "a\\\\b", null, T, T}, {"a%bc", "a\\%%", null, T, T},
                {"abc", "a\\%%", null, F, F}, {"a\\b", "a\\%", "!", T, T},
                // A wildcard as the escape is no wildcard: doubled it is itself.
                {"a%", "a%%", "%", T, T},       {"ab", "a%%", "%", F, F},      {"a_", "a__", "_", T, T},
                {"a%", "a_%", "_", T, T},
            };
            for (const Case& testCase : cases)
            {
                for (const bool emptyIsNull : {false, true})
                {
                    // The last row has an escape operand that is NULL: UNKNOWN unless the
                    // value and pattern settle it first.
                    const bool hasEscape = testCase.m_escape.has_value() || (&testCase == &cases[11]);
                    auto predicate = Like(
                        Text(testCase.m_value),
                        Text(testCase.m_pattern),
                        hasEscape ? Text(testCase.m_escape) : Support::SharedPtr<TextValue>(),
                        emptyIsNull);
                    // For the row at index 11 the two answers in the table are not used; UNKNOWN
                    // is expected under both settings of the flag.
                    const ETBoolean::Value expected =
                        (&testCase == &cases[11]) ? U : (emptyIsNull ? testCase.m_emptyIsNull : testCase.m_plain);
                    EXPECT_EQ(expected, predicate->Evaluate())
                        << testCase.m_value.value_or("NULL") << " LIKE " << testCase.m_pattern.value_or("NULL")
                        << " empty-is-null " << emptyIsNull;
                }
            }
        }

        TEST(ETLikePredicate, InvalidEscapesAndSequences)
        {
            // An escape must be exactly one character, so both the empty string and a string of
            // two are refused, although value and pattern are equal and no escape occurs in the
            // pattern.
            for (const char* escape : {"", "ab"})
            {
                auto predicate = Like(Text("a"), Text("a"), Text(std::string(escape)), false);
                try
                {
                    predicate->Evaluate();
                    // Reached only if Evaluate returns normally. Without it, a missing exception
                    // would let the test pass unnoticed.
                    ADD_FAILURE() << "escape '" << escape << "' accepted";
                }
                catch (const SESqlErrorException& in_error)
                {
                    EXPECT_EQ(Support::DIAG_INVALID_ESC_CHAR, in_error.GetDiagState());
                    EXPECT_EQ("InvalidEscapeChar", in_error.GetMessageKeyOrText().GetAsUTF8());
                    EXPECT_STREQ("42604", in_error.GetCustomState().GetCString());
                }
            }
            // An escape before an ordinary character or last, the backslash without an ESCAPE
            // clause as well: refused with the server's state.
            const std::pair<const char*, const char*> sequences[] = {
                {"a!b", "!"}, {"a!", "!"}, {"a\\b", nullptr}, {"a\\", nullptr}, {"a%b", "%"}, {"a_", "_"}};
            for (const auto& [pattern, escape] : sequences)
            {
                // nullptr has to become an empty pointer here and not a text, so that the default
                // backslash applies.
                auto sequence = Like(Text("ab"), Text(pattern), (nullptr == escape) ? Support::SharedPtr<TextValue>() : Text(escape), false);
                try
                {
                    sequence->Evaluate();
                    ADD_FAILURE() << "escape sequence accepted: " << pattern;
                }
                catch (const Support::ErrorException& in_error)
                {
                    EXPECT_EQ(Support::DIAG_INVALID_ESC_SQNCE, in_error.GetDiagState()) << pattern;
                    EXPECT_STREQ("42601", in_error.GetCustomState().GetCString()) << pattern;
                }
            }
        }

        TEST(ETLikePredicate, ResultIsCachedUntilADependencyMoves)
        {
            // The test and the predicate share these two operands, so a new m_value is what the
            // predicate would read at its next retrieval.
            const Support::SharedPtr<TextValue> value = Text("apple");
            const Support::SharedPtr<TextValue> pattern = Text("a%");
            auto predicate = Like(value, pattern, Support::SharedPtr<TextValue>(), false);
            VectorRelation valueSource({1, 2});
            VectorRelation patternSource({1, 2});
            // Value and pattern have a listener each, so a move of one source can be told apart
            // from a move of the other. The relations only serve as sources of invalidation; their
            // rows are not used by the predicate.
            valueSource.RegisterCacheInvalidationListener(predicate->GetValueListener());
            patternSource.RegisterCacheInvalidationListener(predicate->GetPatternListener());

            EXPECT_EQ(T, predicate->Evaluate());
            // Without a move of what it depends on, the node keeps its answer.
            value->m_value = "banana";
            EXPECT_EQ(T, predicate->Evaluate());
            // The move invalidates the value, so the next evaluation reads "banana", which does
            // not match "a%".
            valueSource.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1});
            EXPECT_EQ(F, predicate->Evaluate());

            pattern->m_value = "b%";
            // The new pattern "b%" would match "banana", but its source has not moved yet, so the
            // cached FALSE still stands. After the move in the next line the answer turns to TRUE.
            EXPECT_EQ(F, predicate->Evaluate());
            patternSource.Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1});
            EXPECT_EQ(T, predicate->Evaluate());
            // Evaluating must also reset both listeners. If one stayed invalidated, the answer
            // would be computed anew each time and the cache would have no effect.
            EXPECT_FALSE(predicate->GetValueListener()->IsInvalidated());
            EXPECT_FALSE(predicate->GetPatternListener()->IsInvalidated());
        }

        TEST(ETExistsPredicate, OneRowAnswersWithARowLimitOfOne)
        {
            auto rows = std::make_unique<VectorRelation>(std::vector<OptionalInt>{1, 2, 3});
            VectorRelation* relation = rows.get();
            ETExistsPredicate exists(std::move(rows));
            exists.Open();
            // One row is enough to decide EXISTS, so the limit is handed to the relation when it
            // is opened and the subquery can avoid producing more.
            EXPECT_TRUE(relation->m_lastContext.m_hasRowLimit);
            EXPECT_EQ(1U, relation->m_lastContext.m_rowLimit);
            EXPECT_EQ(T, exists.Evaluate());
            EXPECT_EQ(T, exists.Evaluate());
            // Two evaluations cost two moves: each one asks the relation for a row again, and
            // neither reads beyond the first of the three rows.
            EXPECT_EQ(2U, relation->m_moves);

            ETExistsPredicate none(std::make_unique<VectorRelation>(std::vector<OptionalInt>{}));
            none.Open();
            // Without rows the answer is FALSE; EXISTS has no UNKNOWN outcome here.
            EXPECT_EQ(F, none.Evaluate());
        }

        // A subquery that reads no enclosing row is asked once, as the predicate opens; each
        // opening (a new execution) asks it again.
        TEST(ETExistsPredicate, AnsweredOnceIsReadAtEachOpening)
        {
            for (const bool rowsThere : {true, false})
            {
                SCOPED_TRACE(rowsThere ? "rows" : "no row");
                auto rows = std::make_unique<VectorRelation>(rowsThere ? std::vector<OptionalInt>{1, 2} : std::vector<OptionalInt>{});
                VectorRelation* relation = rows.get();
                // The second argument turns on the mode in which the answer is found during Open
                // and kept, in contrast to the test above, where each evaluation moves the
                // relation.
                ETExistsPredicate exists(std::move(rows), true);
                exists.Open();
                // Checked before any Evaluate, so this one move can only come from Open.
                EXPECT_EQ(1U, relation->m_moves);
                EXPECT_TRUE(relation->m_lastContext.m_hasRowLimit);
                EXPECT_EQ(1U, relation->m_lastContext.m_rowLimit);
                for (int row = 0; row < 3; ++row)
                {
                    EXPECT_EQ(rowsThere ? T : F, exists.Evaluate());
                }
                EXPECT_EQ(1U, relation->m_moves);
                // Closing and opening again must drop the kept answer. The move counter carries on
                // across the two openings, so it rises from 1 to 2.
                exists.Close();
                exists.Open();
                EXPECT_EQ(2U, relation->m_moves);
                EXPECT_EQ(rowsThere ? T : F, exists.Evaluate());
            }
        }

        // Reads a truth value as an SQL BIT: TRUE and FALSE become a byte of 1 or 0, and UNKNOWN
        // becomes NULL. RetrieveData returns false in each of these cases.
        TEST(ETBooleanValueExpr, BitOfEachTruthValue)
        {
            const std::unique_ptr<Support::SqlTypeMetadata> bit = ETTesting::Metadata(SQL_BIT);
            for (const ETBoolean::Value value : {T, F, U})
            {
                ETBooleanValueExpr node(std::make_unique<FixedBoolean>(value));
                ETDataRequest request(bit.get(), false);
                EXPECT_FALSE(node.RetrieveData(request));
                if (U == value)
                {
                    // The buffer is not examined here, since its content has no meaning once the
                    // NULL flag is set.
                    EXPECT_TRUE(request.GetSqlData()->IsNull());
                }
                else
                {
                    EXPECT_FALSE(request.GetSqlData()->IsNull());
                    EXPECT_EQ((T == value) ? 1 : 0, *static_cast<const std::uint8_t*>(request.GetSqlData()->GetBuffer()));
                }
            }
            ETBooleanValueExpr node(std::make_unique<FixedBoolean>(T));
            // The node delivers its result as a BIT only; a request typed as integer is refused
            // with an exception and is not converted.
            ETDataRequest integer(ETTesting::IntegerType(), false);
            EXPECT_THROW(node.RetrieveData(integer), std::runtime_error);
        }

        // Chooses the predicate that Subquery builds: = ALL, = ANY, or IN.
        enum SubqueryKind
        {
            EQ_ALL,
            EQ_ANY,
            IN
        };

        // Returns the common base class, so one table can drive the three predicates through the
        // same Open, Evaluate and Close. The rows are moved into the predicate, and a caller that
        // wants to read their counters must take the raw pointer beforehand.
        std::unique_ptr<ETComplexBooleanExpr> Subquery(
            SubqueryKind in_kind,
            OptionalInt in_value,
            std::unique_ptr<VectorRelation> in_rows,
            const std::atomic<bool>* in_cancelFlag = nullptr)
        {
            auto functor = std::make_unique<IntComparisonFunctor>(SE_COMP_EQ);
            if (IN == in_kind)
            {
                return std::make_unique<ETInSQPredicate>(
                    ETTesting::IntegerType(), Int(in_value), std::move(in_rows), std::move(functor), in_cancelFlag);
            }
            return std::make_unique<ETQuantifiedComparison>(
                (EQ_ALL == in_kind) ? ET_QUANTIFIER_ALL : ET_QUANTIFIER_ANY,
                ETTesting::IntegerType(),
                Int(in_value),
                std::move(in_rows),
                std::move(functor),
                in_cancelFlag);
        }

        TEST(ETSubqueryPredicates, AllAnyAndInOverACountingSubquery)
        {
            // m_moves is the number of moves in one evaluation. A scan that runs to its end counts
            // one more than the number of rows, for the move that finds no further row.
            struct Case
            {
                SubqueryKind m_kind;
                OptionalInt m_value;
                std::vector<OptionalInt> m_rows;
                ETBoolean::Value m_result;
                std::uint64_t m_moves;
            };
            const std::nullopt_t null = std::nullopt;
            // Over no rows, ALL is TRUE and ANY and IN are FALSE, even for a NULL value, so one
            // move is needed to learn whether there is a row before NULL gives UNKNOWN. A NULL row
            // does not end the scan, as a later row may decide: 1 = ANY (NULL, 1) is TRUE after 2
            // moves, and 1 = ANY (NULL, 2) is UNKNOWN after 2 rows and the end, so 3. 1 = ALL (2,
            // NULL) is FALSE at the first row.
            const Case cases[] = {
                // Empty subqueries.
                {EQ_ALL, 1, {}, T, 1},           {EQ_ANY, 1, {}, F, 1},          {IN, 1, {}, F, 1},
                {IN, null, {}, F, 1},            {EQ_ALL, null, {}, T, 1},       {EQ_ANY, null, {}, F, 1},
                // A NULL value over rows: one row settles it.
                {EQ_ALL, null, {1, 2}, U, 1},    {EQ_ANY, null, {1, 2}, U, 1},   {IN, null, {1, 2}, U, 1},
                // NULL rows.
                {EQ_ALL, 1, {1, null}, U, 3},    {EQ_ALL, 1, {2, null}, F, 1},   {EQ_ANY, 1, {null, 1}, T, 2},
                {EQ_ANY, 1, {null, 2}, U, 3},    {IN, 1, {null, 1, 5}, T, 2},    {IN, 1, {null, 2}, U, 3},
                // Rows read: stop at the deciding row.
                {EQ_ALL, 1, {1, 1, 1}, T, 4},    {EQ_ANY, 3, {1, 3, 5, 7}, T, 2}, {IN, 7, {1, 3, 5, 7}, T, 4},
                {IN, 9, {1, 3}, F, 3},
            };
            for (const Case& testCase : cases)
            {
                auto rows = std::make_unique<VectorRelation>(testCase.m_rows);
                VectorRelation* relation = rows.get();
                auto predicate = Subquery(testCase.m_kind, testCase.m_value, std::move(rows));
                predicate->Open();
                // The rows are read in one direction, so a forward-only cursor suffices. No row
                // limit is set, unlike for EXISTS, because the deciding row may come at any
                // position.
                EXPECT_EQ(DSI_FORWARD_ONLY, static_cast<std::uint32_t>(relation->m_lastContext.m_cursorType));
                EXPECT_FALSE(relation->m_lastContext.m_hasRowLimit);
                // The table has no names, so the position of the row identifies a failing case.
                const std::size_t caseIndex = static_cast<std::size_t>(&testCase - cases);
                EXPECT_EQ(testCase.m_result, predicate->Evaluate()) << "case " << caseIndex;
                EXPECT_EQ(testCase.m_moves, relation->m_moves) << "case " << caseIndex;
                // A second evaluation rewinds and answers alike.
                EXPECT_EQ(testCase.m_result, predicate->Evaluate()) << "case " << caseIndex;
                // The counter is cumulative. Exactly twice the moves shows that the second
                // evaluation starts at the first row again and stops at the same place.
                EXPECT_EQ(2 * testCase.m_moves, relation->m_moves) << "case " << caseIndex;
                predicate->Close();
                // The predicate still owns the relation after Close, so the pointer remains valid
                // for this check.
                EXPECT_FALSE(relation->IsOpen());
            }
        }

        TEST(ETSubqueryPredicates, CancelStopsALongScan)
        {
            for (const SubqueryKind kind : {EQ_ALL, EQ_ANY, IN})
            {
                std::atomic<bool> canceled{false};
                // 100000 equal rows of 1, combined with the values chosen below, leave no deciding
                // row: ALL compares with 1 and always matches, ANY and IN compare with 2 and never
                // do. Only the cancel flag can end the scan early.
                auto rows = std::make_unique<VectorRelation>(std::vector<OptionalInt>(100000, OptionalInt(1)));
                VectorRelation* relation = rows.get();
                // The relation gets the same flag as the predicate, together with the move at
                // which to raise it, so the cancel arrives in the middle of the scan without a
                // second thread.
                relation->m_cancelFlag = &canceled;
                relation->m_cancelAtMove = 50000;
                auto predicate = Subquery(kind, (EQ_ALL == kind) ? 1 : 2, std::move(rows), &canceled);
                predicate->Open();
                try
                {
                    predicate->Evaluate();
                    ADD_FAILURE() << "the scan ran to its end";
                }
                catch (const SESqlEngineException& in_error)
                {
                    EXPECT_EQ(Support::DIAG_OPER_CANCELED, in_error.GetDiagState());
                }
                // The flag is looked at once per interval and not at each row, so the scan may run
                // on for up to CANCEL_CHECK_INTERVAL moves after it is raised. The bound would
                // fail if the check were made less often.
                EXPECT_LE(relation->m_moves, 50000U + ETComplexBooleanExpr::CANCEL_CHECK_INTERVAL);
            }
        }

        TEST(ETSubqueryPredicates, FailingSubqueryOpenClosesTheValue)
        {
            auto rows = std::make_unique<VectorRelation>(std::vector<OptionalInt>{1});
            // Set before the relation is moved into the predicate, so that its Open throws.
            rows->m_failOpen = true;
            const Support::SharedPtr<ETTesting::IntValue> value = Int(1);
            ETInSQPredicate predicate(
                ETTesting::IntegerType(), value, std::move(rows), std::make_unique<IntComparisonFunctor>());
            EXPECT_THROW(predicate.Open(), std::runtime_error);
            // Exactly one close is expected: none would leave the value operand open after the
            // failed Open, and a second would mean that the cleanup ran twice.
            EXPECT_EQ(1, value->m_closes);
        }

        TEST(ETComparison, EvaluatesThroughTheFunctor)
        {
            // The comparison kind is passed twice: the node uses its own copy for the log string,
            // and the functor does the actual comparing. The two have to agree for the log to
            // describe what is evaluated.
            ETComparison equal(
                SE_COMP_EQ, ETTesting::IntegerType(), Int(1), Int(1), std::make_unique<IntComparisonFunctor>(SE_COMP_EQ));
            EXPECT_EQ("ETComparison: EQ", equal.GetLogString().GetAsUTF8());
            EXPECT_EQ(T, equal.Evaluate());
            ETComparison less(
                SE_COMP_LT, ETTesting::IntegerType(), Int(2), Int(1), std::make_unique<IntComparisonFunctor>(SE_COMP_LT));
            EXPECT_EQ(F, less.Evaluate());
            // A NULL operand gives UNKNOWN, although the functor could only answer for two values.
            ETComparison withNull(
                SE_COMP_LT, ETTesting::IntegerType(), Int(std::nullopt), Int(1), std::make_unique<IntComparisonFunctor>(SE_COMP_LT));
            EXPECT_EQ(U, withNull.Evaluate());
            // A null functor is accepted on construction and fails only when the node is
            // evaluated. The node tables further down depend on this, as they build nodes without
            // a functor and never evaluate them.
            ETComparison noFunctor(SE_COMP_EQ, ETTesting::IntegerType(), Int(1), Int(1), nullptr);
            EXPECT_THROW(noFunctor.Evaluate(), std::runtime_error);
        }

        TEST(ETBooleanNodes, TypesAndLogStringsFollowTheKindTable)
        {
            auto relation = [] { return std::make_unique<VectorRelation>(std::vector<OptionalInt>{}); };
            // Each node is stored with the name of its class, which is the key for
            // GetNodeKindInfo. The order matters: the checks after the loop address the entries 3,
            // 9 and 10 by index.
            std::vector<std::pair<std::string, std::unique_ptr<ETNode>>> nodes;
            nodes.emplace_back("ETAnd", std::make_unique<ETAnd>(std::make_unique<ETBooleanTrue>(), std::make_unique<ETBooleanTrue>()));
            nodes.emplace_back("ETOr", std::make_unique<ETOr>(std::make_unique<ETBooleanTrue>(), std::make_unique<ETBooleanTrue>()));
            nodes.emplace_back("ETNot", std::make_unique<ETNot>(std::make_unique<ETBooleanTrue>()));
            nodes.emplace_back("ETBooleanTrue", std::make_unique<ETBooleanTrue>());
            nodes.emplace_back("ETExistsPredicate", std::make_unique<ETExistsPredicate>(relation()));
            nodes.emplace_back("ETNullPredicate", std::make_unique<ETNullPredicate>(Int(1), ETTesting::IntegerType(), false));
            nodes.emplace_back(
                "ETInVLPredicate",
                std::make_unique<ETInVLPredicate>(ETTesting::IntegerType(), Int(1), std::make_unique<ETValueList>(), nullptr));
            nodes.emplace_back("ETLikePredicate", Like(Text("a"), Text("a"), Support::SharedPtr<TextValue>(), false));
            nodes.emplace_back(
                "ETInSQPredicate", std::make_unique<ETInSQPredicate>(ETTesting::IntegerType(), Int(1), relation(), nullptr));
            nodes.emplace_back(
                "ETQuantifiedComparison",
                std::make_unique<ETQuantifiedComparison>(ET_QUANTIFIER_ALL, ETTesting::IntegerType(), Int(1), relation()));
            nodes.emplace_back(
                "ETCharQuantifiedComparison",
                std::make_unique<ETCharQuantifiedComparison>(ET_QUANTIFIER_ANY, VarcharType(), Text("a"), relation()));
            for (const auto& [className, node] : nodes)
            {
                const ETNodeKindInfo& info = GetNodeKindInfo(className);
                EXPECT_EQ(info.m_nodeType, node->GetNodeType()) << className;
                // A kind with an empty m_logString is skipped here. The quantified comparisons add
                // their quantifier to the text, so their strings are checked separately below.
                if (!info.m_logString.empty())
                {
                    EXPECT_EQ(std::u16string(info.m_logString), node->GetLogString().GetAsPlatformWString()) << className;
                }
                EXPECT_FALSE(node->IsRelationalExpr());
                EXPECT_FALSE(node->IsValueExpr());
            }
            EXPECT_EQ("ETQuantifiedComparison ALL", nodes[9].second->GetLogString().GetAsUTF8());
            EXPECT_EQ("ETCharQuantifiedComparison ANY", nodes[10].second->GetLogString().GetAsUTF8());
            // 5 is no valid quantifier. The constructor lets it through, and the error comes when
            // the name of the quantifier is needed for the log string.
            ETQuantifiedComparison bad(static_cast<ETQuantifier>(5), ETTesting::IntegerType(), Int(1), relation());
            EXPECT_THROW(bad.GetLogString(), SEInvalidArgumentException);
            // Entry 3 is the ETBooleanTrue, a leaf. Asking it for any child is an invalid
            // operation, whereas a connective reports a bad index as an invalid argument.
            EXPECT_THROW(nodes[3].second->GetChild(0), SEInvalidOperationException);
        }
    }
}

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Records which Visit operation a node lands in.
        class RecordingVisitor : public ETNodeVisitor
        {
        public:
// Expands to one Visit override that stores the class name as text. #in_class turns the macro
// argument into a string, so the recorded name cannot drift from the parameter type of the
// overload.
#define ET_RECORD_VISIT(in_class)          \
    void Visit(in_class&) override         \
    {                                      \
        m_visited = #in_class;             \
    }
            // Each class needs its own line, since overloads are chosen by the static type in
            // AcceptVisitor. A class that is not listed never writes its name to m_visited.
            ET_RECORD_VISIT(ETAnd)
            ET_RECORD_VISIT(ETOr)
            ET_RECORD_VISIT(ETNot)
            ET_RECORD_VISIT(ETBooleanTrue)
            ET_RECORD_VISIT(ETExistsPredicate)
            ET_RECORD_VISIT(ETNullPredicate)
            ET_RECORD_VISIT(ETInVLPredicate)
            ET_RECORD_VISIT(ETLikePredicate)
            ET_RECORD_VISIT(ETInSQPredicate)
            ET_RECORD_VISIT(ETQuantifiedComparison)
            ET_RECORD_VISIT(ETCharQuantifiedComparison)
            ET_RECORD_VISIT(ETComparison)
            ET_RECORD_VISIT(ETBooleanValueExpr)
#undef ET_RECORD_VISIT

            std::string m_visited;
        };

        // Guards the double dispatch: a class that inherited AcceptVisitor from a relative would
        // land in the relative's Visit and record the wrong name. The nodes are only visited and
        // never opened or evaluated, so null functors and empty relations are sufficient.
        TEST(ETBooleanNodes, EachClassLandsInItsOwnVisit)
        {
            auto relation = [] { return std::make_unique<VectorRelation>(std::vector<OptionalInt>{}); };
            std::vector<std::pair<std::string, std::unique_ptr<ETNode>>> nodes;
            nodes.emplace_back("ETAnd", std::make_unique<ETAnd>(std::make_unique<ETBooleanTrue>(), std::make_unique<ETBooleanTrue>()));
            nodes.emplace_back("ETOr", std::make_unique<ETOr>(std::make_unique<ETBooleanTrue>(), std::make_unique<ETBooleanTrue>()));
            nodes.emplace_back("ETNot", std::make_unique<ETNot>(std::make_unique<ETBooleanTrue>()));
            nodes.emplace_back("ETBooleanTrue", std::make_unique<ETBooleanTrue>());
            nodes.emplace_back("ETExistsPredicate", std::make_unique<ETExistsPredicate>(relation()));
            nodes.emplace_back("ETNullPredicate", std::make_unique<ETNullPredicate>(Int(1), ETTesting::IntegerType(), false));
            nodes.emplace_back(
                "ETInVLPredicate",
                std::make_unique<ETInVLPredicate>(ETTesting::IntegerType(), Int(1), std::make_unique<ETValueList>(), nullptr));
            nodes.emplace_back("ETLikePredicate", Like(Text("a"), Text("a"), Support::SharedPtr<TextValue>(), false));
            nodes.emplace_back(
                "ETInSQPredicate", std::make_unique<ETInSQPredicate>(ETTesting::IntegerType(), Int(1), relation(), nullptr));
            nodes.emplace_back(
                "ETQuantifiedComparison",
                std::make_unique<ETQuantifiedComparison>(ET_QUANTIFIER_ALL, ETTesting::IntegerType(), Int(1), relation()));
            nodes.emplace_back(
                "ETCharQuantifiedComparison",
                std::make_unique<ETCharQuantifiedComparison>(ET_QUANTIFIER_ANY, VarcharType(), Text("a"), relation()));
            nodes.emplace_back(
                "ETComparison", std::make_unique<ETComparison>(SE_COMP_EQ, ETTesting::IntegerType(), Int(1), Int(1), nullptr));
            // Kept apart from the table because it is held by a shared pointer, while the table
            // owns its nodes through unique_ptr. It is also the one node here that is a value
            // expression, which the last check confirms.
            const Support::SharedPtr<ETBooleanValueExpr> bit(new ETBooleanValueExpr(std::make_unique<ETBooleanTrue>()));
            for (const auto& [className, node] : nodes)
            {
                // A new visitor for each node, so a call that records nothing leaves an empty name
                // and fails, instead of passing on the name left by the node before.
                RecordingVisitor visitor;
                node->AcceptVisitor(&visitor);
                EXPECT_EQ(className, visitor.m_visited);
                // The kind table must agree that the class can be visited; a negative slot would
                // contradict the visit just recorded.
                EXPECT_GE(GetNodeKindInfo(className).m_visitorSlot, 0);
            }
            RecordingVisitor visitor;
            bit->AcceptVisitor(&visitor);
            EXPECT_EQ("ETBooleanValueExpr", visitor.m_visited);
            EXPECT_TRUE(bit->IsValueExpr());
        }
    }
}
