#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* UTILITIES_UNIT = "AEBuilderUtilities.cpp";

        /// The flag of TOP n PERCENT.
        constexpr std::int32_t PERCENT_FLAG = 20;
    }

    AESelectLimitValues BuildSelectLimitValues(const PSParseNode& in_selLimitNode, const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(!in_scope.IsNull());
        const std::int32_t type = in_selLimitNode.GetNonTerminalType();
        if ((PS_DT_PARENT != in_selLimitNode.GetDataType()) || ((PS_NT_SELECT_LIMIT != type) && (PS_NT_SELECT_LIMIT_SKIP != type)) ||
            (2 != in_selLimitNode.GetChildCount()) || (nullptr == in_selLimitNode.GetChild(0)) ||
            (nullptr == in_selLimitNode.GetChild(1)))
        {
            PS_THROW_INVALID_PT(UTILITIES_UNIT);
        }
        in_scope->SetCurrentClause(AE_QS_NONE);
        AESelectLimitValues values;
        if (PS_NT_SELECT_LIMIT == type)
        {
            values.m_rowCount = AEValueExprBuilder(in_scope).Build(in_selLimitNode.GetChild(0));
            const PSParseNode* percent = in_selLimitNode.GetChild(1);
            values.m_isPercent = !IsNull(percent) && (PS_DT_FLAG == percent->GetDataType()) && (PERCENT_FLAG == percent->GetFlagValue());
        }
        else
        {
            values.m_skip = AEValueExprBuilder(in_scope).Build(in_selLimitNode.GetChild(0));
            values.m_rowCount = AEValueExprBuilder(in_scope).Build(in_selLimitNode.GetChild(1));
        }
        return values;
    }

    AERelationalExprPtr BuildTopNSortNode(
        const PSParseNode& in_selLimitNode,
        AERelationalExprPtr in_relExpr,
        const Support::SharedPtr<AEQueryScope>& in_queryScope)
    {
        KELVO_ASSERT(in_relExpr);
        KELVO_ASSERT(!in_queryScope.IsNull());
        AESelectLimitValues values = BuildSelectLimitValues(in_selLimitNode, in_queryScope);
        std::vector<AESortSpec> specs = in_queryScope->TakeSortSpec();
        const std::uint16_t shown = in_queryScope->GetRestrictedColumnCount();
        if (values.m_skip.IsNull())
        {
            return std::make_unique<AETopNSort>(std::move(in_relExpr), values.m_rowCount, values.m_isPercent, std::move(specs), shown);
        }
        return std::make_unique<AETopNSort>(std::move(in_relExpr), values.m_skip, values.m_rowCount, std::move(specs), shown);
    }
}
