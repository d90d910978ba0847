#include "Support/TypedDataWrapper/TypeConverter.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

        template <typename TChar>
        void WriteHex(const std::uint8_t* in_bytes, std::uint32_t in_count, TChar* out_chars, bool in_reverse)
        {
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                const std::uint8_t byte = in_reverse ? in_bytes[in_count - 1 - i] : in_bytes[i];
                out_chars[2 * i] = static_cast<TChar>(HEX_DIGITS[byte >> 4]);
                out_chars[2 * i + 1] = static_cast<TChar>(HEX_DIGITS[byte & 0x0F]);
            }
        }
    }

    void TypeConverter::ConvertBinaryToHex(
        const std::uint8_t* in_bytes,
        std::uint32_t in_count,
        char* out_chars,
        bool in_reverse)
    {
        WriteHex(in_bytes, in_count, out_chars, in_reverse);
    }

    void TypeConverter::ConvertBinaryToHex(
        const std::uint8_t* in_bytes,
        std::uint32_t in_count,
        char16_t* out_chars,
        bool in_reverse)
    {
        WriteHex(in_bytes, in_count, out_chars, in_reverse);
    }
}
