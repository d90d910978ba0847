#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"

namespace Kelvo::Support
{
    /// The buffer bookkeeping and the Convert protocol shared by the stream converters.
    /// Subclasses convert from the current source position into the current output buffer
    /// (DoConvert, or DoConvertWithNul when every output buffer ends with a NUL code unit)
    /// and keep the flags up to date:
    /// - m_finishedSource: every byte of the current chunk has been taken;
    /// - m_finishedTarget: the current output buffer is complete;
    /// - m_pendingOutput: output for the next buffer is held back.
    class AbstractWideStreamConverter : public IWideStreamConverter
    {
    public:
        ~AbstractWideStreamConverter() override = default;

        void SetSourceBuffer(const void* in_buffer, std::int32_t in_length) override;

        void SetTargetBuffer(void* in_buffer, std::int32_t in_length) override;

        bool HasEncodings(EncodingType in_source, EncodingType in_target) const override;

        std::int32_t Convert(bool in_isLastChunk) override;

        bool HasDataToConvert() const override;

        void Reset() override;

        bool HasPendingSource() const override;

    protected:
        AbstractWideStreamConverter(EncodingType in_sourceEnc, EncodingType in_targetEnc, bool in_nulTerminate);

        virtual void DoConvert() = 0;

        virtual void DoConvertWithNul() = 0;

        const unsigned char* GetSourceEnd() const
        {
            return m_sourceStart + m_sourceLength;
        }

        unsigned char* GetTargetEnd() const
        {
            return m_targetStart + m_targetLength;
        }

        /// Bytes written at m_targetPtr are counted into this buffer.
        void AdvanceTarget(std::int32_t in_count)
        {
            m_targetPtr += in_count;
            m_bytesWritten += in_count;
        }

        /// Writes one NUL code unit of the target encoding at m_targetPtr (not counted).
        void WriteNul();

        /// Where the text of a buffer that ends with a NUL stops: room for the NUL is left
        /// and, in a UTF-16 target, the text ends on a whole code unit (an odd buffer's last
        /// byte stays unused).
        unsigned char* GetNulTextEnd() const;

        /// A UTF-16 target with a NUL: a buffer is filled to its last whole code unit, so a
        /// surrogate pair that does not fit is split, its low half going first into the next
        /// buffer. An application that reads a piece of (buffer - NUL) bytes, as it must when
        /// the total length is not known, then loses and invents nothing.
        bool SplitsSurrogatePairs() const
        {
            return m_nulTerminate && (2 == m_targetCodeUnitWidth);
        }

        const EncodingType m_sourceEnc;
        const EncodingType m_targetEnc;
        const bool m_nulTerminate;

        bool m_finishedSource = true;
        bool m_finishedTarget = false;
        bool m_pendingOutput = false;
        bool m_isLastChunk = false;

        const unsigned char* m_sourceStart = nullptr;
        const unsigned char* m_sourcePtr = nullptr;
        std::int32_t m_sourceLength = 0;

        unsigned char* m_targetStart = nullptr;
        unsigned char* m_targetPtr = nullptr;
        std::int32_t m_targetLength = 0;
        std::int32_t m_bytesWritten = 0;

        const std::int32_t m_targetCodeUnitWidth;
        const std::int32_t m_maxBytesInTargetCodePoint;

    private:
        /// Checks a buffer and stores its start and length in bytes (in_length, or the
        /// measured text for KELVO_NTS).
        static void SetBuffer(
            const void* in_buffer,
            std::int32_t in_length,
            EncodingType in_encoding,
            const unsigned char*& out_start,
            std::int32_t& out_length);
    };
}
