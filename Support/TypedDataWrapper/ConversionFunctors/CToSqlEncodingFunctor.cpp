/*
 * Turns character parameters into the bytes of a character column and measures encoded text for
 * the length checks. CreateVekCToSqlEncodingConverter takes the limit from the column and picks a
 * plain copy when both encodings match, else a re-encoding functor. For each value
 * UpdateMaxTargetSize must run before the call operator, which relies on the bound it leaves in
 * m_maxTargetSize. Both functors hold the result of MeasureCToSqlText against the same
 * CToSqlColumnLimit, and CToSqlCharacterCounter gathers the same kind of measure across pieces.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlEncodingFunctor.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/PlatformAbstraction/ICU/Utf8Checker.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    namespace
    {
        // The first value that no longer fits 32 bits; a column byte limit from here up is not
        // used as a cap by the identity copy.
        constexpr std::uint64_t CTOSQL_ENCODING_UINT32_LIMIT = std::uint64_t{1} << 32;

        /// UTF-8: its characters, by the same check as a value sent in pieces.
        CToSqlTextMeasure MeasureUtf8(const std::uint8_t* in_text, std::int32_t in_length) noexcept
        {
            CToSqlTextMeasure measure;
            measure.m_isCounted = true;
            Utf8Checker checker;
            // The text must also end on a whole character, so a value cut inside a multi-byte
            // sequence is not well-formed. A negative length counts as 0, since the cast to
            // std::size_t would turn it into a huge one.
            measure.m_isWellFormed =
                checker.Add(in_text, static_cast<std::size_t>(std::max(in_length, 0))) && checker.EndsACharacter();
            measure.m_characters = checker.GetCharacterCount();
            return measure;
        }

        // Builds the unit byte by byte, so the result depends neither on the byte order of the
        // host nor on the alignment of the text.
        std::uint32_t ReadCodeUnit(const std::uint8_t* in_unit, int in_size, bool in_bigEndian) noexcept
        {
            std::uint32_t value = 0;
            for (int b = 0; b < in_size; ++b)
            {
                // The bytes D8 3D of a 2-byte unit shift by 8 and 0 in big-endian order and give
                // 0xD83D; in little-endian order they shift by 0 and 8 and give 0x3DD8.
                const int shift = 8 * (in_bigEndian ? (in_size - 1 - b) : b);
                value |= static_cast<std::uint32_t>(in_unit[b]) << shift;
            }
            return value;
        }

        CToSqlTextMeasure MeasureUtf16(const std::uint8_t* in_text, std::int32_t in_length, bool in_bigEndian) noexcept
        {
            CToSqlTextMeasure measure;
            measure.m_isCounted = true;
            // Half a unit at the end can't be a character, and refusing it here lets the loop read
            // two bytes at every step.
            if (0 != (in_length % 2))
            {
                measure.m_isWellFormed = false;
                return measure;
            }
            for (std::int32_t i = 0; i < in_length; i += 2)
            {
                const std::uint32_t unit = ReadCodeUnit(in_text + i, 2, in_bigEndian);
                if ((unit >= 0xD800) && (unit <= 0xDBFF))
                {
                    // The length test comes first, so a high surrogate that ends the text is found
                    // unpaired without reading past the end. The mask keeps the top six bits,
                    // which are the same for all of 0xDC00 to 0xDFFF.
                    const bool paired =
                        ((i + 4) <= in_length) &&
                        ((ReadCodeUnit(in_text + i + 2, 2, in_bigEndian) & 0xFC00U) == 0xDC00U);
                    if (!paired)
                    {
                        measure.m_isWellFormed = false;
                        return measure;
                    }
                    // Steps over the low half, so a pair counts once: the units 0x0041 0xD83D
                    // 0xDE00 are 6 bytes and 2 characters.
                    i += 2;
                }
                else if ((unit >= 0xDC00) && (unit <= 0xDFFF))
                {
                    // Low halves of valid pairs were stepped over above, so one met here has no
                    // high surrogate before it.
                    measure.m_isWellFormed = false;
                    return measure;
                }
                ++measure.m_characters;
            }
            return measure;
        }

        CToSqlTextMeasure MeasureUtf32(const std::uint8_t* in_text, std::int32_t in_length, bool in_bigEndian) noexcept
        {
            CToSqlTextMeasure measure;
            measure.m_isCounted = true;
            if (0 != (in_length % 4))
            {
                measure.m_isWellFormed = false;
                return measure;
            }
            for (std::int32_t i = 0; i < in_length; i += 4)
            {
                const std::uint32_t unit = ReadCodeUnit(in_text + i, 4, in_bigEndian);
                // The range test also catches most text in the wrong byte order: the letter A as
                // 41 00 00 00 read as big-endian is 0x41000000, far above 0x10FFFF.
                if ((unit > 0x10FFFF) || ((unit >= 0xD800) && (unit <= 0xDFFF)))
                {
                    measure.m_isWellFormed = false;
                    return measure;
                }
                ++measure.m_characters;
            }
            return measure;
        }

        /// The product of a column size and a byte count per character, saturated.
        std::uint64_t SaturatingColumnBytes(std::uint64_t in_characters, std::uint64_t in_bytesPerCharacter) noexcept
        {
            // Dividing the maximum first finds the overflow before the product could wrap to a
            // small, wrong limit; the test for 0 guards that division.
            if ((0 != in_bytesPerCharacter) && (in_characters > std::numeric_limits<std::uint64_t>::max() / in_bytesPerCharacter))
            {
                return std::numeric_limits<std::uint64_t>::max();
            }
            return in_characters * in_bytesPerCharacter;
        }

        /// A converter over functor F with its first bound computed.
        template <typename F, typename... TArgs>
        std::unique_ptr<ICToSqlConverter> MakePrimedEncodingConverter(std::int32_t in_initialLength, TArgs&&... in_args)
        {
            auto made = std::make_unique<VekCToSqlConverter<F>>(std::forward<TArgs>(in_args)...);
            // A new functor has a bound of 0, so this gives it a usable one before the first value
            // arrives.
            made->GetFunctor().UpdateMaxTargetSize(in_initialLength);
            return made;
        }

    }

    // Encodings outside the UTF family are counted only when a character is at most one byte,
    // because only then does the number of bytes give the number of characters.
    CToSqlCharacterCounter::CToSqlCharacterCounter(EncodingType in_encoding) noexcept :
        m_encoding(in_encoding),
        m_unitWidth(EncodingInfo::GetNumBytesInCodeUnit(in_encoding)),
        m_isCounted((ENC_UTF8 == in_encoding) || (ENC_UTF16_LE == in_encoding) || (ENC_UTF16_BE == in_encoding) ||
                    (ENC_UTF32_LE == in_encoding) || (ENC_UTF32_BE == in_encoding) ||
                    (1 == EncodingInfo::GetMaxBytesPerCharacter(in_encoding)))
    {
    }

    void CToSqlCharacterCounter::Add(const void* in_bytes, std::uint64_t in_length) noexcept
    {
        if (!m_isCounted)
        {
            return;
        }
        const auto* const bytes = static_cast<const std::uint8_t*>(in_bytes);
        for (std::uint64_t i = 0; i < in_length; ++i, ++m_offset)
        {
            const std::uint8_t byte = bytes[i];
            if (ENC_UTF8 == m_encoding)
            {
                // Bytes of the form 10xxxxxx continue a character and add nothing, so E2 82 AC
                // counts 1, at E2. No state is needed, wherever the pieces are cut.
                m_characters += (0x80 != (byte & 0xC0)) ? 1 : 0;
                continue;
            }
            if (1 == m_unitWidth)
            {
                ++m_characters;
                continue;
            }
            // The offset runs on from piece to piece, so a cut unit resumes at its next byte. With
            // UTF-16 pieces of 3 bytes and 1 byte, the third byte waits at position 0 and the
            // fourth, at offset 3, completes the unit at position 1.
            const auto position = static_cast<std::size_t>(m_offset % m_unitWidth);
            m_unit[position] = byte;
            if ((position + 1) != m_unitWidth)
            {
                continue;
            }
            if (4 == m_unitWidth)
            {
                ++m_characters;
                continue;
            }
            const std::uint16_t unit = (ENC_UTF16_BE == m_encoding) ? static_cast<std::uint16_t>((m_unit[0] << 8) | m_unit[1])
                                                                   : static_cast<std::uint16_t>((m_unit[1] << 8) | m_unit[0]);
            // The high half of a surrogate pair has already counted the character, so its low half
            // adds 0.
            m_characters += ((unit >= 0xDC00) && (unit <= 0xDFFF)) ? 0 : 1;
        }
    }

    CToSqlTextMeasure MeasureCToSqlText(const void* in_text, std::int32_t in_byteLength, EncodingType in_encoding) noexcept
    {
        const auto* text = static_cast<const std::uint8_t*>(in_text);
        switch (in_encoding)
        {
            case ENC_UTF8:
                return MeasureUtf8(text, in_byteLength);
            case ENC_UTF16_LE:
            case ENC_UTF16_BE:
                return MeasureUtf16(text, in_byteLength, ENC_UTF16_BE == in_encoding);
            case ENC_UTF32_LE:
            case ENC_UTF32_BE:
                return MeasureUtf32(text, in_byteLength, ENC_UTF32_BE == in_encoding);
            default:
                break;
        }
        CToSqlTextMeasure measure;
        // A multi-byte encoding that is not listed above stays uncounted and keeps m_isWellFormed
        // true, so neither the form check nor the character limit refuses its text.
        if (1 == EncodingInfo::GetMaxBytesPerCharacter(in_encoding))
        {
            measure.m_isCounted = true;
            measure.m_characters = static_cast<std::uint64_t>(std::max<std::int32_t>(in_byteLength, 0));
        }
        return measure;
    }

    CToSqlColumnLimit CToSqlColumnLimit::Of(const SqlTypeMetadata& in_targetMetadata) noexcept
    {
        // A column size below 0 sets no limit, as 0 does.
        const std::int64_t size = std::max<std::int64_t>(in_targetMetadata.GetLength(), 0);
        CToSqlColumnLimit limit;
        limit.m_characters = static_cast<std::uint64_t>(size);
        // A column of 10 characters in an encoding of up to 4 bytes each gets a limit of 40 bytes.
        // A size of 0 gives 0 bytes, which the functors read as no limit.
        limit.m_bytes = SaturatingColumnBytes(
            limit.m_characters, EncodingInfo::GetMaxBytesPerCharacter(in_targetMetadata.GetEncoding()));
        return limit;
    }

    CToSqlIdentEncodingFunctorBase::CToSqlIdentEncodingFunctorBase(const CToSqlColumnLimit& in_limit, EncodingType in_encoding) noexcept :
        m_limit(in_limit),
        m_encoding(in_encoding)
    {
    }

    std::uint32_t CToSqlIdentEncodingFunctorBase::UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept
    {
        const std::uint64_t length = static_cast<std::uint64_t>(std::max<std::int32_t>(in_sourceLength, 0));
        // With a limit of 40 bytes, a value of 100 bytes gets a bound of 40 and one of 25 bytes a
        // bound of 25. Either result fits the 32-bit cast below.
        const bool capped = (0 != m_limit.m_bytes) && (m_limit.m_bytes < CTOSQL_ENCODING_UINT32_LIMIT) && (m_limit.m_bytes < length);
        m_maxTargetSize = static_cast<std::uint32_t>(capped ? m_limit.m_bytes : length);
        return m_maxTargetSize;
    }

    void CToSqlIdentEncodingFunctorBase::operator()(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener) const
    {
        io_targetLength = static_cast<std::int32_t>(m_maxTargetSize);
        // Without a target only the length is asked for: the source length is reported and the
        // text is neither checked nor held against the column.
        if (nullptr == in_target)
        {
            io_targetLength = in_sourceLength;
            return;
        }
        const CToSqlTextMeasure measure = MeasureCToSqlText(in_source, in_sourceLength, m_encoding);
        // The form is checked before the size, so text that is both malformed and too long posts
        // the invalid character error.
        if (!measure.m_isWellFormed)
        {
            io_targetLength = 0;
            in_listener.PostWarning(ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST());
            return;
        }
        // Both tests are needed. A column of 3 characters at up to 4 bytes each has room for 12
        // bytes, so 5 ASCII letters pass the byte test and only the character count refuses them.
        // A negative length becomes a huge unsigned one and fails the first test.
        if ((static_cast<std::uint32_t>(in_sourceLength) > m_maxTargetSize) || m_limit.ExceedsCharacters(measure))
        {
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR());
            return;
        }
        // An empty value may come with a null pointer, which std::memcpy must not be given even
        // for 0 bytes.
        if (in_sourceLength > 0)
        {
            std::memcpy(in_target, in_source, static_cast<std::size_t>(in_sourceLength));
        }
        io_targetLength = in_sourceLength;
    }

    CToSqlDiffEncodingFunctor::CToSqlDiffEncodingFunctor(
        const CToSqlColumnLimit& in_limit,
        EncodingType in_source,
        EncodingType in_target) noexcept :
        m_limit(in_limit),
        m_source(in_source),
        m_target(in_target)
    {
    }

    // Defined here and not in the header, where IWideStreamConverter is only declared:
    // std::unique_ptr needs the complete type to delete it.
    CToSqlDiffEncodingFunctor::~CToSqlDiffEncodingFunctor() = default;

    std::uint32_t CToSqlDiffEncodingFunctor::UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept
    {
        const std::uint64_t length = static_cast<std::uint64_t>(std::max<std::int32_t>(in_sourceLength, 0));
        // Re-encoding can lengthen text, so the bound comes from the worst case for this pair of
        // encodings and not from the source length.
        std::uint64_t bound = EncodingInfo::GetMaxBytesAfterConversion(length, m_source, m_target);
        if (0 != m_limit.m_bytes)
        {
            bound = std::min(bound, m_limit.m_bytes);
        }
        m_maxTargetSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(bound, std::numeric_limits<std::uint32_t>::max()));
        return m_maxTargetSize;
    }

    void CToSqlDiffEncodingFunctor::operator()(
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        if (0 == in_sourceLength)
        {
            // An empty text is empty in every encoding: a target of no room holds it whole,
            // where the stream converter, never run, would count it as left over.
            io_targetLength = 0;
            return;
        }
        // The bound may reach the 32-bit unsigned maximum, while lengths are passed as signed
        // values; without the clamp a large bound would turn negative.
        const std::int32_t capacity = static_cast<std::int32_t>(
            std::min<std::uint32_t>(m_maxTargetSize, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
        io_targetLength = capacity;
        std::int32_t written = 0;
        std::int64_t total = 0;
        CharToOtherTypesConversion::ConvertEncoding(
            in_source, in_sourceLength, m_source, in_target, capacity, m_target, written, total, false, true, m_streamConverter, in_listener);
        // The total is what the whole text needs and written is what reached the target, so a
        // larger total means the text did not fit.
        if (total > written)
        {
            // The truncation error is posted; nothing of the value counts.
            io_targetLength = 0;
            return;
        }
        // Characters can only be counted once converted, in the target's own encoding. Fitting the
        // byte limit is not enough, as short characters leave room for more of them than the
        // column holds.
        if ((nullptr != in_target) && m_limit.ExceedsCharacters(MeasureCToSqlText(in_target, written, m_target)))
        {
            io_targetLength = 0;
            in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR());
            return;
        }
        io_targetLength = written;
    }

    std::unique_ptr<ICToSqlConverter> CreateVekCToSqlEncodingConverter(
        SqlCTypeMetadata& in_sourceMetadata,
        SqlTypeMetadata& in_targetMetadata,
        IConversionFlagsSource*)
    {
        const EncodingType source = in_sourceMetadata.GetEncoding();
        const EncodingType target = in_targetMetadata.GetEncoding();
        const CToSqlColumnLimit limit = CToSqlColumnLimit::Of(in_targetMetadata);
        // The first bound is recomputed from every value; a source buffer length outside 0
        // to INT32_MAX only primes it.
        const std::int64_t octetLength = in_sourceMetadata.GetOctetLength();
        const std::int32_t initial = static_cast<std::int32_t>(std::clamp<std::int64_t>(octetLength, 0, std::numeric_limits<std::int32_t>::max()));

        // The encodings are compared exactly, so UTF-16 in the two byte orders goes through the
        // re-encoding functor even though the unit size is the same.
        if (source != target)
        {
            return MakePrimedEncodingConverter<CToSqlDiffEncodingFunctor>(initial, limit, source, target);
        }
        switch (EncodingInfo::GetNumBytesInCodeUnit(source))
        {
            case 2:
                return MakePrimedEncodingConverter<CToSqlIdentEncodingFunctor<2>>(initial, limit, source);
            case 4:
                return MakePrimedEncodingConverter<CToSqlIdentEncodingFunctor<4>>(initial, limit, source);
            default:
                return MakePrimedEncodingConverter<CToSqlIdentEncodingFunctor<1>>(initial, limit, source);
        }
    }
}
