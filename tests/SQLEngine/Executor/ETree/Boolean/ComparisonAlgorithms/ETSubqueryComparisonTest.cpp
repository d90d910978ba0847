/*
 * Tests ALL, ANY, IN and plain comparisons built by ETComparisonFactory, both for their
 * three-valued answers and for how much of the subquery they read. Fixture::Make turns a form, a
 * kind, a value and a relation into a node. The relation moves into the node, so tests that count
 * accesses keep a raw pointer to it and may use that pointer only while the node lives. Most cases
 * are evaluated twice, because a second evaluation has to start the scan afresh and give the same
 * answer. Character cases also run in a mode where a NULL counts as the empty string.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ETComparisonTestSupport.h"
#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"

namespace Kelvo::SQLEngine::SubqueryComparisonTests
{
    namespace
    {
        using ETTesting::CountsOf;
        using ETTesting::Metadata;
        using ETTesting::ScanCounts;
        using ETTesting::TypedRelation;
        using ETTesting::Value;

        using OptInt = std::optional<std::int32_t>;
        using OptText = std::optional<std::string>;

        /// ALL, ANY or IN.
        enum class Form
        {
            ALL,
            ANY,
            // Has no comparison kind of its own; Make ignores the kind it is given for this form.
            IN
        };

        const char* FormName(Form in_form)
        {
            return (Form::ALL == in_form) ? "ALL" : ((Form::ANY == in_form) ? "ANY" : "IN");
        }

        // Nodes receive the addresses of the column and the hook, so a fixture is declared ahead
        // of its nodes and is destroyed after them.
        struct Fixture
        {
            DSI::DSIColumnMetadata m_column{Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation())};
            DSIExtOperatorFunctorFactory m_hook;

            // T and in_sqlType must describe the same data: the test operands write a T straight
            // into the request's buffer, whose layout follows the SQL type. An unsigned T needs
            // in_isUnsigned as well. The relation passes to the node; the cancel flag stays with
            // the caller and has to outlive the node.
            template <typename T>
            std::unique_ptr<ETBooleanExpr> Make(
                Form in_form,
                SEComparisonType in_kind,
                std::int16_t in_sqlType,
                std::optional<T> in_value,
                std::unique_ptr<TypedRelation<T>> in_rows,
                bool in_nullAsEmpty,
                bool in_isUnsigned = false,
                const std::atomic<bool>* in_cancelFlag = nullptr)
            {
                auto metadata = Metadata(in_sqlType, in_isUnsigned);
                if (Form::IN == in_form)
                {
                    return ETComparisonFactory::MakeNewInPredicate(
                        metadata.get(), &m_column, Value<T>(in_value), std::move(in_rows), &m_hook, in_nullAsEmpty, in_cancelFlag);
                }
                return ETComparisonFactory::MakeNewQuantifiedComparison(
                    (Form::ALL == in_form) ? SE_QUANTIFIER_ALL : SE_QUANTIFIER_ANY,
                    in_kind,
                    metadata.get(),
                    &m_column,
                    Value<T>(in_value),
                    std::move(in_rows),
                    in_nullAsEmpty,
                    in_cancelFlag);
            }
        };

        // The expected answer of one integer scan together with its cost, which shows whether the
        // scan stopped as soon as the answer was settled.
        struct ScanCase
        {
            Form m_form;
            SEComparisonType m_kind;
            OptInt m_value;
            std::vector<OptInt> m_rows;
            ETBoolean m_expected;
            /// Moves and retrievals of one evaluation (one reset each).
            std::uint64_t m_moves;
            // One for each row looked at, NULL rows included. The moves are one higher when the
            // scan runs to the end, because the last move is the one that finds no row.
            std::uint64_t m_retrievals;
        };

        // ALL stops at the first FALSE, ANY and IN at the first TRUE. A NULL row settles nothing:
        // the scan goes on, and the answer becomes UNKNOWN only if no later row decides it. An
        // empty subquery makes ALL true and ANY and IN false, even for a NULL outer value.
        TEST(ETSubqueryComparison, AllAnyAndInOverACountingSubquery)
        {
            const OptInt null;
            // For 3 > ALL (NULL, 4) the NULL leaves the answer open, then 3 > 4 is false and ends
            // the scan with FALSE after 2 moves and 2 retrievals. For 3 = ANY (4, 5) neither row
            // matches, so a third move finds the end and the answer is FALSE. A NULL outer value
            // over 1, 2 needs a single move: it shows that there is a row, which is enough for
            // UNKNOWN, and nothing is retrieved.
            const std::vector<ScanCase> cases = {
                {Form::ALL, SE_COMP_GT, 5, {}, ET_TRUE, 1, 0},
                {Form::ANY, SE_COMP_GT, 5, {}, ET_FALSE, 1, 0},
                {Form::ALL, SE_COMP_GT, null, {}, ET_TRUE, 1, 0},
                {Form::ANY, SE_COMP_GT, null, {}, ET_FALSE, 1, 0},
                {Form::ANY, SE_COMP_EQ, null, {1, 2}, ET_UNKNOWN, 1, 0},
                {Form::ALL, SE_COMP_EQ, null, {1, 2}, ET_UNKNOWN, 1, 0},
                {Form::ANY, SE_COMP_EQ, 3, {null, 3}, ET_TRUE, 2, 2},
                {Form::ANY, SE_COMP_EQ, 3, {null, 4}, ET_UNKNOWN, 3, 2},
                {Form::ANY, SE_COMP_EQ, 3, {4, 5}, ET_FALSE, 3, 2},
                {Form::ALL, SE_COMP_GT, 3, {null, 1}, ET_UNKNOWN, 3, 2},
                {Form::ALL, SE_COMP_GT, 3, {null, 4}, ET_FALSE, 2, 2},
                {Form::ALL, SE_COMP_GT, 3, {1, 2}, ET_TRUE, 3, 2},
                {Form::ANY, SE_COMP_EQ, 9, {1, 9, 2}, ET_TRUE, 2, 2},
                {Form::ALL, SE_COMP_EQ, 1, {1, 9, 2}, ET_FALSE, 2, 2},
                {Form::ALL, SE_COMP_NE, 1, {2, 3}, ET_TRUE, 3, 2},
                {Form::ANY, SE_COMP_LE, 1, {0, 1}, ET_TRUE, 2, 2},
                {Form::ALL, SE_COMP_GE, 1, {1, 0}, ET_TRUE, 3, 2},
                {Form::ANY, SE_COMP_LT, 1, {0, 1}, ET_FALSE, 3, 2},
                {Form::IN, SE_COMP_EQ, 3, {}, ET_FALSE, 1, 0},
                {Form::IN, SE_COMP_EQ, null, {}, ET_FALSE, 1, 0},
                {Form::IN, SE_COMP_EQ, null, {1, 2}, ET_UNKNOWN, 1, 0},
                {Form::IN, SE_COMP_EQ, 3, {null, 3}, ET_TRUE, 2, 2},
                {Form::IN, SE_COMP_EQ, 3, {null, 4}, ET_UNKNOWN, 3, 2},
                {Form::IN, SE_COMP_EQ, 3, {4, 5}, ET_FALSE, 3, 2},
                {Form::IN, SE_COMP_EQ, 9, {1, 9, 2}, ET_TRUE, 2, 2},
            };
            Fixture fixture;
            for (const ScanCase& testCase : cases)
            {
                // The case number is the distance from the start of the vector, which works
                // because the loop variable is a reference to the element and not a copy.
                SCOPED_TRACE(std::string(FormName(testCase.m_form)) + " " +
                             SEGetStringForComparisonType(testCase.m_kind).GetAsUTF8() + " case " +
                             std::to_string(&testCase - cases.data()));
                auto rows = std::make_unique<TypedRelation<std::int32_t>>(testCase.m_rows);
                // Taken before the move below, which leaves rows empty. The node owns the relation
                // from then on, so the counters are read while the node still exists.
                TypedRelation<std::int32_t>* subquery = rows.get();
                std::unique_ptr<ETBooleanExpr> node = fixture.Make<std::int32_t>(
                    testCase.m_form, testCase.m_kind, SQL_INTEGER, testCase.m_value, std::move(rows), false);
                node->Open();
                EXPECT_EQ(testCase.m_expected, node->Evaluate());
                // Nothing is counted twice here: one evaluation makes one reset, and opening the
                // node adds none.
                EXPECT_EQ((ScanCounts{1, testCase.m_moves, testCase.m_retrievals}), CountsOf(*subquery));
                // A second evaluation of the same outer row reads the subquery from its start.
                EXPECT_EQ(testCase.m_expected, node->Evaluate());
                // The counters run on across evaluations, so each is exactly double. A node that
                // kept its first answer, or forgot the reset, would fail here.
                EXPECT_EQ((ScanCounts{2, 2 * testCase.m_moves, 2 * testCase.m_retrievals}), CountsOf(*subquery));
                node->Close();
            }
        }

        // Read as a signed 32-bit number, 4294967295 is -1, and -1 > 1 would turn the answer to
        // FALSE. The last argument marks the column as unsigned.
        TEST(ETSubqueryComparison, UnsignedValuesOrderAsUnsigned)
        {
            Fixture fixture;
            auto node = fixture.Make<std::uint32_t>(
                Form::ALL, SE_COMP_GT, SQL_INTEGER, 4294967295U,
                std::make_unique<TypedRelation<std::uint32_t>>(std::vector<std::optional<std::uint32_t>>{1U}), false, true);
            node->Open();
            EXPECT_EQ(ET_TRUE, node->Evaluate());
        }

        // A scan that can't settle its answer early must notice a cancel request while it runs and
        // leave Evaluate with an exception.
        TEST(ETSubqueryComparison, LongScansPollTheCancelFlag)
        {
            Fixture fixture;
            for (Form form : {Form::ALL, Form::ANY, Form::IN})
            {
                SCOPED_TRACE(FormName(form));
                // Declared inside the loop so that each form starts with a clear flag, and ahead
                // of the node that keeps its address.
                std::atomic<bool> cancel{false};
                // All 5000 rows hold 1 and the outer value is 2, so no row decides the answer. The
                // length leaves room for a node that looks at the flag only once in many rows.
                auto rows = std::make_unique<TypedRelation<std::int32_t>>(std::vector<OptInt>(5000, OptInt(1)));
                rows->m_cancelFlag = &cancel;
                rows->m_cancelAtMove = 10;
                // 2 = ALL stops at once; 2 <> ALL, 2 = ANY and 2 IN read every row.
                auto node = fixture.Make<std::int32_t>(form, SE_COMP_NE, SQL_INTEGER, 2, std::move(rows), false, false, &cancel);
                // With NE, 2 <> ANY would be true on the first row and end the scan before the
                // flag matters, so ANY gets a node with EQ instead. The node it replaces was never
                // opened or evaluated, so it can't have touched the flag.
                if (Form::ANY == form)
                {
                    node = fixture.Make<std::int32_t>(
                        form, SE_COMP_EQ, SQL_INTEGER, 2,
                        [&]() {
                            // The first relation was moved into the node being replaced, so a
                            // second one with the same rows and cancel settings is needed.
                            auto again = std::make_unique<TypedRelation<std::int32_t>>(std::vector<OptInt>(5000, OptInt(1)));
                            again->m_cancelFlag = &cancel;
                            again->m_cancelAtMove = 10;
                            return again;
                        }(),
                        false, false, &cancel);
                }
                node->Open();
                EXPECT_ANY_THROW(node->Evaluate());
            }
        }

        // One comparison of two character values. An empty optional is a NULL, which is not the
        // same as the value "".
        struct CharCase
        {
            // When true, a NULL operand compares as the empty string, and no comparison is
            // UNKNOWN.
            bool m_nullAsEmpty;
            SEComparisonType m_kind;
            OptText m_left;
            OptText m_right;
            ETBoolean m_expected;
        };

        TEST(ETCharComparison, StandardAndNullAsEmptyModes)
        {
            const OptText null;
            // With the flag set, NULL = "" and NULL >= "" are TRUE, and NULL < "a" is TRUE because
            // the empty string sorts before any other. NULL = "  " is FALSE, since blanks are not
            // ignored, and "a" <= NULL is FALSE because it asks whether "a" <= "". Without the
            // flag, a NULL on either side gives UNKNOWN, also for NULL = NULL.
            const std::vector<CharCase> cases = {
                // Trailing blanks and tabs count, as on the server.
                {false, SE_COMP_EQ, "abc", "abc ", ET_FALSE},
                {false, SE_COMP_LT, "abc", "abc ", ET_TRUE},
                {false, SE_COMP_EQ, "abc", "abc\t", ET_FALSE},
                {false, SE_COMP_EQ, "abc ", "abc ", ET_TRUE},
                {false, SE_COMP_LT, "abc", "abcd", ET_TRUE},
                {false, SE_COMP_GT, "b", "abc", ET_TRUE},
                {false, SE_COMP_NE, "a", "a", ET_FALSE},
                {false, SE_COMP_EQ, null, "a", ET_UNKNOWN},
                {false, SE_COMP_NE, null, "a", ET_UNKNOWN},
                {false, SE_COMP_EQ, null, null, ET_UNKNOWN},
                {false, SE_COMP_EQ, "a", null, ET_UNKNOWN},
                {false, SE_COMP_EQ, "", "", ET_TRUE},
                {true, SE_COMP_EQ, null, null, ET_TRUE},
                {true, SE_COMP_EQ, null, "", ET_TRUE},
                {true, SE_COMP_EQ, null, "  ", ET_FALSE},
                {true, SE_COMP_NE, null, "a", ET_TRUE},
                {true, SE_COMP_LT, null, "a", ET_TRUE},
                {true, SE_COMP_GT, null, null, ET_FALSE},
                {true, SE_COMP_GE, null, "", ET_TRUE},
                {true, SE_COMP_LE, "a", null, ET_FALSE},
                {true, SE_COMP_EQ, "abc", "abc\t", ET_FALSE},
            };
            Fixture fixture;
            for (const CharCase& testCase : cases)
            {
                SCOPED_TRACE("case " + std::to_string(&testCase - cases.data()));
                auto metadata = Metadata(SQL_VARCHAR);
                // Kept in a variable, unlike the left operand, so that its retrievals can be read
                // after the evaluation.
                auto right = Value<std::string>(testCase.m_right);
                auto node = ETComparisonFactory::MakeNewComparison(
                    testCase.m_kind, metadata.get(), &fixture.m_column, Value<std::string>(testCase.m_left), right,
                    &fixture.m_hook, testCase.m_nullAsEmpty);
                node->Open();
                EXPECT_EQ(testCase.m_expected, node->Evaluate());
                // Both operands are read, also after a NULL left value.
                EXPECT_EQ(1, right->m_retrievals);
                // The same node must answer alike again. The operands set only the NULL mark for a
                // NULL and leave old bytes and length in place, so the node may not rely on what a
                // request held before.
                EXPECT_EQ(testCase.m_expected, node->Evaluate());
            }
        }

        // The same two characters are compared once as UTF-16 and once as UTF-8, and both
        // encodings must give the same order.
        TEST(ETCharComparison, WideDataOrdersAsUtf8)
        {
            // U+FF5E against U+1F600: in UTF-16 code units the surrogate 0xD83D sorts first,
            // by code point (and in UTF-8) U+FF5E does.
            const std::string wideFullwidthTilde("\x5E\xFF", 2);
            // The surrogate pair D83D DE00 in little-endian bytes. The explicit length is needed
            // because the third byte is zero, where a plain C string would end.
            const std::string wideGrinning("\x3D\xD8\x00\xDE", 4);
            Fixture fixture;
            for (std::int16_t sqlType : {SQL_WVARCHAR, SQL_VARCHAR})
            {
                const bool wide = (SQL_WVARCHAR == sqlType);
                auto metadata = Metadata(sqlType);
                auto node = ETComparisonFactory::MakeNewComparison(
                    SE_COMP_LT, metadata.get(), &fixture.m_column,
                    Value<std::string>(wide ? wideFullwidthTilde : std::string("\xEF\xBD\x9E")),
                    Value<std::string>(wide ? wideGrinning : std::string("\xF0\x9F\x98\x80")),
                    &fixture.m_hook, false);
                node->Open();
                // In UTF-8 the first bytes EF and F0 already give the order. For the wide data
                // both shortcuts would answer FALSE: by code units FF5E is above D83D, and by raw
                // bytes 5E is above 3D. TRUE therefore needs a comparison by code point.
                EXPECT_EQ(ET_TRUE, node->Evaluate()) << (wide ? "UTF-16" : "UTF-8");
            }
        }

        // Like ScanCase but for character data and both NULL modes. Moves are not checked here,
        // only retrievals.
        struct CharScanCase
        {
            Form m_form;
            bool m_nullAsEmpty;
            SEComparisonType m_kind;
            OptText m_value;
            std::vector<OptText> m_rows;
            ETBoolean m_expected;
            // Counts one evaluation, so it is compared before the node is evaluated a second time.
            std::uint64_t m_retrievals;
        };

        // Repeats the scan rules for character data, where the cost for a NULL outer value differs
        // by form: in standard mode ALL and ANY read both rows before answering UNKNOWN, while IN
        // answers without a retrieval. The answers are the same as for integers.
        TEST(ETCharComparison, QuantifiedAndInScans)
        {
            const OptText null;
            // With NULL as empty, 'a' = ALL ('a', NULL) holds for the first row but compares 'a'
            // with '' on the second, so it is FALSE after 2 retrievals. In standard mode 'a' > ALL
            // (NULL, 'b') passes the NULL undecided, and then 'a' > 'b' makes it FALSE.
            const std::vector<CharScanCase> cases = {
                // A NULL row after 'a' is the empty string, not a second 'a'.
                {Form::ALL, true, SE_COMP_EQ, "a", {"a", null}, ET_FALSE, 2},
                {Form::ANY, true, SE_COMP_EQ, "a", {null, "a"}, ET_TRUE, 2},
                {Form::ANY, true, SE_COMP_EQ, "b", {null, "a"}, ET_FALSE, 2},
                {Form::ALL, true, SE_COMP_NE, "a", {null}, ET_TRUE, 1},
                {Form::ANY, true, SE_COMP_EQ, null, {"a", null}, ET_TRUE, 2},
                {Form::IN, true, SE_COMP_EQ, null, {"a", null}, ET_TRUE, 2},
                {Form::IN, true, SE_COMP_EQ, "", {"a", null}, ET_TRUE, 2},
                {Form::IN, true, SE_COMP_EQ, "b", {"a", null}, ET_FALSE, 2},
                {Form::ANY, false, SE_COMP_EQ, "a", {null, "b"}, ET_UNKNOWN, 2},
                {Form::ANY, false, SE_COMP_EQ, "a", {null, "a"}, ET_TRUE, 2},
                {Form::ALL, false, SE_COMP_GT, "a", {null, "b"}, ET_FALSE, 2},
                {Form::ALL, false, SE_COMP_EQ, "a", {"a", null}, ET_UNKNOWN, 2},
                {Form::ALL, false, SE_COMP_EQ, null, {}, ET_TRUE, 0},
                {Form::ANY, false, SE_COMP_EQ, null, {}, ET_FALSE, 0},
                {Form::ALL, false, SE_COMP_EQ, null, {"a", "b"}, ET_UNKNOWN, 2},
                {Form::ANY, false, SE_COMP_EQ, null, {"a", "b"}, ET_UNKNOWN, 2},
                {Form::IN, false, SE_COMP_EQ, null, {"a", "b"}, ET_UNKNOWN, 0},
                {Form::IN, false, SE_COMP_EQ, null, {}, ET_FALSE, 0},
                {Form::IN, false, SE_COMP_EQ, "a", {null, "a"}, ET_TRUE, 2},
                // 'a ' is not 'a': the NULL leaves the answer unknown.
                {Form::IN, false, SE_COMP_EQ, "a", {null, "a "}, ET_UNKNOWN, 2},
                {Form::IN, false, SE_COMP_EQ, "a", {null, "b"}, ET_UNKNOWN, 2},
            };
            Fixture fixture;
            for (const CharScanCase& testCase : cases)
            {
                SCOPED_TRACE(std::string(FormName(testCase.m_form)) + " case " + std::to_string(&testCase - cases.data()));
                auto rows = std::make_unique<TypedRelation<std::string>>(testCase.m_rows);
                TypedRelation<std::string>* subquery = rows.get();
                auto node = fixture.Make<std::string>(
                    testCase.m_form, testCase.m_kind, SQL_VARCHAR, testCase.m_value, std::move(rows), testCase.m_nullAsEmpty);
                node->Open();
                EXPECT_EQ(testCase.m_expected, node->Evaluate());
                // Read through the raw pointer while the node still owns the relation.
                EXPECT_EQ(testCase.m_retrievals, subquery->m_retrievals);
                EXPECT_EQ(testCase.m_expected, node->Evaluate());
            }
        }
    }
}
