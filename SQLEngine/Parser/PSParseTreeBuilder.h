#pragma once

#include <memory>
#include <string>
#include <utility>

#include "SQLEngine/Parser/PSAbstractParseTreeBuilder.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace Kelvo::SQLEngine
{
    /// The builder of a statement: owns every node the parse creates until a root takes
    /// them over, and deletes them when the parse fails.
    class PSParseTreeBuilder final : public PSAbstractParseTreeBuilder
    {
    public:
        PSParseTreeBuilder(
            DSI::IConnection* in_connection,
            PSLimitChecker& in_limitChecker,
            const Support::kelvo_wstring& in_sqlText,
            std::string&& in_utf8Text = std::string()) :
            PSAbstractParseTreeBuilder(in_connection, in_limitChecker, in_sqlText, std::move(in_utf8Text))
        {
            SetArena(m_arena);
        }

        ~PSParseTreeBuilder() override;

        std::unique_ptr<PSParseNode> Release(PSParseNode* in_node) override;

        bool IsNested() const override
        {
            return false;
        }

        /// Parses and hands every node to a new root; null when the statement produced no
        /// top node. Inline, as the root's making is: every statement's parse ends here.
        std::unique_ptr<PSRootParseNode> Build()
        {
            Parse();
            if (nullptr == m_rootNode)
            {
                return nullptr;
            }
            auto root = PSRootParseNode::MakeInArena(*m_rootNode, std::move(m_arena));
            m_rootNode = nullptr;
            return root;
        }

        /// How many nodes the builder holds.
        std::size_t GetNodeCount() const
        {
            return m_arena.GetNodeCount();
        }

    private:
        PSNodeArena m_arena;
    };

    /// The builder of a RETURN escape's inner statement: its nodes belong to the builder of
    /// the statement that holds the escape from the start.
    class PSNestedParseTreeBuilder final : public PSAbstractParseTreeBuilder
    {
    public:
        PSNestedParseTreeBuilder(
            PSAbstractParseTreeBuilder& in_parentBuilder,
            DSI::IConnection* in_connection,
            PSLimitChecker& in_limitChecker,
            const Support::kelvo_wstring& in_sqlText);

        std::unique_ptr<PSParseNode> Release(PSParseNode* in_node) override;

        bool IsNested() const override
        {
            return true;
        }

    private:
        PSAbstractParseTreeBuilder& m_parentBuilder;
    };
}
