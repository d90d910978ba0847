/*
 * Builds the logic error exception, which passes the same general error state as the parse tree
 * one but another message key.
 */
#include "SQLEngine/Common/SELogicErrorException.h"

namespace Kelvo::SQLEngine
{
    SELogicErrorException::SELogicErrorException(const std::vector<Support::LocalizableString>& in_messageParams) :
        SESqlEngineException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(SE_EK_LOGIC_ERROR), in_messageParams)
    {
    }

    SELogicErrorException::~SELogicErrorException() = default;
}
