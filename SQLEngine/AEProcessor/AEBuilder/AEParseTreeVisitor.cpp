/*
 * Ends a build with an exception when a node, a child count or a scope is not what a builder can
 * work with. The visits share one refusal: each passes its node to DefaultVisit, which does not
 * look at it and throws. The free functions keep no state and need no visitor, so code that holds
 * just a node or a scope can use them too.
 */
#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"

#include <algorithm>

#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* VISITOR_UNIT = "AEParseTreeVisitor.cpp";
    }

    void AEParseTreeVisitor::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitNullParseNode(PSNullParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitFlagParseNode(PSFlagParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitIdentifierParseNode(PSIdentifierParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitParameterParseNode(PSParameterParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitLiteralParseNode(PSLiteralParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    void AEParseTreeVisitor::VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node)
    {
        DefaultVisit(in_node);
    }

    // Declared [[noreturn]] in the base, so an override has to end in an exception as well: the
    // visits above call it through that declaration.
    void AEParseTreeVisitor::DefaultVisit(PSParseNode*)
    {
        PS_THROW_INVALID_PT(VISITOR_UNIT);
    }

    // The placeholder leaves out_text as it was, so a caller that reuses a string has to empty it
    // first to tell an absent name from the previous one.
    void GetIdentifier(const PSParseNode* in_node, Support::kelvo_wstring& out_text)
    {
        if (IsNull(in_node))
        {
            return;
        }
        // The data type is checked before the cast; an identifier without a lexed name, like a
        // node of another type, falls through to ToString below.
        if (PS_DT_IDENTIFIER == in_node->GetDataType())
        {
            const auto& identifier = static_cast<const PSIdentifierParseNode&>(*in_node);
            if (identifier.HasLexedName())
            {
                // Decoded straight into the caller's string: asking the node for its text
                // would make the node's own string and then a copy of it, two allocations
                // for every name a statement's builder reads.
                out_text.SetFromUTF8(identifier.GetLexedName());
                return;
            }
        }
        out_text = in_node->ToString();
    }

    // With in_count 3 and in_present 2 the node must have exactly three children, and just the
    // third may be the placeholder. The count is checked first, so the positions read afterwards
    // exist as long as in_present is not above in_count.
    void CheckChildren(const PSParseNode& in_node, std::uint32_t in_count, std::uint32_t in_present)
    {
        if (in_count != in_node.GetChildCount())
        {
            PS_THROW_INVALID_PT("AEParseTreeVisitor.cpp");
        }
        for (std::uint32_t i = 0; i < in_present; ++i)
        {
            if (IsNull(in_node.GetChild(i)))
            {
                PS_THROW_INVALID_PT("AEParseTreeVisitor.cpp");
            }
        }
    }

    // Hands back the very reference it was given, which lets a constructor check the scope inside
    // its initializer list; the result is valid no longer than the caller's pointer.
    const Support::SharedPtr<AEQueryScope>& CheckedBuilderScope(const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        if (in_scope.IsNull())
        {
            PS_THROW_INVALID_ARG("AEParseTreeVisitor.cpp");
        }
        return in_scope;
    }
}
