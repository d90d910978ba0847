/*
 * Converts text to numbers, truth values, dates and timestamps, and moves values between text and
 * binary, following the server's reading rules. Applies() decides whether a pair of types belongs
 * here, and Convert() relies on that answer. Text sources are brought to UTF-8 and handed to a
 * reader, whose result a store helper writes to the target; binary sources skip the readers. A
 * null result means that the target is set, a non-null one carries the conversion's diagnostic.
 * The free functions check or repair raw bytes and share the decoder that replaces invalid
 * sequences.
 */
#include "SQLEngine/Executor/ETree/Value/ETServerTextConverter.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "SQLEngine/Common/SEServerTextReader.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETText.h"
#include "Support/DiagState.h"
#include "Support/LocalizableString.h"
#include "Support/PlatformAbstraction/ICU/Utf8Checker.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using Support::ConversionResult;
        using Result = std::unique_ptr<ConversionResult>;

        Result Refused()
        {
            return ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();
        }

        /// The source's text as UTF-8 (a wide holder may hold UTF-8 too: its encoding says).
        std::string Utf8Of(const Support::SqlData& in_source)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(in_source.GetBuffer());
            const std::uint32_t length = (nullptr == bytes) ? 0 : in_source.GetLength();
            const Support::EncodingType encoding = in_source.GetMetadata()->GetEncoding();
            // Both tests are needed: a narrow type's bytes are taken as they are, and a wide type
            // is decoded only when its encoding is wide too.
            if (!in_source.GetMetadata()->IsWideCharacterType() || !ETText::IsWide(encoding))
            {
                return std::string(reinterpret_cast<const char*>(bytes), length);
            }
            return ETText::Encode(ETText::Decode(bytes, length, encoding), Support::ENC_UTF8);
        }

        void StoreBytes(const std::string& in_bytes, Support::SqlData& io_target)
        {
            // The length goes first so that the buffer fetched below is the one that belongs to
            // it; for empty bytes the length 0 is all that is written.
            io_target.SetLength(static_cast<std::uint32_t>(in_bytes.size()));
            if (!in_bytes.empty())
            {
                std::memcpy(io_target.GetBuffer(), in_bytes.data(), in_bytes.size());
            }
        }

        bool IsContinuation(std::uint8_t in_byte)
        {
            // Continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80 and passes, 0xC3 &
            // 0xC0 is 0xC0 and does not.
            return 0x80 == (in_byte & 0xC0);
        }

        /// Bytes read as UTF-8 as the server reads them: a valid sequence is its character;
        /// an invalid one is U+FFFD, as many times as the server counts it (a lead byte and the
        /// continuation bytes that could still belong to it count once, a surrogate or a code
        /// point beyond U+10FFFF written in full counts once, and so does a sequence cut short
        /// by the end of the bytes).
        std::u32string ReadBytesAsServerText(const std::uint8_t* in_bytes, std::size_t in_length, bool in_surrogateOnce = true)
        {
            constexpr char32_t REPLACEMENT = 0xFFFD;
            std::u32string text;
            std::size_t i = 0;
            // Each round consumes at least the lead byte, so the loop ends on any input. Bytes
            // after the lead are read only where left shows that they exist.
            while (i < in_length)
            {
                const std::uint8_t lead = in_bytes[i++];
                const std::size_t left = in_length - i;
                if (lead < 0x80)
                {
                    text.push_back(lead);
                }
                else if ((lead >= 0xC2) && (lead <= 0xDF))
                {
                    // On failure only the lead byte is consumed: C3 41 gives U+FFFD and then the
                    // letter A, read as a lead of its own.
                    if ((0 == left) || !IsContinuation(in_bytes[i]))
                    {
                        text.push_back(REPLACEMENT);
                        continue;
                    }
                    // C3 A9 gives (0x03 << 6) | 0x29, which is U+00E9.
                    text.push_back((static_cast<char32_t>(lead & 0x1F) << 6) | (in_bytes[i++] & 0x3F));
                }
                else if (0xE0 == (lead & 0xF0))
                {
                    // The second byte of an E0 sequence must be A0 or above (no overlong form).
                    // Read by the server's string functions, a surrogate's lead byte stands
                    // alone (its second byte must be 9F or below).
                    auto secondFails = [&](std::uint8_t in_second) {
                        return !IsContinuation(in_second) || ((0xE0 == lead) && (in_second < 0xA0)) ||
                               (!in_surrogateOnce && (0xED == lead) && (in_second > 0x9F));
                    };
                    if (left >= 2)
                    {
                        if (secondFails(in_bytes[i]) || !IsContinuation(in_bytes[i + 1]))
                        {
                            text.push_back(REPLACEMENT);
                            // Bytes that cannot continue the sequence are left for the next round.
                            // E2 82 41 consumes E2 82 as one U+FFFD and then reads A; E0 80 80
                            // consumes E0 alone, and each 80 becomes a further U+FFFD.
                            i += secondFails(in_bytes[i]) ? 0 : 1;
                            continue;
                        }
                        const char32_t cp = (static_cast<char32_t>(lead & 0x0F) << 12) |
                                            (static_cast<char32_t>(in_bytes[i] & 0x3F) << 6) | (in_bytes[i + 1] & 0x3F);
                        i += 2;
                        // With in_surrogateOnce, ED A0 80 comes out as 0xD800 and is replaced once
                        // for its three bytes. Without it, secondFails() has already refused A0,
                        // so the same bytes give three U+FFFD.
                        text.push_back(((cp >= 0xD800) && (cp <= 0xDFFF)) ? REPLACEMENT : cp);
                        continue;
                    }
                    text.push_back(REPLACEMENT);
                    // At most one byte follows the lead here. E2 82 at the end is one U+FFFD for
                    // both bytes; E2 41 is U+FFFD and then A.
                    if ((1 == left) && !secondFails(in_bytes[i]))
                    {
                        ++i;
                    }
                }
                else if (0xF0 == (lead & 0xF8))
                {
                    auto secondFails = [&](std::uint8_t in_second) {
                        return (lead > 0xF4) || !IsContinuation(in_second) || ((0xF0 == lead) && (in_second < 0x90)) ||
                               ((0xF4 == lead) && (in_second > 0x8F));
                    };
                    if (left >= 3)
                    {
                        // Computed before the bytes are checked and used only if the test below
                        // passes. F0 9F 98 80 gives 0x1F000 | 0x600, which is U+1F600.
                        const char32_t cp = (static_cast<char32_t>(lead & 0x07) << 18) |
                                            (static_cast<char32_t>(in_bytes[i] & 0x3F) << 12) |
                                            (static_cast<char32_t>(in_bytes[i + 1] & 0x3F) << 6) | (in_bytes[i + 2] & 0x3F);
                        if (IsContinuation(in_bytes[i]) && IsContinuation(in_bytes[i + 1]) && IsContinuation(in_bytes[i + 2]) &&
                            (cp >= 0x10000) && (cp <= 0x10FFFF))
                        {
                            text.push_back(cp);
                            i += 3;
                            continue;
                        }
                        text.push_back(REPLACEMENT);
                        // With a fitting second byte, a later one broke the sequence. F0 9F 98 41
                        // consumes F0 9F 98 as one U+FFFD, F0 9F 41 42 only F0 9F; the letters are
                        // read next.
                        if (!secondFails(in_bytes[i]))
                        {
                            i += IsContinuation(in_bytes[i + 1]) ? 2 : 1;
                        }
                        continue;
                    }
                    // Cut short by the end: a lead byte and what can still follow it are one
                    // character.
                    text.push_back(REPLACEMENT);
                    if ((left >= 1) && !secondFails(in_bytes[i]))
                    {
                        // left is 1 or 2 here. F0 9F 98 at the end is consumed whole, while F0 9F
                        // 41 stops after 9F so that A is kept.
                        i += ((left >= 2) && !IsContinuation(in_bytes[i + 1])) ? 1 : left;
                    }
                }
                else
                {
                    // The lead bytes that land here are 80 to C1 and F8 to FF: stray continuation
                    // bytes, the overlong leads C0 and C1, and values that start no sequence.
                    text.push_back(REPLACEMENT);
                }
            }
            return text;
        }

    }

    std::u32string ETReadBytesAsServerStrings(const std::uint8_t* in_bytes, std::size_t in_length)
    {
        return ReadBytesAsServerText(in_bytes, in_length, false);
    }

    bool ETIsWellFormedUtf8(const std::uint8_t* in_bytes, std::size_t in_length)
    {
        // A byte is ASCII exactly when its top bit is clear, so one mask tests eight gathered
        // bytes, whatever the byte order.
        constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;
        // ASCII (most text): the high bits of every byte gathered 32, then eight bytes at a
        // time, the last eight (or fewer) bytes read once more.
        {
            std::uint64_t gathered = 0;
            std::size_t k = 0;
            for (; k + 4 * sizeof(std::uint64_t) <= in_length; k += 4 * sizeof(std::uint64_t))
            {
                std::uint64_t words[4];
                std::memcpy(words, in_bytes + k, sizeof(words));
                gathered |= (words[0] | words[1]) | (words[2] | words[3]);
            }
            for (; k + sizeof(std::uint64_t) <= in_length; k += sizeof(std::uint64_t))
            {
                std::uint64_t word = 0;
                std::memcpy(&word, in_bytes + k, sizeof(word));
                gathered |= word;
            }
            if (in_length >= sizeof(std::uint64_t))
            {
                // Reads back over bytes already gathered, which does not change an OR: for 45
                // bytes the loops cover 0 to 39 and this word covers 37 to 44.
                std::uint64_t word = 0;
                std::memcpy(&word, in_bytes + in_length - sizeof(word), sizeof(word));
                gathered |= word;
            }
            else
            {
                // Fewer than eight bytes hold no full word, so they are gathered singly. An empty
                // input reads nothing and counts as well-formed.
                for (; k < in_length; ++k)
                {
                    gathered |= in_bytes[k];
                }
            }
            if (0 == (gathered & HIGH_BITS))
            {
                return true;
            }
        }
        // Past ASCII, the check the parameters' text is measured by.
        return Support::Utf8Checker::IsWellFormed(in_bytes, in_length);
    }

    std::string ETServerTextOfBytes(const std::uint8_t* in_bytes, std::size_t in_length)
    {
        // Well-formed text (most text) is kept as it is, without a decoding.
        if (ETIsWellFormedUtf8(in_bytes, in_length))
        {
            return std::string(reinterpret_cast<const char*>(in_bytes), in_length);
        }
        // This can lengthen the text: one invalid byte becomes U+FFFD, which takes three bytes in
        // UTF-8.
        return ETText::Encode(ReadBytesAsServerText(in_bytes, in_length), Support::ENC_UTF8);
    }

    namespace
    {
        /// Bytes read as UTF-8 text in the target's encoding, as the server reads them. Narrow
        /// text keeps the bytes as they are, as the server's text does (cast back, they are the
        /// same bytes; an invalid sequence is replaced where the text is written out); wide
        /// text holds the server's replacement characters.
        Result StoreBytesAsText(const Support::SqlData& in_source, Support::SqlData& io_target)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(in_source.GetBuffer());
            const std::uint32_t length = (nullptr == bytes) ? 0 : in_source.GetLength();
            if (!ETText::IsWide(ETText::EncodingOf(*io_target.GetMetadata())))
            {
                StoreBytes(std::string(reinterpret_cast<const char*>(bytes), length), io_target);
                return nullptr;
            }
            const std::u32string text = ReadBytesAsServerText(bytes, length);
            StoreBytes(ETText::Encode(text, ETText::EncodingOf(*io_target.GetMetadata())), io_target);
            return nullptr;
        }

        /// The value read, or the server's refusal.
        template <typename T>
        Result StoreRead(const std::optional<T>& in_value, Support::SqlData& io_target)
        {
            if (!in_value)
            {
                return Refused();
            }
            Support::SqlToSqlSupport::Store(io_target, *in_value);
            return nullptr;
        }

        template <typename T>
        Result StoreInteger(const std::string& in_text, Support::SqlData& io_target)
        {
            // The reader gets T's limits, -128 to 127 for std::int8_t, so that a value it returns
            // fits the narrowing cast below.
            const std::optional<std::int64_t> value =
                SEReadServerInteger(in_text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            return StoreRead(value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt, io_target);
        }

        Result StoreExact(const std::string& in_text, Support::SqlData& io_target)
        {
            const std::optional<std::string> text = SEReadServerExactText(in_text);
            if (!text)
            {
                return Refused();
            }
            Support::TDWExactNumericType value(text->c_str(), text->size(), false);
            Result fitted = Support::SqlToSqlSupport::FitExactToTarget(value, *io_target.GetMetadata());
            // Out of range is the one outcome passed back; any other result, such as one for
            // rounding, is dropped and the value is stored.
            if (fitted && (Support::CONV_NUMERIC_OUT_OF_RANGE == fitted->GetConversionState()))
            {
                return fitted;
            }
            // A value rounded to zero has no sign.
            if (value.IsZero())
            {
                // The zero is rebuilt from an integer at the target's scale: -0.004 into scale 2
                // is stored as 0.00, not as a negative zero.
                value = Support::TDWExactNumericType(std::int64_t{0}, io_target.GetMetadata()->GetScale());
            }
            Support::SqlToSqlSupport::Store(io_target, value);
            return nullptr;
        }

        Result StoreTimestamp(const std::string& in_text, Support::SqlData& io_target)
        {
            Support::TDWTimestamp value;
            switch (SEReadServerTimestamp(in_text, value))
            {
                case SEServerTimestampText::REFUSED: return Refused();
                case SEServerTimestampText::NEEDS_SESSION:
                    // An exception rather than a conversion result: the text is not invalid, but
                    // its value depends on a session time zone that is not at hand here.
                    KELVO_THROW(SESqlEngineException(
                        Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::kelvo_wstring(SE_EK_SET_OPERATION_NOT_RUN_HERE),
                        {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(
                            "A timestamp text that names a time zone or holds no date (read in the server session's time zone)"))}));
                case SEServerTimestampText::VALUE: break;
            }
            // Digits past the target's precision are cut.
            const std::int16_t precision = io_target.GetMetadata()->GetPrecision();
            // The fraction has nine digits, so unit becomes 10 to the power of 9 minus the
            // precision. Precision 3 gives 1000000, and 123456789 is cut to 123000000. A precision
            // of 9 or more leaves unit at 1 and cuts nothing; a negative one is taken as 0, and
            // the resulting 1000000000 still fits 32 bits.
            std::uint32_t unit = 1;
            for (std::int16_t digits = std::max<std::int16_t>(0, precision); digits < 9; ++digits)
            {
                unit *= 10;
            }
            value.Fraction -= value.Fraction % unit;
            Support::SqlToSqlSupport::Store(io_target, value);
            return nullptr;
        }
    }

    bool ETServerTextConverter::Applies(const Support::SqlTypeMetadata& in_source, const Support::SqlTypeMetadata& in_target)
    {
        // Tested first, as the check below turns away every source that is not text, binary ones
        // included.
        if ((in_source.IsAnyCharacterType() && in_target.IsBinaryType()) || (in_source.IsBinaryType() && in_target.IsAnyCharacterType()))
        {
            return true;
        }
        if (!in_source.IsAnyCharacterType())
        {
            return false;
        }
        switch (in_target.GetTDWType())
        {
            case Support::TDW_SQL_STINYINT:
            case Support::TDW_SQL_SSMALLINT:
            case Support::TDW_SQL_SINTEGER:
            case Support::TDW_SQL_SBIGINT:
            case Support::TDW_SQL_REAL:
            case Support::TDW_SQL_FLOAT:
            case Support::TDW_SQL_DOUBLE:
            case Support::TDW_SQL_NUMERIC:
            case Support::TDW_SQL_DECIMAL:
            case Support::TDW_SQL_BIT:
            case Support::TDW_SQL_TYPE_DATE:
            case Support::TDW_SQL_TYPE_TIMESTAMP: return true;
            default: return false;
        }
    }

    std::unique_ptr<Support::ConversionResult> ETServerTextConverter::Convert(Support::SqlData& in_source, Support::SqlData& in_target)
    {
        if (in_source.IsNull())
        {
            in_target.SetNull(true);
            return nullptr;
        }
        // Clears a NULL left from an earlier value before a helper writes. After a refusal the
        // target stays marked as not NULL, so the caller has to look at the result.
        in_target.SetNull(false);
        // Bytes go straight to the text path without another look at the target's type: Applies()
        // pairs a binary source with text targets only.
        if (in_source.GetMetadata()->IsBinaryType())
        {
            return StoreBytesAsText(in_source, in_target);
        }
        const std::string text = Utf8Of(in_source);
        if (in_target.GetMetadata()->IsBinaryType())
        {
            // Text becomes its UTF-8 bytes, never its digits read as hexadecimal.
            StoreBytes(text, in_target);
            return nullptr;
        }
        switch (in_target.GetMetadata()->GetTDWType())
        {
            case Support::TDW_SQL_STINYINT: return StoreInteger<std::int8_t>(text, in_target);
            case Support::TDW_SQL_SSMALLINT: return StoreInteger<std::int16_t>(text, in_target);
            case Support::TDW_SQL_SINTEGER: return StoreInteger<std::int32_t>(text, in_target);
            case Support::TDW_SQL_SBIGINT: return StoreInteger<std::int64_t>(text, in_target);
            case Support::TDW_SQL_REAL: return StoreRead(SEReadServerFloat(text), in_target);
            case Support::TDW_SQL_FLOAT:
            case Support::TDW_SQL_DOUBLE: return StoreRead(SEReadServerDouble(text), in_target);
            case Support::TDW_SQL_NUMERIC:
            case Support::TDW_SQL_DECIMAL: return StoreExact(text, in_target);
            case Support::TDW_SQL_BIT:
            {
                const std::optional<bool> value = SEReadServerBoolean(text);
                // An empty optional stays empty through the mapping to 1 or 0, so refused text is
                // not stored as 0.
                return StoreRead(value ? std::optional<std::uint8_t>(*value ? 1 : 0) : std::nullopt, in_target);
            }
            case Support::TDW_SQL_TYPE_DATE:
            {
                const std::optional<Support::TDWTimestamp> value = SEReadServerDate(text);
                return StoreRead(value ? std::optional<Support::TDWDate>(Support::TDWDate(value->Year, value->Month, value->Day)) : std::nullopt,
                                 in_target);
            }
            // TIMESTAMP is the one type that Applies() admits and the cases above do not name. Any
            // other target would be read as a timestamp too, so a type added to Applies() needs
            // its own case here.
            default: return StoreTimestamp(text, in_target);
        }
    }
}
