/*
 * Copies character data to the application in pieces made of N-byte code units, each piece ending
 * in an N-byte terminator. Convert first empties what an earlier call kept of the last chunk, then
 * pulls chunks from the adaptor until the buffer is full or the value ends. m_sourceOffset counts
 * bytes read from the adaptor, not bytes delivered; m_leftover is the difference. WriteWholeValue
 * is a one-step shortcut that leaves this state alone. Restart has to run before a new value, so
 * that Reset drops the kept chunk. IsCopyCompatible decides whether a plain copy is allowed, and
 * CreateNewOutputDataCopyStrategy picks N.
 */
#include "ODBC/Output/OutputDataCopyStrategy.h"

#include <algorithm>
#include <cstring>

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Output/OutputDataAdaptor.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/EncodingInfo.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/kelvo_wstring.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    // Passes true for in_resetNeeded, because this class keeps a pointer to the last chunk between
    // calls and relies on Restart to clear it through Reset.
    template <std::size_t N>
    OutputDataCopyStrategy<N>::OutputDataCopyStrategy(
        OutputConverter* in_owner,
        OutputDataAdaptor* in_adaptor,
        SQLSMALLINT in_cType,
        bool in_computeTotal) :
        OutputDataStrategy(in_owner, in_adaptor, in_cType, true, in_computeTotal)
    {
    }

    template <std::size_t N>
    OutputDataCopyStrategy<N>::~OutputDataCopyStrategy() = default;

    // Convert delivers m_leftover before it reads anything, so without this the tail of one value
    // would appear in front of the next.
    template <std::size_t N>
    void OutputDataCopyStrategy<N>::Reset()
    {
        m_leftover = 0;
        m_lastChunk = nullptr;
        m_adaptorHasMore = true;
    }

    template <std::size_t N>
    bool OutputDataCopyStrategy<N>::WriteWholeValue(std::string_view in_bytes, SQLLEN* out_lengthOrIndicator)
    {
        unsigned char* const target = GetTargetAddress();
        const std::int64_t buffer = (nullptr == target) ? 0 : GetTargetBufferLength();
        // The comparison leaves a byte for the terminator: 9 bytes fit a buffer of 10, 10 bytes do
        // not. A null target counts as a buffer of 0, which refuses even an empty value, so target
        // is not dereferenced below.
        if (!CanWriteWholeValue() || (static_cast<std::int64_t>(in_bytes.size()) >= buffer))
        {
            return false;
        }
        // An empty view may carry a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!in_bytes.empty())
        {
            std::memcpy(target, in_bytes.data(), in_bytes.size());
        }
        target[in_bytes.size()] = 0;
        m_target->SetConvertedLength(static_cast<std::int64_t>(in_bytes.size()));
        if (nullptr != out_lengthOrIndicator)
        {
            *out_lengthOrIndicator = static_cast<SQLLEN>(in_bytes.size());
        }
        return true;
    }

    template <std::size_t N>
    const Support::SqlData* OutputDataCopyStrategy<N>::ReadChunk(
        std::uint32_t in_maxSize,
        SQLLEN* out_indicator,
        Outcome& out_outcome,
        bool& out_null)
    {
        // The chunk is returned even when it is NULL, so out_null is what callers test.
        // m_sourceOffset is left for the caller to advance, since HandleNullChunk needs the offset
        // from before this chunk.
        const Support::SqlData* const chunk = m_adaptor->GetData(m_sourceOffset, in_maxSize);
        out_null = HandleNullChunk(*chunk, out_indicator, out_outcome);
        return chunk;
    }

    template <std::size_t N>
    typename OutputDataCopyStrategy<N>::Outcome OutputDataCopyStrategy<N>::Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator)
    {
        constexpr auto UNIT = static_cast<std::int64_t>(N);
        unsigned char* const target = GetTargetAddress();
        std::int64_t buffer = (nullptr == target) ? 0 : GetTargetBufferLength();
        // Rounds down to whole code units, so that a full buffer ends on a unit boundary. With N =
        // 2 a buffer of 7 bytes is used as 6: 4 for text and 2 for the terminator.
        buffer -= buffer % UNIT;
        Outcome outcome = OUTPUT_COMPLETE;
        bool isNull = false;

        if (buffer <= UNIT)
        {
            // Room for the terminator at most: only learn whether there is a value at all.
            if ((0 == m_sourceOffset) && (0 == m_leftover) && m_adaptorHasMore)
            {
                // Runs only while nothing of the value has been read. The few bytes that come back
                // are kept as leftover, so the first call with a larger buffer starts with them.
                const Support::SqlData* const chunk = ReadChunk(static_cast<std::uint32_t>(N), out_indicator, outcome, isNull);
                m_adaptorHasMore = m_adaptor->DataRemaining();
                if (isNull)
                {
                    return outcome;
                }
                if (0 != chunk->GetLength())
                {
                    // The kept bytes are not copied aside but read later from the adaptor's own
                    // chunk. For that reason no path in this class calls GetData while m_leftover
                    // is above 0.
                    m_leftover = chunk->GetLength();
                    m_lastChunk = chunk;
                    m_sourceOffset = chunk->GetLength();
                }
            }
            m_dataRemaining = (0 < m_leftover) || m_adaptorHasMore;
            if (UNIT == buffer)
            {
                std::memset(target, 0, N);
            }
            if (nullptr != out_indicator)
            {
                *out_indicator = 0;
            }
            // An empty value fits a buffer that holds just the terminator.
            if ((UNIT == buffer) && !m_dataRemaining)
            {
                m_target->SetConvertedLength(0);
                if (nullptr != out_octetLength)
                {
                    *out_octetLength = 0;
                }
                return OUTPUT_COMPLETE;
            }
            if (nullptr == out_octetLength)
            {
                return OUTPUT_DATA_REMAINS;
            }
            *out_octetLength = 0;
            if (m_dataRemaining)
            {
                SetLengthAndIndicatorPointers(out_octetLength);
            }
            // With a buffer of 0 this is the answer even for an empty value, for not even the
            // terminator found room.
            return OUTPUT_DATA_REMAINS;
        }

        // One unit is held back, so written never exceeds buffer - UNIT and the terminator after
        // the loop stays inside the buffer.
        std::int64_t room = buffer - UNIT;
        std::int64_t written = 0;
        if (0 < m_leftover)
        {
            const std::int64_t count = std::min(room, m_leftover);
            // The undelivered bytes are the end of the chunk: with a length of 100 and 30 left
            // over, copying starts at byte 70.
            const auto* const rest = static_cast<const unsigned char*>(m_lastChunk->GetBuffer()) +
                (static_cast<std::int64_t>(m_lastChunk->GetLength()) - m_leftover);
            CopyBounded(target, static_cast<std::size_t>(room), rest, static_cast<std::size_t>(count));
            room -= count;
            written += count;
            m_leftover -= count;
        }
        // Set here as well as in the loop, because the loop does not run when the kept bytes fill
        // the buffer.
        m_dataRemaining = m_adaptorHasMore || (0 < m_leftover);

        while ((0 < room) && m_adaptorHasMore)
        {
            // Asks for at least 16 bytes even when less room is left. With room for 5 and a chunk
            // of 16, 5 bytes are copied and 11 become m_leftover.
            const std::int64_t ask = std::max<std::int64_t>(16, std::min<std::int64_t>(room, GetRetrieveChunkSize()));
            const Support::SqlData* const chunk = ReadChunk(static_cast<std::uint32_t>(ask), out_indicator, outcome, isNull);
            if (isNull)
            {
                // A NULL gets this far only at offset 0, so no text has been written; the buffer
                // and out_octetLength stay untouched.
                return outcome;
            }
            const auto length = static_cast<std::int64_t>(chunk->GetLength());
            m_sourceOffset += length;
            if (m_adaptor->DataRemaining())
            {
                // An empty chunk with more to come would make the loop ask for the same offset for
                // ever.
                if (0 == length)
                {
                    ThrowInvalidSourceData("DSII returned no data, and claimed there was more.");
                }
            }
            else
            {
                m_adaptorHasMore = false;
            }
            const std::int64_t count = std::min(length, room);
            if (length > room)
            {
                m_leftover = length - room;
                m_lastChunk = chunk;
            }
            CopyBounded(
                target + written, static_cast<std::size_t>(room), static_cast<const unsigned char*>(chunk->GetBuffer()),
                static_cast<std::size_t>(count));
            written += count;
            room -= count;
            m_dataRemaining = m_adaptorHasMore || (0 < m_leftover);
        }

        std::memset(target + written, 0, N);
        m_target->SetConvertedLength(written);
        if (nullptr != out_indicator)
        {
            *out_indicator = 0;
        }
        if (nullptr != out_octetLength)
        {
            *out_octetLength = static_cast<SQLLEN>(written);
            if (m_dataRemaining)
            {
                SetLengthAndIndicatorPointers(out_octetLength);
            }
        }
        // Measuring the length may have read the value to its end, but m_dataRemaining keeps the
        // answer from before, so the truncation is still reported.
        return m_dataRemaining ? OUTPUT_DATA_REMAINS : OUTPUT_COMPLETE;
    }

    template <std::size_t N>
    void OutputDataCopyStrategy<N>::SetLengthAndIndicatorPointers(SQLLEN* io_octetLength)
    {
        std::int64_t total = 0;
        // Starts from what this call wrote plus what was kept. With 9 bytes written, 7 kept and
        // 100 still in the adaptor, the result is 116.
        if (__builtin_add_overflow(static_cast<std::int64_t>(*io_octetLength), m_leftover, &total))
        {
            *io_octetLength = SQL_NO_TOTAL;
            return;
        }
        // A negative count is taken as "not known"; zero is a real answer and needs no reading
        // ahead.
        std::int64_t remaining = m_adaptor->GetRemaining();
        if ((0 > remaining) && m_computeTotal)
        {
            // Read ahead, within the allowance, until the adaptor knows what is left. This
            // consumes the value: only a bound column, whose value is read once, asks for it.
            std::int64_t allowance = GetRetrieveForLength();
            // These bytes are already in total. They are given up before the first GetData below,
            // so they will not be delivered by a later call.
            m_leftover = 0;
            m_lastChunk = nullptr;
            while ((0 > remaining) && (0 < allowance))
            {
                // Never asks beyond the allowance: with a chunk size of 100 and an allowance of
                // 250, full chunks come as 100, 100 and 50.
                const std::int64_t ask = std::min<std::int64_t>(GetRetrieveChunkSize(), allowance);
                const Support::SqlData* const chunk = m_adaptor->GetData(m_sourceOffset, static_cast<std::uint32_t>(ask));
                KELVO_ASSERT_MSG(!chunk->IsNull(), "%s", "!remainingData.IsNull()");
                const auto length = static_cast<std::int64_t>(chunk->GetLength());
                KELVO_ASSERT_MSG(
                    length <= ask, "%s", "remainingData.GetLength() <= static_cast<kelvo_uint32>(allowedToRetrieve)");
                m_sourceOffset += length;
                allowance -= length;
                total += length;
                remaining = m_adaptor->GetRemaining();
                if ((0 == length) && (0 > remaining))
                {
                    // The source neither moves on nor says how much is left.
                    break;
                }
            }
            // The reads above bypassed the loop in Convert, so its flag has to be brought up to
            // date here.
            m_adaptorHasMore = m_adaptor->DataRemaining();
        }
        // If the allowance ran out first, the bytes counted so far are not the whole length, and
        // no partial figure is reported.
        if ((0 > remaining) || __builtin_add_overflow(total, remaining, &total))
        {
            *io_octetLength = SQL_NO_TOTAL;
            return;
        }
        *io_octetLength = static_cast<SQLLEN>(total);
    }

    template <std::size_t N>
    void OutputDataCopyStrategy<N>::CopyBounded(
        unsigned char* out_dest,
        std::size_t in_destSize,
        const unsigned char* in_source,
        std::size_t in_size)
    {
        KELVO_ASSERT_MSG(in_destSize >= in_size, "in_destSize = %zu < %zu = in_size_toCopy", in_destSize, in_size);
        // A zero-length copy may come with a null source, which memcpy does not permit.
        if (0 != in_size)
        {
            std::memcpy(out_dest, in_source, in_size);
        }
    }

    // The template members are defined here, so these lines supply the code that the header's
    // extern template declarations refer to. Another unit size needs a line here, one there and a
    // case in the factory below.
    template class OutputDataCopyStrategy<1>;
    template class OutputDataCopyStrategy<2>;
    template class OutputDataCopyStrategy<4>;

    std::unique_ptr<OutputDataStrategy> CreateNewOutputDataCopyStrategy(
        OutputConverter* in_owner,
        OutputDataAdaptor* in_adaptor,
        SQLSMALLINT in_cType,
        bool in_computeTotal)
    {
        const std::uint8_t unit = (SQL_C_WCHAR == in_cType)
            ? Support::EncodingInfo::GetNumBytesInCodeUnit(Support::kelvo_wstring::GetDriverManagerEncoding())
            : 1;
        switch (unit)
        {
            case 1:
                return std::make_unique<OutputDataCopyStrategy<1>>(in_owner, in_adaptor, in_cType, in_computeTotal);
            case 2:
                return std::make_unique<OutputDataCopyStrategy<2>>(in_owner, in_adaptor, in_cType, in_computeTotal);
            case 4:
                return std::make_unique<OutputDataCopyStrategy<4>>(in_owner, in_adaptor, in_cType, in_computeTotal);
            default:
                throw ODBCInternalException(
                    Support::kelvo_wstring(MessageKeys::UnsupportedCodeUnitSize),
                    {Support::LocalizableString(Support::kelvo_wstring(Support::NumberConverter::ConvertInt32ToString(unit).c_str()))});
        }
    }

    bool IsCopyCompatible(const OutputDataAdaptor& in_adaptor, SQLSMALLINT in_cType, DSI::IConnection& in_connection)
    {
        const Support::SqlTypeMetadata* const source = in_adaptor.GetMetadata();
        if ((nullptr == source) || !source->IsAnyCharacterType())
        {
            return false;
        }
        Support::EncodingType target = Support::ENC_INVALID;
        if (SQL_C_CHAR == in_cType)
        {
            const Support::SharedAttributeData encoding = in_connection.GetProperty(DSI::DSI_CONN_APP_CHAR_ENCODING);
            // Without this property there is no encoding to compare with, so the answer is false.
            if (nullptr == encoding)
            {
                return false;
            }
            target = static_cast<Support::EncodingType>(encoding->GetInt16Value());
        }
        else if (SQL_C_WCHAR == in_cType)
        {
            target = Support::kelvo_wstring::GetDriverManagerEncoding();
        }
        else
        {
            return false;
        }
        return Support::EncodingInfo::IsCopyCompatible(source->GetEncoding(), target);
    }
}
