#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "Support/AttributeData.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "../AEBuilder/AEBuilderTestSupport.h"

namespace KelvoTest
{
    /// The in_skip-th node of the kind in pre-order below in_root (children in slot order), or
    /// null.
    inline Kelvo::SQLEngine::AENode* FindKindCounting(Kelvo::SQLEngine::AENode* in_root, Kelvo::SQLEngine::AENodeType in_type, std::uint32_t& io_skip)
    {
        if (nullptr == in_root)
        {
            return nullptr;
        }
        if (in_root->GetNodeType() == in_type)
        {
            if (0 == io_skip)
            {
                return in_root;
            }
            --io_skip;
        }
        for (std::uint32_t i = 0; i < in_root->GetChildCount(); ++i)
        {
            if (Kelvo::SQLEngine::AENode* found = FindKindCounting(in_root->GetChild(i), in_type, io_skip))
            {
                return found;
            }
        }
        return nullptr;
    }

    inline Kelvo::SQLEngine::AENode* FindKind(Kelvo::SQLEngine::AENode* in_root, Kelvo::SQLEngine::AENodeType in_type, std::uint32_t in_skip = 0)
    {
        return FindKindCounting(in_root, in_type, in_skip);
    }

    /// An unsigned integer literal of the text, without parent.
    inline Kelvo::SQLEngine::AEValueExprPtr NewLiteral(const char* in_text)
    {
        return Kelvo::SQLEngine::AEValueExprPtr(
            new Kelvo::SQLEngine::AELiteral(Kelvo::SQLEngine::PS_LITERAL_USINT, Kelvo::Support::kelvo_wstring(in_text), false, true));
    }

    /// Every node below in_root in pre-order with its parent: equal snapshots of one tree
    /// mean no node moved, came or went.
    inline std::vector<std::pair<const Kelvo::SQLEngine::AENode*, const Kelvo::SQLEngine::AENode*>> Snapshot(const Kelvo::SQLEngine::AENode* in_root)
    {
        std::vector<std::pair<const Kelvo::SQLEngine::AENode*, const Kelvo::SQLEngine::AENode*>> nodes;
        std::vector<const Kelvo::SQLEngine::AENode*> pending{in_root};
        while (!pending.empty())
        {
            const Kelvo::SQLEngine::AENode* node = pending.back();
            pending.pop_back();
            nodes.emplace_back(node, (nullptr == node) ? nullptr : node->GetParent());
            for (std::uint32_t i = (nullptr == node) ? 0 : node->GetChildCount(); i > 0; --i)
            {
                pending.push_back(node->GetChild(i - 1));
            }
        }
        return nodes;
    }

    /// Statements built from SQL text by the real parser and AE builder over the test engine,
    /// with tables t(a, b, c, d INTEGER, s VARCHAR) and u(x, y INTEGER).
    class OptimizerFixture : public EngineFixture
    {
    protected:
        OptimizerFixture()
        {
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"d", SQL_INTEGER}, {u"s", SQL_VARCHAR}};
            Engine().m_tables["u"] = {{u"x", SQL_INTEGER}, {u"y", SQL_INTEGER}};
            // Writable, so that data-changing statements build too.
            SetConnectionProperty(Kelvo::DSI::DSI_CONN_DATA_SOURCE_READ_ONLY,
                Kelvo::Support::AttributeData::MakeNewWStringAttributeData(Kelvo::Support::kelvo_wstring(u"N")));
        }

        /// Opened tables of the names duplicate into fresh tables of the same shape, as a
        /// copied tree needs.
        void MakeTablesCopyable(const std::vector<std::string>& in_names)
        {
            for (const std::string& name : in_names)
            {
                const std::vector<TestColumnSpec> columns = Engine().m_tables[name];
                Engine().m_tableSetups[name] = [this, columns](EngineTestTable& io_table) { io_table.m_duplicate = CopyOfShape(columns); };
            }
        }

        /// The statement of the text; a refusal fails the test and gives null.
        std::unique_ptr<Kelvo::SQLEngine::AEStatement> Build(const char16_t* in_text)
        {
            std::unique_ptr<Kelvo::SQLEngine::AEStatement> statement;
            const Failure failure = BuildStatement(Engine(), in_text, statement);
            EXPECT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            return failure.m_thrown ? nullptr : std::move(statement);
        }

    private:
        std::function<Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>()> CopyOfShape(const std::vector<TestColumnSpec>& in_columns)
        {
            return [this, in_columns] {
                Kelvo::Support::SharedPtr<EngineTestTable> copy(
                    new EngineTestTable(Engine().GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory(), in_columns));
                copy->m_duplicate = CopyOfShape(in_columns);
                return Kelvo::Support::SharedPtr<Kelvo::SQLEngine::DSIExtResultSet>(copy.Get());
            };
        }
    };
}
