/*
 * Stores one typed value as a tag plus a pointer-sized slot and gives it back through getters that
 * check the tag first. The factories encode a value into the slot and the getters decode it with
 * matching casts, so both sides must agree on the layout. Under ATTR_WSTRING the slot is an owning
 * pointer that is never null, which copying, comparing, printing and destruction rely on. The
 * switches over the tag name the enumerators without a default and end in an assertion failure,
 * reached only by a tag outside the enumeration.
 */
#include "Support/AttributeData.h"

#include <utility>

#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        std::uintptr_t FromPointer(const void* in_pointer) noexcept
        {
            return reinterpret_cast<std::uintptr_t>(in_pointer);
        }

        // Integers keep their bits in the low part of the slot, so that equal values give
        // equal slots and the getters can narrow without a sign question.
        std::uintptr_t FromInt32(std::int32_t in_value) noexcept
        {
            // Going through the unsigned type stops sign extension: -1 is stored as 0xFFFFFFFF,
            // with the upper half of a 64-bit slot zero.
            return static_cast<std::uint32_t>(in_value);
        }

        std::uintptr_t FromInt16(std::int16_t in_value) noexcept
        {
            // Here -2 is stored as 0xFFFE, not as a slot full of leading ones.
            return static_cast<std::uint16_t>(in_value);
        }
    }

    // Takes the slot as given, without checking that it suits the tag. With ATTR_WSTRING the new
    // object becomes the owner of the string, because its destructor deletes it.
    AttributeData::AttributeData(AttributeType in_type, std::uintptr_t in_value) noexcept :
        m_type(in_type),
        m_value(in_value)
    {
    }

    AttributeData::AttributeData(std::uintptr_t in_value) noexcept :
        AttributeData(ATTR_UINT_NATIVE, in_value)
    {
    }

    AttributeData::AttributeData(const AttributeData& in_other) :
        m_type(in_other.m_type),
        m_value(in_other.m_value)
    {
        // Until the slot is replaced, both objects point at the same string. If the allocation
        // throws, the destructor does not run for this unfinished object, so the source's string
        // is not deleted.
        if (ATTR_WSTRING == m_type)
        {
            m_value = FromPointer(new kelvo_wstring(*in_other.GetString()));
        }
    }

    AttributeData& AttributeData::operator=(const AttributeData& in_other)
    {
        if (this != &in_other)
        {
            // The copy is made before anything here changes, so a failed allocation leaves the
            // target as it was. After the swaps the local object holds the old value and frees an
            // old string when it goes out of scope.
            AttributeData copy(in_other);
            std::swap(m_type, copy.m_type);
            std::swap(m_value, copy.m_value);
        }
        return *this;
    }

    AttributeData::~AttributeData()
    {
        // Only a string is owned. An ATTR_POINTER slot refers to the caller's memory and must not
        // be deleted.
        if (ATTR_WSTRING == m_type)
        {
            delete GetString();
        }
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewPointerAttributeData(void* in_value)
    {
        // The tagged constructor is private, so std::make_unique cannot call it and the factories
        // use new directly.
        return std::unique_ptr<AttributeData>(new AttributeData(ATTR_POINTER, FromPointer(in_value)));
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewInt32AttributeData(std::int32_t in_value)
    {
        return std::unique_ptr<AttributeData>(new AttributeData(ATTR_INT32, FromInt32(in_value)));
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewUInt32AttributeData(std::uint32_t in_value)
    {
        return std::unique_ptr<AttributeData>(new AttributeData(ATTR_UINT32, in_value));
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewInt16AttributeData(std::int16_t in_value)
    {
        return std::unique_ptr<AttributeData>(new AttributeData(ATTR_INT16, FromInt16(in_value)));
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewUInt16AttributeData(std::uint16_t in_value)
    {
        return std::unique_ptr<AttributeData>(new AttributeData(ATTR_UINT16, in_value));
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewIntNativeAttributeData(std::intptr_t in_value)
    {
        // The conversion to unsigned keeps the bit pattern, and GetIntNativeValue casts it back to
        // recover negative values.
        return std::unique_ptr<AttributeData>(new AttributeData(ATTR_INT_NATIVE, static_cast<std::uintptr_t>(in_value)));
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewUIntNativeAttributeData(std::uintptr_t in_value)
    {
        return std::unique_ptr<AttributeData>(new AttributeData(ATTR_UINT_NATIVE, in_value));
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewWStringAttributeData(const kelvo_wstring& in_value)
    {
        // The released pointer selects the overload that takes ownership, and that overload puts
        // it under a unique_ptr at once.
        return MakeNewWStringAttributeData(std::make_unique<kelvo_wstring>(in_value).release());
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewWStringAttributeData(kelvo_wstring* in_value)
    {
        // Owning the string from the first statement means it is freed if a later allocation
        // throws.
        std::unique_ptr<kelvo_wstring> value(in_value);
        if (!value)
        {
            // A null argument becomes a default-constructed string, because code handling
            // ATTR_WSTRING dereferences GetString() without a null test.
            value = std::make_unique<kelvo_wstring>();
        }
        // The order matters: value keeps ownership while new may still throw, and gives it up only
        // once result holds the pointer. Releasing earlier would leak the string on failure.
        std::unique_ptr<AttributeData> result(new AttributeData(ATTR_WSTRING, FromPointer(value.get())));
        value.release();
        return result;
    }

    std::unique_ptr<AttributeData> AttributeData::MakeNewWStringAttributeData(kelvo_wstring&& io_value)
    {
        return MakeNewWStringAttributeData(std::make_unique<kelvo_wstring>(std::move(io_value)).release());
    }

    std::unique_ptr<AttributeData> AttributeData::Clone() const
    {
        return std::make_unique<AttributeData>(*this);
    }

    bool AttributeData::operator==(const AttributeData& in_other) const
    {
        // The slots can be compared only under one tag, since the same bits may be a string
        // address in one object and an integer in the other.
        if (m_type != in_other.m_type)
        {
            return false;
        }
        switch (m_type)
        {
            case ATTR_WSTRING:
                // The text is compared, not the slots: two equal strings live at different
                // addresses.
                return *GetString() == *in_other.GetString();
            case ATTR_INT16:
            case ATTR_UINT16:
                // Only the bits that the getters read take part, so the upper part of the slot
                // cannot make equal values differ.
                return static_cast<std::uint16_t>(m_value) == static_cast<std::uint16_t>(in_other.m_value);
            case ATTR_INT32:
            case ATTR_UINT32:
                return static_cast<std::uint32_t>(m_value) == static_cast<std::uint32_t>(in_other.m_value);
            case ATTR_POINTER:
            case ATTR_INT_NATIVE:
            case ATTR_UINT_NATIVE:
                return m_value == in_other.m_value;
        }
        FailInvalidType();
    }

    void AttributeData::ThrowWrongType(const char* in_getterName, const char* in_file, int in_line)
    {
        LocalizableStringVecBuilder parameters(3);
        // The parameters go in as getter name, file, line; their order is part of what the message
        // text can refer to.
        parameters.AddParameter(in_getterName)
            .AddParameter(in_file)
            .AddParameter(static_cast<std::int64_t>(in_line));
        KELVO_THROW(InvalidOperationException(SupportError(KV_ERR_INVALID_OPR), std::move(parameters.GetParameters())));
    }

    void AttributeData::FailInvalidType() const
    {
        // The tag's number is the useful part of this message, since __func__ and __LINE__ name
        // this helper and not the method that called it.
        Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid attribute type %d",
                                        static_cast<int>(m_type));
    }

// The getter's own name and the position of the check go into the exception.
#define KELVO_ATTRIBUTE_WRONG_TYPE(in_getterName) ThrowWrongType((in_getterName), __FILE__, __LINE__)

    // ThrowWrongType does not return, so the group of refused tags cannot run on into the
    // assertion below it. A new enumerator has to be placed in one of the two groups, here and in
    // the other getters.
    void* AttributeData::GetPointerValue() const
    {
        switch (m_type)
        {
            case ATTR_POINTER:
                return reinterpret_cast<void*>(m_value);
            case ATTR_WSTRING:
            case ATTR_INT32:
            case ATTR_UINT32:
            case ATTR_INT16:
            case ATTR_UINT16:
            case ATTR_INT_NATIVE:
            case ATTR_UINT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetPointerValue");
        }
        FailInvalidType();
    }

    const kelvo_wstring& AttributeData::GetWStringValue() const
    {
        switch (m_type)
        {
            case ATTR_WSTRING:
                // The reference points into the string this object owns. It dangles once the
                // object is destroyed or assigned a new value.
                return *GetString();
            case ATTR_POINTER:
            case ATTR_INT32:
            case ATTR_UINT32:
            case ATTR_INT16:
            case ATTR_UINT16:
            case ATTR_INT_NATIVE:
            case ATTR_UINT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetWStringValue");
        }
        FailInvalidType();
    }

    std::int16_t AttributeData::GetInt16Value() const
    {
        switch (m_type)
        {
            case ATTR_INT16:
                // The inner cast keeps the low 16 bits and the outer one restores the sign: 0xFFFE
                // becomes -2.
                return static_cast<std::int16_t>(static_cast<std::uint16_t>(m_value));
            case ATTR_POINTER:
            case ATTR_WSTRING:
            case ATTR_INT32:
            case ATTR_UINT32:
            case ATTR_UINT16:
            case ATTR_INT_NATIVE:
            case ATTR_UINT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetInt16Value");
        }
        FailInvalidType();
    }

    std::uint16_t AttributeData::GetUInt16Value() const
    {
        switch (m_type)
        {
            case ATTR_UINT16:
                return static_cast<std::uint16_t>(m_value);
            case ATTR_POINTER:
            case ATTR_WSTRING:
            case ATTR_INT32:
            case ATTR_UINT32:
            case ATTR_INT16:
            case ATTR_INT_NATIVE:
            case ATTR_UINT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetUInt16Value");
        }
        FailInvalidType();
    }

    std::int32_t AttributeData::GetInt32Value() const
    {
        switch (m_type)
        {
            case ATTR_INT32:
                // The inverse of FromInt32: 0xFFFFFFFF becomes -1.
                return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_value));
            case ATTR_INT16:
                // The smaller getter decodes the slot first, so the sign is right before widening:
                // 0xFFFE gives -2 here, but 65534 under ATTR_UINT16.
                return GetInt16Value();
            case ATTR_UINT16:
                return GetUInt16Value();
            case ATTR_POINTER:
            case ATTR_WSTRING:
            // An unsigned 32-bit value is refused because values above 2147483647 do not fit the
            // result.
            case ATTR_UINT32:
            case ATTR_INT_NATIVE:
            case ATTR_UINT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetInt32Value");
        }
        FailInvalidType();
    }

    std::uint32_t AttributeData::GetUInt32Value() const
    {
        switch (m_type)
        {
            case ATTR_UINT32:
                return static_cast<std::uint32_t>(m_value);
            case ATTR_UINT16:
                return GetUInt16Value();
            case ATTR_POINTER:
            case ATTR_WSTRING:
            case ATTR_INT32:
            // The signed tags are refused, since a negative value has no unsigned counterpart.
            case ATTR_INT16:
            case ATTR_INT_NATIVE:
            case ATTR_UINT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetUInt32Value");
        }
        FailInvalidType();
    }

    std::intptr_t AttributeData::GetIntNativeValue() const
    {
        switch (m_type)
        {
            case ATTR_INT_NATIVE:
                return static_cast<std::intptr_t>(m_value);
            case ATTR_INT32:
                // Decoding through GetInt32Value is needed for negative values. The slot for -1 is
                // 0xFFFFFFFF, which a direct cast on a 64-bit platform would turn into 4294967295.
                return GetInt32Value();
            case ATTR_POINTER:
            case ATTR_WSTRING:
            case ATTR_UINT32:
            case ATTR_INT16:
            case ATTR_UINT16:
            case ATTR_UINT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetIntNativeValue");
        }
        FailInvalidType();
    }

    std::uintptr_t AttributeData::GetUIntNativeValue() const
    {
        switch (m_type)
        {
            case ATTR_UINT_NATIVE:
                return m_value;
            case ATTR_UINT32:
                // Zero extension suffices here, so 0xFFFFFFFF stays 4294967295.
                return GetUInt32Value();
            case ATTR_POINTER:
            case ATTR_WSTRING:
            case ATTR_INT32:
            case ATTR_INT16:
            case ATTR_UINT16:
            case ATTR_INT_NATIVE:
                KELVO_ATTRIBUTE_WRONG_TYPE("GetUIntNativeValue");
        }
        FailInvalidType();
    }

#undef KELVO_ATTRIBUTE_WRONG_TYPE

    kelvo_wstring AttributeData::ToString() const
    {
        switch (m_type)
        {
            case ATTR_POINTER:
            {
                static constexpr char s_digits[] = "0123456789ABCDEF";
                // Two characters for the prefix and two digits for each byte: 18 characters when a
                // pointer has 8 bytes. There is no room for a terminator.
                char text[2 + 2 * sizeof(std::uintptr_t)] = {'0', 'x'};
                std::uintptr_t value = m_value;
                // Digits are written from the last position backwards, lowest four bits first, and
                // the loop stops before the prefix. For 0x2A it writes 'A', then '2', then zeros
                // up to the 'x'.
                for (std::size_t i = sizeof(text); i > 2; --i)
                {
                    text[i - 1] = s_digits[value & 0xF];
                    value >>= 4;
                }
                // The length is passed explicitly because the array is not null-terminated.
                return kelvo_wstring(text, static_cast<std::int32_t>(sizeof(text)));
            }
            case ATTR_WSTRING:
                return *GetString();
            case ATTR_INT32:
                // Integers are read through their getters, so the sign and width are already
                // restored when the converter sees them.
                return NumberConverter::ConvertInt32ToWString(GetInt32Value());
            case ATTR_UINT32:
                return NumberConverter::ConvertUInt32ToWString(GetUInt32Value());
            case ATTR_INT16:
                return NumberConverter::ConvertInt16ToWString(GetInt16Value());
            case ATTR_UINT16:
                return NumberConverter::ConvertUInt16ToWString(GetUInt16Value());
            case ATTR_INT_NATIVE:
                // The native integers use the 64-bit converters, which hold them whether a pointer
                // has 4 or 8 bytes.
                return NumberConverter::ConvertInt64ToWString(GetIntNativeValue());
            case ATTR_UINT_NATIVE:
                return NumberConverter::ConvertUInt64ToWString(GetUIntNativeValue());
        }
        // The cast to long long matches the %lld in the format; the enumeration itself is only 32
        // bits wide.
        Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                                        static_cast<long long>(m_type));
    }
}
