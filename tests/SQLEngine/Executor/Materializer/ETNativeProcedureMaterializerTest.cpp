/*
 * Builds native query and procedure nodes by hand, runs them through the materializer and checks
 * the shape of the execution tree that comes back. A fixture supplies the executor context and a
 * native result set whose fields both steer the materializer and record what it was told. A
 * materializer subclass replaces value materialization with a fixed integer, so the tests need no
 * statement being materialized and can recognise the value in what a procedure receives. One test
 * uses the plain engine materializer to show that a parameter does need such a statement. The
 * fixture's factory has to be in place before the executor is made and has to outlast it.
 */
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ETree/ETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/Relational/ETNativeRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETProcedure.h"
#include "SQLEngine/Executor/ETree/Value/ETParameter.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;

    /// The engine's materializer with every value materialized as a parameter marker
    /// holding 9, whatever its kind.
    class MarkerMaterializer : public ETKelvoMaterializer
    {
    public:
        using ETKelvoMaterializer::ETKelvoMaterializer;

        // The returned node is an integer parameter even when in_node carries another type. A test
        // that expects a conversion above it therefore proves that the decision came from the AE
        // value's metadata, not from the node returned here.
        ETValueExprPtr MaterializeValueExpr(AEValueExpr* in_node) override
        {
            m_materialized.push_back(in_node);
            const std::int32_t nine = 9;
            SharedPtr<ETParameterData> data(new ETParameterData(&nine, sizeof(nine), false, ETTesting::IntegerType()));
            return ETValueExprPtr(new ETParameter(data));
        }

        // Nodes in the order they were requested. The pointers don't own anything; the AE tree of
        // the running test does.
        std::vector<AEValueExpr*> m_materialized;
    };

    class ETNativeProcedureMaterializerTest : public KelvoTest::AERelationalFixture
    {
    protected:
        ETNativeProcedureMaterializerTest() : m_factory(m_script)
        {
            // MakeExecutor runs in the body, after the member initializers, so the scoped result
            // factory is already installed when the executor is created.
            m_context = MakeExecutor().GetExecutorContext();
            m_context->SetWarningListener(&m_statementListener);
            // The single column n is a SMALLINT, which is the type the tests later expect to find
            // in m_expectedTypes.
            m_native = SharedPtr<KelvoTest::TestNativeResultSet>(new KelvoTest::TestNativeResultSet({{u"n", SQL_SMALLINT}}));
        }

        /// A native query over one parameter of the AE type, expected as the parameter type;
        /// none at all without a parameter type.
        std::unique_ptr<AENativeRelationalExpr> Native(std::int16_t in_valueType, std::optional<std::int16_t> in_parameterType)
        {
            // Values, metadata and names are parallel lists: either all three get one entry or all
            // stay empty.
            AENativeParameters parameters;
            if (in_parameterType)
            {
                AEParameterPtr value(new AEParameter(1, false, Context()));
                value->SetMetadata(ETTesting::Metadata(in_valueType));
                parameters.m_values = KelvoTest::List({value});
                parameters.m_metadata.push_back(ETTesting::Metadata(*in_parameterType));
                parameters.m_names.push_back(kelvo_wstring(u"c"));
            }
            // The node gets its own SharedPtr to the object m_native holds. Settings made through
            // m_native reach the node, and what the materializer reports to the result set can be
            // read back from m_native.
            return std::make_unique<AENativeRelationalExpr>(
                SharedPtr<DSIExtNativeResultSet>(m_native.Get()), std::move(parameters), nullptr);
        }

        ~ETNativeProcedureMaterializerTest() override
        {
            // The executor goes while its result factory is still installed.
            m_context = nullptr;
            // m_executor is inherited, so without this reset it would be destroyed with the base
            // class, after m_factory, which is a member of this class.
            m_executor.reset();
        }

        // Must stay declared before m_factory, whose constructor takes it: members are built in
        // this order and destroyed in reverse, so the script outlives the factory.
        KelvoTest::FactoryScript m_script;
        KelvoTest::ScopedResultFactory m_factory;
        SharedPtr<DSIExtExecutorContext> m_context;
        SharedPtr<KelvoTest::TestNativeResultSet> m_native;
    };

    TEST_F(ETNativeProcedureMaterializerTest, NativeQueriesGetConvertedParametersAndAConversionWhenTheEngineAsks)
    {
        struct Case
        {
            const char* m_name;
            std::int16_t m_valueType;
            std::optional<std::int16_t> m_parameterType;
            // Handed to the result set as its conversion types. Empty means no conversion is asked
            // for, and the native node itself is the root.
            std::vector<std::int16_t> m_conversions;
            ETNodeType m_root;
            // Node expected as the native node's only child, or nullopt when it must have no
            // children.
            std::optional<ETNodeType> m_parameterNode;
        };
        const std::vector<Case> cases = {
            {"a parameter of its type", SQL_INTEGER, SQL_INTEGER, {}, ET_NT_NATIVE_RELATIONAL_EXPR, ET_NT_PARAMETER},
            {"a parameter of another type", SQL_VARCHAR, SQL_INTEGER, {}, ET_NT_NATIVE_RELATIONAL_EXPR, ET_NT_CONVERT},
            {"no parameters", SQL_INTEGER, std::nullopt, {}, ET_NT_NATIVE_RELATIONAL_EXPR, std::nullopt},
            {"columns of other types", SQL_INTEGER, SQL_INTEGER, {SQL_INTEGER}, ET_NT_RELATIONAL_CONVERT, ET_NT_PARAMETER},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            // All cases share m_native, so this is assigned each time, also when empty, to clear
            // what an earlier case set.
            m_native->m_conversionTypes = testCase.m_conversions;
            const std::unique_ptr<AENativeRelationalExpr> node = Native(testCase.m_valueType, testCase.m_parameterType);
            MarkerMaterializer materializer(m_context);
            const std::unique_ptr<ETRelationalExpr> root = materializer.MaterializeNativeRelationalExpr(node.get(), nullptr);
            ASSERT_EQ(testCase.m_root, root->GetNodeType());
            // The column's own type is expected in every case, including the one where the result
            // set asks for a conversion to INTEGER.
            EXPECT_EQ(std::vector<std::int16_t>{SQL_SMALLINT}, m_native->m_expectedTypes);
            // A conversion wraps the native node as child 0, so the parameter checks below have to
            // step through it first.
            ETNode* native = (ET_NT_RELATIONAL_CONVERT == testCase.m_root) ? root->GetChild(0) : root.get();
            ASSERT_EQ(ET_NT_NATIVE_RELATIONAL_EXPR, native->GetNodeType());
            ASSERT_EQ(testCase.m_parameterNode ? 1U : 0U, native->GetChildCount());
            if (testCase.m_parameterNode)
            {
                EXPECT_EQ(*testCase.m_parameterNode, native->GetChild(0)->GetNodeType());
            }
            // One materialized value per child: no parameter is skipped or materialized twice, and
            // a query without parameters asks for none.
            EXPECT_EQ(native->GetChildCount(), materializer.m_materialized.size());
        }
    }

    TEST_F(ETNativeProcedureMaterializerTest, NativeConversionsMustCoverEveryColumnAndValuesNeedAMaterializer)
    {
        // One conversion type against a target count of two: the lists can't be matched up, so
        // materializing must throw.
        m_native->m_conversionTypes = {SQL_INTEGER};
        m_native->m_targetCount = 2;
        const std::unique_ptr<AENativeRelationalExpr> node = Native(SQL_INTEGER, SQL_INTEGER);
        MarkerMaterializer materializer(m_context);
        EXPECT_THROW(materializer.MaterializeNativeRelationalExpr(node.get(), nullptr), SELogicErrorException);

        // The engine's own materializer takes a parameter's data from the statement being
        // materialized: outside one it stops instead of building an unbound parameter.
        ETKelvoMaterializer engine(m_context);
        ASSERT_EQ(nullptr, m_context->GetCurrentlyMaterializingStatement());
        try
        {
            // The mismatched counts are still set on the shared result set. Looking for
            // "statement" in the message tells this failure from the earlier one, which means the
            // parameter values are materialized before the conversion count is checked.
            engine.MaterializeNativeRelationalExpr(node.get(), nullptr);
            ADD_FAILURE() << "a parameter outside a statement was materialized";
        }
        catch (const std::runtime_error& failure)
        {
            EXPECT_NE(std::string::npos, std::string(failure.what()).find("statement")) << failure.what();
        }
    }

    TEST_F(ETNativeProcedureMaterializerTest, ProcedureCallsGetOneTypePerPositionOfTheCall)
    {
        struct Case
        {
            const char* m_name;
            std::vector<std::int32_t> m_declared;
            // Parameter markers in the call text, counting the one before the equals sign when
            // there is one.
            std::size_t m_markers;
            bool m_hasPlaceholder;
            // One entry per declared parameter, true where the procedure must be told to use a
            // default because the call has no marker for it.
            std::vector<bool> m_passedDefaults;
        };
        // In the first row the call has two markers but the procedure declares one input, so the
        // return marker is materialized yet not passed. In the second row the return value is
        // declared but has no marker: position 0 becomes a default and the single marker moves to
        // position 1.
        const std::vector<Case> cases = {
            {"{? = call p(?)} without a return value", {SQL_PARAM_INPUT}, 2, true, {false}},
            {"{call p(?)} with a return value", {SQL_RETURN_VALUE, SQL_PARAM_INPUT}, 1, false, {true, false}},
            {"{? = call p(?)} with a return value", {SQL_RETURN_VALUE, SQL_PARAM_INPUT}, 2, true, {false, false}},
            {"{call p}", {}, 0, false, {}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            std::vector<DSIExtParameterMetadata> declared;
            for (std::size_t i = 0; i < testCase.m_declared.size(); ++i)
            {
                declared.emplace_back(static_cast<std::uint16_t>(i), testCase.m_declared[i], SQL_INTEGER, false, false);
            }
            SharedPtr<KelvoTest::TestProcedure> procedure(new KelvoTest::TestProcedure(u"p", std::move(declared)));
            auto arguments = std::make_unique<AEValueList>();
            // Marker numbers start at 1, while the declared parameters above are numbered from 0.
            for (std::uint16_t number = 1; number <= testCase.m_markers; ++number)
            {
                arguments->AddValue(AEParameterPtr(new AEParameter(number, false, Context())));
            }
            AEProcedure node(SharedPtr<DSIExtProcedure>(procedure.Get()), std::move(arguments), testCase.m_hasPlaceholder);
            MarkerMaterializer materializer(m_context);
            const std::unique_ptr<ETProcedure> call = materializer.MaterializeProcedure(&node);
            // Every marker becomes a child, even a return placeholder that the procedure has no
            // position for.
            EXPECT_EQ(testCase.m_markers, call->GetChildCount());
            EXPECT_EQ("ETProcedure: c.s.p", call->GetLogString().GetAsUTF8());
            // Opening is what runs the procedure. The test procedure records the values it was
            // given, and it is new for each case, so exactly one call is expected.
            call->Open({});
            ASSERT_EQ(1U, procedure->m_calls.size());
            ASSERT_EQ(testCase.m_passedDefaults.size(), procedure->m_calls[0].size());
            for (std::size_t i = 0; i < testCase.m_passedDefaults.size(); ++i)
            {
                EXPECT_EQ(testCase.m_passedDefaults[i], procedure->m_calls[0][i].m_isDefault);
                if (!testCase.m_passedDefaults[i])
                {
                    // Compared as raw bytes built from the same integer type the marker uses, so
                    // the check doesn't depend on the machine's byte order.
                    const std::int32_t nine = 9;
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&nine), sizeof(nine)), procedure->m_calls[0][i].m_bytes);
                }
            }
            call->Close();
        }
    }
}
