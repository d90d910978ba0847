#pragma once

#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/BaseConvertingDataSource.h"
#include "Support/TypedDataWrapper/DataRequest.h"

namespace Kelvo::Support
{
    /// Serves a converted value piece by piece where each target piece comes from a source
    /// piece at a fixed ratio: a plain copy of binary data, and (subclasses) binary data as
    /// hexadecimal text and back. Each request fetches the matching source piece (or reuses
    /// the piece already fetched when it covers the request) and converts it into the
    /// request's holder.
    ///
    /// A maximum size of -1 means the whole rest of the value; the answer is the number of
    /// target bytes from the request's offset, or SQL_NO_TOTAL when the upstream does not know
    /// its size. A target piece never exceeds the maximum size asked for.
    class MultiPartConvertingDataSource : public BaseConvertingDataSource
    {
    public:
        /// The converter is made at once (an unsupported pair raises
        /// InvalidTypeConversionException). Everything passed in is borrowed.
        MultiPartConvertingDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory,
            SqlConverterFactory& in_converterFactory,
            IWarningListener* in_warningListener);

        ~MultiPartConvertingDataSource() override;

        std::int64_t RetrieveData(DataRequest& io_dataRequest) override;

    protected:
        /// The source offset of a target offset.
        virtual std::int64_t SourceOffsetFor(std::int64_t in_targetOffset) const;

        /// The source maximum of a target maximum (-1 stays -1).
        virtual std::int64_t SourceMaxFor(std::int64_t in_targetMax) const;

        /// The number of target bytes that many source bytes become; SQL_NO_TOTAL when it
        /// does not fit 64 bits.
        virtual std::int64_t TargetBytesFor(std::int64_t in_sourceBytes) const;

        /// The target bytes that make one whole unit (a target piece is cut to a multiple).
        virtual std::int64_t TargetUnit() const;

        /// A new value starts.
        virtual void OnNewValue();

        /// Called before the source piece at the offset is fetched.
        virtual void BeforeFetch(std::int64_t in_sourceOffset);

        /// Called after the fetched piece was converted.
        virtual void AfterConvert();

        /// The upstream with the source holder, for subclasses that read ahead.
        std::int64_t FetchInto(DataRequest& io_sourceRequest);

        /// Converts the source holder into the target with the source's converter.
        void ConvertSourceInto(SqlData& io_target);

        std::int64_t GetPieceOffset() const
        {
            return m_pieceOffset;
        }

        std::int64_t GetPieceBytes() const
        {
            return m_pieceBytes;
        }

        IWarningListener* m_warningListener;

    private:
        /// The fetched piece serves the request without a new fetch.
        bool PieceCovers(const DataRequest& in_request) const;

        void FetchSourcePiece(const DataRequest& in_request);

        std::unique_ptr<ISqlToSqlConverter> m_converter;
        DataRequest m_dataRequest;
        std::int64_t m_remainingSourceData = 0;
        std::int64_t m_pieceOffset = 0;
        std::int64_t m_pieceBytes = 0;
        bool m_hasPiece = false;
        bool m_sourceIsDefault = false;
    };
}
