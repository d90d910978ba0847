/*
 * Reads a source value whole, then answers repeated requests for it by converting it again and
 * returning the part asked for. The base class tells whether a new value is due; until then the
 * source holder and the remembered default flag stand in for the upstream. Conversion writes
 * straight into the caller's holder, so the order is fixed: read, convert, check for null, then
 * cut the window in place.
 */
#include "Support/TypedDataWrapper/SingleShotConvertingDataSource.h"

#include <cstring>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    SingleShotConvertingDataSource::SingleShotConvertingDataSource(
        IDataSource* in_upstream,
        const std::int64_t* in_rowCounter,
        SqlTypeMetadata* in_sourceMetadata,
        SqlTypeMetadata* in_targetMetadata,
        SqlDataFactory* in_sqlDataFactory,
        SqlConverterFactory& in_converterFactory,
        IWarningListener* in_warningListener) :
        SingleShotConvertingDataSource(
            in_upstream, in_rowCounter, in_sourceMetadata, in_targetMetadata, in_sqlDataFactory, nullptr, in_warningListener)
    {
        // The delegated constructor has already run with a null converter, so the base and its
        // source holder exist before the converter is made.
        m_converter = CreateConverter(in_converterFactory, in_targetMetadata, in_sqlDataFactory, in_warningListener);
    }

    SingleShotConvertingDataSource::SingleShotConvertingDataSource(
        IDataSource* in_upstream,
        const std::int64_t* in_rowCounter,
        SqlTypeMetadata* in_sourceMetadata,
        SqlTypeMetadata* in_targetMetadata,
        SqlDataFactory* in_sqlDataFactory,
        std::unique_ptr<ISqlToSqlConverter> in_converter,
        IWarningListener* in_warningListener) :
        BaseConvertingDataSource(in_upstream, in_rowCounter, in_sourceMetadata, in_sqlDataFactory),
        m_warningListener(in_warningListener),
        m_converter(std::move(in_converter)),
        m_isPartial(in_targetMetadata->IsCharacterOrBinaryType())
    {
        m_dataRequest.SetSqlData(m_sourceSqlData.get());
    }

    SingleShotConvertingDataSource::~SingleShotConvertingDataSource() = default;

    std::int64_t SingleShotConvertingDataSource::RetrieveData(DataRequest& io_dataRequest)
    {
        SqlData* target = io_dataRequest.GetSqlData();
        KELVO_ASSERT(io_dataRequest.GetSqlData());

        if (IsNewValue())
        {
            m_dataRequest.SetOffset(0);
            m_dataRequest.SetMaxSize(-1);
            m_dataRequest.SetDefault(false);
            m_sourceSqlData->SetNull(false);
            m_upstream->RetrieveData(m_dataRequest);
            m_sourceIsDefault = m_dataRequest.IsDefault();
            // Recorded only after the read returns: if the upstream throws, the row is not marked
            // as read.
            RememberRow();
        }
        if (m_sourceIsDefault)
        {
            io_dataRequest.SetDefault(true);
            return 0;
        }

        target->SetNull(false);
        // Repeated for each request, even within one row, because cutting a window overwrites the
        // start of the converted bytes; only the source value is kept.
        ConvertInto(*m_converter, *target, m_warningListener);
        if (target->IsNull())
        {
            return 0;
        }
        if (!m_isPartial)
        {
            return target->GetLength();
        }

        const std::int64_t length = target->GetLength();
        const std::int64_t offset = io_dataRequest.GetOffset();
        const std::int64_t maxSize = io_dataRequest.GetMaxSize();
        KELVO_ASSERT(offset >= 0);
        KELVO_ASSERT(maxSize >= -1);
        // Also taken by an empty value at offset 0. The answer is an empty, non-null piece.
        if (offset >= length)
        {
            target->SetNull(false);
            target->SetLength(0);
            return 0;
        }
        const std::int64_t remaining = length - offset;
        // With 10 converted bytes, offset 4 and a maximum of 3, remaining is 6 and piece is 3:
        // bytes 4 to 6 move to the front, the holder's length becomes 3 and the answer is 6. A
        // maximum of 0 gives an empty piece but still reports 6.
        const std::int64_t piece = ((-1 == maxSize) || (maxSize > remaining)) ? remaining : maxSize;
        unsigned char* buffer = static_cast<unsigned char*>(target->GetBuffer());
        if (0 != offset)
        {
            // The ranges can overlap (offset 4 and piece 6 move bytes 4 to 9 onto 0 to 5), which
            // memcpy does not allow.
            std::memmove(buffer, buffer + offset, static_cast<std::size_t>(piece));
        }
        target->SetLength(static_cast<std::uint32_t>(piece));
        return remaining;
    }
}
