/*
 * Logs the product identity held by DSProductSettings, together with the path or name of the
 * running program. The settings are read as the lines are built, so the first of them can set off
 * the one-time load of the product file.
 */
#include "shared-driversupport/Source/Product/DSProductHelper.h"

#include <stdexcept>

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* PRODUCT_HELPER_CLASS = "DSProductHelper";

        kelvo_string ProgramPath()
        {
            // A program name that cannot be determined becomes a fixed text, so this runtime_error
            // does not cost the caller the log line. Exceptions of other types still pass through.
            try
            {
                return Support::Platform::GetProgramName().GetAsUTF8();
            }
            catch (const std::runtime_error&)
            {
                return "An unknown program";
            }
        }
    }

    void DSProductHelper::LogProductInfo(Support::ILogger* in_logger)
    {
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, PRODUCT_HELPER_CLASS, "Vendor name: %s",
                        DSProductSettings::GetVendorName().GetAsUTF8().c_str());
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, PRODUCT_HELPER_CLASS, "Driver name: %s",
                        DSProductSettings::GetDriverName().GetAsUTF8().c_str());
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, PRODUCT_HELPER_CLASS, "Driver version: %s",
                        DSProductSettings::GetVersionNumber().GetAsUTF8().c_str());
        // Only the value "rw" is logged as read-write. An absent key gives a NULL string, which is
        // logged as read-only like any other value.
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, PRODUCT_HELPER_CLASS, "Driver is %s",
                        (kelvo_wstring(u"rw") == DSProductSettings::GetSetting(kelvo_wstring(u"access-mode"))) ? "read-write"
                                                                                                           : "read-only");
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, PRODUCT_HELPER_CLASS, "%s",
                        (ProgramPath() + " loaded this 64-bit driver").c_str());
    }
}
