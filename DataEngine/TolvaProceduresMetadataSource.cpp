/*
 * Walks the helper's list of procedures, one per Move, and answers cells from the identifier the
 * last Move stored in m_current. Catalog, schema and name come straight from that identifier; only
 * the remarks cell opens the procedure itself. The source keeps no end mark of its own, since Move
 * passes on the helper's answer. The error for a listed procedure that cannot be opened is also
 * built here, and the source of procedure parameters raises it too.
 */
#include "DataEngine/TolvaProceduresMetadataSource.h"

#include <sqlext.h>

#include "DataEngine/TolvaMetadataHelper.h"
#include "DataEngine/TolvaProcedure.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* PROCEDURES_SOURCE_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* PROCEDURES_SOURCE_CLASS = "TolvaProceduresMetadataSource";
    }

    TolvaProceduresMetadataSource::TolvaProceduresMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions,
                                                                 DSI::IDataEngine* in_dataEngine,
                                                                 std::unique_ptr<TolvaMetadataHelper> in_helper,
                                                                 Support::ILogger* in_logger)
        : DSIMetadataSource(in_restrictions, in_dataEngine), m_helper(std::move(in_helper)), m_logger(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, PROCEDURES_SOURCE_NAMESPACE, PROCEDURES_SOURCE_CLASS);
    }

    TolvaProceduresMetadataSource::~TolvaProceduresMetadataSource() = default;

    // Only logs; the helper keeps its place in the list.
    void TolvaProceduresMetadataSource::CloseCursor()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, PROCEDURES_SOURCE_NAMESPACE, PROCEDURES_SOURCE_CLASS);
    }

    // Joins the three parts with dots. A NULL part becomes empty text but its dot stays, so a NULL
    // catalog with schema s and name p reads ".s.p".
    void TolvaProceduresMetadataSource::ThrowStoredProcedureMetadataError(const SQLEngine::DSIExtIdentifier& in_procedure)
    {
        const auto text = [](const kelvo_wstring& in_part) { return in_part.IsNull() ? std::string() : in_part.GetAsUTF8(); };
        const std::string name = text(in_procedure.m_catalog) + "." + text(in_procedure.m_schema) + "." + text(in_procedure.m_name);
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaStoredProcedureMetadataError"),
                                      {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(name))});
    }

    bool TolvaProceduresMetadataSource::GetMetadata(std::int32_t in_columnTag,
                                                    Support::SqlData* io_data,
                                                    std::int32_t in_offset,
                                                    std::int32_t in_maxSize)
    {
        switch (in_columnTag)
        {
            case 0:
                return SQLEngine::OutputMetadataString(m_current.m_catalog, io_data, in_offset, in_maxSize);
            case 1:
                return SQLEngine::OutputMetadataString(m_current.m_schema, io_data, in_offset, in_maxSize);
            case 4:
            {
                // Opened again at each request for this cell, including repeated reads at a
                // growing offset. The local pointer must live until the output is done, because
                // GetRemarks returns a reference into the procedure.
                Support::SharedPtr<TolvaProcedure> procedure;
                if (!m_helper->OpenStoredProcedure(m_current, procedure))
                {
                    ThrowStoredProcedureMetadataError(m_current);
                }
                return SQLEngine::OutputMetadataString(procedure->GetRemarks(), io_data, in_offset, in_maxSize);
            }
            case 5:
                return SQLEngine::OutputMetadataString(m_current.m_name, io_data, in_offset, in_maxSize);
            case 9:
                return SQLEngine::OutputMetadataInt16(SQL_PT_PROCEDURE, io_data);
            default:
                return SQLEngine::OutputMetadataNull(io_data);
        }
    }

    bool TolvaProceduresMetadataSource::Move(std::int32_t in_direction, std::int64_t /* in_offset */)
    {
        // Comes first so that a refused direction does not use up a procedure of the list.
        SQLEngine::CheckMetadataMoveDirection(in_direction);
        // Writes the next identifier over m_current, so cells are to be read only after a true
        // answer.
        return m_helper->GetNextProcedure(m_current);
    }
}
