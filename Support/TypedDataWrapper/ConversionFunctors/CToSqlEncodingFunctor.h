#pragma once

#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class ICToSqlConverter;
    class IConversionFlagsSource;
    class IConversionListener;
    class IWideStreamConverter;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// What a pass over encoded text found: whether it is well-formed in its encoding and,
    /// where the encoding lets characters be counted, how many it holds.
    struct CToSqlTextMeasure
    {
        bool m_isWellFormed = true;
        bool m_isCounted = false;
        std::uint64_t m_characters = 0;
    };

    /// Checks and counts text: UTF-8 (shortest forms, no surrogates), UTF-16 (paired
    /// surrogates) and UTF-32 (scalar values) are checked and counted by code point; a
    /// single-byte encoding counts its bytes; other encodings are neither.
    CToSqlTextMeasure MeasureCToSqlText(const void* in_text, std::int32_t in_byteLength, EncodingType in_encoding) noexcept;

    /// The column limits of a character target: its size in characters (0: none) and the
    /// most bytes that many characters take in its encoding, saturated.
    struct CToSqlColumnLimit
    {
        std::uint64_t m_characters = 0;
        std::uint64_t m_bytes = 0;

        static CToSqlColumnLimit Of(const SqlTypeMetadata& in_targetMetadata) noexcept;

        /// The one length check of a character parameter, bound or sent in pieces: more
        /// counted characters than the column size (a size of 0 holds any number).
        bool ExceedsCharacters(const CToSqlTextMeasure& in_measure) const noexcept
        {
            return (0 != m_characters) && in_measure.m_isCounted && (in_measure.m_characters > m_characters);
        }
    };

    /// Counts the characters of text that arrives in pieces cut anywhere, as
    /// MeasureCToSqlText counts well-formed text: UTF-8 by the bytes that begin a character,
    /// UTF-16 by the units that are no low surrogate, UTF-32 by units, a single-byte encoding
    /// by bytes. Other encodings are not counted (the measure says so).
    class CToSqlCharacterCounter
    {
    public:
        explicit CToSqlCharacterCounter(EncodingType in_encoding) noexcept;

        void Add(const void* in_bytes, std::uint64_t in_length) noexcept;

        CToSqlTextMeasure GetMeasure() const noexcept
        {
            CToSqlTextMeasure measure;
            measure.m_isCounted = m_isCounted;
            measure.m_characters = m_characters;
            return measure;
        }

        void Reset() noexcept
        {
            m_characters = 0;
            m_offset = 0;
        }

    private:
        EncodingType m_encoding;
        std::uint8_t m_unitWidth;
        bool m_isCounted;
        std::uint64_t m_characters = 0;
        /// Bytes counted so far, for where a unit cut by a piece's end resumes.
        std::uint64_t m_offset = 0;
        std::uint8_t m_unit[4] = {};
    };

    /// Text into a character column of the same encoding: the bytes are copied unchanged.
    /// A Unicode text must be well-formed (invalid character value, 22018): the text is later
    /// written into statements. A value of more characters than the column holds is refused
    /// whole (string right truncation error, 22001).
    class CToSqlIdentEncodingFunctorBase
    {
    public:
        CToSqlIdentEncodingFunctorBase(const CToSqlColumnLimit& in_limit, EncodingType in_encoding) noexcept;

        /// The source length, or the column's byte limit when it is set and smaller.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const;

        const CToSqlColumnLimit& GetColumnLimit() const noexcept
        {
            return m_limit;
        }

        std::uint32_t GetMaxTargetSize() const noexcept
        {
            return m_maxTargetSize;
        }

    private:
        CToSqlColumnLimit m_limit;
        EncodingType m_encoding;
        std::uint32_t m_maxTargetSize = 0;
    };

    /// The identity copy of one code-unit size (1, 2 or 4 bytes).
    template <int N>
    class CToSqlIdentEncodingFunctor final : public CToSqlIdentEncodingFunctorBase
    {
        static_assert((1 == N) || (2 == N) || (4 == N), "code units are 1, 2 or 4 bytes");

    public:
        using CToSqlIdentEncodingFunctorBase::CToSqlIdentEncodingFunctorBase;
    };

    /// Text into a character column of another encoding: re-encoded through a stream
    /// converter made on the first value and kept for the next ones. Text that does not fit,
    /// or has more characters than the column holds, is refused (22001, length 0).
    class CToSqlDiffEncodingFunctor final
    {
    public:
        CToSqlDiffEncodingFunctor(const CToSqlColumnLimit& in_limit, EncodingType in_source, EncodingType in_target) noexcept;
        ~CToSqlDiffEncodingFunctor();

        CToSqlDiffEncodingFunctor(const CToSqlDiffEncodingFunctor&) = delete;
        CToSqlDiffEncodingFunctor& operator=(const CToSqlDiffEncodingFunctor&) = delete;

        /// The bound of the re-encoded length (saturated at 32 bits), or the column's byte
        /// limit when it is set and smaller.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        const CToSqlColumnLimit& GetColumnLimit() const noexcept
        {
            return m_limit;
        }

        std::uint32_t GetMaxTargetSize() const noexcept
        {
            return m_maxTargetSize;
        }

        const IWideStreamConverter* GetStreamConverter() const noexcept
        {
            return m_streamConverter.get();
        }

    private:
        CToSqlColumnLimit m_limit;
        EncodingType m_source;
        EncodingType m_target;
        std::uint32_t m_maxTargetSize = 0;
        std::unique_ptr<IWideStreamConverter> m_streamConverter;
    };

    /// The maker of the twelve text-to-text cells: the identity copy of the code-unit size
    /// when the two encodings are the same, else the re-encoding converter.
    std::unique_ptr<ICToSqlConverter> CreateVekCToSqlEncodingConverter(
        SqlCTypeMetadata& in_sourceMetadata,
        SqlTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource);
}
