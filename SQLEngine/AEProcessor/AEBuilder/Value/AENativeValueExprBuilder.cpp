/*
 * Turns the parse node of a native value into an AENativeValueExpr. Build starts a visit, the
 * visit checks the node kind, and BuildNativeValueExpr leaves the finished node in m_nodePtr for
 * Build to return. On the way the declared type becomes a column, the passed values become
 * parameters, and the scope's data engine makes a value object from the text and the parameter
 * names.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Value/AENativeValueExprBuilder.h"

#include <memory>
#include <utility>

#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* NATIVE_VALUE_UNIT = "AENativeValueExprBuilder.cpp";

        /// Children of a native value: text, passing clause, RETURNING clause.
        enum : std::uint32_t
        {
            NATIVE_TEXT = 0,
            NATIVE_PASSING = 1,
            NATIVE_RETURNING = 2,
            // An absent PASSING clause still fills its slot, so {NATIVE 'text' RETURNING (type)}
            // also has three children and RETURNING stays at index 2.
            NATIVE_CHILD_COUNT = 3
        };
    }

    // The scope is checked here once, so the build methods use m_queryScope without testing it
    // again.
    AENativeValueExprBuilder::AENativeValueExprBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    AEValueExprPtr AENativeValueExprBuilder::Build(PSParseNode* in_node)
    {
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    void AENativeValueExprBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (PS_NT_NATIVE_VALUE != in_node->GetNonTerminalType())
        {
            PS_THROW_INVALID_PT(NATIVE_VALUE_UNIT);
        }
        BuildNativeValueExpr(*in_node);
        KELVO_ASSERT(!m_nodePtr.IsNull());
    }

    void AENativeValueExprBuilder::BuildNativeValueExpr(PSNonTerminalParseNode& in_node)
    {
        if (NATIVE_CHILD_COUNT != in_node.GetChildCount())
        {
            PS_THROW_INVALID_PT(NATIVE_VALUE_UNIT);
        }
        const PSParseNode* text = in_node.GetChild(NATIVE_TEXT);
        const PSParseNode* passing = in_node.GetChild(NATIVE_PASSING);
        const PSParseNode* returning = in_node.GetChild(NATIVE_RETURNING);
        // PASSING is the one optional part: its child must exist but may be the null placeholder,
        // which is handed to BuildNativeParameters as it is. The text must be a literal and
        // RETURNING a real clause.
        if ((nullptr == text) || IsNull(text) || (PS_DT_LITERAL != text->GetDataType()) || (nullptr == passing) ||
            (nullptr == returning) || IsNull(returning) || !IsParentOfKind(*returning, PS_NT_RETURNING_CLAUSE))
        {
            PS_THROW_INVALID_PT(NATIVE_VALUE_UNIT);
        }
        const Support::kelvo_wstring nativeText = text->ToString();

        // The columns live for the build only: the node keeps the declared type.
        DSI::DSIResultSetColumns columns(true);
        columns.AddColumn(CreateColumn(*returning, m_queryScope));

        AENativeParameters parameters = BuildNativeParameters(*passing, m_queryScope);
        DSIExtDataEngineFrame* engine = m_queryScope->GetDataEngine();
        if (nullptr == engine)
        {
            PS_THROW_INVALID_ARG(NATIVE_VALUE_UNIT);
        }
        // The text as written, the names beside it: the values are bound, never spliced in.
        const SharedPtr<DSIExtNativeValue> value = engine->CreateNativeValueExpression(nativeText, parameters.m_names);
        // Tested before the calls below, which go through the pointer.
        if (value.IsNull())
        {
            PS_THROW_INVALID_ARG(NATIVE_VALUE_UNIT);
        }
        // This and the next call read the parameters, so both must come before the node's
        // constructor, which is given them by move.
        value->UpdateParameterMetadata(parameters.m_metadata, true);
        DescribePassedParameters(parameters);
        // Column 0 is the one added from RETURNING; its metadata is read while the local columns
        // still exist.
        m_nodePtr = AEValueExprPtr(new AENativeValueExpr(value, *columns.GetColumn(0)->GetMetadata(), std::move(parameters)));
    }
}
