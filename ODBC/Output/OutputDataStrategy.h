#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string_view>

namespace Kelvo::Support
{
    class SqlCData;
    class SqlData;
}

namespace Kelvo::ODBC
{
    class OutputConverter;
    class OutputDataAdaptor;

    /// Writes one source value into an application buffer of one C type, in as many pieces
    /// as the buffer needs: it pulls the value from its adaptor in chunks, copies or
    /// converts what fits, writes the terminator, the length and the indicator, and
    /// remembers where it stopped. The output converter of the column or parameter owns the
    /// strategy and its adaptor, and points the target at the application's C data.
    class OutputDataStrategy
    {
    public:
        /// What one Convert did.
        enum Outcome : std::int32_t
        {
            /// The value is complete in the buffer.
            OUTPUT_COMPLETE = 0,
            /// The value is NULL and there is no indicator to say so.
            OUTPUT_NULL_WITHOUT_INDICATOR = 1,
            /// Part of the value did not fit (right truncation); the next call goes on.
            OUTPUT_DATA_REMAINS = 2
        };

        /// in_owner and in_adaptor are not owned. in_resetNeeded: Restart runs Reset.
        /// in_computeTotal: a value that does not fit reports its whole length, measured by
        /// reading ahead, instead of SQL_NO_TOTAL.
        OutputDataStrategy(
            OutputConverter* in_owner,
            OutputDataAdaptor* in_adaptor,
            SQLSMALLINT in_cType,
            bool in_resetNeeded,
            bool in_computeTotal);
        virtual ~OutputDataStrategy();

        OutputDataStrategy(const OutputDataStrategy&) = delete;
        OutputDataStrategy& operator=(const OutputDataStrategy&) = delete;

        /// Writes the next piece of the value into the target. out_octetLength and
        /// out_indicator may be null and may be the same location: 0 goes to the indicator
        /// before the length is written, so a shared location ends up holding the length.
        virtual Outcome Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator) = 0;

        /// What a restart does beyond the offsets; nothing in the base.
        virtual void Reset();

        /// Whether WriteWholeValue may write a value; false in the base.
        virtual bool CanWriteWholeValue() const
        {
            return false;
        }

        /// Writes a whole value given as its bytes in the source's encoding (a cell the
        /// result holds in place) as Convert writes the first piece of a value that fits the
        /// target with its terminator, in one step: true when it did; false otherwise (a
        /// value that does not fit, bytes the one step refuses, the base), for Convert to
        /// read the value from its start. The strategy's own state is left as it was.
        virtual bool WriteWholeValue(std::string_view /* in_bytes */, SQLLEN* /* out_lengthOrIndicator */)
        {
            return false;
        }

        /// A new value begins: the adaptor's remaining length becomes unknown, the source
        /// offset 0, more data true, then Reset when the strategy asks for it.
        void Restart();

        void SetTarget(Support::SqlCData* in_target)
        {
            m_target = in_target;
        }

        Support::SqlCData* GetTarget() const
        {
            return m_target;
        }

        SQLSMALLINT GetCType() const
        {
            return m_cType;
        }

        std::int64_t GetSourceOffset() const
        {
            return m_sourceOffset;
        }

        bool HasDataRemaining() const
        {
            return m_dataRemaining;
        }

        bool IsTotalLengthReported() const
        {
            return m_computeTotal;
        }

        /// SQLGetData reads the value on afterwards and turns the look-ahead off for its
        /// calls.
        void SetTotalLengthReported(bool in_computeTotal)
        {
            m_computeTotal = in_computeTotal;
        }

    protected:
        /// The largest chunk asked from an adaptor (driver property 9; its default before a
        /// driver is registered, since a zero chunk would never move on).
        static std::int32_t GetRetrieveChunkSize();

        /// How many bytes may be read ahead to measure a total length (driver property 7).
        static std::int32_t GetRetrieveForLength();

        /// Applies the NULL rule to a chunk just read: false for a non-NULL chunk. A NULL
        /// first chunk marks the target NULL, writes SQL_NULL_DATA to out_indicator and ends
        /// the value (out_outcome 0, or 1 without an indicator); a NULL chunk after the first
        /// is an internal error.
        bool HandleNullChunk(const Support::SqlData& in_chunk, SQLLEN* out_indicator, Outcome& out_outcome);

        /// Throws the internal "InvalidSrcData" error after tracing in_reason.
        [[noreturn]] static void ThrowInvalidSourceData(const char* in_reason);

        /// Where the next piece goes (data pointer plus bind offset), or null.
        unsigned char* GetTargetAddress() const;

        /// The target's buffer length, never negative.
        std::int64_t GetTargetBufferLength() const;

        OutputConverter* m_converter;
        OutputDataAdaptor* m_adaptor;
        Support::SqlCData* m_target = nullptr;
        SQLSMALLINT m_cType;
        /// How far into the source value earlier pieces have read; 64 bits, since a long
        /// value may exceed 4 GB.
        std::int64_t m_sourceOffset = 0;
        bool m_dataRemaining = true;
        bool m_resetHook;
        bool m_computeTotal;
    };
}
