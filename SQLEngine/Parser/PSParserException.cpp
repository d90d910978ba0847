/*
 * Hands the message key and parameters of the parser's exceptions to the SQL engine's base class
 * and fixes the diagnostic code by the constructor chosen, so a caller sets the code of a refused
 * statement by passing a parameter vector or leaving it out.
 */
#include "SQLEngine/Parser/PSParserException.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::LocalizableString;

    PSParserException::PSParserException(const PSParserErrorData& in_errorData, const kelvo_wstring& in_messageKey) :
        SESqlEngineException(Support::DIAG_GENERAL_ERROR, in_messageKey),
        m_errorData(in_errorData)
    {
    }

    // The overload decides the code, not the number of parameters: an empty vector still makes a
    // syntax error.
    PSParserException::PSParserException(
        const PSParserErrorData& in_errorData,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams) :
        SESqlEngineException(Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, in_messageKey, in_messageParams),
        m_errorData(in_errorData)
    {
    }

    PSParserException::~PSParserException() = default;

    PSParserLogicException::PSParserLogicException(const kelvo_wstring& in_messageKey) :
        SESqlEngineException(Support::DIAG_GENERAL_ERROR, in_messageKey)
    {
    }

    // Parameters only fill in the message here; the code stays the general error.
    PSParserLogicException::PSParserLogicException(
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams) :
        SESqlEngineException(Support::DIAG_GENERAL_ERROR, in_messageKey, in_messageParams)
    {
    }

    PSParserLogicException::~PSParserLogicException() = default;
}
