/*
 * Checks the row blocks a join keeps in memory, the bit set that pages to a swap file, and the
 * views and hasher that turn stored rows into hash buckets. A MemBlock is filled cell after cell,
 * a row being complete once its last column is written, and is read back by column and row number.
 * An IndexRowView maps result columns onto a block's cells, a HashRowView picks the key columns
 * out of it, and RowHasher hashes those keys and leaves the hash in the index view. The random
 * generators have fixed seeds, so a failure can be repeated.
 */
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "../../../../../DSI/ConnectionTestSupport.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"
#include "DSI/DSIBinaryHasher.h"
#include "DSI/DSIHasherFactory.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HashRowView.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IndexRowView.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PagedBitSet.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/RowHasher.h"
#include "Support/PlatformAbstraction/SwapFile.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Writes one cell, so a row takes as many calls as the block has columns. A null pointer
        // goes in as NULL with length -1, an empty string with length 0, and the block has to keep
        // the two apart.
        void WriteText(MemBlock& io_block, const char* in_text)
        {
            if (nullptr == in_text)
            {
                io_block.WriteData(nullptr, -1);
                return;
            }
            io_block.WriteData(in_text, static_cast<std::int32_t>(std::strlen(in_text)));
        }

        // The pointer alone decides: a span without one gives "NULL", a span with one and length 0
        // gives "". A stored text "NULL" would be mistaken for a NULL, so the test data must not
        // contain it.
        std::string Text(const CellSpan& in_span)
        {
            return in_span.first ? std::string(static_cast<const char*>(in_span.first), in_span.second) : "NULL";
        }

        TEST(MemBlockTest, CanAppendRowAtTheCapacityEdge)
        {
            struct Case
            {
                std::uint64_t m_capacity;
                bool m_fits;
            };
            // An empty block's exact size is 8 bytes.
            for (const Case& c : {Case{100 + 8, true}, Case{100 + 7, false}, Case{0, false}})
            {
                // The second argument is the row size CanAppendRow reckons with: 8 + 100 = 108
                // bytes just fit, 107 are one short.
                MemBlock block(2, 100);
                block.AddCapacity(c.m_capacity);
                EXPECT_EQ(c.m_fits, block.CanAppendRow(true)) << c.m_capacity;
            }
            // A capacity never passes what 32-bit cell offsets can address.
            MemBlock huge(1, 10);
            // Capacities add up over calls. Twice 5 GiB is far above INT32_MAX, and the sum must
            // stop there instead of wrapping around.
            huge.AddCapacity(std::uint64_t(5) << 30);
            huge.AddCapacity(std::uint64_t(5) << 30);
            EXPECT_EQ(static_cast<std::uint64_t>(INT32_MAX), huge.GetCapacity());
        }

        TEST(MemBlockTest, AReservedBlockFillsToItsCapacityWithinIt)
        {
            // Rows of two cells and 12 data bytes (a 28-byte stored row): the reservation
            // for the rows a block holds is all the block allocates while it is filled.
            constexpr std::uint64_t CAPACITY = 8192;
            // (8192 - 8) / 28 gives 292 rows, which take 8184 bytes with the 8 of the empty block.
            // The 8 bytes left cannot hold another row. A stored row is two 8-byte cells and 12
            // bytes of data.
            const std::uint32_t rows = static_cast<std::uint32_t>((CAPACITY - 8) / 28);
            // The hints are 0, 146, 292 and 1168 rows: none, half, exact, and four times what
            // fits.
            for (const std::uint32_t hint : {0u, rows / 2, rows, 4 * rows})
            {
                MemBlock block(2, 12);
                block.AddCapacity(CAPACITY);
                block.Reserve(hint);
                // Read before the first write, so that an allocation made during the fill shows up
                // as a difference below.
                const std::uint64_t reserved = block.GetMemUsage();
                std::uint32_t written = 0;
                while (block.CanAppendRow(true))
                {
                    // Widened to 8 bytes, so that together with the 4-byte counter a row has
                    // exactly the 12 data bytes the block was built for.
                    const std::uint64_t value = written;
                    block.WriteData(&value, 8);
                    block.WriteData(&written, 4);
                    ++written;
                }
                // The hint may change what is allocated but not how many rows fit.
                EXPECT_EQ(rows, written) << hint;
                // The hint of 1168 is left out, as it asks for more rows than the capacity covers.
                if (hint <= rows)
                {
                    EXPECT_LE(reserved, CAPACITY + MemBlock::ROW_STORE_CHARGE) << hint;
                }
                if (rows == hint)
                {
                    // Nothing grows while the block fills.
                    EXPECT_EQ(reserved, block.GetMemUsage());
                }
                // The last row, number 291, must be readable after whatever growth the smaller
                // hints caused.
                const std::uint64_t last = rows - 1;
                EXPECT_EQ(0, std::memcmp(&last, block.RetrieveDataPtr(0, rows - 1).first, 8)) << hint;
            }
        }

        TEST(MemBlockTest, CellsReadWholeAndInPieces)
        {
            MemBlock block(2, 64);
            WriteText(block, "hello");
            WriteText(block, nullptr);
            WriteText(block, "");
            WriteText(block, "xy");
            // Four writes into two columns make the rows ("hello", NULL) and ("", "xy").
            ASSERT_EQ(2u, block.GetNumRows());
            // 8 bytes for the empty block, 7 data bytes from "hello" and "xy", and 8 for each of
            // four cells, 47 in all. NULL and the empty string cost a cell but no data.
            EXPECT_EQ(8u + 7u + 8u * 4u, block.GetSize());
            EXPECT_EQ(5u, block.GetRowSize(0));
            EXPECT_EQ(2u, block.GetRowSize(1));

            struct Case
            {
                std::uint16_t m_column;
                std::uint32_t m_row;
                // Where in the value the read starts. At or past the end, as with 5 or 9 in
                // "hello", the result is an empty piece and not a NULL.
                std::uint64_t m_offset;
                std::uint64_t m_maximum;
                std::string m_text;
                // Whether bytes remain behind the piece. Reading "ell" leaves the "o", while "llo"
                // with the same maximum of 3 ends on the last byte.
                bool m_more;
            };
            const std::vector<Case> cases{
                {0, 0, 0, MemBlock::RETRIEVE_ALL_DATA, "hello", false},
                {0, 0, 1, 3, "ell", true},
                {0, 0, 2, 3, "llo", false},
                {0, 0, 5, MemBlock::RETRIEVE_ALL_DATA, "", false},
                {0, 0, 9, 1, "", false},
                {1, 0, 3, 2, "NULL", false}, // a NULL read with an offset
                {0, 1, 0, MemBlock::RETRIEVE_ALL_DATA, "", false},
                {1, 1, 1, MemBlock::RETRIEVE_ALL_DATA, "y", false},
            };
            for (const Case& c : cases)
            {
                // Starts as true, so a call that never sets the flag fails the cases that expect
                // false.
                bool more = true;
                const CellSpan span = block.RetrieveDataPtr(c.m_column, c.m_row, c.m_offset, c.m_maximum, more);
                EXPECT_EQ(c.m_text, Text(span)) << c.m_column << "/" << c.m_row << " at " << c.m_offset;
                EXPECT_EQ(c.m_more, more) << c.m_column << "/" << c.m_row << " at " << c.m_offset;
                if ("NULL" == c.m_text)
                {
                    // The length of -1 given when writing a NULL must not come back as a huge
                    // unsigned length.
                    EXPECT_EQ(0u, span.second);
                }
            }

            // In-place updates keep the length; another length is refused.
            block.UpdateColumn(1, 1, "ab", 2);
            EXPECT_EQ("ab", Text(block.RetrieveDataPtr(1, 1)));
            EXPECT_THROW(block.UpdateColumn(1, 1, "abc", 3), std::runtime_error);
            EXPECT_THROW(block.RetrieveDataPtr(2, 0), std::runtime_error);

            // Clear keeps the allocations.
            const std::uint64_t usage = block.GetMemUsage();
            block.Clear();
            EXPECT_EQ(0u, block.GetNumRows());
            EXPECT_EQ(usage, block.GetMemUsage());
        }

        TEST(MemBlockTest, SaveAndLoadRoundTripAndRefuseDamage)
        {
            MemBlock block(3, 64);
            for (const char* text : std::vector<const char*>{"a", nullptr, "ccc", "", "dd", nullptr})
            {
                WriteText(block, text);
            }
            // Save is given no buffer length, so the buffer must have GetSize() bytes: here 8 + 6
            // * 8 + 6 = 62.
            std::vector<std::uint8_t> bytes(block.GetSize());
            ASSERT_EQ(block.GetSize(), block.Save(bytes.data()));

            // The saved bytes hold a count of cells but no count of columns, so the receiving
            // block must be built with the same three columns.
            MemBlock copy(3, 64);
            copy.Load(bytes.data(), bytes.size());
            ASSERT_EQ(2u, copy.GetNumRows());
            const std::vector<std::string> expected{"a", "NULL", "ccc", "", "dd", "NULL"};
            for (std::uint32_t cell = 0; cell < 6; ++cell)
            {
                // Cells are numbered along the rows: cell 4 is column 4 % 3 = 1 of row 4 / 3 = 1,
                // the "dd".
                EXPECT_EQ(expected[cell], Text(copy.RetrieveDataPtr(static_cast<std::uint16_t>(cell % 3), cell / 3)));
            }

            // Too many bytes, too few, and a cell that points past the data are refused, and
            // the block keeps what it had.
            std::vector<std::uint8_t> longer(bytes);
            longer.push_back(0);
            EXPECT_THROW(copy.Load(longer.data(), longer.size()), SEInvalidOperationException);
            EXPECT_THROW(copy.Load(bytes.data(), bytes.size() - 1), SEInvalidOperationException);
            std::vector<std::uint8_t> damaged(bytes);
            // Skips the 4-byte cell count, two 8-byte cells and the third cell's 4-byte offset.
            // The cell then claims 200 bytes of a data area that has 6.
            damaged[4 + 8 * 2 + 4] = 200; // the length of the third cell
            EXPECT_THROW(copy.Load(damaged.data(), damaged.size()), SEInvalidOperationException);
            // Load has to finish its checks before it replaces anything, or one of the three
            // refused loads would have lost this value.
            EXPECT_EQ("ccc", Text(copy.RetrieveDataPtr(2, 0)));

            MemBlock* blocks[] = {&block, &copy};
            // The iterator takes a begin and a past-the-end pointer into an array of block
            // pointers, and a range that runs backwards is refused.
            EXPECT_THROW(MemBlockIterator(blocks + 1, blocks), SEInvalidArgumentException);
            MemBlockIterator walk(blocks, blocks + 2);
            EXPECT_EQ(&block, walk.Next());
            EXPECT_EQ(&copy, walk.Next());
            EXPECT_FALSE(walk.HasMore());
        }

        /// Swap files in a temporary folder; remembers the last one made.
        struct SwapFiles
        {
            // The function returned captures this object, which must therefore outlive whoever
            // holds it. The tests declare the SwapFiles ahead of the bit set, so the bit set is
            // destroyed first.
            JoinFileMaker Maker()
            {
                return [this] {
                    ++m_made;
                    auto file = std::make_unique<Support::SwapFile>(
                        Support::kelvo_wstring::CreateFromUTF8(m_folder.Path().string()), nullptr);
                    // Taken before ownership passes to the caller. The pointer is good only for as
                    // long as the caller keeps the file.
                    m_last = file.get();
                    return std::unique_ptr<Support::IFile>(std::move(file));
                };
            }

            // Finds the length by seeking to the end, which moves the file position, so the file's
            // holder must seek again before it reads or writes. Call it only once a file has been
            // made, as m_last is null until then.
            std::int64_t Size()
            {
                return m_last->Seek(0, Support::DIRECTION_FROM_END);
            }

            KelvoTest::TempDir m_folder;
            int m_made = 0;
            Support::IFile* m_last = nullptr;
        };

        TEST(MemBlockTest, AppendedCellsReadAsTheirSourceRow)
        {
            // Rows of four cells; the first three are appended behind a row already there.
            const std::vector<std::vector<const char*>> rows = {
                {"key", nullptr, "", "tail"}, {nullptr, nullptr, nullptr, "x"}, {"", "ab", "abcdefgh", nullptr}, {"1234", "5678", "9", ""}};
            MemBlock source(4, 64);
            for (const std::vector<const char*>& row : rows)
            {
                for (const char* cell : row)
                {
                    WriteText(source, cell);
                }
            }
            // A row whose values lie in another order than its cells: bytes "tailkey", cells
            // (4, 3) "key" and (0, 4) "tail", then a NULL.
            std::vector<std::uint8_t> scattered;
            // Appends a 32-bit number, lowest byte first.
            const auto put = [&scattered](std::uint32_t in_value) {
                for (int i = 0; i < 4; ++i)
                {
                    scattered.push_back(static_cast<std::uint8_t>(in_value >> (8 * i)));
                }
            };
            // The cell count: four cells are one row of a four-column block.
            put(4);
            // Four pairs of offset and length. UINT32_MAX is -1 in 32 bits and marks the NULL,
            // while the last pair, with length 0, is an empty string.
            for (const std::uint32_t word : {4u, 3u, 0u, 4u, 0u, UINT32_MAX, 0u, 0u})
            {
                put(word);
            }
            // The number of data bytes that follow, 4 for "tail" and 3 for "key".
            put(7);
            for (const char c : std::string("tailkey"))
            {
                scattered.push_back(static_cast<std::uint8_t>(c));
            }
            MemBlock loaded(4, 64);
            loaded.Load(scattered.data(), scattered.size());
            const std::vector<std::vector<const char*>> loadedRows = {{"key", "tail", nullptr, ""}};
            for (const auto& [block, expected] : {std::make_pair(&source, rows), std::make_pair(&loaded, loadedRows)})
            {
                for (std::uint32_t r = 0; r < expected.size(); ++r)
                {
                    MemBlock target(3, 64);
                    // This first row puts three cells and six bytes of data in front of the copy,
                    // so offsets taken over unchanged from the source would point at the wrong
                    // bytes.
                    for (const char* cell : {"old", "", "row"})
                    {
                        WriteText(target, cell);
                    }
                    std::uint64_t bytes = 0;
                    for (std::uint16_t c = 0; c < 3; ++c)
                    {
                        // NULL and empty cells add nothing, and the fourth cell is not copied: the
                        // row "1234", "5678", "9" gives 4 + 4 + 1 = 9.
                        bytes += expected[r][c] ? std::strlen(expected[r][c]) : 0;
                    }
                    EXPECT_EQ(bytes, target.AppendCells(*block, r, 3)) << r;
                    // Three cells complete a row of the three-column target, so the next write
                    // would start a new row.
                    ASSERT_EQ(2u, target.GetNumRows());
                    EXPECT_EQ("old", Text(target.RetrieveDataPtr(0, 0)));
                    EXPECT_EQ("row", Text(target.RetrieveDataPtr(2, 0)));
                    for (std::uint16_t c = 0; c < 3; ++c)
                    {
                        EXPECT_EQ(expected[r][c] ? expected[r][c] : "NULL", Text(target.RetrieveDataPtr(c, 1))) << r << " " << c;
                    }
                    // The copy survives a save and a load like any written row.
                    std::vector<std::uint8_t> saved(target.GetSize());
                    ASSERT_EQ(saved.size(), target.Save(saved.data()));
                    MemBlock copy(3, 64);
                    copy.Load(saved.data(), saved.size());
                    EXPECT_EQ(Text(target.RetrieveDataPtr(1, 1)), Text(copy.RetrieveDataPtr(1, 1)));
                }
            }
        }

        TEST(PagedBitSetTest, PagesGoToTheFileWithoutGaps)
        {
            SwapFiles files;
            // A page of 16 bytes holds 128 bits.
            PagedBitSet bits(16, files.Maker());
            // A bit far beyond every page reads clear without a file.
            EXPECT_FALSE(bits.TestBit(1000000));
            EXPECT_EQ(0, files.m_made);

            const std::uint64_t pageBits = 16 * 8;
            // Bit 643 lies in page 5, which starts at byte 80 of the file.
            bits.SetBit(5 * pageBits + 3);
            ASSERT_EQ(1, files.m_made);
            // Page 0 was flushed, and pages 1 to 4 written as zeros.
            EXPECT_EQ(5 * 16, files.Size());
            EXPECT_TRUE(bits.TestBit(5 * pageBits + 3));
            // Page 3 takes the place of page 5 in memory. Page 5 has a set bit and must be written
            // first, which brings the file to 96 bytes.
            EXPECT_FALSE(bits.TestBit(3 * pageBits + 3));
            EXPECT_EQ(6 * 16, files.Size());
            // Page 5 now has to come back from the file with its bit.
            EXPECT_TRUE(bits.TestBit(5 * pageBits + 3));

            bits.Clear();
            EXPECT_FALSE(bits.TestBit(5 * pageBits + 3));
        }

        TEST(PagedBitSetTest, RandomBitsSurvivePaging)
        {
            SwapFiles files;
            // With 32 bits to a page, the bits below 2000 spread over 63 pages, and drawing them
            // in random order keeps pages going out and coming back.
            PagedBitSet bits(4, files.Maker());
            std::mt19937 random(7);
            std::set<std::uint64_t> set;
            for (int i = 0; i < 300; ++i)
            {
                const std::uint64_t bit = random() % 2000;
                // The set is the reference. A bit drawn twice changes neither side.
                set.insert(bit);
                bits.SetBit(bit);
            }
            // Runs 100 bits past the range drawn from, where the answer must be clear.
            for (std::uint64_t bit = 0; bit < 2100; ++bit)
            {
                EXPECT_EQ(set.count(bit) == 1, bits.TestBit(bit)) << bit;
            }
            EXPECT_EQ(1, files.m_made);
        }

        /// Rows of (INTEGER, VARCHAR, hash) in one block, read through an index view.
        struct KeyedRows
        {
            // The map has an entry for each column and a last one for the hash; a value is the
            // cell's number in the block, -1 a column that is not stored. Counting the entries
            // from 0 up gives the block's cell count. That count reads m_columnMap, since
            // in_columnMap has been moved from by then.
            explicit KeyedRows(std::vector<std::int16_t> in_columnMap, std::vector<DSI::RowBlockTesting::ColumnSpec> in_specs) :
                m_columns(DSI::RowBlockTesting::MakeColumns(in_specs)),
                m_columnMap(std::move(in_columnMap)),
                m_block(static_cast<std::uint16_t>(std::count_if(m_columnMap.begin(), m_columnMap.end(),
                                                                 [](std::int16_t in_cell) { return in_cell >= 0; })),
                        256),
                m_view(&m_block, m_columns.get(), &m_columnMap)
            {
            }

            // Appends one row, choosing number or text by the column's type, so the columns may
            // come in either order. It writes a cell for every column without looking at the map,
            // so it suits only maps that store them all.
            void Add(std::int32_t in_number, const char* in_text)
            {
                for (std::uint16_t column = 0; column + 1u < m_columnMap.size(); ++column)
                {
                    if (SQL_INTEGER == m_columns->GetColumn(column)->GetMetadata()->GetSqlType())
                    {
                        m_block.WriteData(&in_number, sizeof(in_number));
                    }
                    else
                    {
                        WriteText(m_block, in_text);
                    }
                }
                // Fills the hash cell so that the row is complete; a test that needs a real value
                // there writes it through the view.
                const std::uint64_t placeholder = 0;
                m_block.WriteData(&placeholder, sizeof(placeholder));
            }

            std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
            std::vector<std::int16_t> m_columnMap;
            MemBlock m_block;
            // Holds pointers to the members above, which must be declared before it, and the
            // object must stay where it was built.
            IndexRowView m_view;
        };

        // Hashes one value with a new hasher of the column's own type and collation, as the
        // reference for what RowHasher does with that key and seed.
        std::uint64_t HashOf(const DSI::IColumn& in_column, std::uint32_t in_seed, const void* in_data, std::uint32_t in_length)
        {
            std::unique_ptr<DSI::IHasher> hasher =
                DSI::DSIHasherFactory::CreateHasher(*in_column.GetMetadata(), in_column.GetCollation().Get(), in_seed);
            return hasher->Hash(in_data, in_length);
        }

        TEST(RowHasherTest, FullHashIsTheKeyHashOrTheSeedZeroHashOfBoth)
        {
            KeyedRows rows({0, 1, 2}, {{SQL_INTEGER}, {SQL_VARCHAR, 10}});
            rows.Add(42, "ab");
            rows.m_view.SetRowNum(0, 0);
            const std::int32_t number = 42;

            std::mt19937 random(99);
            // Yields the same seeds as the first generator, provided it is called once per hashed
            // key and in the same order.
            std::mt19937 replay(99);
            const std::vector<std::uint16_t> oneKey{1};
            HashRowView oneView(&rows.m_view, &oneKey);
            RowHasher one(16, 0, &random, true);
            std::uint64_t full = 0;
            const std::uint32_t bucket = one.Hash(oneView, &full);
            EXPECT_EQ(HashOf(*rows.m_columns->GetColumn(1), static_cast<std::uint32_t>(replay()), "ab", 2), full);
            // A modulus of 16 with shift 0 keeps the lowest four bits of the full hash.
            EXPECT_EQ(full & 15u, bucket);
            // The hash is now the view's stored value.
            EXPECT_FALSE(rows.m_view.IsHashFromRow());
            EXPECT_EQ(full, rows.m_view.ReadInfoColumn());

            const std::vector<std::uint16_t> twoKeys{0, 1};
            HashRowView twoView(&rows.m_view, &twoKeys);
            RowHasher two(1024, 3, &random, true);
            two.Hash(twoView, &full);
            std::uint64_t parts[2];
            // An integer key is hashed by the join's own integer mix, not the type's hasher.
            parts[0] = RowHasher::HashInteger(&number, sizeof(number), static_cast<std::uint32_t>(replay()));
            parts[1] = HashOf(*rows.m_columns->GetColumn(1), static_cast<std::uint32_t>(replay()), "ab", 2);
            DSI::DSIBinaryHasher combiner;
            // With several keys, the array of their 64-bit hashes is hashed once more, under seed
            // 0.
            combiner.SetSeed(0);
            EXPECT_EQ(combiner.Hash(parts, sizeof(parts)), full);
            EXPECT_EQ(10u, two.GetNumBits());

            // Without recompute the stored hash of the row is used, at the hasher's shift.
            const std::uint64_t stored = 0xABCDEF0123456789ULL;
            // Replaces the placeholder in the row's hash cell, so the view must be told to read
            // from the row before it is hashed again.
            rows.m_view.UpdateInfoColumn(&stored, sizeof(stored));
            rows.m_view.SetHashFromRow(true);
            RowHasher reader(16, 8, &random, false);
            // Shifting by 8 drops the final 0x89, and the next four bits give bucket 7; without
            // the shift it would be 9.
            EXPECT_EQ((stored >> 8) & 15u, reader.Hash(twoView));
        }

        TEST(RowHasherTest, EqualKeysHashAlikeOnBothSides)
        {
            // The two sides keep their keys in other columns; one hasher serves both.
            KeyedRows left({0, 1, 2}, {{SQL_INTEGER}, {SQL_VARCHAR, 10}});
            KeyedRows right({0, 1, 2}, {{SQL_VARCHAR, 10}, {SQL_INTEGER}});
            // Both lists name the number first and the text second. The order must agree, as a
            // key's seed goes with its place in the list.
            const std::vector<std::uint16_t> leftKeys{0, 1};
            const std::vector<std::uint16_t> rightKeys{1, 0};
            HashRowView leftView(&left.m_view, &leftKeys);
            HashRowView rightView(&right.m_view, &rightKeys);
            struct Case
            {
                std::int32_t m_leftNumber;
                const char* m_leftText;
                std::int32_t m_rightNumber;
                const char* m_rightText;
                bool m_alike;
            };
            // A blank or a tab at the end of a text does not change its hash, and two NULL keys
            // hash alike.
            const std::vector<Case> cases{
                {1, "ab", 1, "ab", true},     {1, "ab", 1, "ab ", true}, {1, "ab\t", 1, "ab", true},
                {7, nullptr, 7, nullptr, true}, {1, "ab", 2, "ab", false}, {1, "ab", 1, "ba", false},
            };
            std::mt19937 random(5);
            RowHasher hasher(64, 0, &random, true);
            for (std::uint32_t row = 0; row < cases.size(); ++row)
            {
                const Case& c = cases[row];
                left.Add(c.m_leftNumber, c.m_leftText);
                right.Add(c.m_rightNumber, c.m_rightText);
                // Set after Add, because the view refuses a row number the block does not have
                // yet.
                left.m_view.SetRowNum(0, row);
                right.m_view.SetRowNum(0, row);
                std::uint64_t leftHash = 0;
                std::uint64_t rightHash = 0;
                hasher.Hash(leftView, &leftHash);
                hasher.Hash(rightView, &rightHash);
                EXPECT_EQ(c.m_alike, leftHash == rightHash) << row;
            }
        }

        TEST(RowHasherTest, ModulusMustBeAPowerOfTwo)
        {
            std::mt19937 random(1);
            struct Case
            {
                std::uint32_t m_modulus;
                int m_bits;
            };
            // A modulus of 1 still counts as one bit, though it has a single bucket.
            for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{16, 4}, Case{1u << 20, 20}})
            {
                EXPECT_EQ(c.m_bits, RowHasher(c.m_modulus, 0, &random, true).GetNumBits()) << c.m_modulus;
            }
            for (std::uint32_t modulus : {0u, 3u, 6u, 1000u})
            {
                EXPECT_THROW(RowHasher(modulus, 0, &random, true), std::runtime_error) << modulus;
            }
        }

        TEST(IndexRowViewTest, ReadsMappedCellsAndRefusesUnstoredOnes)
        {
            // Column 1 is not stored; the hash cell is cell 1.
            KeyedRows rows({0, -1, 1}, {{SQL_INTEGER}, {SQL_VARCHAR, 10}});
            const std::int32_t number = 7;
            const std::uint64_t hash = 0x1122334455667788ULL;
            rows.m_block.WriteData(&number, sizeof(number));
            rows.m_block.WriteData(&hash, sizeof(hash));
            // There is one block with one row, so block 1 and row 1 are both out of range.
            EXPECT_THROW(rows.m_view.SetRowNum(1, 0), std::runtime_error);
            EXPECT_THROW(rows.m_view.SetRowNum(0, 1), std::runtime_error);
            rows.m_view.SetRowNum(0, 0);
            EXPECT_EQ(sizeof(number), rows.m_view.GetColumnSpan(0).second);
            EXPECT_THROW(rows.m_view.GetColumnSpan(1), std::runtime_error);
            EXPECT_THROW(rows.m_view.GetColumn(1), std::runtime_error);
            // The stored value until the row's own hash cell is asked for.
            rows.m_view.SetInfoColumnValue(5);
            EXPECT_EQ(5u, rows.m_view.ReadInfoColumn());
            // The value 5 set above is not written to the row, whose own hash is still intact when
            // the view switches to it.
            rows.m_view.SetHashFromRow(true);
            EXPECT_EQ(hash, rows.m_view.ReadInfoColumn());
            // A new block list leaves no current row.
            rows.m_view.SetMemBlock(&rows.m_block);
            EXPECT_THROW(rows.m_view.GetColumnSpan(0), std::runtime_error);
        }

        TEST(HashRowViewTest, HashCellTypeIsOneUnsignedBigint)
        {
            // Run alone, nothing else has installed the metadata factory the type comes from.
            Support::Testing::InstallTypedDataServices();
            Support::SqlTypeMetadata* type = HashRowView::GetMetadata();
            ASSERT_NE(nullptr, type);
            EXPECT_EQ(SQL_BIGINT, type->GetSqlType());
            EXPECT_TRUE(type->IsUnsigned());
            // The same object comes back on a second call, so a caller must not delete it.
            EXPECT_EQ(type, HashRowView::GetMetadata());
        }
    }
}
