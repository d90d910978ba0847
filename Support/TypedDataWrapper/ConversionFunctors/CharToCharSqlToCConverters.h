#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlCharToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class ISqlToCBulkConverter;
    class ISqlToCConverter;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// The functors of the character-to-character converters. The choice among them is
    /// SqlCharToCFunctor::ChooseKind; the work is SqlCharToCFunctor's (its call), the types
    /// name the way and what each keeps.

    /// The bytes are already in the target encoding (code unit W bytes): copied, cut at
    /// the captured capacity on a code-unit boundary.
    template <int W>
    class CharToCharIdentEncCvtFunctor : public SqlCharToCFunctor
    {
    public:
        CharToCharIdentEncCvtFunctor(EncodingType in_source, EncodingType in_target, std::int32_t in_capacity) :
            SqlCharToCFunctor(in_source, in_target, in_capacity)
        {
        }

        /// A text that fits (with its terminator) is copied here, with the code unit known
        /// when compiled; a cut one takes the shared copy.
        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const
        {
            const std::int32_t length = ConversionUtilities::NormalizeTargetLength(in_sourceLength);
            if ((nullptr == in_target) || !Fits(length, GetCapacity(io_targetLength)))
            {
                SqlCharToCFunctor::operator()(in_source, in_sourceLength, in_target, io_targetLength, in_listener);
                return;
            }
            CopyFitting(static_cast<const unsigned char*>(in_source), length, static_cast<unsigned char*>(in_target));
            io_targetLength = length;
        }

        /// A text that fits whole with its terminator into in_capacity bytes: written, its
        /// length left in out_length, true. Otherwise false, nothing written (for a bulk loop
        /// that writes such texts itself and hands the others to the call).
        static bool TryWriteWhole(
            const unsigned char* in_source,
            std::int32_t in_length,
            unsigned char* out_target,
            std::int32_t in_capacity,
            std::int32_t& out_length) noexcept
        {
            if (!Fits(in_length, in_capacity))
            {
                return false;
            }
            CopyFitting(in_source, in_length, out_target);
            out_length = in_length;
            return true;
        }

        /// The capacity of an element given in_incomingLength bytes.
        std::int32_t GetCapacity(std::int32_t in_incomingLength) const noexcept
        {
            return SqlToCSupport::Capacity(GetBufferLength(), in_incomingLength);
        }

        /// Whether a text of in_length bytes and its terminator fit in_capacity bytes.
        static bool Fits(std::int32_t in_length, std::int32_t in_capacity) noexcept
        {
            return static_cast<std::int64_t>(in_capacity) >= static_cast<std::int64_t>(in_length) + W;
        }

        /// A text that Fits: its in_length bytes and the terminator.
        static void CopyFitting(
            const unsigned char* in_source,
            std::int32_t in_length,
            unsigned char* out_target) noexcept
        {
            static constexpr unsigned char TERMINATOR[W] = {};
            CopyText(in_source, static_cast<std::size_t>(in_length), out_target);
            std::memcpy(out_target + in_length, TERMINATOR, W);
        }

        static void AppendName(std::string& io_name)
        {
            io_name += "class Kelvo::Support::CharToCharIdentEncCvtFunctor<" + std::to_string(W) + ">";
        }

    private:
        /// The first and the last sizeof(T) bytes of in_count (from sizeof(T) to twice that),
        /// overlapping in the middle.
        template <typename T>
        static void CopyHeadAndTail(
            const unsigned char* in_source,
            std::size_t in_count,
            unsigned char* out_target) noexcept
        {
            T head{};
            T tail{};
            std::memcpy(&head, in_source, sizeof(T));
            std::memcpy(&tail, in_source + in_count - sizeof(T), sizeof(T));
            std::memcpy(out_target, &head, sizeof(T));
            std::memcpy(out_target + in_count - sizeof(T), &tail, sizeof(T));
        }

        /// The bytes of a text: short ones (most column values) by two overlapping loads and
        /// stores each, without a call; none outside the in_count bytes is read or written.
        static void CopyText(const unsigned char* in_source, std::size_t in_count, unsigned char* out_target) noexcept
        {
            if (in_count > 16)
            {
                std::memcpy(out_target, in_source, in_count);
            }
            else if (in_count >= 8)
            {
                CopyHeadAndTail<std::uint64_t>(in_source, in_count, out_target);
            }
            else if (in_count >= 4)
            {
                CopyHeadAndTail<std::uint32_t>(in_source, in_count, out_target);
            }
            else if (in_count > 0)
            {
                const unsigned char first = in_source[0];
                const unsigned char middle = in_source[in_count / 2];
                const unsigned char last = in_source[in_count - 1];
                out_target[0] = first;
                out_target[in_count / 2] = middle;
                out_target[in_count - 1] = last;
            }
        }
    };

    /// One of the thirty pairs with a direct transcoder; holds nothing of its own beyond
    /// the pair. The capacity is that of each call.
    template <EncodingType S, EncodingType T>
    class OptimizedSqlToCEncodingConverter : public SqlCharToCFunctor
    {
    public:
        /// Checks that the two metadata carry the pair (assertion failures otherwise).
        OptimizedSqlToCEncodingConverter(const SqlTypeMetadata& in_sqlMetadata, const SqlCTypeMetadata& in_cMetadata);

        /// The direct way with the pair's transcoder codes and code unit known when compiled
        /// (a row of a bulk block pays no choice or lookup), inlined into the row loop.
        [[gnu::always_inline]] void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const
        {
            if constexpr ((ENC_UTF8 == S) && (ENC_UTF16_LE == T))
            {
                ConvertUtf8ToUtf16Le(
                    static_cast<const unsigned char*>(in_source), in_sourceLength, in_target, io_targetLength,
                    in_listener);
            }
            else
            {
                ConvertDirect(
                    TranscoderCode(S), TranscoderCode(T), TARGET_UNIT, static_cast<const unsigned char*>(in_source),
                    ConversionUtilities::NormalizeTargetLength(in_sourceLength), in_target, io_targetLength,
                    in_listener);
            }
        }

        /// UTF-8 into UTF-16LE: a text all of ASCII that fits whole with its terminator into
        /// in_capacity bytes is written, its length left in out_length, true. Otherwise false:
        /// the ASCII bytes before the first other one may have been written, as the call
        /// writes them again (for a bulk loop that writes such texts itself and hands the
        /// others to the call).
        static bool TryWriteWhole(
            const unsigned char* in_source,
            std::int32_t in_length,
            unsigned char* out_target,
            std::int32_t in_capacity,
            std::int32_t& out_length) noexcept requires((ENC_UTF8 == S) && (ENC_UTF16_LE == T))
        {
            if ((static_cast<std::int64_t>(in_length) + 1) * 2 > in_capacity)
            {
                return false;
            }
            const auto length = static_cast<std::size_t>(in_length);
            if (AsciiWidening::WidenAsciiPrefix(in_source, length, out_target) != length)
            {
                return false;
            }
            out_target[2 * length] = 0;
            out_target[2 * length + 1] = 0;
            out_length = 2 * in_length;
            return true;
        }

        /// The capacity of an element given in_incomingLength bytes.
        std::int32_t GetCapacity(std::int32_t in_incomingLength) const noexcept
        {
            return ConversionUtilities::NormalizeTargetLength(in_incomingLength);
        }

        static void AppendName(std::string& io_name)
        {
            io_name += "class Kelvo::Support::OptimizedSqlToCEncodingConverter<" + std::to_string(static_cast<int>(S)) +
                       "," + std::to_string(static_cast<int>(T)) + ">";
        }

    private:
        /// The transcoder's code of an encoding of the thirty pairs (ibm-5348 is
        /// converted as cp1252); siconv_encoding's answers.
        static constexpr int TranscoderCode(EncodingType in_encoding) noexcept
        {
            return (ENC_IBM_5348 == in_encoding) ? static_cast<int>(ENC_CP1252) : static_cast<int>(in_encoding);
        }

        static constexpr std::int32_t TARGET_UNIT =
            ((ENC_UTF16_LE == T) || (ENC_UTF16_BE == T)) ? 2 : (((ENC_UTF32_LE == T) || (ENC_UTF32_BE == T)) ? 4 : 1);
    };

    /// Every other pair: a stream converter of the platform, made on first use and kept.
    /// The capacity is that of each call.
    class CharToFromWCharCvtFunctor : public SqlCharToCFunctor
    {
    public:
        CharToFromWCharCvtFunctor(EncodingType in_source, EncodingType in_target) :
            SqlCharToCFunctor(in_source, in_target, std::numeric_limits<std::int32_t>::max())
        {
        }

        static void AppendName(std::string& io_name)
        {
            io_name += "class Kelvo::Support::CharToFromWCharCvtFunctor";
        }
    };

    /// The maker of the twelve character-to-character cells: the converter follows from
    /// the source and target encodings alone (a copy, one of the thirty direct pairs, or
    /// the general converter); the copy keeps the target's capacity. Never empty.
    std::unique_ptr<ISqlToCConverter> CreateCharToCharSqlToCConverter(
        SqlTypeMetadata& in_sourceMetadata,
        SqlCTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource);

    /// The converter of one of the thirty direct pairs, null for any other pair.
    std::unique_ptr<ISqlToCConverter> CreateOptimizedSqlToCEncodingConverter(
        EncodingType in_source,
        EncodingType in_target,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata);

    /// The bulk converter of the twelve character-to-character cells, chosen as
    /// CreateCharToCharSqlToCConverter chooses; never empty.
    std::unique_ptr<ISqlToCBulkConverter> CreateCharToCharSqlToCBulkConverter(
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata);

    /// The bulk converter of one of the thirty direct pairs, null for any other pair.
    std::unique_ptr<ISqlToCBulkConverter> CreateOptimizedSqlToCEncodingBulkConverter(
        EncodingType in_source,
        EncodingType in_target,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata);
}
