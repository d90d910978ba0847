#pragma once

#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/BaseConvertingDataSource.h"
#include "Support/TypedDataWrapper/DataRequest.h"

namespace Kelvo::Support
{
    /// Serves a value that is converted whole: the upstream's value is read once per row, and
    /// each request converts it into the request's holder and, for character and binary
    /// targets, cuts out the requested window of the converted bytes.
    class SingleShotConvertingDataSource : public BaseConvertingDataSource
    {
    public:
        /// The converter is made at once (an unsupported pair raises
        /// InvalidTypeConversionException). Everything passed in is borrowed.
        SingleShotConvertingDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory,
            SqlConverterFactory& in_converterFactory,
            IWarningListener* in_warningListener);

        /// The same with a converter of the caller's (owned from then on) in place of the
        /// factory's, for a pair of types that its user converts by rules of its own.
        SingleShotConvertingDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory,
            std::unique_ptr<ISqlToSqlConverter> in_converter,
            IWarningListener* in_warningListener);

        ~SingleShotConvertingDataSource() override;

        /// For character and binary targets: the bytes from the offset on (at most the
        /// maximum size, -1 for all) are moved to the start of the holder and the answer is the
        /// number of converted bytes from the offset. For other targets the whole value and
        /// its length.
        std::int64_t RetrieveData(DataRequest& io_dataRequest) override;

    private:
        IWarningListener* m_warningListener;
        std::unique_ptr<ISqlToSqlConverter> m_converter;
        DataRequest m_dataRequest;
        bool m_isPartial;
        bool m_sourceIsDefault = false;
    };
}
