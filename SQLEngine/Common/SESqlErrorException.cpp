#include "SQLEngine/Common/SESqlErrorException.h"

namespace Kelvo::SQLEngine
{
    SESqlErrorException::SESqlErrorException(const SESqlError& in_error) :
        SESqlEngineException(
            in_error.m_errorRec.m_diagState,
            Support::kelvo_wstring(in_error.m_errorRec.m_messageKey),
            in_error.m_rowNum,
            in_error.m_colNum)
    {
    }

    SESqlErrorException::SESqlErrorException(
        const SESqlError& in_error,
        const std::vector<Support::LocalizableString>& in_messageParams) :
        SESqlEngineException(
            in_error.m_errorRec.m_diagState,
            Support::kelvo_wstring(in_error.m_errorRec.m_messageKey),
            in_messageParams,
            in_error.m_rowNum,
            in_error.m_colNum)
    {
    }

    SESqlErrorException::~SESqlErrorException() = default;
}
