#pragma once

#include <cstdint>
#include <string>

#include "SQLEngine/Executor/ETree/Value/ETServerTextConverter.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFn.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETText.h"

namespace Kelvo::SQLEngine
{
    /// Result delivery shared by the scalar functions.
    namespace ETFnResult
    {
        /// The request's holder becomes NULL; returns false.
        bool Null(ETDataRequest& io_request);

        /// Text in the result holder's encoding, piecewise by the request.
        bool Text(ETDataRequest& io_request, const std::u32string& in_text);

        /// An integer in the result holder's integer type (22003 when it does not fit).
        bool Integer(ETDataRequest& io_request, std::int64_t in_value);
    }

    /// Argument access of the string functions: text decoded by character, integers.
    template <typename TBase>
    class ETTextFnT : public TBase
    {
    protected:
        using TBase::TBase;

        bool ReadText(std::size_t in_index, std::u32string& out_text)
        {
            const std::uint8_t* bytes = nullptr;
            std::uint32_t length = 0;
            if (!this->FetchBytes(in_index, bytes, length))
            {
                return false;
            }
            out_text = ETText::Decode(bytes, length, ETText::EncodingOf(this->ArgumentType(in_index)));
            return true;
        }

        /// Text as the server's functions that change characters read it: narrow text
        /// (which may hold the bytes of a cast from a binary value) with an invalid sequence
        /// as its replacement characters.
        bool ReadTextAsServerStrings(std::size_t in_index, std::u32string& out_text)
        {
            if (ETText::IsWide(ETText::EncodingOf(this->ArgumentType(in_index))))
            {
                return ReadText(in_index, out_text);
            }
            const std::uint8_t* bytes = nullptr;
            std::uint32_t length = 0;
            if (!this->FetchBytes(in_index, bytes, length))
            {
                return false;
            }
            out_text = ETReadBytesAsServerStrings(bytes, length);
            return true;
        }

        bool ReadInt(std::size_t in_index, std::int64_t& out_value)
        {
            Support::SqlData* holder = this->Retrieve(in_index);
            if (nullptr == holder)
            {
                return false;
            }
            const void* buffer = holder->GetBuffer();
            switch (holder->GetLength())
            {
                case 8: out_value = *static_cast<const std::int64_t*>(buffer); break;
                case 2: out_value = *static_cast<const std::int16_t*>(buffer); break;
                case 1: out_value = *static_cast<const std::int8_t*>(buffer); break;
                default: out_value = *static_cast<const std::int32_t*>(buffer); break;
            }
            return true;
        }

        /// The text (argument 0) and the integers after it (1, and 2 where out_second is
        /// given), each read: false when any of them is NULL.
        bool ReadTextAndInts(std::u32string& out_text, std::int64_t& out_first, std::int64_t* out_second = nullptr)
        {
            const bool hasText = ReadText(0, out_text);
            const bool hasFirst = ReadInt(1, out_first);
            const bool hasSecond = (nullptr == out_second) || ReadInt(2, *out_second);
            return hasText && hasFirst && hasSecond;
        }

        /// Texts 0 and 1, both read: false when either is NULL.
        bool ReadTwoTexts(std::u32string& out_first, std::u32string& out_second)
        {
            const bool hasFirst = ReadText(0, out_first);
            const bool hasSecond = ReadText(1, out_second);
            return hasFirst && hasSecond;
        }
    };

    using ETFnArgsText = ETUnaryFnT<std::uint8_t>;
    using ETFnArgsInt = ETUnaryFnT<std::int32_t>;
    using ETFnArgsTextInt = ETBinaryFnT<std::uint8_t, std::int32_t>;
    using ETFnArgsTextText = ETBinaryFnT<std::uint8_t, std::uint8_t>;
    using ETFnArgsTextTextInt = ETTernaryFnT<std::uint8_t, std::uint8_t, std::int32_t>;
    using ETFnArgsTextIntInt = ETTernaryFnT<std::uint8_t, std::int32_t, std::int32_t>;
    using ETFnArgsText3 = ETTernaryFnT<std::uint8_t, std::uint8_t, std::uint8_t>;
    using ETFnArgsInsert = ETQuaternaryFnT<std::uint8_t, std::int32_t, std::int32_t, std::uint8_t>;

#define KELVO_ET_STRING_FN(NAME, BASE)                                                                   \
    class NAME : public ETTextFnT<BASE>                                                                  \
    {                                                                                                    \
    public:                                                                                              \
        NAME(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) : \
            ETTextFnT(in_argsMetadata, std::move(in_arguments))                                          \
        {                                                                                                \
        }                                                                                                \
        Support::kelvo_wstring GetLogString() const override                                             \
        {                                                                                                \
            return Support::kelvo_wstring(#NAME);                                                        \
        }                                                                                                \
        bool RetrieveData(ETDataRequest& io_request) override;                                           \
    }

    KELVO_ET_STRING_FN(ETAsciiFn, ETFnArgsText);
    // CHAR: the character of the code modulo 256, none for a negative code.
    KELVO_ET_STRING_FN(ETCharFn, ETFnArgsInt);
    KELVO_ET_STRING_FN(ETInsertFn, ETFnArgsInsert);
    KELVO_ET_STRING_FN(ETLCaseFn, ETFnArgsText);
    KELVO_ET_STRING_FN(ETUCaseFn, ETFnArgsText);
    KELVO_ET_STRING_FN(ETLeftFn, ETFnArgsTextInt);
    KELVO_ET_STRING_FN(ETRightFn, ETFnArgsTextInt);
    // LOCATE: an empty text is found at 1, nothing before a start of 1, and a NULL start
    // finds nothing.
    KELVO_ET_STRING_FN(ETLocate2Fn, ETFnArgsTextText);
    KELVO_ET_STRING_FN(ETLocate3Fn, ETFnArgsTextTextInt);
    KELVO_ET_STRING_FN(ETLTrimFn, ETFnArgsText);
    KELVO_ET_STRING_FN(ETRTrimFn, ETFnArgsText);
    KELVO_ET_STRING_FN(ETTrimFn, ETFnArgsText);
    KELVO_ET_STRING_FN(ETReplaceFn, ETFnArgsText3);
    // SOUNDEX: any text; one that begins with no letter stays as it is.
    KELVO_ET_STRING_FN(ETSoundExFn, ETFnArgsText);
    // SUBSTRING: a start of 0 counts as 1, a negative one from the end.
    KELVO_ET_STRING_FN(ETSubstring2Fn, ETFnArgsTextInt);
    KELVO_ET_STRING_FN(ETSubstring3Fn, ETFnArgsTextIntInt);
    KELVO_ET_STRING_FN(ETConcatFn, ETFnArgsTextText);
    // REPEAT: nothing for a negative count.
    KELVO_ET_STRING_FN(ETRepeatFn, ETFnArgsTextInt);
    // HEX: an integer's 64 bits in sixteen's digits without leading zeros, bytes (text as its
    // UTF-8 bytes) two upper-case digits each.
    KELVO_ET_STRING_FN(ETHexFn, ETFnArgsText);
    // UNHEX: the bytes of the digits, an odd count read with a leading 0; NULL for any other
    // character.
    KELVO_ET_STRING_FN(ETUnhexFn, ETFnArgsText);
#undef KELVO_ET_STRING_FN

    /// LENGTH in characters: the escape's form leaves out trailing spaces (the server is sent
    /// the length of the text without them), the bare name counts them.
    class ETLengthFn : public ETTextFnT<ETFnArgsText>
    {
    public:
        ETLengthFn(
            const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata,
            ETValueListPtr in_arguments,
            bool in_countsTrailingSpaces = false) :
            ETTextFnT(in_argsMetadata, std::move(in_arguments)),
            m_countsTrailingSpaces(in_countsTrailingSpaces)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETLengthFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        bool m_countsTrailingSpaces;
    };

    /// SPACE(k): k spaces, k limited to 0..255. The spaces are encoded once, in the result
    /// encoding the factory gives, and served from that buffer.
    class ETSpaceFn : public ETTextFnT<ETFnArgsInt>
    {
    public:
        ETSpaceFn(
            const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata,
            ETValueListPtr in_arguments,
            Support::EncodingType in_resultEncoding = Support::ENC_UTF8);

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETSpaceFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        Support::EncodingType m_encoding;
        std::string m_spaces;
        std::size_t m_bytesPerSpace;
    };
}
