/*
 * Checks which SQL types get a hasher from the factory and that values which count as equal hash
 * alike. Most tests obtain a hasher through Create, which passes fresh metadata and no collation
 * to the factory. Expected hashes come from HashBytes, from the value type's own Hash function, or
 * from comparing two results of one hasher. Two rules recur: null data gives back the seed, and a
 * fixed-width hasher throws on a wrong length.
 */
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIHasherFactory.h"
#include "DSI/IHasher.h"
#include "Support/TypedDataWrapper/HashBytes.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    class HasherFactoryTest : public ::testing::Test
    {
    protected:
        // The metadata is destroyed on return while the hasher stays in use, so the hasher has to
        // work without it. The result can be null, which is why callers assert it before use.
        std::unique_ptr<IHasher> Create(std::int16_t in_sqlType, std::uint32_t in_seed = 0, bool in_unsigned = false)
        {
            std::unique_ptr<SqlTypeMetadata> metadata = m_factory.CreateNewSqlTypeMetadata(in_sqlType, in_unsigned);
            return DSIHasherFactory::CreateHasher(*metadata, nullptr, in_seed);
        }

        // The extra byte makes room for shifting the value by one. The length passed is the full
        // size of T, which the fixed-length hashers require.
        template <typename T>
        static std::uint64_t HashValue(IHasher& in_hasher, const T& in_value)
        {
            // Through an unaligned copy, as in a packed row buffer.
            unsigned char buffer[sizeof(T) + 1];
            std::memcpy(buffer + 1, static_cast<const void*>(&in_value), sizeof(T));
            return in_hasher.Hash(buffer + 1, sizeof(T));
        }

        // The second encoding is the wide one; the UTF-16LE byte arrays in the collation test
        // depend on it.
        SqlTypeMetadataFactory m_factory{ENC_UTF8, ENC_UTF16_LE};
    };

    TEST_F(HasherFactoryTest, IntegerHashIsHashBytesOfItsBytes)
    {
        std::unique_ptr<IHasher> hasher = Create(SQL_INTEGER, 7);
        ASSERT_TRUE(hasher);
        const std::int32_t value = 123456;
        EXPECT_EQ(HashBytes(&value, sizeof(value), 7), hasher->Hash(&value, sizeof(value)));
        EXPECT_EQ(7u, hasher->Hash(nullptr, 0));
        // Length 3 does not fit an integer, yet nothing is thrown: the null check comes before the
        // width check.
        EXPECT_EQ(7u, hasher->Hash(nullptr, 3));
        EXPECT_THROW(hasher->Hash(&value, 2), std::runtime_error);
    }

    TEST_F(HasherFactoryTest, WidthsOfTheIntegerTypes)
    {
        const struct
        {
            std::int16_t m_sqlType;
            std::uint32_t m_width;
        } cases[] = {{SQL_BIT, 1}, {SQL_TINYINT, 1}, {SQL_SMALLINT, 2}, {SQL_INTEGER, 4}, {SQL_BIGINT, 8}};
        // All eight bytes differ, so hashing too few or too many would change the result. Narrower
        // types hash the leading bytes in memory, and since both sides read the same ones, the
        // byte order of the machine does not matter.
        const std::uint64_t value = 0x0102030405060708ULL;
        for (const auto& c : cases)
        {
            for (const bool isUnsigned : {false, true})
            {
                std::unique_ptr<IHasher> hasher = Create(c.m_sqlType, 3, isUnsigned);
                ASSERT_TRUE(hasher) << c.m_sqlType;
                EXPECT_EQ(HashBytes(&value, c.m_width, 3), hasher->Hash(&value, c.m_width)) << c.m_sqlType;
                // The length must be refused before the data is read: for SQL_BIGINT it is 9,
                // while the value holds 8 bytes.
                EXPECT_THROW(hasher->Hash(&value, c.m_width + 1), std::runtime_error) << c.m_sqlType;
            }
        }
    }

    TEST_F(HasherFactoryTest, DecimalsOfDifferentScalesHashAlike)
    {
        for (const std::int16_t type : {std::int16_t(SQL_NUMERIC), std::int16_t(SQL_DECIMAL)})
        {
            std::unique_ptr<IHasher> hasher = Create(type, 11);
            ASSERT_TRUE(hasher);
            // 150 at scale 2 and 15 at scale 1 are both 1.5, while 151 at scale 2 is 1.51. The
            // hash must therefore follow the number and not its stored digits and scale, or equal
            // decimals would miss each other in a hash table.
            const TDWExactNumericType oneFiftyScale2(std::int32_t(150), 2);
            const TDWExactNumericType oneFiveScale1(std::int32_t(15), 1);
            const TDWExactNumericType oneFiveOne(std::int32_t(151), 2);
            EXPECT_EQ(HashValue(*hasher, oneFiftyScale2), HashValue(*hasher, oneFiveScale1));
            EXPECT_NE(HashValue(*hasher, oneFiftyScale2), HashValue(*hasher, oneFiveOne));
            EXPECT_EQ(11u, hasher->Hash(nullptr, 0));
            EXPECT_THROW(hasher->Hash(&oneFiveOne, 4), std::runtime_error);
        }
    }

    TEST_F(HasherFactoryTest, FixedLengthValues)
    {
        std::unique_ptr<IHasher> dates = Create(SQL_TYPE_DATE, 5);
        ASSERT_TRUE(dates);
        const TDWDate date(2024, 2, 29);
        // The hasher must agree with the type's own Hash function for the same seed.
        EXPECT_EQ(TDWDate::Hash(date, 5), HashValue(*dates, date));
        EXPECT_NE(HashValue(*dates, date), HashValue(*dates, TDWDate(2024, 3, 1)));
        EXPECT_THROW(dates->Hash(&date, sizeof(date) + 1), std::runtime_error);

        std::unique_ptr<IHasher> times = Create(SQL_TYPE_TIME, 5);
        ASSERT_TRUE(times);
        TDWTime time;
        time.Hour = 12;
        TDWTime otherTime = time;
        // Only the fraction differs from the first time, which shows that it takes part in the
        // hash.
        otherTime.Fraction = 1;
        EXPECT_EQ(HashValue(*times, time), HashValue(*times, TDWTime(time)));
        EXPECT_NE(HashValue(*times, time), HashValue(*times, otherTime));

        std::unique_ptr<IHasher> guids = Create(SQL_GUID, 5);
        ASSERT_TRUE(guids);
        const TDWGuid guid("2AD49772-9E07-4671-8B5E-957A00EA36C7", true);
        // The two values differ in their last digit only, so the hash has to reach the final byte.
        const TDWGuid otherGuid("2AD49772-9E07-4671-8B5E-957A00EA36C8", true);
        EXPECT_NE(HashValue(*guids, guid), HashValue(*guids, otherGuid));

        std::unique_ptr<IHasher> days = Create(SQL_INTERVAL_DAY, 5);
        ASSERT_TRUE(days);
        const TDWSingleFieldInterval interval(3, false);
        EXPECT_EQ(TDWSingleFieldInterval::Hash(interval, 5), HashValue(*days, interval));
    }

    TEST_F(HasherFactoryTest, EveryStandardTypeHasItsHasherOrNone)
    {
        const std::int16_t withHasher[] = {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_WCHAR, SQL_WVARCHAR,
                                           SQL_WLONGVARCHAR, SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY,
                                           SQL_TYPE_TIMESTAMP, SQL_INTERVAL_YEAR, SQL_INTERVAL_MONTH,
                                           SQL_INTERVAL_YEAR_TO_MONTH, SQL_INTERVAL_HOUR, SQL_INTERVAL_MINUTE,
                                           SQL_INTERVAL_SECOND, SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_DAY_TO_MINUTE,
                                           SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_HOUR_TO_MINUTE,
                                           SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE_TO_SECOND,
                                           SQL_REAL, SQL_FLOAT, SQL_DOUBLE};
        for (const std::int16_t type : withHasher)
        {
            std::unique_ptr<IHasher> hasher = Create(type, 9);
            ASSERT_TRUE(hasher) << type;
            // The null rule holds for the variable-length types as well, where there is no fixed
            // width to check.
            EXPECT_EQ(9u, hasher->Hash(nullptr, 0)) << type;
        }
    }

    // Takes ownership of the hasher and checks it for one floating-point type. The assertion below
    // leaves only this function when the hasher is null, not the calling test.
    template <typename T>
    void ExpectApproximateHashesFollowEquality(std::unique_ptr<IHasher> in_hasher)
    {
        ASSERT_TRUE(in_hasher);
        const auto hash = [&](T in_value) {
            unsigned char buffer[sizeof(T) + 1];
            std::memcpy(buffer + 1, &in_value, sizeof(T));
            return in_hasher->Hash(buffer + 1, sizeof(T));
        };
        // The two zeros are one value, and so is every NaN (sign and payload aside).
        EXPECT_EQ(hash(T(0)), hash(-T(0)));
        const T quiet = std::numeric_limits<T>::quiet_NaN();
        // NaN does not equal even itself under ==, so treating every NaN as one value is a rule of
        // its own and does not follow from comparison.
        EXPECT_EQ(hash(quiet), hash(-quiet));
        EXPECT_EQ(hash(quiet), hash(std::numeric_limits<T>::signaling_NaN()));
        EXPECT_EQ(hash(T(1.5)), hash(T(1.5)));
        EXPECT_NE(hash(T(1.5)), hash(T(2.5)));
        // The common form chosen for NaN must not coincide with that of zero.
        EXPECT_NE(hash(T(0)), hash(quiet));
        // The infinities also differ only in sign, so the sign may be dropped for zero and NaN but
        // not in general.
        EXPECT_NE(hash(std::numeric_limits<T>::infinity()), hash(-std::numeric_limits<T>::infinity()));
        const T value = T(1.5);
        EXPECT_THROW(in_hasher->Hash(&value, sizeof(T) - 1), std::runtime_error);
    }

    TEST_F(HasherFactoryTest, ApproximateNumbersHashAsTheyCompare)
    {
        ExpectApproximateHashesFollowEquality<float>(Create(SQL_REAL, 3));
        // In ODBC SQL_FLOAT is double precision like SQL_DOUBLE; only SQL_REAL has the width of a
        // float.
        ExpectApproximateHashesFollowEquality<double>(Create(SQL_FLOAT, 3));
        ExpectApproximateHashesFollowEquality<double>(Create(SQL_DOUBLE, 3));
    }

    TEST_F(HasherFactoryTest, CustomTypesGetNoHasher)
    {
        std::unique_ptr<SqlTypeMetadata> metadata = m_factory.CreateNewSqlTypeMetadata(SQL_INTEGER);
        // The SQL type is still SQL_INTEGER, which otherwise gets a hasher, so the flag alone
        // decides the null result.
        metadata->SetCustomTypeFlag(1);
        EXPECT_FALSE(DSIHasherFactory::CreateHasher(*metadata, nullptr, 0));
    }

    TEST_F(HasherFactoryTest, CharacterTypesUseTheCollation)
    {
        // The collation is reference counted: Retain takes the test's reference and Release gives
        // it up, with no delete. The hasher is last used before the Release.
        DSIBinaryCollation* collation = new DSIBinaryCollation();
        collation->Retain();
        std::unique_ptr<SqlTypeMetadata> wide = m_factory.CreateNewSqlTypeMetadata(SQL_WVARCHAR);
        std::unique_ptr<IHasher> hasher = DSIHasherFactory::CreateHasher(*wide, collation, 4);
        ASSERT_TRUE(hasher);
        // The metadata's wide encoding: UTF-16LE, trailing blanks of two bytes.
        const char abc[] = {'a', 0, 'b', 0, 'c', 0};
        // A tab counts as a trailing blank too, so these 10 bytes must hash like the 6 bytes of
        // abc.
        const char abcBlank[] = {'a', 0, 'b', 0, 'c', 0, ' ', 0, '\t', 0};
        EXPECT_EQ(hasher->Hash(abc, sizeof(abc)), hasher->Hash(abcBlank, sizeof(abcBlank)));
        // Without trailing blanks the hash is that of the raw bytes with the seed.
        EXPECT_EQ(HashBytes(abc, sizeof(abc), 4), hasher->Hash(abc, sizeof(abc)));
        collation->Release();

        // Without a collation the binary rule applies.
        std::unique_ptr<SqlTypeMetadata> narrow = m_factory.CreateNewSqlTypeMetadata(SQL_CHAR);
        std::unique_ptr<IHasher> defaultHasher = DSIHasherFactory::CreateHasher(*narrow, nullptr, 4);
        ASSERT_TRUE(defaultHasher);
        // Trailing blanks are one byte each in the narrow encoding, so length 5 shrinks to 3.
        // Letter case still counts, as the next check shows.
        EXPECT_EQ(defaultHasher->Hash("abc", 3), defaultHasher->Hash("abc  ", 5));
        EXPECT_NE(defaultHasher->Hash("abc", 3), defaultHasher->Hash("ABC", 3));
    }
}
