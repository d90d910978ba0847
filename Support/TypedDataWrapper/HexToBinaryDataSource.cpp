#include "Support/TypedDataWrapper/HexToBinaryDataSource.h"

#include <algorithm>
#include <limits>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    namespace
    {
        SqlTypeMetadata* CheckedHexToBinarySource(SqlTypeMetadata* in_sourceMetadata, SqlTypeMetadata* in_targetMetadata)
        {
            KELVO_ASSERT(in_sourceMetadata && in_targetMetadata);
            KELVO_ASSERT_MSG(in_sourceMetadata->IsAnyCharacterType(), "%s", "in_sourceMetadata.IsAnyCharacterType()");
            KELVO_ASSERT_MSG(in_targetMetadata->IsBinaryType(), "%s", "in_targetMetadata.IsBinaryType()");
            KELVO_ASSERT_MSG(
                TDW_BUFFER_OWNED == in_targetMetadata->GetBufferOwnership(),
                "%s",
                "TDW_BUFFER_OWNED == in_targetMetadata.GetBufferOwnership()");
            return in_sourceMetadata;
        }
    }

    HexToBinaryDataSource::HexToBinaryDataSource(
        IDataSource* in_upstream,
        const std::int64_t* in_rowCounter,
        SqlTypeMetadata* in_sourceMetadata,
        SqlTypeMetadata* in_targetMetadata,
        SqlDataFactory* in_sqlDataFactory,
        SqlConverterFactory& in_converterFactory,
        IWarningListener* in_warningListener) :
        MultiPartConvertingDataSource(
            in_upstream,
            in_rowCounter,
            CheckedHexToBinarySource(in_sourceMetadata, in_targetMetadata),
            in_targetMetadata,
            in_sqlDataFactory,
            in_converterFactory,
            in_warningListener),
        m_hexBytesPerTargetByte(2 * EncodingInfo::GetNumBytesInCodeUnit(in_sourceMetadata->GetEncoding()))
    {
        static_assert(0 == (VALIDATION_CHUNK_SIZE % 8), "chunks hold whole target bytes for every code-unit size");
        KELVO_ASSERT((VALIDATION_CHUNK_SIZE % m_hexBytesPerTargetByte) == 0);
        m_validationTarget = in_sqlDataFactory->CreateNewSqlData(in_targetMetadata);
        KELVO_ASSERT(m_validationTarget);
        m_validationRequest.SetSqlData(m_sourceSqlData.get());
    }

    HexToBinaryDataSource::~HexToBinaryDataSource() = default;

    std::int64_t HexToBinaryDataSource::SourceOffsetFor(std::int64_t in_targetOffset) const
    {
        KELVO_ASSERT(in_targetOffset <= std::numeric_limits<std::int64_t>::max() / m_hexBytesPerTargetByte);
        return in_targetOffset * m_hexBytesPerTargetByte;
    }

    std::int64_t HexToBinaryDataSource::SourceMaxFor(std::int64_t in_targetMax) const
    {
        if ((in_targetMax < 0) || (in_targetMax > std::numeric_limits<std::int64_t>::max() / m_hexBytesPerTargetByte))
        {
            return -1;
        }
        return in_targetMax * m_hexBytesPerTargetByte;
    }

    std::int64_t HexToBinaryDataSource::TargetBytesFor(std::int64_t in_sourceBytes) const
    {
        return in_sourceBytes / m_hexBytesPerTargetByte;
    }

    void HexToBinaryDataSource::OnNewValue()
    {
        m_sourceBytesValidated = 0;
    }

    void HexToBinaryDataSource::BeforeFetch(std::int64_t in_sourceOffset)
    {
        while (m_sourceBytesValidated < in_sourceOffset)
        {
            const std::int64_t chunk = std::min(VALIDATION_CHUNK_SIZE, in_sourceOffset - m_sourceBytesValidated);
            m_validationRequest.SetOffset(m_sourceBytesValidated);
            m_validationRequest.SetMaxSize(chunk);
            const std::int64_t answer = FetchInto(m_validationRequest);
            if (m_validationRequest.IsDefault() || m_sourceSqlData->IsNull())
            {
                // Only the start of a value can turn out NULL or default; the real fetch
                // reports it.
                KELVO_ASSERT(!m_sourceBytesValidated);
                return;
            }
            const std::int64_t received = m_sourceSqlData->GetLength();
            if (0 == received)
            {
                // The value ends before the offset: the real fetch finds nothing there.
                const bool sourceHasMoreData = (answer < 0) || (answer > received);
                KELVO_ASSERT(!sourceHasMoreData);
                return;
            }
            m_validationTarget->SetNull(false);
            ConvertSourceInto(*m_validationTarget);
            m_sourceBytesValidated += received;
        }
    }

    void HexToBinaryDataSource::AfterConvert()
    {
        m_sourceBytesValidated = std::max(m_sourceBytesValidated, GetPieceOffset() + GetPieceBytes());
    }
}
