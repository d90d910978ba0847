#pragma once

#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlError.h"

namespace Kelvo::SQLEngine
{
    /// An error of the engine's error table: state and key from the record, row and column
    /// from the error value, messages of the SQL engine.
    class SESqlErrorException : public SESqlEngineException
    {
    public:
        explicit SESqlErrorException(const SESqlError& in_error);

        SESqlErrorException(const SESqlError& in_error, const std::vector<Support::LocalizableString>& in_messageParams);

        ~SESqlErrorException() override;
    };
}

/// Traces and throws an error of the table, with message parameters when given.
#define SETHROW_SQL_ERROR(...) KELVO_THROW(::Kelvo::SQLEngine::SESqlErrorException(__VA_ARGS__))
