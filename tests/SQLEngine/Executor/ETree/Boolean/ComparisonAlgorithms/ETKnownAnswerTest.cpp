/*
 * Checks predicate nodes from ETComparisonFactory against recorded answers of other
 * implementations. The answer tables come in through the include as macros, and each test expands
 * one into a vector of ScanAnswer, ComparisonAnswer or GuidAnswer. It then builds a node per entry
 * and compares Evaluate with the recorded result. CheckScans does this for both subquery tests,
 * while the plain comparisons and the GUID order have loops of their own. The structs are filled
 * by position, so their field order and the tables must change together.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include "ETComparisonTestSupport.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonValueTypes.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"

// Answers of other SQL engines for the same predicates, written by
// known-answers/make-known-answers.py.

namespace Kelvo::SQLEngine::KnownAnswerTests
{
    namespace
    {
        using ETTesting::Metadata;
        using ETTesting::TypedRelation;
        using ETTesting::Value;
        using OptInt = std::optional<std::int32_t>;

        // ALL and ANY go to the quantified factory method with a comparison kind; IN has a factory
        // method of its own that takes none.
        enum class Form
        {
            ALL,
            ANY,
            IN
        };

        // One subquery predicate with its answer. For IN the kind reaches only the failure text,
        // not the node.
        struct ScanAnswer
        {
            Form m_form;
            SEComparisonType m_kind;
            OptInt m_value;
            std::vector<OptInt> m_rows;
            ETBoolean m_answer;
        };

        // An empty operand is a NULL, so the answer can be ET_UNKNOWN as well as true or false.
        struct ComparisonAnswer
        {
            SEComparisonType m_kind;
            OptInt m_left;
            OptInt m_right;
            ETBoolean m_answer;
        };

        struct GuidAnswer
        {
            const char* m_left;
            const char* m_right;
            // Has to be exactly -1, 0 or 1: the test compares it for equality, and any other
            // number would make it expect FALSE from all three comparisons.
            int m_order;
        };

        // An empty value, that is, a NULL. It stands ahead of the include, so the name is in scope
        // for the tables.
        const OptInt null;

#include "known-answers/ETComparisonKnownAnswers.inc"

        // Writes a case in SQL-like form for failure messages. Each row is followed by a comma, so
        // the rows 1 and NULL under ANY end the text as "ANY (1,NULL,)".
        std::string Describe(const ScanAnswer& in_case)
        {
            std::string text = in_case.m_value ? std::to_string(*in_case.m_value) : "NULL";
            text += std::string(" ") + SEGetStringForComparisonType(in_case.m_kind).GetAsUTF8() + " " +
                    ((Form::ALL == in_case.m_form) ? "ALL" : ((Form::ANY == in_case.m_form) ? "ANY" : "IN")) + " (";
            for (const OptInt& row : in_case.m_rows)
            {
                text += (row ? std::to_string(*row) : "NULL") + ",";
            }
            return text + ")";
        }

        // Runs each case on a node and a relation of its own, as the node takes over the relation.
        // The column, hook and metadata are shared by all cases and outlive the nodes.
        void CheckScans(const std::vector<ScanAnswer>& in_cases)
        {
            DSI::DSIColumnMetadata column;
            DSIExtOperatorFunctorFactory hook;
            auto metadata = Metadata(SQL_INTEGER);
            for (const ScanAnswer& testCase : in_cases)
            {
                auto rows = std::make_unique<TypedRelation<std::int32_t>>(testCase.m_rows);
                std::unique_ptr<ETBooleanExpr> node;
                if (Form::IN == testCase.m_form)
                {
                    // The final false keeps the standard NULL rules, in which a NULL is not taken
                    // for an empty string.
                    node = ETComparisonFactory::MakeNewInPredicate(
                        metadata.get(), &column, Value<std::int32_t>(testCase.m_value), std::move(rows), &hook, false);
                }
                else
                {
                    node = ETComparisonFactory::MakeNewQuantifiedComparison(
                        (Form::ALL == testCase.m_form) ? SE_QUANTIFIER_ALL : SE_QUANTIFIER_ANY,
                        testCase.m_kind, metadata.get(), &column, Value<std::int32_t>(testCase.m_value), std::move(rows), false);
                }
                node->Open();
                // The description is built only when the expectation fails, so passing cases don't
                // pay for it.
                EXPECT_EQ(testCase.m_answer, node->Evaluate()) << Describe(testCase);
            }
        }

        TEST(ETKnownAnswers, QuantifiedAndInAgreeWithPostgreSql)
        {
            const std::vector<ScanAnswer> cases = {KELVO_PG_QUANTIFIED_ANSWERS};
            // Guards against a table that lost or gained entries: a shorter one would otherwise
            // pass unnoticed. The assertion ends the test before any case runs.
            ASSERT_EQ(4U * 11U * 13U, cases.size());
            CheckScans(cases);
        }

        TEST(ETKnownAnswers, InAgreesWithSqlite)
        {
            const std::vector<ScanAnswer> cases = {KELVO_SQLITE_IN_ANSWERS};
            ASSERT_EQ(4U * 11U, cases.size());
            CheckScans(cases);
        }

        // Compares two single values without a subquery, with NULL possible on either side.
        TEST(ETKnownAnswers, ComparisonsAgreeWithSqlite)
        {
            const std::vector<ComparisonAnswer> cases = {KELVO_SQLITE_COMPARISON_ANSWERS};
            ASSERT_EQ(4U * 4U * 6U, cases.size());
            DSI::DSIColumnMetadata column;
            DSIExtOperatorFunctorFactory hook;
            auto metadata = Metadata(SQL_INTEGER);
            for (const ComparisonAnswer& testCase : cases)
            {
                auto node = ETComparisonFactory::MakeNewComparison(
                    testCase.m_kind, metadata.get(), &column, Value<std::int32_t>(testCase.m_left),
                    Value<std::int32_t>(testCase.m_right), &hook, false);
                EXPECT_EQ(testCase.m_answer, node->Evaluate())
                    << (testCase.m_left ? std::to_string(*testCase.m_left) : "NULL") << " "
                    << SEGetStringForComparisonType(testCase.m_kind).GetAsUTF8() << " "
                    << (testCase.m_right ? std::to_string(*testCase.m_right) : "NULL");
            }
        }

        TEST(ETKnownAnswers, GuidOrderAgreesWithPythonUuid)
        {
            const std::vector<GuidAnswer> cases = {KELVO_UUID_ORDER_ANSWERS};
            DSI::DSIColumnMetadata column;
            DSIExtOperatorFunctorFactory hook;
            auto metadata = Metadata(SQL_GUID);
            for (const GuidAnswer& testCase : cases)
            {
                const Support::TDWGuid left(testCase.m_left, true);
                const Support::TDWGuid right(testCase.m_right, true);
                // Exactly one of the three comparisons must hold for a pair. With an order of -1,
                // LT is expected to be TRUE and EQ and GT to be FALSE.
                for (SEComparisonType kind : {SE_COMP_LT, SE_COMP_EQ, SE_COMP_GT})
                {
                    auto node = ETComparisonFactory::MakeNewComparison(
                        kind, metadata.get(), &column, Value<Support::TDWGuid>(left), Value<Support::TDWGuid>(right), &hook, false);
                    // Translates the kind into the order under which it holds, so one equality
                    // test with m_order gives the expected answer.
                    const int expected = (SE_COMP_LT == kind) ? -1 : ((SE_COMP_EQ == kind) ? 0 : 1);
                    EXPECT_EQ((expected == testCase.m_order) ? ET_TRUE : ET_FALSE, node->Evaluate())
                        << testCase.m_left << " " << SEGetStringForComparisonType(kind).GetAsUTF8() << " " << testCase.m_right;
                }
            }
        }
    }
}
