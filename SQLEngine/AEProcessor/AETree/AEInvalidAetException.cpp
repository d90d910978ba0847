/*
 * Builds the exception for a malformed tree from the general-error state and a fixed message key,
 * and defines the tree's throw helpers. Each helper takes an already built exception by reference
 * and throws a copy of the declared type, so control never returns to its caller.
 */
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"

#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlErrorException.h"

namespace Kelvo::SQLEngine
{
    AEInvalidAetException::AEInvalidAetException(const std::vector<Support::LocalizableString>& in_messageParams)
        : SESqlEngineException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(AE_EK_INVALID_AET), in_messageParams)
    {
    }

    AEInvalidAetException::~AEInvalidAetException() = default;

    void AEThrowInvalidAet(const AEInvalidAetException& in_exception)
    {
        throw AEInvalidAetException(in_exception);
    }

    void AEThrowLogicError(const SELogicErrorException& in_exception)
    {
        throw SELogicErrorException(in_exception);
    }

    void AEThrowSqlError(const SESqlErrorException& in_exception)
    {
        throw SESqlErrorException(in_exception);
    }
}
