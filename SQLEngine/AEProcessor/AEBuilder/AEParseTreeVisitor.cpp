#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"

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

        /// The longest name widened on the stack; a longer one goes through the decoder.
        constexpr std::size_t MAX_WIDENED_NAME = 64;

        /// Widens the bytes into out_units; false (out_units partly written) at the first
        /// byte that is not ASCII.
        bool WidenAscii(std::string_view in_bytes, char16_t* out_units)
        {
            for (std::size_t index = 0; index < in_bytes.size(); ++index)
            {
                const auto byte = static_cast<unsigned char>(in_bytes[index]);
                if (byte >= 0x80)
                {
                    return false;
                }
                out_units[index] = static_cast<char16_t>(byte);
            }
            return true;
        }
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

    void AEParseTreeVisitor::DefaultVisit(PSParseNode*)
    {
        PS_THROW_INVALID_PT(VISITOR_UNIT);
    }

    bool IsNull(const PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        return PS_DT_NULL == in_node->GetDataType();
    }

    void GetIdentifier(const PSParseNode* in_node, Support::kelvo_wstring& out_text)
    {
        if (IsNull(in_node))
        {
            return;
        }
        if (PS_DT_IDENTIFIER == in_node->GetDataType())
        {
            const auto& identifier = static_cast<const PSIdentifierParseNode&>(*in_node);
            if (identifier.HasLexedName())
            {
                // Decoded straight into the caller's string: asking the node for its text
                // would make the node's own string and then a copy of it, two allocations
                // for every name a statement's builder reads.
                const std::string_view lexed = identifier.GetLexedName();
                char16_t widened[MAX_WIDENED_NAME];
                if ((lexed.size() <= MAX_WIDENED_NAME) && WidenAscii(lexed, widened))
                {
                    // Nearly every name is short ASCII: widened in place, without the UTF-8
                    // decoder's string and its copy.
                    out_text = Support::kelvo_wstring(widened, static_cast<std::int32_t>(lexed.size()));
                    return;
                }
                out_text.SetFromUTF8(std::string(lexed));
                return;
            }
        }
        out_text = in_node->ToString();
    }

    bool IsParentOfKind(const PSParseNode& in_node, std::int32_t in_kind)
    {
        return (PS_DT_PARENT == in_node.GetDataType()) && (in_kind == in_node.GetNonTerminalType());
    }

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

    const Support::SharedPtr<AEQueryScope>& CheckedBuilderScope(const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        if (in_scope.IsNull())
        {
            PS_THROW_INVALID_ARG("AEParseTreeVisitor.cpp");
        }
        return in_scope;
    }
}
