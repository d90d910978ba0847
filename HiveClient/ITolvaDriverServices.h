#pragma once

namespace Kelvo::DriverSupport
{
    class DSHeartbeatManager;
}

namespace Kelvo::Tolva
{
    class TolvaResultFileDownloadManager;

    /// The driver-wide services the service client uses: the driver object implements it,
    /// and the client finds it as the process's data-source driver (absent when the driver
    /// is another, as in tests that make the client alone).
    class ITolvaDriverServices
    {
    public:
        virtual ~ITolvaDriverServices() = default;

        /// The manager of fetch heartbeats, made on first use.
        virtual DriverSupport::DSHeartbeatManager* GetHeartbeatManager() = 0;

        /// The manager that renews request-signing session tokens, made on first use.
        virtual DriverSupport::DSHeartbeatManager* GetOCITokenRefreshManager() = 0;

        /// The manager of result-file downloads, made on first use.
        virtual TolvaResultFileDownloadManager* GetResultDownloadManager() = 0;

        /// The process's driver services; null when its data-source driver has none.
        static ITolvaDriverServices* Find();
    };
}
