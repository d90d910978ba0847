/*
 * Unpacks an SESqlError into the arguments of the base exception's constructor; the constructor
 * without message parameters delegates to the one with them, so this mapping stands in one place.
 */
#include "SQLEngine/Common/SESqlErrorException.h"

#include "Support/MessageComponents.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        Support::SQLState ServerState(const SESqlError& in_error)
        {
            // A record may carry no server state: its null pointer then becomes a default SQLState
            // and never reaches the constructor that takes the text.
            return (nullptr == in_error.m_errorRec.m_serverState) ? Support::SQLState()
                                                                  : Support::SQLState(in_error.m_errorRec.m_serverState);
        }
    }

    SESqlErrorException::SESqlErrorException(const SESqlError& in_error) :
        SESqlErrorException(in_error, std::vector<Support::LocalizableString>())
    {
    }

    SESqlErrorException::SESqlErrorException(
        const SESqlError& in_error,
        const std::vector<Support::LocalizableString>& in_messageParams) :
        SESqlEngineException(
            in_error.m_errorRec.m_diagState,
            ServerState(in_error),
            Support::LocalizableDiagnostic(
                Support::SQL_ENGINE_ERROR, Support::kelvo_wstring(in_error.m_errorRec.m_messageKey), in_messageParams),
            in_error.m_rowNum,
            in_error.m_colNum)
    {
    }

    SESqlErrorException::~SESqlErrorException() = default;
}
