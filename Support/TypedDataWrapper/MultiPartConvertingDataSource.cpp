/*
 * Serves a converted value in pieces. RetrieveData either fetches the source piece that matches
 * the request or reuses the one still in the source holder, converts it into the request's holder
 * and answers how many target bytes remain from the offset. FetchSourcePiece records where the
 * piece starts, its size and what follows it, and PieceCovers reads that state to decide on reuse.
 * The virtual size and offset hooks are one to one here, so a subclass changes the ratio without
 * touching this flow.
 */
#include "Support/TypedDataWrapper/MultiPartConvertingDataSource.h"

#include <limits>

#include <sqlext.h>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    MultiPartConvertingDataSource::MultiPartConvertingDataSource(
        IDataSource* in_upstream,
        const std::int64_t* in_rowCounter,
        SqlTypeMetadata* in_sourceMetadata,
        SqlTypeMetadata* in_targetMetadata,
        SqlDataFactory* in_sqlDataFactory,
        SqlConverterFactory& in_converterFactory,
        IWarningListener* in_warningListener) :
        BaseConvertingDataSource(in_upstream, in_rowCounter, in_sourceMetadata, in_sqlDataFactory),
        m_warningListener(in_warningListener)
    {
        m_converter = CreateConverter(in_converterFactory, in_targetMetadata, in_sqlDataFactory, in_warningListener);
        // Ties the reused request to the source holder, so each FetchSourcePiece overwrites the
        // same holder that ConvertSourceInto reads.
        m_dataRequest.SetSqlData(m_sourceSqlData.get());
    }

    MultiPartConvertingDataSource::~MultiPartConvertingDataSource() = default;

    std::int64_t MultiPartConvertingDataSource::SourceOffsetFor(std::int64_t in_targetOffset) const
    {
        return in_targetOffset;
    }

    std::int64_t MultiPartConvertingDataSource::SourceMaxFor(std::int64_t in_targetMax) const
    {
        KELVO_ASSERT(in_targetMax >= -1);
        return in_targetMax;
    }

    std::int64_t MultiPartConvertingDataSource::TargetBytesFor(std::int64_t in_sourceBytes) const
    {
        return in_sourceBytes;
    }

    std::int64_t MultiPartConvertingDataSource::TargetUnit() const
    {
        // A unit of 1 lets RetrieveData cut at the exact maximum; a unit of 2 would cut 7 bytes to
        // 6.
        return 1;
    }

    void MultiPartConvertingDataSource::OnNewValue()
    {
    }

    void MultiPartConvertingDataSource::BeforeFetch(std::int64_t)
    {
    }

    void MultiPartConvertingDataSource::AfterConvert()
    {
    }

    std::int64_t MultiPartConvertingDataSource::FetchInto(DataRequest& io_sourceRequest)
    {
        // The request and holder are reused, so marks left by an earlier default or null value
        // must go before the next fetch.
        io_sourceRequest.SetDefault(false);
        m_sourceSqlData->SetNull(false);
        return m_upstream->RetrieveData(io_sourceRequest);
    }

    void MultiPartConvertingDataSource::ConvertSourceInto(SqlData& io_target)
    {
        ConvertInto(*m_converter, io_target, m_warningListener);
    }

    bool MultiPartConvertingDataSource::PieceCovers(const DataRequest& in_request) const
    {
        // Only a piece that starts exactly at the requested offset is reused; an offset inside the
        // piece means a new fetch.
        if (!m_hasPiece || (TargetBytesFor(m_pieceOffset) != in_request.GetOffset()))
        {
            return false;
        }
        if (-1 == in_request.GetMaxSize())
        {
            // The whole rest is present only if nothing follows the piece; SQL_NO_TOTAL is not 0,
            // so an unknown size forces a fetch.
            return 0 == m_remainingSourceData;
        }
        return TargetBytesFor(m_pieceBytes) >= in_request.GetMaxSize();
    }

    void MultiPartConvertingDataSource::FetchSourcePiece(const DataRequest& in_request)
    {
        // Cleared first, so a fetch that throws leaves no piece marked as usable.
        m_hasPiece = false;
        const std::int64_t sourceOffset = SourceOffsetFor(in_request.GetOffset());
        const std::int64_t sourceMax = SourceMaxFor(in_request.GetMaxSize());
        BeforeFetch(sourceOffset);

        m_dataRequest.SetOffset(sourceOffset);
        m_dataRequest.SetMaxSize(sourceMax);
        const std::int64_t answer = FetchInto(m_dataRequest);
        RememberRow();

        m_sourceIsDefault = m_dataRequest.IsDefault();
        m_pieceOffset = sourceOffset;
        m_pieceBytes = 0;
        m_remainingSourceData = 0;
        if (m_sourceIsDefault || m_sourceSqlData->IsNull())
        {
            return;
        }
        m_pieceBytes = m_sourceSqlData->GetLength();
        if (SQL_NO_TOTAL == answer)
        {
            m_remainingSourceData = SQL_NO_TOTAL;
        }
        else
        {
            m_remainingSourceData = answer;
            KELVO_ASSERT(m_remainingSourceData >= 0);
            KELVO_ASSERT(m_remainingSourceData >= m_dataRequest.GetSqlData()->GetLength());
            // The answer counts from the offset and includes this piece: answer 100 with 40 bytes
            // fetched leaves 60.
            m_remainingSourceData -= m_pieceBytes;
        }
        m_hasPiece = true;
    }

    std::int64_t MultiPartConvertingDataSource::RetrieveData(DataRequest& io_dataRequest)
    {
        SqlData* target = io_dataRequest.GetSqlData();
        KELVO_ASSERT(io_dataRequest.GetSqlData());
        KELVO_ASSERT(io_dataRequest.GetOffset() >= 0);

        if (IsNewValue())
        {
            m_hasPiece = false;
            m_sourceIsDefault = false;
            OnNewValue();
            FetchSourcePiece(io_dataRequest);
        }
        else if (!m_sourceIsDefault && (m_sourceSqlData->IsNull() || !PieceCovers(io_dataRequest)))
        {
            // Within the same value, a null is asked for again on each request, while a default is
            // remembered and not fetched again.
            FetchSourcePiece(io_dataRequest);
        }

        if (m_sourceIsDefault)
        {
            io_dataRequest.SetDefault(true);
            return 0;
        }
        if (m_sourceSqlData->IsNull())
        {
            target->SetNull(true);
            return 0;
        }

        target->SetNull(false);
        ConvertSourceInto(*target);
        KELVO_ASSERT(!target->IsNull());
        AfterConvert();

        // Taken before the cut below, so the answer still counts the bytes cut off: 10 converted
        // bytes with a maximum of 4 answer 10 plus the rest.
        const std::int64_t pieceTargetBytes = target->GetLength();
        const std::int64_t maxSize = io_dataRequest.GetMaxSize();
        if ((maxSize >= 0) && (pieceTargetBytes > maxSize))
        {
            // A reused piece may be longer than this request: the caller never gets more
            // than it asked for, and only whole units.
            target->SetLength(static_cast<std::uint32_t>(maxSize - (maxSize % TargetUnit())));
        }

        if (SQL_NO_TOTAL == m_remainingSourceData)
        {
            return SQL_NO_TOTAL;
        }
        const std::int64_t rest = TargetBytesFor(m_remainingSourceData);
        // Compared by subtraction because the sum itself could overflow; a total beyond 64 bits is
        // answered as unknown.
        if ((SQL_NO_TOTAL == rest) || (rest > std::numeric_limits<std::int64_t>::max() - pieceTargetBytes))
        {
            return SQL_NO_TOTAL;
        }
        return pieceTargetBytes + rest;
    }
}
