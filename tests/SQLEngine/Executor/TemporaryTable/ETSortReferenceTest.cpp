// A million rows sorted by the sorted temporary table under a 1 MiB budget come out in the
// order SQLite gives the same rows (up to ties); long values that differ only after the
// bytes a row keeps sort and deduplicate as SQLite does.

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "SortTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::SortTesting;

namespace SortReference
{
    // Also the range of the ids, which index the vectors below. The two integer columns alone come
    // to 8 million bytes, far above the 1 MiB budget.
    constexpr std::int32_t ROWS = 1000000;

    struct Row
    {
        std::optional<std::int32_t> k1;
        std::optional<std::string> k2;
        std::int32_t id;
    };

    // k1 is NULL in about one row of twenty, otherwise -2500 to 2499; k2 is NULL in about one of
    // seven, otherwise one letter repeated one to three times. That allows at most 5001 * 79 =
    // 395079 different pairs, so a million rows are sure to contain ties.
    Row MakeRow(std::mt19937& io_random, std::int32_t in_id)
    {
        Row row{std::nullopt, std::nullopt, in_id};
        if (0 != io_random() % 20)
        {
            row.k1 = static_cast<std::int32_t>(io_random() % 5000) - 2500;
        }
        if (0 != io_random() % 7)
        {
            // The two draws may be evaluated in either order, so compilers can produce different
            // rows. That does no harm, as the expected order is computed from the same rows.
            row.k2 = std::string(1 + io_random() % 3, static_cast<char>('a' + io_random() % 26));
        }
        return row;
    }

    /// The long payload of a row, derived from its id: NULL but for every tenth row.
    std::optional<std::string> Lob(std::int32_t in_id)
    {
        // Depends on the id alone, so the test can work the value out again when it reads the row
        // instead of storing a million payloads.
        if (0 != in_id % 10)
        {
            return std::nullopt;
        }
        // Every hundredth value is longer than a row keeps and goes to the long-data cache.
        const std::size_t length = (0 == in_id % 100) ? 300 + static_cast<std::size_t>(in_id % 3000) : static_cast<std::size_t>(in_id % 200);
        // For id 1300 the length is 300 + 1300 = 1600 and the fill letter is 'A' + 12, an M; for
        // id 30 it is 30 bytes.
        std::string value(length, static_cast<char>('A' + in_id % 23));
        if (!value.empty())
        {
            // A different last byte makes a value that was cut short or joined wrongly fail the
            // comparison: id 1300 ends in an a after 1599 letters M.
            value.back() = static_cast<char>('a' + in_id % 26);
        }
        return value;
    }

    /// SQLite's order of the rows: (k1, k2) per position.
    std::vector<std::pair<std::optional<std::int32_t>, std::optional<std::string>>> ReferenceOrder(const std::vector<Row>& in_rows)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        sqlite3_exec(db, "CREATE TABLE t(k1 INTEGER, k2 TEXT, id INTEGER)", nullptr, nullptr, nullptr);
        // One transaction around all the inserts; without it SQLite would commit each of the
        // million rows by itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (const Row& row : in_rows)
        {
            row.k1 ? sqlite3_bind_int(insert, 1, *row.k1) : sqlite3_bind_null(insert, 1);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the call.
            row.k2 ? sqlite3_bind_text(insert, 2, row.k2->data(), static_cast<int>(row.k2->size()), SQLITE_TRANSIENT)
                   : sqlite3_bind_null(insert, 2);
            sqlite3_bind_int(insert, 3, row.id);
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
            // A statement must be reset before it can be bound again. Reset keeps the old
            // bindings, which is why each row binds all three parameters, NULLs included.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        std::vector<std::pair<std::optional<std::int32_t>, std::optional<std::string>>> order;
        sqlite3_stmt* select = nullptr;
        // The NULL placement is spelled out to match SQL_NC_LOW, where NULL is the lowest value:
        // first when ascending, last when descending. The id is not selected, since the order
        // among ties is open.
        sqlite3_prepare_v2(db, "SELECT k1, k2 FROM t ORDER BY k1 ASC NULLS FIRST, k2 DESC NULLS LAST", -1, &select, nullptr);
        while (SQLITE_ROW == sqlite3_step(select))
        {
            std::optional<std::int32_t> k1;
            std::optional<std::string> k2;
            // The type is asked first because sqlite3_column_int would turn a NULL into 0.
            if (SQLITE_NULL != sqlite3_column_type(select, 0))
            {
                k1 = sqlite3_column_int(select, 0);
            }
            if (SQLITE_NULL != sqlite3_column_type(select, 1))
            {
                // SQLite's pointer is good only until the next step, so the text is copied here.
                k2 = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)), static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
            }
            order.emplace_back(k1, k2);
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return order;
    }

    // Holders are reused from row to row, so the NULL mark is written each time, also to clear it.
    // The length is set before the buffer is fetched, and an empty value stays distinct from NULL
    // by having length 0.
    void SetBytes(Support::SqlData& io_holder, const std::optional<std::string>& in_value)
    {
        io_holder.SetNull(!in_value);
        if (in_value)
        {
            io_holder.SetLength(static_cast<std::uint32_t>(in_value->size()));
            if (!in_value->empty())
            {
                std::memcpy(io_holder.GetBuffer(), in_value->data(), in_value->size());
            }
        }
    }

    void SetInt(Support::SqlData& io_holder, std::optional<std::int32_t> in_value)
    {
        io_holder.SetNull(!in_value);
        if (in_value)
        {
            std::memcpy(io_holder.GetBuffer(), &*in_value, sizeof(std::int32_t));
        }
    }

    // Returns a copy that stays valid when the holder is filled again. The length comes from the
    // holder, so zero bytes inside the value survive.
    std::optional<std::string> GetBytes(Support::SqlData& io_holder)
    {
        if (io_holder.IsNull())
        {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(io_holder.GetBuffer()), io_holder.GetLength());
    }

    std::optional<std::int32_t> GetInt(Support::SqlData& io_holder)
    {
        if (io_holder.IsNull())
        {
            return std::nullopt;
        }
        std::int32_t value = 0;
        std::memcpy(&value, io_holder.GetBuffer(), sizeof(value));
        return value;
    }

    TEST(ETSortReferenceTest, MillionRowsUnderOneMebibyteSortAsSqliteDoes)
    {
        std::mt19937 random(2024);
        std::vector<Row> rows;
        rows.reserve(ROWS);
        for (std::int32_t id = 0; id < ROWS; ++id)
        {
            rows.push_back(MakeRow(random, id));
        }
        const auto reference = ReferenceOrder(rows);
        // Guards the reference itself: a failed insert or query in SQLite would show here as a
        // wrong row count.
        ASSERT_EQ(rows.size(), reference.size());

        DSI::MemoryManager memory(Budget(1));
        DSI::TestSupport::TestMemoryContext context;
        auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 8}, {SQL_INTEGER}, {SQL_LONGVARBINARY, 1000000}});
        std::vector<std::unique_ptr<Support::SqlData>> holders;
        // One holder for each column, used for writing the rows and again for reading them.
        for (std::uint16_t column = 0; column < 4; ++column)
        {
            holders.push_back(DSI::RowBlockTesting::MakeHolder(*columns, column));
        }
        std::atomic<bool> canceled{false};
        {
            ETSortedTemporaryTable table(&context, {{0, true}, {1, false}}, std::make_unique<ETTemporaryTableInfo>(columns.get(), &context, false, &memory), nullptr,
                                         64 * 1024, 8, &canceled, nullptr, SQL_NC_LOW, false, &memory);
            for (const Row& row : rows)
            {
                // Opens a new row, which the WriteData calls then fill column by column; all four
                // are written, NULLs too.
                table.AppendRow();
                SetInt(*holders[0], row.k1);
                SetBytes(*holders[1], row.k2);
                SetInt(*holders[2], row.id);
                SetBytes(*holders[3], Lob(row.id));
                for (std::uint16_t column = 0; column < 4; ++column)
                {
                    table.WriteData(column, holders[column].get(), nullptr);
                }
            }
            table.Sort();
            // Shows that the budget really forced rows out to swap, without which the test would
            // only cover sorting in memory.
            EXPECT_TRUE(table.GetSwapManager().HasSwapDevice());
            table.SetMoveMode(ET_MOVE_FORWARD_ONLY);
            // One flag for each id, to prove that no row comes back twice.
            std::vector<bool> seen(rows.size(), false);
            std::size_t position = 0;
            while (table.Move(DSI::TEMP_TABLE_NEXT, 0))
            {
                // Checked before indexing, so surplus rows fail cleanly instead of reading past
                // the end of the reference.
                ASSERT_LT(position, reference.size());
                for (std::uint16_t column = 0; column < 4; ++column)
                {
                    table.RetrieveData(column, holders[column].get(), std::int32_t(0), std::int32_t(-1));
                }
                const std::optional<std::int32_t> k1 = GetInt(*holders[0]);
                const std::optional<std::string> k2 = GetBytes(*holders[1]);
                // Keys are compared with SQLite's by position. Which of several tied rows stands
                // here is left open and checked through the id instead.
                ASSERT_EQ(reference[position].first, k1) << "row " << position;
                ASSERT_EQ(reference[position].second, k2) << "row " << position;
                const std::int32_t id = *GetInt(*holders[2]);
                ASSERT_FALSE(seen[static_cast<std::size_t>(id)]) << "id " << id << " twice";
                seen[static_cast<std::size_t>(id)] = true;
                // The id read from the row leads back to the row as written, so these checks catch
                // columns that parted company during the sort.
                ASSERT_EQ(rows[static_cast<std::size_t>(id)].k1, k1);
                ASSERT_EQ(rows[static_cast<std::size_t>(id)].k2, k2);
                ASSERT_EQ(Lob(id), GetBytes(*holders[3]));
                ++position;
            }
            // As no id came twice, an equal count means that each input row came back exactly
            // once.
            EXPECT_EQ(rows.size(), position);
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
    }

    /// The bytes of UTF-8 text in UTF-16LE.
    std::string Utf16Le(const std::string& in_text)
    {
        std::string out;
        // Appends one 16-bit unit, low byte first: U+00E9 becomes E9 00.
        auto unit = [&](std::uint32_t in_unit) {
            out.push_back(static_cast<char>(in_unit & 0xFF));
            out.push_back(static_cast<char>(in_unit >> 8));
        };
        for (std::size_t i = 0; i < in_text.size();)
        {
            const auto lead = static_cast<unsigned char>(in_text[i]);
            // The lead byte alone tells the length of the sequence: below 0x80 one byte, below
            // 0xE0 two, below 0xF0 three, otherwise four. The text must be well-formed UTF-8, as
            // nothing here checks it.
            const std::size_t size = (lead < 0x80) ? 1 : (lead < 0xE0) ? 2 : (lead < 0xF0) ? 3 : 4;
            // The mask drops the length bits of the lead byte, leaving five, four or three bits of
            // payload. For EF BD 9E, the lead gives 0xF, the next byte 0x3FD and the last 0xFF5E.
            std::uint32_t codePoint = (1 == size) ? lead : (lead & (0xFF >> (size + 1)));
            for (std::size_t k = 1; k < size; ++k)
            {
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(in_text[i + k]) & 0x3F);
            }
            i += size;
            if (codePoint < 0x10000)
            {
                unit(codePoint);
            }
            else
            {
                // Code points above the 16-bit range become a surrogate pair. U+1F600 less 0x10000
                // is 0xF600, whose upper bits give D83D and lower ten bits DE00. D83D is below
                // FF5E, so comparing plain units would put it before U+FF5E, against code point
                // order.
                unit(0xD800 + ((codePoint - 0x10000) >> 10));
                unit(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            }
        }
        return out;
    }

    /// SQLite's distinct values in ascending order (BLOBs compare as bytes, which for UTF-8
    /// is code point order) and its COUNT(DISTINCT).
    std::pair<std::vector<std::string>, std::int64_t> ReferenceDistinct(const std::vector<std::string>& in_values)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        sqlite3_exec(db, "CREATE TABLE t(v BLOB)", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?)", -1, &insert, nullptr);
        for (const std::string& value : in_values)
        {
            // The data pointer of a std::string is not null even when the string is empty, so an
            // empty value is bound as a BLOB of no bytes and not as NULL.
            sqlite3_bind_blob(insert, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        std::vector<std::string> order;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT DISTINCT v FROM t ORDER BY v", -1, &select, nullptr);
        while (SQLITE_ROW == sqlite3_step(select))
        {
            // For a BLOB of no bytes SQLite returns a null pointer with size 0, which gives an
            // empty string here.
            order.emplace_back(static_cast<const char*>(sqlite3_column_blob(select, 0)), static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        }
        sqlite3_finalize(select);
        sqlite3_prepare_v2(db, "SELECT COUNT(DISTINCT v) FROM t", -1, &select, nullptr);
        EXPECT_EQ(SQLITE_ROW, sqlite3_step(select));
        const std::int64_t count = sqlite3_column_int64(select, 0);
        sqlite3_finalize(select);
        sqlite3_close(db);
        return {order, count};
    }

    // Long values keep only their first bytes in the row, and texts only as many as their
    // declared length gives their cell (no declared length bounds a text: the server's
    // STRING is declared 255 long and holds any length); two that differ after them (just
    // after, past 4 KiB, past 64 KiB) are two values, ordered on their whole bytes: narrow
    // and wide text (UTF-16 in code point order: U+FF5E before U+1F600) and binary, in
    // memory and spilled.
    TEST(ETSortReferenceTest, LongValuesDifferingPastTheKeptBytesSortAndDedupAsSqliteDoes)
    {
        struct Column
        {
            std::int16_t sqlType;
            std::int64_t length;
            std::size_t kept; // characters the row keeps
        };
        // Asked of the table class, so the lengths tested move along with its limit.
        const std::size_t longKept = DSI::TemporaryTable::GetMaxCachedLOBSize();
        const Column kinds[] = {
            {SQL_LONGVARCHAR, 1000000, longKept}, {SQL_WLONGVARCHAR, 1000000, longKept}, {SQL_LONGVARBINARY, 1000000, longKept},
            {SQL_VARCHAR, 255, 255},              {SQL_WVARCHAR, 255, 255},              {SQL_VARCHAR, 4, 4},
            // The server's BINARY is declared 32,767 bytes long and holds any length.
            {SQL_BINARY, 32767, 32767},           {SQL_VARBINARY, 255, 255},
        };
        for (const auto& [sqlType, declared, kept] : kinds)
        {
            // Positions count from 0, so a difference at kept lies just behind the part the row
            // keeps. For BINARY, which keeps 32767, the difference at 4099 still lies inside the
            // row and only 65541 goes past it.
            for (const std::size_t differAt : {kept, kept + 1, std::size_t(4096) + 3, std::size_t(65536) + 5})
            {
                SCOPED_TRACE(std::to_string(sqlType) + "(" + std::to_string(declared) + ") at " + std::to_string(differAt));
                // Characters, not bytes: a wide value's first difference lies further still.
                const std::string base(differAt + 40, 'm');
                // Replaces the single character at differAt with the piece; a piece of several
                // bytes makes the value longer.
                auto at = [&](const std::string& in_piece, std::size_t in_cut = std::string::npos) {
                    std::string value = base.substr(0, differAt) + in_piece + base.substr(differAt + 1);
                    return value.substr(0, in_cut);
                };
                // The values share all characters before differAt or are prefixes of one another,
                // so both the differing character and plain length decide the order. When differAt
                // equals kept, the base cut at differAt and the run of kept letters are the same
                // value.
                std::vector<std::string> logical = {
                    base,
                    at("a"),
                    at("z"),
                    at("\xEF\xBD\x9E"),     // U+FF5E
                    at("\xF0\x9F\x98\x80"), // U+1F600
                    at("\xC3\xA9"),         // U+00E9
                    base.substr(0, differAt),
                    base.substr(0, differAt + 1),
                    base + "m",
                    std::string(kept, 'm'),
                    std::string(kept - 1, 'm') + "n",
                    "m",
                };
                const bool binary = (SQL_BINARY == sqlType) || (SQL_VARBINARY == sqlType);
                if (binary)
                {
                    // Bytes of no text: the lowest and highest first differences, and values
                    // of no byte and of one.
                    for (const std::string piece : {std::string(1, '\0'), std::string("\xFF"), std::string("\xFF\0", 2)})
                    {
                        logical.push_back(at(piece));
                        // Two of the pieces start with 0xFF, so this run is added twice and must
                        // count as one value.
                        logical.push_back(std::string(kept, piece[0]));
                        logical.push_back(piece);
                    }
                    logical.push_back(std::string());
                }
                std::vector<std::string> values;
                for (int copy = 0; copy < 3; ++copy)
                {
                    // Three copies of each value, in reverse of the listed order, give the
                    // deduplication work in every case.
                    values.insert(values.end(), logical.rbegin(), logical.rend());
                }
                const auto [reference, referenceCount] = ReferenceDistinct(values);
                // Checks the reference against an independent count: the list may repeat a value,
                // so it goes through a set first.
                ASSERT_EQ(std::set<std::string>(logical.begin(), logical.end()).size(), static_cast<std::size_t>(referenceCount));

                const bool wide = (SQL_WLONGVARCHAR == sqlType) || (SQL_WVARCHAR == sqlType);
                // The reference is worked out on UTF-8 text and converted afterwards. UTF-8 bytes
                // sort in code point order, so the converted values stand in the order expected of
                // wide columns as well.
                auto stored = [&](const std::string& in_value) { return wide ? Utf16Le(in_value) : in_value; };
                DSI::MemoryManager memory(Budget(1));
                DSI::TestSupport::TestMemoryContext context;
                auto columns = MakeColumns({{sqlType, declared}});
                auto holder = DSI::RowBlockTesting::MakeHolder(*columns, 0);
                std::atomic<bool> canceled{false};
                {
                    // Small blocks: the rows lie in many blocks and the sort merges runs.
                    ETSortedTemporaryTable table(&context, {{0, true}}, std::make_unique<ETTemporaryTableInfo>(columns.get(), &context, false, &memory),
                                                 nullptr, 1024, 3, &canceled, nullptr, SQL_NC_LOW, false, &memory);
                    for (const std::string& value : values)
                    {
                        table.AppendRow();
                        SetBytes(*holder, stored(value));
                        table.WriteData(0, holder.get(), nullptr);
                    }
                    table.Sort();
                    // Skipping repeated values while moving forward needs equal rows to be
                    // neighbours, hence the sort first.
                    table.SetMoveMode(ET_MOVE_DISTINCT);
                    std::vector<std::string> distinct;
                    while (table.Move(DSI::TEMP_TABLE_NEXT, 0))
                    {
                        table.RetrieveData(0, holder.get(), std::int32_t(0), std::int32_t(-1));
                        // No NULL was written, so the value can be dereferenced without a check.
                        distinct.push_back(*GetBytes(*holder));
                    }
                    std::vector<std::string> expected;
                    for (const std::string& value : reference)
                    {
                        expected.push_back(stored(value));
                    }
                    ASSERT_EQ(expected.size(), distinct.size());
                    for (std::size_t i = 0; i < expected.size(); ++i)
                    {
                        // Compared through EXPECT_TRUE so that a failure prints the position and
                        // not two strings of 64 KiB.
                        EXPECT_TRUE(expected[i] == distinct[i]) << "position " << i << " of " << expected.size();
                    }
                }
                memory.CleanupMemoryRecords(context.GetQueryID());
            }
        }
    }

    // A text's row keeps one character more than its column declares: values of the declared
    // length (every CHAR value) stay in the row alone, and only a longer one goes to the
    // cache, whole; each reads back as written, sorted.
    TEST(ETSortReferenceTest, OnlyTextsLongerThanTheirColumnDeclaresGoToTheCache)
    {
        struct Case
        {
            std::vector<std::pair<std::string, std::string>> rows; // CHAR(3), VARCHAR(4)
            // How many of the written values are longer than their column declares, and so how
            // many rows the cache table must hold.
            std::uint64_t cacheRows;
        };
        // In the second case abcde has 5 characters against 4 declared and the run of q has 70000,
        // which makes 2; in the third only abcd exceeds its CHAR(3), which makes 1.
        const Case cases[] = {
            {{{"abc", "abcd"}, {"ab ", ""}, {"a  ", "ab"}}, 0},
            {{{"abc", "abcd"}, {"abc", "abcde"}, {"ab ", std::string(70000, 'q')}}, 2},
            {{{"abcd", "x"}, {"ab ", "y"}}, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.cacheRows);
            DSI::MemoryManager memory(Budget(1));
            DSI::TestSupport::TestMemoryContext context;
            auto columns = MakeColumns({{SQL_CHAR, 3}, {SQL_VARCHAR, 4}});
            auto first = DSI::RowBlockTesting::MakeHolder(*columns, 0);
            auto second = DSI::RowBlockTesting::MakeHolder(*columns, 1);
            std::atomic<bool> canceled{false};
            {
                ETSortedTemporaryTable table(&context, {{1, true}}, std::make_unique<ETTemporaryTableInfo>(columns.get(), &context, false, &memory),
                                             nullptr, 1024, 3, &canceled, nullptr, SQL_NC_LOW, false, &memory);
                for (const auto& [c3, v4] : c.rows)
                {
                    table.AppendRow();
                    SetBytes(*first, c3);
                    SetBytes(*second, v4);
                    table.WriteData(0, first.get(), nullptr);
                    table.WriteData(1, second.get(), nullptr);
                }
                // The pointer must be set before the next line goes through it. The count is taken
                // before the sort, so it reflects the writes alone.
                ASSERT_TRUE(table.GetInfo().m_longDataCacheTable);
                EXPECT_EQ(c.cacheRows, table.GetInfo().m_longDataCacheTable->GetNumRows());
                table.Sort();
                std::vector<std::pair<std::string, std::string>> read;
                while (table.Move(DSI::TEMP_TABLE_NEXT, 0))
                {
                    table.RetrieveData(0, first.get(), std::int32_t(0), std::int32_t(-1));
                    table.RetrieveData(1, second.get(), std::int32_t(0), std::int32_t(-1));
                    read.emplace_back(*GetBytes(*first), *GetBytes(*second));
                }
                std::vector<std::pair<std::string, std::string>> expected = c.rows;
                // Within each case the second values all differ, so ordering by them leaves no
                // ties and fixes one expected result.
                std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
                // Whole pairs are compared, so the trailing blanks of the CHAR values must come
                // back exactly as written.
                EXPECT_EQ(expected, read);
            }
            // The table's scope has ended, so its blocks and cache are gone before the records of
            // this query are cleared.
            memory.CleanupMemoryRecords(context.GetQueryID());
        }
    }
}
