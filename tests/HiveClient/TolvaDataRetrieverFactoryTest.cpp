// Which retriever kind reads which column: result shape, SQL type and the kind in which the
// server delivers the values decide; the creation functions are seams the test records.
#include "HiveClient/TolvaDataRetrieverFactory.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaSessionTestSupport.h"
#include "Support/TypedDataWrapper/TDWType.h"

using namespace KelvoTest;
using namespace Kelvo::Tolva;
namespace tdw = Kelvo::Support;

namespace
{
    /// Records every creation asked of the seams.
    struct RecordedCreation
    {
        TolvaRetrieverKind m_kind;
        TolvaResultShape m_shape;
        std::int16_t m_sourceKind;
        std::int16_t m_targetKind;
    };

    // RecordCreation receives nothing but the request, so it and the tests meet in this one list.
    // It outlives each test, and whoever reads it has to clear it first.
    std::vector<RecordedCreation>& Recorded()
    {
        static std::vector<RecordedCreation> s_recorded;
        return s_recorded;
    }

    /// What the recording creators hand back: a retriever that is never read.
    class RecordedDataRetriever : public ITolvaDataRetriever
    {
    public:
        bool RetrieveData(Kelvo::Support::SqlData*, std::int32_t, std::int32_t, std::int32_t) override
        {
            return false;
        }

        std::uint32_t BulkRetrieveData(Kelvo::DriverSupport::DSBulkColumnBuffer*, std::uint32_t) override
        {
            return 0;
        }
    };

    std::unique_ptr<ITolvaDataRetriever> RecordCreation(const TolvaRetrieverRequest& in_request)
    {
        // Copies the four values out, so the record does not depend on the request after the call
        // returns.
        Recorded().push_back({in_request.m_kind, in_request.m_shape, in_request.m_sourceKind, in_request.m_targetKind});
        return std::make_unique<RecordedDataRetriever>();
    }

    /// Installs the recording creators for the life of the object.
    struct ScopedRecordingCreators
    {
        // Starts with an empty list and puts the same recorder behind each kind. The loop relies
        // on the enumerators running from 0 without gaps up to COUNT; a kind added before COUNT is
        // then covered without a change here.
        ScopedRecordingCreators()
        {
            Recorded().clear();
            for (int kind = 0; kind < static_cast<int>(TolvaRetrieverKind::COUNT); ++kind)
            {
                TolvaDataRetrieverFactory::SetRetrieverCreator(static_cast<TolvaRetrieverKind>(kind), &RecordCreation);
            }
        }

        // Runs on an early return from a failed ASSERT too. Without it the recorder would stay
        // installed for later tests such as RetrieversMadeBeforeAFailingColumnStay, which create
        // retrievers without the recorder.
        ~ScopedRecordingCreators()
        {
            for (int kind = 0; kind < static_cast<int>(TolvaRetrieverKind::COUNT); ++kind)
            {
                TolvaDataRetrieverFactory::SetRetrieverCreator(static_cast<TolvaRetrieverKind>(kind), nullptr);
            }
        }
    };

    constexpr TolvaResultShape ARROW = TolvaResultShape::Arrow;
    constexpr TolvaResultShape COLUMNAR = TolvaResultShape::Columnar;
    constexpr TolvaResultShape ROWS = TolvaResultShape::RowBased;

    struct ChoiceRow
    {
        TolvaResultShape m_shape;
        std::int16_t m_typeIndex;
        std::int16_t m_sourceKind;
        /// The kind asked, or none when refused with m_errorKey.
        std::optional<TolvaRetrieverKind> m_kind;
        // Differs from the source kind where the SQL type asks for another representation, such as
        // NATIVE_UINT8 for an unsigned tinyint delivered as NATIVE_INT8. Refused rows put 0 here,
        // and it is not compared for them.
        std::int16_t m_targetKind;
        // Null in rows that are accepted; m_kind decides which of the two fields counts.
        const char* m_errorKey;
    };

    TEST(TolvaDataRetrieverFactory, ShapeSqlTypeAndNativeKindChooseTheRetriever)
    {
        using K = TolvaRetrieverKind;
        // Neighbouring rows change one input at a time to show what decides. LONGVARCHAR over a
        // string is taken under Arrow but refused for row-based results, and REAL over
        // NATIVE_DOUBLE32 is taken under Arrow but not under Columnar. In the refused rows, a
        // date, timestamp or hour interval in the wrong delivered kind reports
        // UnsupportedDataConversionError; the others report TolvaUnknownType.
        const ChoiceRow rows[] = {
            {COLUMNAR, tdw::TDW_SQL_VARCHAR, NATIVE_STRING, K::CharacterString, NATIVE_STRING, nullptr},
            {ROWS, tdw::TDW_SQL_WCHAR, NATIVE_STRING, K::CharacterString, NATIVE_STRING, nullptr},
            {ARROW, tdw::TDW_SQL_LONGVARCHAR, NATIVE_STRING, K::CharacterString, NATIVE_STRING, nullptr},
            {ROWS, tdw::TDW_SQL_LONGVARCHAR, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {COLUMNAR, tdw::TDW_SQL_VARBINARY, NATIVE_BINARY, K::CharacterBinary, NATIVE_BINARY, nullptr},
            {ROWS, tdw::TDW_SQL_VARBINARY, NATIVE_BINARY, K::CharacterBinary, NATIVE_BINARY, nullptr},
            {ROWS, tdw::TDW_SQL_BINARY, NATIVE_BINARY, std::nullopt, 0, "TolvaUnknownType"},
            {ARROW, tdw::TDW_SQL_BIT, NATIVE_BOOL, K::FixedLengthNumeric, NATIVE_BIT, nullptr},
            {COLUMNAR, tdw::TDW_SQL_STINYINT, NATIVE_INT8, K::FixedLengthNumeric, NATIVE_INT8, nullptr},
            {COLUMNAR, tdw::TDW_SQL_UTINYINT, NATIVE_INT8, K::FixedLengthNumeric, NATIVE_UINT8, nullptr},
            {ROWS, tdw::TDW_SQL_SSMALLINT, NATIVE_INT16, K::FixedLengthNumeric, NATIVE_INT16, nullptr},
            {ARROW, tdw::TDW_SQL_UINTEGER, NATIVE_INT32, K::FixedLengthNumeric, NATIVE_UINT32, nullptr},
            {COLUMNAR, tdw::TDW_SQL_SBIGINT, NATIVE_INT64, K::FixedLengthNumeric, NATIVE_INT64, nullptr},
            {ARROW, tdw::TDW_SQL_REAL, NATIVE_DOUBLE32, K::FixedLengthNumeric, NATIVE_DOUBLE32, nullptr},
            {COLUMNAR, tdw::TDW_SQL_REAL, NATIVE_DOUBLE32, std::nullopt, 0, "TolvaUnknownType"},
            {COLUMNAR, tdw::TDW_SQL_DOUBLE, NATIVE_DOUBLE64, K::FixedLengthNumeric, NATIVE_DOUBLE64, nullptr},
            {ARROW, tdw::TDW_SQL_DECIMAL, NATIVE_DECIMAL128, K::Decimal, NATIVE_DECIMAL128, nullptr},
            {COLUMNAR, tdw::TDW_SQL_DECIMAL, NATIVE_STRING, K::Decimal, NATIVE_STRING, nullptr},
            {COLUMNAR, tdw::TDW_SQL_DECIMAL, NATIVE_DECIMAL128, std::nullopt, 0, "TolvaUnknownType"},
            {COLUMNAR, tdw::TDW_SQL_NUMERIC, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {ARROW, tdw::TDW_SQL_NUMERIC, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {ROWS, tdw::TDW_SQL_NUMERIC, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {ARROW, tdw::TDW_SQL_TYPE_DATE, NATIVE_INT32, K::DateOverDays, NATIVE_INT32, nullptr},
            {ARROW, tdw::TDW_SQL_TYPE_DATE, NATIVE_STRING, K::DateOverText, NATIVE_STRING, nullptr},
            {COLUMNAR, tdw::TDW_SQL_TYPE_DATE, NATIVE_INT32, std::nullopt, 0, "UnsupportedDataConversionError"},
            {ARROW, tdw::TDW_SQL_TYPE_TIMESTAMP, NATIVE_INT64, K::TimestampOverInt64, NATIVE_INT64, nullptr},
            {COLUMNAR, tdw::TDW_SQL_TYPE_TIMESTAMP, NATIVE_STRING, K::TimestampOverText, NATIVE_STRING, nullptr},
            {ROWS, tdw::TDW_SQL_TYPE_TIMESTAMP, NATIVE_INT64, std::nullopt, 0, "UnsupportedDataConversionError"},
            {ARROW, tdw::TDW_SQL_TYPE_TIME, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {COLUMNAR, tdw::TDW_SQL_INTERVAL_YEAR_TO_MONTH, NATIVE_STRING, K::YearMonthIntervalOverText, NATIVE_STRING, nullptr},
            {ROWS, tdw::TDW_SQL_INTERVAL_MONTH, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {COLUMNAR, tdw::TDW_SQL_INTERVAL_DAY_TO_SECOND, NATIVE_STRING, K::DaySecondIntervalOverText, NATIVE_STRING, nullptr},
            {ROWS, tdw::TDW_SQL_INTERVAL_DAY_TO_SECOND, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {ARROW, tdw::TDW_SQL_INTERVAL_HOUR, NATIVE_INT64, std::nullopt, 0, "UnsupportedDataConversionError"},
            {COLUMNAR, tdw::TDW_SQL_GUID, NATIVE_STRING, std::nullopt, 0, "TolvaUnknownType"},
            {COLUMNAR, tdw::TDW_SQL_SINTEGER, NATIVE_UINT32, std::nullopt, 0, "TolvaUnknownType"},
        };
        // Must exist before the first CreateRetriever, since the checks below read what the
        // recorder stored.
        ScopedRecordingCreators creators;
        for (const ChoiceRow& row : rows)
        {
            // All rows run through the same assertions, so a failure could not be tied to its row
            // without this text.
            SCOPED_TRACE("type index " + std::to_string(row.m_typeIndex) + ", source " + GetNativeKindName(row.m_sourceKind) +
                         ", shape " + std::to_string(static_cast<int>(row.m_shape)));
            // The constructor clears the list just once. Without clearing per row, the second
            // accepted row would find two records and fail the size check.
            Recorded().clear();
            if (!row.m_kind)
            {
                ExpectErrorKey(row.m_errorKey, [&] {
                    TolvaDataRetrieverFactory::CreateRetriever(row.m_shape, row.m_typeIndex, row.m_sourceKind, {});
                });
                // A refusal has to come before any creator is called, not after a retriever was
                // already made.
                EXPECT_TRUE(Recorded().empty());
                continue;
            }
            EXPECT_NE(nullptr, TolvaDataRetrieverFactory::CreateRetriever(row.m_shape, row.m_typeIndex, row.m_sourceKind, {}));
            // An ASSERT, because the lines below index element 0. It also proves that one request
            // leads to one creation.
            ASSERT_EQ(1u, Recorded().size());
            EXPECT_EQ(*row.m_kind, Recorded()[0].m_kind);
            EXPECT_EQ(row.m_shape, Recorded()[0].m_shape);
            EXPECT_EQ(row.m_sourceKind, Recorded()[0].m_sourceKind);
            // Shows that the SQL type is applied on top of the delivered kind: UINTEGER over
            // NATIVE_INT32 must ask for NATIVE_UINT32, and BIT over NATIVE_BOOL for NATIVE_BIT.
            EXPECT_EQ(row.m_targetKind, Recorded()[0].m_targetKind);
        }
    }

    // Builds a descriptor with a single primitive entry, the simplest form that GetSourceKind and
    // CreateRetrievers are given here.
    tcli::TTypeDesc RetrieverTypeDesc(tcli::TTypeId::type in_id)
    {
        tcli::TPrimitiveTypeEntry primitive;
        primitive.type = in_id;
        tcli::TTypeEntry entry;
        // The generated setter also marks the optional field as present; assigning the member
        // directly would leave it looking unset.
        entry.__set_primitiveEntry(primitive);
        tcli::TTypeDesc desc;
        desc.types.push_back(entry);
        return desc;
    }

    TEST(TolvaDataRetrieverFactory, TheSourceKindFollowsTheServerTypeAndTheShape)
    {
        // Declared ahead of the settings, which receive their addresses, so the locks are
        // destroyed after them.
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        const tcli::TTypeDesc floatType = RetrieverTypeDesc(tcli::TTypeId::FLOAT_TYPE);
        const tcli::TTypeDesc dateType = RetrieverTypeDesc(tcli::TTypeId::DATE_TYPE);
        const tcli::TTypeDesc timestampType = RetrieverTypeDesc(tcli::TTypeId::TIMESTAMP_TYPE);
        const tcli::TTypeDesc decimalType = RetrieverTypeDesc(tcli::TTypeId::DECIMAL_TYPE);
        // The same server type arrives in different widths: a FLOAT is a 32-bit value under Arrow
        // but a 64-bit double in a columnar page.
        EXPECT_EQ(NATIVE_DOUBLE32, TolvaDataRetrieverFactory::GetSourceKind(&floatType, ARROW, true, false, settings));
        EXPECT_EQ(NATIVE_DOUBLE64, TolvaDataRetrieverFactory::GetSourceKind(&floatType, COLUMNAR, true, false, settings));
        EXPECT_EQ(NATIVE_INT32, TolvaDataRetrieverFactory::GetSourceKind(&dateType, ARROW, true, false, settings));
        EXPECT_EQ(NATIVE_STRING, TolvaDataRetrieverFactory::GetSourceKind(&dateType, COLUMNAR, false, false, settings));
        // Checked before the setting below is switched on, so this line covers the default, where
        // timestamps are text even under Arrow.
        EXPECT_EQ(NATIVE_STRING, TolvaDataRetrieverFactory::GetSourceKind(&timestampType, ARROW, true, false, settings));
        settings.m_isTimestampAsArrow = true;
        EXPECT_EQ(NATIVE_INT64, TolvaDataRetrieverFactory::GetSourceKind(&timestampType, ARROW, true, false, settings));
        // The setting is still on here, yet the answer is text: it matters for Arrow results only.
        EXPECT_EQ(NATIVE_STRING, TolvaDataRetrieverFactory::GetSourceKind(&timestampType, COLUMNAR, false, false, settings));
        EXPECT_EQ(NATIVE_DECIMAL128, TolvaDataRetrieverFactory::GetSourceKind(&decimalType, ARROW, true, false, settings));
        EXPECT_EQ(NATIVE_STRING, TolvaDataRetrieverFactory::GetSourceKind(&decimalType, COLUMNAR, false, false, settings));
        // System tables and non-primitive entries are text.
        EXPECT_EQ(NATIVE_STRING, TolvaDataRetrieverFactory::GetSourceKind(&floatType, COLUMNAR, false, true, settings));
        // A null descriptor is accepted and gives text too, instead of an error.
        EXPECT_EQ(NATIVE_STRING, TolvaDataRetrieverFactory::GetSourceKind(nullptr, COLUMNAR, false, false, settings));
    }

    TEST(TolvaDataRetrieverFactory, RetrieversMadeBeforeAFailingColumnStay)
    {
        Kelvo::Support::CriticalSection locks[3];
        TolvaSettings settings(&locks[0], &locks[1], &locks[2]);
        const tcli::TTypeDesc intType = RetrieverTypeDesc(tcli::TTypeId::INT_TYPE);
        // The second column is the one that fails: the same INT descriptor makes its source int32,
        // which a columnar DATE does not accept. The columns point at intType, so it has to stay
        // alive through the call.
        const std::vector<TolvaRetrieverColumn> columns = {
            {tdw::TDW_SQL_SINTEGER, nullptr, &intType},
            {tdw::TDW_SQL_TYPE_DATE, nullptr, &intType},    // a DATE delivered as int32
        };
        std::vector<std::unique_ptr<ITolvaDataRetriever>> retrievers;
        try
        {
            TolvaDataRetrieverFactory::CreateRetrievers(COLUMNAR, columns, false, false, {}, nullptr, settings, retrievers);
            // Reached only when nothing was thrown; without it the checks in the handler would be
            // skipped silently.
            ADD_FAILURE() << "no error";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ("UnsupportedDataConversionError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
            // Guards the two indexes below. The first parameter names the delivered kind, the
            // second the SQL type.
            ASSERT_EQ(2u, e.GetMessageParameters().size());
            EXPECT_EQ("int32", e.GetMessageParameters()[0].GetAsUTF8());
            EXPECT_EQ("DATE", e.GetMessageParameters()[1].GetAsUTF8());
        }
        // The vector has a slot for each column even though the call threw. A caller therefore
        // cannot take its size as the number of retrievers made; it must test the slots for null,
        // as slot 1 is here.
        ASSERT_EQ(2u, retrievers.size());
        EXPECT_NE(nullptr, retrievers[0]);
        EXPECT_EQ(nullptr, retrievers[1]);
    }

    // CreatePreparer is given no result shape, only type, source kind and column. DATE over int32,
    // which CreateRetriever accepts under Arrow, is refused here with the same error as for a
    // columnar result.
    TEST(TolvaDataRetrieverFactory, PreparersTakeTheirTargetKindFromTheSqlType)
    {
        EXPECT_NE(nullptr, TolvaDataRetrieverFactory::CreatePreparer(tdw::TDW_SQL_VARCHAR, NATIVE_STRING, 0));
        EXPECT_NE(nullptr, TolvaDataRetrieverFactory::CreatePreparer(tdw::TDW_SQL_INTERVAL_DAY, NATIVE_STRING, 0));
        ExpectErrorKey("TolvaUnknownType",
                       [] { TolvaDataRetrieverFactory::CreatePreparer(tdw::TDW_SQL_TYPE_TIME, NATIVE_STRING, 0); });
        ExpectErrorKey("TolvaUnknownType",
                       [] { TolvaDataRetrieverFactory::CreatePreparer(tdw::TDW_SQL_VARCHAR, NATIVE_DOUBLE32, 0); });
        ExpectErrorKey("UnsupportedDataConversionError",
                       [] { TolvaDataRetrieverFactory::CreatePreparer(tdw::TDW_SQL_TYPE_DATE, NATIVE_INT32, 0); });
    }

    TEST(TolvaDataRetrieverFactory, ConvertersAndDates)
    {
        std::string text;
        // An int8 must come out as the number "-5" and not as the single character with that code.
        ToStringConverter<std::int8_t>::Convert(-5, text);
        EXPECT_EQ("-5", text);
        // The smallest int64 has to be written as a subtraction, because 9223372036854775808 by
        // itself does not fit in a long long.
        ToStringConverter<std::int64_t>::Convert(-9223372036854775807LL - 1, text);
        EXPECT_EQ("-9223372036854775808", text);
        // The low byte comes first, so 0x0102 becomes 02 01. The string still holds the 20
        // characters of the previous conversion, so the expected two bytes also show that it is
        // replaced and not appended to.
        ToBinaryConverter<std::int16_t>::Convert(0x0102, text);
        EXPECT_EQ(std::string("\x02\x01", 2), text);
        ToBinaryConverter<std::int64_t>::Convert(1, text);
        // The explicit length 8 is needed because the string constructor would otherwise stop at
        // the first zero byte.
        EXPECT_EQ(std::string("\x01\0\0\0\0\0\0\0", 8), text);

        // Four bytes holding 1 and a single zero byte are accepted. The two refusals below
        // separate the reasons: the first has a good length but the value 2, the second the value
        // 1 but a length of three bytes.
        EXPECT_EQ(1, BinaryToBitValue(std::string("\x01\0\0\0", 4)));
        EXPECT_EQ(0, BinaryToBitValue(std::string("\0", 1)));
        ExpectErrorKey("DataConversionError", [] { BinaryToBitValue(std::string("\x02\0\0\0", 4)); });
        ExpectErrorKey("DataConversionError", [] { BinaryToBitValue(std::string("\x01\0\0", 3)); });

        struct DateRow
        {
            std::int64_t m_days;
            std::int16_t m_year;
            std::uint16_t m_month;
            std::uint16_t m_day;
        };
        // Days count from 1970-01-01, with negative counts before it. 2000-01-01 is day 10957, and
        // 31 + 28 + 31 - 31 = 59 days later comes February 29, day 11016. Year 0 exists in this
        // calendar, and the last two entries are the first and last days whose year still fits in
        // an int16.
        const DateRow dates[] = {{-1, 1969, 12, 31}, {0, 1970, 1, 1}, {11016, 2000, 2, 29}, {-719468, 0, 3, 1},
                                 {2932896, 9999, 12, 31}, {11248737, 32767, 12, 31}, {-12687794, -32768, 1, 1}};
        for (const DateRow& row : dates)
        {
            std::int16_t year = 0;
            std::uint16_t month = 0;
            std::uint16_t day = 0;
            DaysToCivilDate(row.m_days, year, month, day);
            // The day count is added to the message because the loop shares these lines among all
            // the dates.
            EXPECT_EQ(row.m_year, year) << row.m_days;
            EXPECT_EQ(row.m_month, month) << row.m_days;
            EXPECT_EQ(row.m_day, day) << row.m_days;
        }
        // Beyond the year's range on either side, and the widest counts a server can send.
        for (const std::int64_t days : {std::int64_t{11248738}, std::int64_t{-12687795}, std::int64_t{INT32_MAX},
                                        std::int64_t{INT32_MIN}})
        {
            std::int16_t year = 0;
            std::uint16_t month = 0;
            std::uint16_t day = 0;
            // Day 11248738 would be January 1 of year 32768, one more than an int16 can hold, so
            // it must raise an error and not wrap to a negative year. INT32_MAX days reach about
            // 5.88 million years ahead.
            ExpectErrorKey("DataConversionError", [&] { DaysToCivilDate(days, year, month, day); });
        }
    }
}
