#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/BaseConvertingDataSource.h"
#include "Support/TypedDataWrapper/DataRequest.h"

namespace Kelvo::Support
{
    class IWideStreamConverter;

    /// Serves character data re-encoded on the fly: the upstream's value is read in pieces of
    /// 64 KiB and streamed through an encoding converter straight into the caller's holder,
    /// so a long value is never held twice in full. A character or surrogate pair split
    /// between two upstream pieces comes out whole.
    ///
    /// Requests normally continue where the previous one ended; a request further on skips
    /// ahead through a scratch window, and one behind the current position (or a new row of
    /// the upstream) restarts the conversion. A maximum size of -1 reads the whole rest of the
    /// value; otherwise the answer is the piece's length once the value has ended, else
    /// SQL_NO_TOTAL.
    class EncodingConvertingDataSource : public BaseConvertingDataSource
    {
    public:
        /// Bytes asked of the upstream per piece, and the largest skip step.
        static constexpr std::int64_t SOURCE_PIECE_SIZE = 65536;

        /// Converts from the source metadata's encoding to the target metadata's. Everything
        /// passed in is borrowed.
        EncodingConvertingDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory);

        ~EncodingConvertingDataSource() override;

        std::int64_t RetrieveData(DataRequest& io_dataRequest) override;

    private:
        enum class Outcome
        {
            BYTES,
            NULL_VALUE,
            DEFAULT_VALUE
        };

        /// Starts the value again from its first byte.
        void Restart();

        /// Gives the converter the next upstream piece, or notes a NULL or default value.
        void FetchFromSource();

        /// Converts into the window until it is complete or the value has ended; the number
        /// of bytes written.
        std::int32_t FillWindow(unsigned char* io_window, std::int32_t in_size, Outcome& out_outcome);

        /// Converts (and drops) the bytes up to the offset.
        void SkipToRequestedOffset(std::uint64_t in_offset);

        /// The whole rest of the value into the holder (a maximum size of -1).
        std::int64_t RetrieveRest(SqlData& io_holder, DataRequest& io_dataRequest);

        std::unique_ptr<IWideStreamConverter> m_streamConverter;
        /// The window of the skips over bytes before a requested offset.
        std::vector<unsigned char> m_tempBuffer;
        DataRequest m_dataRequest;
        std::uint64_t m_bytesReturnedInCurrentConversion = 0;
        bool m_sourceHasMoreData = true;
        bool m_converterHasInput = false;
        bool m_lastChunkGiven = false;
        bool m_valueEnded = false;
        bool m_isNull = false;
        bool m_isDefault = false;
    };
}
