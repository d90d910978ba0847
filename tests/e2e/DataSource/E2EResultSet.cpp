#include "E2EResultSet.h"

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <cstring>

#include "DSI/BadColumnException.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSITypeUtilities.h"
#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace KelvoE2E
{
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SqlData;

    namespace
    {
        std::unique_ptr<Kelvo::DSI::IColumn> MakeResultColumn(
            const E2EColumnScript& in_column,
            Kelvo::Support::SqlTypeMetadataFactory& in_factory)
        {
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata = in_factory.CreateNewSqlTypeMetadata(in_column.m_sqlType);
            if (metadata->IsAnyCharacterType())
            {
                metadata->SetLength(in_column.m_length);
            }
            auto columnMetadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
            columnMetadata->m_name = kelvo_wstring::CreateFromUTF8(in_column.m_name);
            columnMetadata->m_label = columnMetadata->m_name;
            columnMetadata->m_unnamed = in_column.m_name.empty();
            columnMetadata->m_nullable = in_column.m_nullable ? SQL_NULLABLE : SQL_NO_NULLS;
            return std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(metadata), std::move(columnMetadata));
        }

        /// The decimal text of a number cell (checked when the script was read) into the
        /// holder's fixed-length buffer.
        template <typename T>
        std::int64_t OutputScriptNumber(const std::string& in_text, SqlData& io_data)
        {
            T value{};
            std::from_chars(in_text.data(), in_text.data() + in_text.size(), value);
            std::memcpy(io_data.GetBuffer(), &value, sizeof(value));
            return static_cast<std::int64_t>(sizeof(value));
        }
    }

    E2EResultSet::E2EResultSet(
        std::shared_ptr<const E2EStatementScript> in_statement,
        const E2EResultScript& in_result,
        Kelvo::Support::SqlTypeMetadataFactory& in_factory) :
        m_statement(std::move(in_statement)),
        m_result(in_result),
        m_dataNeeded(in_result.m_columns.size(), true)
    {
        for (const E2EColumnScript& column : m_result.m_columns)
        {
            m_columns.AddColumn(MakeResultColumn(column, in_factory));
        }
    }

    E2EResultSet::~E2EResultSet() = default;

    std::uint64_t E2EResultSet::BulkFetch(const Kelvo::DSI::BulkFetchRequest& /* in_request */)
    {
        ThrowScripted("HYC00", "The test data source fetches one row at a time.");
    }

    void E2EResultSet::CloseCursor()
    {
        m_moved = m_result.m_rows.size() + 1;
    }

    void E2EResultSet::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        if (in_column < m_dataNeeded.size())
        {
            m_dataNeeded[in_column] = in_dataNeeded;
        }
    }

    bool E2EResultSet::GetDataNeeded(std::uint16_t in_column)
    {
        return (in_column < m_dataNeeded.size()) && m_dataNeeded[in_column];
    }

    const std::optional<std::string>& E2EResultSet::Cell(std::uint16_t in_column) const
    {
        if (in_column >= m_result.m_columns.size())
        {
            throw Kelvo::DSI::BadColumnException(kelvo_wstring(u"InvalidColumnNum"),
                                                 {kelvo_wstring::CreateFromUTF8(std::to_string(in_column))});
        }
        if ((0 == m_moved) || (m_moved > m_result.m_rows.size()))
        {
            ThrowScripted("24000", "Invalid cursor state: no current row.");
        }
        return m_result.m_rows[m_moved - 1][in_column];
    }

    std::int64_t E2EResultSet::RetrieveData(
        std::uint16_t in_column,
        SqlData* io_data,
        std::uint64_t in_offset,
        std::int32_t in_maxSize)
    {
        const std::optional<std::string>& cell = Cell(in_column);
        io_data->SetNull(!cell.has_value());
        if (!cell.has_value())
        {
            return 0;
        }
        switch (m_result.m_columns[in_column].m_sqlType)
        {
            case SQL_SMALLINT: return OutputScriptNumber<std::int16_t>(*cell, *io_data);
            case SQL_INTEGER: return OutputScriptNumber<std::int32_t>(*cell, *io_data);
            case SQL_BIGINT: return OutputScriptNumber<std::int64_t>(*cell, *io_data);
            case SQL_DOUBLE: return OutputScriptNumber<double>(*cell, *io_data);
            default: break;
        }
        return Kelvo::DSI::DSITypeUtilities::OutputConvertedStringData(
            cell->data(), static_cast<std::uint32_t>(cell->size()), Kelvo::Support::ENC_UTF8, *io_data, in_offset, in_maxSize);
    }

    bool E2EResultSet::RetrieveData(
        std::uint16_t in_column,
        SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        if (in_offset < 0)
        {
            ThrowScripted("HY000", "A negative offset into a value.");
        }
        const std::int64_t result = RetrieveData(in_column, io_data, static_cast<std::uint64_t>(in_offset), in_maxSize);
        return (Kelvo::DSI::DSITypeUtilities::NO_TOTAL == result) ||
               (!io_data->IsNull() && (result > static_cast<std::int64_t>(io_data->GetLength())));
    }

    void E2EResultSet::MarkCell(const void* /* in_cellMarker */)
    {
        ThrowScripted("HYC00", "The test data source marks no cells.");
    }

    Kelvo::DSI::ResultType E2EResultSet::GetResultType()
    {
        return Kelvo::DSI::RESULT_SET;
    }

    bool E2EResultSet::HasRowCount()
    {
        return false;
    }

    Kelvo::DSI::IColumns* E2EResultSet::GetSelectColumns()
    {
        return &m_columns;
    }

    bool E2EResultSet::IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest& /* in_request */)
    {
        return false;
    }

    void E2EResultSet::SetCursorType(std::uint32_t in_cursorType)
    {
        if (SQL_CURSOR_FORWARD_ONLY != in_cursorType)
        {
            ThrowScripted("HYC00", "The test data source has forward-only cursors only.");
        }
    }

    void E2EResultSet::SetFetchRowsetSize(std::uint64_t /* in_rowsetSize */)
    {
    }

    bool E2EResultSet::Move(std::int32_t in_direction, std::int64_t /* in_offset */)
    {
        if (Kelvo::DSI::DSI_DIR_NEXT != in_direction)
        {
            ThrowScripted("HYC00", "The test data source moves to the next row only.");
        }
        if (m_moved <= m_result.m_rows.size())
        {
            if (m_result.m_fetchError && (m_moved + 1 == m_result.m_fetchErrorRow))
            {
                ThrowScripted(m_result.m_fetchError->m_state, m_result.m_fetchError->m_text);
            }
            ++m_moved;
        }
        return m_moved <= m_result.m_rows.size();
    }
}
