/*
 * Supplies the default answers of temporary tables and the cursor arithmetic they can share.
 * MoveCursor treats a cursor's first movement specially and then relies on MoveRow, which turns a
 * direction into a target row. Step computes relative targets without overflow, and Land clamps a
 * target onto the rows and reports whether it hit one. The row and the moved flag belong to the
 * caller; nothing is stored here.
 */
#include "DSI/TemporaryTable/ITemporaryTable.h"

#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "Support/Assertions.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    ITemporaryTable::~ITemporaryTable() = default;

    std::uint64_t ITemporaryTable::BulkFetch(const BulkFetchRequest&)
    {
        ThrowTemporaryTableError(Support::MessageKeys::FuncNotSupported);
    }

    void ITemporaryTable::SetDataNeeded(std::uint16_t, bool)
    {
    }

    bool ITemporaryTable::GetDataNeeded(std::uint16_t)
    {
        return true;
    }

    void ITemporaryTable::MarkCell(const void*)
    {
    }

    ResultType ITemporaryTable::GetResultType()
    {
        return RESULT_SET;
    }

    bool ITemporaryTable::HasRowCount()
    {
        return true;
    }

    bool ITemporaryTable::IsBulkFetchSupported(const BulkFetchRequest&)
    {
        // Has to agree with BulkFetch, which throws here: a table that overrides one needs to
        // override the other.
        return false;
    }

    void ITemporaryTable::SetCursorType(std::uint32_t)
    {
    }

    void ITemporaryTable::SetFetchRowsetSize(std::uint64_t)
    {
    }

    namespace
    {
        /// Puts io_row on the target when it is a row, else on the nearer end.
        bool Land(std::int64_t in_target, std::uint64_t in_rowCount, std::uint64_t& io_row)
        {
            // The sign is tested before the cast below, which would turn -1 into a huge row number
            // and put the cursor on the last row instead of row 0.
            if (in_target < 0)
            {
                io_row = 0;
                return false;
            }
            if (static_cast<std::uint64_t>(in_target) >= in_rowCount)
            {
                // With 5 rows, target 5 leaves io_row on 4. With no rows, in_rowCount - 1 would
                // wrap around, hence the 0.
                io_row = (0 == in_rowCount) ? 0 : in_rowCount - 1;
                return false;
            }
            io_row = static_cast<std::uint64_t>(in_target);
            return true;
        }

        /// io_row + in_step without overflow, clamped into int64.
        std::int64_t Step(std::uint64_t in_row, std::int64_t in_step)
        {
            // Larger row numbers are pinned to INT64_MAX, since the plain cast would make them
            // negative.
            const std::int64_t row = (in_row > std::uint64_t(INT64_MAX)) ? INT64_MAX : static_cast<std::int64_t>(in_row);
            std::int64_t target = 0;
            if (__builtin_add_overflow(row, in_step, &target))
            {
                // Saturates in the direction of the step: row 5 plus INT64_MAX gives INT64_MAX, so
                // Land sees a very large target and not a wrapped negative one.
                return (in_step > 0) ? INT64_MAX : INT64_MIN;
            }
            return target;
        }
    }

    bool ITemporaryTable::MoveRow(std::int32_t in_direction, std::int64_t in_offset, std::uint64_t in_rowCount, std::uint64_t& io_row)
    {
        switch (in_direction)
        {
            case TEMP_TABLE_FIRST:
                io_row = 0;
                return 0 < in_rowCount;
            case TEMP_TABLE_LAST:
                // An empty table gives target -1, so Land answers false with row 0.
                return Land(static_cast<std::int64_t>(in_rowCount) - 1, in_rowCount, io_row);
            case TEMP_TABLE_NEXT:
                return Land(Step(io_row, 1), in_rowCount, io_row);
            case TEMP_TABLE_PRIOR:
                return Land(Step(io_row, -1), in_rowCount, io_row);
            case TEMP_TABLE_ABSOLUTE:
                return Land(in_offset, in_rowCount, io_row);
            case TEMP_TABLE_RELATIVE:
                return Land(Step(io_row, in_offset), in_rowCount, io_row);
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_direction));
        }
        return false;
    }

    bool ITemporaryTable::MoveCursor(std::int32_t in_direction, std::int64_t in_offset, std::uint64_t in_rowCount, bool& io_hasMoved, std::uint64_t& io_row)
    {
        if (io_hasMoved)
        {
            return MoveRow(in_direction, in_offset, in_rowCount, io_row);
        }
        std::int32_t direction = in_direction;
        std::int64_t offset = in_offset;
        // The position before the first row is -1, which the unsigned io_row cannot hold. Next
        // therefore becomes first, and relative n is counted as n - 1 from row 0: relative 3 lands
        // on row 2, relative 0 gives target -1 and answers false.
        if (TEMP_TABLE_NEXT == direction)
        {
            direction = TEMP_TABLE_FIRST;
        }
        else if ((TEMP_TABLE_RELATIVE == direction) && (offset > INT64_MIN))
        {
            // INT64_MIN is kept as it is, because decrementing it would overflow and it lies
            // before the start anyway.
            --offset;
        }
        io_row = 0;
        // Set before the outcome is known, so a first movement that misses still uses up the
        // starting position.
        io_hasMoved = true;
        return MoveRow(direction, offset, in_rowCount, io_row);
    }
}
