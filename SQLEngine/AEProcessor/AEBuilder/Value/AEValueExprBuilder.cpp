#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"

#include <algorithm>
#include <string>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* VALUE_UNIT = "AEValueExprBuilder.cpp";

        /// Whether "-" and the literal make one signed integer literal: the literal is written
        /// in digits alone (the lexer makes 9223372036854775808 a decimal, as no signed BIGINT
        /// holds it) and its magnitude fits the least BIGINT; anything else stays a negation.
        bool FoldsSign(const PSParseNode& in_literal)
        {
            const std::int32_t kind = in_literal.GetLiteralType();
            if ((PS_LITERAL_USINT != kind) && (PS_LITERAL_DECIMAL != kind))
            {
                return false;
            }
            const std::string digits = in_literal.ToString().GetAsUTF8();
            if (digits.empty() || (digits.size() > 19) ||
                !std::all_of(digits.begin(), digits.end(), [](char in_c) { return (in_c >= '0') && (in_c <= '9'); }))
            {
                return false;
            }
            const std::uint64_t value = std::stoull(digits);
            return value <= AE_LEAST_BIGINT_MAGNITUDE;
        }
    }

    AEValueExprBuilder::AEValueExprBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(in_scope)
    {
        if (m_queryScope.IsNull())
        {
            PS_THROW_INVALID_ARG(VALUE_UNIT);
        }
    }

    AEValueExprPtr AEValueExprBuilder::Build(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(VALUE_UNIT);
        }
        m_nodePtr.Reset();
        in_node->AcceptVisitor(this);
        KELVO_ASSERT(!m_nodePtr.IsNull());
        AEValueExprPtr result;
        result.Swap(m_nodePtr);
        return result;
    }

    bool AEValueExprBuilder::IsWide() const
    {
        const DSIExtDataEngineContext* context = m_queryScope->GetDataEngineContext();
        return (nullptr != context) && context->IsUnicodeApplication();
    }

    AEValueExprPtr AEValueExprBuilder::BuildLiteral(const PSParseNode& in_node, bool in_isUnsigned)
    {
        KELVO_ASSERT(PS_DT_LITERAL == in_node.GetDataType());
        if (0 != in_node.GetChildCount())
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        if (PS_LITERAL_NULL == in_node.GetLiteralType())
        {
            return AEValueExprPtr(new AENull());
        }
        return AEValueExprPtr(new AELiteral(in_node.GetLiteralType(), in_node.ToString(), IsWide(), in_isUnsigned));
    }

    void AEValueExprBuilder::VisitLiteralParseNode(PSLiteralParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        m_nodePtr = BuildLiteral(*in_node, true);
    }

    void AEValueExprBuilder::VisitFlagParseNode(PSFlagParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (PS_FLAG_NULL == in_node->GetFlagValue())
        {
            if (0 != in_node->GetChildCount())
            {
                PS_THROW_INVALID_PT(VALUE_UNIT);
            }
            m_nodePtr = AEValueExprPtr(new AENull());
            return;
        }
        // DEFAULT and USER come with their builders.
        PS_THROW_INVALID_OPR("VisitFlagParseNode", VALUE_UNIT);
    }

    void AEValueExprBuilder::VisitParameterParseNode(PSParameterParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        DSIExtDataEngineContext* context = m_queryScope->GetDataEngineContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "context");
        SharedPtr<AEParameter> parameter(
            new AEParameter(in_node->GetParameterIndex(), in_node->IsDefaultParameter(), context));
        m_nodePtr = parameter;
        context->RegisterParameter(parameter.Get());
    }

    void AEValueExprBuilder::BuildUnarySign(PSNonTerminalParseNode& in_node, bool in_isMinus)
    {
        if ((1 != in_node.GetChildCount()) || IsNull(in_node.GetChild(0)))
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        PSParseNode& child = *in_node.GetChild(0);
        if (PS_DT_LITERAL != child.GetDataType())
        {
            AEValueExprPtr operand = AEValueExprBuilder(m_queryScope).Build(&child);
            m_nodePtr = in_isMinus ? AEValueExprPtr(new AENegate(std::move(operand))) : std::move(operand);
            return;
        }
        if (in_isMinus && FoldsSign(child))
        {
            // The sign belongs to the number: -9223372036854775808 is the least BIGINT, not
            // the negation of a value no signed BIGINT holds.
            kelvo_wstring text(u"-");
            text += child.ToString();
            m_nodePtr = AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, text, IsWide(), false));
            return;
        }
        AEValueExprPtr operand = BuildLiteral(child, false);
        m_nodePtr = in_isMinus ? AEValueExprPtr(new AENegate(std::move(operand))) : std::move(operand);
    }

    void AEValueExprBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        switch (in_node->GetNonTerminalType())
        {
            case PS_NT_UNARY_MINUS_SIGN:
                BuildUnarySign(*in_node, true);
                return;
            case PS_NT_UNARY_PLUS_SIGN:
                BuildUnarySign(*in_node, false);
                return;
            case PS_NT_COLUMN_REFERENCE:
                m_nodePtr = AEColumnBuilder::Build(*in_node, m_queryScope);
                return;
            default:
                // Arithmetic, functions, CASE, subqueries and conditions come with their
                // builders; until then the statement goes to the data source as it stands.
                PS_THROW_INVALID_OPR("VisitNonTerminalParseNode", VALUE_UNIT);
        }
    }

    namespace
    {
        void TakeNamePart(const PSParseNode& in_node, std::uint32_t in_index, kelvo_wstring& out_text, bool& out_delimited)
        {
            const PSParseNode* part = in_node.GetChild(in_index);
            GetIdentifier(part, out_text);
            out_delimited = !IsNull(part) && part->IsQuoted();
        }
    }

    AEQColumnName AEColumnBuilder::GetQualifier(const PSParseNode& in_node)
    {
        if ((PS_NT_COLUMN_REFERENCE != in_node.GetNonTerminalType()) || (4 != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        AEQColumnName name;
        TakeNamePart(in_node, 0, name.m_catalog, name.m_isCatalogDelimited);
        TakeNamePart(in_node, 1, name.m_schema, name.m_isSchemaDelimited);
        TakeNamePart(in_node, 2, name.m_table, name.m_isTableDelimited);
        return name;
    }

    AEQColumnName AEColumnBuilder::GetQColumnName(const PSParseNode& in_node)
    {
        AEQColumnName name = GetQualifier(in_node);
        const PSParseNode* column = in_node.GetChild(3);
        if (IsNull(column) || (PS_DT_IDENTIFIER != column->GetDataType()))
        {
            // A star is a select-list item, never a value.
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        TakeNamePart(in_node, 3, name.m_column, name.m_isColumnDelimited);
        return name;
    }

    AEValueExprPtr AEColumnBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        const AEQColumnName name = GetQColumnName(in_node);
        AEColumnInfo info;
        in_scope->ResolveColumn(name, info);
        return AEValueExprPtr(new AEColumn(info));
    }
}
