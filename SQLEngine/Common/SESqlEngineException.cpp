/*
 * Builds the SQL engine's exceptions by forwarding to ErrorException, and builds the parameter
 * lists their messages take. The constructors given a message key add the SQL_ENGINE_ERROR
 * component themselves, while those given a LocalizableDiagnostic pass it on as it stands. The
 * helpers at the end turn a source position into message parameters, and the SETHROW macros feed
 * them __FILE__ and __LINE__.
 */
#include "SQLEngine/Common/SESqlEngineException.h"

#include <string>

#include "Support/MessageComponents.h"

namespace Kelvo::SQLEngine
{
    using Support::DiagState;
    using Support::kelvo_wstring;
    using Support::LocalizableDiagnostic;
    using Support::LocalizableString;

    SESqlEngineException::SESqlEngineException(
        DiagState in_diagState,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(in_diagState, Support::SQL_ENGINE_ERROR, in_messageKey, in_rowNumber, in_columnNumber)
    {
    }

    SESqlEngineException::SESqlEngineException(
        DiagState in_diagState,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(
            in_diagState,
            Support::SQL_ENGINE_ERROR,
            in_messageKey,
            in_messageParams,
            in_rowNumber,
            in_columnNumber)
    {
    }

    SESqlEngineException::SESqlEngineException(
        DiagState in_diagState,
        const LocalizableDiagnostic& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(in_diagState, in_message, in_rowNumber, in_columnNumber)
    {
    }

    SESqlEngineException::SESqlEngineException(
        DiagState in_diagState,
        Support::SQLState in_customState,
        const LocalizableDiagnostic& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        ErrorException(in_diagState, in_customState, in_message, in_rowNumber, in_columnNumber)
    {
    }

    SESqlEngineException::SESqlEngineException(
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams) :
        SESqlEngineException(Support::DIAG_GENERAL_ERROR, in_messageKey, in_messageParams, -1, -1)
    {
    }

    SESqlEngineException::~SESqlEngineException() = default;

    std::vector<LocalizableString> SEMakeSourceParams(const char* in_file, int in_line)
    {
        // A null file name becomes empty text, since building a std::string from a null pointer is
        // undefined; the list still holds two entries.
        const std::string path(nullptr == in_file ? "" : in_file);
        const std::string::size_type slash = path.find_last_of('/');
        // For "Engine/Common/A.cpp" the last slash is at 13, so the name starts at 14 and is
        // "A.cpp". A path ending in a slash gives an empty name.
        const std::string name = (std::string::npos == slash) ? path : path.substr(slash + 1);
        return {LocalizableString(kelvo_wstring(name)), LocalizableString(kelvo_wstring(std::to_string(in_line)))};
    }

    std::vector<LocalizableString> SEMakeOperationParams(const char* in_operation, const char* in_file, int in_line)
    {
        std::vector<LocalizableString> params = SEMakeSourceParams(in_file, in_line);
        // Inserting at the front gives the order operation, file name, line. Unlike in_file,
        // in_operation has no null check here, so it must point to a terminated string.
        params.insert(params.begin(), LocalizableString(kelvo_wstring(std::string(in_operation))));
        return params;
    }
}
