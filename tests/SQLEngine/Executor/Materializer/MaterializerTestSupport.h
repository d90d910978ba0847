#pragma once

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DSI/DSIDirection.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace KelvoTest
{
    using namespace Kelvo::SQLEngine;

    /// The kinds of the execution tree under the node, depth first, the node first.
    inline void CollectKinds(ETNode* in_node, std::vector<ETNodeType>& io_kinds)
    {
        io_kinds.push_back(in_node->GetNodeType());
        for (std::size_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            if (ETNode* child = in_node->GetChild(i))
            {
                CollectKinds(child, io_kinds);
            }
        }
    }

    inline std::size_t Count(const std::vector<ETNodeType>& in_kinds, ETNodeType in_kind)
    {
        return static_cast<std::size_t>(std::count(in_kinds.begin(), in_kinds.end(), in_kind));
    }

    /// One cell as text: NULL, the number of the integer and floating types, or the text of
    /// the character types.
    inline std::string CellText(ETDataRequest& io_request)
    {
        const Kelvo::Support::SqlData* data = io_request.GetSqlData();
        if (data->IsNull())
        {
            return "NULL";
        }
        switch (io_request.GetMetadata()->GetSqlType())
        {
            case SQL_SMALLINT:
            {
                std::int16_t value = 0;
                std::memcpy(&value, data->GetBuffer(), sizeof(value));
                return std::to_string(value);
            }
            case SQL_INTEGER:
            {
                std::int32_t value = 0;
                std::memcpy(&value, data->GetBuffer(), sizeof(value));
                return std::to_string(value);
            }
            case SQL_BIGINT:
            {
                std::int64_t value = 0;
                std::memcpy(&value, data->GetBuffer(), sizeof(value));
                return std::to_string(value);
            }
            case SQL_DOUBLE:
            case SQL_FLOAT:
            {
                double value = 0;
                std::memcpy(&value, data->GetBuffer(), sizeof(value));
                char text[32];
                std::snprintf(text, sizeof(text), "%g", value);
                return text;
            }
            case SQL_CHAR:
            case SQL_VARCHAR:
                return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            {
                // UTF-16: the tests' texts are ASCII.
                std::string text;
                const auto* units = static_cast<const char16_t*>(data->GetBuffer());
                for (std::size_t i = 0; i < data->GetLength() / sizeof(char16_t); ++i)
                {
                    text += static_cast<char>(units[i]);
                }
                return text;
            }
            default:
                return "type " + std::to_string(io_request.GetMetadata()->GetSqlType());
        }
    }

    /// Every row of the tree as "a|b|...", in the order the tree delivers them.
    inline std::vector<std::string> Rows(ETRelationalExpr& io_root)
    {
        std::vector<std::unique_ptr<ETDataRequest>> requests;
        for (std::uint16_t column = 0; column < io_root.GetColumnCount(); ++column)
        {
            requests.push_back(std::make_unique<ETDataRequest>(io_root.GetColumn(column)->GetMetadata(), false));
        }
        std::vector<std::string> rows;
        io_root.Open(ETRelationalExpr::Context{});
        while (io_root.Move(ETMoveRequest{Kelvo::DSI::DSI_DIR_NEXT, 0}))
        {
            std::string row;
            for (std::uint16_t column = 0; column < io_root.GetColumnCount(); ++column)
            {
                requests[column]->GetSqlData()->SetNull(false);
                // Texts whole.
                requests[column]->SetMaxSize(-1);
                io_root.RetrieveData(column, *requests[column]);
                row += (0 == column ? "" : "|") + CellText(*requests[column]);
            }
            rows.push_back(row);
        }
        io_root.Close();
        return rows;
    }

    inline std::vector<std::string> SortedRows(ETRelationalExpr& io_root)
    {
        std::vector<std::string> rows = Rows(io_root);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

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

    /// An ASCII text of the engine's as narrow text.
    inline std::string Narrow(const char16_t* in_text)
    {
        return std::string(in_text, in_text + std::char_traits<char16_t>::length(in_text));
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
            // The trees go before the executor context they were built for; the executor
            // while its result factory is still installed.
            m_builtTrees.clear();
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

        /// The relational tree of the query of the text, kept by the fixture; null when the
        /// text does not build.
        ETRelationalExpr* BuiltTree(ETKelvoMaterializer& io_materializer, const char16_t* in_text)
        {
            m_statements.push_back(Build(in_text));
            if (nullptr == m_statements.back())
            {
                return nullptr;
            }
            m_builtTrees.push_back(io_materializer.Materialize(m_statements.back().get()));
            return static_cast<ETQuery*>(m_builtTrees.back().get())->GetRelationalExpr();
        }

        FactoryScript m_script;
        ScopedResultFactory m_factory;
        Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtExecutorContext> m_context;
        std::vector<std::unique_ptr<AEStatement>> m_statements;
        std::vector<std::unique_ptr<ETStatement>> m_builtTrees;
    };
}
