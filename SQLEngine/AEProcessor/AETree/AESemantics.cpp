#include "SQLEngine/AEProcessor/AETree/AESemantics.h"

#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

namespace Kelvo::SQLEngine
{
    void AESemantics::ValidatePredicateOperands(std::int16_t in_leftType, std::int16_t in_rightType, std::int32_t in_predicateCode)
    {
        const Support::SqlDataTypeUtilities& types = *Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance();
        if ((AE_PREDICATE_LIKE == in_predicateCode) &&
            (!types.IsAnyCharacterType(in_leftType) || !types.IsAnyCharacterType(in_rightType)))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_LIKE_PRED_NEEDS_CHAR_TYPE));
        }
        if (types.IsBinaryType(in_leftType) || types.IsBinaryType(in_rightType))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_COMP_BIN_TYPES_NOT_SUPPORTED));
        }
    }
}
