#include "ODBC/ODBCDiagnostics/KelvoWStringHelper.h"

#include <string>

#include "ODBC/Common/ODBCUtilities.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/SupportError.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"

namespace Kelvo::ODBC
{
    std::int32_t KelvoWStringHelper::Extract(
        const Support::kelvo_wstring& in_text,
        bool in_lengthInCharacters,
        void* out_buffer,
        std::int32_t in_bufferLength,
        const char* in_file,
        int in_line,
        DiagManager* in_warnings,
        bool* out_truncated,
        std::int32_t* out_written)
    {
        Support::ODBCStringConverter& converter = ODBCUtilities::GetODBCStringConverter();
        bool truncated = false;
        *out_written = -1;
        if (nullptr != out_buffer)
        {
            if ((in_bufferLength < 0) && (Support::KELVO_NTS != in_bufferLength))
            {
                throw Support::InvalidArgumentException(
                    Support::SupportError(Support::KV_ERR_INVALID_ARG),
                    {Support::LocalizableString(Support::kelvo_wstring(in_file)),
                     Support::LocalizableString(Support::kelvo_wstring(std::to_string(in_line)))});
            }
            *out_written = converter.ConvertWStringToSQLWCHARString(
                in_text, out_buffer, in_bufferLength, !in_lengthInCharacters, &truncated);
            if (truncated && (nullptr != in_warnings))
            {
                in_warnings->PostWarning(
                    Support::DIAG_STR_RIGHT_TRUNC_WARNING, Support::ODBC_ERROR,
                    Support::kelvo_wstring(MessageKeys::StrRightTruncWarn), {}, -1, -1);
            }
        }
        if (nullptr != out_truncated)
        {
            *out_truncated = truncated;
        }
        return converter.GetLengthAsSQLWCHARString(in_text, !in_lengthInCharacters);
    }
}
