/*
 * Checks that the bulk SQL-to-C converter factory builds converters for exactly the listed type
 * pairs, and that they give what the single-value conversion gives. The helpers make sample values
 * as raw bytes and a table of functor comparisons, indexed like the cell list by source type times
 * TDW_TYPE_COUNT plus target type. The comparing tests send the same metadata and bytes through
 * SingleRoad and BulkRoad. The last two tests call Convert directly, to pin when connection flags
 * are read and how row-wise strides are honoured. Metadata must be complete before Create, because
 * a converter keeps what it captured then.
 */
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../Support/TypedDataWrapper/TDWTestHelpers.h"
#include "BulkFactoryTestSupport.h"
#include "DSI/Client/DSISqlToCBulkConverterFactory.h"
#include "Support/EncodingInfo.h"
#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCConverterRecipes.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace Kelvo::DSI
{
    using namespace Support;
    using KelvoTest::RoadOutcome;

    namespace
    {
        using FunctorTest::TableCells;

        // The cells with a builder, row by row, as the bulk factory's table lists them.
        const char* const BULK_TABLE_ROWS =
            "39-40,42-44:0-14,16-34; 41:0-34; 45,51-54,56-61:0-17,21-33; 46-48:0,2-3; 49-50:0-14,16-17,21-33;"
            "55:0-17,21-28,30-33; 62:0,2-3,18,20; 63:0,2-3,19-20; 64:0,2-3,18-20; 65,69,75:0,2-15,21-29,31;"
            "66-68,70-71,73:0,2-3,21-29,31; 72:0,2-6,8-15,21-29,31; 74,76:0,2-15,30,32-33; 77:0,2-3,30,32-33; 78:0,2-3,34";

        // The bytes are the value's in-memory form in the host's byte order, padding included, so
        // T has to be a type that memcpy may copy.
        template <typename T>
        std::vector<unsigned char> BulkBytes(const T& in_value)
        {
            std::vector<unsigned char> bytes(sizeof(T));
            std::memcpy(bytes.data(), &in_value, sizeof(T));
            return bytes;
        }

        // A zero byte after each character makes UTF-16 little-endian out of ASCII text: "1"
        // becomes 31 00. Characters beyond ASCII would need a real conversion.
        std::vector<unsigned char> BulkText(const std::string& in_text, bool in_wide)
        {
            std::vector<unsigned char> bytes;
            for (char ch : in_text)
            {
                bytes.push_back(static_cast<unsigned char>(ch));
                if (in_wide)
                {
                    bytes.push_back(0);
                }
            }
            return bytes;
        }

        template <typename T>
        std::vector<std::vector<unsigned char>> BulkIntegers()
        {
            return {BulkBytes<T>(0), BulkBytes<T>(1), BulkBytes<T>(static_cast<T>(-1)), BulkBytes<T>(100),
                    BulkBytes<T>(std::numeric_limits<T>::max()), BulkBytes<T>(std::numeric_limits<T>::min())};
        }

        /// An interval record: its 32-bit fields from in_first upwards, then the sign.
        std::vector<unsigned char> BulkInterval(std::uint32_t in_size, std::uint32_t in_first, bool in_negative)
        {
            // The last four bytes are kept for the sign, so in_size must be at least 4. With size
            // 8 the loop writes field 0 only, since (1 + 1) * 4 is not below 8, and the sign goes
            // to byte 4: BulkInterval(8, 5, true) is 05 00 00 00 01 00 00 00 on a little-endian
            // host. Larger records get consecutive values, so a field read from the wrong offset
            // shows up.
            std::vector<unsigned char> bytes(in_size, 0);
            for (std::uint32_t field = 0; (field + 1) * 4 < in_size; ++field)
            {
                const std::uint32_t value = in_first + field;
                std::memcpy(bytes.data() + field * 4, &value, 4);
            }
            bytes[in_size - 4] = in_negative ? 1 : 0;
            return bytes;
        }

        /// A few values of each SQL type as its holder keeps them.
        std::vector<std::vector<unsigned char>> BulkValues(std::int32_t in_type, bool in_wideUtf16)
        {
            if ((in_type >= TDW_SQL_CHAR) && (in_type <= TDW_SQL_WLONGVARCHAR))
            {
                // The range tests rely on the character types having adjacent numbers with the
                // wide ones at the end. When the caller passes false, a wide type gets one byte
                // per character.
                const bool wide = (in_type >= TDW_SQL_WCHAR) && in_wideUtf16;
                std::vector<std::vector<unsigned char>> values;
                // Numbers, dates, times, an interval, a GUID and a plain word are mixed, so that a
                // numeric target, for one, meets texts it can read and texts it cannot.
                // 1234567890123 is beyond 32 bits, and the empty text gives a length of zero.
                for (const char* text : {"1", "-12.5", " 42 ", "abc", "", "2021-03-04 05:06:07.123", "1 02:03:04", "12:34:56",
                                         "{guid '00112233-4455-6677-8899-AABBCCDDEEFF'}", "1234567890123"})
                {
                    values.push_back(BulkText(text, wide));
                }
                return values;
            }
            // Only the default branch uses this size. A type without a case of its own is taken to
            // be an interval record of that many bytes.
            const std::uint32_t size = CToSqlCells::FixedTargetSize(in_type);
            switch (in_type)
            {
                case TDW_SQL_BIT:
                    return {{0}, {1}};
                case TDW_SQL_BINARY:
                case TDW_SQL_VARBINARY:
                case TDW_SQL_LONGVARBINARY:
                    return {{0x01, 0xAB, 0x00, 0xFF}, {}};
                case TDW_SQL_NUMERIC:
                case TDW_SQL_DECIMAL:
                    return {BulkBytes(TDWExactNumericType(std::int64_t{12345}, 2)), BulkBytes(TDWExactNumericType(std::int64_t{-5}, 1)),
                            BulkBytes(TDWExactNumericType(std::int64_t{0})), BulkBytes(TDWExactNumericType(std::int64_t{9876543210123}))};
                case TDW_SQL_STINYINT:
                    return BulkIntegers<std::int8_t>();
                case TDW_SQL_UTINYINT:
                    return BulkIntegers<std::uint8_t>();
                case TDW_SQL_SSMALLINT:
                    return BulkIntegers<std::int16_t>();
                case TDW_SQL_USMALLINT:
                    return BulkIntegers<std::uint16_t>();
                case TDW_SQL_SINTEGER:
                    return BulkIntegers<std::int32_t>();
                case TDW_SQL_UINTEGER:
                    return BulkIntegers<std::uint32_t>();
                case TDW_SQL_SBIGINT:
                    return BulkIntegers<std::int64_t>();
                case TDW_SQL_UBIGINT:
                    return BulkIntegers<std::uint64_t>();
                case TDW_SQL_REAL:
                    return {BulkBytes(1.5F), BulkBytes(-0.25F), BulkBytes(3e10F), BulkBytes(std::numeric_limits<float>::quiet_NaN())};
                case TDW_SQL_FLOAT:
                case TDW_SQL_DOUBLE:
                    return {BulkBytes(1.5), BulkBytes(-123.456), BulkBytes(1e300), BulkBytes(0.1)};
                case TDW_SQL_TYPE_DATE:
                    return {BulkBytes(TDWDate(2020, 2, 29)), BulkBytes(TDWDate(1, 1, 1))};
                case TDW_SQL_TYPE_TIME:
                    return {BulkBytes(TDWTime(12, 34, 56, 789000000)), BulkBytes(TDWTime(0, 0, 0, 0))};
                case TDW_SQL_TYPE_TIMESTAMP:
                    return {BulkBytes(TDWTimestamp(2021, 3, 4, 5, 6, 7, 123456789)), BulkBytes(TDWTimestamp(1999, 12, 31, 23, 59, 59, 0))};
                case TDW_SQL_GUID:
                    return {BulkBytes(TDWGuid("00112233-4455-6677-8899-AABBCCDDEEFF", true))};
                default:
                    return {BulkInterval(size, 3, false), BulkInterval(size, 7, true), BulkInterval(size, 123456, false)};
            }
        }

        /// Whether the typed cell's bulk and single-value converters hold the same functor
        /// with equal settings.
        using BulkCaptureCheck = bool (*)(const ISqlToCBulkConverter&, const ISqlToCConverter&);

        // The casts name the exact converter classes, so a converter built around another functor
        // gives a null pointer and the answer false, not a read through the wrong type. The
        // settings are compared only when both casts succeed.
        template <int S, int C>
        bool SameCapture(const ISqlToCBulkConverter& in_bulk, const ISqlToCConverter& in_single)
        {
            using F = SqlToCFunctor<static_cast<TDWType>(S), static_cast<TDWType>(C)>;
            const auto* bulk = dynamic_cast<const SqlToCBulkConverter<F, 0>*>(&in_bulk);
            const auto* single = dynamic_cast<const VekSqlToCConverter<F>*>(&in_single);
            return (nullptr != bulk) && (nullptr != single) && (bulk->GetFunctor().GetSettings() == single->GetFunctor().GetSettings());
        }

        template <int S, int... Cs>
        void FillBulkCaptureRow(BulkCaptureCheck* io_checks, std::integer_sequence<int, Cs...>)
        {
            (
                [&]
                {
                    // The family is known at compile time, so SameCapture is never instantiated
                    // for a pair that has no functor. Character-to-character pairs stay null too,
                    // since their functor depends on the encodings at run time. The lambda is
                    // called at once and lets the fold over Cs hold statements.
                    constexpr std::uint8_t family = SqlToCRecipes::FamilyOf(S, Cs);
                    if constexpr ((SqlToCRecipes::NO_CONVERTER != family) && (SqlToCRecipes::CHARACTER_TO_CHARACTER != family))
                    {
                        io_checks[S * TDW_TYPE_COUNT + Cs] = &SameCapture<S, Cs>;
                    }
                }(),
                ...);
        }

        // Ss counts from 0, so TDW_SQL_CHAR is added to get the source type. The table is a full
        // square of TDW_TYPE_COUNT, which lets a lookup use the type numbers directly; an entry
        // that is not filled stays null and means the pair is not compared.
        template <int... Ss>
        std::vector<BulkCaptureCheck> MakeBulkCaptureChecks(std::integer_sequence<int, Ss...>)
        {
            std::vector<BulkCaptureCheck> checks(TDW_TYPE_COUNT * TDW_TYPE_COUNT, nullptr);
            (FillBulkCaptureRow<TDW_SQL_CHAR + Ss>(checks.data(), std::make_integer_sequence<int, TDW_C_GUID + 1>()), ...);
            return checks;
        }

        /// The functor class a character converter holds, from its run-time type.
        std::string BulkFunctorOf(const std::string& in_converterType)
        {
            // The first and the last bracket enclose the wrapper's arguments, so nested ones stay
            // whole: W<F<int>, 0> gives "F<int>, 0" and then "F<int>", while in W<F<int> > only
            // the trailing blank has to go. A name without brackets comes back whole, because npos
            // + 1 wraps to 0.
            const std::size_t open = in_converterType.find('<');
            const std::size_t close = in_converterType.rfind('>');
            std::string inner = in_converterType.substr(open + 1, close - open - 1);
            if (inner.size() > 3 && (0 == inner.compare(inner.size() - 3, 3, ", 0")))
            {
                inner.resize(inner.size() - 3);
            }
            while (!inner.empty() && (' ' == inner.back()))
            {
                inner.pop_back();
            }
            return inner;
        }
    }

    class DSISqlToCBulkConverterFactoryTest : public KelvoTest::BulkFactoryFixture
    {
    };

    // Every pair of type indexes, also beyond the table: the 884 cells of the table build a
    // converter, every other pair answers empty (rows 79 and 80, columns 35 to 37 and
    // values outside the indexes among them).
    TEST_F(DSISqlToCBulkConverterFactoryTest, TheGridBuildsExactlyTheTablesCells)
    {
        // The keys form a set, so a cell listed twice would count once; the size check catches a
        // slip in the list before it serves as the expectation.
        const std::set<int> filled = TableCells(BULK_TABLE_ROWS);
        ASSERT_EQ(884u, filled.size());
        std::unique_ptr<SqlTypeMetadata> source = Source(TDW_SQL_SBIGINT);
        std::unique_ptr<SqlCTypeMetadata> target = Target(TDW_C_CHAR, 16);
        std::size_t built = 0;
        // Lower source types raise an assertion instead of answering empty, so the loop starts at
        // TDW_SQL_CHAR.
        for (int s = TDW_SQL_CHAR; s < 120; ++s)
        {
            for (int c = -3; c < 120; ++c)
            {
                // SQL_C_DEFAULT stands for another type and would convert as that one, so it has
                // no cell of its own.
                if (TDW_C_DEFAULT == c)
                {
                    continue;
                }
                source->SetTDWType(static_cast<TDWType>(s));
                target->SetTDWType(static_cast<TDWType>(c));
                // The bounds are needed because the key alone is ambiguous: column TDW_TYPE_COUNT
                // of row s gives the same number as column 0 of row s + 1, and column -3 falls
                // into the row before.
                const bool expected = (c >= 0) && (c < TDW_TYPE_COUNT) && (s < TDW_TYPE_COUNT) && (0 != filled.count(s * TDW_TYPE_COUNT + c));
                std::unique_ptr<ISqlToCBulkConverter> converter = m_factory->Create(source.get(), target.get(), nullptr);
                EXPECT_EQ(expected, nullptr != converter) << s << " -> " << c;
                if (converter)
                {
                    EXPECT_TRUE(converter->WritesFinalIndicators());
                    ++built;
                }
            }
        }
        EXPECT_EQ(884u, built);
    }

    // The pairs the single-value table converts and the bulk table leaves to it; the irregular
    // gaps; the two range factories' border.
    TEST_F(DSISqlToCBulkConverterFactoryTest, RowByRowPairsGapsAndTheRangeBorder)
    {
        struct Case
        {
            int m_source;
            int m_target;
            bool m_built;
        };
        // Related rows with opposite answers show the gaps: SQL_CHAR to a C long is empty while
        // SQL_LONGVARCHAR builds a converter, and the minute interval refuses the tiny integer
        // that the hour interval takes.
        const Case cases[] = {{TDW_SQL_CHAR, TDW_C_LONG, false}, {TDW_SQL_NUMERIC, TDW_C_LONG, false},
                              {TDW_SQL_DECIMAL, TDW_C_LONG, false}, {TDW_SQL_LONGVARCHAR, TDW_C_LONG, true},
                              {TDW_SQL_SINTEGER, TDW_C_INTERVAL_MINUTE_TO_SECOND, false},
                              {TDW_SQL_SBIGINT, TDW_C_INTERVAL_MINUTE_TO_SECOND, true},
                              {TDW_SQL_INTERVAL_MINUTE, TDW_C_TINYINT, false}, {TDW_SQL_INTERVAL_HOUR, TDW_C_TINYINT, true},
                              {TDW_SQL_FLOAT, TDW_C_BIT, true}, {TDW_SQL_DOUBLE, TDW_C_BIT, true},
                              {TDW_SQL_GUID, TDW_C_XML, false}, {TDW_SQL_CHAR, TDW_C_CUSTOM, false}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_source) + " -> " + std::to_string(c.m_target));
            std::unique_ptr<SqlTypeMetadata> source = Source(c.m_source);
            std::unique_ptr<SqlCTypeMetadata> target = Target(TDW_C_CHAR, 16);
            target->SetTDWType(static_cast<TDWType>(c.m_target));
            EXPECT_EQ(c.m_built, nullptr != m_factory->Create(source.get(), target.get(), nullptr));
        }
    }

    // Source types below the first range are an assertion failure of the first range factory
    // (its name, header and line); with SQL_C_DEFAULT the default-type lookup refuses first.
    TEST_F(DSISqlToCBulkConverterFactoryTest, SourceTypesBelowTheTableAssert)
    {
        std::unique_ptr<SqlTypeMetadata> source = Source(TDW_SQL_CHAR);
        std::unique_ptr<SqlCTypeMetadata> target = Target(TDW_C_CHAR, 16);
        // The text carries the header's line number 159 and the range bounds 39 and 60, so moving
        // the assertion within the header or changing the range means changing this string as
        // well.
        const std::string expected =
            std::string("Assertion Failed at Kelvo::DSI::DSISqlToCBulkConverterFactoryForSqlRange<struct "
                        "Kelvo::DSI::Impl::DefaultSqlToCBulkBuilderFuncGenerator,39,60>::Create:") +
            DSI_SQL_TO_C_BULK_FACTORY_HEADER + ":159: sourceType >= StartSqlType";
        for (int s : {0, 20, static_cast<int>(TDW_NONE)})
        {
            SCOPED_TRACE(s);
            source->SetTDWType(static_cast<TDWType>(s));
            // Set on each turn, because the turn before leaves the target at SQL_C_DEFAULT.
            target->SetTDWType(TDW_C_CHAR);
            EXPECT_EQ(expected, Testing::RaisedStdText([&] { m_factory->Create(source.get(), target.get(), nullptr); }));
            target->SetTDWType(TDW_C_DEFAULT);
            EXPECT_EQ("InvalidArgumentParam", Testing::RaisedKey([&] { m_factory->Create(source.get(), target.get(), nullptr); }));
        }
    }

    // SQL_C_DEFAULT: the cell of the default C type, built from that type's standard
    // metadata with the bound length; no default for SQL_NOTYPE; SQL_CUSTOM's default
    // (binary) has no bulk cell.
    TEST_F(DSISqlToCBulkConverterFactoryTest, DefaultCTypeConvertsAsItsType)
    {
        for (const int s : {TDW_SQL_NUMERIC, TDW_SQL_INTERVAL_DAY, TDW_SQL_CHAR, TDW_SQL_WVARCHAR, TDW_SQL_TYPE_TIMESTAMP})
        {
            SCOPED_TRACE(s);
            std::unique_ptr<SqlTypeMetadata> source = Source(s);
            // The reference target names the default type outright and has the same 40 bytes, so a
            // difference can come only from how the default is resolved.
            std::unique_ptr<SqlCTypeMetadata> chosen = Target(TypeConversionInfo::GetCDefaultType(s), 40);
            std::unique_ptr<SqlCTypeMetadata> defaulted = m_connection->GetSqlCTypeMetadataFactory()->CreateNewSqlCTypeMetadata(SQL_C_DEFAULT);
            defaulted->SetBufferLength(40);
            // If the metadata replaced the default by a concrete type at creation, the comparison
            // below would test nothing new.
            ASSERT_EQ(TDW_C_DEFAULT, defaulted->GetTDWType());
            for (const std::vector<unsigned char>& value : BulkValues(s, true))
            {
                const RoadOutcome explicitType = BulkRoad(*source, *chosen, value, 40);
                EXPECT_EQ(explicitType, BulkRoad(*source, *defaulted, value, 40)) << KelvoTest::RoadText(explicitType);
            }
        }
        std::unique_ptr<SqlCTypeMetadata> defaulted = m_connection->GetSqlCTypeMetadataFactory()->CreateNewSqlCTypeMetadata(SQL_C_DEFAULT);
        std::unique_ptr<SqlTypeMetadata> source = Source(TDW_SQL_CHAR);
        source->SetTDWType(TDW_SQL_NOTYPE);
        // Two different refusals follow: a source type without a default C type raises, while a
        // default type that merely lacks a cell gives an empty pointer.
        EXPECT_EQ("InvalidArgumentParam", Testing::RaisedKey([&] { m_factory->Create(source.get(), defaulted.get(), nullptr); }));
        source->SetTDWType(TDW_SQL_CUSTOM);
        EXPECT_EQ(nullptr, m_factory->Create(source.get(), defaulted.get(), nullptr));
    }

    // Every typed cell: the bulk converter holds the functor of the single-value converter
    // with the same captured values (the flags the connection's).
    TEST_F(DSISqlToCBulkConverterFactoryTest, BothRoadsCaptureTheSameValues)
    {
        static const std::vector<BulkCaptureCheck> checks =
            MakeBulkCaptureChecks(std::make_integer_sequence<int, TDW_SQL_GUID - TDW_SQL_CHAR + 1>());
        std::size_t compared = 0;
        for (int s = TDW_SQL_CHAR; s <= TDW_SQL_GUID; ++s)
        {
            std::unique_ptr<SqlTypeMetadata> sourceMeta = Source(s);
            // Source and target get different interval precisions (5 and 4) and different
            // precisions (4 and 3), so a value captured from the wrong side on one road makes the
            // settings unequal.
            sourceMeta->SetIntervalPrecision(5);
            sourceMeta->SetPrecision(4);
            for (int c = 0; c <= TDW_C_GUID; ++c)
            {
                const BulkCaptureCheck check = checks[static_cast<std::size_t>(s * TDW_TYPE_COUNT + c)];
                std::unique_ptr<SqlCTypeMetadata> targetMeta = Target(c, 40);
                // This first converter only tells whether the cell exists. It is built again once
                // the target's settings are in place, because the functor keeps the values it
                // captured when it was made.
                std::unique_ptr<ISqlToCBulkConverter> bulk = m_factory->Create(sourceMeta.get(), targetMeta.get(), nullptr);
                if ((nullptr == check) || !bulk || KelvoTest::IsOwnFormBulkCell(s, c))
                {
                    continue;
                }
                targetMeta->SetIntervalPrecision(4);
                targetMeta->SetPrecision(3);
                targetMeta->SetScale(2);
                bulk = m_factory->Create(sourceMeta.get(), targetMeta.get(), nullptr);
                std::unique_ptr<SqlData> source = SqlDataFactory().CreateNewSqlData(sourceMeta.get());
                SqlCData target(m_connection->GetSqlCTypeMetadataFactory(), targetMeta.get());
                Testing::RecordingWarningListener diagnostics;
                std::unique_ptr<ISqlToCConverter> single =
                    m_connection->GetSqlConverterFactory()->CreateNewSqlToCConverter(*source, target, &diagnostics);
                EXPECT_TRUE(check(*bulk, *single)) << s << " -> " << c;
                ++compared;
            }
        }
        // Of the 884 cells, 15 are built but skipped by the condition above, which leaves 869. The
        // exact count keeps a wrongly skipped cell from passing unnoticed.
        EXPECT_EQ(884u - 12u - 3u, compared);
    }

    // Every cell over a table of values, each with room and with a short buffer: the bulk
    // road leaves the bytes, the length and the outcome the single-value road leaves.
    TEST_F(DSISqlToCBulkConverterFactoryTest, BothRoadsConvertAlike)
    {
        std::size_t conversions = 0;
        for (int s = TDW_SQL_CHAR; s <= TDW_SQL_GUID; ++s)
        {
            std::unique_ptr<SqlTypeMetadata> source = Source(s);
            // The sample text must have the encoding the metadata states, or the wide types would
            // be fed characters of the wrong width.
            const bool wideUtf16 = (ENC_UTF16_LE == source->GetEncoding());
            for (int c = 0; c <= TDW_C_GUID; ++c)
            {
                // The bound of 3 forces longer texts to be cut. For a fixed-size target the room
                // is raised to its own length: with 8 bytes, a bound of 3 becomes 8 and 64 stays
                // 64.
                for (const std::int32_t bound : {64, 3})
                {
                    std::unique_ptr<SqlCTypeMetadata> target = Target(c, bound);
                    if (!m_factory->Create(source.get(), target.get(), nullptr) || KelvoTest::IsOwnFormBulkCell(s, c))
                    {
                        continue;
                    }
                    // Fixed-size targets always have room for their type.
                    const std::int32_t room = std::max<std::int32_t>(bound, static_cast<std::int32_t>(target->GetOctetLength()));
                    for (const std::vector<unsigned char>& value : BulkValues(s, wideUtf16))
                    {
                        const RoadOutcome single = SingleRoad(*source, *target, value, room);
                        const RoadOutcome bulk = BulkRoad(*source, *target, value, room);
                        EXPECT_EQ(single, bulk) << s << " -> " << c << " bound " << bound << " value " << conversions
                                                << "\n single " << KelvoTest::RoadText(single) << "\n bulk   "
                                                << KelvoTest::RoadText(bulk);
                        ++conversions;
                    }
                }
            }
        }
        // A floor, so that the test cannot pass by skipping the cells.
        EXPECT_GT(conversions, 5000u);
    }

    // The character cells, for every pair of encodings: the bulk builder chooses the
    // functor the single-value maker chooses, and both convert a text alike.
    TEST_F(DSISqlToCBulkConverterFactoryTest, CharacterChoiceAndOutputMatchForAllEncodingPairs)
    {
        std::unique_ptr<SqlTypeMetadata> source = Source(TDW_SQL_VARCHAR);
        std::unique_ptr<SqlCTypeMetadata> target = Target(TDW_C_CHAR, 24);
        for (int s = 0; s <= ENC_MAX; ++s)
        {
            for (int t = 0; t <= ENC_MAX; ++t)
            {
                source->SetEncoding(static_cast<EncodingType>(s));
                target->SetEncoding(static_cast<EncodingType>(t));
                std::unique_ptr<ISqlToCBulkConverter> bulk = m_factory->Create(source.get(), target.get(), nullptr);
                std::unique_ptr<ISqlToCConverter> single = CreateCharToCharSqlToCConverter(*source, *target, nullptr);
                ASSERT_NE(nullptr, bulk);
                // The two wrappers are different classes, so only the functor between their
                // brackets can be compared. Dereferencing gives typeid the run-time class, which
                // is why the null check above has to stop the test.
                const std::string functor = BulkFunctorOf(Support::Impl::GetTypeName(typeid(*bulk)));
                ASSERT_EQ(BulkFunctorOf(Support::Impl::GetTypeName(typeid(*single))), functor) << s << " -> " << t;
                const int unit = EncodingInfo::GetNumBytesInCodeUnit(static_cast<EncodingType>(s));
                std::vector<unsigned char> text;
                for (char ch : std::string("Abc 123 xyz"))
                {
                    const bool bigEndian = (ENC_UTF16_BE == s) || (ENC_UTF32_BE == s);
                    for (int i = 0; i < unit; ++i)
                    {
                        // The character goes into the low-order byte of its unit and the others
                        // are zero. With a two-byte unit, 'A' is 41 00 in little-endian order; in
                        // big-endian order i = 0 gives 2 - 1 - 0 = 1 and so a zero byte, then i =
                        // 1 gives 0 and 41. A one-byte unit always takes the character.
                        text.push_back(((bigEndian ? unit - 1 - i : i) == 0) ? static_cast<unsigned char>(ch) : 0);
                    }
                }
                // The text has 11 characters. In a two-byte target encoding they need 22 bytes,
                // which leaves two of the 24 for a terminator; in a four-byte one they do not fit.
                // 5 is too short for the text in either and is no multiple of two or four, so the
                // limit falls inside a unit.
                for (const std::int32_t bound : {24, 5})
                {
                    target->SetBufferLength(bound);
                    const RoadOutcome singleOutcome = SingleRoad(*source, *target, text, bound);
                    const RoadOutcome bulkOutcome = BulkRoad(*source, *target, text, bound);
                    EXPECT_EQ(singleOutcome, bulkOutcome) << s << " -> " << t << " bound " << bound << "\n single "
                                                          << KelvoTest::RoadText(singleOutcome) << "\n bulk   "
                                                          << KelvoTest::RoadText(bulkOutcome);
                }
                // The next pair builds its converter from this same object, so the short length
                // must not stay behind.
                target->SetBufferLength(24);
            }
        }
    }

    // The flags come from the connection when the converter is built: a later change does
    // not reach it, and the metadata's own flags source is not asked.
    TEST_F(DSISqlToCBulkConverterFactoryTest, FlagsAreTheConnectionsAtBuildTime)
    {
        std::unique_ptr<SqlTypeMetadata> source = Source(TDW_SQL_INTERVAL_DAY);
        // With padding on, an interval precision of 3 turns the negative value 5 into -005.
        source->SetIntervalPrecision(3);
        std::unique_ptr<SqlCTypeMetadata> target = Target(TDW_C_CHAR, 16);
        const std::vector<unsigned char> value = BulkInterval(8, 5, true);
        const RoadOutcome padded = BulkRoad(*source, *target, value, 16);
        EXPECT_EQ("-005", std::string(reinterpret_cast<const char*>(padded.m_bytes.data())));
        std::unique_ptr<ISqlToCBulkConverter> built = m_factory->Create(source.get(), target.get(), nullptr);
        m_connection->SetProperty(DSI_CONN_PAD_LEADING_INTERVAL_FIELD, AttributeData::MakeNewUInt32AttributeData(0));
        // This run shows that the change has taken effect for new conversions; without it, the
        // check on the converter built earlier would prove nothing.
        const RoadOutcome plain = BulkRoad(*source, *target, value, 16);
        EXPECT_EQ("-5", std::string(reinterpret_cast<const char*>(plain.m_bytes.data())));
        char buffer[16] = {};
        SQLLEN slot = 0;
        const std::int32_t length = 8;
        // One row of an eight-byte interval record, so the stride equals the length. The block
        // refers to value and length by pointer, so both must live until Convert returns.
        BulkSourceBlock block;
        block.m_rowCount = 1;
        block.m_data = value.data();
        block.m_dataStride = 8;
        block.m_lengths = &length;
        KelvoTest::BulkTestListener listener;
        built->Convert(block, buffer, 16, 16, &slot, sizeof(SQLLEN), listener);
        EXPECT_STREQ("-005", buffer);
        EXPECT_EQ(4, slot);
    }
}

namespace Kelvo::DSI
{
    // Row-wise binding: converters from the factory fill elements and SQLLEN slots at odd
    // strides (every slot but the first unaligned), each slot's eight bytes ending as -1 or
    // the length, and strided integers read at an odd value stride.
    TEST_F(DSISqlToCBulkConverterFactoryTest, RowWiseBindingAtOddStrides)
    {
        // An element takes at most 6 bytes from the start of the row and the slot takes bytes 13
        // to 20, so the two do not overlap and the slot ends inside the 23.
        constexpr std::int32_t ROW_STRIDE = 23;  // a row of the application's structure
        constexpr std::size_t SLOT_OFFSET = 13;  // the length field inside it
        struct Case
        {
            int m_sqlType;
            int m_cType;
            std::int32_t m_element;
            std::vector<std::vector<unsigned char>> m_values;  // empty: NULL
            std::vector<SQLLEN> m_slots;
        };
        const std::int32_t seven = 7;
        const std::int32_t minus = -40;
        std::vector<unsigned char> sevenBytes(4);
        std::vector<unsigned char> minusBytes(4);
        std::memcpy(sevenBytes.data(), &seven, 4);
        std::memcpy(minusBytes.data(), &minus, 4);
        // An empty value means NULL, so an empty string cannot be expressed here. The seven
        // characters of "longer!" do not fit an element of 6, yet the slot expects 7: the length
        // reported is that of the whole value, not of the part written. As text, -40 has length 3
        // and 7 has length 1.
        const Case cases[] = {
            {TDW_SQL_SINTEGER, TDW_C_SLONG, 4, {sevenBytes, {}, minusBytes}, {4, SQL_NULL_DATA, 4}},
            {TDW_SQL_VARCHAR, TDW_C_CHAR, 6, {{'a', 'b'}, {}, {'l', 'o', 'n', 'g', 'e', 'r', '!'}}, {2, SQL_NULL_DATA, 7}},
            {TDW_SQL_SINTEGER, TDW_C_CHAR, 6, {minusBytes, sevenBytes, {}}, {3, 1, SQL_NULL_DATA}}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_sqlType) + " -> " + std::to_string(c.m_cType));
            std::unique_ptr<SqlTypeMetadata> source = Source(c.m_sqlType);
            std::unique_ptr<SqlCTypeMetadata> target = Target(c.m_cType, c.m_element);
            std::unique_ptr<ISqlToCBulkConverter> converter = m_factory->Create(source.get(), target.get(), nullptr);
            ASSERT_NE(nullptr, converter);
            const std::size_t rows = c.m_values.size();
            // The leading byte makes the base address odd. Three rows need 1 + 3 * 23 + 8 = 78
            // bytes, the last eight as slack. The 0xAA filling lets an untouched element be
            // recognised.
            std::vector<unsigned char> structures(1 + rows * ROW_STRIDE + 8, 0xAA);
            // Values at an odd stride for the strided layout, cells for text.
            constexpr std::int32_t VALUE_STRIDE = 5;
            std::vector<unsigned char> values(1 + rows * VALUE_STRIDE + 8, 0);
            std::vector<std::int32_t> lengths;
            std::vector<BulkSourceCell> cells;
            for (std::size_t row = 0; row < rows; ++row)
            {
                const std::vector<unsigned char>& value = c.m_values[row];
                const std::int32_t length = value.empty() ? BULK_NULL_LENGTH : static_cast<std::int32_t>(value.size());
                // Text stays out of the strided buffer, where a value of seven bytes would run
                // over the stride of 5; its cells point straight into the case's own vectors. A
                // NULL integer leaves zeros here, since its length alone marks it.
                if (!value.empty() && (TDW_SQL_SINTEGER == c.m_sqlType))
                {
                    std::memcpy(values.data() + 1 + row * VALUE_STRIDE, value.data(), value.size());
                }
                lengths.push_back(length);
                cells.push_back(BulkSourceCell{value.data(), length});
            }
            BulkSourceBlock block;
            block.m_rowCount = static_cast<std::uint32_t>(rows);
            // The strided form leaves m_layout at its default, so only the text case names a
            // layout. The lengths lie close together although the values are 5 bytes apart.
            if (TDW_SQL_SINTEGER == c.m_sqlType)
            {
                block.m_data = values.data() + 1;
                block.m_dataStride = VALUE_STRIDE;
                block.m_lengths = lengths.data();
            }
            else
            {
                block.m_layout = BULK_LAYOUT_CELLS;
                block.m_cells = cells.data();
            }
            KelvoTest::BulkTestListener listener;
            // NULL and cut rows count as converted too, so the result is the full row count.
            // Elements and slots advance by the same 23 bytes, which puts the slots at offsets 14,
            // 37 and 60 of the buffer.
            EXPECT_EQ(rows, converter->Convert(
                                block, structures.data() + 1, c.m_element, ROW_STRIDE,
                                reinterpret_cast<SQLLEN*>(structures.data() + 1 + SLOT_OFFSET), ROW_STRIDE, listener));
            for (std::size_t row = 0; row < rows; ++row)
            {
                SQLLEN slot = 0;
                // Copied out because the slot may not be aligned for an SQLLEN.
                std::memcpy(&slot, structures.data() + 1 + row * ROW_STRIDE + SLOT_OFFSET, sizeof(slot));
                EXPECT_EQ(c.m_slots[row], slot) << row;
                if (SQL_NULL_DATA == slot)
                {
                    // A NULL row is told by its slot alone, so the first byte of its element must
                    // still hold the filling.
                    EXPECT_EQ(0xAA, structures[1 + row * ROW_STRIDE]) << row;
                }
            }
        }
    }
}
