#pragma once

#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/MultiPartConvertingDataSource.h"

namespace Kelvo::Support
{
    /// Serves hexadecimal text in a character or wide-character encoding as binary data:
    /// each target byte comes from two hexits of h/2 bytes each. Before a piece further into
    /// the value is fetched, every source byte in front of it is converted once, in chunks
    /// of 32 MiB, so that invalid text is reported even when the caller skips it.
    class HexToBinaryDataSource : public MultiPartConvertingDataSource
    {
    public:
        /// Source characters per chunk of the read-ahead check.
        static constexpr std::int64_t VALIDATION_CHUNK_SIZE = 33554432;

        /// The source must be character or wide character, the target binary with an owned
        /// buffer.
        HexToBinaryDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory,
            SqlConverterFactory& in_converterFactory,
            IWarningListener* in_warningListener);

        ~HexToBinaryDataSource() override;

        /// The source bytes of one target byte.
        std::int64_t GetHexBytesPerTargetByte() const
        {
            return m_hexBytesPerTargetByte;
        }

    protected:
        std::int64_t SourceOffsetFor(std::int64_t in_targetOffset) const override;
        std::int64_t SourceMaxFor(std::int64_t in_targetMax) const override;
        std::int64_t TargetBytesFor(std::int64_t in_sourceBytes) const override;
        void OnNewValue() override;
        void BeforeFetch(std::int64_t in_sourceOffset) override;
        void AfterConvert() override;

    private:
        std::int64_t m_hexBytesPerTargetByte;
        std::int64_t m_sourceBytesValidated = 0;
        std::unique_ptr<SqlData> m_validationTarget;
        DataRequest m_validationRequest;
    };
}
