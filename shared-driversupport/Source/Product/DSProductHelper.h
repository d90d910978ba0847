#pragma once

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    /// Writes the product identification into a log.
    class DSProductHelper
    {
    public:
        /// At DEBUG, to the logger (may be null) and the low-level trace: vendor, driver
        /// name, version, access mode and the program that loaded the driver.
        static void LogProductInfo(Support::ILogger* in_logger);
    };
}
