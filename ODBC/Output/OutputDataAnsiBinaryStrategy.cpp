/*
 * Fills the application's buffer with one piece of a value per call to Convert. A call works out
 * how many source bytes fit, then loops: it fetches a chunk from the adaptor, converts it through
 * the window into the unused part of the buffer, and advances m_sourceOffset. That offset outlives
 * the call, so the next one resumes where this one stopped. When data is left over, TotalLength
 * adds the unread rest to the reported length.
 */
#include "ODBC/Output/OutputDataAnsiBinaryStrategy.h"

#include <algorithm>

#include "DSI/IConnection.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/Output/OutputConverter.h"
#include "ODBC/Output/OutputDataAdaptor.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    OutputDataAnsiBinaryStrategy::OutputDataAnsiBinaryStrategy(
        OutputConverter* in_owner,
        OutputDataAdaptor* in_adaptor,
        SQLSMALLINT in_cType,
        bool in_computeTotal) :
        OutputDataStrategy(in_owner, in_adaptor, in_cType, false, in_computeTotal),
        m_window(std::make_unique<Support::SqlCData>(in_owner->GetConnection().GetSqlCTypeMetadataFactory(), in_cType)),
        m_hex(((SQL_C_CHAR == in_cType) || (SQL_C_WCHAR == in_cType)) && in_adaptor->GetMetadata()->IsBinaryType())
    {
    }

    OutputDataAnsiBinaryStrategy::~OutputDataAnsiBinaryStrategy() = default;

    OutputDataStrategy::Outcome OutputDataAnsiBinaryStrategy::Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator)
    {
        // The strategy's own type: the target may say SQL_C_DEFAULT, resolved by the caller.
        const std::int16_t targetType = m_cType;
        const std::int64_t unit = (SQL_C_WCHAR == targetType)
            ? Support::EncodingInfo::GetNumBytesInCodeUnit(Support::kelvo_wstring::GetDriverManagerEncoding())
            : 1;
        unsigned char* const target = GetTargetAddress();
        // Without a target the buffer counts as empty, so nothing is written but NULL and the
        // length can still be found out.
        const std::int64_t buffer = (nullptr == target) ? 0 : GetTargetBufferLength();
        // Source bytes that fit, their terminator left out.
        std::int64_t fit = buffer;
        std::int64_t terminator = 0;
        if (SQL_C_CHAR == targetType)
        {
            // Two hexadecimal digits a byte after one byte for the NUL: a buffer of 10 gives 9 / 2
            // = 4 source bytes, a buffer of 0 gives none.
            terminator = 1;
            fit = std::max<std::int64_t>(buffer - 1, 0) / 2;
        }
        else if (SQL_C_WCHAR == targetType)
        {
            terminator = unit;
            // With 2-byte code units a source byte takes 4 bytes of buffer: 22 bytes less a 2-byte
            // terminator hold 20 / 4 = 5.
            fit = ((buffer > unit) ? (buffer - unit) : 0) / (2 * unit);
        }
        // Bytes of output per source byte: for hexadecimal text 2 in SQL_C_CHAR and 4 in
        // SQL_C_WCHAR with 2-byte units, otherwise 1.
        const std::int64_t factor = m_hex ? (2 * unit) : 1;

        if (m_window->GetMetadata()->GetCType() != targetType)
        {
            m_window->SetCType(targetType);
        }
        m_window->SetConvertedLength(0);
        m_window->SetBindOffset(0);

        std::int64_t written = 0;
        std::int64_t read = 0;
        bool moreData = false;
        // Runs at least once even when nothing fits, because only a read shows whether the value
        // is NULL and whether more is to come.
        do
        {
            const std::int64_t ask = std::min<std::int64_t>(fit - read, GetRetrieveChunkSize());
            Support::SqlData* const chunk = m_adaptor->GetData(m_sourceOffset, static_cast<std::uint32_t>(ask));
            Outcome outcome = OUTPUT_COMPLETE;
            if (HandleNullChunk(*chunk, out_indicator, outcome))
            {
                return outcome;
            }
            read += static_cast<std::int64_t>(chunk->GetLength());
            // The converter is kept between chunks and calls until the buffer length differs. It
            // is created against the whole buffer; the window is narrowed to the free part below.
            if ((nullptr == m_sqlToCConverter) || (m_converterBufferLength != buffer))
            {
                m_window->GetMetadata()->SetBufferLength(buffer);
                m_window->SetDataPointer(target);
                m_sqlToCConverter = m_converter->GetConnection().GetSqlConverterFactory()->CreateNewSqlToCConverter(
                    *chunk, *m_window, &m_converter->GetDiagManager());
                m_converterBufferLength = buffer;
            }
            const std::int64_t space = buffer - written;
            // written leaves out the terminator, so this chunk starts where the previous one's NUL
            // would stand.
            m_window->SetDataPointer((nullptr == target) ? nullptr : target + written);
            m_window->SetBufferValid(nullptr != target);
            m_window->GetMetadata()->SetBufferLength(space);
            m_window->SetNull(false);
            m_window->SetConvertedLength(0);
            const std::unique_ptr<Support::ConversionResult> result = m_sqlToCConverter->Convert(*chunk, *m_window);
            // What the window holds: its converted length, within the room before the terminator.
            const std::int64_t converted = m_window->GetConvertedLength();
            const std::int64_t room = std::max<std::int64_t>(space - terminator, 0);
            // A negative or oversized length is taken to mean the room was filled: with 11 bytes
            // of space and a 1-byte terminator, 12 or -1 counts as 10.
            const std::int64_t received = ((converted < 0) || (converted > room)) ? room : converted;
            written += received;
            // Back to source bytes: 10 hexadecimal characters at factor 2 move the offset by 5.
            // Without a target nothing was received and the offset stays.
            m_sourceOffset += received / factor;
            moreData = m_adaptor->DataRemaining();
            if ((nullptr != result) && ((Support::CONV_STRING_RIGHT_TRUNCATION == result->GetConversionState()) ||
                                        (Support::CONV_STRING_RIGHT_TRUNCATION_ERROR == result->GetConversionState())))
            {
                result->Check(
                    &m_converter->GetDiagManager(), static_cast<std::int16_t>(m_converter->GetNumber()), m_converter->GetRow(), true);
            }
            // An empty chunk does not move read, so going on could loop without end. When nothing
            // was asked for, read equals fit and an empty chunk is normal.
            if ((0 == chunk->GetLength()) && moreData && (read < fit))
            {
                ThrowInvalidSourceData("DSII returned no data, and claimed there was more.");
            }
        } while (moreData && (read < fit));

        m_target->SetConvertedLength(written);
        m_target->SetNull(false);
        if (nullptr != out_indicator)
        {
            *out_indicator = 0;
        }
        // Stored after the indicator, so the length is what remains when both pointers name the
        // same variable.
        if (nullptr != out_octetLength)
        {
            if (moreData)
            {
                *out_octetLength = static_cast<SQLLEN>(TotalLength(written, factor));
            }
            else
            {
                KELVO_ASSERT_MSG(!m_adaptor->DataRemaining(), "%s", "!m_adaptor->DataRemaining()");
                *out_octetLength = static_cast<SQLLEN>(written);
            }
        }
        m_dataRemaining = moreData;
        return moreData ? OUTPUT_DATA_REMAINS : OUTPUT_COMPLETE;
    }

    std::int64_t OutputDataAnsiBinaryStrategy::TotalLength(std::int64_t in_written, std::int64_t in_factor)
    {
        std::int64_t remaining = m_adaptor->GetRemaining();
        std::int64_t readAhead = 0;
        if ((0 > remaining) && m_computeTotal)
        {
            // Reads ahead within the allowance; this consumes the value (bound columns only).
            std::int64_t allowance = GetRetrieveForLength();
            std::int64_t offset = m_sourceOffset;
            while ((0 > remaining) && (0 < allowance))
            {
                const std::int64_t ask = std::min<std::int64_t>(GetRetrieveChunkSize(), allowance);
                const Support::SqlData* const chunk = m_adaptor->GetData(offset, static_cast<std::uint32_t>(ask));
                KELVO_ASSERT_MSG(!chunk->IsNull(), "%s", "!retrieved.IsNull()");
                const auto length = static_cast<std::int64_t>(chunk->GetLength());
                offset += length;
                allowance -= length;
                readAhead += length;
                remaining = m_adaptor->GetRemaining();
                // An empty read leaves the allowance as it was, so without this exit the loop
                // might never end.
                if (0 == length)
                {
                    break;
                }
            }
        }
        std::int64_t total = 0;
        // remaining counts from the last read, so the bytes read ahead are added back first: 10
        // written, 4 read ahead and 6 left at factor 2 give 10 + (6 + 4) * 2 = 30. An unknown rest
        // or an overflow at any step yields SQL_NO_TOTAL.
        if ((0 > remaining) || __builtin_add_overflow(remaining, readAhead, &remaining) ||
            __builtin_mul_overflow(remaining, in_factor, &remaining) || __builtin_add_overflow(in_written, remaining, &total))
        {
            return SQL_NO_TOTAL;
        }
        return total;
    }
}
