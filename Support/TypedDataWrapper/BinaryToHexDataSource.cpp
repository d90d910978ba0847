/*
 * Supplies the arithmetic that lets the multi-part base class serve binary data as hexadecimal
 * text. Offsets and maximum sizes given in target bytes are divided by the target size of one
 * source byte, and source byte counts are multiplied by it. That factor is fixed at construction
 * from the target encoding: 2-byte code units give 4, 1-byte units give 2.
 */
#include "Support/TypedDataWrapper/BinaryToHexDataSource.h"

#include <limits>

#include <sqlext.h>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    namespace
    {
        // Called within the base class's argument list, so both types are checked before the base
        // constructor runs and before the target's encoding is read for the factor.
        SqlTypeMetadata* CheckedBinaryToHexSource(SqlTypeMetadata* in_sourceMetadata, SqlTypeMetadata* in_targetMetadata)
        {
            KELVO_ASSERT(in_sourceMetadata && in_targetMetadata);
            KELVO_ASSERT_MSG(in_sourceMetadata->IsBinaryType(), "%s", "in_sourceMetadata.IsBinaryType()");
            KELVO_ASSERT_MSG(in_targetMetadata->IsAnyCharacterType(), "%s", "in_targetMetadata.IsAnyCharacterType()");
            return in_sourceMetadata;
        }
    }

    BinaryToHexDataSource::BinaryToHexDataSource(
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
            CheckedBinaryToHexSource(in_sourceMetadata, in_targetMetadata),
            in_targetMetadata,
            in_sqlDataFactory,
            in_converterFactory,
            in_warningListener),
        m_hexBytesPerSourceByte(2 * EncodingInfo::GetNumBytesInCodeUnit(in_targetMetadata->GetEncoding()))
    {
    }

    BinaryToHexDataSource::~BinaryToHexDataSource() = default;

    std::int64_t BinaryToHexDataSource::SourceOffsetFor(std::int64_t in_targetOffset) const
    {
        // An offset inside a hexit pair has no source byte of its own. With a factor of 4, offset
        // 12 is source byte 3, while offset 6 fails here.
        KELVO_ASSERT_MSG(
            0 == (in_targetOffset % m_hexBytesPerSourceByte),
            "Fetch offset (= %zd) not a multiple of the size of two hexits in the target encoding (= %zu bytes)!",
            static_cast<std::ptrdiff_t>(in_targetOffset),
            static_cast<std::size_t>(m_hexBytesPerSourceByte));
        return in_targetOffset / m_hexBytesPerSourceByte;
    }

    std::int64_t BinaryToHexDataSource::SourceMaxFor(std::int64_t in_targetMax) const
    {
        // -1 asks for everything: it must not become a source maximum of 0.
        if (-1 == in_targetMax)
        {
            return -1;
        }
        KELVO_ASSERT(in_targetMax >= 0);
        // Rounds down, so a piece never exceeds the caller's space: with a factor of 4, a maximum
        // of 10 reads 2 source bytes, which fill 8. A maximum below the factor gives 0.
        return in_targetMax / m_hexBytesPerSourceByte;
    }

    std::int64_t BinaryToHexDataSource::TargetBytesFor(std::int64_t in_sourceBytes) const
    {
        // Dividing the limit instead of multiplying the count finds the overflow before it can
        // happen; such a total is reported as unknown.
        if (in_sourceBytes > std::numeric_limits<std::int64_t>::max() / m_hexBytesPerSourceByte)
        {
            return SQL_NO_TOTAL;
        }
        return in_sourceBytes * m_hexBytesPerSourceByte;
    }

    std::int64_t BinaryToHexDataSource::TargetUnit() const
    {
        return m_hexBytesPerSourceByte;
    }
}
