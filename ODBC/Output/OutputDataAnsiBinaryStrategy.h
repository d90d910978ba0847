#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "ODBC/Output/OutputDataStrategy.h"

namespace Kelvo::Support
{
    class ISqlToCConverter;
}

namespace Kelvo::ODBC
{
    /// Binary data into SQL_C_BINARY, or as hexadecimal text into SQL_C_CHAR and
    /// SQL_C_WCHAR (two characters a byte), and character data into SQL_C_BINARY: each piece
    /// reads as many source bytes as the buffer takes and converts them with the SQL-to-C
    /// converter of the pair, through a window on the rest of the buffer.
    class OutputDataAnsiBinaryStrategy : public OutputDataStrategy
    {
    public:
        OutputDataAnsiBinaryStrategy(
            OutputConverter* in_owner,
            OutputDataAdaptor* in_adaptor,
            SQLSMALLINT in_cType,
            bool in_computeTotal);
        ~OutputDataAnsiBinaryStrategy() override;

        Outcome Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator) override;

    private:
        /// The whole length: in_written plus what the source still has (times two characters
        /// for hexadecimal text), SQL_NO_TOTAL when unknown or too large.
        std::int64_t TotalLength(std::int64_t in_written, std::int64_t in_factor);

        std::unique_ptr<Support::ISqlToCConverter> m_sqlToCConverter;
        /// The target buffer length the converter was made for; -1 before the first.
        std::int64_t m_converterBufferLength = -1;
        /// The part of the target buffer each chunk is converted into.
        std::unique_ptr<Support::SqlCData> m_window;
        /// Binary data as hexadecimal text.
        bool m_hex;
    };
}
