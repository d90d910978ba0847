#pragma once

#include "DSI/DSIDataEngine.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// The catalog result columns in the server's terms: REMARKS is as long as the settings
    /// let comments be (MaxCommentLen), so that remarks the cache cut to that length fit.
    class TolvaCatalogFunctionHelper : public DSI::DSIDataEngine::CatalogFunctionHelper
    {
    public:
        /// The connection and the settings are the statement's and outlive the helper.
        TolvaCatalogFunctionHelper(DSI::IConnection* in_connection, const TolvaSettings* in_settings);

        ~TolvaCatalogFunctionHelper() override;

        /// MaxCommentLen for REMARKS (tag 4); the base's length for every other tag.
        std::uint16_t GetColumnSize(std::int32_t in_columnTag, std::int32_t in_tableId) override;

        static constexpr std::int32_t REMARKS_COLUMN_TAG = 4;

    private:
        const TolvaSettings* m_settings;
    };
}
