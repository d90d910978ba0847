#pragma once

#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseNodeVisitor.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;

    /// The visitor base of every builder: a builder accepts exactly the node kinds whose visit
    /// it overrides; every other kind reaches DefaultVisit and is an invalid parse tree.
    class AEParseTreeVisitor : public PSParseNodeVisitor
    {
    public:
        ~AEParseTreeVisitor() override = default;

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;
        void VisitNullParseNode(PSNullParseNode* in_node) override;
        void VisitFlagParseNode(PSFlagParseNode* in_node) override;
        void VisitIdentifierParseNode(PSIdentifierParseNode* in_node) override;
        void VisitParameterParseNode(PSParameterParseNode* in_node) override;
        void VisitLiteralParseNode(PSLiteralParseNode* in_node) override;
        void VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node) override;
        void VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node) override;
        void VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node) override;

    protected:
        /// SEInvalidParseTreeException ("InvalidParseTree").
        [[noreturn]] virtual void DefaultVisit(PSParseNode* in_node);
    };

    /// The scope a builder is made for; a null scope is SEInvalidArgumentException.
    const Support::SharedPtr<AEQueryScope>& CheckedBuilderScope(const Support::SharedPtr<AEQueryScope>& in_scope);

    /// Lets the builder visit the node and hands over the one result the visit left in
    /// io_result (emptied again). A null node is SEInvalidArgumentException; a visit that
    /// leaves no result is an assertion failure.
    template <typename TResult>
    TResult VisitForResult(PSParseNode* in_node, PSParseNodeVisitor& in_builder, TResult& io_result)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG("AEParseTreeVisitor.h");
        }
        io_result = TResult();
        in_node->AcceptVisitor(&in_builder);
        KELVO_ASSERT(io_result);
        TResult result(std::move(io_result));
        io_result = TResult();
        return result;
    }

    /// Whether the node is the placeholder of an absent optional clause; a missing node is an
    /// assertion failure. (Forced in line, as the builders ask it of nearly every node they
    /// read: left to the compiler, it was called.) A non-terminal is none, told by its flag
    /// without the virtual call.
    [[gnu::always_inline]] inline bool IsNull(const PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        return PS_DT_NULL == in_node->GetDataType();
    }

    /// IsNull of a node that is mostly a non-terminal, which is told no placeholder by its
    /// flag without the virtual call.
    [[gnu::always_inline]] inline bool IsNullLeaf(const PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        return !in_node->IsInterior() && IsNull(in_node);
    }

    /// Whether the node is a non-terminal of the kind (flag and other terminal nodes carry a
    /// kind too, so the data type is checked first).
    inline bool IsParentOfKind(const PSParseNode& in_node, std::int32_t in_kind)
    {
        // Only a non-terminal is a parent: told by its flag and its kind read from it, without
        // a virtual call.
        return in_node.IsInterior() && (in_kind == static_cast<const PSNonTerminalParseNode&>(in_node).GetNonTerminalType());
    }

    /// The node's kind, read from a non-terminal without a virtual call.
    inline std::int32_t KindOf(const PSParseNode& in_node)
    {
        return in_node.IsInterior() ? static_cast<const PSNonTerminalParseNode&>(in_node).GetNonTerminalType() : in_node.GetNonTerminalType();
    }

    /// The node's number of children, read from a non-terminal without a virtual call.
    inline std::uint32_t ChildCountOf(const PSParseNode& in_node)
    {
        return in_node.IsInterior() ? static_cast<const PSNonTerminalParseNode&>(in_node).GetChildCount() : in_node.GetChildCount();
    }

    /// SEInvalidParseTreeException unless the node has exactly in_count children of which the
    /// first in_present are present values (not the placeholder of an absent part).
    void CheckChildren(const PSParseNode& in_node, std::uint32_t in_count, std::uint32_t in_present);

    /// Copies the identifier text of the node into out_text unless it is the placeholder.
    void GetIdentifier(const PSParseNode* in_node, Support::kelvo_wstring& out_text);
}
