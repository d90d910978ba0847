#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <type_traits>

#include <sqltypes.h>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::Support
{
    class IConversionListener;

    /// Whether a timestamp's fixed text (TDWTimestamp::IsFixedText) already is what
    /// SqlDateTimeToCFunctor::TimestampToChar writes of its value under one precision and
    /// zero-fraction setting: a fraction of exactly the precision's digits, shown when it is
    /// not 0 or zeros are kept, or no fraction where none is shown. Worked out once for a
    /// block, asked per row.
    class TimestampTextCopyRule
    {
    public:
        TimestampTextCopyRule(std::int16_t in_precision, bool in_keepZeroFraction) noexcept :
            m_fractionSize(((in_precision > 0) && (in_precision <= 9)) ? 20 + static_cast<std::size_t>(in_precision) : 0),
            m_fractionShift(((in_precision > 0) && (in_precision < 8)) ? 8 * (8 - static_cast<unsigned>(in_precision)) : 0),
            m_ninthDigitMask((9 == in_precision) ? 0xFF : 0),
            m_isBareAsWritten((0 == in_precision) || ((in_precision > 0) && (in_precision <= 9) && !in_keepZeroFraction)),
            m_keepZeroFraction(in_keepZeroFraction)
        {
        }

        bool IsAsWritten(const char* in_text, std::size_t in_size) const noexcept
        {
            if (19 == in_size)
            {
                return m_isBareAsWritten;
            }
            if (m_fractionSize != in_size)
            {
                return false;
            }
            if (m_keepZeroFraction)
            {
                return true;
            }
            // Whether a fraction digit is not 0: the digits are the last eight bytes' high ones
            // (the bytes before them shifted out), and with nine digits also byte 20.
            const auto* text = reinterpret_cast<const unsigned char*>(in_text);
            const std::uint64_t word = TimestampTextForm::LoadWord(text + in_size - 8) ^ TimestampTextForm::ZERO_DIGITS;
            return 0 != ((word >> m_fractionShift) | (m_ninthDigitMask & static_cast<unsigned>(text[20] ^ '0')));
        }

    private:
        /// The length of a text with the precision's fraction digits; 0 (no text's length)
        /// when no fraction is written.
        std::size_t m_fractionSize;
        /// The bits of the last eight bytes before the fraction's digits (fewer than eight).
        unsigned m_fractionShift;
        /// 0xFF when the fraction's first digit lies before the last eight bytes.
        unsigned m_ninthDigitMask;
        bool m_isBareAsWritten;
        bool m_keepZeroFraction;
    };

    /// The bodies of the date, time, timestamp and GUID sources (their text writers are
    /// DateTimeTypesConversion's). Sources are read from possibly unaligned addresses.
    class SqlDateTimeToCFunctor
    {
    public:
        static void DateToChar(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void DateToWChar(const void* in_source, EncodingType in_encoding, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void DateToTimestamp(const void* in_source, void* in_target, std::int32_t& io_targetLength);

        static void TimeToChar(
            const void* in_source,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void TimeToWChar(
            const void* in_source,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void TimeToTime(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);

        /// Today's local date with the time; the fraction cut to in_precision digits.
        static void TimeToTimestamp(
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The same with the date given: callers that convert many times read the date once.
        static void TimeToTimestampOn(
            const SQL_DATE_STRUCT& in_date,
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The local date at in_now (the process's time zone).
        static SQL_DATE_STRUCT LocalDate(std::time_t in_now) noexcept;

        static void TimestampToChar(
            const void* in_source,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The same from a timestamp's fixed text (TDWTimestamp::IsFixedText): where the text
        /// already is what the formatting writes and fits whole, it is copied as it stands;
        /// otherwise it is read into its value and written as above. Same bytes, length and
        /// warnings either way.
        static void TimestampTextToChar(
            const char* in_text,
            std::size_t in_size,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The wide form of TimestampTextToChar: the text widened as it stands where it is
        /// what the formatting writes, else the value written by ConvertTimestampToWChar.
        static void TimestampTextToWChar(
            const char* in_text,
            std::size_t in_size,
            std::int16_t in_precision,
            bool in_keepZeroFraction,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Copies a timestamp's fixed text (19 to 29 bytes) and a NUL into in_target, which
        /// holds at least in_size + 1 bytes: what TimestampTextToChar writes of a text that
        /// is as written and fits. Inline: bulk fetches copy every row with it.
        static void CopyTimestampText(const char* in_text, std::size_t in_size, void* in_target) noexcept
        {
            // The first and the last sixteen bytes, which overlap and together are the text.
            auto* target = static_cast<char*>(in_target);
            std::memcpy(target, in_text, 16);
            std::memcpy(target + in_size - 16, in_text + in_size - 16, 16);
            target[in_size] = '\0';
        }

        /// The code-unit width (2 or 4) CopyWideTimestampText writes for an encoding, or 0
        /// where TimestampTextToWChar widens by the general road.
        static std::size_t GetWideCopyUnit(EncodingType in_encoding) noexcept
        {
            return (ENC_UTF16_LE == in_encoding) ? 2 : ((ENC_UTF32_LE == in_encoding) ? 4 : 0);
        }

        /// CopyTimestampText widened into little-endian code units of UNIT bytes (2 or 4),
        /// the NUL's unit included: in_target holds at least (in_size + 1) × UNIT bytes.
        template <std::size_t UNIT>
        static void CopyWideTimestampText(const char* in_text, std::size_t in_size, void* in_target) noexcept
        {
            static_assert((2 == UNIT) || (4 == UNIT), "UTF-16 or UTF-32 code units");
            static_assert(std::endian::native == std::endian::little, "code units stored as little-endian words");
            using Unit = std::conditional_t<2 == UNIT, std::uint16_t, std::uint32_t>;
            using Units16 = std::conditional_t<2 == UNIT, TimestampTextForm::Utf16Units16, TimestampTextForm::Utf32Units16>;
            auto* target = static_cast<unsigned char*>(in_target);
            const Units16 head = __builtin_convertvector(TimestampTextForm::LoadBytes16(in_text), Units16);
            const Units16 tail = __builtin_convertvector(TimestampTextForm::LoadBytes16(in_text + in_size - 16), Units16);
            std::memcpy(target, &head, sizeof(head));
            std::memcpy(target + (in_size - 16) * UNIT, &tail, sizeof(tail));
            const Unit nul = 0;
            std::memcpy(target + in_size * UNIT, &nul, UNIT);
        }

        static void TimestampToDate(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void TimestampToTime(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        /// The structure with the fraction cut to in_precision digits. Nine digits keep every
        /// value as it is: that case is a copy, inline, since bulk fetches run it per row.
        static void TimestampToTimestamp(
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            if (9 == in_precision)
            {
                io_targetLength = static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
                SqlToCSupport::Store(in_target, SqlToCSupport::Load<SQL_TIMESTAMP_STRUCT>(in_source));
                return;
            }
            TimestampToTimestampCut(in_source, in_precision, in_target, io_targetLength, in_listener);
        }

        static void TimestampToTimestampCut(
            const void* in_source,
            std::int16_t in_precision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The 36-character upper-case text; a capacity of 36 bytes or less posts numeric
        /// value out of range kind 2.
        static void GuidToChar(
            const void* in_source,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void GuidToWChar(
            const void* in_source,
            std::int32_t in_bufferLength,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
        static void GuidToGuid(const void* in_source, void* in_target, std::int32_t& io_targetLength);
    };
}
