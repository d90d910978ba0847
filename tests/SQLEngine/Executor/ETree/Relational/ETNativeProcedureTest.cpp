/*
 * Tests the two operators that run something in the data engine, a native query and a stored
 * procedure call, against test doubles that record the executions and the values passed. The tests
 * drive an operator through Open, Move, RetrieveData, Reset and Close and then compare the
 * recorded calls, result rows and close counts. Two rules run through them: opening a closed
 * operator executes with the arguments' current values, while Reset goes back over the existing
 * result without executing again. A failed Open has to leave the operator and its arguments
 * closed.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

#include "../ETreeTestSupport.h"
#include "DSI/DSIResults.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETNativeRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"

namespace ETNativeProcedureTesting
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using Kelvo::Support::SqlTypeMetadata;
    using ETTesting::OptionalInt;
    using KelvoTest::EngineTestTable;
    using KelvoTest::TestColumnSpec;
    using KelvoTest::TestNativeResultSet;
    using KelvoTest::TestProcedure;

    /// The SMALLINT of a column of the operator's current row.
    OptionalInt SmallInt(ETRelationalExpr& io_relation, std::uint16_t in_column = 0)
    {
        // The request refers to this metadata through a raw pointer, so the metadata is declared
        // first and outlives it.
        const std::unique_ptr<SqlTypeMetadata> type = ETTesting::Metadata(SQL_SMALLINT);
        ETDataRequest request(type.get(), false);
        io_relation.RetrieveData(in_column, request);
        // NULL is tested before the buffer is touched, so a null cell comes back as an empty
        // optional and not as whatever number the buffer holds.
        if (request.GetSqlData()->IsNull())
        {
            return std::nullopt;
        }
        std::int16_t value = 0;
        std::memcpy(&value, request.GetSqlData()->GetBuffer(), sizeof(value));
        return value;
    }

    /// The 32-bit integer of a passed value's bytes; none for NULL.
    OptionalInt IntOfBytes(const std::optional<std::string>& in_bytes)
    {
        if (!in_bytes)
        {
            return std::nullopt;
        }
        // EXPECT_EQ records a wrong size but lets the function go on, so the copy below is capped
        // at the smaller of the two sizes. With 2 bytes passed, 2 are copied and the rest of value
        // stays zero, without reading past the string.
        EXPECT_EQ(sizeof(std::int32_t), in_bytes->size());
        std::int32_t value = 0;
        std::memcpy(&value, in_bytes->data(), std::min(sizeof(value), in_bytes->size()));
        return value;
    }

    /// An integer value that is not a parameter marker (a literal of the call).
    class LiteralValue : public ETTesting::IntValue
    {
    public:
        using IntValue::IntValue;

        // Reporting a literal is what sets this argument apart from a parameter marker. The
        // refusal test puts one in the placeholder position to get a call whose placeholder is not
        // a marker.
        ETNodeType GetNodeType() const override
        {
            return ET_NT_LITERAL;
        }
    };

    /// A parameter marker over its own value (NULL without one); an output marker writes into
    /// in_output.
    ETValueExprPtr Marker(OptionalInt in_value, bool in_isDefault = false, Kelvo::Support::SqlData* in_output = nullptr)
    {
        const std::int32_t value = in_value.value_or(0);
        // Whether there is an input value is told by the pointer, not by the number: without one a
        // null pointer is passed, and the 0 from value_or merely fills the local.
        SharedPtr<ETParameterData> data(
            new ETParameterData(in_value ? &value : nullptr, sizeof(value), in_isDefault, ETTesting::IntegerType()));
        // The output cell is handed over as a raw pointer and stays owned by the caller, so it
        // must outlive the marker. It is null for plain input markers.
        data->SetOutputData(in_output);
        return ETValueExprPtr(new ETParameter(data));
    }

    ETValueListPtr Values(std::vector<ETValueExprPtr> in_values)
    {
        return std::make_unique<ETValueList>(std::move(in_values));
    }

    /// Records the Visit operation a node lands in.
    class KindVisitor : public ETNodeVisitor
    {
    public:
        // The overload that runs depends on the reference type the node passes to Visit, so the
        // recorded name proves that AcceptVisitor dispatches with the node's own type.
        void Visit(ETNativeRelationalExpr&) override
        {
            m_visited = "ETNativeRelationalExpr";
        }

        void Visit(ETProcedure&) override
        {
            m_visited = "ETProcedure";
        }

        std::string m_visited;
    };

    /// A native query "select n, extra ... where c = ?" over one INTEGER parameter whose
    /// one-row result holds the parameter's value and its successor; the algebraic node
    /// reads the first column only.
    class ETNativeRelationalExprTest : public KelvoTest::AERelationalFixture
    {
    protected:
        ETNativeRelationalExprTest()
        {
            m_native = SharedPtr<TestNativeResultSet>(new TestNativeResultSet({{u"n", SQL_SMALLINT}}));
            // The hook goes through MakeResult at execution time, so a test can set m_makeResult
            // after the fixture is built and still change what the next Open receives.
            m_native->m_makeResult = [this] { return MakeResult(); };
            // Value, metadata and name are three parallel lists; entry 0 of each describes the
            // single parameter. The name "c" is what the recorded execution is later compared
            // with.
            AENativeParameters parameters;
            parameters.m_values = KelvoTest::List({AEParameterPtr(new AEParameter(1, false, Context()))});
            parameters.m_metadata.push_back(ETTesting::Metadata(SQL_INTEGER));
            parameters.m_names.push_back(kelvo_wstring(u"c"));
            m_node = std::make_unique<AENativeRelationalExpr>(
                SharedPtr<DSIExtNativeResultSet>(m_native.Get()), std::move(parameters), nullptr);
            // Column 0 is marked as needed here so that Open has a setting to pass on; a later
            // test expects exactly the pair (0, true) at the result table.
            m_node->SetDataNeeded(0, true);
        }

        std::unique_ptr<ETNativeRelationalExpr> Operator()
        {
            // The operator gets m_value itself and not a copy, so tests can watch it being opened
            // and closed and can change its number between two opens. The algebraic node is passed
            // as a raw pointer and belongs to the fixture, which outlives the operators.
            return std::make_unique<ETNativeRelationalExpr>(m_node.get(), Values({m_value}));
        }

        SharedPtr<DSIExtResultSet> MakeResult()
        {
            if (m_makeResult)
            {
                return m_makeResult();
            }
            SharedPtr<EngineTestTable> table(
                new EngineTestTable(&Kelvo::Support::Testing::MetadataFactory(), {{u"n", SQL_SMALLINT}, {u"extra", SQL_SMALLINT}}));
            // The row is built from the execution recorded last, so the execution must be recorded
            // before this hook runs. A parameter of 5 gives the row (5, 6); a NULL parameter gives
            // (-1, 0).
            const OptionalInt value = IntOfBytes(m_native->m_executions.back().at(0).second);
            table->m_rows.push_back({static_cast<std::int16_t>(value.value_or(-1)), static_cast<std::int16_t>(value.value_or(-1) + 1)});
            // Keeping a reference lets tests read the close count after the operator has let go of
            // its result. Regular results are appended in execution order, so m_tables[1] belongs
            // to the second one.
            m_tables.push_back(table);
            return SharedPtr<DSIExtResultSet>(table.Get());
        }

        SharedPtr<TestNativeResultSet> m_native;
        std::unique_ptr<AENativeRelationalExpr> m_node;
        SharedPtr<ETTesting::IntValue> m_value = ETTesting::Int(5);
        std::vector<SharedPtr<EngineTestTable>> m_tables;
        /// Replaces the regular result when set.
        std::function<SharedPtr<DSIExtResultSet>()> m_makeResult;
    };

    TEST_F(ETNativeRelationalExprTest, EveryOpenRunsTheQueryWithTheCurrentParameterValues)
    {
        const std::unique_ptr<ETNativeRelationalExpr> native = Operator();
        EXPECT_EQ(ET_NT_NATIVE_RELATIONAL_EXPR, native->GetNodeType());
        EXPECT_EQ(1U, native->GetChildCount());
        EXPECT_EQ(m_value.Get(), native->GetChild(0));
        KindVisitor visitor;
        native->AcceptVisitor(&visitor);
        EXPECT_EQ("ETNativeRelationalExpr", visitor.m_visited);

        // Nothing ran during construction: the first recorded execution appears with Open, which
        // also opens the parameter value it has to read.
        native->Open({});
        ASSERT_EQ(1U, m_native->m_executions.size());
        EXPECT_EQ("c", m_native->m_executions[0].at(0).first);
        EXPECT_TRUE(m_value->m_isOpen);
        ASSERT_TRUE(native->Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
        EXPECT_EQ(OptionalInt(5), SmallInt(*native));
        EXPECT_FALSE(native->Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));

        // A rewind reads the same execution again.
        native->Reset();
        ASSERT_TRUE(native->Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
        EXPECT_EQ(OptionalInt(5), SmallInt(*native));
        EXPECT_EQ(1U, m_native->m_executions.size());
        // An open operator refuses a second Open. This differs from the procedure operator below,
        // where opening again is accepted and does nothing.
        EXPECT_THROW(native->Open({}), SELogicErrorException);

        // Reopened, the query runs again with the value the parameter has now.
        m_value->m_value = 7;
        // Close has to reach both sides, the parameter value and the cursor of the result table.
        // The 7 was set while the operator was still open, and it takes effect at the next Open,
        // whose result then starts with 7 instead of 5.
        native->Close();
        EXPECT_FALSE(native->IsOpen());
        EXPECT_FALSE(m_value->m_isOpen);
        EXPECT_EQ(1, m_tables[0]->m_closes);
        native->Open({});
        ASSERT_EQ(2U, m_native->m_executions.size());
        ASSERT_TRUE(native->Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
        EXPECT_EQ(OptionalInt(7), SmallInt(*native));
        native->Close();
        // The second Close finds the operator closed already and must not reach the table again,
        // so its close count stays at 1.
        native->Close();
        EXPECT_EQ(1, m_tables[1]->m_closes);
    }

    TEST_F(ETNativeRelationalExprTest, AWiderResultShowsOnlyTheNodesColumns)
    {
        const std::unique_ptr<ETNativeRelationalExpr> native = Operator();
        native->Open({});
        // Only the node's columns are told whether their data is needed.
        EXPECT_EQ((std::vector<std::pair<std::uint16_t, bool>>{{0, true}}), m_tables[0]->m_dataNeededCalls);
        EXPECT_EQ(1U, native->GetColumnCount());
        EXPECT_EQ(1U, native->GetColumns()->GetColumnCount());
        EXPECT_EQ(m_node->GetColumn(0), native->GetColumn(0));
        ASSERT_TRUE(native->Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
        // The result table does have a column 1, "extra", but the node was built with one column.
        // The operator checks against the node's columns, so index 1 is refused and not forwarded
        // to the table.
        EXPECT_THROW(SmallInt(*native, 1), SEInvalidArgumentException);
        EXPECT_TRUE(native->MarkCell(0));
        EXPECT_TRUE(native->GetDataNeeded(0));
    }

    TEST_F(ETNativeRelationalExprTest, AResultThatDisagreesWithTheNodeLeavesTheOperatorClosed)
    {
        struct Case
        {
            const char* m_name;
            std::function<SharedPtr<DSIExtResultSet>()> m_result;
            // Tells a mismatch found by the operator, reported as a logic error, from a failure of
            // the data engine, whose own exception passes through.
            bool m_isLogicError;
        };
        auto table = [](std::vector<TestColumnSpec> in_columns, bool in_hasBookmarks) {
            SharedPtr<EngineTestTable> result(new EngineTestTable(&Kelvo::Support::Testing::MetadataFactory(), in_columns));
            result->m_hasBookmarks = in_hasBookmarks;
            return SharedPtr<DSIExtResultSet>(result.Get());
        };
        // The first three results break what the node relies on: there must be a result, its
        // bookmark setting must match and it must have at least the node's columns. More columns
        // are fine, as the test above shows, while an empty column list is too short for a node
        // with one.
        const std::vector<Case> cases = {
            {"no result", [] { return SharedPtr<DSIExtResultSet>(); }, true},
            {"bookmarks the node was not built for", [&] { return table({{u"n", SQL_SMALLINT}}, true); }, true},
            {"fewer columns than the node", [&] { return table({}, false); }, true},
            {"the data engine fails", []() -> SharedPtr<DSIExtResultSet> { throw std::runtime_error("engine"); }, false},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            const std::unique_ptr<ETNativeRelationalExpr> native = Operator();
            m_makeResult = testCase.m_result;
            if (testCase.m_isLogicError)
            {
                EXPECT_THROW(native->Open({}), SELogicErrorException);
            }
            else
            {
                EXPECT_THROW(native->Open({}), std::runtime_error);
            }
            EXPECT_FALSE(native->IsOpen());
            // The parameter value was needed to run the query, so it may be open when the result
            // turns out unusable. It has to be closed again on that path too.
            EXPECT_FALSE(m_value->m_isOpen);
            // With the regular result restored, the same operator object is opened again. This
            // shows that the failure left no state behind that blocks a later Open.
            m_makeResult = nullptr;
            native->Open({});
            ASSERT_TRUE(native->Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
            EXPECT_EQ(OptionalInt(5), SmallInt(*native));
        }
    }

    TEST_F(ETNativeRelationalExprTest, RowOperationsNeedAnExecutedResult)
    {
        // The constructor refuses a null value list, a list whose length differs from the node's
        // parameters (0 against 1) and a null node, so Open can rely on all three.
        EXPECT_THROW(ETNativeRelationalExpr(m_node.get(), nullptr), SEInvalidArgumentException);
        EXPECT_THROW(ETNativeRelationalExpr(m_node.get(), Values({})), SEInvalidArgumentException);
        EXPECT_THROW(ETNativeRelationalExpr(nullptr, Values({m_value})), SEInvalidArgumentException);

        const std::unique_ptr<ETNativeRelationalExpr> native = Operator();
        EXPECT_EQ(kelvo_wstring(u"ETNativeRelationalExpr"), native->GetLogString());
        EXPECT_EQ(0U, native->GetBookmarkSize());
        const std::unique_ptr<SqlTypeMetadata> type = ETTesting::Metadata(SQL_SMALLINT);
        ETDataRequest request(type.get(), false);
        std::uint64_t count = 0;
        // Before Open the operator has no result, and the calls fail in two ways: row access
        // throws SEInvalidOperationException, while rewinding, offsets and bookmarks in the second
        // list throw SELogicErrorException. The scoped trace names the call that fails.
        const std::vector<std::pair<const char*, std::function<void()>>> invalidOperations = {
            {"move", [&] { native->Move({Kelvo::DSI::DSI_DIR_NEXT, 0}); }},
            {"retrieve", [&] { native->RetrieveData(0, request); }},
            {"mark", [&] { native->MarkCell(0); }},
        };
        for (const auto& [name, call] : invalidOperations)
        {
            SCOPED_TRACE(name);
            EXPECT_THROW(call(), SEInvalidOperationException);
        }
        const std::vector<std::pair<const char*, std::function<void()>>> logicErrors = {
            {"reset", [&] { native->Reset(); }},
            {"offsets", [&] { native->IsOffsetSupported(); }},
            {"bookmark", [&] { native->GetBookmark(); }},
            {"go to a bookmark", [&] { native->GotoBookmark(nullptr); }},
        };
        for (const auto& [name, call] : logicErrors)
        {
            SCOPED_TRACE(name);
            EXPECT_THROW(call(), SELogicErrorException);
        }
        // Unlike the calls above, asking for the row count is allowed on a closed operator and
        // simply reports that none is known. None of these attempts may have run the query.
        EXPECT_FALSE(native->GetRowCount(count));
        EXPECT_TRUE(m_native->m_executions.empty());
    }

    /// A declared parameter: its index and direction (all INTEGER).
    struct Declared
    {
        std::uint16_t m_index;
        std::int32_t m_direction;
    };

    /// What an argument of the call is.
    enum class Arg
    {
        FIVE,            // a marker holding 5
        SEVEN_LITERAL,   // a literal 7
        OUTPUT,          // an output marker without input value
        DEFAULT_MARKER,  // a marker asking for the parameter's default
        DEFAULT_KEYWORD  // DEFAULT written in the call
    };

    /// What the procedure received at one position.
    struct Passed
    {
        bool m_isDefault;
        OptionalInt m_value;
    };

    // Builds procedures, argument lists and position types for the call tests. The helpers take
    // compact descriptions so that a table of cases can state a whole call in one entry; m_output
    // receives what an output marker is given, and m_table gives access to the rows' table after
    // its ownership has moved on.
    class ETProcedureTest : public KelvoTest::AERelationalFixture
    {
    protected:
        static SharedPtr<TestProcedure> Procedure(
            const std::vector<Declared>& in_declared, const char16_t* in_catalog = u"c", const char16_t* in_schema = u"s")
        {
            std::vector<DSIExtParameterMetadata> parameters;
            for (const Declared& declared : in_declared)
            {
                parameters.emplace_back(declared.m_index, declared.m_direction, SQL_INTEGER, false, false);
            }
            return SharedPtr<TestProcedure>(new TestProcedure(u"p", std::move(parameters), in_catalog, in_schema));
        }

        /// One type per position of the call, as the materializer gives them.
        static std::vector<SqlTypeMetadata*> CallTypes(const std::vector<Declared>& in_declared, bool in_hasPlaceholder)
        {
            // A return value is recognised only as the first declared parameter, so an entry with
            // SQL_RETURN_VALUE further back would count as an ordinary one.
            const bool hasReturnValue = !in_declared.empty() && (SQL_RETURN_VALUE == in_declared[0].m_direction);
            std::vector<SqlTypeMetadata*> types;
            if (in_hasPlaceholder && !hasReturnValue)
            {
                // A placeholder in front of a procedure without return value has no parameter to
                // take a type from, so its position gets null. One input parameter with a
                // placeholder gives {null, INTEGER}; a return value plus one input gives {INTEGER,
                // INTEGER}, since the return value fills the placeholder's position.
                types.push_back(nullptr);
            }
            types.insert(types.end(), in_declared.size(), ETTesting::IntegerType());
            return types;
        }

        ETValueListPtr Arguments(const std::vector<Arg>& in_arguments)
        {
            std::vector<ETValueExprPtr> values;
            for (Arg argument : in_arguments)
            {
                switch (argument)
                {
                    case Arg::FIVE: values.push_back(Marker(5)); break;
                    case Arg::SEVEN_LITERAL: values.push_back(ETValueExprPtr(new LiteralValue(7))); break;
                    case Arg::OUTPUT:
                        // The cell is made non-null first, so finding it null after the call
                        // proves that the call wrote to it and that this was not its initial
                        // state.
                        m_output->SetNull(false);
                        values.push_back(Marker(std::nullopt, false, m_output.get()));
                        break;
                    case Arg::DEFAULT_MARKER: values.push_back(Marker(std::nullopt, true)); break;
                    case Arg::DEFAULT_KEYWORD: values.push_back(ETValueExprPtr(new ETDefault())); break;
                }
            }
            return Values(std::move(values));
        }

        /// A procedure whose current result is a one-column table with the rows.
        SharedPtr<TestProcedure> ProcedureWithRows(const std::vector<std::int16_t>& in_rows)
        {
            // One input parameter is declared, so a call of this procedure needs one argument and
            // one type to be accepted.
            SharedPtr<TestProcedure> procedure = Procedure({{0, SQL_PARAM_INPUT}});
            m_table = new EngineTestTable(&Kelvo::Support::Testing::MetadataFactory(), {{u"n", SQL_SMALLINT}});
            for (std::int16_t row : in_rows)
            {
                m_table->m_rows.push_back({row});
            }
            procedure->m_ownResults = std::make_unique<Kelvo::DSI::DSIResults>();
            // Ownership of the table passes to the results here. m_table stays usable as long as
            // the procedure holds them, which is why tests can read its close count after the call
            // is closed.
            procedure->m_ownResults->AddResult(std::unique_ptr<Kelvo::DSI::IResult>(m_table));
            return procedure;
        }

        std::unique_ptr<Kelvo::Support::SqlData> m_output =
            Kelvo::Support::SqlDataFactory().CreateNewSqlData(ETTesting::IntegerType());
        /// Owned by the procedure's results.
        EngineTestTable* m_table = nullptr;
    };

    TEST_F(ETProcedureTest, ArgumentsReachTheProcedureByPosition)
    {
        constexpr std::int32_t IN = SQL_PARAM_INPUT;
        constexpr std::int32_t RET = SQL_RETURN_VALUE;
        struct Case
        {
            const char* m_name;
            std::vector<Declared> m_declared;
            std::vector<Arg> m_arguments;
            bool m_hasPlaceholder;
            std::vector<Passed> m_passed;
        };
        // The arguments are what the call text holds, the passed values what the procedure sees.
        // In the first case two arguments become one value, because the placeholder has no
        // parameter to go to. In the second a single argument becomes two values: the return value
        // has no argument and is passed as default, which moves the 5 to position 1.
        const std::vector<Case> cases = {
            {"{? = call p(?)} of a procedure without return value", {{0, IN}}, {Arg::OUTPUT, Arg::FIVE}, true, {{false, 5}}},
            {"{call p(?)} of a procedure with a return value", {{0, RET}, {1, IN}}, {Arg::FIVE}, false,
             {{true, std::nullopt}, {false, 5}}},
            {"{? = call p(?)} of a procedure with a return value", {{0, RET}, {1, IN}}, {Arg::OUTPUT, Arg::FIVE}, true,
             {{false, std::nullopt}, {false, 5}}},
            {"{call p(?, ?)}, the second asking for its default", {{0, IN}, {1, IN}}, {Arg::FIVE, Arg::DEFAULT_MARKER}, false,
             {{false, 5}, {true, std::nullopt}}},
            {"{call p(7, DEFAULT)}", {{0, IN}, {1, IN}}, {Arg::SEVEN_LITERAL, Arg::DEFAULT_KEYWORD}, false,
             {{false, 7}, {true, std::nullopt}}},
            {"{call p}", {}, {}, false, {}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            const SharedPtr<TestProcedure> procedure = Procedure(testCase.m_declared);
            ETProcedure call(SharedPtr<DSIExtProcedure>(procedure.Get()), CallTypes(testCase.m_declared, testCase.m_hasPlaceholder),
                             Arguments(testCase.m_arguments), testCase.m_hasPlaceholder);
            call.Open({});
            EXPECT_TRUE(call.IsOpen());
            ASSERT_EQ(1U, procedure->m_calls.size());
            const std::vector<TestProcedure::PassedValue>& passed = procedure->m_calls[0];
            // A wrong count ends the test here, since the loop below uses one index for both
            // lists.
            ASSERT_EQ(testCase.m_passed.size(), passed.size());
            for (std::size_t i = 0; i < passed.size(); ++i)
            {
                SCOPED_TRACE(i);
                EXPECT_EQ(testCase.m_passed[i].m_isDefault, passed[i].m_isDefault);
                EXPECT_EQ(testCase.m_passed[i].m_value, IntOfBytes(passed[i].m_bytes));
            }
            // Reading m_declared[0] needs at least one declared parameter. The case without
            // parameters has no placeholder, so the first condition stops the evaluation before
            // that.
            if (testCase.m_hasPlaceholder && (SQL_RETURN_VALUE != testCase.m_declared[0].m_direction))
            {
                // The placeholder gets nothing from a procedure without a return value.
                EXPECT_TRUE(m_output->IsNull());
            }
            // Opening an open call does not run it again.
            call.Open({});
            EXPECT_EQ(1U, procedure->m_calls.size());
            call.Close();
            EXPECT_FALSE(call.IsOpen());
        }
    }

    TEST_F(ETProcedureTest, ACallThatDoesNotFitItsPositionsIsRefused)
    {
        struct Case
        {
            const char* m_name;
            std::vector<Declared> m_declared;
            std::vector<Arg> m_arguments;
            bool m_hasPlaceholder;
        };
        // The placeholder takes up one argument before the rest is matched to parameters. In the
        // second case there is no argument for it to take; in the last two the counts differ by
        // one, 1 against 2 and 2 against 1.
        const std::vector<Case> cases = {
            {"a placeholder that is not a marker", {{0, SQL_PARAM_INPUT}}, {Arg::SEVEN_LITERAL, Arg::FIVE}, true},
            {"a placeholder without arguments", {}, {}, true},
            {"fewer arguments than parameters", {{0, SQL_PARAM_INPUT}, {1, SQL_PARAM_INPUT}}, {Arg::SEVEN_LITERAL}, false},
            {"more arguments than parameters", {{0, SQL_PARAM_INPUT}}, {Arg::FIVE, Arg::SEVEN_LITERAL}, false},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            const SharedPtr<TestProcedure> procedure = Procedure(testCase.m_declared);
            ETValueListPtr arguments = Arguments(testCase.m_arguments);
            // The list is moved into the call below, so references to its values are taken
            // beforehand. They allow the open counts to be checked after the failed Open,
            // independent of what the call does with its list.
            const std::vector<ETValueExprPtr> values = [&] {
                std::vector<ETValueExprPtr> held;
                for (std::size_t i = 0; i < arguments->GetChildCount(); ++i)
                {
                    held.emplace_back(static_cast<ETValueExpr*>(arguments->GetChild(i)));
                }
                return held;
            }();
            ETProcedure call(SharedPtr<DSIExtProcedure>(procedure.Get()), CallTypes(testCase.m_declared, testCase.m_hasPlaceholder),
                             std::move(arguments), testCase.m_hasPlaceholder);
            EXPECT_THROW(call.Open({}), SELogicErrorException);
            EXPECT_FALSE(call.IsOpen());
            EXPECT_TRUE(procedure->m_calls.empty());
            // The arguments opened for the call are closed again.
            for (const ETValueExprPtr& value : values)
            {
                // The open count is checked on literals, and markers are passed over. A count of 1
                // together with a closed state shows that the value had been opened before the
                // call was refused, so there was something to undo.
                if (const auto* literal = dynamic_cast<const LiteralValue*>(value.Get()))
                {
                    EXPECT_EQ(1, literal->m_opens);
                    EXPECT_FALSE(literal->m_isOpen);
                }
            }
        }
    }

    TEST_F(ETProcedureTest, RowsComeFromTheCurrentResultAndARewindDoesNotCallAgain)
    {
        const SharedPtr<TestProcedure> procedure = ProcedureWithRows({10, 20});
        ETProcedure call(SharedPtr<DSIExtProcedure>(procedure.Get()), {ETTesting::IntegerType()}, Arguments({Arg::FIVE}), false);
        EXPECT_EQ(ET_NT_PROCEDURE, call.GetNodeType());
        KindVisitor visitor;
        call.AcceptVisitor(&visitor);
        EXPECT_EQ("ETProcedure", visitor.m_visited);
        // Without a result the call has no columns either: GetCurrentResult and GetColumnCount
        // throw a logic error, while Move throws the invalid operation error used for row access.
        EXPECT_THROW(call.GetCurrentResult(), SELogicErrorException);
        EXPECT_THROW(call.Move({Kelvo::DSI::DSI_DIR_NEXT, 0}), SEInvalidOperationException);
        EXPECT_THROW(call.GetColumnCount(), SELogicErrorException);

        call.Open({});
        // The pointer comparison shows that the call hands out the procedure's own result object
        // and not a wrapper around it.
        EXPECT_EQ(m_table, call.GetCurrentResult());
        EXPECT_EQ(1U, call.GetColumnCount());
        EXPECT_EQ(kelvo_wstring(u"n"), call.GetColumn(0)->GetName());
        EXPECT_FALSE(call.IsOffsetSupported());
        EXPECT_EQ(0U, call.GetBookmarkSize());
        // The call offers no bookmarks, and the two accessors say so differently: getting one
        // throws, while going to one returns false.
        EXPECT_THROW(call.GetBookmark(), SEInvalidOperationException);
        EXPECT_FALSE(call.GotoBookmark(nullptr));
        ASSERT_TRUE(call.Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
        EXPECT_EQ(OptionalInt(10), SmallInt(call));
        ASSERT_TRUE(call.Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
        EXPECT_EQ(OptionalInt(20), SmallInt(call));

        // A rewind goes back over the same rows; the procedure, which may write, is not
        // called again.
        call.Reset();
        ASSERT_TRUE(call.Move({Kelvo::DSI::DSI_DIR_NEXT, 0}));
        EXPECT_EQ(OptionalInt(10), SmallInt(call));
        EXPECT_EQ(1U, procedure->m_calls.size());

        call.Close();
        // One close is expected although the result was rewound in between, so Reset must not go
        // through the cursor's CloseCursor count.
        EXPECT_EQ(1, m_table->m_closes);
        EXPECT_THROW(call.RetrieveData(0, *std::make_unique<ETDataRequest>(ETTesting::IntegerType(), false)),
                     SEInvalidOperationException);
        // A new open is a new call with the arguments' current values.
        call.Open({});
        EXPECT_EQ(2U, procedure->m_calls.size());
    }

    /// A forward-only result set that cannot go back to its start.
    class ForwardOnlyResult : public Kelvo::DSI::IResult
    {
    public:
        std::uint64_t BulkFetch(const Kelvo::DSI::BulkFetchRequest&) override { return 0; }
        void CloseCursor() override {}
        void SetDataNeeded(std::uint16_t, bool) override {}
        bool GetDataNeeded(std::uint16_t) override { return true; }
        void MarkCell(const void*) override {}
        Kelvo::DSI::ResultType GetResultType() override { return Kelvo::DSI::RESULT_SET; }
        bool HasRowCount() override { return false; }
        Kelvo::DSI::IColumns* GetSelectColumns() override { return nullptr; }
        bool IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest&) override { return false; }
        void SetCursorType(std::uint32_t) override {}
        void SetFetchRowsetSize(std::uint64_t) override {}
        bool Move(std::int32_t, std::int64_t) override { return false; }
    };

    TEST_F(ETProcedureTest, AResultThatCannotRewindIsNotReplacedByANewCall)
    {
        const SharedPtr<TestProcedure> procedure = Procedure({});
        procedure->m_ownResults = std::make_unique<Kelvo::DSI::DSIResults>();
        procedure->m_ownResults->AddResult(std::make_unique<ForwardOnlyResult>());
        ETProcedure call(SharedPtr<DSIExtProcedure>(procedure.Get()), {}, Values({}), false);
        call.Open({});
        // A second call could repeat the procedure's writes, so a failed rewind is reported to the
        // caller. The call count stays at 1 and the operator stays open, leaving it to the caller
        // to close it.
        EXPECT_THROW(call.Reset(), SEInvalidOperationException);
        EXPECT_EQ(1U, procedure->m_calls.size());
        EXPECT_TRUE(call.IsOpen());
    }

    TEST_F(ETProcedureTest, ARowCountHasNoColumnsAndNothingToRewind)
    {
        // No results are set on the procedure here, and the test double then answers with a row
        // count. Such a result has no rows to go back to, so Reset succeeds without doing anything
        // and without a second call.
        const SharedPtr<TestProcedure> procedure = Procedure({});
        ETProcedure call(SharedPtr<DSIExtProcedure>(procedure.Get()), {}, Values({}), false);
        call.Open({});
        EXPECT_EQ(Kelvo::DSI::ROW_COUNT, call.GetCurrentResult()->GetResultType());
        EXPECT_THROW(call.GetColumnCount(), SELogicErrorException);
        EXPECT_NO_THROW(call.Reset());
        EXPECT_EQ(1U, procedure->m_calls.size());
    }

    TEST_F(ETProcedureTest, ConstructionAndLogString)
    {
        EXPECT_THROW(ETProcedure(SharedPtr<DSIExtProcedure>(), {}, Values({}), false), SEInvalidArgumentException);
        EXPECT_THROW(ETProcedure(SharedPtr<DSIExtProcedure>(Procedure({}).Get()), {}, nullptr, false), SEInvalidArgumentException);
        // Empty parts are left out together with their dot: an empty catalog with schema "s" gives
        // "s.p", not ".s.p".
        const std::vector<std::tuple<const char16_t*, const char16_t*, const char*>> cases = {
            {u"c", u"s", "ETProcedure: c.s.p"},
            {u"", u"", "ETProcedure: p"},
            {u"", u"s", "ETProcedure: s.p"},
            {u"c", u"", "ETProcedure: c.p"},
        };
        for (const auto& [catalog, schema, expected] : cases)
        {
            SCOPED_TRACE(expected);
            ETProcedure call(SharedPtr<DSIExtProcedure>(Procedure({}, catalog, schema).Get()), {}, Values({}), false);
            EXPECT_EQ(expected, call.GetLogString().GetAsUTF8());
        }
        ETProcedure call(SharedPtr<DSIExtProcedure>(Procedure({{0, SQL_PARAM_INPUT}}).Get()), {ETTesting::IntegerType()},
                         Arguments({Arg::FIVE}), false);
        // The children of the call are its arguments, so a list with one marker gives one child,
        // of the parameter type.
        EXPECT_EQ(1U, call.GetChildCount());
        EXPECT_EQ(ET_NT_PARAMETER, call.GetChild(0)->GetNodeType());
    }
}
