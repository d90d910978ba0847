#include "Support/TypedDataWrapper/EncodingConvertingDataSource.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include <sqlext.h>

#include "Support/Assertions.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStreamConverterFactory.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        [[noreturn]] void ThrowSkipError(const std::string& in_text)
        {
            KELVO_THROW(std::runtime_error("EncodingConvertingDataSource::SkipToRequestedOffset(): " + in_text));
        }

        /// The largest value a holder can take in one piece.
        constexpr std::uint64_t MAX_HOLDER_LENGTH = std::numeric_limits<std::uint32_t>::max();
    }

    EncodingConvertingDataSource::EncodingConvertingDataSource(
        IDataSource* in_upstream,
        const std::int64_t* in_rowCounter,
        SqlTypeMetadata* in_sourceMetadata,
        SqlTypeMetadata* in_targetMetadata,
        SqlDataFactory* in_sqlDataFactory) :
        BaseConvertingDataSource(in_upstream, in_rowCounter, in_sourceMetadata, in_sqlDataFactory)
    {
        KELVO_ASSERT(in_targetMetadata);
        m_streamConverter = Platform::GetStreamConverterFactory().CreateStreamConverter(
            in_sourceMetadata->GetEncoding(), in_targetMetadata->GetEncoding(), false);
        KELVO_ASSERT(m_streamConverter);
        m_dataRequest.SetSqlData(m_sourceSqlData.get());
        m_dataRequest.SetMaxSize(SOURCE_PIECE_SIZE);
    }

    EncodingConvertingDataSource::~EncodingConvertingDataSource() = default;

    void EncodingConvertingDataSource::Restart()
    {
        m_dataRequest.SetOffset(0);
        m_streamConverter->Reset();
        m_bytesReturnedInCurrentConversion = 0;
        m_sourceHasMoreData = true;
        m_converterHasInput = false;
        m_lastChunkGiven = false;
        m_valueEnded = false;
        m_isNull = false;
        m_isDefault = false;
        RememberRow();
    }

    void EncodingConvertingDataSource::FetchFromSource()
    {
        KELVO_ASSERT(m_sourceHasMoreData);
        SqlData& data = *m_sourceSqlData;
        data.SetNull(false);
        m_dataRequest.SetDefault(false);
        m_dataRequest.SetMaxSize(SOURCE_PIECE_SIZE);
        const bool isFirstPiece = (0 == m_dataRequest.GetOffset());

        const std::int64_t bytesLeft = m_upstream->RetrieveData(m_dataRequest);
        KELVO_ASSERT_MSG(
            ((!m_dataRequest.IsDefault() && !data.IsNull()) || !bytesLeft) &&
                ((SQL_NO_TOTAL == bytesLeft) || (bytesLeft >= 0)),
            "%s",
            "((!m_dataRequest.IsDefault() && !data.IsNull()) || !bytesLeft) && ((SQL_NO_TOTAL == bytesLeft) || "
            "(bytesLeft >= 0))");

        if (m_dataRequest.IsDefault() || data.IsNull())
        {
            // A value cannot turn NULL or default after its first piece.
            KELVO_ASSERT(isFirstPiece && (0 == m_bytesReturnedInCurrentConversion));
            m_isDefault = m_dataRequest.IsDefault();
            m_isNull = !m_isDefault;
            m_sourceHasMoreData = false;
            m_lastChunkGiven = true;
            return;
        }

        const std::int64_t received = data.GetLength();
        KELVO_ASSERT(received <= SOURCE_PIECE_SIZE);
        // An upstream that cannot tell the rest but sends nothing has ended: asking again
        // would never finish.
        m_sourceHasMoreData = ((SQL_NO_TOTAL == bytesLeft) && (received > 0)) || (bytesLeft > received);
        m_dataRequest.SetOffset(m_dataRequest.GetOffset() + received);
        m_streamConverter->SetSourceBuffer(data.GetBuffer(), static_cast<std::int32_t>(received));
        m_lastChunkGiven = !m_sourceHasMoreData;
        m_converterHasInput = true;
    }

    std::int32_t EncodingConvertingDataSource::FillWindow(
        unsigned char* io_window,
        std::int32_t in_size,
        Outcome& out_outcome)
    {
        out_outcome = Outcome::BYTES;
        if (!m_isNull && !m_isDefault && (0 == in_size))
        {
            // Nothing to convert, but the first piece tells whether the value is NULL.
            if (!m_converterHasInput && m_sourceHasMoreData && (0 == m_dataRequest.GetOffset()))
            {
                FetchFromSource();
            }
        }
        if (m_isNull || m_isDefault)
        {
            out_outcome = m_isNull ? Outcome::NULL_VALUE : Outcome::DEFAULT_VALUE;
            return 0;
        }
        if (0 == in_size)
        {
            return 0;
        }

        m_streamConverter->SetTargetBuffer(io_window, in_size);
        for (;;)
        {
            if (!m_converterHasInput)
            {
                if (m_lastChunkGiven)
                {
                    // The last chunk has been converted in full: nothing is held back.
                    m_valueEnded = true;
                    return 0;
                }
                if (m_sourceHasMoreData)
                {
                    FetchFromSource();
                    if (m_isNull || m_isDefault)
                    {
                        out_outcome = m_isNull ? Outcome::NULL_VALUE : Outcome::DEFAULT_VALUE;
                        return 0;
                    }
                }
                else
                {
                    // The upstream ended after a piece that promised more: flush what the
                    // converter still holds for this window.
                    m_streamConverter->SetSourceBuffer(nullptr, 0);
                    m_lastChunkGiven = true;
                    m_converterHasInput = true;
                }
            }

            const std::int32_t converted = m_streamConverter->Convert(m_lastChunkGiven);
            if (converted < 0)
            {
                // More input needed: never after the last chunk.
                KELVO_ASSERT(!m_lastChunkGiven);
                m_converterHasInput = false;
                continue;
            }
            KELVO_ASSERT(converted <= in_size);
            m_converterHasInput = m_streamConverter->HasDataToConvert();
            if (!m_converterHasInput && m_lastChunkGiven)
            {
                m_valueEnded = true;
            }
            return converted;
        }
    }

    void EncodingConvertingDataSource::SkipToRequestedOffset(std::uint64_t in_offset)
    {
        if (m_bytesReturnedInCurrentConversion >= in_offset)
        {
            return;
        }
        if (m_tempBuffer.size() < static_cast<std::size_t>(SOURCE_PIECE_SIZE))
        {
            m_tempBuffer.resize(static_cast<std::size_t>(SOURCE_PIECE_SIZE));
        }
        const std::string offsetText = std::to_string(in_offset);
        while (m_bytesReturnedInCurrentConversion < in_offset)
        {
            const std::uint64_t toConvert = std::min<std::uint64_t>(
                in_offset - m_bytesReturnedInCurrentConversion, static_cast<std::uint64_t>(SOURCE_PIECE_SIZE));
            Outcome outcome = Outcome::BYTES;
            const std::int32_t converted =
                FillWindow(m_tempBuffer.data(), static_cast<std::int32_t>(toConvert), outcome);
            if (Outcome::NULL_VALUE == outcome)
            {
                ThrowSkipError("Unable to skip to offset " + offsetText + " as source value was NULL.");
            }
            if (Outcome::DEFAULT_VALUE == outcome)
            {
                ThrowSkipError("Unable to skip to offset " + offsetText + " as source value was default.");
            }
            if (0 == converted)
            {
                if (m_valueEnded)
                {
                    ThrowSkipError(
                        "Unable to skip to offset " + offsetText + " as the entire converted value was only " +
                        std::to_string(m_bytesReturnedInCurrentConversion) + " bytes long");
                }
                // The offset falls inside a character.
                ThrowSkipError(
                    "Unable to skip to offset " + offsetText + " as attempted conversion of " +
                    std::to_string(toConvert) + " bytes failed to produce any output.");
            }
            KELVO_ASSERT(static_cast<std::uint64_t>(converted) <= toConvert);
            m_bytesReturnedInCurrentConversion += static_cast<std::uint64_t>(converted);
        }
    }

    std::int64_t EncodingConvertingDataSource::RetrieveData(DataRequest& io_dataRequest)
    {
        SqlData* holder = io_dataRequest.GetSqlData();
        KELVO_ASSERT(io_dataRequest.GetSqlData());
        KELVO_ASSERT(io_dataRequest.GetOffset() >= 0);

        const std::uint64_t offset = static_cast<std::uint64_t>(io_dataRequest.GetOffset());
        if (IsNewValue() || (offset < m_bytesReturnedInCurrentConversion))
        {
            Restart();
        }
        SkipToRequestedOffset(offset);
        KELVO_ASSERT(static_cast<std::uint64_t>(io_dataRequest.GetOffset()) == m_bytesReturnedInCurrentConversion);

        const std::int64_t maxSize = io_dataRequest.GetMaxSize();
        if (-1 == maxSize)
        {
            return RetrieveRest(*holder, io_dataRequest);
        }

        KELVO_ASSERT(maxSize >= 0);
        // Longer windows are served in several pieces.
        const std::int32_t window =
            static_cast<std::int32_t>(std::min<std::int64_t>(maxSize, std::numeric_limits<std::int32_t>::max()));
        holder->SetNull(false);
        holder->SetLength(static_cast<std::uint32_t>(window));
        Outcome outcome = Outcome::BYTES;
        const std::int32_t converted =
            FillWindow(static_cast<unsigned char*>(holder->GetBuffer()), window, outcome);
        if (Outcome::NULL_VALUE == outcome)
        {
            holder->SetLength(0);
            holder->SetNull(true);
            return 0;
        }
        if (Outcome::DEFAULT_VALUE == outcome)
        {
            holder->SetLength(0);
            io_dataRequest.SetDefault(true);
            return 0;
        }
        holder->SetLength(static_cast<std::uint32_t>(converted));
        m_bytesReturnedInCurrentConversion += static_cast<std::uint64_t>(converted);
        return m_valueEnded ? converted : SQL_NO_TOTAL;
    }

    std::int64_t EncodingConvertingDataSource::RetrieveRest(SqlData& io_holder, DataRequest& io_dataRequest)
    {
        // Converted straight into the holder, which grows as the value does (keeping what it
        // holds): a long value is held once, not once in a scratch buffer and again in the
        // holder.
        std::uint64_t size = static_cast<std::uint64_t>(SOURCE_PIECE_SIZE);
        std::uint64_t produced = 0;
        io_holder.SetNull(false);
        io_holder.SetLength(static_cast<std::uint32_t>(size));
        while (!m_valueEnded)
        {
            // Room for at least one whole character of any encoding.
            if (size - produced < 16)
            {
                if (size >= MAX_HOLDER_LENGTH)
                {
                    // A holder cannot take the whole rest of this value at once.
                    io_holder.SetLength(0);
                    KELVO_THROW(SupportException(SupportError(KV_ERR_STR_RIGHT_TRUNC_ERR)));
                }
                size = std::min<std::uint64_t>(2 * size, MAX_HOLDER_LENGTH);
                io_holder.SetLength(static_cast<std::uint32_t>(size));
            }
            const std::uint64_t room =
                std::min<std::uint64_t>(size - produced, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()));
            Outcome outcome = Outcome::BYTES;
            const std::int32_t converted = FillWindow(
                static_cast<unsigned char*>(io_holder.GetBuffer()) + produced, static_cast<std::int32_t>(room), outcome);
            if (Outcome::NULL_VALUE == outcome)
            {
                io_holder.SetLength(0);
                io_holder.SetNull(true);
                return 0;
            }
            if (Outcome::DEFAULT_VALUE == outcome)
            {
                io_holder.SetLength(0);
                io_dataRequest.SetDefault(true);
                return 0;
            }
            produced += static_cast<std::uint64_t>(converted);
        }
        io_holder.SetLength(static_cast<std::uint32_t>(produced));
        m_bytesReturnedInCurrentConversion += produced;
        return static_cast<std::int64_t>(produced);
    }
}
