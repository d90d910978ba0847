#include "ODBC/Output/OutputDataWStreamStrategy.h"

#include <algorithm>
#include <limits>

#include "ODBC/Output/OutputDataAdaptor.h"
#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// The scratch buffer the look-ahead converts into.
        constexpr std::int32_t WSTREAM_LOOK_AHEAD_BUFFER_SIZE = 8096;
    }

    OutputDataWStreamStrategy::OutputDataWStreamStrategy(
        OutputConverter* in_owner,
        OutputDataAdaptor* in_adaptor,
        SQLSMALLINT in_cType,
        Support::EncodingType in_targetEncoding,
        bool in_computeTotal) :
        OutputDataStrategy(in_owner, in_adaptor, in_cType, true, in_computeTotal),
        m_chunkSize(GetRetrieveChunkSize()),
        m_sourceEncoding(in_adaptor->GetMetadata()->GetEncoding()),
        m_targetEncoding(in_targetEncoding),
        m_streamConverter(Support::Platform::GetStreamConverterFactory().CreateStreamConverter(
            m_sourceEncoding,
            m_targetEncoding,
            (SQL_C_CHAR == in_cType) || (SQL_C_WCHAR == in_cType)))
    {
    }

    OutputDataWStreamStrategy::~OutputDataWStreamStrategy() = default;

    void OutputDataWStreamStrategy::Reset()
    {
        m_streamConverter->Reset();
    }

    bool OutputDataWStreamStrategy::FeedNextChunk(
        std::int64_t in_maxSize,
        SQLLEN* out_indicator,
        Outcome& out_outcome)
    {
        Support::SqlData* const chunk = m_adaptor->GetData(m_sourceOffset, static_cast<std::uint32_t>(in_maxSize));
        if (HandleNullChunk(*chunk, out_indicator, out_outcome))
        {
            return false;
        }
        if ((0 == chunk->GetLength()) && m_adaptor->DataRemaining())
        {
            ThrowInvalidSourceData("DSII returned no data, and claimed there was more.");
        }
        m_streamConverter->SetSourceBuffer(chunk->GetBuffer(), static_cast<std::int32_t>(chunk->GetLength()));
        m_sourceOffset += static_cast<std::int64_t>(chunk->GetLength());
        return true;
    }

    OutputDataStrategy::Outcome OutputDataWStreamStrategy::Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator)
    {
        unsigned char* const target = GetTargetAddress();
        const std::int64_t buffer = (nullptr == target) ? 0 : GetTargetBufferLength();
        // The converter counts in 32 bits: a larger buffer is used up to that size.
        m_streamConverter->SetTargetBuffer(
            target, static_cast<std::int32_t>(std::min<std::int64_t>(buffer, std::numeric_limits<std::int32_t>::max())));
        if (nullptr != out_indicator)
        {
            *out_indicator = 0;
        }
        bool finishing = false;
        for (;;)
        {
            if (finishing || m_streamConverter->HasDataToConvert())
            {
                const std::int32_t written = m_streamConverter->Convert(finishing);
                if (0 > written)
                {
                    // The converter wants the next chunk.
                    continue;
                }
                if (m_adaptor->DataRemaining() || m_streamConverter->HasDataToConvert())
                {
                    // The buffer is full and some of the value is left.
                    m_target->SetConvertedLength(written);
                    if (nullptr != out_octetLength)
                    {
                        *out_octetLength = static_cast<SQLLEN>(CalculateLengthToEnd(written));
                    }
                    return OUTPUT_DATA_REMAINS;
                }
                if (!finishing)
                {
                    // Everything is converted, but the converter may still hold the end.
                    finishing = true;
                    continue;
                }
                m_dataRemaining = false;
                m_target->SetConvertedLength(written);
                if (nullptr != out_octetLength)
                {
                    *out_octetLength = static_cast<SQLLEN>(written);
                }
                return OUTPUT_COMPLETE;
            }
            if (m_adaptor->DataRemaining())
            {
                Outcome outcome = OUTPUT_COMPLETE;
                if (!FeedNextChunk(m_chunkSize, out_indicator, outcome))
                {
                    return outcome;
                }
                continue;
            }
            finishing = true;
        }
    }

    std::int64_t OutputDataWStreamStrategy::CalculateLengthToEnd(std::int64_t in_written)
    {
        if (!m_computeTotal)
        {
            return SQL_NO_TOTAL;
        }
        const std::int64_t allowance = GetRetrieveForLength();
        if (0 >= allowance)
        {
            // Nothing may be read ahead: what this piece holds is not the whole length.
            return SQL_NO_TOTAL;
        }
        // Converts the rest of the value into a scratch buffer and counts it. This consumes
        // the value: only a bound column, whose value is read once, asks for it.
        unsigned char scratch[WSTREAM_LOOK_AHEAD_BUFFER_SIZE];
        std::int64_t total = in_written;
        std::int64_t read = 0;
        // The converter counts what goes into one buffer until the buffer is complete: a new
        // scratch buffer only once the last one was counted.
        bool newScratch = true;
        const auto convert = [&](bool in_finishing) {
            if (newScratch)
            {
                m_streamConverter->SetTargetBuffer(scratch, WSTREAM_LOOK_AHEAD_BUFFER_SIZE);
                newScratch = false;
            }
            const std::int32_t written = m_streamConverter->Convert(in_finishing);
            if (0 <= written)
            {
                newScratch = true;
            }
            return written;
        };
        for (;;)
        {
            if (m_streamConverter->HasDataToConvert())
            {
                const std::int32_t written = convert(false);
                if (0 <= written)
                {
                    if (__builtin_add_overflow(total, static_cast<std::int64_t>(written), &total))
                    {
                        return SQL_NO_TOTAL;
                    }
                    continue;
                }
            }
            if (!m_adaptor->DataRemaining())
            {
                break;
            }
            if (read >= allowance)
            {
                // The value goes on beyond what may be read ahead.
                return SQL_NO_TOTAL;
            }
            const std::int64_t ask = std::min<std::int64_t>(m_chunkSize, allowance - read);
            Support::SqlData* const chunk = m_adaptor->GetData(m_sourceOffset + read, static_cast<std::uint32_t>(ask));
            if (chunk->IsNull())
            {
                ThrowInvalidSourceData("DSII returned NULL data _after_ initial retrieval.");
            }
            read += static_cast<std::int64_t>(chunk->GetLength());
            m_streamConverter->SetSourceBuffer(chunk->GetBuffer(), static_cast<std::int32_t>(chunk->GetLength()));
            if ((0 == chunk->GetLength()) && m_adaptor->DataRemaining())
            {
                return SQL_NO_TOTAL;
            }
        }
        // The end of the value: whatever the converter still holds.
        do
        {
            const std::int32_t written = convert(true);
            if ((0 > written) || __builtin_add_overflow(total, static_cast<std::int64_t>(written), &total))
            {
                return SQL_NO_TOTAL;
            }
        } while (m_streamConverter->HasDataToConvert());
        m_sourceOffset += read;
        return total;
    }
}
