#pragma once

#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class IConversionListener;
    class IWideStreamConverter;

    /// Character data into a character buffer (SQL_C_CHAR, SQL_C_WCHAR) by one of three
    /// ways chosen once from the source and target encodings: a byte copy when no
    /// re-encoding is needed, the direct transcoder of one of thirty common pairs, or a
    /// stream converter of the platform (kept between calls) for every other pair.
    ///
    /// Every way writes whole characters and a terminator of one target code unit when
    /// there is room for it, posts string right truncation when text was left out, and
    /// reports the byte length of the whole converted text (the overflow marker beyond
    /// INT32_MAX). Input a converter cannot read is replaced, never an exception.
    class SqlCharToCFunctor
    {
    public:
        enum Kind : std::int32_t
        {
            KIND_COPY = 0,
            KIND_DIRECT = 1,
            KIND_GENERAL = 2
        };

        /// The way for the pair.
        static Kind ChooseKind(EncodingType in_source, EncodingType in_target) noexcept;

        SqlCharToCFunctor(EncodingType in_source, EncodingType in_target, std::int32_t in_bufferLength);
        ~SqlCharToCFunctor();

        SqlCharToCFunctor(SqlCharToCFunctor&&) noexcept;
        SqlCharToCFunctor& operator=(SqlCharToCFunctor&&) = delete;

        Kind GetKind() const noexcept
        {
            return m_kind;
        }

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const;

    private:
        void Copy(const unsigned char* in_source, std::int32_t in_length, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;
        void Direct(const unsigned char* in_source, std::int32_t in_length, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;

        EncodingType m_source;
        EncodingType m_target;
        std::int32_t m_bufferLength;
        Kind m_kind;

        /// The general way's converter, made on first use.
        mutable std::unique_ptr<IWideStreamConverter> m_streamConverter;
    };

    /// The re-encoding through the platform's stream converters, shared with the C-to-SQL
    /// direction.
    class CharToOtherTypesConversion
    {
    public:
        /// Re-encodes the source into the target (capacity in bytes; null: nothing written)
        /// with a terminator when in_nullTerminate is set; out_written receives the bytes
        /// written (terminator excluded), out_totalLength the bytes of the whole converted
        /// text. Text left out posts string right truncation, or its error form with
        /// in_truncationIsError. io_converter is reused when it converts the pair, else
        /// replaced.
        static void ConvertEncoding(
            const void* in_source,
            std::int32_t in_sourceLength,
            EncodingType in_sourceEncoding,
            void* in_target,
            std::int32_t in_capacity,
            EncodingType in_targetEncoding,
            std::int32_t& out_written,
            std::int64_t& out_totalLength,
            bool in_nullTerminate,
            bool in_truncationIsError,
            std::unique_ptr<IWideStreamConverter>& io_converter,
            IConversionListener& in_listener);
    };
}
