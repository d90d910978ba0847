/*
 * Reads a whole source result into memory during construction, sorts it once and then serves the
 * rows forward, one at a time. InitializeData copies each value into a cell and builds byte keys
 * whose plain comparison gives the row order. After that Move only shifts an index over the sorted
 * rows and RetrieveData copies from the row at that index, so a Move must come before the first
 * read. The source object outlives its cursor because the column metadata still comes from it.
 */
#include "SQLEngine/DSIExt/DSIExtSortedResultSet.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DSIExtSortKeyGetterFactory.h"
#include "SQLEngine/DSIExt/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/SEUtilities.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISortKeyGetter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/MessageKeys.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    // The rows are read and sorted in the body, so an error raised by the source or by a key
    // getter leaves from this constructor. The read needs m_sortSpecs, m_provider and
    // m_isNullFirst already set.
    DSIExtSortedResultSet::DSIExtSortedResultSet(
        DSI::IStatement* in_statement,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
        std::unique_ptr<DSI::IResult> in_source,
        std::vector<DSIExtSortSpec> in_sortSpecs,
        DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_compress) :
        m_statement(in_statement),
        m_context(in_context),
        m_source(std::move(in_source)),
        m_sortSpecs(std::move(in_sortSpecs)),
        m_provider(in_provider),
        // Every catalog order is ascending: NULL comes first when it sorts low or at the start.
        m_isNullFirst((SQL_NC_LOW == in_nullCollation) || (SQL_NC_START == in_nullCollation))
    {
        if (!m_source)
        {
            SETHROW_INVALID_ARG();
        }
        if (nullptr == m_provider)
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT(m_statement);
        InitializeData(in_compress);
    }

    DSIExtSortedResultSet::~DSIExtSortedResultSet() = default;

    std::uint64_t DSIExtSortedResultSet::BulkFetch(const DSI::BulkFetchRequest&)
    {
        KELVO_THROW(DSI::DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    void DSIExtSortedResultSet::CloseCursor()
    {
        m_isStarted = false;
        m_isFirstMoveDone = false;
        m_position = 0;
    }

    // The flags grow on demand: setting column 3 on an empty list makes four entries, with columns
    // 0 to 2 not needed. RetrieveData does not look at them, as every column is already in memory.
    void DSIExtSortedResultSet::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        if (in_column >= m_dataNeeded.size())
        {
            m_dataNeeded.resize(static_cast<std::size_t>(in_column) + 1, 0);
        }
        m_dataNeeded[in_column] = in_dataNeeded ? 1 : 0;
    }

    bool DSIExtSortedResultSet::GetDataNeeded(std::uint16_t in_column)
    {
        return (in_column < m_dataNeeded.size()) && (0 != m_dataNeeded[in_column]);
    }

    bool DSIExtSortedResultSet::RetrieveData(
        std::uint16_t in_column,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        // A row must be current: a read before the first Move, after CloseCursor or once Move has
        // returned false breaks this condition.
        KELVO_ASSERT(m_isStarted && (m_position < m_rows.size()));
        const std::vector<Cell>& cells = m_rows[m_position].m_cells;
        KELVO_ASSERT(in_column < cells.size());
        const Cell& cell = cells[in_column];
        if (cell.m_isNull)
        {
            io_data->SetNull(true);
            return false;
        }
        if (cell.m_isCharacter)
        {
            return DSI::DSITypeUtilities::OutputWVarCharStringData(cell.m_text, io_data, in_offset, in_maxSize);
        }
        // From here the caller's holder, not the cell, decides the path: a binary type honours
        // offset and maximum size, while any other type is copied whole on each call.
        if (io_data->GetMetadata()->IsBinaryType())
        {
            return DSI::DSITypeUtilities::OutputVarBinaryData(
                cell.m_bytes.data(), static_cast<std::uint32_t>(cell.m_bytes.size()), io_data, in_offset, in_maxSize);
        }
        io_data->SetLength(static_cast<std::uint32_t>(cell.m_bytes.size()));
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // a length of zero.
        if (!cell.m_bytes.empty())
        {
            std::memcpy(io_data->GetBuffer(), cell.m_bytes.data(), cell.m_bytes.size());
        }
        io_data->SetNull(false);
        return false;
    }

    void DSIExtSortedResultSet::MarkCell(const void*)
    {
    }

    DSI::ResultType DSIExtSortedResultSet::GetResultType()
    {
        return DSI::RESULT_SET;
    }

    bool DSIExtSortedResultSet::HasRowCount()
    {
        return false;
    }

    DSI::IColumns* DSIExtSortedResultSet::GetSelectColumns()
    {
        return m_source->GetSelectColumns();
    }

    bool DSIExtSortedResultSet::IsBulkFetchSupported(const DSI::BulkFetchRequest&)
    {
        return false;
    }

    void DSIExtSortedResultSet::SetCursorType(std::uint32_t in_cursorType)
    {
        if (DSI_FORWARD_ONLY != in_cursorType)
        {
            KELVO_THROW(DSI::DSIException(
                Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::CursorTypeNotSupported), {kelvo_wstring(std::to_string(in_cursorType))}));
        }
    }

    void DSIExtSortedResultSet::SetFetchRowsetSize(std::uint64_t)
    {
    }

    // With two rows, three moves give positions 0, 1 and 2 and return true, true and false. The
    // position stops at the row count, so further moves keep returning false. With no rows the
    // first move already returns false.
    bool DSIExtSortedResultSet::Move(std::int32_t in_direction, std::int64_t)
    {
        if (!m_isFirstMoveDone)
        {
            // The first move goes to the first row whatever it names.
            m_isFirstMoveDone = true;
            m_isStarted = true;
            m_position = 0;
            return m_position < m_rows.size();
        }
        if (DSI::DSI_DIR_NEXT != in_direction)
        {
            KELVO_THROW(DSI::DSIException(
                kelvo_wstring(Support::MessageKeys::ResultSetTraverseDirNotSupported), {kelvo_wstring(std::to_string(in_direction))}));
        }
        if (m_position < m_rows.size())
        {
            ++m_position;
        }
        return m_position < m_rows.size();
    }

    void DSIExtSortedResultSet::InitializeData(bool)
    {
        DSI::IColumns* columns = m_source->GetSelectColumns();
        KELVO_ASSERT(columns);
        const std::uint16_t columnCount = columns->GetColumnCount();
        Support::SqlDataFactory* dataFactory = m_statement->GetParentConnection()->GetSqlDataFactory();

        // One holder per column is reused for all rows, so its value lasts only until the next row
        // is read; whatever must outlive that is copied into the cell or the key.
        std::vector<std::unique_ptr<Support::SqlData>> holders;
        for (std::uint16_t column = 0; column < columnCount; ++column)
        {
            holders.push_back(dataFactory->CreateNewSqlData(columns->GetColumn(column)->GetMetadata()));
            // Every column is requested, not just the sorted ones, because RetrieveData can later
            // be asked for any of them and the source is not read again.
            m_source->SetDataNeeded(column, true);
        }
        std::vector<std::unique_ptr<Support::ISortKeyGetter>> getters;
        for (const DSIExtSortSpec& spec : m_sortSpecs)
        {
            KELVO_ASSERT(spec.m_column < columnCount);
            getters.push_back(m_provider->GetSortKeyGetterFactory()->CreateSortKeyGetter(columns->GetColumn(spec.m_column)));
        }

        m_rows.clear();
        while (m_source->Move(DSI::DSI_DIR_NEXT, 1))
        {
            CheckAndThrowIfCanceled(m_isCanceled);
            SortedRow row;
            row.m_cells.resize(columnCount);
            for (std::uint16_t column = 0; column < columnCount; ++column)
            {
                Support::SqlData& holder = *holders[column];
                m_source->RetrieveData(column, &holder, std::int32_t{0}, DSI::DSITypeUtilities::RETRIEVE_ALL_DATA);
                Cell& cell = row.m_cells[column];
                cell.m_isNull = holder.IsNull();
                if (cell.m_isNull)
                {
                    continue;
                }
                cell.m_isCharacter = holder.GetMetadata()->IsAnyCharacterType();
                if (cell.m_isCharacter)
                {
                    cell.m_text = kelvo_wstring(&holder);
                }
                else
                {
                    const auto* bytes = static_cast<const std::uint8_t*>(holder.GetBuffer());
                    cell.m_bytes.assign(bytes, bytes + holder.GetLength());
                }
            }
            // Keys are built from the holders, not from the cells, so this has to happen before
            // the next row overwrites them.
            for (std::size_t index = 0; index < m_sortSpecs.size(); ++index)
            {
                const Support::SqlData& holder = *holders[m_sortSpecs[index].m_column];
                // The first byte separates NULL from values. With NULL first, a NULL gets 0 and a
                // value 2; with NULL last, a NULL gets 2 and a value 0. The value's own bytes come
                // later and cannot upset that order.
                std::vector<std::uint8_t> key(1, holder.IsNull() == m_isNullFirst ? 0 : 2);
                // A NULL, or a value in a column without a getter, keeps just the marker byte;
                // rows with the same marker then tie here and the next specification decides.
                if (!holder.IsNull() && getters[index])
                {
                    std::vector<std::uint8_t> buffer(getters[index]->GetSortKeyLength(holder.GetBuffer(), holder.GetLength()));
                    const std::uint32_t written = getters[index]->GetSortKey(
                        holder.GetBuffer(), holder.GetLength(), buffer.data(), static_cast<std::uint32_t>(buffer.size()));
                    // Only the bytes reported as written enter the key; unused zeros at the end of
                    // the buffer would otherwise take part in the comparison.
                    key.insert(key.end(), buffer.begin(), buffer.begin() + written);
                }
                row.m_keys.push_back(std::move(key));
            }
            m_rows.push_back(std::move(row));
        }
        m_source->CloseCursor();
        // Catalog orders are all ascending; rows equal in every sort column keep their order.
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const SortedRow& in_left, const SortedRow& in_right) {
            // Vectors compare lexicographically, by specification and then by byte. Keys
            // {2,65},{2,66} and {2,65},{2,70} tie on the first column, and 66 before 70 settles
            // the second. A key that is a prefix of another sorts first. Without specifications
            // all rows are equal and keep the source order.
            return in_left.m_keys < in_right.m_keys;
        });
    }

    // Returns with the filtered result fully read and sorted, so the time, the memory and the
    // errors of reading it all fall in this call.
    std::unique_ptr<DSI::IResult> CreateSortedMetadataResult(
        DSI::IStatement* in_statement,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
        std::unique_ptr<DSI::IResult> in_filteredResult,
        std::vector<DSIExtSortSpec> in_sortSpecs,
        DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_compress)
    {
        return std::make_unique<DSIExtSortedResultSet>(
            in_statement, in_context, std::move(in_filteredResult), std::move(in_sortSpecs), in_provider, in_nullCollation, in_compress);
    }
}
