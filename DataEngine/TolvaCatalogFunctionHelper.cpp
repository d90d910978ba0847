/*
 * Gives the REMARKS column of catalog results the configured comment length and leaves other
 * column sizes to the base class.
 */
#include "DataEngine/TolvaCatalogFunctionHelper.h"

#include "DriverCommon/TolvaSettings.h"

namespace Kelvo::Tolva
{
    TolvaCatalogFunctionHelper::TolvaCatalogFunctionHelper(DSI::IConnection* in_connection, const TolvaSettings* in_settings)
        : CatalogFunctionHelper(in_connection), m_settings(in_settings)
    {
    }

    TolvaCatalogFunctionHelper::~TolvaCatalogFunctionHelper() = default;

    std::uint16_t TolvaCatalogFunctionHelper::GetColumnSize(std::int32_t in_columnTag, std::int32_t in_tableId)
    {
        if (REMARKS_COLUMN_TAG == in_columnTag)
        {
            // Read from the settings at each call, so a changed limit counts from the next one.
            return m_settings->m_maxCommentLen;
        }
        return CatalogFunctionHelper::GetColumnSize(in_columnTag, in_tableId);
    }
}
