#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/MultiPartConvertingDataSource.h"

namespace Kelvo::Support
{
    /// Serves binary data as hexadecimal text in a character or wide-character encoding: each
    /// source byte becomes two hexits of h/2 bytes each, so target offsets must be multiples
    /// of h (assertion failure otherwise) and a piece of M target bytes reads M / h source
    /// bytes.
    class BinaryToHexDataSource : public MultiPartConvertingDataSource
    {
    public:
        /// The source must be binary, the target character or wide character.
        BinaryToHexDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory,
            SqlConverterFactory& in_converterFactory,
            IWarningListener* in_warningListener);

        ~BinaryToHexDataSource() override;

        /// The target bytes of one source byte.
        std::int64_t GetHexBytesPerSourceByte() const
        {
            return m_hexBytesPerSourceByte;
        }

    protected:
        std::int64_t SourceOffsetFor(std::int64_t in_targetOffset) const override;
        std::int64_t SourceMaxFor(std::int64_t in_targetMax) const override;
        std::int64_t TargetBytesFor(std::int64_t in_sourceBytes) const override;
        std::int64_t TargetUnit() const override;

    private:
        std::int64_t m_hexBytesPerSourceByte;
    };
}
