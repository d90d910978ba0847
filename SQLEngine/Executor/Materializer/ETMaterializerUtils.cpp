#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/Executor/Materializer/ETPushDownFilter.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The attributes that describe a type's kind apart from its length.
        bool IsKindEqual(const Support::SqlTypeMetadata& in_left, const Support::SqlTypeMetadata& in_right)
        {
            return (in_left.GetPrecision() == in_right.GetPrecision()) &&
                   (in_left.GetScale() == in_right.GetScale()) &&
                   (in_left.IsUnsigned() == in_right.IsUnsigned()) &&
                   (in_left.GetIntervalPrecision() == in_right.GetIntervalPrecision());
        }
    }

    bool ETMaterializerUtils::IsMetadataEqual(
        const Support::SqlTypeMetadata* in_left,
        const Support::SqlTypeMetadata* in_right,
        bool in_compareLengths)
    {
        KELVO_ASSERT(in_left);
        KELVO_ASSERT(in_right);
        const Support::SqlTypeMetadata& left = *in_left;
        const Support::SqlTypeMetadata& right = *in_right;
        if ((left.GetSqlType() != right.GetSqlType()) || (left.GetCustomTypeFlag() != right.GetCustomTypeFlag()))
        {
            return false;
        }
        if (0 != left.GetCustomTypeFlag())
        {
            return IsKindEqual(left, right) && (left.GetLength() == right.GetLength()) &&
                   (left.GetColumnSize() == right.GetColumnSize()) &&
                   (left.GetOctetLength() == right.GetOctetLength()) &&
                   (left.GetEncoding() == right.GetEncoding()) && (left.GetTypeName() == right.GetTypeName()) &&
                   (left.GetLocalTypeName() == right.GetLocalTypeName());
        }
        if (left.IsAnyCharacterType())
        {
            return (left.GetEncoding() == right.GetEncoding()) &&
                   (!in_compareLengths || (left.GetLength() == right.GetLength()));
        }
        if (left.IsBinaryType())
        {
            return !in_compareLengths || (left.GetLength() == right.GetLength());
        }
        return IsKindEqual(left, right);
    }

    void ETMaterializerUtils::SplitFilterForPushDown(
        AEBooleanExpr* in_filter,
        std::vector<std::unique_ptr<ETPushDownFilter>>& io_filters)
    {
        KELVO_ASSERT(in_filter);
        // Depth first without recursion: a long chain of ANDs costs heap, not stack.
        std::vector<AEBooleanExpr*> pending{in_filter};
        while (!pending.empty())
        {
            AEBooleanExpr* node = pending.back();
            pending.pop_back();
            if (AE_NT_BX_AND == node->GetNodeType())
            {
                auto* conjunction = static_cast<AEBinaryBooleanExpr*>(node);
                pending.push_back(conjunction->GetRightOperand());
                pending.push_back(conjunction->GetLeftOperand());
                continue;
            }
            io_filters.push_back(std::make_unique<ETPushDownFilter>(node));
        }
    }
}
