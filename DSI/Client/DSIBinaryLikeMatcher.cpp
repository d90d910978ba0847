/*
 * Tells a LIKE matcher how to step through text one character at a time. The constructor picks a
 * character model from the encoding and prepares the three symbols in the form the text will have
 * when it is matched. Text then goes through ToMatchingEncoding first, and the other methods work
 * on the bytes it returns, so pattern and value have to pass through it alike. For a transcoding
 * model those bytes lie in a shared work buffer, which the next call overwrites.
 */
#include "DSI/Client/DSIBinaryLikeMatcher.h"

#include <bit>
#include <cstring>
#include <limits>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        // Transcoded text is UTF-16 in the byte order of the machine, so its units must be read in
        // that order.
        constexpr bool NATIVE_LITTLE_ENDIAN = (std::endian::native == std::endian::little);

        bool IsContinuationByte(std::uint8_t in_byte)
        {
            // Continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while the lead byte
            // 0xC3 gives 0xC0.
            return 0x80 == (in_byte & 0xC0);
        }

        std::uint16_t ReadUnit16(const std::uint8_t* in_data, bool in_littleEndian)
        {
            // Assembled byte by byte, because the text need not be aligned for 16-bit reads. The
            // bytes 25 00 give 0x0025 in little-endian order and 0x2500 in big-endian order.
            return in_littleEndian ? static_cast<std::uint16_t>(in_data[0] | (in_data[1] << 8))
                                   : static_cast<std::uint16_t>((in_data[0] << 8) | in_data[1]);
        }

        // One symbol as the single code unit it is in the encoding (EBCDIC included).
        void EncodeSymbol(char16_t in_symbol, EncodingType in_encoding, std::uint8_t in_unitSize, std::uint8_t* out_unit)
        {
            // Larger than any unit size, so that an unexpectedly long result shows up in the
            // length check instead of being cut to fit.
            std::uint8_t encoded[8] = {};
            bool truncated = false;
            const std::int32_t length = PlatformHooks::GetWStringConverter().ConvertFromWString(
                &in_symbol, 1, encoded, static_cast<std::int32_t>(sizeof(encoded)), in_encoding, &truncated);
            // Matching compares symbols as exactly one code unit, so an encoding that needs more
            // or fewer bytes for one cannot use this path.
            KELVO_ASSERT(!truncated && (length == in_unitSize));
            std::memcpy(out_unit, encoded, in_unitSize);
        }
    }

    DSIBinaryLikeMatcher::DSIBinaryLikeMatcher(EncodingType in_encoding) :
        m_encoding(in_encoding),
        m_model(CharacterModel::SINGLE_UNIT),
        m_codeUnitSize(EncodingInfo::GetNumBytesInCodeUnit(in_encoding))
    {
        switch (in_encoding)
        {
            case ENC_UTF8:
                m_model = CharacterModel::UTF8;
                break;
            case ENC_CESU8:
                m_model = CharacterModel::CESU8;
                break;
            case ENC_UTF16_LE:
                m_model = CharacterModel::UTF16_LE;
                break;
            case ENC_UTF16_BE:
                m_model = CharacterModel::UTF16_BE;
                break;
            // UTF-32 needs no byte order here: each character is one 4-byte unit, and the symbols
            // are encoded in the same order as the text.
            case ENC_UTF32_LE:
            case ENC_UTF32_BE:
                m_model = CharacterModel::SINGLE_UNIT;
                break;
            default:
                // One unit per character at most means that every unit boundary is a character
                // boundary. Otherwise a trailing byte could look like a symbol, so the text has to
                // be decoded first.
                m_model = (1 == EncodingInfo::GetMaxCodeUnitsPerCharacter(in_encoding)) ? CharacterModel::SINGLE_UNIT
                                                                                       : CharacterModel::TRANSCODED;
                break;
        }

        if (CharacterModel::TRANSCODED == m_model)
        {
            // Replaces the unit size of the original encoding, since from here on lengths and
            // symbols refer to the UTF-16 text.
            m_codeUnitSize = sizeof(char16_t);
            const char16_t percent = u'%';
            const char16_t underscore = u'_';
            const char16_t space = u' ';
            // Copying the char16_t as it lies in memory gives the symbols the same byte order as
            // the converted text.
            std::memcpy(m_percent, &percent, sizeof(char16_t));
            std::memcpy(m_underscore, &underscore, sizeof(char16_t));
            std::memcpy(m_space, &space, sizeof(char16_t));
            return;
        }
        // Needs the unit size set in the initializer list; UTF-16 little-endian, for example,
        // stores "%" as 25 00.
        EncodeSymbol(u'%', in_encoding, m_codeUnitSize, m_percent);
        EncodeSymbol(u'_', in_encoding, m_codeUnitSize, m_underscore);
        EncodeSymbol(u' ', in_encoding, m_codeUnitSize, m_space);
    }

    std::uint32_t DSIBinaryLikeMatcher::GetCharacterLength(const std::uint8_t* in_data, std::uint32_t in_remaining) const
    {
        // Also protects the reads below, which take the first unit without checking. A stray last
        // byte of UTF-16 text ends here with 0, so a caller that advances by the result must treat
        // 0 as the end.
        if (in_remaining < m_codeUnitSize)
        {
            return 0;
        }
        switch (m_model)
        {
            case CharacterModel::SINGLE_UNIT:
                return m_codeUnitSize;
            case CharacterModel::UTF8:
                return GetUTF8CharacterLength(in_data, in_remaining);
            case CharacterModel::CESU8:
            {
                // A supplementary character is a pair of 3-byte surrogates: ED A0-AF xx, ED B0-BF xx.
                if ((in_remaining >= 6) && (0xED == in_data[0]) && (0xA0 == (in_data[1] & 0xF0)) &&
                    IsContinuationByte(in_data[2]) && (0xED == in_data[3]) && (0xB0 == (in_data[4] & 0xF0)) &&
                    IsContinuationByte(in_data[5]))
                {
                    // Both halves count as one character: ED A0 80 ED B0 80 is U+10000. An
                    // unpaired surrogate falls through and is measured as an ordinary 3-byte
                    // sequence.
                    return 6;
                }
                return GetUTF8CharacterLength(in_data, in_remaining);
            }
            case CharacterModel::UTF16_LE:
                return GetUTF16CharacterLength(in_data, in_remaining, true);
            case CharacterModel::UTF16_BE:
                return GetUTF16CharacterLength(in_data, in_remaining, false);
            case CharacterModel::TRANSCODED:
                return GetUTF16CharacterLength(in_data, in_remaining, NATIVE_LITTLE_ENDIAN);
        }
        return m_codeUnitSize;
    }

    bool DSIBinaryLikeMatcher::BeginsOnlyAtCharacterBoundaries(
        const std::uint8_t* in_literal,
        std::uint32_t in_length) const
    {
        // Without one whole unit there is nothing to judge; false sends the caller to the
        // character-by-character way.
        if (in_length < m_codeUnitSize)
        {
            return false;
        }
        switch (m_model)
        {
            case CharacterModel::SINGLE_UNIT:
                return true;
            case CharacterModel::UTF8:
                // GetUTF8CharacterLength steps over continuation bytes only, so any other byte is
                // where a character starts.
                return !IsContinuationByte(in_literal[0]);
            case CharacterModel::CESU8:
                // ED may also begin the second half of a surrogate pair.
                return !IsContinuationByte(in_literal[0]) && (0xED != in_literal[0]);
            case CharacterModel::UTF16_LE:
            case CharacterModel::UTF16_BE:
            case CharacterModel::TRANSCODED:
            {
                // Only big-endian text, or transcoded text on a big-endian machine, is read high
                // byte first.
                const bool littleEndian = (CharacterModel::UTF16_BE == m_model)
                    ? false
                    : ((CharacterModel::UTF16_LE == m_model) || NATIVE_LITTLE_ENDIAN);
                const std::uint16_t unit = ReadUnit16(in_literal, littleEndian);
                // A low surrogate may be the second half of a pair, so a search could hit the
                // middle of a character. A high surrogate is never a second half and passes.
                return (unit < 0xDC00) || (unit > 0xDFFF);
            }
        }
        return false;
    }

    std::pair<const std::uint8_t*, std::uint32_t> DSIBinaryLikeMatcher::ToMatchingEncoding(
        const void* in_data,
        std::uint32_t in_length)
    {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(in_data);
        // Null and empty input come back as they are, so a null pointer stays distinguishable from
        // an empty string.
        if ((CharacterModel::TRANSCODED != m_model) || (nullptr == in_data) || (0 == in_length))
        {
            return {bytes, in_length};
        }
        // The converter takes a signed length; a larger value would turn negative in the cast.
        KELVO_ASSERT(in_length <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()));
        PlatformHooks::GetWStringConverter().ConvertToWString(
            in_data, static_cast<std::int32_t>(in_length), m_encoding, m_workBuffer);
        // The length is that of the converted text in bytes, not of the input: two single-byte
        // characters become 4 bytes.
        return {reinterpret_cast<const std::uint8_t*>(m_workBuffer.GetConstBuffer()),
                static_cast<std::uint32_t>(m_workBuffer.GetLengthInBytes())};
    }

    std::uint32_t DSIBinaryLikeMatcher::GetUTF8CharacterLength(
        const std::uint8_t* in_data,
        std::uint32_t in_remaining) const
    {
        const std::uint8_t lead = in_data[0];
        // Bytes that cannot lead a sequence (80 to C1, F5 to FF) keep this length, as ASCII does,
        // so scanning always moves forward.
        std::uint32_t length = 1;
        if ((lead >= 0xC2) && (lead <= 0xDF))
        {
            length = 2;
        }
        else if ((lead >= 0xE0) && (lead <= 0xEF))
        {
            length = 3;
        }
        else if ((lead >= 0xF0) && (lead <= 0xF4))
        {
            length = 4;
        }
        // A sequence cut off by the end of the text: E2 82 with two bytes left yields 1, and 82 is
        // then a character of its own.
        if (length > in_remaining)
        {
            return 1;
        }
        for (std::uint32_t i = 1; i < length; ++i)
        {
            if (!IsContinuationByte(in_data[i]))
            {
                // A malformed sequence: its lead byte stands alone.
                return 1;
            }
        }
        return length;
    }

    std::uint32_t DSIBinaryLikeMatcher::GetUTF16CharacterLength(
        const std::uint8_t* in_data,
        std::uint32_t in_remaining,
        bool in_littleEndian) const
    {
        const std::uint16_t unit = ReadUnit16(in_data, in_littleEndian);
        // The length test comes before the second unit is read, so a high surrogate at the very
        // end is a character by itself.
        if ((unit >= 0xD800) && (unit <= 0xDBFF) && (in_remaining >= 4))
        {
            const std::uint16_t next = ReadUnit16(in_data + 2, in_littleEndian);
            if ((next >= 0xDC00) && (next <= 0xDFFF))
            {
                return 4;
            }
        }
        return 2;
    }
}
