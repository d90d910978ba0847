#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    /// What one field of a value buffer holds. The numbers are fixed: descriptors are
    /// compared and exchanged by them.
    enum FieldKind : std::int32_t
    {
        FIELD_INT8 = 0,
        FIELD_UINT8 = 1,        ///< also the sign flag of intervals
        FIELD_INT16 = 2,
        FIELD_UINT16 = 3,
        FIELD_INT32 = 4,
        FIELD_UINT32 = 5,
        FIELD_INT64 = 6,
        FIELD_UINT64 = 7,
        FIELD_DOUBLE = 8,
        FIELD_FLOAT = 9,
        FIELD_FIXED_BYTES = 10,
        FIELD_VAR_BYTES = 11    ///< variable-length bytes; only the highest-offset field
    };

    /// The binary layout of the value buffer of one type: its fields (kind, byte offset, byte
    /// length) in ascending offset order, the size of a value (0 when it has no fixed size),
    /// an optional check of a whole value and one further word that its creator gives a
    /// meaning to (0 in the standard descriptors).
    ///
    /// The standard descriptors describe the value holders of the standard SQL types; their
    /// offsets are taken from the value classes themselves, so a change of those classes
    /// changes the descriptors with them. Copies are independent; a descriptor is immutable.
    class TypeDescriptor
    {
    public:
        struct Field
        {
            FieldKind m_kind;
            std::uint32_t m_offset;
            std::uint32_t m_length;

            bool operator==(const Field& in_other) const = default;
        };

        /// Raises an error for an invalid value of in_length bytes.
        using ValidationFunction = void (*)(const void* in_data, std::size_t in_length);

        /// A one-field layout. A non-zero type size below the field's end throws
        /// std::runtime_error.
        TypeDescriptor(
            const Field& in_field,
            std::size_t in_typeSize,
            ValidationFunction in_validationFunction = nullptr,
            std::uint32_t in_extra = 0);

        /// A layout of several fields, given in any order and kept sorted by offset. Throws
        /// std::runtime_error for an empty list, overlapping fields, a FIELD_VAR_BYTES field
        /// that is not the highest-offset one, and a non-zero type size below the end of the
        /// last field.
        TypeDescriptor(
            std::vector<Field> in_fields,
            std::size_t in_typeSize,
            ValidationFunction in_validationFunction = nullptr,
            std::uint32_t in_extra = 0);

        const std::vector<Field>& GetFields() const
        {
            return m_fields;
        }

        std::size_t GetTypeSize() const
        {
            return m_typeSize;
        }

        ValidationFunction GetValidationFunction() const
        {
            return m_validationFunction;
        }

        std::uint32_t GetExtra() const
        {
            return m_extra;
        }

        bool operator==(const TypeDescriptor& in_other) const = default;

        /// A copy of the standard descriptor of the metadata's type. Character and binary
        /// types get one FIELD_VAR_BYTES field as long as their octet length (4294967295 when
        /// it does not fit in 32 bits), made for each call. Metadata of a custom type or of a
        /// type category other than 1 throws std::runtime_error "Non-standard type given.";
        /// a type index without a descriptor is logged through the global logger and throws
        /// std::runtime_error "Invalid TDWType.".
        static TypeDescriptor GetDescriptorForStandardType(const Support::SqlTypeMetadata& in_metadata);

    private:
        /// Sorts the fields and checks the layout.
        void CheckFields();

        std::vector<Field> m_fields;
        std::size_t m_typeSize;
        ValidationFunction m_validationFunction;
        std::uint32_t m_extra;
    };
}
