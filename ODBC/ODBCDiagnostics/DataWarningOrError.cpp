#include "ODBC/ODBCDiagnostics/DataWarningOrError.h"

#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    DataWarningOrError::DataWarningOrError(
        bool in_isError,
        Support::DiagState in_diagState,
        const Support::kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber)
        : ErrorException(in_diagState, Support::ODBC_ERROR, in_messageKey, in_rowNumber, in_columnNumber),
          m_isError(in_isError)
    {
    }

    DataWarningOrError::~DataWarningOrError() = default;
}
