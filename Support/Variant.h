#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Where the text of a Variant came from. The numbers are fixed.
    enum VariantType : std::int32_t
    {
        VARIANT_WSTRING = 0,
        VARIANT_STRING = 1, ///< narrow text in the application ANSI encoding
        VARIANT_UINT16 = 2,
        VARIANT_UINT32 = 3,
        VARIANT_UINT64 = 4,
        VARIANT_INT16 = 5,
        VARIANT_NULL = 8
    };

    /// A setting value held as text with a tag: connection-string values, DSN entries, ini
    /// and registry values, the allowed values of a connection setting. Numbers are kept as
    /// their decimal text, so every value can be written back as text; the typed getters
    /// parse the text on demand, whatever the tag.
    ///
    /// Not synchronised; copies are independent.
    class Variant
    {
    public:
        /// A null value (tag VARIANT_NULL, NULL text).
        Variant() noexcept;

        Variant(const kelvo_wstring& in_value);
        Variant(kelvo_wstring&& io_value) noexcept;

        /// NUL-terminated UTF-16 text.
        Variant(const char16_t* in_value);

        /// Narrow text in the application ANSI encoding, converted now.
        Variant(const kelvo_string& in_value);

        /// The decimal text of the number.
        explicit Variant(std::int16_t in_value);
        explicit Variant(std::uint16_t in_value);
        explicit Variant(std::uint32_t in_value);
        explicit Variant(std::uint64_t in_value);

        Variant(const Variant& in_other);

        /// Leaves the source's text NULL.
        Variant(Variant&& io_other) noexcept;

        ~Variant();

        /// Copies text and tag.
        Variant& operator=(const Variant& in_other);
        Variant& operator=(Variant&& io_other) noexcept;

        /// Sets the text with tag VARIANT_WSTRING.
        Variant& operator=(const kelvo_wstring& in_value);

        /// True when the texts differ exactly; the tags are not compared.
        bool operator!=(const Variant& in_other) const;
        bool operator==(const Variant& in_other) const
        {
            return !(*this != in_other);
        }

        VariantType GetType() const noexcept
        {
            return m_type;
        }

        bool IsNull() const noexcept
        {
            return VARIANT_NULL == m_type;
        }

        const kelvo_wstring& GetWString() const noexcept
        {
            return m_value;
        }

        /// The text as UTF-8; empty for a NULL or empty text.
        kelvo_string GetString() const;

        /// False for a null value, an empty text, "false" or "no" in any letter case, and
        /// the one-character texts 0, F, N, f and n; true for everything else.
        bool GetBool() const;

        /// The text parsed strictly (an optional sign and decimal digits only, within the
        /// type's range); NumberConversionException subclasses otherwise.
        std::int16_t GetInt16() const;
        std::int32_t GetInt32() const;
        std::uint16_t GetUInt16() const;
        std::uint32_t GetUInt32() const;
        std::uint64_t GetUInt64() const;

        /// The rule of GetBool on narrow text: false for length 0, "false" or "no" in any
        /// ASCII letter case, and the one-byte texts 0, F, N, f and n. A null pointer ends
        /// the process.
        static bool StringToBool(const char* in_string, std::size_t in_length);
        static bool StringToBool(const kelvo_string& in_string);

    private:
        kelvo_wstring m_value;
        VariantType m_type;
    };
}
