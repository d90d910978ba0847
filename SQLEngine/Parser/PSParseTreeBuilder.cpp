/*
 * Implements how the two builders give out a node as a unique_ptr while its storage stays in the
 * arena. The nested builder holds no nodes: it shares its parent's arena and forwards each release
 * there.
 */
#include "SQLEngine/Parser/PSParseTreeBuilder.h"

#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    PSParseTreeBuilder::~PSParseTreeBuilder() = default;

    std::unique_ptr<PSParseNode> PSParseTreeBuilder::Release(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            return nullptr;
        }
        // Every node of a parse is made in its arena: deleting the pointer leaves it there.
        return PSNodeArena::IsArenaNode(*in_node) ? std::unique_ptr<PSParseNode>(in_node) : nullptr;
    }

    PSNestedParseTreeBuilder::PSNestedParseTreeBuilder(
        PSAbstractParseTreeBuilder& in_parentBuilder,
        DSI::IConnection* in_connection,
        PSLimitChecker& in_limitChecker,
        const Support::kelvo_wstring& in_sqlText) :
        PSAbstractParseTreeBuilder(in_connection, in_limitChecker, in_sqlText),
        m_parentBuilder(in_parentBuilder)
    {
        // Done before any parsing, so that inner nodes land in the parent's arena; the parent is
        // held by reference and must outlive this builder.
        SetArena(in_parentBuilder.GetArena());
    }

    std::unique_ptr<PSParseNode> PSNestedParseTreeBuilder::Release(PSParseNode* in_node)
    {
        return m_parentBuilder.Release(in_node);
    }
}
