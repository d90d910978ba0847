#pragma once

#include "SQLEngine/DSIExt/DSIExtColumnsMetadataSource.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class IRemarksMetadataHelper;

    /// SQLColumns with the column remarks the server reports; the rest as the engine's
    /// columns source gives it.
    class DSDSIExtColumnMetadataSource : public SQLEngine::DSIExtColumnsMetadataSource
    {
    public:
        /// The remarks source and the logger are not owned; they outlive the source.
        DSDSIExtColumnMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<SQLEngine::DSIExtMetadataHelper> in_metadataHelper,
            IRemarksMetadataHelper* in_remarksSource,
            SQLEngine::DSIExtDataEngineFrame* in_dataEngine,
            Support::ILogger* in_log);

        ~DSDSIExtColumnMetadataSource() override;

        /// REMARKS: the column's remarks, NULL when it has none.
        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

    private:
        IRemarksMetadataHelper* m_remarksSource;
        Support::ILogger* m_log;
    };
}
