#pragma once

#include <memory>

#include "DSI/Client/DSIMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaMetadataHelper;

    /// SQLProcedures over the server's information_schema: one row per stored procedure the
    /// helper lists, with the procedure's comment as REMARKS.
    class TolvaProceduresMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        /// The helper passes to the source; the logger (may be null) outlives it.
        TolvaProceduresMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions,
                                      DSI::IDataEngine* in_dataEngine,
                                      std::unique_ptr<TolvaMetadataHelper> in_helper,
                                      Support::ILogger* in_logger);

        ~TolvaProceduresMetadataSource() override;

        void CloseCursor() override;

        /// PROCEDURE_CAT, PROCEDURE_SCHEM, PROCEDURE_NAME, REMARKS and PROCEDURE_TYPE (always
        /// SQL_PT_PROCEDURE); NULL for the others. A listed procedure whose description is
        /// gone raises "TolvaStoredProcedureMetadataError".
        bool GetMetadata(std::int32_t in_columnTag,
                         Support::SqlData* io_data,
                         std::int32_t in_offset,
                         std::int32_t in_maxSize) override;

        /// Next only; another direction raises "ResultSetTraverseDirNotSupported".
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        /// The error of a procedure the helper lists but cannot open.
        [[noreturn]] static void ThrowStoredProcedureMetadataError(const SQLEngine::DSIExtIdentifier& in_procedure);

    private:
        std::unique_ptr<TolvaMetadataHelper> m_helper;
        SQLEngine::DSIExtIdentifier m_current;
        Support::ILogger* m_logger;
    };
}
