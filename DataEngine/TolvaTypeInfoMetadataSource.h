#pragma once

#include "SQLEngine/DSIExt/DSIExtTypeInfoMetadataSource.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// SQLGetTypeInfo in the server's terms: the engine's standard rows renamed to the
    /// server's type names, the types the server's level lacks dropped, and the server's
    /// extra variants (VARCHAR, VOID and STRING of one SQL type; TIMESTAMP_NTZ before
    /// TIMESTAMP) added.
    class TolvaTypeInfoMetadataSource : public SQLEngine::DSIExtTypeInfoMetadataSource
    {
    public:
        /// The logger (may be null) and the settings are not owned and outlive the source.
        TolvaTypeInfoMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions,
                                    Support::ILogger* in_logger,
                                    const TolvaSettings* in_settings,
                                    bool in_isODBC3);

        ~TolvaTypeInfoMetadataSource() override;

    protected:
        /// 0 drops the row, 1 reports it, 2 reports it and asks again for the same type.
        std::int32_t PrepareType(SQLEngine::TypeInfoRow& io_row) override;

    private:
        /// The one of a narrow/wide pair that Unicode mode reports.
        bool IsReportedCharacterVariant(std::int16_t in_sqlType, std::int16_t in_narrow, std::int16_t in_wide) const;

        std::int32_t PrepareStringRow(SQLEngine::TypeInfoRow& io_row);

        Support::ILogger* m_logger;
        const TolvaSettings* m_settings;
        bool m_isVoidRowPending;
        bool m_isTimestampNtzRowPending;
        bool m_isVarcharRowPending;
    };
}
