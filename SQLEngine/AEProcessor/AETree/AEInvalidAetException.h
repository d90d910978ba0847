#pragma once

#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    class SELogicErrorException;
    class SESqlErrorException;

    inline constexpr const char16_t* AE_EK_INVALID_AET = u"InvalidAET";

    /// A malformed expression tree found by a check, with the source position as parameters.
    class AEInvalidAetException : public SESqlEngineException
    {
    public:
        explicit AEInvalidAetException(const std::vector<Support::LocalizableString>& in_messageParams);

        ~AEInvalidAetException() override;
    };

    // The tree's throw helpers: each throws a copy of the built exception (the throw site has
    // traced it).
    [[noreturn]] void AEThrowInvalidAet(const AEInvalidAetException& in_exception);
    [[noreturn]] void AEThrowLogicError(const SELogicErrorException& in_exception);
    [[noreturn]] void AEThrowSqlError(const SESqlErrorException& in_exception);
}
