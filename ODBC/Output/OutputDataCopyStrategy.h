#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "ODBC/Output/OutputDataStrategy.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::ODBC
{
    /// Character data whose bytes read the same in the application's encoding: copied byte
    /// for byte, piece by piece, with a terminator of N bytes (the code-unit size: 1, 2 or
    /// 4). The part of the last chunk that did not fit is kept for the next piece.
    template <std::size_t N>
    class OutputDataCopyStrategy : public OutputDataStrategy
    {
    public:
        OutputDataCopyStrategy(OutputConverter* in_owner, OutputDataAdaptor* in_adaptor, SQLSMALLINT in_cType, bool in_computeTotal);
        ~OutputDataCopyStrategy() override;

        Outcome Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator) override;

        /// Nothing of the last chunk is pending any more.
        void Reset() override;

        /// Text bytes copied as they are into SQL_C_CHAR.
        bool CanWriteWholeValue() const override
        {
            return (1 == N) && (SQL_C_CHAR == GetCType());
        }

        bool WriteWholeValue(std::string_view in_bytes, SQLLEN* out_lengthOrIndicator) override;

    private:
        /// Asks the adaptor for the next chunk; null when the chunk is NULL (the NULL rule
        /// then applied: out_outcome says what to return).
        const Support::SqlData* ReadChunk(std::uint32_t in_maxSize, SQLLEN* out_indicator, Outcome& out_outcome, bool& out_null);

        /// Writes the whole length into out_octetLength, which holds what this call wrote: plus
        /// what was kept, plus what the adaptor still has (read ahead when unknown and asked
        /// to). SQL_NO_TOTAL when it cannot tell or the sum overflows.
        void SetLengthAndIndicatorPointers(SQLLEN* io_octetLength);

        /// Copies in_size bytes into a space of in_destSize bytes; a longer copy is an
        /// internal error.
        static void CopyBounded(unsigned char* out_dest, std::size_t in_destSize, const unsigned char* in_source, std::size_t in_size);

        /// Bytes of the last chunk not delivered yet, and the chunk they are the end of.
        std::int64_t m_leftover = 0;
        const Support::SqlData* m_lastChunk = nullptr;
        bool m_adaptorHasMore = true;
    };

    extern template class OutputDataCopyStrategy<1>;
    extern template class OutputDataCopyStrategy<2>;
    extern template class OutputDataCopyStrategy<4>;

    /// A copy strategy whose code unit is 1 byte, or for SQL_C_WCHAR the driver manager's
    /// (2 for UTF-16, 4 for UTF-32, 1 otherwise).
    std::unique_ptr<OutputDataStrategy> CreateNewOutputDataCopyStrategy(
        OutputConverter* in_owner,
        OutputDataAdaptor* in_adaptor,
        SQLSMALLINT in_cType,
        bool in_computeTotal);

    /// Whether the adaptor's character data may go to in_cType byte for byte: the source
    /// is character data and its encoding reads the same in the target's (the application's
    /// ANSI encoding for SQL_C_CHAR, the driver manager's for SQL_C_WCHAR; no other C type).
    bool IsCopyCompatible(const OutputDataAdaptor& in_adaptor, SQLSMALLINT in_cType, DSI::IConnection& in_connection);
}
