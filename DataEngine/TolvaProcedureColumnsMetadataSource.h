#pragma once

#include <cstddef>
#include <memory>

#include "DSI/Client/DSIMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaMetadataHelper;
    class TolvaParameterMetadata;
    class TolvaProcedure;

    /// SQLProcedureColumns over the server's information_schema: one row per parameter of
    /// each stored procedure the helper lists, in the server's order; a procedure without
    /// parameters gives no row.
    class TolvaProcedureColumnsMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        /// The helper passes to the source; the logger (may be null) outlives it.
        TolvaProcedureColumnsMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions,
                                            DSI::IDataEngine* in_dataEngine,
                                            std::unique_ptr<TolvaMetadataHelper> in_helper,
                                            Support::ILogger* in_logger);

        ~TolvaProcedureColumnsMetadataSource() override;

        void CloseCursor() override;

        /// One cell of the current parameter's row; tags without a value are NULL.
        bool GetMetadata(std::int32_t in_columnTag,
                         Support::SqlData* io_data,
                         std::int32_t in_offset,
                         std::int32_t in_maxSize) override;

        /// Next only; another direction raises "ResultSetTraverseDirNotSupported". A
        /// procedure the helper lists but cannot open raises
        /// "TolvaStoredProcedureMetadataError".
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        /// Opens the helper's next procedure and positions on its first parameter; false
        /// when the helper has no more.
        bool OpenNextProcedure();

        const TolvaParameterMetadata& GetCurrentParameter() const;

        std::unique_ptr<TolvaMetadataHelper> m_helper;
        Support::SharedPtr<TolvaProcedure> m_procedure;
        SQLEngine::DSIExtIdentifier m_current;
        std::size_t m_position = 0;
        bool m_isStarted = false;
        Support::ILogger* m_logger;
    };
}
