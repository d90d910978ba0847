#include "HiveClient/TolvaResultDownloadContext.h"

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/ITolvaDownloadClock.h"
#include "HiveClient/TolvaResultFileDownloadHandler.h"

namespace Kelvo::Tolva
{
    TolvaResultDownloadContext::TolvaResultDownloadContext(
        TolvaSettings* in_settings,
        Support::ILogger* in_logger,
        const std::atomic<bool>* in_isCancelled,
        ITolvaDownloadClock* in_clock) :
        m_isDownloadAsync(in_settings->m_isDownloadResultFileAsync),
        m_settings(in_settings),
        m_logger(in_logger),
        m_clock((nullptr == in_clock) ? &ITolvaDownloadClock::System() : in_clock),
        m_stragglerManager(in_settings, in_logger, m_clock),
        m_isCancelled(in_isCancelled)
    {
    }

    TolvaResultDownloadContext::~TolvaResultDownloadContext()
    {
        // The handlers use this context until they have stopped.
        DiscardDownloads();
    }

    void TolvaResultDownloadContext::DiscardDownloads()
    {
        m_resultLinks.clear();
        // Stop them all first, so that they wind down together rather than one after another.
        for (const auto& handler : m_downloadHandlers)
        {
            handler->RequestStop();
        }
        m_downloadHandlers.clear();
        m_bytesInFlight = 0;
    }
}
