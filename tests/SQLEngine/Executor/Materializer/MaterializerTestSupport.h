#pragma once

#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

namespace KelvoTest
{
    using namespace Kelvo::SQLEngine;

    /// The first node of the kind under the node, depth first; null when there is none.
    inline ETNode* FindET(ETNode* in_node, ETNodeType in_kind)
    {
        if (nullptr == in_node)
        {
            return nullptr;
        }
        if (in_node->GetNodeType() == in_kind)
        {
            return in_node;
        }
        for (std::size_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            if (ETNode* found = FindET(in_node->GetChild(i), in_kind))
            {
                return found;
            }
        }
        return nullptr;
    }

    /// An INTEGER index key of the value, as the test indexes hold it.
    inline std::optional<std::string> Int(std::int32_t in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(in_value));
    }

    /// The engine's materializer with the kinds it does not build yet stood in for: a
    /// projection is its operand, a comparison or AND is TRUE (AND materializes both sides),
    /// a literal NULL, an addition its left operand after both were materialized;
    /// comparisons and scalar functions are recorded.
    class RecordingMaterializer : public ETKelvoMaterializer
    {
    public:
        using ETKelvoMaterializer::ETKelvoMaterializer;

        std::unique_ptr<ETRelationalExpr> MaterializeProject(AEProject* in_node, IPushDownContainer* /*in_container*/) override
        {
            return MaterializeRelationalExpr(in_node->GetOperand(), nullptr);
        }

        ETBooleanExprPtr MaterializeComparison(AEComparison* in_node) override
        {
            m_comparisons.push_back(in_node);
            return ETBooleanExprPtr(new ETBooleanTrue());
        }

        ETBooleanExprPtr MaterializeAnd(AEAnd* in_node) override
        {
            ETBooleanExprPtr left = MaterializeBooleanExpr(in_node->GetLeftOperand());
            ETBooleanExprPtr right = MaterializeBooleanExpr(in_node->GetRightOperand());
            return ETBooleanExprPtr(new ETAnd(std::move(left), std::move(right)));
        }

        ETValueExprPtr MaterializeLiteral(AELiteral* /*in_node*/) override
        {
            return ETValueExprPtr(new ETNull());
        }

        ETValueExprPtr MaterializeAdd(AEAdd* in_node) override
        {
            ETValueExprPtr left = MaterializeValueExpr(in_node->GetLeftOperand());
            MaterializeValueExpr(in_node->GetRightOperand());
            return left;
        }

        ETValueExprPtr MaterializeScalarFn(AEScalarFn* in_node) override
        {
            m_scalarFns.push_back(in_node);
            return ETValueExprPtr(new ETNull());
        }

        std::vector<AEComparison*> m_comparisons;
        std::vector<AEScalarFn*> m_scalarFns;
    };

    /// Statements of SQL text over the test engine's t(a, b, c, d, s) and u(x, y), with the
    /// executor context of one prepared statement.
    class MaterializerFixture : public OptimizerFixture
    {
    protected:
        MaterializerFixture() : m_factory(m_script)
        {
            m_context = MakeExecutor().GetExecutorContext();
            m_context->SetWarningListener(&m_statementListener);
        }

        ~MaterializerFixture() override
        {
            // The executor goes while its result factory is still installed.
            m_context = nullptr;
            m_executor.reset();
        }

        /// The first node of the kind in the statement of the text (kept by the fixture).
        AENode* Find(const char16_t* in_text, AENodeType in_type)
        {
            m_statements.push_back(Build(in_text));
            AENode* found = FindKind(m_statements.back().get(), in_type);
            EXPECT_NE(nullptr, found);
            return found;
        }

        /// A fresh engine over t(a) with the two switches of table reading: the engine's
        /// context takes the properties when it is made.
        void RestartEngine(const char16_t* in_indexUse, const char16_t* in_cacheSwitch)
        {
            m_context = nullptr;
            m_statements.clear();
            m_executor.reset();
            m_engine.reset();
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}};
            SetEngineProperty(DEP_ATTEMPT_TABLE_PUSH_DOWN, in_indexUse);
            SetEngineProperty(DEP_RELATIONAL_POST_PASS, in_cacheSwitch);
            m_context = MakeExecutor().GetExecutorContext();
            m_context->SetWarningListener(&m_statementListener);
        }

        FactoryScript m_script;
        ScopedResultFactory m_factory;
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtExecutorContext> m_context;
        std::vector<std::unique_ptr<AEStatement>> m_statements;
    };
}
