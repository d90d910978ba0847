// A million rows sorted by the sorted temporary table under a 1 MiB budget come out in the
// order SQLite gives the same rows (up to ties).

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "SortTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::SortTesting;

namespace SortReference
{
    constexpr std::int32_t ROWS = 1000000;

    struct Row
    {
        std::optional<std::int32_t> k1;
        std::optional<std::string> k2;
        std::int32_t id;
    };

    Row MakeRow(std::mt19937& io_random, std::int32_t in_id)
    {
        Row row{std::nullopt, std::nullopt, in_id};
        if (0 != io_random() % 20)
        {
            row.k1 = static_cast<std::int32_t>(io_random() % 5000) - 2500;
        }
        if (0 != io_random() % 7)
        {
            row.k2 = std::string(1 + io_random() % 3, static_cast<char>('a' + io_random() % 26));
        }
        return row;
    }

    /// The long payload of a row, derived from its id: NULL but for every tenth row.
    std::optional<std::string> Lob(std::int32_t in_id)
    {
        if (0 != in_id % 10)
        {
            return std::nullopt;
        }
        // Every hundredth value is longer than a row keeps and goes to the long-data cache.
        const std::size_t length = (0 == in_id % 100) ? 300 + static_cast<std::size_t>(in_id % 3000) : static_cast<std::size_t>(in_id % 200);
        std::string value(length, static_cast<char>('A' + in_id % 23));
        if (!value.empty())
        {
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
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (const Row& row : in_rows)
        {
            row.k1 ? sqlite3_bind_int(insert, 1, *row.k1) : sqlite3_bind_null(insert, 1);
            row.k2 ? sqlite3_bind_text(insert, 2, row.k2->data(), static_cast<int>(row.k2->size()), SQLITE_TRANSIENT)
                   : sqlite3_bind_null(insert, 2);
            sqlite3_bind_int(insert, 3, row.id);
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        std::vector<std::pair<std::optional<std::int32_t>, std::optional<std::string>>> order;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT k1, k2 FROM t ORDER BY k1 ASC NULLS FIRST, k2 DESC NULLS LAST", -1, &select, nullptr);
        while (SQLITE_ROW == sqlite3_step(select))
        {
            std::optional<std::int32_t> k1;
            std::optional<std::string> k2;
            if (SQLITE_NULL != sqlite3_column_type(select, 0))
            {
                k1 = sqlite3_column_int(select, 0);
            }
            if (SQLITE_NULL != sqlite3_column_type(select, 1))
            {
                k2 = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)), static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
            }
            order.emplace_back(k1, k2);
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return order;
    }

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
        ASSERT_EQ(rows.size(), reference.size());

        DSI::MemoryManager memory(Budget(1));
        DSI::TestSupport::TestMemoryContext context;
        auto columns = MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 8}, {SQL_INTEGER}, {SQL_LONGVARBINARY, 1000000}});
        std::vector<std::unique_ptr<Support::SqlData>> holders;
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
            EXPECT_TRUE(table.GetSwapManager().HasSwapDevice());
            table.SetMoveMode(ET_MOVE_FORWARD_ONLY);
            std::vector<bool> seen(rows.size(), false);
            std::size_t position = 0;
            while (table.Move(DSI::TEMP_TABLE_NEXT, 0))
            {
                ASSERT_LT(position, reference.size());
                for (std::uint16_t column = 0; column < 4; ++column)
                {
                    table.RetrieveData(column, holders[column].get(), std::int32_t(0), std::int32_t(-1));
                }
                const std::optional<std::int32_t> k1 = GetInt(*holders[0]);
                const std::optional<std::string> k2 = GetBytes(*holders[1]);
                ASSERT_EQ(reference[position].first, k1) << "row " << position;
                ASSERT_EQ(reference[position].second, k2) << "row " << position;
                const std::int32_t id = *GetInt(*holders[2]);
                ASSERT_FALSE(seen[static_cast<std::size_t>(id)]) << "id " << id << " twice";
                seen[static_cast<std::size_t>(id)] = true;
                ASSERT_EQ(rows[static_cast<std::size_t>(id)].k1, k1);
                ASSERT_EQ(rows[static_cast<std::size_t>(id)].k2, k2);
                ASSERT_EQ(Lob(id), GetBytes(*holders[3]));
                ++position;
            }
            EXPECT_EQ(rows.size(), position);
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
    }
}
