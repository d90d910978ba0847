/*
 * Stores rows in a row list over a memory-mapped swap file and reads them back through a cursor.
 * InitializeColumns must run first, because it creates the row form, the view reader and the
 * appender that the other steps use. Writing goes AppendRow, WriteData for each cell, then
 * CommitRow; reading goes Move, then RetrieveData, which looks at the row the view reader was last
 * placed on. A cached long value is split: the row holds a prefix, and the row's bookmark, kept as
 * one extra cell after the table columns, leads to the whole value.
 */
#include "DSI/TemporaryTable/TableInRowlist.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIException.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/RowList.h"
#include "DSI/TemporaryTable/TemporaryTableErrors.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"
#include "Support/PlatformAbstraction/SwapFile.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/PrintBuffer.h"
#include "tools/filemap.h"
#include "tools/rowform.h"
#include "tools/rowlist.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        [[noreturn]] void ThrowFileMapCreationError(const kelvo_wstring& in_name)
        {
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FileMapCreationError), {in_name}));
        }

        /// The driver's row-list folder; none while swap files are to be encrypted, as the
        /// row lists cannot be.
        kelvo_wstring RowListFolder()
        {
            return DSIDriverSingleton::GetChilbertFilePath();
        }
    }

    TableInRowlist::TableInRowlist(std::unique_ptr<TemporaryTableInfo> in_info, std::uint64_t in_viewSize, bool in_referenceValues) :
        TableInRowlist(std::move(in_info), in_viewSize, in_referenceValues, RowListFolder())
    {
    }

    // Builds from the bottom up: the swap file, a map over its descriptor, then the row list over
    // the map. The view reader and appender stay null until InitializeColumns, since they need a
    // row form.
    TableInRowlist::TableInRowlist(
        std::unique_ptr<TemporaryTableInfo> in_info,
        std::uint64_t in_viewSize,
        bool in_referenceValues,
        const kelvo_wstring& in_folder) :
        m_info(std::move(in_info)),
        m_viewSize(in_viewSize),
        m_referenceValues(in_referenceValues)
    {
        KELVO_ASSERT(m_info);
        if (0 == in_folder.GetLength())
        {
            // No folder is given while swap files are to be encrypted: the rows are not
            // written anywhere else in the clear.
            ThrowFileMapCreationError(kelvo_wstring(u"(no row-list folder while swap files are encrypted)"));
        }
        m_file = std::make_unique<Support::SwapFile>(in_folder, nullptr);
        m_fileMap = filemap_open_fd(m_file->GetFileDescriptor(), 0);
        if (nullptr == m_fileMap)
        {
            ThrowFileMapCreationError(m_file->GetName());
        }
        KELVO_ASSERT_MSG(nullptr != m_fileMap, "%s", "nullptr != filemap");
        m_rowList = rowlist_create(m_fileMap, static_cast<std::size_t>(m_viewSize));
        if (nullptr == m_rowList)
        {
            // The destructor does not run for an object whose constructor throws, so the map is
            // closed by hand here. The file is held by a smart pointer and goes by itself.
            filemap_close(m_fileMap);
            throw std::runtime_error("rowlist_create() failed");
        }
    }

    TableInRowlist::~TableInRowlist()
    {
        // Teardown runs from user to used: the appender and view reader work on the row list and
        // row form, the row list lies over the map, and the map uses the file's descriptor.
        // Closing the file or map earlier would leave the layers above working on something
        // already gone.
        m_appender.reset();
        m_view.reset();
        rowlist_destroy(m_rowList);
        rowform_destroy(m_rowForm);
        filemap_close(m_fileMap);
        m_file.reset();
        m_info.reset();
    }

    // May succeed only once per table, as the assertion on m_rowForm demands. The order of the
    // numbers sets the cell order in the row: with {4, 2}, cell 0 is table column 4, cell 1 is
    // table column 2, and a bookmark would be cell 2. m_isVariableLength is filled in that same
    // cell order.
    void TableInRowlist::InitializeColumns(const std::vector<std::uint16_t>& in_columnNumbers)
    {
        KELVO_ASSERT(!m_rowForm);
        m_columnNumbers = in_columnNumbers.empty() ? std::vector<std::uint16_t>{0} : in_columnNumbers;
        // The bookmark column follows the table columns and is numbered by 16 bits too.
        if (m_columnNumbers.size() >= 0xFFFF)
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        std::vector<std::uint32_t> alignments;
        for (std::uint16_t number : m_columnNumbers)
        {
            if (number >= m_info->m_columns->GetColumnCount())
            {
                ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
            }
            const Support::SqlTypeMetadata* const metadata = m_info->m_columns->GetColumn(number)->GetMetadata();
            alignments.push_back(metadata->GetAlignment());
            m_isVariableLength.push_back(metadata->IsCharacterOrBinaryType());
        }
        // The bookmark is the last cell, so its index equals GetColumnCount(), which does not
        // count it. RetrieveData, WriteData and CommitRow all rely on that position.
        if (m_info->m_bookmarkData)
        {
            alignments.push_back(m_info->m_bookmarkData->GetMetadata()->GetAlignment());
            m_isVariableLength.push_back(true);
        }
        m_rowForm = rowform_create(static_cast<std::uint32_t>(alignments.size()), alignments.data());
        if (nullptr == m_rowForm)
        {
            // rowform_create reports its reason through errno: running out of memory becomes
            // bad_alloc, and anything else is expected to be EINVAL, a rejected alignment list or
            // count.
            if (ENOMEM == errno)
            {
                KELVO_THROW(std::bad_alloc());
            }
            KELVO_ASSERT_MSG(EINVAL == errno, "%s", "Should never happen.");
            throw std::runtime_error("RowForm::RowForm:(): Invalid argument(s).");
        }
        m_view = std::make_unique<RowListView>(m_rowList, m_rowForm);
        m_appender = std::make_unique<RowListAppender>(m_rowForm, m_rowList, m_viewSize, m_referenceValues);
    }

    std::uint16_t TableInRowlist::GetColumnCount() const
    {
        return static_cast<std::uint16_t>(m_columnNumbers.size());
    }

    // Takes a cell index, not a table column number, and translates it before looking at the
    // flags. A table column beyond the end of the flag vector counts as not cached. The index is
    // not checked here, so callers test it against GetColumnCount() first.
    bool TableInRowlist::IsCachedLongColumn(std::uint16_t in_column) const
    {
        const std::uint16_t number = m_columnNumbers[in_column];
        return (number < m_info->m_isLongDataCached.size()) && m_info->m_isLongDataCached[number];
    }

    // Puts the cursor before the first row again, so RetrieveData is refused until the next
    // successful Move. Setting m_isFlushed keeps that Move from flushing. The appender is created
    // after the view reader, so testing it alone covers both.
    void TableInRowlist::CloseCursor()
    {
        m_currentRow = 0;
        m_hasMoved = false;
        m_isFlushed = true;
        if (m_appender)
        {
            m_appender->Clear();
            m_view->Clear();
        }
    }

    // Copies a cell of the current row and returns true when bytes of it remain past the part
    // copied. Offset and maximum size shape the result only for variable-length cells; a
    // fixed-length cell is copied whole. For a 256-byte cell, offset 100 with maximum 50 leaves
    // 156 bytes, copies 50 and returns true; offset 200 with maximum 100 copies the last 56 and
    // returns false.
    bool TableInRowlist::CopyCell(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        const ValRef cell = m_view->GetCell(in_column);
        // A negative length is NULL; an empty value may come back without an address (a row
        // store holding empty values only has no bytes at all).
        if ((cell.leng < 0) || ((nullptr == cell.data) && (0 != cell.leng)))
        {
            io_data->SetNull(true);
            return false;
        }
        io_data->SetNull(false);
        // An offset equal to the length is allowed and gives an empty, non-null result; one byte
        // further throws.
        if ((in_offset < 0) || (std::intptr_t(in_offset) > cell.leng))
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        const std::uint8_t* source = cell.data;
        std::uint64_t count = static_cast<std::uint64_t>(cell.leng);
        bool more = false;
        if (m_isVariableLength[in_column])
        {
            const std::uint64_t remaining = count - std::uint64_t(in_offset);
            source += in_offset;
            count = remaining;
            // A maximum of -1 means no limit.
            if (-1 != in_maxSize)
            {
                const std::uint32_t maxSize = KELVO_NUMERIC_CAST(std::uint32_t, in_maxSize);
                if (maxSize < remaining)
                {
                    count = maxSize;
                    more = true;
                }
            }
        }
        const std::uint32_t length = KELVO_NUMERIC_CAST(std::uint32_t, count);
        io_data->SetLength(length);
        // The length is set before the copy because it also serves as the bound of the
        // destination. An empty value skips the copy, as its source may have no address.
        if (0 != length)
        {
            kelvo_memcpy(io_data->GetBuffer(), io_data->GetLength(), source, length);
        }
        return more;
    }

    bool TableInRowlist::RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize)
    {
        KELVO_ASSERT(io_data);
        if (!m_view || !m_hasMoved || (in_column >= GetColumnCount()))
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        if (!IsCachedLongColumn(in_column))
        {
            return CopyCell(in_column, io_data, in_offset, in_maxSize);
        }
        // The prefix in the row can answer alone only if it holds more than was asked for. Offset
        // 0 with maximum 100 on a full 256-byte prefix returns true from here. Offset 200 with
        // maximum 100 finds only 56 bytes, so the whole request is answered again below from the
        // full value, replacing what was copied. NULL is settled by the row itself.
        if (std::uint32_t(in_offset) < s_maxCachedLOBSize)
        {
            if (CopyCell(in_column, io_data, in_offset, in_maxSize))
            {
                return true;
            }
            if (io_data->IsNull())
            {
                return false;
            }
        }
        if (!m_info->m_bookmarkData)
        {
            io_data->SetNull(true);
            return false;
        }
        // The bookmark object belongs to the table description and is overwritten by each such
        // lookup. It is loaded before either path below, so an override of RetrieveDataFromSource
        // can find the current row's bookmark in it.
        Support::SqlData* const bookmark = m_info->m_bookmarkData.get();
        bookmark->SetNull(false);
        CopyCell(GetColumnCount(), bookmark, 0, -1);
        const std::uint16_t tableColumn = m_columnNumbers[in_column];
        if (m_info->m_longDataCacheTable)
        {
            return m_info->m_longDataCacheTable->RetrieveAtBookmark(*bookmark, tableColumn, io_data, in_offset, in_maxSize);
        }
        return RetrieveDataFromSource(tableColumn, io_data, in_offset, in_maxSize);
    }

    bool TableInRowlist::GetRowCount(std::uint64_t& out_rowCount)
    {
        out_rowCount = rowlist_rowcount(m_rowList);
        return true;
    }

    IColumns* TableInRowlist::GetSelectColumns()
    {
        return m_info->m_columns;
    }

    bool TableInRowlist::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        KELVO_ASSERT(m_appender);
        if (!m_isFlushed && (rowlist_count(m_rowList) > 1))
        {
            // Rows are read from flushed views: the open one is closed first.
            FlushRows();
        }
        // MoveCursor updates m_hasMoved and m_currentRow; nowhere else does m_hasMoved become
        // true. A false result here leaves the view reader where it was.
        if (!MoveCursor(in_direction, in_offset, m_appender->GetCommittedRowCount(), m_hasMoved, m_currentRow))
        {
            return false;
        }
        return m_view->MovetoRow(m_currentRow);
    }

    // Opens the row without storing any cell. With a long-data cache, a row is opened there too
    // and its bookmark is saved at once, to be staged by CommitRow; the two tables must therefore
    // be appended to in step.
    void TableInRowlist::AppendRow()
    {
        m_isFlushed = false;
        if (m_info->m_longDataCacheTable)
        {
            LongDataCacheTable& cache = *m_info->m_longDataCacheTable;
            cache.AppendRow();
            m_bookmarkBuffer.resize(cache.GetBookmarkSize());
            cache.GetBookmark(m_bookmarkBuffer.data(), static_cast<std::uint32_t>(m_bookmarkBuffer.size()));
        }
    }

    bool TableInRowlist::WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, IResult* in_source)
    {
        KELVO_ASSERT(in_sqlData);
        KELVO_ASSERT(m_appender);
        const std::uint16_t count = GetColumnCount();
        // The index just past the table columns is accepted as the bookmark cell, provided the
        // description has a bookmark.
        if ((in_column > count) || ((in_column == count) && !m_info->m_bookmarkData))
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        if ((in_column < count) && IsCachedLongColumn(in_column) && !in_sqlData->IsNull())
        {
            // Without a source result the row's prefix is staged here: a 1000-byte value puts 256
            // bytes in the row, a 100-byte value all 100. The full value then goes to
            // WriteDataToCacheFromSource in either case, so a class that writes non-null cached
            // long values has to override it.
            if (nullptr == in_source)
            {
                m_appender->Put(in_column, in_sqlData, std::min(in_sqlData->GetLength(), s_maxCachedLOBSize));
            }
            WriteDataToCacheFromSource(m_columnNumbers[in_column], m_columnNumbers[in_column], in_sqlData, in_source);
            return false;
        }
        // A source result is accepted only with a non-null cached long value; a NULL one is staged
        // below like an ordinary cell and must come without a source.
        if (nullptr != in_source)
        {
            ThrowTemporaryTableInvalidArgument(__FILE__, __LINE__);
        }
        m_appender->Put(in_column, in_sqlData, in_sqlData->GetLength());
        return false;
    }

    std::int64_t TableInRowlist::View(std::uint64_t in_view)
    {
        KELVO_ASSERT(m_view);
        return m_view->View(in_view);
    }

    // Reached from RetrieveData when a cached long value is needed in full and the description has
    // no long-data cache table. The column passed is the table's number, not the cell index.
    bool TableInRowlist::RetrieveDataFromSource(std::uint16_t, Support::SqlData*, std::int32_t, std::int32_t)
    {
        ThrowTemporaryTableInvalidOperation("RetrieveDataFromSource", __FILE__, __LINE__);
    }

    bool TableInRowlist::WriteDataToCacheFromSource(std::uint16_t, std::uint16_t, Support::SqlData*, IResult*)
    {
        ThrowTemporaryTableInvalidOperation("WriteDataToCacheFromSource", __FILE__, __LINE__);
    }

    void TableInRowlist::FlushRows()
    {
        KELVO_ASSERT(m_appender);
        m_appender->Flush();
        m_isFlushed = true;
        AccountFileGrowth();
    }

    void TableInRowlist::AccountFileGrowth()
    {
        // The map grows the file through its descriptor, past the swap file's own writes:
        // the growth counts against the swap-disk budget every swap file shares.
        m_file->AccountGrowth(filemap_size(m_fileMap));
    }

    // Stages the bookmark saved by AppendRow as the last cell, then commits the row. When no
    // long-data cache supplied one, the buffer is empty and the bookmark cell is left to the
    // caller's WriteData. File growth is accounted after every commit, full view or not, so going
    // over the disk budget shows up at the row that caused it.
    bool TableInRowlist::CommitRow()
    {
        KELVO_ASSERT(m_appender);
        if (m_info->m_bookmarkData && !m_bookmarkBuffer.empty())
        {
            m_appender->Put(GetColumnCount(), m_bookmarkBuffer.data(), static_cast<std::uint32_t>(m_bookmarkBuffer.size()));
        }
        m_isFlushed = m_appender->Alloc();
        AccountFileGrowth();
        return m_isFlushed;
    }

    std::uint64_t TableInRowlist::GetNonEmptyCount() const
    {
        return rowlist_nonempty_count(m_rowList);
    }
}
