#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlSupport.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"

// The SQL-to-SQL converters that move bytes or text without reading a number or a date:
// character copies (re-encoded when the encodings differ), binary copies, hexadecimal text
// into binary, the memory image of a fixed value into binary and a GUID into its text. The
// target's declared length plays no part: the target is sized to what the value needs.

namespace Kelvo::Support
{
    class IWideStreamConverter;

    namespace SqlToSqlSupport
    {
        /// Copies the source's bytes into the target sized to them; a target that cannot grow
        /// keeps what fits, with string right truncation.
        Result CopyBytes(const void* in_bytes, std::uint64_t in_length, SqlData& io_target);

        /// Text of one encoding into a target of another through the kept stream; the bound
        /// of the converted text is taken in 64 bits and a text no holder can take is refused
        /// whole (string right truncation error).
        Result ReEncode(const SqlData& in_source, SqlData& io_target, std::unique_ptr<IWideStreamConverter>& io_stream);

        /// Pairs of hexadecimal digits into bytes (an odd last digit is ignored); a byte that
        /// is not a digit stops with invalid character value, a target that cannot grow keeps
        /// what fits with string right truncation.
        Result HexToBinary(const char* in_text, std::size_t in_length, SqlData& io_target);
    }

    /// Binary into binary, and character into character of one encoding.
    class BinaryCopyCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            return SqlToSqlSupport::CopyBytes(in_source.GetBuffer(), in_source.GetLength(), in_target);
        }
    };

    /// Narrow or wide text into narrow or wide text: a byte copy when both sides share the
    /// encoding, else a re-encoding through a stream kept for the converter's life.
    template <typename S>
    class CharToCharCvt final : public ISqlToSqlConverter
    {
    public:
        CharToCharCvt();
        ~CharToCharCvt() override;

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->IsAnyCharacterType());
            KELVO_ASSERT(in_target.GetMetadata()->IsAnyCharacterType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            if (in_source.GetMetadata()->GetEncoding() == in_target.GetMetadata()->GetEncoding())
            {
                return SqlToSqlSupport::CopyBytes(in_source.GetBuffer(), in_source.GetLength(), in_target);
            }
            return SqlToSqlSupport::ReEncode(in_source, in_target, m_stream);
        }

    private:
        std::unique_ptr<IWideStreamConverter> m_stream;
    };

    using WCharToWCharCvt = CharToCharCvt<WideText>;

    /// Narrow or wide hexadecimal text into binary.
    template <typename S>
    class VarLenToBinCvt final : public TextSourceCvt<S>
    {
    protected:
        std::unique_ptr<ConversionResult> ConvertText(const char* in_text, std::size_t in_length, SqlData& io_target) override
        {
            KELVO_ASSERT(io_target.GetMetadata()->IsBinaryType());
            return SqlToSqlSupport::HexToBinary(in_text, in_length, io_target);
        }
    };

    /// The memory image of a fixed value into binary; TIME writes its four fields without the
    /// filler after them.
    template <typename T>
    class FixedToBinaryCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_target.GetMetadata()->IsBinaryType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const T value = SqlToSqlSupport::Load<T>(in_source);
            if constexpr (std::is_same_v<T, TDWTime>)
            {
                unsigned char image[10] = {};
                std::memcpy(image, &value.Hour, 2);
                std::memcpy(image + 2, &value.Minute, 2);
                std::memcpy(image + 4, &value.Second, 2);
                std::memcpy(image + 6, &value.Fraction, 4);
                return SqlToSqlSupport::CopyBytes(image, sizeof(image), in_target);
            }
            else
            {
                return SqlToSqlSupport::CopyBytes(&value, sizeof(T), in_target);
            }
        }
    };

    /// A GUID into its 36 characters of narrow or wide text; a target that cannot take them
    /// all is numeric value out of range.
    template <typename T>
    class GuidToCharCvt final : public ISqlToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlData& in_target) override
        {
            KELVO_ASSERT(in_source.GetMetadata()->GetTDWType() == TDW_SQL_GUID);
            KELVO_ASSERT(in_target.GetMetadata()->IsAnyCharacterType());
            if (SqlToSqlNullCopied(in_source, in_target))
            {
                return nullptr;
            }
            const TDWGuid value = SqlToSqlSupport::Load<TDWGuid>(in_source);
            char text[TDWGuid::TEXT_LENGTH + 1];
            TDWGuid::ToBinaryHex(&value, text, false);
            return SqlToSqlSupport::WriteWholeText(text, TDWGuid::TEXT_LENGTH, in_target, std::is_same_v<T, WideText>);
        }
    };

    extern template class CharToCharCvt<NarrowText>;
    extern template class CharToCharCvt<WideText>;
}
