/*
 * Provides input relations of nullable integers, join conditions over them and a SQLite oracle, so
 * that a join's rows can be compared with those of an independent engine. SeededInputs makes two
 * tables that can be handed both to the relations and to SqliteJoin. Drain collects what a join
 * delivers, and Sorted puts either result into one order for comparison. The conditions answer
 * UNKNOWN for NULL keys, as SQL does, so both engines leave such keys unmatched. SqliteJoin lists
 * the left table's key and id before the right table's, and a drained join must have its columns
 * in that order too.
 */
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include "DSI/IColumns.h"
#include "SQLEngine/Executor/ETree/Relational/ETJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinAlgorithmBase.h"
#include "SQLEngine/Executor/ETree/ETreeTestSupport.h"

namespace Kelvo::SQLEngine::ETTesting
{
    using IntRow = std::vector<OptionalInt>;

    /// A relation over rows of nullable integers; the row count it answers can be set apart
    /// from the rows it holds (unknown, or a count the server made up).
    class TableRelation : public VectorRelation
    {
    public:
        // The base gets one empty value per row, so that its cursor runs over as many rows as the
        // table has; the cells themselves come from m_table. Bases are initialised before members,
        // so the size is read before in_table is moved away.
        TableRelation(std::uint16_t in_columnCount, std::vector<IntRow> in_table) :
            VectorRelation(std::vector<OptionalInt>(in_table.size())),
            m_columnCount(in_columnCount),
            m_table(std::move(in_table))
        {
        }

        std::uint16_t GetColumnCount() const override
        {
            return m_columnCount;
        }

        // An unknown count answers false and leaves out_count untouched. Otherwise an announced
        // count wins over the real one: a table of 3 rows with 1000 announced answers 1000.
        bool GetRowCount(std::uint64_t& out_count) override
        {
            if (!m_knowsCount)
            {
                return false;
            }
            out_count = m_announcedCount ? *m_announcedCount : m_table.size();
            return true;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            ++m_retrievals;
            SetInt(io_request, Cell(in_column));
            // An integer is delivered whole in one call, so there is never more to fetch.
            return false;
        }

        std::uint32_t GetBookmarkSize() override
        {
            return m_bookmarkSize;
        }

        /// The current row's cell.
        OptionalInt Cell(std::uint16_t in_column) const
        {
            // Does not add to m_retrievals, so a condition that reads cells this way leaves that
            // count to the calls of RetrieveData. at() throws if the cursor is not on a row.
            return m_table.at(static_cast<std::size_t>(m_position)).at(in_column);
        }

        std::uint16_t m_columnCount;
        std::vector<IntRow> m_table;
        std::uint32_t m_bookmarkSize = sizeof(std::int64_t);
        bool m_knowsCount = true;
        // Used only while m_knowsCount is true; when empty, the real number of rows is answered.
        std::optional<std::uint64_t> m_announcedCount;
    };

    /// Two nullable integer columns with their descriptions; optionally no column needed.
    class TypedRelation : public TableRelation
    {
    public:
        // Keeps a reference to the columns, not a copy, so they must outlive the relation. The
        // column count is fixed at 2, so each row needs two cells.
        TypedRelation(const DSI::IColumns& in_columns, std::vector<IntRow> in_rows, bool in_dataNeeded = true) :
            TableRelation(2, std::move(in_rows)),
            m_columns(in_columns),
            m_dataNeeded(in_dataNeeded)
        {
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override
        {
            return m_columns.GetColumn(in_column);
        }

        DSI::IColumns* GetColumns() const override
        {
            // The interface wants a non-const pointer from a const method. It leads to the
            // caller's own columns, so a change made through it would show there.
            return const_cast<DSI::IColumns*>(&m_columns);
        }

        bool GetDataNeeded(std::uint16_t /*in_column*/) const override
        {
            return m_dataNeeded;
        }

        void Open(const Context& in_context) override
        {
            ++m_opens;
            TableRelation::Open(in_context);
        }

        const DSI::IColumns& m_columns;
        bool m_dataNeeded;
        // Counts each call of Open, so a test can tell how often an input was opened.
        int m_opens = 0;
    };

    /// left.column == right.column over the current rows of two relations (NULL: UNKNOWN).
    class CellsEqual : public FixedBoolean
    {
    public:
        // Both relations are borrowed and must outlive the condition. The value given to the base
        // is only a placeholder, as Evaluate is overridden.
        CellsEqual(const TableRelation* in_left, std::uint16_t in_leftColumn, const TableRelation* in_right,
                   std::uint16_t in_rightColumn) :
            FixedBoolean(ET_UNKNOWN),
            m_left(in_left),
            m_leftColumn(in_leftColumn),
            m_right(in_right),
            m_rightColumn(in_rightColumn)
        {
        }

        ETBoolean Evaluate() override
        {
            // Reads whatever rows the two inputs stand on now, so it suits a join only while those
            // are the rows being paired. An algorithm that has read ahead into memory needs
            // CellsEqualThrough.
            const OptionalInt left = m_left->Cell(m_leftColumn);
            const OptionalInt right = m_right->Cell(m_rightColumn);
            // Two NULLs are UNKNOWN as well, not equal.
            if (!left || !right)
            {
                return ET_UNKNOWN;
            }
            return (*left == *right) ? ET_TRUE : ET_FALSE;
        }

        const TableRelation* m_left;
        std::uint16_t m_leftColumn;
        const TableRelation* m_right;
        std::uint16_t m_rightColumn;
    };

    /// join.column(a) == join.column(b), read through the join itself (NULL: UNKNOWN), so
    /// that the rows held in memory are the ones compared.
    class CellsEqualThrough : public FixedBoolean
    {
    public:
        CellsEqualThrough(ETRelationalExpr* in_join, std::uint16_t in_left, std::uint16_t in_right) :
            FixedBoolean(ET_UNKNOWN),
            m_join(in_join),
            m_left(in_left),
            m_right(in_right),
            m_request(IntegerType(), false)
        {
        }

        ETBoolean Evaluate() override
        {
            m_join->RetrieveData(m_left, m_request);
            // Both cells go through the same request, so the left value must be taken out before
            // the second retrieval overwrites it.
            const OptionalInt left = IntOf(m_request);
            m_join->RetrieveData(m_right, m_request);
            const OptionalInt right = IntOf(m_request);
            if (!left || !right)
            {
                return ET_UNKNOWN;
            }
            return (*left == *right) ? ET_TRUE : ET_FALSE;
        }

        ETRelationalExpr* m_join;
        std::uint16_t m_left;
        std::uint16_t m_right;
        ETDataRequest m_request;
    };

    /// Every row of an open relation, column by column.
    inline std::vector<IntRow> Drain(ETRelationalExpr& io_relation)
    {
        std::vector<IntRow> rows;
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 0};
        ETDataRequest request(IntegerType(), false);
        // Moves before it reads, so a row the relation already stands on is left out. Afterwards
        // the relation is past its end and must be reset before another pass.
        while (io_relation.Move(next))
        {
            IntRow row;
            for (std::uint16_t column = 0; column < io_relation.GetColumnCount(); ++column)
            {
                io_relation.RetrieveData(column, request);
                row.push_back(IntOf(request));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // A new kind needs a case in both AlgorithmJoinType and SqliteJoin. The first turns any kind
    // it does not list into an inner join, so the two would otherwise compare different joins.
    enum class JoinKind
    {
        CROSS,
        INNER,
        LEFT,
        RIGHT,
        FULL
    };

    /// The join algorithms' code of a join kind (a cross join is an inner join without condition).
    std::int32_t AlgorithmJoinType(JoinKind in_kind)
    {
        switch (in_kind)
        {
            case JoinKind::LEFT: return JoinAlgorithmBase::LEFT_OUTER_JOIN;
            case JoinKind::RIGHT: return JoinAlgorithmBase::RIGHT_OUTER_JOIN;
            case JoinKind::FULL: return JoinAlgorithmBase::FULL_OUTER_JOIN;
            default: return JoinAlgorithmBase::INNER_JOIN;
        }
    }

    /// Two tables (key, id) with NULL keys and repeated keys, the same in SQLite.
    struct JoinInputs
    {
        std::vector<IntRow> m_left;
        std::vector<IntRow> m_right;
    };

    // Adds one row to each side beyond the counts asked for, so even counts of 0 give one row per
    // side. Ids count up from 1000 on the left and 2000 on the right, which tells rows with equal
    // keys apart. They stay unique within a side up to 999 drawn rows; one more would repeat the
    // 1999 or 2999 of the added row.
    inline JoinInputs SeededInputs(std::uint32_t in_seed, std::size_t in_leftRows, std::size_t in_rightRows)
    {
        // One generator serves both sides, left first, so a different left count also changes the
        // keys on the right. The same seed and counts repeat the same tables with a given standard
        // library; another library may draw other keys.
        std::mt19937 random(in_seed);
        // Each of the 13 values is equally likely, so about 2 keys in 13 become NULL and the rest
        // repeat often once a side has more than a few rows.
        std::uniform_int_distribution<int> key(0, 12);
        const auto makeRows = [&](std::size_t in_count, int in_idBase) {
            std::vector<IntRow> rows;
            for (std::size_t i = 0; i < in_count; ++i)
            {
                const int k = key(random);
                // Keys 11 and 12 stand for NULL; 9 and 10 hardly meet the other side.
                rows.push_back({(k >= 11) ? OptionalInt() : OptionalInt(k), in_idBase + static_cast<int>(i)});
            }
            return rows;
        };
        JoinInputs inputs;
        inputs.m_left = makeRows(in_leftRows, 1000);
        inputs.m_right = makeRows(in_rightRows, 2000);
        // Keys only one side has, so that both outer sides have unmatched rows.
        inputs.m_left.push_back({OptionalInt(77), 1999});
        // 77 and 88 lie outside the drawn range of 0 to 12, so these two rows can never find a
        // partner.
        inputs.m_right.push_back({OptionalInt(88), 2999});
        return inputs;
    }

    /// One join of seeded inputs compared with SQLite's rows.
    struct OracleCase
    {
        const char* m_name;
        JoinKind m_kind;
        std::uint32_t m_seed;
        // The rows to draw for each side; SeededInputs adds its unmatched row on top of these.
        std::size_t m_leftRows;
        std::size_t m_rightRows;
    };

    // SQL promises no row order without ORDER BY, so both results need sorting before they are
    // compared. Duplicates are kept, so a pair delivered twice still shows as a difference.
    inline std::vector<IntRow> Sorted(std::vector<IntRow> in_rows)
    {
        std::sort(in_rows.begin(), in_rows.end());
        return in_rows;
    }

    // Builds a fresh in-memory database for each call, so no rows remain from an earlier case. The
    // SQLite library must support RIGHT and FULL JOIN.
    inline std::vector<IntRow> SqliteJoin(const JoinInputs& in_inputs, JoinKind in_kind)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        sqlite3_exec(db, "CREATE TABLE t1(k INTEGER, id INTEGER); CREATE TABLE t2(k INTEGER, id INTEGER)", nullptr,
                     nullptr, nullptr);
        const auto fill = [&](const char* in_table, const std::vector<IntRow>& in_rows) {
            sqlite3_stmt* insert = nullptr;
            // A table name cannot be bound as a parameter, so it is joined into the text; the
            // values are bound.
            const std::string sql = std::string("INSERT INTO ") + in_table + " VALUES (?, ?)";
            sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
            for (const IntRow& row : in_rows)
            {
                for (int column = 0; column < 2; ++column)
                {
                    if (row[column])
                    {
                        // SQLite numbers parameters from 1, while the row's cells count from 0.
                        sqlite3_bind_int(insert, column + 1, *row[column]);
                    }
                    else
                    {
                        sqlite3_bind_null(insert, column + 1);
                    }
                }
                EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
                // A statement that has been stepped must be reset before it can be bound again.
                // Reset keeps the old bindings, which does no harm here because both parameters
                // are bound anew for each row.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        };
        fill("t1", in_inputs.m_left);
        fill("t2", in_inputs.m_right);
        // Indexes keep SQLite's outer joins of large tables from testing every pair.
        sqlite3_exec(db, "CREATE INDEX t1k ON t1(k); CREATE INDEX t2k ON t2(k)", nullptr, nullptr, nullptr);
        const char* join = "";
        switch (in_kind)
        {
            // Without a condition every pair is returned: 3 left rows and 4 right rows give 12.
            case JoinKind::CROSS: join = "CROSS JOIN t2"; break;
            case JoinKind::INNER: join = "JOIN t2 ON t1.k = t2.k"; break;
            case JoinKind::LEFT: join = "LEFT JOIN t2 ON t1.k = t2.k"; break;
            case JoinKind::RIGHT: join = "RIGHT JOIN t2 ON t1.k = t2.k"; break;
            case JoinKind::FULL: join = "FULL JOIN t2 ON t1.k = t2.k"; break;
        }
        const std::string sql = std::string("SELECT t1.k, t1.id, t2.k, t2.id FROM t1 ") + join;
        sqlite3_stmt* select = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr));
        std::vector<IntRow> rows;
        while (SQLITE_ROW == sqlite3_step(select))
        {
            IntRow row;
            for (int column = 0; column < 4; ++column)
            {
                // The type is tested first because sqlite3_column_int gives 0 for NULL, which
                // would look like the real key 0. In a full join the left row (77, 1999) comes
                // back as 77, 1999, NULL, NULL.
                row.push_back((SQLITE_NULL == sqlite3_column_type(select, column))
                                  ? OptionalInt()
                                  : OptionalInt(sqlite3_column_int(select, column)));
            }
            rows.push_back(std::move(row));
        }
        // Must come before the close, since sqlite3_close refuses to close a connection that still
        // has open statements.
        sqlite3_finalize(select);
        sqlite3_close(db);
        return rows;
    }
}
