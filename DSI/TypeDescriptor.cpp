/*
 * Describes the memory layout of SQL value types as lists of fields with kind, offset and length.
 * A table of descriptors for the fixed-layout types is built once at load from the value classes
 * themselves, and GetDescriptorForStandardType copies from it; character and binary types get a
 * descriptor made on the spot from their length. The TypeDescriptor constructors check the fields
 * they are given, so the table's entries pass the same tests as descriptors built elsewhere. The
 * static assertions stop the build when a value class changes its layout or size.
 */
#include "DSI/TypeDescriptor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "Support/Assertions.h"
#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/LargeInteger.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "Support/TypedDataWrapper/TypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::TDWType;

    namespace
    {
        using Field = TypeDescriptor::Field;

        // offsetof applies to standard-layout classes; the value classes whose fields are
        // all public are. TDWGuid and TDWExactNumericType keep fields private and report
        // their offsets themselves.
        static_assert(std::is_standard_layout_v<Support::TDWDate>);
        static_assert(std::is_standard_layout_v<Support::TDWTime>);
        static_assert(std::is_standard_layout_v<Support::TDWTimestamp>);
        // The interval classes are measured through member pointers further down, since offsetof
        // needs the name of a member and a template that receives pointers has none to give.
        static_assert(std::is_standard_layout_v<Support::TDWSingleFieldInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWDayHourInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWDayMinuteInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWDaySecondInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWHourMinuteInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWHourSecondInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWMinuteSecondInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWSecondInterval>);
        static_assert(std::is_standard_layout_v<Support::TDWYearMonthInterval>);

        // The sizes the descriptors promise.
        static_assert(sizeof(Support::TDWDate) == 6);
        // Three 16-bit fields and a 32-bit fraction make 10 bytes, rounded up to 12 by the 4-byte
        // alignment of the fraction. The timestamp has six 16-bit fields, so its 12 + 4 bytes need
        // no padding.
        static_assert(sizeof(Support::TDWTime) == 12);
        static_assert(sizeof(Support::TDWTimestamp) == 16);
        // Each interval size is four bytes per unsigned field plus one for the sign flag, rounded
        // up to a multiple of four: one field gives 5, so 8; the five fields of day to second give
        // 21, so 24.
        static_assert(sizeof(Support::TDWSingleFieldInterval) == 8);
        static_assert(sizeof(Support::TDWDayHourInterval) == 12);
        static_assert(sizeof(Support::TDWDayMinuteInterval) == 16);
        static_assert(sizeof(Support::TDWDaySecondInterval) == 24);
        static_assert(sizeof(Support::TDWHourMinuteInterval) == 12);
        static_assert(sizeof(Support::TDWHourSecondInterval) == 20);
        static_assert(sizeof(Support::TDWMinuteSecondInterval) == 16);
        static_assert(sizeof(Support::TDWSecondInterval) == 12);
        static_assert(sizeof(Support::TDWYearMonthInterval) == 12);
        // The four data members take 4 + 2 + 2 + 8 = 16 bytes; the validity flag adds one, and
        // alignment rounds 17 up to 20.
        static_assert(sizeof(Support::TDWGuid) == 20);
        // The fields described below take 4 + 56 + 2 + 1 + 1 = 64 bytes; the other 4 belong to no
        // described field.
        static_assert(sizeof(Support::TDWExactNumericType) == 68);
        // The count fixes how many word fields the exact numeric descriptor has: 14 words of 4
        // bytes, 56 bytes in all.
        static_assert(Support::LargeInteger::WORD_ARRAY_SIZE == 14);

        /// The byte length a kind of field has; 0 for the byte kinds, whose length varies.
        constexpr std::uint32_t GetKindLength(FieldKind in_kind)
        {
            switch (in_kind)
            {
                case FIELD_INT8:
                case FIELD_UINT8:
                    return 1;
                case FIELD_INT16:
                case FIELD_UINT16:
                    return 2;
                case FIELD_INT32:
                case FIELD_UINT32:
                case FIELD_FLOAT:
                    return 4;
                case FIELD_INT64:
                case FIELD_UINT64:
                case FIELD_DOUBLE:
                    return 8;
                // A new kind with a fixed size needs a case above; if it falls through to 0,
                // MakeField accepts any length for it.
                default:
                    return 0;
            }
        }

        /// A field whose length must match its kind (the byte kinds take any length).
        Field MakeField(FieldKind in_kind, std::size_t in_offset, std::size_t in_length)
        {
            const std::uint32_t kindLength = GetKindLength(in_kind);
            // Catches a member whose type was changed without its kind, such as a 16-bit field
            // widened to 32 bits while still described as FIELD_UINT16.
            KELVO_ASSERT((0 == kindLength) || (kindLength == in_length));
            return Field{in_kind, static_cast<std::uint32_t>(in_offset), static_cast<std::uint32_t>(in_length)};
        }

// A field of a value class: its kind, offsetof and the member's size.
#define KELVO_MEMBER_FIELD(in_kind, in_class, in_member) \
    MakeField((in_kind), offsetof(in_class, in_member), sizeof(in_class::in_member))

        /// The offset of a public member of a class offsetof does not apply to, measured on
        /// an object.
        template <typename Class, typename Member>
        std::size_t MeasureOffset(Member Class::*in_member)
        {
            // The object exists only to have addresses to subtract, so the class must be
            // default-constructible. Both addresses are taken as byte pointers, which makes the
            // difference a count of bytes.
            const Class probe{};
            return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(probe.*in_member)) -
                                            reinterpret_cast<const unsigned char*>(&probe));
        }

        /// Interval layouts: unsigned 32-bit fields, then the sign flag.
        template <typename Interval, typename... Members>
        TypeDescriptor MakeIntervalDescriptor(bool Interval::*in_sign, Members... in_fields)
        {
            // The fold below pushes one entry per member pointer, in argument order, so a
            // day-to-hour interval ends up with three fields, sign included. The order in the list
            // is not critical, because the TypeDescriptor constructor sorts by offset.
            std::vector<Field> fields;
            (fields.push_back(MakeField(FIELD_UINT32, MeasureOffset<Interval>(in_fields), sizeof(std::uint32_t))), ...);
            // The flag is a bool described as an unsigned byte, which relies on sizeof(bool) being
            // 1; MakeField asserts it.
            fields.push_back(MakeField(FIELD_UINT8, MeasureOffset<Interval>(in_sign), sizeof(bool)));
            // sizeof counts the padding too, so the type size can be larger than the end of the
            // last field.
            return TypeDescriptor(std::move(fields), sizeof(Interval));
        }

        /// The fixed-layout descriptors of the standard SQL types, built once and never
        /// destroyed (results may ask for them while the process exits).
        class StandardDescriptors
        {
        public:
            // Add stores a descriptor and yields its address; Set files that address under a type
            // code. Types with the same layout share one descriptor, and a type that is never set
            // stays null, which Find reports as having no fixed layout.
            StandardDescriptors()
            {
                using namespace Support;

                // A bit and an unsigned tiny integer are both one unsigned byte, so one descriptor
                // serves both.
                const TypeDescriptor* const uint8 = Add(TypeDescriptor(MakeField(FIELD_UINT8, 0, 1), 1));
                Set(TDW_SQL_BIT, uint8);
                Set(TDW_SQL_UTINYINT, uint8);
                Set(TDW_SQL_STINYINT, Add(TypeDescriptor(MakeField(FIELD_INT8, 0, 1), 1)));
                Set(TDW_SQL_SSMALLINT, Add(TypeDescriptor(MakeField(FIELD_INT16, 0, 2), 2)));
                Set(TDW_SQL_USMALLINT, Add(TypeDescriptor(MakeField(FIELD_UINT16, 0, 2), 2)));
                Set(TDW_SQL_SINTEGER, Add(TypeDescriptor(MakeField(FIELD_INT32, 0, 4), 4)));
                Set(TDW_SQL_UINTEGER, Add(TypeDescriptor(MakeField(FIELD_UINT32, 0, 4), 4)));
                Set(TDW_SQL_SBIGINT, Add(TypeDescriptor(MakeField(FIELD_INT64, 0, 8), 8)));
                Set(TDW_SQL_UBIGINT, Add(TypeDescriptor(MakeField(FIELD_UINT64, 0, 8), 8)));
                Set(TDW_SQL_REAL, Add(TypeDescriptor(MakeField(FIELD_FLOAT, 0, sizeof(float)), sizeof(float))));
                // SQL FLOAT is a double-precision type, so it shares the 8-byte layout with
                // DOUBLE; the 4-byte float belongs to REAL.
                const TypeDescriptor* const real8 =
                    Add(TypeDescriptor(MakeField(FIELD_DOUBLE, 0, sizeof(double)), sizeof(double)));
                Set(TDW_SQL_FLOAT, real8);
                Set(TDW_SQL_DOUBLE, real8);

                // NUMERIC and DECIMAL values are held in the same class, so they share its
                // descriptor and its validation function.
                const TypeDescriptor* const exact = Add(MakeExactNumericDescriptor());
                Set(TDW_SQL_NUMERIC, exact);
                Set(TDW_SQL_DECIMAL, exact);

                // The year is signed, while month and day are not, so the kinds differ although
                // all three fields are 16 bits wide.
                Set(TDW_SQL_TYPE_DATE,
                    Add(TypeDescriptor({KELVO_MEMBER_FIELD(FIELD_INT16, TDWDate, Year),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWDate, Month),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWDate, Day)},
                                       sizeof(TDWDate))));
                // The 16-bit fields end at 6 bytes and the class takes 12, so padding lies between
                // or after the fields. Gaps pass the field check, which refuses only overlaps.
                Set(TDW_SQL_TYPE_TIME,
                    Add(TypeDescriptor({KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTime, Hour),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTime, Minute),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTime, Second),
                                        KELVO_MEMBER_FIELD(FIELD_UINT32, TDWTime, Fraction)},
                                       sizeof(TDWTime))));
                Set(TDW_SQL_TYPE_TIMESTAMP,
                    Add(TypeDescriptor({KELVO_MEMBER_FIELD(FIELD_INT16, TDWTimestamp, Year),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTimestamp, Month),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTimestamp, Day),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTimestamp, Hour),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTimestamp, Minute),
                                        KELVO_MEMBER_FIELD(FIELD_UINT16, TDWTimestamp, Second),
                                        KELVO_MEMBER_FIELD(FIELD_UINT32, TDWTimestamp, Fraction)},
                                       sizeof(TDWTimestamp))));

                // Five interval types carry a single number, whose unit follows from the type code
                // and not from the layout. The interval of seconds is not among them because it
                // has a fraction as well.
                const TypeDescriptor* const singleField = Add(MakeIntervalDescriptor(
                    &TDWSingleFieldInterval::IsNegative, &TDWSingleFieldInterval::Value));
                for (const TDWType type : {TDW_SQL_INTERVAL_DAY, TDW_SQL_INTERVAL_HOUR, TDW_SQL_INTERVAL_MINUTE,
                                           TDW_SQL_INTERVAL_MONTH, TDW_SQL_INTERVAL_YEAR})
                {
                    Set(type, singleField);
                }
                Set(TDW_SQL_INTERVAL_DAY_TO_HOUR,
                    Add(MakeIntervalDescriptor(&TDWDayHourInterval::IsNegative, &TDWDayHourInterval::Day,
                                               &TDWDayHourInterval::Hour)));
                Set(TDW_SQL_INTERVAL_DAY_TO_MINUTE,
                    Add(MakeIntervalDescriptor(&TDWDayMinuteInterval::IsNegative, &TDWDayMinuteInterval::Day,
                                               &TDWDayMinuteInterval::Hour, &TDWDayMinuteInterval::Minute)));
                // The longest of the intervals: five unsigned fields and the sign, six entries in
                // all.
                Set(TDW_SQL_INTERVAL_DAY_TO_SECOND,
                    Add(MakeIntervalDescriptor(&TDWDaySecondInterval::IsNegative, &TDWDaySecondInterval::Day,
                                               &TDWDaySecondInterval::Hour, &TDWDaySecondInterval::Minute,
                                               &TDWDaySecondInterval::Second, &TDWDaySecondInterval::Fraction)));
                Set(TDW_SQL_INTERVAL_HOUR_TO_MINUTE,
                    Add(MakeIntervalDescriptor(&TDWHourMinuteInterval::IsNegative, &TDWHourMinuteInterval::Hour,
                                               &TDWHourMinuteInterval::Minute)));
                Set(TDW_SQL_INTERVAL_HOUR_TO_SECOND,
                    Add(MakeIntervalDescriptor(&TDWHourSecondInterval::IsNegative, &TDWHourSecondInterval::Hour,
                                               &TDWHourSecondInterval::Minute, &TDWHourSecondInterval::Second,
                                               &TDWHourSecondInterval::Fraction)));
                Set(TDW_SQL_INTERVAL_MINUTE_TO_SECOND,
                    Add(MakeIntervalDescriptor(&TDWMinuteSecondInterval::IsNegative,
                                               &TDWMinuteSecondInterval::Minute, &TDWMinuteSecondInterval::Second,
                                               &TDWMinuteSecondInterval::Fraction)));
                // Two unsigned fields, seconds and fraction, so the single-field descriptor above
                // would leave out the fraction.
                Set(TDW_SQL_INTERVAL_SECOND,
                    Add(MakeIntervalDescriptor(&TDWSecondInterval::IsNegative, &TDWSecondInterval::Second,
                                               &TDWSecondInterval::Fraction)));
                Set(TDW_SQL_INTERVAL_YEAR_TO_MONTH,
                    Add(MakeIntervalDescriptor(&TDWYearMonthInterval::IsNegative, &TDWYearMonthInterval::Year,
                                               &TDWYearMonthInterval::Month)));

                // Data4 is described as one run of bytes, not as a number. The validity flag is a
                // field of its own, and its offset comes from the class because the member is
                // private.
                Set(TDW_SQL_GUID,
                    Add(TypeDescriptor({MakeField(FIELD_UINT32, MeasureOffset(&TDWGuid::Data1), sizeof(TDWGuid::Data1)),
                                        MakeField(FIELD_UINT16, MeasureOffset(&TDWGuid::Data2), sizeof(TDWGuid::Data2)),
                                        MakeField(FIELD_UINT16, MeasureOffset(&TDWGuid::Data3), sizeof(TDWGuid::Data3)),
                                        MakeField(FIELD_FIXED_BYTES, MeasureOffset(&TDWGuid::Data4),
                                                  sizeof(TDWGuid::Data4)),
                                        MakeField(FIELD_UINT8, TDWGuid::GetValidityFlagOffset(), sizeof(bool))},
                                       sizeof(TDWGuid))));
            }

            /// Null for a type without a fixed-layout descriptor.
            const TypeDescriptor* Find(std::int32_t in_tdwType) const
            {
                // The range is tested before the cast: a negative code would become a huge index.
                // A code inside the range can still give null when no descriptor was set for it.
                if ((0 > in_tdwType) || (Support::TDW_TYPE_COUNT <= in_tdwType))
                {
                    return nullptr;
                }
                return m_byType[static_cast<std::size_t>(in_tdwType)];
            }

        private:
            // Each descriptor is allocated on its own, so the address returned here stays valid
            // when m_owned grows and moves its pointers.
            const TypeDescriptor* Add(TypeDescriptor&& in_descriptor)
            {
                m_owned.push_back(std::make_unique<TypeDescriptor>(std::move(in_descriptor)));
                return m_owned.back().get();
            }

            // There is no range check here, unlike in Find: the type must lie from 0 to
            // TDW_TYPE_COUNT less one. A second call for the same type replaces the first entry.
            void Set(TDWType in_type, const TypeDescriptor* in_descriptor)
            {
                m_byType[static_cast<std::size_t>(in_type)] = in_descriptor;
            }

            /// Exponent, the fourteen words of the magnitude, its word count, the sign and
            /// the invalid flag.
            static TypeDescriptor MakeExactNumericDescriptor()
            {
                using Support::LargeInteger;
                using Support::TDWExactNumericType;

                // The list comes to 18 fields: the exponent, 14 words, the word count, the sign
                // and the invalid flag.
                std::vector<Field> fields;
                fields.push_back(MakeField(FIELD_INT32, TDWExactNumericType::GetExponentOffset(), 4));
                // The magnitude is an object inside the numeric, and LargeInteger gives offsets
                // from its own start, so this base is added to each of them.
                const std::size_t magnitude = TDWExactNumericType::GetMagnitudeOffset();
                for (std::size_t word = 0; word < LargeInteger::WORD_ARRAY_SIZE; ++word)
                {
                    // Each word is a field of its own, 4 bytes after the one before: word 3 starts
                    // 12 bytes into the word array.
                    fields.push_back(MakeField(FIELD_UINT32,
                                               magnitude + LargeInteger::GetWordArrayOffset() +
                                                   (word * sizeof(std::uint32_t)),
                                               sizeof(std::uint32_t)));
                }
                fields.push_back(MakeField(FIELD_UINT16, magnitude + LargeInteger::GetWordCountOffset(), 2));
                fields.push_back(MakeField(FIELD_INT8, TDWExactNumericType::GetSignOffset(), 1));
                fields.push_back(MakeField(FIELD_INT8, TDWExactNumericType::GetInvalidFlagOffset(), 1));
                // Field kinds alone cannot tell whether the parts make a valid number, so this
                // descriptor carries the class's check along; it is the one entry of the table
                // that is given a function.
                return TypeDescriptor(std::move(fields), sizeof(TDWExactNumericType), &TDWExactNumericType::Validate);
            }

            // Owns the descriptors; m_byType holds plain pointers into it, several of which can
            // name the same object.
            std::vector<std::unique_ptr<TypeDescriptor>> m_owned;
            // The empty braces set every entry to null, which Find relies on for types that have
            // no descriptor.
            std::array<const TypeDescriptor*, Support::TDW_TYPE_COUNT> m_byType{};
        };

#undef KELVO_MEMBER_FIELD

        const StandardDescriptors& GetStandardDescriptors()
        {
            // A local static is initialized once, even when several threads arrive together. It
            // holds a pointer that is not deleted, so no destructor runs at exit.
            static const StandardDescriptors* const s_descriptors = new StandardDescriptors();
            return *s_descriptors;
        }

        /// The end of a field, computed without overflow.
        std::uint64_t GetFieldEnd(const Field& in_field)
        {
            // Widening the first operand makes the whole sum 64-bit: offset 1 with length
            // 4294967295 gives 4294967296, where 32 bits would wrap to 0 and pass as a small end.
            return static_cast<std::uint64_t>(in_field.m_offset) + in_field.m_length;
        }

        /// Built with the library, so that the first request pays nothing and a broken layout
        /// shows at load.
        [[maybe_unused]] const StandardDescriptors& s_loadTimeDescriptors = GetStandardDescriptors();
    }

    // One field cannot overlap another or be out of order, so only its end is compared with the
    // type size and CheckFields is not needed.
    TypeDescriptor::TypeDescriptor(
        const Field& in_field,
        std::size_t in_typeSize,
        ValidationFunction in_validationFunction,
        std::uint32_t in_extra) :
        m_fields(1, in_field),
        m_typeSize(in_typeSize),
        m_validationFunction(in_validationFunction),
        m_extra(in_extra)
    {
        // A size of 0 means that none is given and switches the test off, as a variable-length
        // value needs. With size 8, a field at offset 4 with length 8 ends at 12 and throws.
        if ((0 != m_typeSize) && (m_typeSize < GetFieldEnd(in_field)))
        {
            KELVO_THROW(std::runtime_error("Kelvo::TypeDescriptor::TypeDescriptor(const Field&, size_t): in_typeSize "
                                           "non-zero and too small for given field."));
        }
    }

    // Takes the fields in any order; CheckFields sorts them and throws when they do not form a
    // valid layout, so no object with a bad list comes into being.
    TypeDescriptor::TypeDescriptor(
        std::vector<Field> in_fields,
        std::size_t in_typeSize,
        ValidationFunction in_validationFunction,
        std::uint32_t in_extra) :
        m_fields(std::move(in_fields)),
        m_typeSize(in_typeSize),
        m_validationFunction(in_validationFunction),
        m_extra(in_extra)
    {
        CheckFields();
    }

    void TypeDescriptor::CheckFields()
    {
        // Must come first: m_fields.back() at the end is undefined on an empty list.
        if (m_fields.empty())
        {
            KELVO_THROW(std::runtime_error("Kelvo::TypeDescriptor::TypeDescriptor(): in_fields is empty."));
        }
        // Keeps the number of fields within 32 bits.
        KELVO_ASSERT(m_fields.size() < std::numeric_limits<std::uint32_t>::max());

        // The checks below compare neighbours and take the last entry as the highest, so both
        // depend on this sort. Fields with the same offset keep the order in which they were
        // given.
        std::stable_sort(m_fields.begin(), m_fields.end(), [](const Field& in_left, const Field& in_right) {
            return in_left.m_offset < in_right.m_offset;
        });
        for (std::size_t index = 1; index < m_fields.size(); ++index)
        {
            const Field& previous = m_fields[index - 1];
            // Touching fields are allowed: one at offset 0 with length 4 may be followed by one at
            // 4, but not by one at 2. Since each field must end before the next begins, comparing
            // neighbours rules out overlaps between distant fields too.
            if (GetFieldEnd(previous) > m_fields[index].m_offset)
            {
                KELVO_THROW(std::runtime_error("Kelvo::TypeDescriptor::TypeDescriptor(): Fields overlap."));
            }
            // Only a field that has a successor is tested, so the last one may have variable
            // length. Anywhere else the start of the following field would depend on the value.
            if (FIELD_VAR_BYTES == previous.m_kind)
            {
                KELVO_THROW(std::runtime_error("Kelvo::TypeDescriptor::TypeDescriptor(): Only highest-offset field "
                                               "may be of type FIELD_VAR_BYTES."));
            }
        }
        // With overlaps ruled out, the last field also has the highest end, so this one comparison
        // covers the whole list.
        if ((0 != m_typeSize) && (m_typeSize < GetFieldEnd(m_fields.back())))
        {
            KELVO_THROW(std::runtime_error("Kelvo::TypeDescriptor::TypeDescriptor(const std::vector<Field>&, size_t): "
                                           "in_typeSize non-zero and too small for given field(s)."));
        }
    }

    // Returns a descriptor by value. Character and binary types get a new one, since their length
    // differs from column to column; the other types get a copy of the shared entry, so a caller
    // cannot change the table through it.
    TypeDescriptor TypeDescriptor::GetDescriptorForStandardType(const Support::SqlTypeMetadata& in_metadata)
    {
        // Custom types are turned away before the type code is used, because the table knows only
        // the standard types.
        if ((0 != in_metadata.GetCustomTypeFlag()) || (1 != in_metadata.GetTypeCategory()))
        {
            KELVO_THROW(std::runtime_error(
                "Kelvo::TypeDescriptor::GetDescriptorForStandardType(): Non-standard type given."));
        }

        const TDWType type = in_metadata.GetTDWType();
        switch (type)
        {
            case Support::TDW_SQL_CHAR:
            case Support::TDW_SQL_VARCHAR:
            case Support::TDW_SQL_LONGVARCHAR:
            case Support::TDW_SQL_WCHAR:
            case Support::TDW_SQL_WVARCHAR:
            case Support::TDW_SQL_WLONGVARCHAR:
            case Support::TDW_SQL_BINARY:
            case Support::TDW_SQL_VARBINARY:
            case Support::TDW_SQL_LONGVARBINARY:
            {
                // A length that a 32-bit field cannot carry (or none at all) reads as
                // "unbounded".
                const std::int64_t octetLength = in_metadata.GetOctetLength();
                // A length of 100 is kept as it is; -1 and 5000000000 both become 4294967295, the
                // largest value the field can hold. Testing before the cast matters, as 5000000000
                // would otherwise be cut to 705032704 and look like a real limit.
                const std::uint32_t length =
                    ((0 <= octetLength) && (octetLength <= std::numeric_limits<std::uint32_t>::max()))
                        ? static_cast<std::uint32_t>(octetLength)
                        : std::numeric_limits<std::uint32_t>::max();
                // The value is a single run of bytes from offset 0. The type size is 0 because the
                // length given is an upper bound and not the size of each value.
                return TypeDescriptor(Field{FIELD_VAR_BYTES, 0, length}, 0);
            }
            default:
                break;
        }

        // Find checks the range itself, so a code outside the table ends in the error below and
        // not in a bad read.
        const TypeDescriptor* const descriptor = GetStandardDescriptors().Find(type);
        if (nullptr == descriptor)
        {
            // The exception text names no type, so both codes are logged before the throw.
            KELVO_LOG_ERROR(&Support::ILogger::GetGlobalLogger(), "Kelvo::DSI", "TypeDescriptor",
                            "Invalid TDWType %d (SQL type is: %d)", static_cast<int>(type),
                            static_cast<int>(in_metadata.GetSqlType()));
            KELVO_THROW(std::runtime_error("Kelvo::TypeDescriptor::GetDescriptorForStandardType(): Invalid TDWType."));
        }
        return *descriptor;
    }
}
