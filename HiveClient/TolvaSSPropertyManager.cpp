#include "HiveClient/TolvaSSPropertyManager.h"

#include "DSI/DSIMessageSource.h"

namespace Kelvo::Tolva
{
    TolvaSSPropertyManager::TolvaSSPropertyManager(
        Support::ILogger* in_logger,
        TolvaSettings* in_settings,
        Support::SharedPtr<DSI::DSIMessageSource> in_messageSource)
        : m_logger(in_logger), m_settings(in_settings), m_messageSource(std::move(in_messageSource))
    {
    }

    TolvaSSPropertyManager::~TolvaSSPropertyManager() = default;

    const char* TolvaQuotedIDManager::GetPropertyName() const
    {
        return "quoted identifiers";
    }

    const char* TolvaUniqueColumnNameManager::GetPropertyName() const
    {
        return "unique column names";
    }
}
