/*
 * Exercises the factory that builds SQL type metadata records from a type code, a sign and a
 * buffer ownership, and the utility class that names and classifies those codes. The fixture
 * installs the utilities singleton and owns a factory with Latin-1 for narrow and UTF-16LE for
 * wide text; tests request records, change them through setters and read the derived values back.
 * A driver subclass overrides the factory's hooks, so the same calls also run with other defaults
 * and a type code of its own. Records point back to their factory, so the factories here are
 * declared before the records they make.
 */
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Support/Exceptions/SupportException.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/SingletonWrapperT.h"
#include "tests/Support/TypedDataWrapper/SqlTypeMetadataFields.h"

namespace Kelvo::Support
{
    namespace
    {
        // A null string becomes a marker text, so a failed comparison tells a null name from an
        // empty one.
        std::string Utf8(const kelvo_wstring& in_text)
        {
            return in_text.IsNull() ? "<null>" : in_text.GetAsUTF8();
        }

        /// A driver's factory: every type signed by default, and one type of its own.
        class DriverFactory : public SqlTypeMetadataFactory
        {
        public:
            using SqlTypeMetadataFactory::SqlTypeMetadataFactory;

            // False means signed, so TINYINT set up without an explicit sign becomes
            // TDW_SQL_STINYINT here and TDW_SQL_UTINYINT in the base.
            bool GetStandardSignednessDefaults(std::int16_t) override
            {
                return false;
            }

            std::unique_ptr<SqlTypeMetadata> CreateNewCustomSqlTypeMetadata(
                std::int16_t in_sqlType,
                bool,
                TDWBufferOwnership) override
            {
                // Null stands for a code this driver has no record for; standard codes such as 4
                // still yield standard records from the same factory, as DriverHooks checks.
                if (2000 != in_sqlType)
                {
                    return nullptr;
                }
                // Passing this ties the record to the driver's factory, which is how a later
                // SetUnsigned on the record reaches SetCustomSignedness below.
                auto metadata = std::make_unique<SqlTypeMetadata>(this);
                metadata->SetSqlType(in_sqlType);
                metadata->SetTDWType(TDW_SQL_CUSTOM);
                metadata->SetCustomTypeFlag(1);
                return metadata;
            }

            // Returning true claims the sign change for code 2000, and false declines it for any
            // other code. The record itself is left as it was.
            bool SetCustomSignedness(SqlTypeMetadata& io_metadata, bool in_isUnsigned) override
            {
                // Counted before the type check, so calls for other codes count too.
                ++m_customSignednessCalls;
                (void)io_metadata;
                (void)in_isUnsigned;
                return 2000 == io_metadata.GetSqlType();
            }

            // Shows whether the hook was reached, which the record's unchanged flag alone can't
            // tell.
            int m_customSignednessCalls = 0;
        };

        class SqlTypeMetadataFactoryTest : public testing::Test
        {
        protected:
            // A fixture object is constructed for each test, so each starts with a new utilities
            // instance. The factory member is built before this body runs, so the instance is in
            // place for the records but not yet for the factory's constructor.
            SqlTypeMetadataFactoryTest() : m_factory(ENC_LATIN1, ENC_UTF16_LE)
            {
                SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
            }

            SqlTypeMetadataFactory m_factory;
        };

        // The local names of the integer variants are kept once and shared by the records: each
        // width in both signs, switched both ways, and one record's edited name leaves the
        // others' alone.
        TEST_F(SqlTypeMetadataFactoryTest, IntegerLocalNamesOfBothSigns)
        {
            struct Row
            {
                std::int16_t m_sqlType;
                const char* m_signed;
                const char* m_unsigned;
            };
            // These are the ODBC codes of TINYINT, SMALLINT, INTEGER and BIGINT. The local name is
            // the type name with S or U in front.
            const Row rows[] = {{-6, "STINYINT", "UTINYINT"},
                                {5, "SSMALLINT", "USMALLINT"},
                                {4, "SINTEGER", "UINTEGER"},
                                {-5, "SBIGINT", "UBIGINT"}};
            for (const Row& row : rows)
            {
                auto first = m_factory.CreateNewSqlTypeMetadata(row.m_sqlType, false);
                // A sibling made before the edit, to show below that the edit stays in the first
                // record.
                auto second = m_factory.CreateNewSqlTypeMetadata(row.m_sqlType, false);
                EXPECT_EQ(row.m_signed, Utf8(first->GetLocalTypeName())) << row.m_sqlType;
                // The name must follow the sign on an existing record: for code 4 it goes from
                // SINTEGER to UINTEGER and back.
                first->SetUnsigned(true);
                EXPECT_EQ(row.m_unsigned, Utf8(first->GetLocalTypeName())) << row.m_sqlType;
                first->SetUnsigned(false);
                EXPECT_EQ(row.m_signed, Utf8(first->GetLocalTypeName())) << row.m_sqlType;

                // The text is appended to a local copy and then set, so SINTEGER_X may appear in
                // this record only, even though the unedited name is shared.
                kelvo_wstring edited = first->GetLocalTypeName();
                edited += kelvo_wstring("_X");
                first->SetLocalTypeName(edited);
                EXPECT_EQ(std::string(row.m_signed) + "_X", Utf8(first->GetLocalTypeName()));
                EXPECT_EQ(row.m_signed, Utf8(second->GetLocalTypeName())) << row.m_sqlType;
                // A record made after the edit shows that the factory's kept name is unchanged as
                // well.
                EXPECT_EQ(row.m_signed, Utf8(m_factory.CreateNewSqlTypeMetadata(row.m_sqlType, false)->GetLocalTypeName()));
            }
        }

        TEST_F(SqlTypeMetadataFactoryTest, IntegerSignedness)
        {
            auto integer = m_factory.CreateNewSqlTypeMetadata(4, false);
            EXPECT_EQ(TDW_SQL_SINTEGER, integer->GetTDWType());
            EXPECT_EQ("SINTEGER", Utf8(integer->GetLocalTypeName()));
            EXPECT_EQ("INTEGER", Utf8(integer->GetTypeName()));
            // A 32-bit integer has at most 10 digits, as in 2147483647. The signed display size of
            // 11 adds a place for the minus sign, which the unsigned record below doesn't need.
            EXPECT_EQ(10, integer->GetColumnSize());
            EXPECT_EQ(11, integer->GetDisplaySize());
            EXPECT_EQ(4, integer->GetOctetLength());
            EXPECT_EQ(10, integer->GetNumPrecRadix());
            EXPECT_FALSE(integer->IsUnsigned());
            EXPECT_TRUE(integer->IsIntegerType());

            auto unsignedInteger = m_factory.CreateNewSqlTypeMetadata(4, true);
            EXPECT_EQ(TDW_SQL_UINTEGER, unsignedInteger->GetTDWType());
            EXPECT_EQ("UINTEGER", Utf8(unsignedInteger->GetLocalTypeName()));
            EXPECT_EQ(10, unsignedInteger->GetDisplaySize());
            EXPECT_TRUE(unsignedInteger->IsUnsigned());

            // Through the metadata's own setter, both ways.
            integer->SetUnsigned(true);
            // Changing the sign swaps the TDW type and the display size along with the flag, so
            // the changed record matches one created unsigned.
            EXPECT_EQ(TDW_SQL_UINTEGER, integer->GetTDWType());
            EXPECT_EQ(10, integer->GetDisplaySize());
            auto bigint = m_factory.CreateNewSqlTypeMetadata(-5, true);
            // Unsigned 64-bit values reach 20 digits (18446744073709551615), signed ones 19
            // (9223372036854775807). Precision, column size and length must therefore all move
            // when the sign does.
            EXPECT_EQ(20, bigint->GetPrecision());
            bigint->SetUnsigned(false);
            EXPECT_EQ(TDW_SQL_SBIGINT, bigint->GetTDWType());
            EXPECT_EQ("SBIGINT", Utf8(bigint->GetLocalTypeName()));
            EXPECT_EQ(19, bigint->GetColumnSize());
            EXPECT_EQ(19, bigint->GetPrecision());
            EXPECT_EQ(19, bigint->GetLength());

            // Other types keep everything but the flag.
            auto real = m_factory.CreateNewSqlTypeMetadata(7, true);
            // At creation the unsigned request has no effect on REAL, while the setter afterwards
            // does store the flag. A caller who needs the flag on such a type has to set it on the
            // finished record.
            EXPECT_FALSE(real->IsUnsigned());
            real->SetUnsigned(true);
            EXPECT_TRUE(real->IsUnsigned());
            EXPECT_EQ(TDW_SQL_REAL, real->GetTDWType());
            auto character = m_factory.CreateNewSqlTypeMetadata(1, false);
            // Character records come out unsigned even when a signed one is requested.
            EXPECT_TRUE(character->IsUnsigned());
        }

        TEST_F(SqlTypeMetadataFactoryTest, NamesAffixesEncodingsAndOwnership)
        {
            auto date = m_factory.CreateNewSqlTypeMetadata(9);
            // Codes 9 and 91 are the older and newer ODBC date codes. Both map to the same TDW
            // type, but the record keeps the code it was asked for and is named after it: DATE for
            // 9, TYPE_DATE for 91.
            EXPECT_EQ(TDW_SQL_TYPE_DATE, date->GetTDWType());
            EXPECT_EQ(9, date->GetSqlType());
            EXPECT_EQ("DATE", Utf8(date->GetTypeName()));
            // The verbose type 9 is common to the datetime types; the interval code 1 narrows it
            // down to a date.
            EXPECT_EQ(9, date->GetVerboseType());
            EXPECT_EQ(1, date->GetDatetimeIntervalCode());
            auto typeDate = m_factory.CreateNewSqlTypeMetadata(91);
            EXPECT_EQ(91, typeDate->GetSqlType());
            EXPECT_EQ("TYPE_DATE", Utf8(typeDate->GetTypeName()));
            EXPECT_EQ("'", Utf8(typeDate->GetLiteralPrefix()));
            EXPECT_EQ("'", Utf8(typeDate->GetLiteralSuffix()));

            auto wide = m_factory.CreateNewSqlTypeMetadata(-9, false, TDW_BUFFER_ATTACHED);
            // Wide types take the factory's second encoding and narrow types the first. The
            // integer below also carries the narrow encoding, although it holds no text.
            EXPECT_EQ(ENC_UTF16_LE, wide->GetEncoding());
            EXPECT_TRUE(wide->IsWideCharMarker());
            EXPECT_TRUE(wide->IsWideCharacterType());
            EXPECT_EQ(TDW_BUFFER_ATTACHED, wide->GetBufferOwnership());
            auto narrow = m_factory.CreateNewSqlTypeMetadata(12, false, TDW_BUFFER_ATTACHED);
            EXPECT_EQ(ENC_LATIN1, narrow->GetEncoding());
            EXPECT_FALSE(narrow->IsWideCharMarker());
            EXPECT_EQ("VARCHAR", Utf8(narrow->GetTypeName()));
            auto integer = m_factory.CreateNewSqlTypeMetadata(4, false, TDW_BUFFER_ATTACHED);
            EXPECT_EQ(ENC_LATIN1, integer->GetEncoding());
            EXPECT_EQ(TDW_BUFFER_OWNED, integer->GetBufferOwnership()); // only variable lengths are attached

            auto binary = m_factory.CreateNewSqlTypeMetadata(-4);
            // A binary literal opens with 0x and has nothing to close it. The suffix is an empty
            // string and not null, a difference Utf8 preserves.
            EXPECT_EQ("0x", Utf8(binary->GetLiteralPrefix()));
            EXPECT_EQ("", Utf8(binary->GetLiteralSuffix()));
            EXPECT_TRUE(binary->IsLOBType());
            EXPECT_TRUE(binary->IsBinaryType());

            auto guid = m_factory.CreateNewSqlTypeMetadata(-11);
            // A GUID takes 16 bytes but is classed neither as binary nor as LOB, so a branch on
            // IsBinaryType doesn't cover it.
            EXPECT_FALSE(guid->IsBinaryType());
            EXPECT_FALSE(guid->IsLOBType());
            EXPECT_EQ("GUID", Utf8(guid->GetTypeName()));

            auto interval = m_factory.CreateNewSqlTypeMetadata(104);
            // The hour interval 104 splits into verbose type 10, common to intervals, and interval
            // code 4, which is 104 - 100.
            EXPECT_EQ(10, interval->GetVerboseType());
            EXPECT_EQ(4, interval->GetDatetimeIntervalCode());
            EXPECT_EQ("INTERVAL_HOUR", Utf8(interval->GetTypeName()));
            // The default leading precision of 2 allows for values up to 99 hours.
            EXPECT_EQ(2, interval->GetIntervalPrecision());

            auto unknown = m_factory.CreateNewSqlTypeMetadata(0);
            // Code 0 is accepted and gives a record with no type and an empty name, whereas an
            // unknown code such as 1000 throws in the test for unknown types.
            EXPECT_EQ(TDW_SQL_NOTYPE, unknown->GetTDWType());
            EXPECT_EQ("", Utf8(unknown->GetTypeName()));
            EXPECT_EQ(1, unknown->GetLength());
        }

        // The factory keeps the first standard record of a kind and copies it for the next: each
        // record made, the first and the copies, equals one set up from the tables, for every
        // standard type, both signs, both ownerships, the factory's encodings and a driver's
        // factory; changing a record changes neither the kept one nor later copies.
        TEST_F(SqlTypeMetadataFactoryTest, RecordsEqualTheStandardSetUp)
        {
            // The three factories differ in encodings or class, so a kept record that leaked from
            // one to another would show up in the encoding or the factory address.
            SqlTypeMetadataFactory latin1(ENC_LATIN1, ENC_UTF16_LE);
            SqlTypeMetadataFactory utf8(ENC_UTF8, ENC_UTF32_LE);
            DriverFactory driver(ENC_UTF8, ENC_UTF16_LE);
            // The list needs a single pointer type, so the driver's address is cast to its base;
            // its overrides still run through virtual dispatch.
            for (SqlTypeMetadataFactory* const factoryOfRun : {&latin1, &utf8, static_cast<SqlTypeMetadataFactory*>(&driver)})
            {
                SqlTypeMetadataFactory& factory = *factoryOfRun;
                for (const std::int16_t sqlType : Testing::STANDARD_SQL_TYPES)
                {
                    for (const bool isUnsigned : {false, true})
                    {
                        for (const TDWBufferOwnership ownership : {TDW_BUFFER_OWNED, TDW_BUFFER_ATTACHED})
                        {
                            // The reference is filled by SetupStandardMetadata directly and turned
                            // into text at once, so it doesn't depend on the copying done by
                            // CreateNewSqlTypeMetadata.
                            SqlTypeMetadata setUp(&factory);
                            factory.SetupStandardMetadata(setUp, sqlType, isUnsigned, ownership);
                            const std::string expected = Testing::FieldsOf(setUp);
                            // Repeating the request covers a record made first, a copy, and a copy
                            // made after earlier records were edited.
                            for (int round = 0; round < 3; ++round)
                            {
                                std::unique_ptr<SqlTypeMetadata> made =
                                    factory.CreateNewSqlTypeMetadata(sqlType, isUnsigned, ownership);
                                EXPECT_EQ(expected, Testing::FieldsOf(*made))
                                    << "type " << sqlType << " unsigned " << isUnsigned << " ownership " << ownership
                                    << " round " << round;
                                // These edits touch numbers, a text and the sign. If a record
                                // shared state with the kept one, the next round would report it,
                                // for example as length 77.
                                made->SetLength(77);
                                made->SetScale(1);
                                made->SetTypeName(kelvo_wstring("CHANGED"));
                                // Setting the present value would skip the signedness step, so the
                                // flag is inverted to force a real change.
                                made->SetUnsigned(!made->IsUnsigned());
                            }
                        }
                    }
                }
            }
        }

        TEST_F(SqlTypeMetadataFactoryTest, UnknownTypeIsNotSupported)
        {
            try
            {
                m_factory.CreateNewSqlTypeMetadata(1000);
                // Reached only when the call returns normally. An exception of another type isn't
                // caught below and fails the test as well.
                FAIL();
            }
            catch (const SupportException& e)
            {
                EXPECT_EQ("SQLTypeNotSupported", Utf8(e.GetLocalizableDiagnostic().GetMessageKey()));
                // An ASSERT, because the two index reads below would run past the end of a shorter
                // list.
                ASSERT_EQ(2u, e.GetMessageParameters().size());
                // The parameters are the type's name, the same text GetStringForSqlType gives for
                // 1000, and then the code in decimal.
                EXPECT_EQ("UNKNOWN", Utf8(e.GetMessageParameters()[0]));
                EXPECT_EQ("1000", Utf8(e.GetMessageParameters()[1]));
            }
            auto metadata = m_factory.CreateNewSqlTypeMetadata(4);
            // Code 0 can be created, but applying type defaults for it is refused.
            EXPECT_THROW(m_factory.SetStandardTypeDefaults(0, *metadata), SupportException);
        }

        TEST_F(SqlTypeMetadataFactoryTest, StandardTypeDefaultsKeepWhatTheTypeAllows)
        {
            auto varchar = m_factory.CreateNewSqlTypeMetadata(12);
            varchar->SetLength(50);
            varchar->SetScale(3);
            // The length of 50 falls back to 1, while the scale of 3, which has no meaning for a
            // VARCHAR, stays.
            m_factory.SetTypeDefaults(12, *varchar);
            EXPECT_EQ(1, varchar->GetLength());
            EXPECT_EQ(3, varchar->GetScale());

            auto wvarchar = m_factory.CreateNewSqlTypeMetadata(-9);
            wvarchar->SetLength(50);
            // In contrast to the SetTypeDefaults call above, the length that was set survives
            // here.
            m_factory.SetStandardTypeDefaults(-9, *wvarchar);
            EXPECT_EQ(50, wvarchar->GetLength());

            auto numeric = m_factory.CreateNewSqlTypeMetadata(2);
            numeric->SetPrecision(10);
            numeric->SetScale(2);
            // Exact numerics do get overwritten: NUMERIC(10,2) becomes NUMERIC(38,0).
            m_factory.SetStandardTypeDefaults(2, *numeric);
            EXPECT_EQ(38, numeric->GetPrecision());
            EXPECT_EQ(0, numeric->GetScale());

            auto timestamp = m_factory.CreateNewSqlTypeMetadata(93);
            timestamp->SetPrecision(3);
            // The fraction goes back to six digits, that is microseconds, so a precision of 3 is
            // lost.
            m_factory.SetStandardTypeDefaults(93, *timestamp);
            EXPECT_EQ(6, timestamp->GetPrecision());

            // Turning one type into another.
            auto changed = m_factory.CreateNewSqlTypeMetadata(4);
            // The record is reused in place, so the integer's class flag and radix have to be
            // cleared as well as the new values set; otherwise it would count as integer and
            // character at once.
            m_factory.SetStandardTypeDefaults(12, *changed);
            EXPECT_EQ(TDW_SQL_VARCHAR, changed->GetTDWType());
            EXPECT_FALSE(changed->IsIntegerType());
            EXPECT_TRUE(changed->IsCharacterType());
            EXPECT_EQ(0, changed->GetNumPrecRadix());

            // TINYINT is unsigned by default in the base, signed in the driver's factory.
            auto tinyint = m_factory.CreateNewSqlTypeMetadata(4);
            // This call takes no sign, so the factory's GetStandardSignednessDefaults decides it,
            // and the same code ends in two different TDW types.
            m_factory.SetStandardTypeDefaults(-6, *tinyint);
            EXPECT_EQ(TDW_SQL_UTINYINT, tinyint->GetTDWType());
            DriverFactory driverFactory(ENC_UTF8, ENC_UTF16_LE);
            auto driverTinyint = driverFactory.CreateNewSqlTypeMetadata(4);
            driverFactory.SetStandardTypeDefaults(-6, *driverTinyint);
            EXPECT_EQ(TDW_SQL_STINYINT, driverTinyint->GetTDWType());
        }

        TEST_F(SqlTypeMetadataFactoryTest, DriverHooks)
        {
            DriverFactory factory(ENC_UTF8, ENC_UTF16_LE);
            // Code 2000 is no standard type, so this record comes from
            // CreateNewCustomSqlTypeMetadata.
            auto custom = factory.CreateNewSqlTypeMetadata(2000);
            EXPECT_EQ(TDW_SQL_CUSTOM, custom->GetTDWType());
            EXPECT_EQ(&factory, custom->GetFactory());

            // The custom signedness hook answers for its type; SetSignedness is skipped when
            // nothing changes.
            custom->SetUnsigned(false);
            // The new record is already signed, so this request changes nothing and never reaches
            // the hook.
            EXPECT_EQ(0, factory.m_customSignednessCalls);
            custom->SetUnsigned(true);
            EXPECT_EQ(1, factory.m_customSignednessCalls);
            // The hook returned true without touching the record, and the flag stays false: a
            // driver that claims the change has to store the flag itself.
            EXPECT_FALSE(custom->IsUnsigned());

            // An explicit unsigned request wins over the driver's signed default.
            auto integer = factory.CreateNewSqlTypeMetadata(4, true);
            EXPECT_EQ(TDW_SQL_UINTEGER, integer->GetTDWType());
        }

        TEST(SqlDataTypeUtilitiesTest, ClassifiersAndNames)
        {
            // A local object is enough here; this test uses neither the fixture nor the singleton.
            SqlDataTypeUtilities utilities;
            EXPECT_EQ("SQL_CHAR", utilities.GetStringForSqlType(1));
            EXPECT_EQ("SQL_DATE", utilities.GetStringForSqlType(9));
            EXPECT_EQ("SQL_TYPE_TIMESTAMP", utilities.GetStringForSqlType(93));
            EXPECT_EQ("SQL_INTERVAL_DAY_TO_SECOND", utilities.GetStringForSqlType(110));
            EXPECT_EQ("UNKNOWN", utilities.GetStringForSqlType(1000));
            EXPECT_EQ("TDW_SQL_CHAR", utilities.GetStringForTDWType(TDW_SQL_CHAR));
            EXPECT_EQ("TDW_SQL_INTERVAL_MINUTE", utilities.GetStringForTDWType(TDW_SQL_INTERVAL_MINUTE));
            EXPECT_EQ("TDW_SQL_CUSTOM", utilities.GetStringForTDWType(TDW_SQL_CUSTOM));
            EXPECT_EQ("TDW_SQL_NOTYPE", utilities.GetStringForTDWType(TDW_SQL_NOTYPE));
            // A C type and the number 81 both fall back to the text of TDW_SQL_NOTYPE, so that
            // text doesn't prove the input was TDW_SQL_NOTYPE.
            EXPECT_EQ("TDW_SQL_NOTYPE", utilities.GetStringForTDWType(TDW_C_CHAR));
            EXPECT_EQ("TDW_SQL_NOTYPE", utilities.GetStringForTDWType(81));

            std::int16_t code = 0;
            // The result tells whether the name was found and the code comes back by reference.
            // SQL_TIMESTAMP is the older code 11, while 93 belongs to SQL_TYPE_TIMESTAMP.
            EXPECT_TRUE(utilities.FindSqlTypeForName("SQL_TIMESTAMP", code));
            EXPECT_EQ(11, code);
            EXPECT_FALSE(utilities.FindSqlTypeForName("SQL_BOGUS", code));

            EXPECT_TRUE(utilities.IsAnyCharacterType(-10));
            EXPECT_TRUE(utilities.IsCharacterOrBinaryType(-4));
            EXPECT_FALSE(utilities.IsCharacterOrBinaryType(-11));
            EXPECT_TRUE(utilities.IsDatetimeType(9));
            EXPECT_TRUE(utilities.IsDatetimeType(93));
            // Intervals don't count as datetime types, although both kinds have a nonzero interval
            // code below.
            EXPECT_FALSE(utilities.IsDatetimeType(101));
            EXPECT_TRUE(utilities.IsNumericType(-5));
            EXPECT_TRUE(utilities.IsNumericType(3));
            EXPECT_TRUE(utilities.IsStandardType(-11));
            EXPECT_FALSE(utilities.IsStandardType(0));
            EXPECT_FALSE(utilities.IsStandardType(2000));
            // The long wide type is a LOB, the ordinary wide VARCHAR isn't.
            EXPECT_TRUE(utilities.IsLOBType(-10));
            EXPECT_FALSE(utilities.IsLOBType(-9));

            EXPECT_EQ(10, SqlDataTypeUtilities::GetVerboseType(104));
            EXPECT_EQ(9, SqlDataTypeUtilities::GetVerboseType(92));
            EXPECT_EQ(4, SqlDataTypeUtilities::GetVerboseType(4));
            // For intervals the result is the type code minus 100, so 113 gives 13. The old
            // timestamp code 11 gives 3, and a type that is neither datetime nor interval, such as
            // 4, gives 0.
            EXPECT_EQ(4, SqlDataTypeUtilities::GetDatetimeIntervalCode(104));
            EXPECT_EQ(13, SqlDataTypeUtilities::GetDatetimeIntervalCode(113));
            EXPECT_EQ(3, SqlDataTypeUtilities::GetDatetimeIntervalCode(11));
            EXPECT_EQ(0, SqlDataTypeUtilities::GetDatetimeIntervalCode(4));

            // True means signed here: INTEGER gives 3, a signed 4-byte integer in OLE DB, and
            // false gives 19, the unsigned one. GetDefaultColumnSize below takes its flag the
            // other way round, with true for unsigned.
            EXPECT_EQ(3, SqlDataTypeUtilities::GetOleDbType(4, true));
            EXPECT_EQ(19, SqlDataTypeUtilities::GetOleDbType(4, false));
            // The compound interval day to second maps to a string type, 129, while the
            // single-field day interval maps to the 4-byte integer 3.
            EXPECT_EQ(129, SqlDataTypeUtilities::GetOleDbType(110, true));
            EXPECT_EQ(3, SqlDataTypeUtilities::GetOleDbType(103, true));
            EXPECT_EQ(72, SqlDataTypeUtilities::GetOleDbType(-11, true));
            EXPECT_EQ(0, SqlDataTypeUtilities::GetOleDbType(0, true));
            EXPECT_EQ(20, utilities.GetDefaultColumnSize(-5, true));
            EXPECT_EQ(19, utilities.GetDefaultColumnSize(-5, false));
            // Zero means that the type has no fixed default size; SizeTableOfEverySqlType relies
            // on this to skip its comparison.
            EXPECT_EQ(0, utilities.GetDefaultColumnSize(12, false));
            EXPECT_FALSE(utilities.IsCompatibleType(1, 1));
            EXPECT_EQ(4, utilities.GetTypeQuery(1));
        }
    }
}
