/*
 * Presents a driver's metadata source as a result set and, with driver-side filtering on, hides
 * the rows that the call's filters reject. Init takes ownership of the columns and filters and
 * builds pointer lists over the columns for the column view. Move then steps the source until
 * MatchesFilters accepts a row, and RetrieveData reads from the row the source stands on,
 * translating a column index into a tag. No row is stored here, so a value can be read only while
 * the source is on its row.
 */
#include "DSI/Client/FilteredMetadataResult.h"

#include "DSI/BadColumnException.h"
#include "DSI/Client/DSIMetadataColumns.h"
#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/DSIException.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::NumberConverter;
    using Support::SqlData;

    namespace
    {
        constexpr std::uint32_t FORWARD_ONLY_CURSOR = 0;
    }

    FilteredMetadataResult::FilteredMetadataResult(
        std::unique_ptr<DSIMetadataSource> in_metadataSource,
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns,
        std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters,
        Support::ILogger* in_log,
        bool in_isDriverSideFiltering) :
        m_rawData(std::move(in_metadataSource)),
        m_log(in_log),
        m_isDriverSideFiltering(in_isDriverSideFiltering)
    {
        // Runs after every member initializer, because it already needs the source and the
        // filtering flag.
        Init(io_columns, io_filters);
    }

    FilteredMetadataResult::~FilteredMetadataResult()
    {
        // The view first; then the filters and the columns, each last first, before the
        // source they were read from.
        m_columns.reset();
        // Popping from the back fixes the order of destruction, which the language does not
        // specify for the elements of a vector that is cleared or destroyed.
        while (!m_filters.empty())
        {
            m_filters.pop_back();
        }
        while (!m_outputColumns.empty())
        {
            m_outputColumns.pop_back();
        }
        m_rawData.reset();
    }

    void FilteredMetadataResult::Init(
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns,
        std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters)
    {
        try
        {
            // Thrown inside the try block, so a missing source leaves by the same path as a later
            // failure.
            if (!m_rawData)
            {
                KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::MetadataSourceNotFound)));
            }
            if (m_isDriverSideFiltering)
            {
                // Has to come before the swap below: the source picks its filters out of the
                // caller's vector, and what remains there becomes the set checked row by row. With
                // filtering off the source is not asked.
                m_rawData->TakeOverFilters(io_filters);
            }
            // Both members are still empty at this point, which is why the caller gets empty
            // vectors back.
            m_outputColumns.swap(io_columns);
            m_filters.swap(io_filters);
            m_rawData->GetCustomColumns(m_customColumns);

            // The view lists hold plain pointers to objects owned by the two column vectors. The
            // column view in turn receives the addresses of these lists, so neither the columns
            // nor the lists may change or go away while it exists.
            m_outputColumnView.reserve(m_outputColumns.size());
            for (const std::unique_ptr<DSIOutputMetadataColumn>& column : m_outputColumns)
            {
                m_outputColumnView.push_back(column.get());
            }
            m_customColumnView.reserve(m_customColumns.size());
            for (const std::unique_ptr<DSIOutputMetadataColumn>& column : m_customColumns)
            {
                m_customColumnView.push_back(column.get());
            }
            m_columns = std::make_unique<DSIMetadataColumns>(&m_outputColumnView, &m_customColumnView);
        }
        catch (...)
        {
            // The destructor does not run when a constructor throws, so the source is released
            // here, ahead of the other members.
            m_rawData.reset();
            KELVO_RETHROW();
        }
    }

    std::uint64_t FilteredMetadataResult::BulkFetch(const BulkFetchRequest& /* in_request */)
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    void FilteredMetadataResult::CloseCursor()
    {
        KELVO_ASSERT(m_rawData);
        m_rawData->CloseCursor();
    }

    void FilteredMetadataResult::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        // The flags grow on demand. Marking column 5 first gives six entries, with 0 to 4 set to
        // not needed. Indexes are not compared with the number of columns.
        if (in_column >= m_dataNeeded.size())
        {
            m_dataNeeded.resize(static_cast<std::size_t>(in_column) + 1, 0);
        }
        m_dataNeeded[in_column] = in_dataNeeded ? 1 : 0;
    }

    bool FilteredMetadataResult::GetDataNeeded(std::uint16_t in_column)
    {
        return (in_column < m_dataNeeded.size()) && (0 != m_dataNeeded[in_column]);
    }

    bool FilteredMetadataResult::RetrieveData(
        std::uint16_t in_column,
        SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        KELVO_ASSERT(m_rawData);
        // Output columns come first and custom columns follow in one index range. With 5 output
        // and 2 custom columns, index 4 is the last output column, 5 and 6 are custom columns 0
        // and 1, and 7 throws.
        if (in_column < m_outputColumns.size())
        {
            const DSIOutputMetadataColumn& column = *m_outputColumns[in_column];
            if (DSI_METADATA_SOURCE_COLUMN == column.GetColumnKind())
            {
                return m_rawData->GetMetadata(column.GetColumnTag(), io_data, in_offset, in_maxSize);
            }
            return GetDerivedMetadata(column.GetColumnKind(), io_data, in_offset, in_maxSize);
        }
        // The subtraction cannot wrap, because every index below the output column count has
        // already returned.
        const std::size_t customIndex = in_column - m_outputColumns.size();
        if (customIndex < m_customColumns.size())
        {
            // The source is asked by the custom column's own tag, not by its position in the list.
            return m_rawData->GetCustomMetadata(
                static_cast<std::uint16_t>(m_customColumns[customIndex]->GetColumnTag()), io_data, in_offset, in_maxSize);
        }
        KELVO_THROW(BadColumnException(kelvo_wstring(Support::MessageKeys::InvalidColumnNum), {NumberConverter::ConvertInt32ToWString(in_column)}));
    }

    // Virtual, so a subclass can supply real values for derived columns. Offset and size are
    // unused because a null has no content to deliver in parts. A column kind that is neither
    // source nor derived ends in the first assertion.
    bool FilteredMetadataResult::GetDerivedMetadata(
        std::int32_t in_columnKind,
        SqlData* io_data,
        std::int32_t /* in_offset */,
        std::int32_t /* in_maxSize */)
    {
        KELVO_ASSERT(DSI_METADATA_DERIVED_COLUMN == in_columnKind);
        KELVO_ASSERT(io_data);
        io_data->SetNull(true);
        return false;
    }

    void FilteredMetadataResult::MarkCell(const void* /* in_cellMarker */)
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::CellmarkingNotSupported)));
    }

    ResultType FilteredMetadataResult::GetResultType()
    {
        return RESULT_SET;
    }

    // Asks GetRowCount and drops the number, so the two answers follow the same rules.
    bool FilteredMetadataResult::HasRowCount()
    {
        std::uint64_t count = 0;
        return GetRowCount(count);
    }

    // Filters that are held while driver-side filtering is off do not hide the count, because Move
    // does not apply them. If the source took over every filter, none remain here and its count is
    // used as well.
    bool FilteredMetadataResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        // Rows the filters reject are not known in advance.
        if (m_isDriverSideFiltering && !m_filters.empty())
        {
            return false;
        }
        KELVO_ASSERT(m_rawData);
        const std::int64_t count = m_rawData->GetRowCount();
        // The source reports an unknown count as -1. It has to be caught before the cast, which
        // would turn it into a huge unsigned number. On a false return out_rowCount is left as it
        // was.
        if (-1 == count)
        {
            return false;
        }
        out_rowCount = static_cast<std::uint64_t>(count);
        return true;
    }

    IColumns* FilteredMetadataResult::GetSelectColumns()
    {
        // The view stays owned by the result, so the pointer is valid only as long as the result
        // is.
        return m_columns.get();
    }

    bool FilteredMetadataResult::IsBulkFetchSupported(const BulkFetchRequest& /* in_request */)
    {
        return false;
    }

    void FilteredMetadataResult::SetCursorType(std::uint32_t in_cursorType)
    {
        if (FORWARD_ONLY_CURSOR != in_cursorType)
        {
            KELVO_THROW(DSIException(
                kelvo_wstring(Support::MessageKeys::CursorTypeNotSupported),
                {kelvo_wstring::CreateFromUTF8(std::to_string(in_cursorType))}));
        }
    }

    void FilteredMetadataResult::SetFetchRowsetSize(std::uint64_t /* in_rowsetSize */)
    {
    }

    // Stops at the first filter that rejects the row, so later filters are not loaded for it. With
    // no filters every row passes.
    bool FilteredMetadataResult::MatchesFilters()
    {
        for (const std::unique_ptr<DSIMetadataFilter>& filter : m_filters)
        {
            // The source writes the current row's value into the filter's own holder, so this must
            // come before Match for each row.
            m_rawData->GetMetadata(filter->GetColumnTag(), filter->GetData(), 0, -1);
            if (!filter->Match())
            {
                return false;
            }
        }
        return true;
    }

    bool FilteredMetadataResult::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        KELVO_ASSERT(m_rawData);
        // Without driver-side filtering each row of the source is passed on, even if filters are
        // held.
        if (!m_isDriverSideFiltering)
        {
            return m_rawData->Move(in_direction, in_offset);
        }
        // One call may move the source several times. If the next two rows are rejected and the
        // third passes, the source advances three rows and the caller sees one. When the source
        // runs out first, the result is false.
        while (m_rawData->Move(in_direction, in_offset))
        {
            if (MatchesFilters())
            {
                return true;
            }
        }
        return false;
    }
}
