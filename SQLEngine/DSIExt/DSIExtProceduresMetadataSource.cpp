/*
 * Produces the SQLProcedures rows: Move advances to the next matching identifier whose procedure
 * opens, and GetMetadata formats cells for it. The names come from the base class's current
 * identifier, while the opened procedure is kept only to tell functions from procedures. No other
 * position is stored here, so the base class's identifier walk alone decides when the rows end.
 */
#include "SQLEngine/DSIExt/DSIExtProceduresMetadataSource.h"

#include <sqlext.h>

#include "DSI/IStatement.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"

namespace Kelvo::SQLEngine
{
    DSIExtProceduresMetadataSource::DSIExtProceduresMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
        DSIExtDataEngineFrame* in_dataEngine) :
        DSIExtPartiallyFilteredMetadataSource(in_restrictions, std::move(in_metadataHelper), 5, in_dataEngine)
    {
    }

    DSIExtProceduresMetadataSource::~DSIExtProceduresMetadataSource() = default;

    // Drops only the procedure reference; the names are read from the identifier and don't depend
    // on it.
    void DSIExtProceduresMetadataSource::CloseCursor()
    {
        m_currentProcedure = Support::SharedPtr<DSIExtProcedure>();
    }

    // Loops until a procedure opens, so a true return means one is held. The offset is ignored.
    bool DSIExtProceduresMetadataSource::Move(std::int32_t in_direction, std::int64_t)
    {
        CheckMetadataMoveDirection(in_direction);
        // Released before the search, so nothing is still held from the previous row when the
        // identifiers run out and false is returned.
        m_currentProcedure = Support::SharedPtr<DSIExtProcedure>();
        while (GetNextMatchingIdentifier())
        {
            const DSIExtIdentifier& procedure = GetCurrentIdentifier();
            m_currentProcedure = GetDataEngine()->OpenProcedure(procedure.m_catalog, procedure.m_schema, procedure.m_name);
            if (!m_currentProcedure.IsNull())
            {
                return true;
            }
            // Dropped on the server since the helper listed it: absent, as for tables.
            LogMetadataObjectVanished(GetDataEngine()->GetStatement()->GetLog(), "DSIExtProceduresMetadataSource",
                "OpenProcedure", "ProcedureName", procedure.m_catalog, procedure.m_schema, procedure.m_name);
        }
        return false;
    }

    bool DSIExtProceduresMetadataSource::GetMetadata(
        std::int32_t in_columnTag,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        const DSIExtIdentifier& procedure = GetCurrentIdentifier();
        switch (in_columnTag)
        {
            case 0:
                return OutputMetadataString(procedure.m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return OutputMetadataString(procedure.m_schema, io_data, in_offset, in_maxSize);
            case 5:
                return OutputMetadataString(procedure.m_name, io_data, in_offset, in_maxSize);
            case 6:
            case 7:
            case 8:
                return OutputMetadataInt32(-1, io_data);
            case 9:
                // A procedure with a return value is classed as a function. The null check lets
                // this cell be read with no procedure held, in which case it reports a plain
                // procedure.
                return OutputMetadataInt16(
                    (!m_currentProcedure.IsNull() && m_currentProcedure->HasReturnValue()) ? SQL_PT_FUNCTION : SQL_PT_PROCEDURE,
                    io_data);
            // Recognised tags without a value give null; tags not listed in this switch raise an
            // error instead.
            case 4:
            case 75:
            case 76:
            case 91:
                return OutputMetadataNull(io_data);
            default:
                ThrowMetadataBadColumn(in_columnTag);
        }
    }
}
