#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "ODBC/Output/OutputDataStrategy.h"
#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class IWideStreamConverter;
}

namespace Kelvo::ODBC
{
    /// Character data re-encoded on its way into the buffer: the source streams through a
    /// stream converter chunk by chunk, so no character is cut or lost where a piece ends,
    /// and a value of any length passes through a bounded amount of memory.
    class OutputDataWStreamStrategy : public OutputDataStrategy
    {
    public:
        /// in_targetEncoding: what the application's buffer holds. SQL_C_CHAR and
        /// SQL_C_WCHAR buffers end with a NUL code unit; others do not.
        OutputDataWStreamStrategy(
            OutputConverter* in_owner,
            OutputDataAdaptor* in_adaptor,
            SQLSMALLINT in_cType,
            Support::EncodingType in_targetEncoding,
            bool in_computeTotal);
        ~OutputDataWStreamStrategy() override;

        Outcome Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator) override;

        /// The stream converter starts afresh.
        void Reset() override;

        /// Where a value that comes in one chunk is transcoded in one pass (ConvertWhole).
        bool CanWriteWholeValue() const override
        {
            return m_wholeSource >= 0;
        }

        /// What ConvertWhole writes for a value that comes in one chunk.
        bool WriteWholeValue(std::string_view in_bytes, SQLLEN* out_lengthOrIndicator) override;

        /// The whole converted length of a value of which in_written bytes went into this
        /// piece: measured by converting ahead (within the look-ahead allowance) when the
        /// total is asked for, else SQL_NO_TOTAL. SQL_NO_TOTAL also when nothing may be read
        /// ahead, when the allowance ends before the value, or when the sum overflows.
        std::int64_t CalculateLengthToEnd(std::int64_t in_written);

    private:
        /// Reads the next chunk at the source offset into the stream converter and moves the
        /// offset past it; false with out_outcome set when the value is NULL.
        bool FeedNextChunk(std::int64_t in_maxSize, SQLLEN* out_indicator, Outcome& out_outcome);

        /// The next chunk at the source offset, or null with out_outcome set when the value
        /// is NULL; nothing is consumed yet.
        Support::SqlData* ReadNextChunk(std::int64_t in_maxSize, SQLLEN* out_indicator, Outcome& out_outcome);

        /// Hands a chunk read by ReadNextChunk to the stream converter and moves the offset.
        void FeedChunk(const Support::SqlData& in_chunk);

        /// The first piece of a value that came whole in one chunk, transcoded in one pass
        /// straight into a target that holds it and the NUL at the worst case (UTF-8 text that
        /// is all ASCII into UTF-16LE is widened a code unit per byte): true when it
        /// did (the lengths written as the stream road writes them); false, with nothing
        /// consumed, for the stream road.
        bool ConvertWhole(
            const void* in_bytes,
            std::size_t in_length,
            unsigned char* in_target,
            std::int64_t in_buffer,
            SQLLEN* out_octetLength);

        std::int32_t m_chunkSize;
        Support::EncodingType m_sourceEncoding;
        Support::EncodingType m_targetEncoding;
        std::unique_ptr<Support::IWideStreamConverter> m_streamConverter;
        /// The transcoder numbers of a pair that the stream road converts with the fast
        /// transcoders into NUL-terminated buffers, or -1 (ConvertWhole then never applies).
        int m_wholeSource = -1;
        int m_wholeTarget = -1;
        std::int32_t m_nulWidth = 0;
    };
}
