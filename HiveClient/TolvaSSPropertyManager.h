#pragma once

#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class DSIMessageSource;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// A handler of one server-side property that the driver negotiates with each session
    /// it opens. The connection keeps its handlers for its whole life and hands the list
    /// to every client factory it makes.
    class TolvaSSPropertyManager
    {
    public:
        TolvaSSPropertyManager(
            Support::ILogger* in_logger,
            TolvaSettings* in_settings,
            Support::SharedPtr<DSI::DSIMessageSource> in_messageSource);

        virtual ~TolvaSSPropertyManager();

        TolvaSSPropertyManager(const TolvaSSPropertyManager&) = delete;
        TolvaSSPropertyManager& operator=(const TolvaSSPropertyManager&) = delete;

        /// The name of the handled property, for logs.
        virtual const char* GetPropertyName() const = 0;

    protected:
        Support::ILogger* m_logger;
        TolvaSettings* m_settings;
        Support::SharedPtr<DSI::DSIMessageSource> m_messageSource;
    };

    /// Quoted identifiers in the session's statements.
    class TolvaQuotedIDManager : public TolvaSSPropertyManager
    {
    public:
        using TolvaSSPropertyManager::TolvaSSPropertyManager;

        const char* GetPropertyName() const override;
    };

    /// Unique column names in the session's results.
    class TolvaUniqueColumnNameManager : public TolvaSSPropertyManager
    {
    public:
        using TolvaSSPropertyManager::TolvaSSPropertyManager;

        const char* GetPropertyName() const override;
    };
}
