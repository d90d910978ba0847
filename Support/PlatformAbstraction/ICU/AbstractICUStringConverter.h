#pragma once

#include <cstdint>

#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"

struct UConverter;

namespace Kelvo::Support
{
    /// The conversions shared by the string converters built on ICU converters. UTF-16LE is
    /// copied directly; every other encoding goes through an ICU converter that a subclass
    /// lends for the one call (TakeConverter / GiveBackConverter). A subclass may also try a
    /// faster route ahead of ICU (TryFastDecode / TryFastEncode), and says how large encoded
    /// text can get (GetEncodedLengthBound).
    class AbstractICUStringConverter : public IWStringConverter
    {
    public:
        ~AbstractICUStringConverter() override = default;

        void ConvertToWString(
            const void* in_buffer,
            std::int32_t in_byteLength,
            EncodingType in_encoding,
            kelvo_wstring& out_string) override;

        std::int32_t GetUpperBoundLengthAsEncoding(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) override;

        std::int32_t GetUpperBoundLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target) override;

        std::int32_t GetLengthAsEncoding(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) override;

        std::int32_t GetLengthAsEncoding(const kelvo_wstring& in_string, EncodingType in_target) override;

        std::int32_t ConvertFromWString(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            bool* out_truncated,
            std::int32_t* out_neededLength = nullptr) override;

        std::int32_t ConvertFromWString(
            const kelvo_wstring& in_string,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            bool* out_truncated,
            std::int32_t* out_neededLength = nullptr) override;

        std::int32_t GetNullTerminatedStringLength(const void* in_buffer, EncodingType in_encoding) override;

        bool ConvertFromASCIIString(
            const char* in_ascii,
            std::int32_t in_length,
            void* out_target,
            std::int32_t in_targetLength,
            EncodingType in_targetEncoding,
            bool in_addNul) override;

        bool ConvertToASCIIString(
            const void* in_source,
            std::int32_t in_byteLength,
            EncodingType in_sourceEncoding,
            char* out_target,
            std::int32_t in_targetLength) override;

    protected:
        AbstractICUStringConverter() = default;

        /// The bytes of in_unitCount UTF-16 code units; throws when that exceeds 32 bits.
        static std::int32_t UTF16ByteLength(std::int32_t in_unitCount);

        /// Borrows one converter of an encoding for a scope: TakeConverter at construction,
        /// GiveBackConverter at destruction. Callers that leave the converter in an error or
        /// truncated state reset it before giving it back.
        class BorrowedConverter
        {
        public:
            /// Fails with "ICUCreateUConverterErr" when a new converter cannot be opened.
            BorrowedConverter(AbstractICUStringConverter& in_owner, EncodingType in_encoding);
            ~BorrowedConverter();

            BorrowedConverter(const BorrowedConverter&) = delete;
            BorrowedConverter& operator=(const BorrowedConverter&) = delete;

            UConverter* Get() const
            {
                return m_converter;
            }

        private:
            AbstractICUStringConverter& m_owner;
            EncodingType m_encoding;
            UConverter* m_converter;
        };

        /// A converter for the encoding, in its initial state; throws
        /// "ICUCreateUConverterErr" when none can be opened.
        virtual UConverter* TakeConverter(EncodingType in_encoding) = 0;

        /// Takes back a converter from TakeConverter, in its initial state.
        virtual void GiveBackConverter(EncodingType in_encoding, UConverter* in_converter) noexcept = 0;

        /// A byte count that in_unitCount code units (not NULL) encoded into in_target never
        /// exceed; may measure with GetLengthAsEncoding.
        virtual std::int32_t GetEncodedLengthBound(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            EncodingType in_target) = 0;

        /// Decodes bytes (at least one; not UTF-16LE) without ICU when it can; false leaves the
        /// work to ICU.
        virtual bool TryFastDecode(
            const void* in_buffer,
            std::int32_t in_byteLength,
            EncodingType in_encoding,
            kelvo_wstring& out_string);

        /// Encodes code units (not NULL; not into UTF-16LE) without ICU when it can, setting
        /// out_length and out_truncated; false leaves the work to ICU.
        virtual bool TryFastEncode(
            const char16_t* in_units,
            std::int32_t in_unitCount,
            void* out_buffer,
            std::int32_t in_bufferLength,
            EncodingType in_target,
            std::int32_t& out_length,
            bool& out_truncated);
    };
}
