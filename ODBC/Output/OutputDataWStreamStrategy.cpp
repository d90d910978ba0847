/*
 * Converts character data to the target encoding while delivering it in pieces. Convert tries to
 * transcode a value that arrives in one chunk in a single pass, and otherwise feeds chunks to a
 * stream converter that carries unfinished input from call to call. m_sourceOffset therefore
 * counts bytes handed over for conversion, not bytes delivered. When a piece does not fit,
 * CalculateLengthToEnd may use up the rest of the value to measure it. Restart has to run before a
 * new value, so that Reset clears the converter.
 */
#include "ODBC/Output/OutputDataWStreamStrategy.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "ODBC/Output/OutputDataAdaptor.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/siconv.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// The scratch buffer the look-ahead converts into.
        constexpr std::int32_t WSTREAM_LOOK_AHEAD_BUFFER_SIZE = 8096;
    }

    // The initialiser list dereferences in_adaptor and its metadata, so both must exist by now.
    // The stream converter is built from m_sourceEncoding and m_targetEncoding, which must
    // therefore be declared before it in the class, as members are initialised in declaration
    // order.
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
        // Where the stream road would run the fast transcoders, a whole value may take them
        // directly; the copy-compatible pairs and the ICU road keep the stream road.
        const int source = siconv_encoding(static_cast<int>(m_sourceEncoding));
        const int target = siconv_encoding(static_cast<int>(m_targetEncoding));
        if ((SQL_C_WCHAR == in_cType) && !Support::EncodingInfo::IsCopyCompatible(m_sourceEncoding, m_targetEncoding) &&
            Support::Platform::GetStreamConverterFactory().GetUseSiconv() && (nullptr != siconv_proc(source, target)))
        {
            // Convert reads m_wholeSource >= 0 as leave to use the single pass, so it is set only
            // once a transcoder is known to exist for the pair.
            m_wholeSource = source;
            m_wholeTarget = target;
            // The single pass writes its own terminator and needs the width: 2 bytes for UTF-16, 4
            // for UTF-32.
            m_nulWidth = Support::EncodingInfo::GetNumBytesInCodeUnit(m_targetEncoding);
        }
    }

    OutputDataWStreamStrategy::~OutputDataWStreamStrategy() = default;

    // Convert looks at the converter's pending input before it reads, so input left from one value
    // would otherwise come out in the next.
    void OutputDataWStreamStrategy::Reset()
    {
        m_streamConverter->Reset();
    }

    Support::SqlData* OutputDataWStreamStrategy::ReadNextChunk(
        std::int64_t in_maxSize,
        SQLLEN* out_indicator,
        Outcome& out_outcome)
    {
        // m_sourceOffset is not moved here: HandleNullChunk needs the old offset to tell a NULL
        // value from a NULL in mid-value, and the caller moves it once the chunk is taken.
        Support::SqlData* const chunk = m_adaptor->GetData(m_sourceOffset, static_cast<std::uint32_t>(in_maxSize));
        if (HandleNullChunk(*chunk, out_indicator, out_outcome))
        {
            return nullptr;
        }
        // Such a chunk would let the loop in Convert turn for ever without getting any further.
        if ((0 == chunk->GetLength()) && m_adaptor->DataRemaining())
        {
            ThrowInvalidSourceData("DSII returned no data, and claimed there was more.");
        }
        return chunk;
    }

    // The offset moves by the whole chunk at once, even if the converter later stops part way
    // through it; the converter itself keeps track of the unread part.
    void OutputDataWStreamStrategy::FeedChunk(const Support::SqlData& in_chunk)
    {
        m_streamConverter->SetSourceBuffer(in_chunk.GetBuffer(), static_cast<std::int32_t>(in_chunk.GetLength()));
        m_sourceOffset += static_cast<std::int64_t>(in_chunk.GetLength());
    }

    bool OutputDataWStreamStrategy::FeedNextChunk(
        std::int64_t in_maxSize,
        SQLLEN* out_indicator,
        Outcome& out_outcome)
    {
        const Support::SqlData* const chunk = ReadNextChunk(in_maxSize, out_indicator, out_outcome);
        // The value is NULL: out_outcome is already set, and the caller returns it without feeding
        // anything.
        if (nullptr == chunk)
        {
            return false;
        }
        FeedChunk(*chunk);
        return true;
    }

    bool OutputDataWStreamStrategy::WriteWholeValue(std::string_view in_bytes, SQLLEN* out_lengthOrIndicator)
    {
        unsigned char* const target = GetTargetAddress();
        // Only what the stream road would take in one chunk, as Convert decides.
        if (!CanWriteWholeValue() || (nullptr == target) || (in_bytes.size() > static_cast<std::size_t>(std::max(m_chunkSize, 0))))
        {
            return false;
        }
        const std::int64_t buffer = GetTargetBufferLength();
        // ConvertWhole clears m_dataRemaining on success. These bytes did not come through the
        // adaptor, so the flag is put back; on failure it was not touched.
        const bool dataRemaining = m_dataRemaining;
        if (!ConvertWhole(in_bytes.data(), in_bytes.size(), target, buffer, out_lengthOrIndicator))
        {
            return false;
        }
        m_dataRemaining = dataRemaining;
        return true;
    }

    bool OutputDataWStreamStrategy::ConvertWhole(
        const void* in_bytes,
        std::size_t in_length,
        unsigned char* in_target,
        std::int64_t in_buffer,
        SQLLEN* out_octetLength)
    {
        const std::size_t length = in_length;
        // The upper bound has to fit, not the actual output. With a bound of 20 and a 2-byte
        // terminator a buffer of 22 is accepted and one of 21 refused, even if the text would turn
        // out shorter. A negative bound also means refusal.
        const int bound = siconv_max_output(m_wholeSource, m_wholeTarget, length);
        if ((bound < 0) || ((static_cast<std::int64_t>(bound) + m_nulWidth) > in_buffer))
        {
            return false;
        }
        std::size_t produced = 0;
        // UTF-8 that is all ASCII widens byte by byte into UTF-16; anything else (and a value
        // that turns out not to be ASCII part way) goes through the transcoder from its start.
        const bool isWidened = (SICONV_UTF8 == m_wholeSource) && (SICONV_UTF16LE == m_wholeTarget) &&
                               (static_cast<std::size_t>(bound) >= 2 * length) &&
                               (Support::AsciiWidening::WidenAsciiPrefix(static_cast<const unsigned char*>(in_bytes), length,
                                                                         in_target) == length);
        // The widened prefix must cover the whole value: for "abc" it is 3 bytes and produces 6.
        // The test of bound against 2 * length comes first because WidenAsciiPrefix is given no
        // target size.
        if (isWidened)
        {
            produced = 2 * length;
        }
        else
        {
            std::size_t consumed = 0;
            const int status = siconv_convert(
                m_wholeSource, m_wholeTarget, in_bytes, length, in_target, static_cast<std::size_t>(bound),
                SICONV_STRICT_UTF8 | SICONV_FINAL, consumed, produced);
            // The target may hold partial output by now, but the offset, the flag and the
            // converted length are unchanged, so the caller can convert the value again from the
            // start of the buffer.
            if ((SICONV_DONE != status) || (consumed != length))
            {
                return false;
            }
        }
        // Fits, since produced is at most bound, and bound plus m_nulWidth was checked against
        // in_buffer.
        std::memset(in_target + produced, 0, static_cast<std::size_t>(m_nulWidth));
        m_dataRemaining = false;
        m_target->SetConvertedLength(static_cast<std::int64_t>(produced));
        if (nullptr != out_octetLength)
        {
            *out_octetLength = static_cast<SQLLEN>(produced);
        }
        return true;
    }

    OutputDataStrategy::Outcome OutputDataWStreamStrategy::Convert(SQLLEN* out_octetLength, SQLLEN* out_indicator)
    {
        unsigned char* const target = GetTargetAddress();
        const std::int64_t buffer = (nullptr == target) ? 0 : GetTargetBufferLength();
        // The converter counts in 32 bits: a larger buffer is used up to that size.
        m_streamConverter->SetTargetBuffer(
            target, static_cast<std::int32_t>(std::min<std::int64_t>(buffer, std::numeric_limits<std::int32_t>::max())));
        // Comes before any read, so that HandleNullChunk can still replace the 0 with
        // SQL_NULL_DATA.
        if (nullptr != out_indicator)
        {
            *out_indicator = 0;
        }
        bool finishing = false;
        if ((m_wholeSource >= 0) && (0 == m_sourceOffset) && (nullptr != target) && m_adaptor->DataRemaining() &&
            !m_streamConverter->HasDataToConvert())
        {
            // The first piece: a value that comes whole and fits goes in one pass.
            Outcome outcome = OUTPUT_COMPLETE;
            const Support::SqlData* const chunk = ReadNextChunk(m_chunkSize, out_indicator, outcome);
            if (nullptr == chunk)
            {
                return outcome;
            }
            // The check for more data comes first because ConvertWhole passes SICONV_FINAL: a
            // character cut at the end of a chunk would count as an error rather than wait for its
            // other half.
            if (!m_adaptor->DataRemaining() && ConvertWhole(chunk->GetBuffer(), chunk->GetLength(), target, buffer, out_octetLength))
            {
                m_sourceOffset += static_cast<std::int64_t>(chunk->GetLength());
                return OUTPUT_COMPLETE;
            }
            // The chunk already read goes to the stream converter, so a failed single pass costs
            // no second read.
            FeedChunk(*chunk);
        }
        // Each turn converts pending input, fetches a chunk, or switches to finishing when both
        // the adaptor and the converter have run out.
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
                    // CalculateLengthToEnd may leave the converter pointing at its scratch buffer.
                    // That is harmless to later pieces, because Convert sets the target buffer
                    // anew at its start.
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
            // An empty value also comes this way: with no input at all, Convert(true) still runs
            // and completes it.
            finishing = true;
        }
    }

    std::int64_t OutputDataWStreamStrategy::CalculateLengthToEnd(std::int64_t in_written)
    {
        // Nothing is read or converted in this case, so later calls can go on delivering the
        // value.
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
        // Look-ahead bytes are counted apart from m_sourceOffset, which moves only at the end;
        // that is why each request below adds the two.
        std::int64_t read = 0;
        // The converter counts what goes into one buffer until the buffer is complete: a new
        // scratch buffer only once the last one was counted.
        bool newScratch = true;
        // A negative result keeps the scratch buffer in use, and the later count covers all of it.
        // If one chunk puts 3000 bytes there and the next brings it to 8000, 8000 is added once; a
        // fresh buffer in between would lose the 3000.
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
            // Tested after the end of the value, so a value that ends exactly at the allowance
            // still gets a total.
            if (read >= allowance)
            {
                // The value goes on beyond what may be read ahead.
                return SQL_NO_TOTAL;
            }
            // With a chunk size of 4096 and 1000 bytes of allowance left, this asks for 1000.
            const std::int64_t ask = std::min<std::int64_t>(m_chunkSize, allowance - read);
            Support::SqlData* const chunk = m_adaptor->GetData(m_sourceOffset + read, static_cast<std::uint32_t>(ask));
            // Part of the value has already gone to the application, so a NULL here cannot mean a
            // NULL value.
            if (chunk->IsNull())
            {
                ThrowInvalidSourceData("DSII returned NULL data _after_ initial retrieval.");
            }
            read += static_cast<std::int64_t>(chunk->GetLength());
            m_streamConverter->SetSourceBuffer(chunk->GetBuffer(), static_cast<std::int32_t>(chunk->GetLength()));
            // Gives up only the total here, where ReadNextChunk would throw, so the piece already
            // written is still returned.
            if ((0 == chunk->GetLength()) && m_adaptor->DataRemaining())
            {
                return SQL_NO_TOTAL;
            }
        }
        // The end of the value: whatever the converter still holds.
        do
        {
            // Runs at least once, even with no pending input. A negative result asks for another
            // chunk, and as there is none, the total stays unknown.
            const std::int32_t written = convert(true);
            if ((0 > written) || __builtin_add_overflow(total, static_cast<std::int64_t>(written), &total))
            {
                return SQL_NO_TOTAL;
            }
        } while (m_streamConverter->HasDataToConvert());
        // The bytes read ahead are used up: a later read starts after them.
        m_sourceOffset += read;
        return total;
    }
}
