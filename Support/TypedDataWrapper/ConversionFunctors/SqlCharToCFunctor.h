#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "tools/siconv.h"

namespace Kelvo::Support
{
    class IConversionListener;
    class IWideStreamConverter;
    struct SqlToCFunctorSettings;
    class IntervalParserHolder;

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

        /// Narrow text into a C type that is not character data, read by the parsing routines
        /// of CharToOtherTypesConversion; a fixed-size target keeps its bytes unless a value
        /// is stored, and without a target the same checks run on a scratch value.
        static void ToValue(
            TDWType in_cType,
            const char* in_text,
            std::int32_t in_length,
            const SqlToCFunctorSettings& in_settings,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Narrow text into an interval C type (the literal parser kept in io_holder).
        static void ToInterval(
            TDWType in_cType,
            const char* in_text,
            std::int32_t in_length,
            const SqlToCFunctorSettings& in_settings,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            IntervalParserHolder* io_holder);

        /// Wide text, narrowed to one byte per code unit first: a character above U+00FF
        /// posts invalid character value for cast and leaves the target untouched.
        static void WideToValue(
            TDWType in_cType,
            const void* in_text,
            std::int32_t in_byteLength,
            const SqlToCFunctorSettings& in_settings,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            IntervalParserHolder* io_holder = nullptr);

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

        /// The direct way for a pair of transcoder codes (tools/siconv) whose target code
        /// unit has in_unit bytes: converts into the capacity io_targetLength brings, less a
        /// terminating code unit, and leaves the byte length of the whole converted text.
        static void ConvertDirect(
            int in_sourceCode,
            int in_targetCode,
            std::int32_t in_unit,
            const unsigned char* in_source,
            std::int32_t in_length,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// ConvertDirect from UTF-8 into UTF-16LE, with the same results: the leading ASCII
        /// bytes are widened here eight at a time, and the transcoder takes over from the
        /// first byte that is not ASCII (or the first that no longer fits), given the room
        /// that is left. Without a target, text that is all ASCII is measured here. Inlined
        /// into the bulk converter's row loop: most values are a few ASCII bytes.
        [[gnu::always_inline]] static void ConvertUtf8ToUtf16Le(
            const unsigned char* in_source,
            std::int32_t in_length,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            constexpr std::int32_t UNIT = 2;
            const std::int32_t capacity = ConversionUtilities::NormalizeTargetLength(io_targetLength);
            const auto length = static_cast<std::size_t>(ConversionUtilities::NormalizeTargetLength(in_length));
            if (nullptr == in_target)
            {
                if (AsciiWidening::CountAsciiPrefix(in_source, length) == length)
                {
                    io_targetLength = SqlToCSupport::ReportedLength(static_cast<std::int64_t>(length) * UNIT);
                    return;
                }
            }
            else if (capacity >= UNIT)
            {
                auto* target = static_cast<unsigned char*>(in_target);
                const std::size_t room = static_cast<std::size_t>(capacity - UNIT) / UNIT;
                const std::size_t ascii = AsciiWidening::WidenAsciiPrefix(in_source, std::min(length, room), target);
                if (ascii == length)
                {
                    target[UNIT * ascii] = 0;
                    target[UNIT * ascii + 1] = 0;
                    io_targetLength = static_cast<std::int32_t>(UNIT * ascii);
                    return;
                }
                // The rest into the rest of the element: the room left for its characters is
                // the room the whole text had less the units written.
                std::int32_t rest = capacity - static_cast<std::int32_t>(UNIT * ascii);
                ConvertDirect(
                    SICONV_UTF8, SICONV_UTF16LE, UNIT, in_source + ascii, static_cast<std::int32_t>(length - ascii),
                    target + UNIT * ascii, rest, in_listener);
                io_targetLength = (rest < 0)
                                      ? rest
                                      : SqlToCSupport::ReportedLength(
                                            static_cast<std::int64_t>(rest) + UNIT * static_cast<std::int64_t>(ascii));
                return;
            }
            ConvertDirect(
                SICONV_UTF8, SICONV_UTF16LE, UNIT, in_source, static_cast<std::int32_t>(length), in_target,
                io_targetLength, in_listener);
        }

    protected:
        /// The capacity captured when the functor was made.
        std::int32_t GetBufferLength() const noexcept
        {
            return m_bufferLength;
        }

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
}
