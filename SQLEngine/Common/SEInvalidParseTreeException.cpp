/*
 * Builds the parse tree exception by handing its base class the general error state, one message
 * key and the caller's parameters.
 */
#include "SQLEngine/Common/SEInvalidParseTreeException.h"

namespace Kelvo::SQLEngine
{
    SEInvalidParseTreeException::SEInvalidParseTreeException(const std::vector<Support::LocalizableString>& in_messageParams) :
        SESqlEngineException(Support::DIAG_GENERAL_ERROR, Support::kelvo_wstring(SE_EK_INVALID_PT), in_messageParams)
    {
    }

    SEInvalidParseTreeException::~SEInvalidParseTreeException() = default;
}
