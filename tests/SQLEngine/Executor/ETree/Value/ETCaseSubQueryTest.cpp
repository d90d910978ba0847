/*
 * Checks how searched CASE, simple CASE and scalar subqueries behave when read through an
 * ETDataRequest, with small trees built by hand over values the tests set. The test values and
 * relations count their own evaluations, reads and opens, so the checks cover how often work is
 * done as well as the result. CASE branches yield 1, 2 and so on, with 100 for ELSE, which makes
 * the number name the branch taken. Subqueries run over TextRows, first plain and then with
 * answers kept by outer value. Expressions are opened before they are read, and the subqueries
 * hold raw pointers to metadata and scope that the fixtures own.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../Aggregate/AggregateTestSupport.h"
#include "../ETreeTestSupport.h"
#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "SQLEngine/Executor/ETree/Value/ETCase.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ETValueSubQuery.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;

    // Uses a new request for each call, so nothing of an earlier result can carry over. The flag
    // RetrieveData returns for more data is dropped, since an integer needs no second piece.
    OptionalInt Evaluate(ETValueExpr& io_value)
    {
        ETDataRequest request(IntegerType(), false);
        io_value.RetrieveData(request);
        return IntOf(request);
    }

    // One searched CASE: clause i (from 0) yields i + 1 and ELSE yields 100. An expected nullopt
    // stands for SQL NULL, the result when no condition is TRUE and there is no ELSE.
    struct SearchedCase
    {
        const char* m_name;
        std::vector<ETBoolean> m_conditions;
        bool m_hasElse;
        OptionalInt m_expected;
        // Pins the short circuit: FALSE, TRUE, TRUE must stop at 2, because the second condition
        // already decides and the third is never asked.
        int m_evaluatedConditions;
    };

    TEST(ETSearchedCaseTest, FirstTrueConditionSelectsItsValue)
    {
        const std::vector<SearchedCase> cases = {
            {"WHEN UNKNOWN THEN 1 ELSE 100", {ET_UNKNOWN}, true, 100, 1},
            {"WHEN FALSE THEN 1 WHEN TRUE THEN 2 WHEN TRUE THEN 3", {ET_FALSE, ET_TRUE, ET_TRUE}, true, 2, 2},
            {"all FALSE or UNKNOWN, no ELSE", {ET_FALSE, ET_UNKNOWN}, false, std::nullopt, 2},
            {"no WHEN at all", {}, true, 100, 0},
        };
        for (const SearchedCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            // One counter shared by the conditions of a single case. They get its address, so it
            // is declared before the tree and outlives it.
            int evaluations = 0;
            auto clauses = std::make_unique<ETValueList>();
            for (std::size_t i = 0; i < testCase.m_conditions.size(); ++i)
            {
                clauses->AddNode(ETValueExprPtr(new ETSearchedWhenClause(
                    std::make_unique<FixedBoolean>(testCase.m_conditions[i], &evaluations), Int(static_cast<std::int32_t>(i + 1)))));
            }
            // An empty pointer in place of the ELSE value is how a CASE without ELSE is built.
            ETSearchedCase value(std::move(clauses), testCase.m_hasElse ? ETValueExprPtr(Int(100)) : ETValueExprPtr());
            value.Open();
            EXPECT_TRUE(value.IsOpen());
            EXPECT_EQ(testCase.m_expected, Evaluate(value));
            EXPECT_EQ(testCase.m_evaluatedConditions, evaluations); // nothing after the chosen clause
            value.Close();
        }
    }

    // Holds the column metadata and functor factory whose addresses each ETSimpleCase receives; as
    // fixture members they outlive the expressions built in a test body.
    class ETSimpleCaseTest : public ::testing::Test
    {
    protected:
        /// CASE operand WHEN whens[0] THEN 1 WHEN whens[1] THEN 2 ... ELSE 100 END over integers.
        std::unique_ptr<ETSimpleCase> Case(ETValueExprPtr in_operand, const std::vector<ETValueExprPtr>& in_whens)
        {
            auto clauses = std::make_unique<ETValueList>();
            std::vector<Support::SqlTypeMetadata*> types;
            for (std::size_t i = 0; i < in_whens.size(); ++i)
            {
                clauses->AddNode(ETValueExprPtr(new ETSimpleWhenClause(in_whens[i], Int(static_cast<std::int32_t>(i + 1)))));
                // One comparison type is pushed per WHEN clause, so this list must stay as long as
                // the clause list and in the same order.
                types.push_back(IntegerType());
            }
            return std::make_unique<ETSimpleCase>(std::move(in_operand), std::move(clauses), Int(100), types, &m_column, &m_hook, false);
        }

        DSI::DSIColumnMetadata m_column{Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation())};
        DSIExtOperatorFunctorFactory m_hook;
    };

    struct SimpleCase
    {
        const char* m_name;
        OptionalInt m_operand;
        // Chooses how the first WHEN is NULL or not: true puts in an ETNull node and ignores
        // m_firstWhen, false puts in an integer value that may itself be NULL. Both forms must
        // fail to match.
        bool m_firstWhenIsNullNode;
        OptionalInt m_firstWhen;
        OptionalInt m_secondWhen;
        OptionalInt m_expected;
    };

    TEST_F(ETSimpleCaseTest, NullMatchesNothingNotEvenWhenNull)
    {
        // NULL = NULL is not TRUE, so a NULL operand falls through to 100 even beside WHEN NULL.
        // With operand 5, the NULL clause is passed over and the second one gives 2. Where both
        // clauses hold 7, the earlier one wins and gives 1.
        const std::vector<SimpleCase> cases = {
            {"CASE NULL WHEN NULL THEN 1 WHEN 5 THEN 2 ELSE 100", std::nullopt, true, std::nullopt, 5, 100},
            {"CASE 5 WHEN NULL THEN 1 WHEN 5 THEN 2 ELSE 100", 5, true, std::nullopt, 5, 2},
            {"CASE NULL WHEN NULL-valued THEN 1 WHEN NULL THEN 2 ELSE 100", std::nullopt, false, std::nullopt, std::nullopt, 100},
            {"CASE 7 WHEN 7 THEN 1 WHEN 7 THEN 2 ELSE 100", 7, false, 7, 7, 1},
            {"CASE 7 WHEN 8 THEN 1 WHEN 9 THEN 2 ELSE 100", 7, false, 8, 9, 100},
        };
        for (const SimpleCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            // A typed pointer is kept here so that m_retrievals can still be read once the CASE
            // has its own pointer to the same object. Both are made from one raw address, which
            // relies on the reference count living in the object.
            Support::SharedPtr<IntValue> operand = Int(testCase.m_operand);
            ETValueExprPtr first = testCase.m_firstWhenIsNullNode ? ETValueExprPtr(new ETNull()) : ETValueExprPtr(Int(testCase.m_firstWhen));
            std::unique_ptr<ETSimpleCase> value = Case(ETValueExprPtr(operand.Get()), {first, Int(testCase.m_secondWhen)});
            value->Open();
            // Taken after Open, so reads made while opening would not upset the counts below.
            const int before = operand->m_retrievals;
            EXPECT_EQ(testCase.m_expected, Evaluate(*value));
            EXPECT_EQ(1, operand->m_retrievals - before); // computed once for every WHEN clause
            EXPECT_EQ(testCase.m_expected, Evaluate(*value)); // and again for the next evaluation
            EXPECT_EQ(2, operand->m_retrievals - before);
            value->Close();
        }
    }

    /// One character column; every row holds a value the test sets; counts its opens.
    class TextRows : public VectorRelation
    {
    public:
        TextRows() : VectorRelation({})
        {
        }

        void Open(const Context& in_context) override
        {
            ++m_opens;
            // Records 0 when the context sets no limit, so the value left by an earlier open does
            // not linger.
            m_lastLimit = in_context.m_hasRowLimit ? in_context.m_rowLimit : 0;
            VectorRelation::Open(in_context);
        }

        // The column number is ignored because there is only one column. The base class's
        // m_position picks the text, and at() throws if the position is outside the rows set.
        bool RetrieveData(std::uint16_t /*in_column*/, ETDataRequest& io_request) override
        {
            const std::string& value = m_texts.at(static_cast<std::size_t>(m_position));
            return SatisfyWith(io_request, value.data(), static_cast<std::uint32_t>(value.size()));
        }

        void SetRows(std::vector<std::string> in_texts)
        {
            m_texts = std::move(in_texts);
            // The base relation's rows are only placeholders, one per text, so that its row count
            // agrees with m_texts. The zeros are not what a reader gets, since RetrieveData takes
            // its bytes from m_texts.
            m_rows.assign(m_texts.size(), 0);
        }

        std::vector<std::string> m_texts;
        int m_opens = 0;
        std::uint64_t m_lastLimit = 0;
    };

    class ETValueSubQueryTest : public ::testing::Test
    {
    protected:
        ETValueSubQueryTest() : m_type(Metadata(SQL_LONGVARCHAR))
        {
            // Large enough for the 70001-byte text used by the correlated test.
            m_type->SetLength(1000000);
        }

        // The subquery owns the relation; out_rows is a borrowed pointer for setting rows and
        // reading counters, good only while the subquery lives. The memory scope is passed only
        // for a correlated subquery.
        std::unique_ptr<ETValueSubQuery> SubQuery(bool in_isCorrelated, TextRows** out_rows)
        {
            auto rows = std::make_unique<TextRows>();
            *out_rows = rows.get();
            return std::make_unique<ETValueSubQuery>(std::move(rows), m_type.get(), in_isCorrelated, in_isCorrelated ? &m_scope : nullptr);
        }

        /// The whole value read in pieces of in_piece bytes; nullopt for NULL.
        static std::optional<std::string> ReadInPieces(ETValueExpr& io_value, std::int64_t in_piece)
        {
            std::unique_ptr<Support::SqlTypeMetadata> type = Metadata(SQL_LONGVARCHAR);
            type->SetLength(1000000);
            ETDataRequest request(type.get(), false);
            request.SetMaxSize(in_piece);
            std::string text;
            bool more = true;
            while (more)
            {
                // The offset is the number of bytes read so far, so "answer" in pieces of 2 is
                // asked for at offsets 0, 2 and 4.
                request.SetOffset(static_cast<std::int64_t>(text.size()));
                more = io_value.RetrieveData(request);
                // Checked before the buffer is touched, since a NULL has no bytes to append.
                if (request.GetSqlData()->IsNull())
                {
                    return std::nullopt;
                }
                text.append(static_cast<const char*>(request.GetSqlData()->GetBuffer()), request.GetSqlData()->GetLength());
            }
            return text;
        }

        std::unique_ptr<Support::SqlTypeMetadata> m_type;
        MemScopeManager m_scope{{}, {}};
    };

    TEST_F(ETValueSubQueryTest, UncorrelatedRunsOnceAtOpen)
    {
        struct Case
        {
            const char* m_name;
            std::vector<std::string> m_rows;
            std::optional<std::string> m_expected;
            const char* m_state;
        };
        // SQLSTATE 21000 is the standard cardinality violation: a scalar subquery may give at most
        // one row, and no row at all means NULL rather than an error.
        const std::vector<Case> cases = {
            {"no row: NULL", {}, std::nullopt, ""},
            {"one row", {"answer"}, std::string("answer"), ""},
            {"two rows", {"a", "b"}, std::nullopt, "21000"},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            TextRows* rows = nullptr;
            std::unique_ptr<ETValueSubQuery> value = SubQuery(false, &rows);
            rows->SetRows(testCase.m_rows);
            EXPECT_EQ(testCase.m_state, AggregateTesting::SqlStateOf([&] { value->Open(); }));
            // Checked for the two-row case as well, so the relation must be closed even when Open
            // ends in an error.
            EXPECT_FALSE(rows->IsOpen());
            EXPECT_EQ(2u, rows->m_lastLimit); // enough to see a second row
            // Skips the reads for the two-row case, where Open raised an error and there is no
            // answer to read.
            if (value->IsOpen())
            {
                EXPECT_EQ(testCase.m_expected, ReadInPieces(*value, 2));
                EXPECT_EQ(testCase.m_expected, ReadInPieces(*value, -1));
                // Still 1 after two complete reads, so both were served from the run made at Open.
                EXPECT_EQ(1, rows->m_opens);
                value->Close();
            }
        }
    }

    TEST_F(ETValueSubQueryTest, CorrelatedRunsOncePerOuterRowHoweverManyPieces)
    {
        TextRows* rows = nullptr;
        std::unique_ptr<ETValueSubQuery> value = SubQuery(true, &rows);
        value->Open();
        // A correlated subquery must not run at Open, as its result depends on an outer row that
        // is not there yet.
        EXPECT_EQ(0, rows->m_opens);
        const std::string longText(70000, 'x');
        // The first text is 70001 bytes, which takes 71 pieces of 1000 with a single byte in the
        // last. The empty list gives NULL, and the short text then shows that nothing of the long
        // one is left over. Nothing announces a new outer row here except a new request that
        // starts again at offset 0.
        const std::vector<std::vector<std::string>> outerRows = {{longText + "1"}, {}, {"short"}};
        int expectedOpens = 0;
        for (const std::vector<std::string>& inner : outerRows)
        {
            rows->SetRows(inner);
            const std::optional<std::string> expected = inner.empty() ? std::optional<std::string>() : inner[0];
            EXPECT_EQ(expected, ReadInPieces(*value, 1000));
            EXPECT_EQ(++expectedOpens, rows->m_opens); // one run for all the pieces
        }
        rows->SetRows({"a", "b"});
        // With correlation the second row is noticed on reading, not at Open, and the relation
        // must still end up closed.
        EXPECT_EQ("21000", AggregateTesting::SqlStateOf([&] { ReadInPieces(*value, 1000); }));
        EXPECT_FALSE(rows->IsOpen());
        value->Close();
    }
}

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;

    /// An outer row's value the test sets: the bytes of a value of the request's type, or NULL.
    class OuterValue : public ETValueExpr
    {
    public:
        void AcceptVisitor(ETNodeVisitor* /*in_visitor*/) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            // Presents itself as a parameter, a leaf without children.
            return ET_NT_PARAMETER;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t /*in_index*/) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("OuterValue");
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            // An empty string still passes a non-null pointer with length 0, while nullopt passes
            // nullptr. That difference keeps '' and NULL apart in the tests below.
            return m_value ? SatisfyWith(io_request, m_value->data(), static_cast<std::uint32_t>(m_value->size()))
                           : SatisfyWith(io_request, nullptr, 0);
        }

        std::optional<std::string> m_value;
    };

    // Copies the raw bytes in memory, so -0.0 and 0.0 give different strings because of the sign
    // bit, although they compare equal as numbers.
    std::string BytesOf(double in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(in_value));
    }

    std::string BytesOf(std::int32_t in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(in_value));
    }

    /// A correlated subquery over TextRows that keeps its answers by outer values of the given
    /// types; every run answers a new text, so a kept answer shows as an old one.
    class ETValueSubQueryKeptAnswersTest : public ::testing::Test
    {
    protected:
        ETValueSubQueryKeptAnswersTest() : m_answerType(Metadata(SQL_VARCHAR))
        {
            m_answerType->SetLength(100);
        }

        void Make(const std::vector<std::int16_t>& in_types, std::uint64_t in_byteLimit)
        {
            // The old subquery goes first because it holds raw pointers into m_types. It also owns
            // the old relation, so m_rows dangles until it is set again below.
            m_value.reset();
            m_outer.clear();
            m_types.clear();
            auto rows = std::make_unique<TextRows>();
            m_rows = rows.get();
            m_value = std::make_unique<ETValueSubQuery>(std::move(rows), m_answerType.get(), true, &m_scope);
            std::vector<ETValueSubQuery::OuterValue> outer;
            for (const std::int16_t type : in_types)
            {
                // Each metadata object sits behind a unique_ptr, so the raw pointer given to the
                // subquery stays good when this vector grows.
                m_types.push_back(Metadata(type));
                m_types.back()->SetLength(100);
                m_outer.emplace_back(new OuterValue());
                outer.push_back(ETValueSubQuery::OuterValue{ETValueExprPtr(m_outer.back().Get()), m_types.back().get()});
            }
            // The outer values are registered before Open, and the limit bounds the bytes spent on
            // kept answers.
            m_value->KeepAnswersBy(std::move(outer), in_byteLimit);
            m_value->Open();
        }

        /// The answer for an outer row of these values; the subquery, if it runs, answers
        /// "run N" (N counting its runs).
        std::string Answer(const std::vector<std::optional<std::string>>& in_row)
        {
            for (std::size_t i = 0; i < in_row.size(); ++i)
            {
                m_outer[i]->m_value = in_row[i];
            }
            // The text is numbered for the run that would come next. After two runs the row says
            // "run 3"; if the subquery does run, that is the answer, while a kept answer still
            // shows its older number. The row must have no more values than Make was given types.
            m_rows->SetRows({"run " + std::to_string(m_rows->m_opens + 1)});
            ETDataRequest request(m_answerType.get(), false);
            request.SetMaxSize(-1);
            m_value->RetrieveData(request);
            const Support::SqlData* data = request.GetSqlData();
            return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
        }

        std::unique_ptr<Support::SqlTypeMetadata> m_answerType;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_types;
        std::vector<Support::SharedPtr<OuterValue>> m_outer;
        MemScopeManager m_scope{{}, {}};
        TextRows* m_rows = nullptr;
        // Declared last so that it is destroyed first, while the scope, types and outer values it
        // refers to still exist.
        std::unique_ptr<ETValueSubQuery> m_value;
    };

    /// Outer rows of equal values share one run; values a comparison could tell apart never
    /// share an answer.
    TEST_F(ETValueSubQueryKeptAnswersTest, OneRunPerDistinctOuterValues)
    {
        using Row = std::vector<std::optional<std::string>>;
        struct Case
        {
            const char* m_name;
            std::vector<std::int16_t> m_types;
            std::vector<Row> m_rows;
            std::vector<std::string> m_answers;
        };
        const std::optional<std::string> null;
        // Each answer belongs to the row at the same index. For 7, 7, 8, 7 the first 7 runs, the
        // second is served from it, 8 makes run 2, and the last 7 gets "run 1" again, so a later
        // key does not push out an earlier one.
        const std::vector<Case> cases = {
            {"an integer repeated", {SQL_INTEGER}, {{BytesOf(7)}, {BytesOf(7)}, {BytesOf(8)}, {BytesOf(7)}},
             {"run 1", "run 1", "run 2", "run 1"}},
            {"NULL and 0", {SQL_INTEGER}, {{null}, {BytesOf(0)}, {null}, {BytesOf(0)}}, {"run 1", "run 2", "run 1", "run 2"}},
            {"-0.0 and 0.0", {SQL_DOUBLE}, {{BytesOf(-0.0)}, {BytesOf(0.0)}, {BytesOf(-0.0)}}, {"run 1", "run 2", "run 1"}},
            {"'a' and 'a ' and ''", {SQL_VARCHAR}, {{std::string("a")}, {std::string("a ")}, {std::string()}, {null}, {std::string("a ")}},
             {"run 1", "run 2", "run 3", "run 4", "run 2"}},
            // Two values never meet in one key however their bytes split.
            {"('ab', 'c') and ('a', 'bc')", {SQL_VARCHAR, SQL_VARCHAR},
             {{std::string("ab"), std::string("c")}, {std::string("a"), std::string("bc")}, {std::string("ab"), std::string("c")}},
             {"run 1", "run 2", "run 1"}},
            {"(NULL, 'x') and ('x', NULL)", {SQL_VARCHAR, SQL_VARCHAR},
             {{null, std::string("x")}, {std::string("x"), null}, {null, std::string("x")}}, {"run 1", "run 2", "run 1"}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            // A new subquery and relation per case make the run numbers start at 1 again. The
            // limit of 1048576 bytes is far above what these few short answers need.
            Make(testCase.m_types, 1 << 20);
            std::vector<std::string> answers;
            for (const Row& row : testCase.m_rows)
            {
                answers.push_back(Answer(row));
            }
            EXPECT_EQ(testCase.m_answers, answers);
            m_value->Close();
        }
    }

    /// Past the byte limit new outer values run the subquery each time, while the answers
    /// already kept still serve; a new Open forgets them all; an error is never kept.
    TEST_F(ETValueSubQueryKeptAnswersTest, BoundedForgottenAtOpenAndErrorsRunAgain)
    {
        // Room for about one answer of a four-byte key: the second value is never kept.
        Make({SQL_INTEGER}, 100);
        EXPECT_EQ("run 1", Answer({BytesOf(1)}));
        EXPECT_EQ("run 2", Answer({BytesOf(2)}));
        // Value 2 runs again because its first answer found no room, while value 1 below is still
        // served from run 1. That makes one hit in four reads.
        EXPECT_EQ("run 3", Answer({BytesOf(2)}));
        EXPECT_EQ("run 1", Answer({BytesOf(1)}));
        EXPECT_EQ(1u, m_value->GetKeptAnswerHits());
        m_value->Close();
        m_value->Open();
        // The relation is the same one, so its count goes on from 3; "run 4" proves the answer for
        // value 1 was dropped by the reopening.
        EXPECT_EQ("run 4", Answer({BytesOf(1)}));
        m_value->Close();

        // With a limit of 0 nothing is kept, so even the same value at once runs again.
        Make({SQL_INTEGER}, 0);
        EXPECT_EQ("run 1", Answer({BytesOf(1)}));
        EXPECT_EQ("run 2", Answer({BytesOf(1)}));
        m_value->Close();

        Make({SQL_INTEGER}, 1 << 20);
        // Set directly because Answer would replace the two failing rows with a single good one.
        m_outer[0]->m_value = BytesOf(5);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            m_rows->SetRows({"a", "b"});
            ETDataRequest request(m_answerType.get(), false);
            EXPECT_EQ("21000", AggregateTesting::SqlStateOf([&] { m_value->RetrieveData(request); }));
        }
        // Both attempts used the outer value 5 and both opened the relation, so the error was not
        // remembered. The next read of 5 has one row and succeeds as the third run.
        EXPECT_EQ(2, m_rows->m_opens);
        EXPECT_EQ("run 3", Answer({BytesOf(5)}));
        m_value->Close();
    }
}
