/*
 * Checks the descriptors that state, for each standard SQL type, which fields a value consists of,
 * with the kind, offset and length of each field and the total size. The fixture's factory turns
 * an SQL type code into metadata, and TypeDescriptor derives the descriptor from that metadata.
 * One test compares the results with a written-out table, another with the real memory layout of
 * the value classes, so the two have to be changed together. The rest cover variable-length types,
 * value validation, and the exact error texts for refused types and malformed layouts.
 */
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "DSI/TypeDescriptor.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    using Field = TypeDescriptor::Field;
    using Fields = std::vector<Field>;

    class TypeDescriptorTest : public ::testing::Test
    {
    protected:
        std::unique_ptr<SqlTypeMetadata> Make(std::int16_t in_sqlType, bool in_unsigned = false)
        {
            return m_factory.CreateNewSqlTypeMetadata(in_sqlType, in_unsigned);
        }

        // The metadata is a temporary that is destroyed when the statement ends, so the descriptor
        // handed back must stand on its own.
        TypeDescriptor DescriptorOf(std::int16_t in_sqlType, bool in_unsigned = false)
        {
            return TypeDescriptor::GetDescriptorForStandardType(*Make(in_sqlType, in_unsigned));
        }

        /// The std::runtime_error text of the call, or "none".
        template <typename Call>
        static std::string ErrorOf(Call in_call)
        {
            // An exception of another type is not caught and fails the test. A call that succeeds
            // yields "none", which lets the tables below list accepted and refused input side by
            // side.
            try
            {
                in_call();
            }
            catch (const std::runtime_error& error)
            {
                return error.what();
            }
            return "none";
        }

        // The second encoding decides the size of wide characters: UTF-16 takes two bytes per
        // unit, which the SQL_WVARCHAR check depends on.
        SqlTypeMetadataFactory m_factory{ENC_UTF8, ENC_UTF16_LE};
    };

    /// Fields of the exact numeric layout: exponent, fourteen words, word count, sign, flag.
    Fields ExactNumericFields()
    {
        // The list has 18 entries: index 0 is the exponent, 1 to 14 the words, 15 the word count,
        // 16 the sign and 17 the flag. Later checks pick fields by these indexes.
        Fields fields{{FIELD_INT32, 0, 4}};
        // Counting from 1 makes 4 * word the offset directly: the first word is at 4, the last at
        // 56, and they end at 60.
        for (std::uint32_t word = 1; word <= 14; ++word)
        {
            fields.push_back({FIELD_UINT32, 4 * word, 4});
        }
        fields.push_back({FIELD_UINT16, 60, 2});
        // The count ends at 62, and bytes 62 and 63 belong to no field. The flag ends at 66, while
        // the whole value takes 68 bytes.
        fields.push_back({FIELD_INT8, 64, 1});
        fields.push_back({FIELD_INT8, 65, 1});
        return fields;
    }

    TEST_F(TypeDescriptorTest, FixedLayoutsOfTheStandardTypes)
    {
        // m_size is the size of the whole value with its padding, so it can be larger than the end
        // of the last field.
        struct Case
        {
            std::int16_t m_sqlType;
            bool m_unsigned;
            TDWType m_expectedType;
            Fields m_fields;
            std::size_t m_size;
        };
        // The sizes follow from alignment. A one-field interval has 4 bytes plus a flag at offset
        // 4, which ends at 5 and is padded to 8. Day to second ends at 20 + 1 = 21 and is padded
        // to 24, the GUID at 16 + 1 = 17 and is padded to 20. The date has three 2-byte fields and
        // needs no padding, so it stays at 6.
        const Case cases[] = {
            {SQL_BIT, false, TDW_SQL_BIT, {{FIELD_UINT8, 0, 1}}, 1},
            {SQL_TINYINT, true, TDW_SQL_UTINYINT, {{FIELD_UINT8, 0, 1}}, 1},
            {SQL_TINYINT, false, TDW_SQL_STINYINT, {{FIELD_INT8, 0, 1}}, 1},
            {SQL_SMALLINT, false, TDW_SQL_SSMALLINT, {{FIELD_INT16, 0, 2}}, 2},
            {SQL_SMALLINT, true, TDW_SQL_USMALLINT, {{FIELD_UINT16, 0, 2}}, 2},
            {SQL_INTEGER, false, TDW_SQL_SINTEGER, {{FIELD_INT32, 0, 4}}, 4},
            {SQL_INTEGER, true, TDW_SQL_UINTEGER, {{FIELD_UINT32, 0, 4}}, 4},
            {SQL_BIGINT, false, TDW_SQL_SBIGINT, {{FIELD_INT64, 0, 8}}, 8},
            {SQL_BIGINT, true, TDW_SQL_UBIGINT, {{FIELD_UINT64, 0, 8}}, 8},
            {SQL_REAL, false, TDW_SQL_REAL, {{FIELD_FLOAT, 0, 4}}, 4},
            {SQL_FLOAT, false, TDW_SQL_FLOAT, {{FIELD_DOUBLE, 0, 8}}, 8},
            {SQL_DOUBLE, false, TDW_SQL_DOUBLE, {{FIELD_DOUBLE, 0, 8}}, 8},
            {SQL_NUMERIC, false, TDW_SQL_NUMERIC, ExactNumericFields(), 68},
            {SQL_DECIMAL, false, TDW_SQL_DECIMAL, ExactNumericFields(), 68},
            {SQL_TYPE_DATE, false, TDW_SQL_TYPE_DATE, {{FIELD_INT16, 0, 2}, {FIELD_UINT16, 2, 2}, {FIELD_UINT16, 4, 2}}, 6},
            {SQL_TYPE_TIME,
             false,
             TDW_SQL_TYPE_TIME,
             {{FIELD_UINT16, 0, 2}, {FIELD_UINT16, 2, 2}, {FIELD_UINT16, 4, 2}, {FIELD_UINT32, 8, 4}},
             12},
            {SQL_TYPE_TIMESTAMP,
             false,
             TDW_SQL_TYPE_TIMESTAMP,
             {{FIELD_INT16, 0, 2},
              {FIELD_UINT16, 2, 2},
              {FIELD_UINT16, 4, 2},
              {FIELD_UINT16, 6, 2},
              {FIELD_UINT16, 8, 2},
              {FIELD_UINT16, 10, 2},
              {FIELD_UINT32, 12, 4}},
             16},
            {SQL_INTERVAL_DAY, false, TDW_SQL_INTERVAL_DAY, {{FIELD_UINT32, 0, 4}, {FIELD_UINT8, 4, 1}}, 8},
            {SQL_INTERVAL_HOUR, false, TDW_SQL_INTERVAL_HOUR, {{FIELD_UINT32, 0, 4}, {FIELD_UINT8, 4, 1}}, 8},
            {SQL_INTERVAL_MINUTE, false, TDW_SQL_INTERVAL_MINUTE, {{FIELD_UINT32, 0, 4}, {FIELD_UINT8, 4, 1}}, 8},
            {SQL_INTERVAL_MONTH, false, TDW_SQL_INTERVAL_MONTH, {{FIELD_UINT32, 0, 4}, {FIELD_UINT8, 4, 1}}, 8},
            {SQL_INTERVAL_YEAR, false, TDW_SQL_INTERVAL_YEAR, {{FIELD_UINT32, 0, 4}, {FIELD_UINT8, 4, 1}}, 8},
            {SQL_INTERVAL_DAY_TO_HOUR,
             false,
             TDW_SQL_INTERVAL_DAY_TO_HOUR,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT32, 4, 4}, {FIELD_UINT8, 8, 1}},
             12},
            {SQL_INTERVAL_DAY_TO_MINUTE,
             false,
             TDW_SQL_INTERVAL_DAY_TO_MINUTE,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT32, 4, 4}, {FIELD_UINT32, 8, 4}, {FIELD_UINT8, 12, 1}},
             16},
            {SQL_INTERVAL_DAY_TO_SECOND,
             false,
             TDW_SQL_INTERVAL_DAY_TO_SECOND,
             {{FIELD_UINT32, 0, 4},
              {FIELD_UINT32, 4, 4},
              {FIELD_UINT32, 8, 4},
              {FIELD_UINT32, 12, 4},
              {FIELD_UINT32, 16, 4},
              {FIELD_UINT8, 20, 1}},
             24},
            {SQL_INTERVAL_HOUR_TO_MINUTE,
             false,
             TDW_SQL_INTERVAL_HOUR_TO_MINUTE,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT32, 4, 4}, {FIELD_UINT8, 8, 1}},
             12},
            {SQL_INTERVAL_HOUR_TO_SECOND,
             false,
             TDW_SQL_INTERVAL_HOUR_TO_SECOND,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT32, 4, 4}, {FIELD_UINT32, 8, 4}, {FIELD_UINT32, 12, 4}, {FIELD_UINT8, 16, 1}},
             20},
            {SQL_INTERVAL_MINUTE_TO_SECOND,
             false,
             TDW_SQL_INTERVAL_MINUTE_TO_SECOND,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT32, 4, 4}, {FIELD_UINT32, 8, 4}, {FIELD_UINT8, 12, 1}},
             16},
            {SQL_INTERVAL_SECOND,
             false,
             TDW_SQL_INTERVAL_SECOND,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT32, 4, 4}, {FIELD_UINT8, 8, 1}},
             12},
            {SQL_INTERVAL_YEAR_TO_MONTH,
             false,
             TDW_SQL_INTERVAL_YEAR_TO_MONTH,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT32, 4, 4}, {FIELD_UINT8, 8, 1}},
             12},
            {SQL_GUID,
             false,
             TDW_SQL_GUID,
             {{FIELD_UINT32, 0, 4}, {FIELD_UINT16, 4, 2}, {FIELD_UINT16, 6, 2}, {FIELD_FIXED_BYTES, 8, 8}, {FIELD_UINT8, 16, 1}},
             20},
        };
        for (const Case& c : cases)
        {
            // Integer types appear twice under the same SQL code, so the message needs the
            // signedness to name the failing row.
            SCOPED_TRACE(testing::Message() << "SQL type " << c.m_sqlType << (c.m_unsigned ? " unsigned" : ""));
            const auto metadata = Make(c.m_sqlType, c.m_unsigned);
            // The descriptor is chosen by this type, so a wrong mapping in the factory would make
            // the comparisons below misleading. A failure here leaves the whole test, and the
            // remaining rows are not checked.
            ASSERT_EQ(c.m_expectedType, metadata->GetTDWType());
            const TypeDescriptor descriptor = TypeDescriptor::GetDescriptorForStandardType(*metadata);
            EXPECT_EQ(c.m_fields, descriptor.GetFields());
            EXPECT_EQ(c.m_size, descriptor.GetTypeSize());
            // Only the exact numerics check their values.
            const bool exact = (TDW_SQL_NUMERIC == c.m_expectedType) || (TDW_SQL_DECIMAL == c.m_expectedType);
            // A null function means that the type has no validation to run; callers have to test
            // for it before calling.
            EXPECT_EQ(exact ? &TDWExactNumericType::Validate : nullptr, descriptor.GetValidationFunction());
            EXPECT_EQ(0u, descriptor.GetExtra());
        }
    }

    TEST_F(TypeDescriptorTest, ExactNumericValidationRefusesABrokenValue)
    {
        // The metadata and the descriptor are both temporaries of this statement. The plain
        // function pointer taken from them stays usable afterwards.
        const TypeDescriptor::ValidationFunction validate =
            TypeDescriptor::GetDescriptorForStandardType(*Make(SQL_NUMERIC)).GetValidationFunction();
        ASSERT_NE(nullptr, validate);
        TDWExactNumericType number(std::int32_t(-150), 2);
        // The unmodified number has to pass first, so that the failure below can be put down to
        // the changed byte.
        EXPECT_NO_THROW(validate(&number, sizeof(number)));

        // A sign that is neither 1 nor -1.
        reinterpret_cast<unsigned char*>(&number)[TDWExactNumericType::GetSignOffset()] = 0;
        // A bad value is reported as an ErrorException, while the wrong length below raises a
        // std::runtime_error. Writing the byte through unsigned char is allowed for an object of
        // any type.
        EXPECT_THROW(validate(&number, sizeof(number)), Kelvo::Support::ErrorException);
        // Any other length is an assertion failure.
        TDWExactNumericType other;
        // A fresh number is used because the first one is already broken. Here the length is the
        // one thing wrong.
        EXPECT_THROW(validate(&other, sizeof(other) - 1), std::runtime_error);
    }

    // The descriptors are what the value classes really are: a layout change there must show
    // here.
    TEST_F(TypeDescriptorTest, OffsetsAreThoseOfTheValueClasses)
    {
        // The descriptor is a temporary, so its field list is kept in a local of its own. The
        // indexes follow the offsets: 0 is the year, 1 the month and 2 the day.
        const Fields date = DescriptorOf(SQL_TYPE_DATE).GetFields();
        EXPECT_EQ(offsetof(TDWDate, Year), date[0].m_offset);
        EXPECT_EQ(offsetof(TDWDate, Month), date[1].m_offset);
        EXPECT_EQ(offsetof(TDWDate, Day), date[2].m_offset);
        EXPECT_EQ(sizeof(TDWDate), DescriptorOf(SQL_TYPE_DATE).GetTypeSize());

        // The time leaves offsets 6 and 7 to no field.
        const Fields time = DescriptorOf(SQL_TYPE_TIME).GetFields();
        EXPECT_EQ(offsetof(TDWTime, Second), time[2].m_offset);
        EXPECT_EQ(offsetof(TDWTime, Fraction), time[3].m_offset);
        // The fraction is a 4-byte field and must start at a multiple of 4, so it moves from 6,
        // where the seconds end, to 8.
        EXPECT_EQ(8u, time[3].m_offset);

        const Fields timestamp = DescriptorOf(SQL_TYPE_TIMESTAMP).GetFields();
        // The last two fields are enough to notice most changes before them, since a wider or
        // added member would push them to higher offsets.
        EXPECT_EQ(offsetof(TDWTimestamp, Second), timestamp[5].m_offset);
        EXPECT_EQ(offsetof(TDWTimestamp, Fraction), timestamp[6].m_offset);

        const Fields daySecond = DescriptorOf(SQL_INTERVAL_DAY_TO_SECOND).GetFields();
        // Four 4-byte fields come first, so the fraction is at 16 and the sign flag at 20.
        EXPECT_EQ(offsetof(TDWDaySecondInterval, Fraction), daySecond[4].m_offset);
        EXPECT_EQ(offsetof(TDWDaySecondInterval, IsNegative), daySecond[5].m_offset);
        EXPECT_EQ(sizeof(TDWDaySecondInterval), DescriptorOf(SQL_INTERVAL_DAY_TO_SECOND).GetTypeSize());

        const Fields hourSecond = DescriptorOf(SQL_INTERVAL_HOUR_TO_SECOND).GetFields();
        EXPECT_EQ(offsetof(TDWHourSecondInterval, IsNegative), hourSecond[4].m_offset);
        // The year stands in for the other one-field intervals, whose descriptors have the same
        // layout. Index 1 is the flag, right after the 4-byte value.
        EXPECT_EQ(offsetof(TDWSingleFieldInterval, IsNegative), DescriptorOf(SQL_INTERVAL_YEAR).GetFields()[1].m_offset);
        EXPECT_EQ(offsetof(TDWYearMonthInterval, Month), DescriptorOf(SQL_INTERVAL_YEAR_TO_MONTH).GetFields()[1].m_offset);

        // Classes with private fields: compared through an object.
        TDWGuid guid;
        // offsetof is meant for standard-layout classes, and mixing private with public members
        // breaks that. The offset is instead measured as a distance in bytes from the start of a
        // live object.
        const auto* base = reinterpret_cast<const unsigned char*>(&guid);
        const Fields guidFields = DescriptorOf(SQL_GUID).GetFields();
        // Data3 is the third field and is expected at 4 + 2 = 6. Data4 in the next check is an
        // array, so its name already gives the address of its first byte, at 8.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&guid.Data3) - base, guidFields[2].m_offset);
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(guid.Data4) - base, guidFields[3].m_offset);
        // The class reports this offset itself. The eight bytes of Data4 end at 16, where the flag
        // follows.
        EXPECT_EQ(TDWGuid::GetValidityFlagOffset(), guidFields[4].m_offset);
        EXPECT_EQ(sizeof(TDWGuid), DescriptorOf(SQL_GUID).GetTypeSize());

        TDWExactNumericType number;
        const auto* numberBase = reinterpret_cast<const unsigned char*>(&number);
        const Fields numeric = DescriptorOf(SQL_NUMERIC).GetFields();
        // Index 1 is the first magnitude word. The other thirteen follow it without gaps in the
        // expected table, so its position fixes theirs.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(number.GetMagnitude().GetWords()) - numberBase,
                  numeric[1].m_offset);
        // Index 16 is the sign: one exponent, fourteen words and the word count come before it.
        // The expected offset is 64.
        EXPECT_EQ(TDWExactNumericType::GetSignOffset(), numeric[16].m_offset);
        EXPECT_EQ(sizeof(TDWExactNumericType), DescriptorOf(SQL_NUMERIC).GetTypeSize());
    }

    TEST_F(TypeDescriptorTest, CharacterAndBinaryTypesTakeTheirOctetLength)
    {
        auto varchar = Make(SQL_VARCHAR);
        varchar->SetLength(100);
        // The type is a single variable field at offset 0 whose length is the maximum in bytes.
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((Fields{Field{FIELD_VAR_BYTES, 0, 100}}), TypeDescriptor::GetDescriptorForStandardType(*varchar).GetFields());
        // A size of 0 says that values have no fixed size. The constructor accepts 0 together with
        // any field length, as the layout test below shows.
        EXPECT_EQ(0u, TypeDescriptor::GetDescriptorForStandardType(*varchar).GetTypeSize());

        // Wide characters count in bytes.
        auto wvarchar = Make(SQL_WVARCHAR);
        wvarchar->SetLength(100);
        // 100 characters at two bytes each.
        EXPECT_EQ(200u, TypeDescriptor::GetDescriptorForStandardType(*wvarchar).GetFields()[0].m_length);

        // Lengths a 32-bit field cannot carry read as all bits set.
        for (const std::int64_t length : {std::int64_t(4294967296LL), std::int64_t(0x7FFFFFFFFFFFFFFFLL)})
        {
            // Cutting 4294967296 down to 32 bits would give 0 and describe a column that holds
            // nothing, so the length has to be capped instead.
            auto binary = Make(SQL_LONGVARBINARY);
            binary->SetLength(length);
            EXPECT_EQ(4294967295u, TypeDescriptor::GetDescriptorForStandardType(*binary).GetFields()[0].m_length);
        }
        // 4294967295 is the largest length that fits and is passed on unchanged. The result equals
        // the capped one, so a reader of the descriptor cannot tell the two cases apart.
        auto exact = Make(SQL_LONGVARBINARY);
        exact->SetLength(4294967295LL);
        EXPECT_EQ(4294967295u, TypeDescriptor::GetDescriptorForStandardType(*exact).GetFields()[0].m_length);
    }

    TEST_F(TypeDescriptorTest, IntervalsOfOneFieldShareOneDescriptor)
    {
        // Both descriptors are returned by value, so this compares their contents and not whether
        // they are one object.
        EXPECT_EQ(DescriptorOf(SQL_INTERVAL_DAY), DescriptorOf(SQL_INTERVAL_YEAR));
        EXPECT_EQ(8u, DescriptorOf(SQL_INTERVAL_DAY).GetTypeSize());
    }

    TEST_F(TypeDescriptorTest, NonStandardAndUnknownTypesAreRefused)
    {
        // SQL_INTEGER is accepted as it comes from the factory, so the refusal can come from
        // nothing but the flag set here.
        auto custom = Make(SQL_INTEGER);
        custom->SetCustomTypeFlag(1);
        EXPECT_EQ("Kelvo::TypeDescriptor::GetDescriptorForStandardType(): Non-standard type given.",
                  ErrorOf([&] { TypeDescriptor::GetDescriptorForStandardType(*custom); }));

        // The category alone is enough for a refusal: the custom flag is untouched, and the
        // message is the same.
        auto otherCategory = Make(SQL_INTEGER);
        otherCategory->SetTypeCategory(2);
        EXPECT_EQ("Kelvo::TypeDescriptor::GetDescriptorForStandardType(): Non-standard type given.",
                  ErrorOf([&] { TypeDescriptor::GetDescriptorForStandardType(*otherCategory); }));

        // The custom indexes have no descriptor, even when the metadata claims a standard type.
        for (const TDWType type : {TDW_SQL_NOTYPE, TDW_SQL_CUSTOM, TDW_C_CHAR})
        {
            // The flag and category stay standard, so the first check passes and the lookup by
            // type fails instead, with a different message. TDW_C_CHAR shows that a type outside
            // the SQL set is turned down in the same way.
            auto metadata = Make(SQL_INTEGER);
            metadata->SetTDWType(type);
            EXPECT_EQ("Kelvo::TypeDescriptor::GetDescriptorForStandardType(): Invalid TDWType.",
                      ErrorOf([&] { TypeDescriptor::GetDescriptorForStandardType(*metadata); }));
        }
    }

    TEST_F(TypeDescriptorTest, ConstructorChecksTheLayout)
    {
        // m_error holds the exact text expected, or "none" for a layout that must be accepted.
        struct Case
        {
            Fields m_fields;
            std::size_t m_size;
            const char* m_error;
        };
        // A size of 0 switches the size check off, so those rows test the fields alone. In the
        // overlap row the first field covers bytes 0 to 3 and the second starts at 2. Two 4-byte
        // fields need 8 bytes, so 7 is refused. In the unbounded row 4 + 0xFFFFFFFF would wrap to
        // 3 in 32-bit arithmetic and seem to fit in 16; the same fields with size 0 are accepted.
        // Fields in descending order are accepted too.
        const Case cases[] = {
            {{}, 0, "Kelvo::TypeDescriptor::TypeDescriptor(): in_fields is empty."},
            {{{FIELD_INT32, 0, 4}, {FIELD_INT32, 2, 4}}, 0, "Kelvo::TypeDescriptor::TypeDescriptor(): Fields overlap."},
            {{{FIELD_VAR_BYTES, 0, 4}, {FIELD_INT32, 4, 4}},
             0,
             "Kelvo::TypeDescriptor::TypeDescriptor(): Only highest-offset field may be of type FIELD_VAR_BYTES."},
            {{{FIELD_INT32, 0, 4}, {FIELD_INT32, 4, 4}},
             7,
             "Kelvo::TypeDescriptor::TypeDescriptor(const std::vector<Field>&, size_t): in_typeSize non-zero and too "
             "small for given field(s)."},
            // An unbounded last field cannot wrap around to pass the size check.
            {{{FIELD_INT32, 0, 4}, {FIELD_VAR_BYTES, 4, 0xFFFFFFFFu}},
             16,
             "Kelvo::TypeDescriptor::TypeDescriptor(const std::vector<Field>&, size_t): in_typeSize non-zero and too "
             "small for given field(s)."},
            {{{FIELD_INT32, 4, 4}, {FIELD_INT32, 0, 4}}, 8, "none"},
            {{{FIELD_INT32, 0, 4}, {FIELD_VAR_BYTES, 4, 0xFFFFFFFFu}}, 0, "none"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_error);
            // The expected text is a char pointer and the result a std::string, so the comparison
            // is by content and not by address.
            EXPECT_EQ(c.m_error, ErrorOf([&] { TypeDescriptor descriptor(c.m_fields, c.m_size); }));
        }

        // The single-field constructor has a message of its own. An 8-byte field at offset 0
        // cannot fit in 4 bytes.
        EXPECT_EQ("Kelvo::TypeDescriptor::TypeDescriptor(const Field&, size_t): in_typeSize non-zero and too small for "
                  "given field.",
                  ErrorOf([] { TypeDescriptor descriptor(Field{FIELD_INT64, 0, 8}, 4); }));

        // Fields given out of order are kept sorted by offset.
        const TypeDescriptor sorted(Fields{{FIELD_INT32, 4, 4}, {FIELD_INT16, 0, 2}}, 8);
        // Code that indexes GetFields() therefore gets offset order, whatever order the caller
        // used. The unused bytes 2 and 3 between the two fields are allowed; overlaps are refused,
        // gaps are not.
        EXPECT_EQ((Fields{{FIELD_INT16, 0, 2}, {FIELD_INT32, 4, 4}}), sorted.GetFields());
    }
}
