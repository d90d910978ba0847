/*
 * Checks how cells and rows are ordered and matched. The cell tests obtain a comparator for a
 * column description, mostly through ComparatorFor, and look at the sign that Compare returns for
 * raw buffers. The row tests build a key set, bind an ETRowComparator to two value rows and ask
 * which comes first and whether they are equal. The last test writes rows in two different
 * serialized layouts and compares them through HashRowView, which leads each key to the right
 * stored column on each side.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "SQLEngine/DSIExt/DSIExtCellComparatorFactory.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/TemporaryTable/ETCellComparatorChoice.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "SortTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::SortTesting;

namespace
{
    // Reduces a result to -1, 0 or 1, so the tests depend on the sign of Compare and not on its
    // size: -7 gives 0 - 1 = -1.
    std::int32_t Sign(std::int32_t in_value)
    {
        return (in_value > 0) - (in_value < 0);
    }

    // Both values share one type, and its size is the cell length passed to Compare. The type must
    // therefore have the width of the column, which is why callers spell out types such as
    // std::int64_t(-1).
    template <typename T>
    std::int32_t CompareValues(ETCellComparator& io_comparator, T in_left, T in_right)
    {
        return Sign(io_comparator.Compare(&in_left, sizeof(T), &in_right, sizeof(T)));
    }

    /// The comparator the engine picks for a column of this description.
    std::unique_ptr<ETCellComparator> ComparatorFor(const ColumnSpec& in_spec, ETCharComparatorKind in_kind = ETCharComparatorKind::SORT)
    {
        // The columns end with this function, so the returned comparator outlives the metadata it
        // was chosen from. The null argument below means that no data engine provider is
        // consulted.
        auto columns = MakeColumns({in_spec});
        return ETCreateCellComparator(*columns->GetColumn(0)->GetMetadata(), DSI::DSIDefaultCollation::Get(), nullptr, in_kind);
    }

    constexpr double INF = std::numeric_limits<double>::infinity();
    const double NaN = std::numeric_limits<double>::quiet_NaN();

    // NaN equals itself and sorts above infinity, and both zeros are equal. The built-in < is
    // false both ways for NaN, which would make it tie with every number and break the consistent
    // order that a sort needs.
    TEST(ETCellComparatorTest, FloatingOrderIsTotal)
    {
        struct Case
        {
            double left;
            double right;
            std::int32_t expected;
        };
        const Case cases[] = {
            {NaN, NaN, 0},     {NaN, INF, 1},  {INF, NaN, -1}, {-INF, NaN, -1}, {-0.0, 0.0, 0}, {0.0, -0.0, 0},
            {-INF, -1e308, -1}, {1.5, 1.25, 1}, {-2.0, 3.0, -1}, {INF, INF, 0},
        };
        // The sort's comparator and the index comparator share the floating order.
        for (const ETCharComparatorKind kind : {ETCharComparatorKind::SORT, ETCharComparatorKind::INDEX})
        {
            for (const std::int16_t type : {SQL_DOUBLE, SQL_FLOAT})
            {
                // SQL_FLOAT is a double like SQL_DOUBLE, so the same eight-byte cases serve both.
                // SQL_REAL is a four-byte float and gets its own checks below.
                auto comparator = ComparatorFor({type}, kind);
                for (const Case& c : cases)
                {
                    EXPECT_EQ(c.expected, CompareValues(*comparator, c.left, c.right)) << c.left << " vs " << c.right;
                }
            }
            auto real = ComparatorFor({SQL_REAL}, kind);
            EXPECT_EQ(1, CompareValues(*real, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()));
            EXPECT_EQ(0, CompareValues(*real, -0.0f, 0.0f));
        }
        // The template used directly, without the factory, has to place NaN above numbers in the
        // same way.
        ETCellComparatorT<double> plain;
        EXPECT_EQ(1, CompareValues(plain, NaN, 1.0));
    }

    TEST(ETCellComparatorTest, IntegersFollowTheUnsignedFlag)
    {
        auto signedInt = ComparatorFor({SQL_INTEGER});
        auto unsignedInt = ComparatorFor({SQL_INTEGER, 0, true});
        // The same bits are compared twice: 0xFFFFFFFF is -1 for the signed column and sorts below
        // 0, but 4294967295 for the unsigned one and sorts above it.
        EXPECT_EQ(-1, CompareValues(*signedInt, std::uint32_t(0xFFFFFFFF), std::uint32_t(0)));
        EXPECT_EQ(1, CompareValues(*unsignedInt, std::uint32_t(0xFFFFFFFF), std::uint32_t(0)));

        struct Case
        {
            ColumnSpec spec;
            std::uint8_t left;
            std::uint8_t right;
            std::int32_t expected;
        };
        // The byte 0xFF is 255 when unsigned and -1 when signed, so its order against 1 flips with
        // the flag.
        const Case bytes[] = {
            {{SQL_BIT}, 1, 0, 1},
            {{SQL_TINYINT, 0, true}, 0xFF, 0x01, 1},
            {{SQL_TINYINT}, 0xFF, 0x01, -1},
        };
        for (const Case& c : bytes)
        {
            EXPECT_EQ(c.expected, CompareValues(*ComparatorFor(c.spec), c.left, c.right)) << c.spec.sqlType;
        }
        EXPECT_EQ(-1, CompareValues(*ComparatorFor({SQL_BIGINT}), std::int64_t(-1), std::int64_t(0)));
        // The cell is only a bit pattern: -1 read as an unsigned BIGINT is the largest value,
        // hence above 0.
        EXPECT_EQ(1, CompareValues(*ComparatorFor({SQL_BIGINT, 0, true}), std::int64_t(-1), std::int64_t(0)));
        EXPECT_EQ(-1, CompareValues(*ComparatorFor({SQL_SMALLINT}), std::int16_t(-5), std::int16_t(4)));
    }

    TEST(ETCellComparatorTest, BinaryComparesUnsignedBytesAndPrefixesFirst)
    {
        struct Case
        {
            std::string left;
            std::string right;
            std::int32_t expected;
        };
        // The pair 0x80 and 0x7f detects a comparison through signed char, which would see -128
        // and 127 and reverse them. When one value is a prefix of the other, the shorter comes
        // first.
        const Case cases[] = {
            {"ab", "abc", -1}, {"abc", "ab", 1}, {"", "a", -1}, {"", "", 0},
            {"\x80", "\x7f", 1}, {"abd", "abc", 1}, {"abc", "abc", 0},
        };
        auto comparator = ComparatorFor({SQL_VARBINARY, 10});
        // Compare throws on a null address even for a length of 0, as RefusesWhatItCannotOrder
        // checks, so empty values are passed with a real address.
        static const char empty = 0;
        for (const Case& c : cases)
        {
            const char* left = c.left.empty() ? &empty : c.left.data();
            const char* right = c.right.empty() ? &empty : c.right.data();
            EXPECT_EQ(c.expected, Sign(comparator->Compare(left, c.left.size(), right, c.right.size()))) << c.left << " vs " << c.right;
        }
    }

    TEST(ETCellComparatorTest, WideTextOrdersByCodePoint)
    {
        // U+1F600 is stored as D83D DE00, and D83D is below FFFD, so comparing code units would
        // give the wrong order. The pair U+0061 and U+0101 does the same for a comparison of
        // little-endian bytes, where 61 is above 01.
        auto comparator = ComparatorFor({SQL_WVARCHAR, 20});
        const std::u16string bmpHigh = u"\uFFFD";
        const std::u16string astral = u"\U0001F600"; // surrogates sort below U+FFFD as code units
        const std::u16string a = u"a";
        const std::u16string aMacron = u"\u0101";
        // Compare takes lengths in bytes, hence two per UTF-16 code unit.
        auto compare = [&](const std::u16string& in_left, const std::u16string& in_right)
        { return Sign(comparator->Compare(in_left.data(), in_left.size() * 2, in_right.data(), in_right.size() * 2)); };
        EXPECT_EQ(1, compare(astral, bmpHigh));
        EXPECT_EQ(-1, compare(a, aMacron));
        EXPECT_EQ(0, compare(a, a));
    }

    TEST(ETCellComparatorTest, RefusesWhatItCannotOrder)
    {
        EXPECT_THROW(ETCharCellComparator(nullptr), Support::InvalidArgumentException);
        ETBinaryCellComparator binary;
        const std::uint8_t byte = 1;
        EXPECT_THROW(binary.Compare(nullptr, 0, &byte, 1), std::runtime_error);
        EXPECT_THROW(binary.Compare(&byte, 1, nullptr, 0), std::runtime_error);
        // A try block instead of EXPECT_THROW, because the diagnostic state inside the exception
        // is checked too. FAIL is reached only when nothing was thrown.
        try
        {
            auto columns = MakeColumns({{SQL_INTEGER}});
            Support::SqlTypeMetadata* metadata = columns->GetColumn(0)->GetMetadata();
            // The column is created with a valid type and changed afterwards, so the refusal comes
            // from choosing the comparator and not from building the column.
            metadata->SetSqlType(std::int16_t(1234));
            ETCreateCellComparator(*metadata, DSI::DSIDefaultCollation::Get(), nullptr, ETCharComparatorKind::SORT);
            FAIL() << "a type without an order was accepted";
        }
        catch (const SESqlErrorException& e)
        {
            EXPECT_EQ(Support::DIAG_INVALID_SQL_DATA_TYPE, e.GetDiagState());
        }
    }

    /// A data engine that orders BIGINT cells in reverse.
    class ReverseFactory : public DSIExtCellComparatorFactory
    {
    public:
        // Returning null declines a type, and the engine then uses its own comparator. Here
        // everything except BIGINT is declined.
        std::unique_ptr<ETCellComparator> CreateCustomCellComparator(const Support::SqlTypeMetadata& in_metadata) override
        {
            class Reverse : public ETCellComparator
            {
            public:
                std::int32_t Compare(const void* in_left, std::uint32_t, const void* in_right, std::uint32_t) override
                {
                    // The order is reversed by negating the standard result. The lengths are
                    // ignored because a BIGINT cell has eight bytes.
                    return -ETCellComparatorT<std::int64_t>().Compare(in_left, 8, in_right, 8);
                }
            };
            return (SQL_BIGINT == in_metadata.GetSqlType()) ? std::make_unique<Reverse>() : nullptr;
        }
    };

    class ReverseProvider : public DSIExtCustomBehaviorProvider
    {
    public:
        ReverseProvider()
        {
            // Installs the factory in the member inherited from the base provider, which is where
            // the test expects the engine to pick it up.
            m_cellComparatorFactory = std::make_unique<ReverseFactory>();
        }
    };

    TEST(ETCellComparatorTest, DataEngineComparatorComesFirst)
    {
        ReverseProvider provider;
        auto columns = MakeColumns({{SQL_BIGINT}, {SQL_INTEGER}});
        auto bigint = ETCreateCellComparator(*columns->GetColumn(0)->GetMetadata(), DSI::DSIDefaultCollation::Get(), &provider,
                                             ETCharComparatorKind::SORT);
        auto integer = ETCreateCellComparator(*columns->GetColumn(1)->GetMetadata(), DSI::DSIDefaultCollation::Get(), &provider,
                                              ETCharComparatorKind::SORT);
        // 1 against 2 gives 1 for the reversed BIGINT. The INTEGER column, declined by the
        // factory, keeps the normal -1 although the same provider is passed.
        EXPECT_EQ(1, CompareValues(*bigint, std::int64_t(1), std::int64_t(2)));
        EXPECT_EQ(-1, CompareValues(*integer, std::int32_t(1), std::int32_t(2)));
    }

    /// Two value rows of one INTEGER key column.
    class RowComparatorTest : public ::testing::Test
    {
    protected:
        // Gives each row its own holder per column. m_holders owns them and m_rows keeps bare
        // pointers, which stay valid when the vector grows because only the smart pointers move.
        RowComparatorTest() : m_columns(MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 10}}))
        {
            for (int row = 0; row < 2; ++row)
            {
                for (std::uint16_t column = 0; column < 2; ++column)
                {
                    m_holders.push_back(DSI::RowBlockTesting::MakeHolder(*m_columns, column));
                    m_rows[row].push_back(m_holders.back().get());
                }
            }
        }

        // Changes one row in place. Without a key only the null flag is set and the old buffer
        // bytes remain; the VARCHAR is NULL in both rows, as it is not a key in these tests.
        void Set(int in_row, std::optional<std::int32_t> in_key)
        {
            Support::SqlData* holder = m_rows[in_row][0];
            holder->SetNull(!in_key);
            if (in_key)
            {
                std::memcpy(holder->GetBuffer(), &*in_key, sizeof(std::int32_t));
            }
            m_rows[in_row][1]->SetNull(true);
        }

        // Declared before the holders, which are made from these columns, so it is destroyed after
        // them.
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::vector<std::unique_ptr<Support::SqlData>> m_holders;
        std::vector<Support::SqlData*> m_rows[2];
    };

    // HIGH and LOW treat NULL as the largest or smallest value, so its place changes with the
    // direction. START and END fix its place whatever the direction is.
    TEST_F(RowComparatorTest, NullCollationsPlaceNulls)
    {
        struct Case
        {
            std::uint32_t nullCollation;
            bool ascending;
            bool nullFirst;
        };
        const Case cases[] = {
            {SQL_NC_HIGH, true, false}, {SQL_NC_HIGH, false, true}, {SQL_NC_LOW, true, true},  {SQL_NC_LOW, false, false},
            {SQL_NC_START, true, true}, {SQL_NC_START, false, true}, {SQL_NC_END, true, false}, {SQL_NC_END, false, false},
        };
        for (const Case& c : cases)
        {
            ETKeySet keys(KeyInfos(*m_columns, {{0, c.ascending}}), nullptr, c.nullCollation);
            ETRowComparator comparator(&keys);
            // The comparator keeps looking at these two rows, so later calls of Set take effect
            // without binding again. A true result of comparator(0, 1) means that row 0 sorts
            // first.
            comparator.SetRowData(&m_rows[0], &m_rows[1]);
            Set(0, std::nullopt);
            Set(1, 7);
            EXPECT_EQ(c.nullFirst, comparator(0, 1)) << c.nullCollation << " " << c.ascending;
            Set(0, 7);
            Set(1, std::nullopt);
            EXPECT_EQ(!c.nullFirst, comparator(0, 1)) << c.nullCollation << " " << c.ascending;
            // Now both keys are NULL. Neither row may come first and they count as equal,
            // otherwise the order would contradict itself.
            Set(0, std::nullopt);
            EXPECT_FALSE(comparator(0, 1));
            EXPECT_TRUE(comparator.AreEqual(0, 1));
        }
        // The ODBC constants are 0, 1, 2 and 4, so 3 is no null collation. An empty key list and a
        // key without metadata are refused as well.
        EXPECT_THROW(ETKeySet(KeyInfos(*m_columns, {{0, true}}), nullptr, 3), Support::InvalidArgumentException);
        EXPECT_THROW(ETKeySet({}, nullptr, SQL_NC_LOW), Support::InvalidArgumentException);
        std::vector<ETColumnKeyInfo> untyped = KeyInfos(*m_columns, {{0, true}});
        untyped[0].m_metadata = nullptr;
        EXPECT_THROW(ETKeySet(untyped, nullptr, SQL_NC_LOW), Support::InvalidArgumentException);
    }

    TEST_F(RowComparatorTest, DirectionInvertsTheOrderAndEqualRowsTie)
    {
        ETKeySet descending(KeyInfos(*m_columns, {{0, false}}), nullptr, SQL_NC_LOW);
        ETRowComparator comparator(&descending);
        comparator.SetRowData(&m_rows[0], &m_rows[1]);
        // In descending order 9 comes before 2, so row 0 is first. Once both keys are 9, the
        // inverted order must still report a tie and not turn "not less" into "less".
        Set(0, 9);
        Set(1, 2);
        EXPECT_TRUE(comparator(0, 1));
        EXPECT_FALSE(comparator.AreEqual(0, 1));
        Set(1, 9);
        EXPECT_FALSE(comparator(0, 1));
        EXPECT_TRUE(comparator.AreEqual(0, 1));
        EXPECT_THROW(comparator(1, 0), std::runtime_error); // value mode reads rows 0 and 1 in that order
    }

    TEST_F(RowComparatorTest, SingleKeyConstructorPutsNullsFirst)
    {
        ETCellComparatorT<std::int32_t> cells;
        // This constructor takes a ready cell comparator and a column but no null collation. NULL
        // before -100 shows its fixed choice. The comparator is passed by address and therefore
        // declared first.
        ETKeySet keys(&cells, 0);
        ETRowComparator comparator(&keys);
        comparator.SetRowData(&m_rows[0], &m_rows[1]);
        Set(0, std::nullopt);
        Set(1, -100);
        EXPECT_TRUE(comparator(0, 1));
    }

    /// A stored row read through a side's own serialized layout: per operand column the
    /// stored column that holds it (-1 when the side does not store it).
    class LayoutRowView : public IRowView
    {
    public:
        // Owns neither the layout nor the mapping nor the row, so all of them must outlive the
        // view.
        LayoutRowView(const DSI::RowProperties* in_layout, const std::vector<std::int32_t>* in_dataNeeded) :
            m_layout(in_layout),
            m_dataNeeded(in_dataNeeded)
        {
        }

        // Has to be called before any cell is read, since the row pointer starts as null. Moving
        // to another row is just another call.
        void SetRow(const std::uint8_t* in_row)
        {
            m_row = in_row;
        }

        // There is no column object behind a serialized row, so cells can be reached through their
        // spans only.
        DSI::IColumn* GetColumn(std::uint16_t /*in_column*/) const override
        {
            return nullptr;
        }

        using IRowView::GetColumnSpan;

        const void* GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length) override
        {
            // Translates the operand column into the stored one. With the mapping {0, -1, 1},
            // operand column 2 is read from stored column 1, while operand column 1 is refused
            // below. A column beyond the mapping makes at() throw.
            const std::int32_t stored = m_dataNeeded->at(in_column);
            if (stored < 0)
            {
                throw std::runtime_error("column not stored");
            }
            return m_layout->RetrieveData(static_cast<std::uint16_t>(stored), m_row, out_length);
        }

        // The info column and the hash flag play no part in comparing cells, so these overrides
        // return constants or do nothing.
        std::uint64_t ReadInfoColumn() override
        {
            return 0;
        }

        void SetInfoColumnValue(std::uint64_t /*in_value*/) override
        {
        }

        void UpdateInfoColumn(const void* /*in_data*/, std::int32_t /*in_length*/) override
        {
        }

        void SetHashFromRow(bool /*in_fromRow*/) override
        {
        }

        bool IsHashFromRow() const override
        {
            return false;
        }

    private:
        const DSI::RowProperties* m_layout;
        const std::vector<std::int32_t>* m_dataNeeded;
        const std::uint8_t* m_row = nullptr;
    };

    /// Two hash-join sides that store their join columns in different places: the left keeps
    /// (INTEGER, VARCHAR) as operand columns 0 and 1; the right keeps operand column 0 (VARCHAR)
    /// and operand column 2 (INTEGER), and does not store operand column 1.
    TEST(HashRowViewTest, AreEqualReadsEachSideThroughItsOwnLayout)
    {
        auto leftColumns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 10}});
        auto rightColumns = MakeColumns({{SQL_VARCHAR, 10}, {SQL_INTEGER}});
        const DSI::RowProperties leftLayout(leftColumns.get(), nullptr, 0, false);
        const DSI::RowProperties rightLayout(rightColumns.get(), nullptr, 0, false);
        const std::vector<std::int32_t> leftNeeded{0, 1};
        // Indexed by operand column: column 0 is stored first, column 1 is not stored, and column
        // 2 is stored second.
        const std::vector<std::int32_t> rightNeeded{0, -1, 1};
        LayoutRowView leftSource(&leftLayout, &leftNeeded);
        LayoutRowView rightSource(&rightLayout, &rightNeeded);
        const std::vector<std::uint16_t> leftHash{0, 1};
        // Pairs up with leftHash by position. Pair 0 is the INTEGER, left column 0 and right
        // column 2; pair 1 is the VARCHAR, left column 1 and right column 0.
        const std::vector<std::uint16_t> rightHash{2, 0};
        HashRowView left(&leftSource, &leftHash);
        HashRowView right(&rightSource, &rightHash);
        EXPECT_EQ((std::vector<std::uint16_t>{0, 1}), left.GetHashColumns());
        const std::vector<std::uint16_t> none;
        EXPECT_TRUE(HashRowView(&leftSource, &none).GetHashColumns().empty());

        // The keys are described by the left columns alone. Their numbers 0 and 1 are positions in
        // the hash column lists, so they also fit the right side, where the operand columns
        // differ.
        ETKeySet keys(KeyInfos(*leftColumns, {{0, true}, {1, true}}), nullptr, SQL_NC_LOW);
        const ETRowComparator comparator(&keys);

        struct Side
        {
            std::optional<std::int32_t> number;
            std::optional<std::string> text;
        };
        struct Case
        {
            Side left;
            Side right;
            bool nullEqualsNull;
            bool equal;
        };
        // The flag matters only when both cells are NULL. A NULL against a value is unequal either
        // way, and one unequal pair is enough to make the rows unequal.
        const Case cases[] = {
            {{1, "ab"}, {1, "ab"}, false, true},
            {{1, "ab"}, {2, "ab"}, false, false},
            {{1, "ab"}, {1, "abc"}, false, false},
            {{1, "ab"}, {1, "ab "}, false, false}, // trailing blanks count, as on the server
            {{std::nullopt, "ab"}, {std::nullopt, "ab"}, false, false},
            {{std::nullopt, "ab"}, {std::nullopt, "ab"}, true, true},
            {{1, std::nullopt}, {1, std::nullopt}, true, true},
            {{1, std::nullopt}, {1, "ab"}, true, false},
            {{1, "ab"}, {std::nullopt, "ab"}, true, false},
        };
        std::vector<std::uint8_t> leftRow(leftLayout.GetMaxRowSize());
        std::vector<std::uint8_t> rightRow(rightLayout.GetMaxRowSize());
        const auto write = [](const DSI::RowProperties& in_layout, std::uint16_t in_numberColumn, std::uint16_t in_textColumn, const Side& in_side, std::vector<std::uint8_t>& io_row)
        {
            // The buffers are reused for all cases, so they are cleared first and no bytes of a
            // longer earlier text stay behind.
            std::fill(io_row.begin(), io_row.end(), std::uint8_t(0));
            const std::int32_t number = in_side.number.value_or(0);
            // A null address stores NULL, so the value 0 that stands in for a missing number is
            // never written.
            in_layout.WriteData(in_numberColumn, in_side.number ? &number : nullptr, sizeof(number), io_row.data());
            in_layout.WriteData(in_textColumn, in_side.text ? in_side.text->data() : nullptr,
                                in_side.text ? static_cast<std::uint32_t>(in_side.text->size()) : 0, io_row.data());
        };
        for (const Case& c : cases)
        {
            // The numbers are stored positions: the left layout has the number first and the text
            // second, the right one the other way round.
            write(leftLayout, 0, 1, c.left, leftRow);
            write(rightLayout, 1, 0, c.right, rightRow);
            leftSource.SetRow(leftRow.data());
            rightSource.SetRow(rightRow.data());
            EXPECT_EQ(c.equal, comparator.AreEqual(left, right, c.nullEqualsNull))
                << c.left.number.value_or(-1) << " " << c.left.text.value_or("NULL") << " / " << c.right.number.value_or(-1) << " "
                << c.right.text.value_or("NULL") << " " << c.nullEqualsNull;
            // Equality must not depend on which side is given first, even though the keys were
            // described from the left columns.
            EXPECT_EQ(c.equal, comparator.AreEqual(right, left, c.nullEqualsNull));
        }

        // A join column the side does not store cannot be read.
        const std::vector<std::uint16_t> unstored{1};
        // Position 0 leads to operand column 1, whose mapping is -1, so the exception of the
        // source view has to come through HashRowView.
        HashRowView bad(&rightSource, &unstored);
        EXPECT_THROW(bad.GetColumnSpan(0), std::runtime_error);
    }
}
