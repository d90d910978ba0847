/*
 * Reads and fills one temporary table by way of its backend table. The manager finds that table by
 * schema and name, and its lock is held just for the work at hand, so a table dropped in between
 * makes the next lookup throw. A row is built by AppendRow, then WriteData for its cells, then
 * OnFinishRowUpdate, which hands it over in one piece. The cells in between belong to this object
 * and have no lock, so one object must not be filled by two threads at once.
 */
#include "DataEngine/TolvaTemporaryTable.h"

#include <sql.h>
#include <sqlext.h>

#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* TEMPORARY_TABLE_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TEMPORARY_TABLE_LOG_CLASS = "QOTemporaryTable";

        // Called while the base class is being constructed, when m_manager is not set yet, so the
        // manager comes in as an argument. Throws when the table does not exist, which makes the
        // constructor fail before anything is opened.
        std::string TemporaryTableRetrieval(TolvaTemporaryTableManager& in_manager,
                                            const std::string& in_schema,
                                            const std::string& in_table)
        {
            const auto locked = in_manager.GetLockedBackendTemporaryTable(in_schema, in_table);
            return TolvaTable::BuildRetrievalStatement(in_schema, locked->Get()->GetBackendTableName());
        }
    }

    TolvaTemporaryTable::TolvaTemporaryTable(ITolvaHiveClient* in_client,
                                             Support::ILogger* in_logger,
                                             TolvaSettings* in_settings,
                                             TolvaMetadataCache* in_metadataCache,
                                             TolvaTemporaryTableManager* in_manager,
                                             const std::string& in_catalog,
                                             const std::string& in_currentCatalog,
                                             const std::string& in_schema,
                                             const std::string& in_table,
                                             std::int32_t in_openMode)
        : TolvaTable(in_client, in_logger, in_settings, in_metadataCache, in_catalog, in_currentCatalog, in_schema, in_table,
                     TemporaryTableRetrieval(*in_manager, in_schema, in_table)),
          m_manager(in_manager),
          m_openMode(in_openMode)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TEMPORARY_TABLE_LOG_NAMESPACE, TEMPORARY_TABLE_LOG_CLASS);
        if (0 == in_openMode)
        {
            // Rows appended earlier become visible before the first row is read.
            const auto locked = m_manager->GetLockedBackendTemporaryTable(m_schema, m_table);
            // Runs under the slot's lock, which OnFinishRowUpdate also takes, so no row is added
            // to the table during the load.
            locked->Get()->LoadDataToTable(*in_client);
        }
    }

    TolvaTemporaryTable::~TolvaTemporaryTable()
    {
        KELVO_LOG_TRACE(GetLogger(), TEMPORARY_TABLE_LOG_NAMESPACE, TEMPORARY_TABLE_LOG_CLASS, "%s", "~QOTemporaryTable");
    }

    // Goes through the constructor again: the table must still exist, and in mode 0 the rows
    // inserted meanwhile are loaded. Cells of an unfinished row are not carried over.
    Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaTemporaryTable::Duplicate()
    {
        return Support::SharedPtr<SQLEngine::DSIExtResultSet>(new TolvaTemporaryTable(GetClient(), GetLogger(), GetSettings(),
                                                                                      m_metadataCache, m_manager, m_catalog,
                                                                                      m_currentCatalog, m_schema, m_table, m_openMode));
    }

    std::string TolvaTemporaryTable::GetBackendTableName()
    {
        const auto locked = m_manager->GetLockedBackendTemporaryTable(m_schema, m_table);
        return locked->Get()->GetBackendTableName();
    }

    // Cells start as empty strings, not as NULL, so a column WriteData does not touch reaches
    // WriteRow as an empty string. Cells left from an unfinished row are discarded.
    void TolvaTemporaryTable::AppendRow()
    {
        const auto locked = m_manager->GetLockedBackendTemporaryTable(m_schema, m_table);
        m_cells.assign(locked->Get()->GetColumnCount(), std::string());
    }

    bool TolvaTemporaryTable::WriteData(std::uint16_t in_column,
                                        Support::SqlData* in_data,
                                        std::uint32_t /* in_offset */,
                                        bool in_useDefault)
    {
        // A column beyond the row widens it: with 3 cells, writing column 5 makes 6, and columns 3
        // and 4 stay empty strings.
        if (in_column >= m_cells.size())
        {
            m_cells.resize(in_column + 1u, std::string());
        }
        std::optional<std::string>& cell = m_cells[in_column];
        if (in_useDefault || (nullptr == in_data) || in_data->IsNull())
        {
            cell.reset();
            return false;
        }
        // A cell set to NULL before becomes an empty string first, since text cannot be appended
        // to an empty optional.
        if (!cell)
        {
            cell.emplace();
        }
        if (SQL_BIT == in_data->GetMetadata()->GetSqlType())
        {
            *cell += (0 != *static_cast<const std::uint8_t*>(in_data->GetBuffer())) ? "true" : "false";
            return false;
        }
        // Pieces of one value written one after another are appended.
        TolvaUtils::GetParameterValueAsString(m_scratch, *in_data);
        *cell += m_scratch;
        return false;
    }

    // If the write throws, the cells stay until the next AppendRow replaces them. After a
    // successful write the row has no cells, so without a new AppendRow the next row would reach
    // just to the highest column written.
    void TolvaTemporaryTable::OnFinishRowUpdate()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), TEMPORARY_TABLE_LOG_NAMESPACE, TEMPORARY_TABLE_LOG_CLASS);
        const auto locked = m_manager->GetLockedBackendTemporaryTable(m_schema, m_table);
        locked->Get()->WriteRow(m_cells);
        m_cells.clear();
    }
}
