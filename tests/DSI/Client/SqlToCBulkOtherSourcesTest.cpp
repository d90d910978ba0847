#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "BulkFactoryTestSupport.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlDateTimeToCBulkConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlGuidToCBulkFunctors.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::DSI
{
    using namespace Support;
    using KelvoTest::RoadOutcome;

    namespace
    {
        constexpr std::int32_t OTHER_SOURCES_BOUND = 64;
        constexpr std::size_t OTHER_SOURCES_ROWS = 1000;

        template <typename T>
        std::vector<unsigned char> OtherSourceBytes(const T& in_value)
        {
            std::vector<unsigned char> bytes(sizeof(T));
            std::memcpy(bytes.data(), static_cast<const void*>(&in_value), sizeof(T));
            return bytes;
        }

        /// A random double: any magnitude, sometimes a special value or a round number.
        double RandomApprox(std::mt19937_64& io_random)
        {
            switch (io_random() % 8)
            {
                case 0: return std::numeric_limits<double>::quiet_NaN();
                case 1: return ((io_random() % 2) ? 1 : -1) * std::numeric_limits<double>::infinity();
                case 2: return static_cast<double>(static_cast<std::int64_t>(io_random() % 2000000) - 1000000);
                default:
                {
                    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
                    std::uniform_int_distribution<int> exponent(-40, 40);
                    return mantissa(io_random) * std::pow(10.0, exponent(io_random));
                }
            }
        }

        /// One random value of the SQL type index, as its holder keeps it.
        std::vector<unsigned char> RandomOtherSource(std::int32_t in_type, std::mt19937_64& io_random)
        {
            const auto pick = [&](std::uint32_t in_low, std::uint32_t in_high)
            { return static_cast<std::uint32_t>(in_low + io_random() % (in_high - in_low + 1)); };
            switch (in_type)
            {
                case TDW_SQL_REAL:
                    return OtherSourceBytes(static_cast<float>(RandomApprox(io_random)));
                case TDW_SQL_FLOAT:
                case TDW_SQL_DOUBLE:
                    return OtherSourceBytes(RandomApprox(io_random));
                case TDW_SQL_TYPE_DATE:
                    return OtherSourceBytes(TDWDate(static_cast<std::int16_t>(pick(1, 9999)), static_cast<std::uint16_t>(pick(1, 12)),
                                                    static_cast<std::uint16_t>(pick(1, 28))));
                case TDW_SQL_TYPE_TIME:
                    return OtherSourceBytes(TDWTime(static_cast<std::uint16_t>(pick(0, 23)), static_cast<std::uint16_t>(pick(0, 59)),
                                                    static_cast<std::uint16_t>(pick(0, 59)), pick(0, 999999999)));
                case TDW_SQL_TYPE_TIMESTAMP:
                    return OtherSourceBytes(TDWTimestamp(static_cast<std::int16_t>(pick(1, 9999)), static_cast<std::uint16_t>(pick(1, 12)),
                                                         static_cast<std::uint16_t>(pick(1, 28)), static_cast<std::uint16_t>(pick(0, 23)),
                                                         static_cast<std::uint16_t>(pick(0, 59)), static_cast<std::uint16_t>(pick(0, 59)),
                                                         (io_random() % 3) ? pick(0, 999999999) : 0));
                case TDW_SQL_GUID:
                {
                    TDWGuid guid;
                    guid.Data1 = static_cast<std::uint32_t>(io_random());
                    guid.Data2 = static_cast<std::uint16_t>(io_random());
                    guid.Data3 = static_cast<std::uint16_t>(io_random());
                    for (unsigned char& byte : guid.Data4)
                    {
                        byte = static_cast<unsigned char>(io_random());
                    }
                    return OtherSourceBytes(guid);
                }
                case TDW_SQL_INTERVAL_YEAR:
                case TDW_SQL_INTERVAL_MONTH:
                    return OtherSourceBytes(TDWSingleFieldInterval((io_random() % 2) ? pick(0, 99) : pick(0, 999999), 0 == io_random() % 3));
                default:
                    return OtherSourceBytes(TDWYearMonthInterval((io_random() % 2) ? pick(0, 99) : pick(0, 99999), pick(0, 11), 0 == io_random() % 3));
            }
        }

        constexpr std::int32_t OTHER_BULK_SOURCES[] = {
            TDW_SQL_REAL, TDW_SQL_FLOAT, TDW_SQL_DOUBLE, TDW_SQL_TYPE_DATE, TDW_SQL_TYPE_TIME, TDW_SQL_TYPE_TIMESTAMP,
            TDW_SQL_GUID, TDW_SQL_INTERVAL_YEAR, TDW_SQL_INTERVAL_MONTH, TDW_SQL_INTERVAL_YEAR_TO_MONTH};

        /// A column bound column-wise (elements and slots in arrays of their own) or row-wise
        /// (each row a record of the element, its slot and another column's bytes).
        struct OtherSourcesBinding
        {
            std::int32_t m_targetStride;
            std::int32_t m_slotStride;
            std::size_t m_slotOffset;  ///< of the first slot from the target's start; 0: apart
        };
    }

    class SqlToCBulkOtherSourcesTest : public KelvoTest::BulkFactoryFixture
    {
    };

    // Over 1000 random values with NULLs per source, into every C type the cells allow, bound
    // column-wise and row-wise: each row of the block leaves what the single-value road
    // leaves for that value, and every poisoned SQLLEN slot ends as -1, -4 or the length.
    TEST_F(SqlToCBulkOtherSourcesTest, BulkEqualsTheSingleValueRoad)
    {
        std::mt19937_64 random(20240229);
        std::size_t compared = 0;
        for (const std::int32_t s : OTHER_BULK_SOURCES)
        {
            std::unique_ptr<SqlTypeMetadata> source = Source(s);
            std::vector<std::vector<unsigned char>> values;
            std::vector<std::int32_t> lengths;
            const std::uint32_t size = CToSqlCells::FixedTargetSize(s);
            std::vector<unsigned char> column(size * OTHER_SOURCES_ROWS);
            for (std::size_t row = 0; row < OTHER_SOURCES_ROWS; ++row)
            {
                values.push_back(RandomOtherSource(s, random));
                ASSERT_EQ(size, values.back().size());
                std::memcpy(column.data() + row * size, values.back().data(), size);
                lengths.push_back((0 == random() % 10) ? BULK_NULL_LENGTH : static_cast<std::int32_t>(size));
            }
            BulkSourceBlock block;
            block.m_rowCount = OTHER_SOURCES_ROWS;
            block.m_data = column.data();
            block.m_dataStride = static_cast<std::int32_t>(size);
            block.m_lengths = lengths.data();

            for (std::int32_t c = 0; c <= TDW_C_GUID; ++c)
            {
                std::unique_ptr<SqlCTypeMetadata> target = Target(c, OTHER_SOURCES_BOUND);
                std::unique_ptr<ISqlToCBulkConverter> converter = m_factory->Create(source.get(), target.get(), nullptr);
                if (!converter || KelvoTest::IsOwnFormBulkCell(s, c))
                {
                    continue;
                }
                const std::int32_t room = std::max<std::int32_t>(OTHER_SOURCES_BOUND, static_cast<std::int32_t>(target->GetOctetLength()));
                // As the bound column's wrapper does: a fixed-size C type's elements are its size.
                const std::int32_t element = static_cast<std::int32_t>(target->GetOctetLength());
                std::vector<RoadOutcome> single;
                for (std::size_t row = 0; row < OTHER_SOURCES_ROWS; ++row)
                {
                    single.push_back((BULK_NULL_LENGTH == lengths[row]) ? RoadOutcome{} : SingleRoad(*source, *target, values[row], room));
                }
                const OtherSourcesBinding bindings[] = {
                    {room, sizeof(SQLLEN), 0}, {room + 8 + 16, room + 8 + 16, static_cast<std::size_t>(room)}};
                for (const OtherSourcesBinding& binding : bindings)
                {
                    std::vector<unsigned char> buffer(static_cast<std::size_t>(binding.m_targetStride) * OTHER_SOURCES_ROWS, FunctorTest::POISON);
                    std::vector<unsigned char> apart(sizeof(SQLLEN) * OTHER_SOURCES_ROWS, FunctorTest::POISON);
                    unsigned char* slots = (0 == binding.m_slotOffset) ? apart.data() : buffer.data() + binding.m_slotOffset;
                    KelvoTest::BulkTestListener listener;
                    ASSERT_EQ(OTHER_SOURCES_ROWS,
                              converter->Convert(block, buffer.data(), element, binding.m_targetStride, reinterpret_cast<SQLLEN*>(slots),
                                                 binding.m_slotStride, listener));
                    std::vector<std::string> lastPosted(OTHER_SOURCES_ROWS);
                    for (const std::string& posted : listener.m_posted)
                    {
                        const std::size_t colon = posted.find(':');
                        lastPosted.at(std::stoul(posted.substr(0, colon)) - 1) = posted.substr(colon + 1);
                    }
                    for (std::size_t row = 0; row < OTHER_SOURCES_ROWS; ++row)
                    {
                        SQLLEN slot = 0;
                        std::memcpy(&slot, slots + row * static_cast<std::size_t>(binding.m_slotStride), sizeof(slot));
                        const unsigned char* element = buffer.data() + row * static_cast<std::size_t>(binding.m_targetStride);
                        const std::string where = std::to_string(s) + " -> " + std::to_string(c) + " row " + std::to_string(row) +
                                                  ((0 == binding.m_slotOffset) ? " column-wise" : " row-wise");
                        EXPECT_TRUE((SQL_NULL_DATA == slot) || (SQL_NO_TOTAL == slot) || (slot >= 0)) << where << " slot " << slot;
                        if (BULK_NULL_LENGTH == lengths[row])
                        {
                            EXPECT_EQ(SQL_NULL_DATA, slot) << where;
                            EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(room), FunctorTest::POISON),
                                      std::vector<unsigned char>(element, element + room)) << where;
                            EXPECT_EQ("", lastPosted[row]) << where;
                            continue;
                        }
                        const RoadOutcome bulk{std::vector<unsigned char>(element, element + room), slot, lastPosted[row]};
                        ASSERT_EQ(single[row], bulk) << where << "\n single " << KelvoTest::RoadText(single[row]) << "\n bulk   "
                                                     << KelvoTest::RoadText(bulk);
                        ++compared;
                    }
                }
            }
        }
        EXPECT_GT(compared, 250000u);
    }

    // The factory builds the own-form cells: GUID text in the target metadata's encoding,
    // the SQLGUID into a 16-byte binary buffer, the time-to-timestamp converter.
    TEST_F(SqlToCBulkOtherSourcesTest, OwnFormCellsComeFromTheFactory)
    {
        std::unique_ptr<SqlTypeMetadata> guidSource = Source(TDW_SQL_GUID);
        std::unique_ptr<SqlCTypeMetadata> wide = Target(TDW_C_WCHAR, 80);
        std::unique_ptr<ISqlToCBulkConverter> wideConverter = m_factory->Create(guidSource.get(), wide.get(), nullptr);
        const auto* wideGuid = dynamic_cast<const SqlToCBulkConverter<SqlGuidToCBulkFunctor<TDW_C_WCHAR>, 0>*>(wideConverter.get());
        ASSERT_NE(nullptr, wideGuid);
        EXPECT_EQ(wide->GetEncoding(), wideGuid->GetFunctor().GetSettings().m_targetEncoding);
        EXPECT_EQ(80, wideGuid->GetFunctor().GetSettings().m_bufferLength);

        const std::vector<unsigned char> value = OtherSourceBytes(TDWGuid("00112233-4455-6677-8899-AABBCCDDEEFF", true));
        std::unique_ptr<SqlCTypeMetadata> binary = Target(TDW_C_BINARY, 16);
        const RoadOutcome bytes = BulkRoad(*guidSource, *binary, value, 16);
        EXPECT_EQ(16, bytes.m_length);
        EXPECT_EQ("", bytes.m_result);
        EXPECT_EQ(std::vector<unsigned char>(value.begin(), value.begin() + 16), bytes.m_bytes);

        std::unique_ptr<SqlTypeMetadata> timeSource = Source(TDW_SQL_TYPE_TIME);
        std::unique_ptr<SqlCTypeMetadata> stamp = Target(TDW_C_TYPE_TIMESTAMP, 16);
        std::unique_ptr<ISqlToCBulkConverter> timeConverter = m_factory->Create(timeSource.get(), stamp.get(), nullptr);
        EXPECT_NE(nullptr, dynamic_cast<const SqlTimeToTimestampBulkConverter*>(timeConverter.get()));
    }
}
