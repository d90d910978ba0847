#pragma once

#include <cstdint>
#include <memory>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// The kinds of value an AttributeData holds (its tag). The numbers are fixed: tables of
    /// attributes name them.
    enum AttributeType : std::int32_t
    {
        ATTR_POINTER = 0,    ///< untyped pointer into the caller's memory, not owned
        ATTR_WSTRING = 2,    ///< owned heap kelvo_wstring
        ATTR_INT32 = 3,
        ATTR_UINT32 = 4,
        ATTR_INT16 = 5,      ///< low 16 bits of the slot
        ATTR_UINT16 = 6,     ///< low 16 bits of the slot
        ATTR_INT_NATIVE = 7, ///< signed pointer-sized integer
        ATTR_UINT_NATIVE = 8 ///< unsigned pointer-sized integer
    };

    /// The value of an ODBC attribute or a data-source property: a tag and one pointer-sized
    /// slot holding a pointer, an owned wide string or an integer. The ODBC layer and the
    /// data-source interface store and hand back attributes in this form.
    ///
    /// A typed getter asked for a kind of value the tag does not hold throws
    /// InvalidOperationException ("InvalidOperation"); a few getters widen smaller integers
    /// (see each). Not synchronised: one thread at a time, or read-only.
    class AttributeData
    {
    public:
        // Factories: each makes a new heap object owned by the caller.

        static std::unique_ptr<AttributeData> MakeNewPointerAttributeData(void* in_value);
        static std::unique_ptr<AttributeData> MakeNewInt32AttributeData(std::int32_t in_value);
        static std::unique_ptr<AttributeData> MakeNewUInt32AttributeData(std::uint32_t in_value);
        static std::unique_ptr<AttributeData> MakeNewInt16AttributeData(std::int16_t in_value);
        static std::unique_ptr<AttributeData> MakeNewUInt16AttributeData(std::uint16_t in_value);
        static std::unique_ptr<AttributeData> MakeNewIntNativeAttributeData(std::intptr_t in_value);
        static std::unique_ptr<AttributeData> MakeNewUIntNativeAttributeData(std::uintptr_t in_value);

        /// A copy of the string.
        static std::unique_ptr<AttributeData> MakeNewWStringAttributeData(const kelvo_wstring& in_value);

        /// Takes ownership of a heap string (allocated with new; null is taken as a NULL
        /// string).
        static std::unique_ptr<AttributeData> MakeNewWStringAttributeData(kelvo_wstring* in_value);

        /// Moves the text into a new heap string; the source is left NULL.
        static std::unique_ptr<AttributeData> MakeNewWStringAttributeData(kelvo_wstring&& io_value);

        /// An unsigned pointer-sized value, for callers that keep the object by value.
        explicit AttributeData(std::uintptr_t in_value) noexcept;

        /// Deep copies (the string is copied).
        AttributeData(const AttributeData& in_other);
        AttributeData& operator=(const AttributeData& in_other);

        ~AttributeData();

        /// A new heap object with the same tag and value; the string is deep-copied.
        std::unique_ptr<AttributeData> Clone() const;

        /// Equal when the tags are equal and so are the values (strings exactly, two NULL
        /// strings equal). Different tags are unequal whatever the values.
        bool operator==(const AttributeData& in_other) const;
        bool operator!=(const AttributeData& in_other) const
        {
            return !(*this == in_other);
        }

        AttributeType GetAttributeType() const noexcept
        {
            return m_type;
        }

        /// Tag ATTR_POINTER.
        void* GetPointerValue() const;

        /// Tag ATTR_WSTRING.
        const kelvo_wstring& GetWStringValue() const;

        /// Tag ATTR_INT16.
        std::int16_t GetInt16Value() const;

        /// Tag ATTR_UINT16.
        std::uint16_t GetUInt16Value() const;

        /// Tags ATTR_INT32, ATTR_INT16 (sign-extended) and ATTR_UINT16 (zero-extended).
        std::int32_t GetInt32Value() const;

        /// Tags ATTR_UINT32 and ATTR_UINT16 (zero-extended).
        std::uint32_t GetUInt32Value() const;

        /// Tags ATTR_INT_NATIVE and ATTR_INT32.
        std::intptr_t GetIntNativeValue() const;

        /// Tags ATTR_UINT_NATIVE and ATTR_UINT32.
        std::uintptr_t GetUIntNativeValue() const;

        /// The value as text for logs: a pointer as "0x" and all its hexadecimal digits
        /// (upper case, leading zeros kept), a string as itself, integers in decimal.
        kelvo_wstring ToString() const;

    private:
        AttributeData(AttributeType in_type, std::uintptr_t in_value) noexcept;

        /// Throws InvalidOperationException naming the getter and the position of the check.
        [[noreturn]] static void ThrowWrongType(const char* in_getterName, const char* in_file, int in_line);

        /// Fails the assertion for a tag outside the table.
        [[noreturn]] void FailInvalidType() const;

        kelvo_wstring* GetString() const noexcept
        {
            return reinterpret_cast<kelvo_wstring*>(m_value);
        }

        AttributeType m_type;

        /// The pointer, the owned string pointer or the integer; 16-bit values in the low 16
        /// bits, 32-bit values in the low 32 bits.
        std::uintptr_t m_value;
    };

    /// A stored attribute value shared with its readers. A store never changes a value it
    /// has shared: it stores a new one in its place, and the copy a reader holds keeps the old
    /// one alive, whole, for as long as it is held.
    using SharedAttributeData = std::shared_ptr<const AttributeData>;

    /// A value whose owner outlives every reader and never replaces it (the driver-wide
    /// properties, stored while the driver loads), handed out in the shared form without
    /// taking a share of it.
    inline SharedAttributeData ShareUnreplaced(const AttributeData* in_value) noexcept
    {
        return SharedAttributeData(SharedAttributeData(), in_value);
    }
}
