#pragma once

#include "SQLEngine/DSIExt/DSIExtTablesMetadataSource.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class IRemarksMetadataHelper;
    class ITableTypeMetadataHelper;

    /// SQLTables with the table types and remarks the server reports; the rest as the
    /// engine's tables source gives it.
    class DSDSIExtTablesMetadataSource : public SQLEngine::DSIExtTablesMetadataSource
    {
    public:
        /// The type and remarks sources (the remarks source may be null) and the logger are
        /// not owned; they outlive the source.
        DSDSIExtTablesMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<SQLEngine::DSIExtMetadataHelper> in_metadataHelper,
            ITableTypeMetadataHelper* in_tableTypeSource,
            IRemarksMetadataHelper* in_remarksSource,
            SQLEngine::DSIExtDataEngineFrame* in_dataEngine,
            Support::ILogger* in_log);

        ~DSDSIExtTablesMetadataSource() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

    private:
        ITableTypeMetadataHelper* m_tableTypeSource;
        IRemarksMetadataHelper* m_remarksSource;
        Support::ILogger* m_log;
    };
}
