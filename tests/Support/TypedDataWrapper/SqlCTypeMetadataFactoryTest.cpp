/*
 * Pins the attributes that SqlCTypeMetadataFactory gives to metadata for each ODBC C type, and the
 * type classification in SqlCDataTypeUtilities. A table of expected rows drives the main test; the
 * others change a metadata object and reset it, or ask for codes that are unknown or custom. The
 * utilities reach a factory either through its constructor or, where that pointer is null, with an
 * instance installed as singleton by the fixture. The last test combines C and SQL metadata to
 * decide whether an integer binding is possible and with which sign.
 */
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Support/Exceptions/BadTypeMetadataException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/SingletonWrapperT.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        // Expected attributes for one C type code: m_cType is the input and the other fields are
        // compared with the metadata created for it. An m_elementSize of 0 goes with the types of
        // variable length, and several codes may share one m_tdwType.
        struct CTypeRow
        {
            std::int16_t m_cType;
            TDWType m_tdwType;
            bool m_isFixedLength;
            std::int32_t m_elementSize;
            std::int16_t m_precision;
            std::int16_t m_scale;
            std::int32_t m_intervalPrecision;
        };

        // The element sizes are those of the driver manager's C structures.
        const CTypeRow C_TYPE_TABLE[] = {
            {SQL_C_CHAR, TDW_C_CHAR, false, 0, 1, 0, 0},
            {SQL_C_WCHAR, TDW_C_WCHAR, false, 0, 0, 0, 0},
            {SQL_C_BINARY, TDW_C_BINARY, false, 0, 1, 0, 0},
            {SQL_C_BIT, TDW_C_BIT, true, 1, 0, 0, 0},
            {SQL_C_NUMERIC, TDW_C_NUMERIC, true, sizeof(SQL_NUMERIC_STRUCT), 38, 0, 0},
            {SQL_C_STINYINT, TDW_C_STINYINT, true, 1, 0, 0, 0},
            {SQL_C_TINYINT, TDW_C_STINYINT, true, 1, 0, 0, 0},
            {SQL_C_UTINYINT, TDW_C_UTINYINT, true, 1, 0, 0, 0},
            {SQL_C_SBIGINT, TDW_C_SBIGINT, true, sizeof(SQLBIGINT), 0, 0, 0},
            {SQL_C_UBIGINT, TDW_C_UBIGINT, true, sizeof(SQLUBIGINT), 0, 0, 0},
            {SQL_C_SSHORT, TDW_C_SSHORT, true, sizeof(SQLSMALLINT), 0, 0, 0},
            {SQL_C_SHORT, TDW_C_SSHORT, true, sizeof(SQLSMALLINT), 0, 0, 0},
            {SQL_C_USHORT, TDW_C_USHORT, true, sizeof(SQLUSMALLINT), 0, 0, 0},
            {SQL_C_SLONG, TDW_C_SLONG, true, sizeof(SQLINTEGER), 0, 0, 0},
            {SQL_C_LONG, TDW_C_SLONG, true, sizeof(SQLINTEGER), 0, 0, 0},
            {SQL_C_ULONG, TDW_C_ULONG, true, sizeof(SQLUINTEGER), 0, 0, 0},
            {SQL_C_FLOAT, TDW_C_FLOAT, true, sizeof(SQLREAL), 24, 0, 0},
            {SQL_C_DOUBLE, TDW_C_DOUBLE, true, sizeof(SQLDOUBLE), 53, 0, 0},
            {SQL_C_DATE, TDW_C_TYPE_DATE, true, sizeof(SQL_DATE_STRUCT), 0, 0, 0},
            {SQL_C_TYPE_DATE, TDW_C_TYPE_DATE, true, sizeof(SQL_DATE_STRUCT), 0, 0, 0},
            {SQL_C_TIME, TDW_C_TYPE_TIME, true, sizeof(SQL_TIME_STRUCT), 0, 0, 0},
            {SQL_C_TYPE_TIME, TDW_C_TYPE_TIME, true, sizeof(SQL_TIME_STRUCT), 0, 0, 0},
            {SQL_C_TIMESTAMP, TDW_C_TYPE_TIMESTAMP, true, sizeof(SQL_TIMESTAMP_STRUCT), 6, 6, 0},
            {SQL_C_TYPE_TIMESTAMP, TDW_C_TYPE_TIMESTAMP, true, sizeof(SQL_TIMESTAMP_STRUCT), 6, 6, 0},
            {SQL_C_GUID, TDW_C_GUID, true, sizeof(SQLGUID), 16, 0, 0},
            {SQL_C_DEFAULT, TDW_C_DEFAULT, false, 0, 0, 0, 0},
            {SQL_C_INTERVAL_YEAR, TDW_C_INTERVAL_YEAR, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_MONTH, TDW_C_INTERVAL_MONTH, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_DAY, TDW_C_INTERVAL_DAY, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_HOUR, TDW_C_INTERVAL_HOUR, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_MINUTE, TDW_C_INTERVAL_MINUTE, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_SECOND, TDW_C_INTERVAL_SECOND, true, sizeof(SQL_INTERVAL_STRUCT), 6, 6, 2},
            {SQL_C_INTERVAL_YEAR_TO_MONTH, TDW_C_INTERVAL_YEAR_TO_MONTH, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_DAY_TO_HOUR, TDW_C_INTERVAL_DAY_TO_HOUR, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_DAY_TO_MINUTE, TDW_C_INTERVAL_DAY_TO_MINUTE, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_DAY_TO_SECOND, true, sizeof(SQL_INTERVAL_STRUCT), 6, 6, 2},
            {SQL_C_INTERVAL_HOUR_TO_MINUTE, TDW_C_INTERVAL_HOUR_TO_MINUTE, true, sizeof(SQL_INTERVAL_STRUCT), 0, 0, 2},
            {SQL_C_INTERVAL_HOUR_TO_SECOND, TDW_C_INTERVAL_HOUR_TO_SECOND, true, sizeof(SQL_INTERVAL_STRUCT), 6, 6, 2},
            {SQL_C_INTERVAL_MINUTE_TO_SECOND, TDW_C_INTERVAL_MINUTE_TO_SECOND, true, sizeof(SQL_INTERVAL_STRUCT), 6, 6, 2},
        };

        // Gives each test a factory without explicit utilities and with CP1252 as its narrow
        // character encoding, a value that the table test expects on SQL_C_CHAR alone.
        class SqlCTypeMetadataFactoryTest : public testing::Test
        {
        protected:
            SqlCTypeMetadataFactoryTest() : m_factory(nullptr, ENC_CP1252)
            {
                // The factory member already exists when this runs, so the instance serves the
                // calls made later from the test bodies. Each test installs a new one, which keeps
                // tests independent of what ran before.
                SingletonWrapperT<SqlCDataTypeUtilities>::SetInstance(new SqlCDataTypeUtilities());
            }

            SqlCTypeMetadataFactory m_factory;
        };

        TEST_F(SqlCTypeMetadataFactoryTest, StandardAttributesOfEveryCType)
        {
            // The table takes its sizes from sizeof, so a different structure packing would go
            // unnoticed there; these literals catch it. For example, SQL_NUMERIC_STRUCT is three
            // single bytes for precision, scale and sign plus 16 value bytes, which makes 19 with
            // no padding.
            static_assert(sizeof(SQL_NUMERIC_STRUCT) == 19 && sizeof(SQL_TIMESTAMP_STRUCT) == 16 &&
                          sizeof(SQL_INTERVAL_STRUCT) == 28 && sizeof(SQLGUID) == 16);
            for (const CTypeRow& row : C_TYPE_TABLE)
            {
                SCOPED_TRACE(row.m_cType);
                const auto metadata = m_factory.CreateNewSqlCTypeMetadata(row.m_cType);
                // The requested code is kept even where two codes share a TDW type: SQL_C_DATE and
                // SQL_C_TYPE_DATE both yield TDW_C_TYPE_DATE, but each metadata still reports its
                // own code.
                EXPECT_EQ(row.m_cType, metadata->GetCType());
                EXPECT_EQ(row.m_tdwType, metadata->GetTDWType());
                EXPECT_EQ(row.m_isFixedLength, metadata->IsFixedLength());
                EXPECT_EQ(row.m_elementSize, metadata->GetElementSize());
                // A fixed type has its octet length from the start, such as 4 for SQL_C_SLONG,
                // while a variable one reports 0 until a buffer length is set.
                EXPECT_EQ(row.m_isFixedLength ? row.m_elementSize : 0, metadata->GetOctetLength());
                EXPECT_EQ(row.m_precision, metadata->GetPrecision());
                EXPECT_EQ(row.m_scale, metadata->GetScale());
                EXPECT_EQ(row.m_intervalPrecision, metadata->GetIntervalPrecision());
                // The encoding passed to the factory applies to SQL_C_CHAR only. Every other type,
                // including those without text, carries the driver manager's encoding, which is
                // the one that matters for SQL_C_WCHAR.
                EXPECT_EQ(SQL_C_CHAR == row.m_cType ? ENC_CP1252 : kelvo_wstring::GetDriverManagerEncoding(),
                          metadata->GetEncoding());
                // The interval codes are consecutive in sqlext.h, from 101 to 113, so a range test
                // covers the 13 interval rows and expects false for the rest.
                EXPECT_EQ(SQL_C_INTERVAL_YEAR <= row.m_cType && row.m_cType <= SQL_C_INTERVAL_MINUTE_TO_SECOND,
                          metadata->IsIntervalType());
                EXPECT_NO_THROW(metadata->CheckValidity());
            }
            EXPECT_TRUE(m_factory.CreateNewSqlCTypeMetadata(SQL_C_SSHORT)->IsIntegerType());
            EXPECT_TRUE(m_factory.CreateNewSqlCTypeMetadata(SQL_C_NUMERIC)->IsExactNumericType());
            EXPECT_EQ(10, m_factory.CreateNewSqlCTypeMetadata(SQL_C_NUMERIC)->GetNumPrecRadix());
            // The radix tells how to read the precision: 38 decimal digits for SQL_C_NUMERIC, but
            // 53 binary digits for SQL_C_DOUBLE.
            EXPECT_EQ(2, m_factory.CreateNewSqlCTypeMetadata(SQL_C_DOUBLE)->GetNumPrecRadix());
            EXPECT_TRUE(m_factory.CreateNewSqlCTypeMetadata(SQL_C_TIMESTAMP)->HasTimeComponent());
            EXPECT_TRUE(m_factory.CreateNewSqlCTypeMetadata(SQL_C_WCHAR)->IsWideCharacterType());
        }

        TEST_F(SqlCTypeMetadataFactoryTest, BufferLengthOfVariableTypes)
        {
            auto character = m_factory.CreateNewSqlCTypeMetadata(SQL_C_CHAR);
            character->SetBufferLength(5000000000LL); // SQLLEN is 64 bits
            EXPECT_EQ(5000000000LL, character->GetOctetLength());
            auto integer = m_factory.CreateNewSqlCTypeMetadata(SQL_C_SLONG);
            integer->SetBufferLength(100);
            // For a fixed type the buffer length is stored but does not affect the octet length:
            // 100 is kept as given, while the integer still takes 4 bytes.
            EXPECT_EQ(4, integer->GetOctetLength());
            EXPECT_EQ(100, integer->GetBufferLength());
        }

        TEST_F(SqlCTypeMetadataFactoryTest, ResetAndValidity)
        {
            auto numeric = m_factory.CreateNewSqlCTypeMetadata(SQL_C_NUMERIC);
            // The setter accepts a negative precision without complaint; the range is enforced
            // only when CheckValidity is called.
            numeric->SetPrecision(-1);
            EXPECT_THROW(numeric->CheckValidity(), BadPrecisionException);
            numeric->SetScale(4);
            // Sets a class flag that contradicts the type, so that the reset has to restore the
            // flags as well as the numbers.
            numeric->SetCharacterType(true);
            m_factory.ResetToDefaults(*numeric);
            EXPECT_EQ(38, numeric->GetPrecision());
            EXPECT_EQ(0, numeric->GetScale());
            EXPECT_FALSE(numeric->IsCharacterType());
            EXPECT_NO_THROW(numeric->CheckValidity());

            // Re-binding to another type.
            numeric->SetCType(SQL_C_DOUBLE);
            // SetCType names the new type and the reset then fills in the attributes for that
            // code. The exact numeric flag left from SQL_C_NUMERIC must be cleared in the process,
            // or the double would be handled as a decimal.
            m_factory.ResetToDefaults(*numeric);
            EXPECT_EQ(TDW_C_DOUBLE, numeric->GetTDWType());
            EXPECT_FALSE(numeric->IsExactNumericType());
        }

        TEST_F(SqlCTypeMetadataFactoryTest, UnknownAndCustomCodes)
        {
            try
            {
                m_factory.CreateNewSqlCTypeMetadata(200);
                // Reached only if no exception was thrown; without it the test would pass silently
                // when the factory accepts the code.
                FAIL();
            }
            catch (const InvalidArgumentException& e)
            {
                EXPECT_EQ("InvalidArgumentParam", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                // The count is asserted first because it ends the test on failure, which protects
                // the access to element 0 below.
                ASSERT_EQ(3u, e.GetMessageParameters().size());
                EXPECT_EQ("io_typeMetadata", e.GetMessageParameters()[0].GetAsUTF8());
            }
            // With the standard utilities 16500 is not a custom type, so it is refused with the
            // same exception as the unknown code 200.
            EXPECT_FALSE(m_factory.IsCustomCType(16500));
            EXPECT_THROW(m_factory.CreateNewSqlCTypeMetadata(16500), InvalidArgumentException);

            // Recognises exactly one custom code, so that 16501 can show that the factory asks the
            // utilities about each code instead of accepting a whole range.
            class CustomUtilities : public SqlCDataTypeUtilities
            {
            public:
                bool IsSupportedCustomCType(std::int16_t in_cType) const override
                {
                    return 16500 == in_cType;
                }
            };
            // Declared before the factory that receives its address, so it is destroyed after it.
            CustomUtilities utilities;
            SqlCTypeMetadataFactory factory(&utilities, ENC_UTF8);
            EXPECT_TRUE(factory.IsCustomCType(16500));
            EXPECT_FALSE(factory.IsCustomCType(16501));
            // A recognised custom code still gets no metadata from this factory, but the exception
            // type changes: InvalidOperationException here, InvalidArgumentException for a code
            // that nobody knows. Callers can tell the two cases apart.
            EXPECT_THROW(factory.CreateNewSqlCTypeMetadata(16500), InvalidOperationException);
        }

        TEST_F(SqlCTypeMetadataFactoryTest, DefaultFactoryTakesTheApplicationEncoding)
        {
            SqlCTypeMetadataFactory factory;
            EXPECT_EQ(kelvo_wstring::GetAppCharEncoding(), factory.GetCharEncoding());
            // The encoding chosen by the default constructor must also reach the metadata, not
            // just the getter.
            EXPECT_EQ(factory.GetCharEncoding(), factory.CreateNewSqlCTypeMetadata(SQL_C_CHAR)->GetEncoding());
        }

        TEST(SqlCDataTypeUtilitiesTest, NamesAndClasses)
        {
            SqlCDataTypeUtilities utilities;
            EXPECT_EQ("SQL_C_CHAR", utilities.GetStringForCType(SQL_C_CHAR));
            // The older and newer date codes keep separate names, although the factory maps both
            // to one TDW type.
            EXPECT_EQ("SQL_C_DATE", utilities.GetStringForCType(SQL_C_DATE));
            EXPECT_EQ("SQL_C_TYPE_DATE", utilities.GetStringForCType(SQL_C_TYPE_DATE));
            EXPECT_EQ("SQL_C_INTERVAL_MINUTE_TO_SECOND", utilities.GetStringForCType(SQL_C_INTERVAL_MINUTE_TO_SECOND));
            EXPECT_EQ("SQL_C_UBIGINT", utilities.GetStringForCType(SQL_C_UBIGINT));
            // A code without a name comes back as its decimal text, sign included, so a message
            // can still show which code was met.
            EXPECT_EQ("16500", utilities.GetStringForCType(16500));
            EXPECT_EQ("-1", utilities.GetStringForCType(-1));

            for (std::int16_t code : {SQL_C_LONG, SQL_C_SHORT, SQL_C_TINYINT, SQL_C_SSHORT, SQL_C_USHORT, SQL_C_SLONG,
                                      SQL_C_ULONG, SQL_C_SBIGINT, SQL_C_UBIGINT, SQL_C_STINYINT, SQL_C_UTINYINT})
            {
                EXPECT_TRUE(utilities.IsIntegerType(code)) << code;
                // The two predicates must disagree on integer codes, signed or not. They are not
                // plain opposites, though: SQL_C_DEFAULT below is expected to be false for the
                // second one as well.
                EXPECT_FALSE(utilities.IsOtherThanStandardTextOrIntegerType(code)) << code;
            }
            EXPECT_FALSE(utilities.IsIntegerType(SQL_C_BIT));
            // SQL_C_BIT counts neither as an integer nor as text, in spite of its one-byte size;
            // the binding table further down likewise refuses it for SQL_INTEGER.
            EXPECT_TRUE(utilities.IsOtherThanStandardTextOrIntegerType(SQL_C_BIT));
            EXPECT_TRUE(utilities.IsOtherThanStandardTextOrIntegerType(SQL_C_FLOAT));
            EXPECT_FALSE(utilities.IsOtherThanStandardTextOrIntegerType(SQL_C_DEFAULT));
            EXPECT_TRUE(utilities.IsUnsignedType(SQL_C_UTINYINT));
            // The code without an explicit sign is treated as signed, in line with the factory
            // table, where SQL_C_TINYINT maps to TDW_C_STINYINT.
            EXPECT_FALSE(utilities.IsUnsignedType(SQL_C_TINYINT));
            EXPECT_TRUE(utilities.IsDatetimeType(SQL_C_TIMESTAMP));
            EXPECT_TRUE(utilities.IsCharacterOrBinaryType(SQL_C_WCHAR));
            EXPECT_FALSE(utilities.IsCharacterOrBinaryType(SQL_C_GUID));
            EXPECT_FALSE(utilities.IsSupportedCustomCType(16500));
        }

        TEST(SqlCDataTypeUtilitiesTest, IntegerBindingSignedness)
        {
            // This test has no fixture, so it installs the SQL type utilities itself before
            // metadata is requested from the SQL factory.
            SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
            SqlCDataTypeUtilities utilities;
            SqlCTypeMetadataFactory cFactory(&utilities, ENC_UTF8);
            SqlTypeMetadataFactory sqlFactory(ENC_UTF8, ENC_UTF16_LE);

            // One pairing of C and SQL type: m_canCarry is the expected return value and
            // m_isUnsigned the expected output argument, which is checked for refused pairings
            // too.
            struct Row
            {
                std::int16_t m_cType;
                std::int16_t m_sqlType;
                bool m_canCarry;
                bool m_isUnsigned;
            };
            // A signed C integer is carried only by a SQL type at least as wide: SQL_C_LONG with 4
            // bytes fits SQL_INTEGER and SQL_BIGINT but not the 2 bytes of SQL_SMALLINT. The
            // unsigned row SQL_C_ULONG with SQL_TINYINT is accepted despite the narrower target,
            // so the width rule must not be extended to unsigned types. Bit, float and character
            // types are refused.
            const Row rows[] = {
                {SQL_C_LONG, SQL_INTEGER, true, false},     {SQL_C_LONG, SQL_BIGINT, true, false},
                {SQL_C_LONG, SQL_SMALLINT, false, false},   {SQL_C_SLONG, SQL_INTEGER, true, false},
                {SQL_C_SLONG, SQL_BIGINT, true, false},     {SQL_C_SLONG, SQL_TINYINT, false, false},
                {SQL_C_SBIGINT, SQL_BIGINT, true, false},   {SQL_C_SBIGINT, SQL_INTEGER, false, false},
                {SQL_C_STINYINT, SQL_BIGINT, true, false},  {SQL_C_SSHORT, SQL_TINYINT, false, false},
                {SQL_C_SSHORT, SQL_INTEGER, true, false},   {SQL_C_SHORT, SQL_TINYINT, false, false},
                {SQL_C_ULONG, SQL_TINYINT, true, true},     {SQL_C_UTINYINT, SQL_BIGINT, true, true},
                {SQL_C_TINYINT, SQL_INTEGER, true, false},  {SQL_C_BIT, SQL_INTEGER, false, false},
                {SQL_C_FLOAT, SQL_INTEGER, false, false},   {SQL_C_CHAR, SQL_INTEGER, false, false},
            };
            for (const Row& row : rows)
            {
                const auto cMetadata = cFactory.CreateNewSqlCTypeMetadata(row.m_cType);
                const auto sqlMetadata = sqlFactory.CreateNewSqlTypeMetadata(row.m_sqlType);
                // Starts as the opposite of the expected value, so the row passes only if the call
                // really writes its output. For SQL_C_BIT it starts as true and must become false
                // even though the pairing is refused.
                bool isUnsigned = !row.m_isUnsigned;
                EXPECT_EQ(row.m_canCarry, utilities.GetSignednessForIntegerBinding(*cMetadata, *sqlMetadata, isUnsigned))
                    << row.m_cType << " " << row.m_sqlType;
                EXPECT_EQ(row.m_isUnsigned, isUnsigned) << row.m_cType << " " << row.m_sqlType;
            }
        }
    }
}
