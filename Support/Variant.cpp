/*
 * Stores strings and integers as one text plus a tag, and turns that text back into booleans,
 * integers or UTF-8 on request. Constructors format numbers through NumberConverter; the integer
 * getters parse the text anew at each call, so a value set as one integer type can be read as
 * another if it fits. GetBool on wide text and StringToBool on narrow text are separate code for
 * the same rule, sharing only IsFalseLetter, so a change to one must be made in the other.
 */
#include "Support/Variant.h"

#include <utility>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::Support
{
    namespace
    {
        bool IsFalseLetter(char16_t in_char)
        {
            return (u'0' == in_char) || (u'F' == in_char) || (u'N' == in_char) || (u'f' == in_char) ||
                   (u'n' == in_char);
        }
    }

    Variant::Variant() noexcept :
        m_type(VARIANT_NULL)
    {
    }

    Variant::Variant(const kelvo_wstring& in_value) :
        m_value(in_value),
        m_type(VARIANT_WSTRING)
    {
    }

    Variant::Variant(kelvo_wstring&& io_value) noexcept :
        m_value(std::move(io_value)),
        m_type(VARIANT_WSTRING)
    {
    }

    // A null pointer gives a NULL text under the tag VARIANT_WSTRING, so IsNull(), which looks at
    // the tag, returns false for it.
    Variant::Variant(const char16_t* in_value) :
        m_value(in_value),
        m_type(VARIANT_WSTRING)
    {
    }

    Variant::Variant(const kelvo_string& in_value) :
        m_value(in_value),
        m_type(VARIANT_STRING)
    {
    }

    Variant::Variant(std::int16_t in_value) :
        m_value(NumberConverter::ConvertInt16ToWString(in_value)),
        m_type(VARIANT_INT16)
    {
    }

    Variant::Variant(std::uint16_t in_value) :
        m_value(NumberConverter::ConvertUInt16ToWString(in_value)),
        m_type(VARIANT_UINT16)
    {
    }

    Variant::Variant(std::uint32_t in_value) :
        m_value(NumberConverter::ConvertUInt32ToWString(in_value)),
        m_type(VARIANT_UINT32)
    {
    }

    Variant::Variant(std::uint64_t in_value) :
        m_value(NumberConverter::ConvertUInt64ToWString(in_value)),
        m_type(VARIANT_UINT64)
    {
    }

    Variant::Variant(const Variant& in_other) = default;

    Variant::Variant(Variant&& io_other) noexcept :
        m_value(std::move(io_other.m_value)),
        m_type(io_other.m_type)
    {
    }

    Variant::~Variant() = default;

    Variant& Variant::operator=(const Variant& in_other) = default;

    Variant& Variant::operator=(Variant&& io_other) noexcept
    {
        m_value = std::move(io_other.m_value);
        // The tag is copied, not reset, so the source keeps its old tag after its text has been
        // moved out.
        m_type = io_other.m_type;
        return *this;
    }

    Variant& Variant::operator=(const kelvo_wstring& in_value)
    {
        // The text goes first: if copying it throws, the tag has not changed yet.
        m_value = in_value;
        m_type = VARIANT_WSTRING;
        return *this;
    }

    bool Variant::operator!=(const Variant& in_other) const
    {
        // The number 7 equals the text "7" whatever their tags, but "07" differs from "7" because
        // no numeric comparison takes place.
        return m_value != in_other.m_value;
    }

    kelvo_string Variant::GetString() const
    {
        return m_value.GetAsUTF8();
    }

    bool Variant::GetBool() const
    {
        if ((VARIANT_NULL == m_type) || m_value.IsNull())
        {
            return false;
        }
        const std::int32_t length = m_value.GetLength();
        if (0 == length)
        {
            return false;
        }
        // Never destroyed: settings may still be read while the process exits.
        static const kelvo_wstring& s_false = *new kelvo_wstring(u"false");
        static const kelvo_wstring& s_no = *new kelvo_wstring(u"no");
        // The comparison follows the locale, but neither word contains an i, so the Turkish
        // folding rule cannot change the answer.
        if (m_value.IsEqual(s_false, false) || m_value.IsEqual(s_no, false))
        {
            return false;
        }
        // The length test limits the letters to one-character texts: "N" and the number 0 give
        // false, while "00", "off" and the number 10 give true.
        return !((1 == length) && IsFalseLetter(m_value.GetConstBuffer()[0]));
    }

    std::int16_t Variant::GetInt16() const
    {
        // The text decides the range, not the tag: "70000" fails here and in GetUInt16 but is read
        // by GetInt32 and GetUInt32.
        return NumberConverter::ConvertWStringToInt16(m_value, true);
    }

    std::int32_t Variant::GetInt32() const
    {
        return NumberConverter::ConvertWStringToInt32(m_value, true);
    }

    std::uint16_t Variant::GetUInt16() const
    {
        return NumberConverter::ConvertWStringToUInt16(m_value, true);
    }

    std::uint32_t Variant::GetUInt32() const
    {
        return NumberConverter::ConvertWStringToUInt32(m_value, true);
    }

    std::uint64_t Variant::GetUInt64() const
    {
        return NumberConverter::ConvertWStringToUInt64(m_value, true);
    }

    bool Variant::StringToBool(const char* in_string, std::size_t in_length)
    {
        // Checked before the length, so a null pointer is fatal even with length 0.
        KELVO_ABORT_ASSERT(in_string);
        if (0 == in_length)
        {
            return false;
        }
        if (EqualsNoCase(in_string, in_length, "false", 5) || EqualsNoCase(in_string, in_length, "no", 2))
        {
            return false;
        }
        // The cast widens the byte without its sign: 0xE9 is compared as 0x00E9, not as 0xFFE9
        // where char is signed.
        return !((1 == in_length) && IsFalseLetter(static_cast<unsigned char>(in_string[0])));
    }

    bool Variant::StringToBool(const kelvo_string& in_string)
    {
        return StringToBool(in_string.data(), in_string.size());
    }
}
