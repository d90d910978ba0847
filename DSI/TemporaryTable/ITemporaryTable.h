#pragma once

#include <cstdint>

#include "DSI/IResult.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    class IResult;

    /// Row movements of the temporary tables' Move.
    enum TemporaryTableDirection : std::int32_t
    {
        TEMP_TABLE_FIRST = 0,
        TEMP_TABLE_LAST = 1,
        TEMP_TABLE_NEXT = 2,
        TEMP_TABLE_PRIOR = 3,
        TEMP_TABLE_ABSOLUTE = 4,
        TEMP_TABLE_RELATIVE = 6
    };

    /// A writable result: rows are appended and their cells written, then the table is read
    /// back through the result interface like any other result.
    class ITemporaryTable : public IResult
    {
    public:
        ~ITemporaryTable() override;

        // The answers every temporary table gives alike.

        /// Not supported: "FuncNotSupported".
        std::uint64_t BulkFetch(const BulkFetchRequest& in_request) override;
        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        /// Every column is kept.
        bool GetDataNeeded(std::uint16_t in_column) override;
        void MarkCell(const void* in_cellMarker) override;
        ResultType GetResultType() override;
        bool HasRowCount() override;
        bool IsBulkFetchSupported(const BulkFetchRequest& in_request) override;
        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;

        /// Opens a new row; the cells are written next with WriteData.
        virtual void AppendRow() = 0;

        /// Writes a cell of the row being appended from a value holder, or from a source
        /// result for a long value that the table caches; always false.
        virtual bool WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, IResult* in_source) = 0;

        /// The row a movement reaches over in_rowCount rows from io_row. True when it lands
        /// on a row; a step past the end leaves io_row on the last row (0 when empty), a step
        /// before the start on row 0, and both answer false. Another direction fails with
        /// "Invalid enum value %lld".
        static bool MoveRow(std::int32_t in_direction, std::int64_t in_offset, std::uint64_t in_rowCount, std::uint64_t& io_row);

        /// A cursor's movement: the first one (io_hasMoved false) starts before the first row,
        /// so that next lands on row 0 and relative n on row n - 1; later ones are MoveRow.
        static bool MoveCursor(std::int32_t in_direction, std::int64_t in_offset, std::uint64_t in_rowCount, bool& io_hasMoved, std::uint64_t& io_row);
    };
}
