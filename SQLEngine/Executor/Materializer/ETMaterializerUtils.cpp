#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"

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
}
