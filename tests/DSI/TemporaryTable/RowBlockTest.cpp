/*
 * Checks row blocks and their layout properties in both storage forms. Uncompressed rows lie at
 * fixed places, can be read while the block is still being written, and can be reordered;
 * compressed rows go through a codec and are read from another block after Serialize, an image
 * copy, SetRowRange and PrepareRead. Writing runs from PrepareWrite through AppendRow to
 * WriteData, and a cell left unwritten reads as NULL. Two tests fill memory with old rows first,
 * because blocks reuse memory, and old bytes must show neither in rows nor in swap images.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowBlockMemory.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "RowBlockTestSupport.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/Slick/Slick.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"

using namespace Kelvo;
using namespace Kelvo::DSI;
using namespace Kelvo::DSI::RowBlockTesting;
using Kelvo::DSI::TestSupport::ErrorKeyOf;

namespace
{
    /// The parameters of the DSIException a body throws (empty when none is thrown).
    std::vector<std::string> ThrownParameters(const std::function<void()>& in_body, std::string& out_key)
    {
        try
        {
            in_body();
        }
        catch (const DSIException& e)
        {
            out_key = e.GetMessageKeyOrText().GetAsUTF8();
            std::vector<std::string> parameters;
            for (const auto& parameter : e.GetMessageParameters())
            {
                parameters.push_back(parameter.GetAsUTF8());
            }
            return parameters;
        }
        // Reached when nothing was thrown; the key is cleared so that a value left from an earlier
        // call cannot pass for a new one.
        out_key.clear();
        return {};
    }

    /// Moves a serialized compressed block into a fresh block, as a swap device would.
    void CopyImage(RowBlock& io_source, RowBlock& io_target)
    {
        // The length goes both ways: -1 asks for the block's image and comes back as its size,
        // while a positive length asks a fresh block for that much room.
        std::int64_t length = -1;
        const std::uint8_t* image = io_source.GetBuffer(length);
        ASSERT_GT(length, 0);
        std::int64_t room = length;
        std::uint8_t* target = io_target.GetBuffer(room);
        // A failed ASSERT leaves this helper alone; the calling test goes on with an unfilled
        // target.
        ASSERT_EQ(length, room);
        std::memcpy(target, image, static_cast<std::size_t>(length));
    }
}

TEST(RowPropertiesTest, CellWidthsFollowTheTypes)
{
    struct Case
    {
        const char* name;
        ColumnSpec column;
        bool compressed;
        // In these cases an uncompressed width is the capacity plus 4 bytes, or plus 8 for
        // variable-length data, and the row is rounded up to a multiple of 4: VARCHAR(10) gives 10
        // + 8 = 18, then 20. Compressed, the width, row size and capacity are the same number.
        std::uint32_t width;
        std::uint64_t rowSize;
        std::uint32_t capacity;
    };
    const Case cases[] = {
        {"fixed 6 bytes", {SQL_TYPE_DATE}, false, 6 + 4, 12, 6},
        {"variable 10", {SQL_VARCHAR, 10}, false, 10 + 8, 20, 10},
        {"variable 10 compressed", {SQL_VARCHAR, 10}, true, 10, 10, 10},
        {"binary 10", {SQL_BINARY, 10}, false, 18, 20, 10},
        {"long data", {SQL_LONGVARCHAR, 100000}, true, 4000, 4000, 4000},
        {"interval day to second", {SQL_INTERVAL_DAY_TO_SECOND}, true, sizeof(Support::TDWDaySecondInterval), 24, 24},
        {"interval hour to second", {SQL_INTERVAL_HOUR_TO_SECOND}, true, sizeof(Support::TDWHourSecondInterval), 20, 20},
        {"interval day to minute", {SQL_INTERVAL_DAY_TO_MINUTE}, true, sizeof(Support::TDWDayMinuteInterval), 16, 16},
        {"interval day to hour", {SQL_INTERVAL_DAY_TO_HOUR}, true, sizeof(Support::TDWDayHourInterval), 12, 12},
        {"decimal", {SQL_DECIMAL}, true, sizeof(Support::TDWExactNumericType), 68, 68},
        {"time", {SQL_TYPE_TIME}, true, sizeof(Support::TDWTime), 12, 12},
        {"guid", {SQL_GUID}, false, sizeof(Support::TDWGuid) + 4, 24, 20},
        {"bigint", {SQL_BIGINT}, false, 12, 12, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto columns = MakeColumns({c.column});
        // The 100000 bytes declared for the long column come down to the 4000 passed here.
        const RowBlockProperties properties(columns.get(), nullptr, 4000, 4096, c.compressed);
        EXPECT_EQ(c.width, properties.GetColumnProperties()[0].m_width);
        EXPECT_EQ(c.rowSize, properties.GetMaxRowSize());
        EXPECT_EQ(c.capacity, properties.GetCapacity(0));
    }
    // Pins two structure sizes that the table above writes as plain numbers in its row sizes and
    // capacities.
    EXPECT_EQ(24u, sizeof(Support::TDWDaySecondInterval));
    EXPECT_EQ(68u, sizeof(Support::TDWExactNumericType));

    // The codec's column types by SQL type and sign.
    struct Slick
    {
        ColumnSpec column;
        std::int32_t type;
    };
    // The third member marks a column unsigned. SQL_FLOAT is double precision in ODBC and so maps
    // to COLTYPE_DBL, while SQL_REAL maps to COLTYPE_FLT; text and decimals have no numeric codec
    // type and go to COLTYPE_ETC.
    const Slick types[] = {{{SQL_TINYINT}, COLTYPE_I08}, {{SQL_TINYINT, 0, true}, COLTYPE_U08}, {{SQL_SMALLINT}, COLTYPE_I16},
                           {{SQL_INTEGER, 0, true}, COLTYPE_U32}, {{SQL_BIGINT}, COLTYPE_I64}, {{SQL_BIT}, COLTYPE_U08},
                           {{SQL_DOUBLE}, COLTYPE_DBL}, {{SQL_FLOAT}, COLTYPE_DBL}, {{SQL_REAL}, COLTYPE_FLT},
                           {{SQL_VARCHAR, 5}, COLTYPE_ETC}, {{SQL_DECIMAL}, COLTYPE_ETC}};
    for (const Slick& s : types)
    {
        const auto columns = MakeColumns({s.column});
        EXPECT_EQ(s.type, RowProperties::GetSlickType(columns->GetColumn(0))) << s.column.sqlType;
    }
}

TEST(RowPropertiesTest, BlockBudget)
{
    // A row larger than the hint: one row a block, the block the row's size.
    const auto wide = MakeColumns({{SQL_VARCHAR, 5000}});
    // The row needs 5000 + 8 = 5008 bytes, more than the hint of 4096, so the hint gives way and
    // the block grows to hold one row.
    const RowBlockProperties one(wide.get(), nullptr, 0, 4096, false);
    EXPECT_EQ(1u, one.GetRowsPerBlock());
    EXPECT_EQ(5008u, one.GetMaxBlockSize());
    EXPECT_EQ(5008u + 120, one.GetBlockAllocationSize());
    const auto narrow = MakeColumns({{SQL_INTEGER}});
    // An INTEGER row takes 4 + 4 = 8 bytes, and 4000 / 8 = 500.
    const RowBlockProperties many(narrow.get(), nullptr, 0, 4000, false);
    EXPECT_EQ(500u, many.GetRowsPerBlock());
    EXPECT_EQ(4000u, many.GetMaxBlockSize());
}

TEST(RowBlockTest, OverflowingCellsAreRefusedWithTheirColumn)
{
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        // The quote inside the name shows that inner quotes are doubled in the message: na"me is
        // reported as "na""me".
        const auto columns = MakeColumns({{SQL_VARCHAR, 10, false, "na\"me"}});
        const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, compressed);
        RowBlock block(&properties);
        block.PrepareWrite();
        ASSERT_TRUE(block.AppendRow());
        std::string key;
        const std::vector<std::string> parameters = ThrownParameters([&] { block.WriteData(0, "01234567890", 11); }, key);
        EXPECT_EQ("TempTableCellOverflow", key);
        // The parameters are the quoted column, its capacity in bytes and the length offered.
        EXPECT_EQ(std::vector<std::string>({"\"cat\".\"sch\".\"t\"\"1\".\"na\"\"me\"", "10", "11"}), parameters);
        // The refused write used up nothing: the same cell still takes a value of exactly 10
        // bytes, even in a compressed block, where a cell accepts one value.
        block.WriteData(0, "0123456789", 10);
        EXPECT_EQ("SwapInvalidColumnNum", ErrorKeyOf([&] { block.WriteData(1, "x", 1); }));
    }
}

TEST(RowBlockTest, AnOverflowingCellNamesItsColumnByTheNamesItHasOrItsPlace)
{
    // A computed column has no catalog, schema or table, and may have no name either.
    struct Case
    {
        // Null and empty parts count alike as absent and are left out with their dots; when all
        // four are absent, the column's place stands in.
        std::vector<const char16_t*> parts; // catalog, schema, table, column
        std::string named;
    };
    const Case cases[] = {
        {{u"SPARK", u"default", u"sl", u"s"}, "\"SPARK\".\"default\".\"sl\".\"s\""},
        {{u"", u"", u"", u"EXPR_1"}, "\"EXPR_1\""},
        {{nullptr, nullptr, nullptr, u"k"}, "\"k\""},
        {{u"", u"", u"", u""}, "2"},
        {{nullptr, nullptr, nullptr, nullptr}, "2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        // Puts the column under test at index 1, which the message counts from one, hence the
        // expected "2".
        auto columns = MakeColumns({{SQL_INTEGER}});
        auto metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR);
        metadata->SetLength(3);
        auto description = std::make_unique<DSIColumnMetadata>();
        // In the order of Case::parts, since the loop pairs the two by index.
        Support::kelvo_wstring* const fields[] = {&description->m_catalogName, &description->m_schemaName, &description->m_tableName,
                                                  &description->m_name};
        for (std::size_t i = 0; i < 4; ++i)
        {
            *fields[i] = (nullptr == c.parts[i]) ? Support::kelvo_wstring() : Support::kelvo_wstring(c.parts[i]);
        }
        columns->AddColumn(std::make_unique<DSIResultSetColumn>(std::move(metadata), std::move(description)));
        const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, false);
        RowBlock block(&properties);
        block.PrepareWrite();
        ASSERT_TRUE(block.AppendRow());
        std::string key;
        const std::vector<std::string> parameters = ThrownParameters([&] { block.WriteData(1, "abcd", 4); }, key);
        EXPECT_EQ("TempTableCellOverflow", key);
        EXPECT_EQ(std::vector<std::string>({c.named, "3", "4"}), parameters);
    }
}

TEST(RowBlockTest, UncompressedRowsReadBackAndTheReadCacheSurvivesAppends)
{
    const auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 10}});
    const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, false);
    RowBlock block(&properties);
    block.PrepareWrite();
    // The first row gets the absolute number 100. RetrieveData takes such absolute numbers, while
    // CellText and CellValue take the index within the block, so row 100 is index 0 for them.
    block.SetRowRange(100, 0);
    const std::int32_t first = 7;
    ASSERT_TRUE(block.AppendRow());
    block.WriteData(0, &first, 4);
    block.WriteData(1, "abc", 3);
    // Read row 0, append row 1 and write it, read row 0 again: still row 0.
    EXPECT_EQ("abc", CellText(block, 1, 0));
    ASSERT_TRUE(block.AppendRow());
    const std::int32_t second = -9;
    block.WriteData(0, &second, 4);
    block.WriteData(1, nullptr, 0);
    EXPECT_EQ("abc", CellText(block, 1, 0));
    EXPECT_EQ(7, CellValue<std::int32_t>(block, 0, 0));
    EXPECT_EQ("<NULL>", CellText(block, 1, 1));
    EXPECT_EQ(-9, CellValue<std::int32_t>(block, 0, 1));

    // Into value holders: whole, in pieces, past the end, NULL.
    auto text = MakeHolder(*columns, 1);
    // Offset and maximum length come last, with -1 for no limit; the result tells whether more of
    // the value remains. For "abc", 2 bytes from offset 0 give "ab" and true, and 2 from offset 2
    // give "c" and false.
    EXPECT_FALSE(block.RetrieveData(100, 1, text.get(), 0, -1));
    EXPECT_EQ("abc", std::string(static_cast<const char*>(text->GetBuffer()), text->GetLength()));
    EXPECT_TRUE(block.RetrieveData(100, 1, text.get(), 0, 2));
    EXPECT_EQ("ab", std::string(static_cast<const char*>(text->GetBuffer()), text->GetLength()));
    EXPECT_FALSE(block.RetrieveData(100, 1, text.get(), 2, 2));
    EXPECT_EQ("c", std::string(static_cast<const char*>(text->GetBuffer()), text->GetLength()));
    // Offset 3 is exactly the end of the value: an empty piece, not NULL. Offset 4 lies past the
    // end and throws.
    EXPECT_FALSE(block.RetrieveData(100, 1, text.get(), 3, 5));
    EXPECT_EQ(0u, text->GetLength());
    EXPECT_FALSE(text->IsNull());
    EXPECT_THROW(block.RetrieveData(100, 1, text.get(), 4, 5), Support::InvalidArgumentException);
    EXPECT_FALSE(block.RetrieveData(101, 1, text.get(), 0, -1));
    EXPECT_TRUE(text->IsNull());
    auto number = MakeHolder(*columns, 0);
    EXPECT_FALSE(block.RetrieveData(101, 0, number.get(), 0, -1));
    EXPECT_EQ(-9, *static_cast<const std::int32_t*>(number->GetBuffer()));
    // The block holds rows 100 and 101, so the numbers on either side, 102 and 99, are refused.
    EXPECT_THROW(block.RetrieveData(102, 0, number.get(), 0, -1), Support::InvalidArgumentException);
    EXPECT_THROW(block.RetrieveData(99, 0, number.get(), 0, -1), Support::InvalidArgumentException);

    // Another block copies a row whole.
    RowBlock copy(&properties);
    copy.PrepareWrite();
    ASSERT_TRUE(copy.AppendRow());
    // WriteRow fills the current row, so one is appended first; its row argument is the index
    // within the source block.
    copy.WriteRow(block, 0);
    EXPECT_EQ("abc", CellText(copy, 1, 0));
}

TEST(RowBlockTest, UncompressedRowsReadBackFromDiskAreValidated)
{
    const auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 10}});
    const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, false);
    struct Case
    {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    };
    // Row layout: INTEGER cell at 0 (8 bytes), VARCHAR cell at 8 (indicator, length, 10 bytes).
    const Case cases[] = {{"indicator 2", 0, 2}, {"length past the cell", 12, 11}, {"length of 4 more", 12, 14}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowBlock block(&properties);
        std::int64_t length = -1;
        std::uint8_t* data = block.GetBuffer(length);
        ASSERT_EQ(std::int64_t(properties.GetMaxBlockSize()), length);
        // Marks the VARCHAR cell as holding a value, so that its length counts in the two length
        // cases.
        data[8] = 1;
        // The indicator is overwritten as a single byte, the length as 4 bytes; with a capacity of
        // 10, 11 is the smallest length that must be refused.
        std::memcpy(data + c.offset, &c.value, c.offset == 0 ? 1 : 4);
        // For uncompressed rows the check runs in SetRowRange, when the row count is known and
        // before a cell is read.
        EXPECT_EQ("InvalidTemporaryTableData", ErrorKeyOf([&] { block.SetRowRange(0, 1); }));
    }
    RowBlock block(&properties);
    // The row count is checked as well: one more than the block can hold is refused.
    EXPECT_EQ("InvalidTemporaryTableData", ErrorKeyOf([&] { block.SetRowRange(0, properties.GetRowsPerBlock() + 1); }));
}

TEST(RowBlockTest, ReorderRowsPermutesUncompressedRowsOnly)
{
    const auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 10}});
    for (const bool compressed : {false, true})
    {
        const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, compressed);
        RowBlock block(&properties);
        block.PrepareWrite();
        block.SetRowRange(10, 0);
        const std::vector<std::string> texts = {"a", "", "ccc", "dd"};
        for (std::int32_t row = 0; row < 4; ++row)
        {
            ASSERT_TRUE(block.AppendRow());
            // Row 1 gets a NULL number and an empty text, two states that must stay apart after
            // the move.
            block.WriteData(0, (1 == row) ? nullptr : &row, 4);
            block.WriteData(1, texts[row].data(), static_cast<std::uint32_t>(texts[row].size()));
        }
        if (compressed)
        {
            block.Serialize();
            RowBlock read(&properties);
            CopyImage(block, read);
            read.SetRowRange(10, 4);
            read.PrepareRead();
            // The argument lists absolute row numbers in the order wanted. A compressed block
            // answers false and stays as it was, so "ccc" is still at index 2.
            EXPECT_FALSE(read.ReorderRows({12, 10, 13, 11}));
            EXPECT_EQ("ccc", CellText(read, 1, 2));
            continue;
        }
        // Entry i names the row that moves to index i: row 12, with 2 and "ccc", comes first, then
        // row 10 with "a", row 13 with 3, and row 11 with its NULL.
        ASSERT_TRUE(block.ReorderRows({12, 10, 13, 11}));
        EXPECT_EQ(2, CellValue<std::int32_t>(block, 0, 0));
        EXPECT_EQ("ccc", CellText(block, 1, 0));
        EXPECT_EQ("a", CellText(block, 1, 1));
        EXPECT_EQ(3, CellValue<std::int32_t>(block, 0, 2));
        EXPECT_EQ("<NULL>", CellText(block, 0, 3));
        EXPECT_EQ("", CellText(block, 1, 3));
    }
}

namespace
{
    /// Fills every row of an uncompressed block with non-zero cells and empties it again, so
    /// that its memory holds old rows where new ones are written.
    void FillAndReset(RowBlock& io_block, std::int32_t in_number, const std::string& in_text)
    {
        io_block.PrepareWrite();
        io_block.SetRowRange(0, 0);
        while (io_block.AppendRow())
        {
            io_block.WriteData(0, &in_number, 4);
            io_block.WriteData(1, in_text.data(), static_cast<std::uint32_t>(in_text.size()));
        }
        ASSERT_EQ(io_block.GetProperties()->GetRowsPerBlock(), io_block.GetRowCount());
        io_block.Reset();
    }

    /// The cells of the block's rows as text, row by row.
    std::vector<std::string> RowTexts(RowBlock& io_block)
    {
        std::vector<std::string> texts;
        for (std::uint64_t row = 0; row < io_block.GetRowCount(); ++row)
        {
            const std::int32_t number = CellValue<std::int32_t>(io_block, 0, row);
            // CellText decides on NULL, since the number alone cannot show it.
            const std::string first = ("<NULL>" == CellText(io_block, 0, row)) ? "<NULL>" : std::to_string(number);
            texts.push_back(first + "|" + CellText(io_block, 1, row));
        }
        return texts;
    }

    /// The number of non-zero bytes of a block's swap image past its rows.
    std::size_t NonZeroPastTheRows(RowBlock& io_block)
    {
        std::int64_t length = -1;
        const std::uint8_t* image = io_block.GetBuffer(length);
        EXPECT_EQ(std::int64_t(io_block.GetProperties()->GetMaxBlockSize()), length);
        // Rows lie back to back from the start, so the row count times the row size is where the
        // unused part begins; for an empty block that is the whole image.
        const std::size_t held = io_block.GetRowCount() * io_block.GetProperties()->GetMaxRowSize();
        return static_cast<std::size_t>(std::count_if(image + held, image + length, [](std::uint8_t in_byte) { return 0 != in_byte; }));
    }
}

TEST(RowBlockTest, ReusedUncompressedMemoryShowsNeitherInRowsNorInImages)
{
    const auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 10}});
    const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, false);
    RowBlock block(&properties);
    // Each byte of 0x5a5a5a5a and of the text is non-zero, so a leftover is seen; the block read
    // into later is filled with other values, so the two cannot be confused.
    FillAndReset(block, 0x5a5a5a5a, "zzzzzzzzzz");

    // Rows leaving cells unwritten read NULL there, as in a block that was never used.
    struct Row
    {
        // A null pointer here means that the cell is not written at all, unlike WriteData with a
        // null pointer, which writes a NULL.
        const std::int32_t* number;
        const char* text;
    };
    const std::int32_t seven = 7;
    const Row rows[] = {{nullptr, nullptr}, {&seven, nullptr}, {nullptr, "ab"}, {&seven, ""}};
    block.PrepareWrite();
    block.SetRowRange(40, 0);
    for (const Row& r : rows)
    {
        ASSERT_TRUE(block.AppendRow());
        if (nullptr != r.number)
        {
            block.WriteData(0, r.number, 4);
        }
        if (nullptr != r.text)
        {
            block.WriteData(1, r.text, static_cast<std::uint32_t>(std::strlen(r.text)));
        }
    }
    const std::vector<std::string> written = {"<NULL>|<NULL>", "7|<NULL>", "<NULL>|ab", "7|"};
    EXPECT_EQ(written, RowTexts(block));

    // Its swap image holds zeros past the rows, and read into a used block gives the rows.
    EXPECT_EQ(0u, NonZeroPastTheRows(block));
    RowBlock read(&properties);
    FillAndReset(read, -1, "yyyyyyyyyy");
    CopyImage(block, read);
    read.SetRowRange(40, 4);
    read.PrepareRead();
    EXPECT_EQ(written, RowTexts(read));

    // A reorder keeps every row, and the image is still clean past them.
    ASSERT_TRUE(block.ReorderRows({43, 41, 40, 42}));
    // Rows 40 to 43 are in the order written, so 43 brings "7|" to the front and the row with no
    // cells ends up third.
    EXPECT_EQ(std::vector<std::string>({"7|", "7|<NULL>", "<NULL>|<NULL>", "<NULL>|ab"}), RowTexts(block));
    EXPECT_EQ(0u, NonZeroPastTheRows(block));

    // A block that swapped its last rows out holds a clean image too: an empty one is zeros.
    block.Reset();
    EXPECT_EQ(0u, NonZeroPastTheRows(block));
}

TEST(RowBlockTest, AFreedBlocksMemoryServesTheThreadsNextBlockWithItsOldRowsHidden)
{
    const auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 10}});
    const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, false);
    // The keep belongs to the thread and outlasts a test, so the counts below need it emptied
    // first.
    RowBlockMemory::Clear();
    {
        RowBlock old(&properties);
        FillAndReset(old, 0x5a5a5a5a, "zzzzzzzzzz");
        // Reordered, a block hands its former memory to the keep and takes it back next time.
        ASSERT_TRUE(old.AppendRow());
        // With the keep empty, the first reorder needs new memory and gives the old to the keep;
        // the second takes that back and gives up its own, so the count stays 1.
        ASSERT_TRUE(old.ReorderRows({0}));
        EXPECT_EQ(1u, RowBlockMemory::GetKeptCount());
        ASSERT_TRUE(old.ReorderRows({0}));
        EXPECT_EQ(1u, RowBlockMemory::GetKeptCount());
    }
    // The end of the scope destroyed old, whose memory joined the piece already kept, making 2.
    ASSERT_EQ(2u, RowBlockMemory::GetKeptCount());
    EXPECT_EQ(2 * properties.GetMaxBlockSize(), RowBlockMemory::GetKeptBytes());

    // The next block takes kept memory full of old rows; it reads as a block never used.
    RowBlock block(&properties);
    block.PrepareWrite();
    block.SetRowRange(0, 0);
    const std::int32_t seven = 7;
    ASSERT_TRUE(block.AppendRow());
    // Writing took one of the two kept pieces; filling read from the image takes the other.
    EXPECT_EQ(1u, RowBlockMemory::GetKeptCount());
    block.WriteData(0, &seven, 4);
    ASSERT_TRUE(block.AppendRow());
    block.WriteData(1, "ab", 2);
    EXPECT_EQ(std::vector<std::string>({"7|<NULL>", "<NULL>|ab"}), RowTexts(block));
    EXPECT_EQ(0u, NonZeroPastTheRows(block));

    // Rows read back into kept memory are the image's rows, zeros past them.
    RowBlock read(&properties);
    CopyImage(block, read);
    EXPECT_EQ(0u, RowBlockMemory::GetKeptCount());
    read.SetRowRange(0, 2);
    read.PrepareRead();
    EXPECT_EQ(std::vector<std::string>({"7|<NULL>", "<NULL>|ab"}), RowTexts(read));

    // Rows copied into memory full of old rows are the source's rows, byte for byte.
    RowBlock copy(&properties);
    FillAndReset(copy, -1, "yyyyyyyyyy");
    copy.PrepareWrite();
    copy.SetRowRange(0, 0);
    // AppendRowCopy appends and fills a row in one step. Source rows 1 and 0 are taken in that
    // order, so the byte comparisons below are crossed: copied row 0 against original row 1.
    ASSERT_TRUE(copy.AppendRowCopy(read, 1));
    ASSERT_TRUE(copy.AppendRowCopy(read, 0));
    EXPECT_EQ(std::vector<std::string>({"<NULL>|ab", "7|<NULL>"}), RowTexts(copy));
    const std::size_t rowSize = properties.GetMaxRowSize();
    std::int64_t length = -1;
    const std::uint8_t* const copied = copy.GetBuffer(length);
    const std::uint8_t* const original = read.GetBuffer(length);
    EXPECT_EQ(0, std::memcmp(copied, original + rowSize, rowSize));
    EXPECT_EQ(0, std::memcmp(copied + rowSize, original, rowSize));
    EXPECT_EQ(0u, NonZeroPastTheRows(copy));
    RowBlockMemory::Clear();
}

TEST(RowBlockTest, CompressedBlocksRoundTripAndUnwrittenCellsAreNull)
{
    const auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 40}, {SQL_DOUBLE}, {SQL_BIGINT, 0, true}, {SQL_DECIMAL}});
    const RowBlockProperties properties(columns.get(), nullptr, 0, 1 << 20, true);
    RowBlock block(&properties);
    block.PrepareWrite();
    block.SetRowRange(50, 0);
    const std::uint32_t rows = 300;
    for (std::uint32_t row = 0; row < rows; ++row)
    {
        ASSERT_TRUE(block.AppendRow());
        // Gives both signs: row 1 has -4963 and row 299 has 6063.
        const std::int32_t number = static_cast<std::int32_t>(row * 37) - 5000;
        const double real = row / 100.0;
        const std::uint64_t big = std::uint64_t(row) << 40;
        const std::string text = "value-" + std::to_string(row % 17);
        // NULLs arise in two ways: a cell skipped, as here for rows divisible by 5, and a null
        // pointer written, as in column 1 for rows divisible by 7.
        if (0 != row % 5)
        {
            block.WriteData(0, &number, 4);
        }
        block.WriteData(1, (row % 7 == 0) ? nullptr : text.data(), static_cast<std::uint32_t>(text.size()));
        // Column 4 is never written, nor are the last row's columns after the second.
        if (row == rows - 1)
        {
            break;
        }
        block.WriteData(2, &real, 8);
        if (row % 3 != 1)
        {
            block.WriteData(3, &big, 8);
        }
    }
    // Row 299 is not divisible by 5, so its cell 0 is already written and a second value is
    // refused.
    EXPECT_THROW(block.WriteData(0, "1234", 4), Support::InvalidOperationException) << "one value a cell";
    // The last row ended after two cells, so it is still incomplete when the block is serialized;
    // the read below finds NULL in the rest.
    block.Serialize();
    EXPECT_TRUE(block.IsSerialized());

    RowBlock read(&properties);
    CopyImage(block, read);
    read.SetRowRange(50, rows);
    read.PrepareRead();
    ASSERT_TRUE(read.IsReadable());
    for (std::uint32_t row = 0; row < rows; ++row)
    {
        SCOPED_TRACE(row);
        const bool last = (row == rows - 1);
        if (0 != row % 5)
        {
            EXPECT_EQ(static_cast<std::int32_t>(row * 37) - 5000, CellValue<std::int32_t>(read, 0, row));
        }
        else
        {
            EXPECT_EQ("<NULL>", CellText(read, 0, row));
        }
        EXPECT_EQ((row % 7 == 0) ? std::string("<NULL>") : "value-" + std::to_string(row % 17), CellText(read, 1, row));
        if (last)
        {
            EXPECT_EQ("<NULL>", CellText(read, 2, row));
        }
        else
        {
            EXPECT_EQ(row / 100.0, CellValue<double>(read, 2, row));
        }
        if (row % 3 == 1 || last)
        {
            EXPECT_EQ("<NULL>", CellText(read, 3, row));
        }
        else
        {
            EXPECT_EQ(std::uint64_t(row) << 40, CellValue<std::uint64_t>(read, 3, row));
        }
        EXPECT_EQ("<NULL>", CellText(read, 4, row));
    }
    auto holder = MakeHolder(*columns, 1);
    // Row 51 is index 1 in a block that starts at 50, and 1 % 17 gives the suffix 1.
    EXPECT_FALSE(read.RetrieveData(51, 1, holder.get(), 0, -1));
    EXPECT_EQ("value-1", std::string(static_cast<const char*>(holder->GetBuffer()), holder->GetLength()));
}

TEST(RowBlockTest, CorruptCompressedImagesAreRefusedAndLeaveNoDecoder)
{
    const auto columns = MakeColumns({{SQL_VARCHAR, 4}, {SQL_INTEGER}});
    const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, true);
    RowBlock block(&properties);
    block.PrepareWrite();
    for (int row = 0; row < 3; ++row)
    {
        ASSERT_TRUE(block.AppendRow());
        block.WriteData(0, "abcd", 4);
        block.WriteData(1, &row, 4);
    }
    block.Serialize();
    std::int64_t length = -1;
    const std::uint8_t* image = block.GetBuffer(length);
    const std::vector<std::uint8_t> good(image, image + length);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> image;
        std::uint32_t rows;
    };
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<std::uint8_t> flipped = good;
    flipped[1] ^= 0x01;
    // A text value of 5 bytes in a column of 4: rows 1, text "abcde", integer 0.
    const std::vector<std::uint8_t> tooLong = {0x01, 0xE0, 0x0A, 0x0B, 0x01, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 0xE3, 0x02, 0x01, 0x00, 0x00};
    // The row count case leaves the image intact and states 2 rows for its 3.
    const Case cases[] = {{"trailing byte", trailing, 3}, {"signature", flipped, 3}, {"row count", good, 2}, {"value longer than the column", tooLong, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowBlock read(&properties);
        std::int64_t room = static_cast<std::int64_t>(c.image.size());
        std::memcpy(read.GetBuffer(room), c.image.data(), c.image.size());
        read.SetRowRange(0, c.rows);
        // A compressed image is checked in PrepareRead, not in SetRowRange as uncompressed rows
        // are; after the refusal the block stays unreadable.
        EXPECT_EQ("InvalidTemporaryTableData", ErrorKeyOf([&] { read.PrepareRead(); }));
        EXPECT_FALSE(read.IsReadable());
    }
    RowBlock empty(&properties);
    // Without an image the call itself is out of order, so the error is InvalidOperationException,
    // not one about the data.
    EXPECT_THROW(empty.PrepareRead(), Support::InvalidOperationException);
}

TEST(RowBlockTest, CompressedQuotaKeepsTheCellTableWithinTheBlock)
{
    // 8 columns of 1 byte: 4096 / 8 rows by size, but 4096 / (8 x 16) by the cell table.
    std::vector<ColumnSpec> specs(8, ColumnSpec{SQL_TINYINT});
    const auto columns = MakeColumns(specs);
    const RowBlockProperties properties(columns.get(), nullptr, 0, 4096, true);
    RowBlock first(&properties);
    first.PrepareWrite();
    // 4096 / (8 x 16) = 32, well under the 512 rows that the data size alone would allow.
    EXPECT_EQ(32u, first.GetWritableRowCount());
    std::uint32_t rows = 0;
    while (first.AppendRow())
    {
        ++rows;
        const std::int8_t value = static_cast<std::int8_t>(rows);
        for (std::uint16_t column = 0; column < 8; ++column)
        {
            first.WriteData(column, &value, 1);
        }
    }
    EXPECT_EQ(32u, rows);
    first.Serialize();
    RowBlock second(&properties);
    // Moves the codec from the finished block to the next: first can no longer be written, and
    // second can, without a PrepareWrite of its own.
    second.TransferSlick(first);
    EXPECT_FALSE(first.IsWritable());
    EXPECT_TRUE(second.IsWritable());
    // The quota may differ from that of the first block, so the test fixes only its bounds.
    EXPECT_GE(second.GetWritableRowCount(), 1u);
    EXPECT_LE(second.GetWritableRowCount(), 32u);
}
