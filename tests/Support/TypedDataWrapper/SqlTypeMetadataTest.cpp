/*
 * Checks one metadata record at a time: the sizes, octet lengths and alignment derived from its
 * type, precision, scale, length and encoding, the refusal of bad values, and copying and
 * destruction. Records come from the fixture's factory through Make or are constructed bare with a
 * pointer to it; tests then change them with setters and read the getters again. The factory can
 * also carry a conversion flags source that alters display sizes. Failures are compared as text:
 * Failure runs a call, and Describe turns the caught exception into its key and parameters.
 */
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Exceptions/BadTypeMetadataException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/SingletonWrapperT.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        // The expected result where a length is unbounded or a product would overflow.
        constexpr std::int64_t MAX_INT64 = std::numeric_limits<std::int64_t>::max();

        class SqlTypeMetadataTest : public testing::Test
        {
        protected:
            // The octet length tests count on this pair: up to 4 bytes for a UTF-8 character, and
            // 2 bytes for a UTF-16 code unit.
            SqlTypeMetadataTest() : m_factory(ENC_UTF8, ENC_UTF16_LE)
            {
                SingletonWrapperT<SqlDataTypeUtilities>::SetInstance(new SqlDataTypeUtilities());
            }

            // Going through the factory gives the record the standard defaults of its type, not
            // the blank state that FreshMetadataDefaults checks.
            std::unique_ptr<SqlTypeMetadata> Make(std::int16_t in_sqlType, bool in_isUnsigned = false)
            {
                return m_factory.CreateNewSqlTypeMetadata(in_sqlType, in_isUnsigned, TDW_BUFFER_OWNED);
            }

            SqlTypeMetadataFactory m_factory;
        };

        // The type code and sign are the input, the rest is the expected output. For a signed
        // INTEGER that is 10 digits of column size, 11 characters of display size with the sign,
        // and 4 bytes of octet length.
        struct SizeRow
        {
            std::int16_t m_sqlType;
            bool m_isUnsigned;
            TDWType m_tdwType;
            std::int64_t m_columnSize;
            std::int64_t m_displaySize;
            std::int64_t m_octetLength;
            std::uint8_t m_alignment;
        };

        // Every SQL type as the standard setup leaves it: character and binary types with
        // length 1, intervals with leading precision 2, the factory's wide encoding UTF-16LE.
        const SizeRow SIZE_TABLE[] = {
            {1, false, TDW_SQL_CHAR, 1, 1, 1, 1},
            {12, false, TDW_SQL_VARCHAR, 1, 1, 1, 1},
            {-1, false, TDW_SQL_LONGVARCHAR, 1, 1, 1, 1},
            {-8, false, TDW_SQL_WCHAR, 1, 1, 2, 2},
            {-9, false, TDW_SQL_WVARCHAR, 1, 1, 2, 2},
            {-10, false, TDW_SQL_WLONGVARCHAR, 1, 1, 2, 2},
            {-7, false, TDW_SQL_BIT, 1, 1, 1, 1},
            {-2, false, TDW_SQL_BINARY, 1, 2, 1, 1},
            {-3, false, TDW_SQL_VARBINARY, 1, 2, 1, 1},
            {-4, false, TDW_SQL_LONGVARBINARY, 1, 2, 1, 1},
            {2, false, TDW_SQL_NUMERIC, 38, 40, 40, 4},
            {3, false, TDW_SQL_DECIMAL, 38, 136, 136, 4},
            {-6, false, TDW_SQL_STINYINT, 3, 4, 1, 1},
            {-6, true, TDW_SQL_UTINYINT, 3, 3, 1, 1},
            {5, false, TDW_SQL_SSMALLINT, 5, 6, 2, 2},
            {5, true, TDW_SQL_USMALLINT, 5, 5, 2, 2},
            {4, false, TDW_SQL_SINTEGER, 10, 11, 4, 4},
            {4, true, TDW_SQL_UINTEGER, 10, 10, 4, 4},
            {-5, false, TDW_SQL_SBIGINT, 19, 20, 20, 8},
            {-5, true, TDW_SQL_UBIGINT, 20, 20, 20, 8},
            {7, false, TDW_SQL_REAL, 7, 14, 4, 4},
            {6, false, TDW_SQL_FLOAT, 15, 24, 8, 8},
            {8, false, TDW_SQL_DOUBLE, 15, 24, 8, 8},
            {91, false, TDW_SQL_TYPE_DATE, 10, 10, 6, 2},
            {9, false, TDW_SQL_TYPE_DATE, 10, 10, 6, 2},
            {92, false, TDW_SQL_TYPE_TIME, 8, 8, 6, 4},
            {10, false, TDW_SQL_TYPE_TIME, 8, 8, 6, 4},
            {93, false, TDW_SQL_TYPE_TIMESTAMP, 26, 26, 16, 4},
            {11, false, TDW_SQL_TYPE_TIMESTAMP, 26, 26, 16, 4},
            {-11, false, TDW_SQL_GUID, 36, 36, 16, 4},
            {101, false, TDW_SQL_INTERVAL_YEAR, 2, 3, 34, 4},
            {102, false, TDW_SQL_INTERVAL_MONTH, 2, 3, 34, 4},
            {103, false, TDW_SQL_INTERVAL_DAY, 2, 3, 34, 4},
            {104, false, TDW_SQL_INTERVAL_HOUR, 2, 3, 34, 4},
            {105, false, TDW_SQL_INTERVAL_MINUTE, 2, 3, 34, 4},
            {106, false, TDW_SQL_INTERVAL_SECOND, 9, 10, 34, 4},
            {107, false, TDW_SQL_INTERVAL_YEAR_TO_MONTH, 5, 6, 34, 4},
            {108, false, TDW_SQL_INTERVAL_DAY_TO_HOUR, 5, 6, 34, 4},
            {109, false, TDW_SQL_INTERVAL_DAY_TO_MINUTE, 8, 9, 34, 4},
            {110, false, TDW_SQL_INTERVAL_DAY_TO_SECOND, 18, 19, 34, 4},
            {111, false, TDW_SQL_INTERVAL_HOUR_TO_MINUTE, 5, 6, 34, 4},
            {112, false, TDW_SQL_INTERVAL_HOUR_TO_SECOND, 15, 16, 34, 4},
            {113, false, TDW_SQL_INTERVAL_MINUTE_TO_SECOND, 12, 13, 34, 4},
            {0, false, TDW_SQL_NOTYPE, 0, 0, 0, 8},
        };

        TEST_F(SqlTypeMetadataTest, SizeTableOfEverySqlType)
        {
            SqlDataTypeUtilities utilities;
            for (const SizeRow& row : SIZE_TABLE)
            {
                const auto metadata = Make(row.m_sqlType, row.m_isUnsigned);
                // All rows share the same expectations, so the type's name is added to each
                // failure message.
                SCOPED_TRACE(utilities.GetStringForSqlType(row.m_sqlType) + (row.m_isUnsigned ? " unsigned" : ""));
                EXPECT_EQ(row.m_tdwType, metadata->GetTDWType());
                EXPECT_EQ(row.m_sqlType, metadata->GetSqlType());
                // Interval sizes are sums of their parts. Day to second with a leading precision
                // of 2 and 6 fractional digits takes 2 + 3 + 3 + 3 for the fields with their
                // separators and 7 for the point and fraction, together 18.
                EXPECT_EQ(row.m_columnSize, metadata->GetColumnSize());
                // The text form can need more room than the digits: a sign makes INTEGER 11 out of
                // 10, and two hex digits per byte make BINARY 2 out of 1.
                EXPECT_EQ(row.m_displaySize, metadata->GetDisplaySize());
                // This isn't the size in memory for every type: BIGINT gives 20 and NUMERIC 40,
                // the same as their display sizes.
                EXPECT_EQ(row.m_octetLength, metadata->GetOctetLength());
                EXPECT_EQ(row.m_alignment, metadata->GetAlignment());
                EXPECT_NO_THROW(metadata->CheckValidity());
                // The column sizes agree with the ODBC defaults the utilities answer.
                const std::int64_t defaultSize = utilities.GetDefaultColumnSize(row.m_sqlType, row.m_isUnsigned);
                // Zero means the utilities have no fixed default, as for VARCHAR, where the size
                // follows the record's own length.
                if (0 != defaultSize)
                {
                    EXPECT_EQ(defaultSize, metadata->GetColumnSize());
                }
            }
        }

        TEST_F(SqlTypeMetadataTest, FreshMetadataDefaults)
        {
            // Constructed without the factory's standard setup, so there is no type and no valid
            // encoding yet, and the texts are null, not empty.
            SqlTypeMetadata metadata(&m_factory);
            EXPECT_EQ(TDW_NONE, metadata.GetTDWType());
            EXPECT_EQ(ENC_INVALID, metadata.GetEncoding());
            EXPECT_EQ(1, metadata.GetTypeCategory());
            // In mode 1 the octet length is calculated from the length; OctetLengthModes goes
            // through the other modes.
            EXPECT_EQ(1, metadata.GetCharOctetLengthMode());
            EXPECT_EQ(1, metadata.GetBinaryOctetLengthMode());
            EXPECT_TRUE(metadata.AreSizesKnown());
            EXPECT_FALSE(metadata.IsUnsigned());
            EXPECT_EQ(TDW_BUFFER_OWNED, metadata.GetBufferOwnership());
            EXPECT_TRUE(metadata.GetTypeName().IsNull());
            EXPECT_TRUE(metadata.GetLiteralPrefix().IsNull());
            EXPECT_EQ(0, metadata.GetLength());
            EXPECT_EQ(&m_factory, metadata.GetFactory());
            EXPECT_EQ(0u, metadata.GetExtensionFields().size());
        }

        TEST_F(SqlTypeMetadataTest, TimeAndTimestampSizesFollowThePrecision)
        {
            auto timestamp = Make(93);
            timestamp->SetPrecision(0);
            // Date and time to the second take 19 characters. A fraction adds its point and
            // digits, 19 + 1 + 6 = 26 or 19 + 1 + 9 = 29; at precision 0 the point goes too.
            EXPECT_EQ(19, timestamp->GetColumnSize());
            EXPECT_EQ(19, timestamp->GetDisplaySize());
            timestamp->SetPrecision(6);
            EXPECT_EQ(26, timestamp->GetColumnSize());
            EXPECT_EQ(26, timestamp->GetDisplaySize());
            timestamp->SetPrecision(9);
            EXPECT_EQ(29, timestamp->GetColumnSize());

            auto time = Make(92);
            // The same rule starting from 8 characters for a time without a fraction: precision 3
            // gives 8 + 1 + 3 = 12.
            EXPECT_EQ(8, time->GetColumnSize());
            time->SetPrecision(3);
            EXPECT_EQ(12, time->GetColumnSize());
            EXPECT_EQ(12, time->GetDisplaySize());
        }

        TEST_F(SqlTypeMetadataTest, IntervalSizes)
        {
            auto interval = Make(110); // DAY TO SECOND
            interval->SetPrecision(0);
            // The display size isn't the column size plus a constant: it is 13 against 11 at
            // precision 0, but 19 against 18 at precision 6. Neither size can be worked out from
            // the other.
            EXPECT_EQ(11, interval->GetColumnSize());
            EXPECT_EQ(13, interval->GetDisplaySize());
            interval->SetPrecision(6);
            EXPECT_EQ(18, interval->GetColumnSize());
            EXPECT_EQ(19, interval->GetDisplaySize());

            auto second = Make(106);
            // A seconds interval counts its leading digits plus any fraction: 5 here without one,
            // and 2 + 1 + 6 = 9 with the defaults in SIZE_TABLE.
            second->SetIntervalPrecision(5);
            second->SetPrecision(0);
            EXPECT_EQ(5, second->GetColumnSize());
            EXPECT_EQ(7, second->GetDisplaySize());

            // An interval flag on a type that is no interval is an internal error.
            auto notAnInterval = Make(4);
            // The flag alone sends the size getters down the interval path, which has no answer
            // for an INTEGER.
            notAnInterval->SetIntervalType(true);
            EXPECT_THROW(notAnInterval->GetColumnSize(), std::runtime_error);
            EXPECT_THROW(notAnInterval->GetDisplaySize(), std::runtime_error);
        }

        TEST_F(SqlTypeMetadataTest, ExactNumericSizes)
        {
            auto decimal = Make(3);
            decimal->SetPrecision(10);
            decimal->SetScale(2);
            // The column size follows the precision, while the display size and octet length of a
            // standard DECIMAL stay at 136.
            EXPECT_EQ(10, decimal->GetColumnSize());
            EXPECT_EQ(136, decimal->GetDisplaySize());
            EXPECT_EQ(136, decimal->GetOctetLength());

            auto numeric = Make(2);
            numeric->SetPrecision(10);
            numeric->SetScale(2);
            // Ten digits, a sign and a decimal point make 12, just as the default precision of 38
            // makes 40.
            EXPECT_EQ(12, numeric->GetDisplaySize());
            EXPECT_EQ(12, numeric->GetOctetLength());

            // A custom DECIMAL keeps its own precision.
            decimal->SetCustomTypeFlag(1);
            decimal->SetPrecision(10);
            // With the custom flag set, DECIMAL is calculated as NUMERIC is: 10 + 2 = 12 instead
            // of 136.
            EXPECT_EQ(12, decimal->GetDisplaySize());
            EXPECT_EQ(12, decimal->GetOctetLength());

            // NUMERIC(5,5): room for the leading zero only when numeric text keeps it.
            numeric->SetPrecision(5);
            numeric->SetScale(5);
            // With scale equal to precision the value is all fraction, as in -.12345: five digits,
            // sign and point make 7. A kept leading zero, -0.12345, makes it 8.
            EXPECT_EQ(7, numeric->GetDisplaySize());
            Testing::ConversionFlags keep(true);
            m_factory.SetConversionFlagsSource(&keep);
            // The record wasn't touched since the last read, so the display size must ask the
            // factory's flags source each time and can't be cached in the record.
            EXPECT_EQ(8, numeric->GetDisplaySize());
            Testing::ConversionFlags drop(false);
            m_factory.SetConversionFlagsSource(&drop);
            EXPECT_EQ(7, numeric->GetDisplaySize());
            // The flag sources are locals of this test and are destroyed before the factory is, so
            // they are detached first.
            m_factory.SetConversionFlagsSource(nullptr);
        }

        TEST_F(SqlTypeMetadataTest, OctetLengthModes)
        {
            auto binary = Make(-3);
            binary->SetLength(100);
            // Each byte is shown as two hex digits, so 100 bytes take 200 characters.
            EXPECT_EQ(200, binary->GetDisplaySize());
            EXPECT_EQ(100, binary->GetOctetLength());
            // Mode 0 hands back the stored octet length, here 7, and ignores the length of 100.
            binary->SetBinaryOctetLengthMode(0);
            binary->SetOctetLength(7);
            EXPECT_EQ(7, binary->GetOctetLength());
            binary->SetBinaryOctetLengthMode(1);
            // A length of -1 isn't multiplied: the display size passes it through, while the octet
            // length becomes the int64 maximum. Callers have to expect different markers from the
            // two getters.
            binary->SetLength(-1);
            EXPECT_EQ(-1, binary->GetDisplaySize());
            EXPECT_EQ(MAX_INT64, binary->GetOctetLength());
            binary->SetBinaryOctetLengthMode(2);
            // The setter takes a mode without complaint and the getter throws, as with character
            // mode 7 below.
            EXPECT_THROW(binary->GetOctetLength(), std::runtime_error);

            auto wide = Make(-9);
            wide->SetLength(10);
            EXPECT_EQ(ENC_UTF16_LE, wide->GetEncoding());
            // Mode 1 counts one code unit per character, 10 * 2 bytes. Mode 2 counts the widest
            // character of the encoding, 10 * 4 bytes.
            EXPECT_EQ(20, wide->GetOctetLength());
            wide->SetCharOctetLengthMode(2);
            EXPECT_EQ(40, wide->GetOctetLength()); // a surrogate pair
            wide->SetCharOctetLengthMode(0);
            wide->SetOctetLength(3);
            EXPECT_EQ(3, wide->GetOctetLength());
            wide->SetCharOctetLengthMode(7);
            EXPECT_THROW(wide->GetOctetLength(), std::runtime_error);

            auto narrow = Make(12);
            narrow->SetLength(10);
            EXPECT_EQ(10, narrow->GetOctetLength());
            narrow->SetCharOctetLengthMode(2);
            EXPECT_EQ(40, narrow->GetOctetLength()); // four bytes per UTF-8 character

            // Products beyond int64 are clamped, never wrapped.
            wide->SetCharOctetLengthMode(1);
            // This length is 2^62, and two bytes for each character give 2^63, one more than int64
            // can hold.
            wide->SetLength(MAX_INT64 / 2 + 1);
            EXPECT_EQ(MAX_INT64, wide->GetOctetLength());
            // This record is still in mode 2, so a third of the maximum is multiplied by 4 and
            // overflows; in mode 1 it would fit.
            narrow->SetLength(MAX_INT64 / 3);
            EXPECT_EQ(MAX_INT64, narrow->GetOctetLength());
            binary->SetBinaryOctetLengthMode(1);
            binary->SetLength(MAX_INT64);
            // The doubling for hex digits is clamped in the same way.
            EXPECT_EQ(MAX_INT64, binary->GetDisplaySize());
        }

        /// The key and parameters of a support exception.
        std::string Describe(const ErrorException& in_exception)
        {
            // A refused precision reads, for instance, MaxPrecisionExceeded|10|9; a key without
            // parameters stands alone, without a bar.
            std::string text = in_exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            for (const kelvo_wstring& parameter : in_exception.GetMessageParameters())
            {
                text += "|" + parameter.GetAsUTF8();
            }
            return text;
        }

        // Only the named exception type and types derived from it are caught. Any other one
        // escapes and fails the test, so the type is checked together with the text. TException
        // has to derive from ErrorException for Describe to accept it.
        template <typename TException, typename TCall>
        std::string Failure(TCall in_call)
        {
            try
            {
                in_call();
            }
            catch (const TException& e)
            {
                return Describe(e);
            }
            // This text equals none of the expected keys, so a call that doesn't throw fails the
            // comparison with a readable message.
            return "no exception";
        }

        TEST_F(SqlTypeMetadataTest, PrecisionChecks)
        {
            auto interval = Make(106);
            // The parameters are the requested value and the limit. The refused value must not be
            // stored, so the next read still gives the default of 6.
            EXPECT_EQ("MaxPrecisionExceeded|10|9", Failure<BadPrecisionException>([&] { interval->SetPrecision(10); }));
            EXPECT_EQ(6, interval->GetPrecision());
            EXPECT_EQ("PrecLessThanZero", Failure<BadPrecisionException>([&] { interval->SetPrecision(-1); }));
            interval->SetPrecision(9);
            EXPECT_EQ(9, interval->GetPrecision());

            auto timestamp = Make(93);
            EXPECT_EQ("MaxPrecisionExceeded|10|9", Failure<BadPrecisionException>([&] { timestamp->SetPrecision(10); }));
            EXPECT_EQ("PrecLessThanZero", Failure<BadPrecisionException>([&] { timestamp->SetPrecision(-1); }));
            EXPECT_EQ(6, timestamp->GetPrecision());

            auto numeric = Make(2);
            EXPECT_EQ("PrecLessThanZero", Failure<BadPrecisionException>([&] { numeric->SetPrecision(-1); }));
            EXPECT_EQ(38, numeric->GetPrecision());
            // The octet length is still based on the old precision, 38 + 2 = 40.
            EXPECT_EQ(40, numeric->GetOctetLength());

            auto character = Make(1);
            // For a character type the setter applies no range check, so -1 is stored as given.
            character->SetPrecision(-1);
            EXPECT_EQ(-1, character->GetPrecision());
        }

        TEST_F(SqlTypeMetadataTest, Validity)
        {
            auto numeric = Make(2);
            // The scale setter stores a negative value; the refusal comes only from CheckValidity.
            // SetPrecision, by contrast, checks a numeric type at once.
            numeric->SetScale(-1);
            EXPECT_EQ("ScaleLessThanZero", Failure<BadScaleException>([&] { numeric->CheckValidity(); }));

            auto interval = Make(103);
            // The leading precision is also stored unchecked, and CheckValidity applies the upper
            // limit of 9 and refuses negative values.
            interval->SetIntervalPrecision(10);
            EXPECT_EQ("MaxPrecisionExceeded|10|9", Failure<BadPrecisionException>([&] { interval->CheckValidity(); }));
            interval->SetIntervalPrecision(-1);
            EXPECT_EQ("PrecLessThanZero", Failure<BadPrecisionException>([&] { interval->CheckValidity(); }));

            auto character = Make(1);
            character->SetScale(-5);
            // The scale of a character type isn't examined, so the negative value passes.
            EXPECT_NO_THROW(character->CheckValidity());
        }

        TEST_F(SqlTypeMetadataTest, AlignmentOfCharacterTypesNeedsAnEncoding)
        {
            SqlTypeMetadata metadata(&m_factory);
            metadata.SetSqlType(1);
            // Character alignment comes from the encoding's unit size, and a bare record still has
            // ENC_INVALID. UTF-32 gives 4 below, and the UTF-16 wide types in SIZE_TABLE give 2.
            EXPECT_THROW(metadata.GetAlignment(), std::runtime_error);
            metadata.SetEncoding(ENC_UTF32_LE);
            EXPECT_EQ(4, metadata.GetAlignment());
        }

        TEST_F(SqlTypeMetadataTest, ExtensionFieldsAreRefused)
        {
            SqlTypeMetadata metadata(&m_factory);
            const std::string setField = Failure<InvalidOperationException>([&] { metadata.SetField(1, nullptr); });
            // With position 0, rfind can match only at the start of the text, which makes this a
            // prefix test that returns 0 on success.
            EXPECT_EQ(0u, setField.rfind("InvalidOperation|TypeMetadata::SetField|", 0)) << setField;
            // The file name is searched for and not compared in full, since the path in front of
            // it can differ from build to build.
            EXPECT_NE(std::string::npos, setField.find("TypeMetadata.cpp|"));
            const std::string getField = Failure<InvalidOperationException>([&] { metadata.GetField(1); });
            EXPECT_EQ(0u, getField.rfind("InvalidOperation|TypeMetadata::GetField|", 0)) << getField;
        }

        TEST_F(SqlTypeMetadataTest, CloneCopiesEveryField)
        {
            auto original = Make(-9);
            // These values differ from what Make sets up, such as 42 against a length of 1 and
            // attached against owned, so a field missing from the copy would be noticed.
            original->SetLength(42);
            original->SetCharOctetLengthMode(2);
            original->SetDataSourceType(77);
            original->SetSizesKnown(false);
            original->SetLiteralPrefix(kelvo_wstring("N'"));
            original->SetBufferOwnership(TDW_BUFFER_ATTACHED);

            std::unique_ptr<SqlTypeMetadata> copy = original->Clone();
            // A change made after cloning must not reach the copy, which still has to read
            // WVARCHAR below.
            original->SetTypeName(kelvo_wstring("changed"));
            original.reset(); // the copy owns its own texts
            EXPECT_EQ(TDW_SQL_WVARCHAR, copy->GetTDWType());
            EXPECT_EQ(42, copy->GetLength());
            // 42 characters at 4 bytes each make 168, which proves that mode 2 was copied with the
            // length; mode 1 would give 84.
            EXPECT_EQ(168, copy->GetOctetLength());
            EXPECT_EQ(77, copy->GetDataSourceType());
            EXPECT_FALSE(copy->AreSizesKnown());
            EXPECT_EQ(u"N'", copy->GetLiteralPrefix().GetAsPlatformWString());
            EXPECT_EQ(u"WVARCHAR", copy->GetTypeName().GetAsPlatformWString());
            EXPECT_EQ(TDW_BUFFER_ATTACHED, copy->GetBufferOwnership());
            EXPECT_TRUE(copy->IsWideCharMarker());
            // The factory isn't duplicated: the copy refers to the same one as the original did,
            // so it must outlive both.
            EXPECT_EQ(&m_factory, copy->GetFactory());
        }

        TEST_F(SqlTypeMetadataTest, DeletedThroughTheBaseReleasesItsTexts)
        {
            // Run under the address sanitizer: the texts must be freed exactly once, and the
            // factory stays usable.
            std::unique_ptr<TypeMetadata> base(Make(12).release());
            // The cast is valid because Make returned a SqlTypeMetadata. Replacing one text by an
            // empty string and another by a null one puts both cases through the destructor, which
            // has to be virtual for the reset through the base pointer.
            static_cast<SqlTypeMetadata&>(*base).SetLiteralSuffix(kelvo_wstring::GetEmptyString());
            static_cast<SqlTypeMetadata&>(*base).SetLocalTypeName(kelvo_wstring());
            base.reset();
            // A record whose texts were never set must be released through the base just as well.
            std::unique_ptr<TypeMetadata> unset(new SqlTypeMetadata(&m_factory));
            unset.reset();
            // If a release above had freed something the factory keeps for its records, creating
            // another one would bring it to light.
            EXPECT_EQ(TDW_SQL_CHAR, Make(1)->GetTDWType());
        }
    }
}
