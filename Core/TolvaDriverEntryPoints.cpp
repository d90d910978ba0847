// The library's own entry points besides the ODBC functions: the driver factory, which
// the start-up calls at the first environment, and the installer's ConfigDSN and
// ConfigDSNW. Loading the library only installs the factory and records where the library
// is; no driver object, thread or transfer-library state exists before the first
// environment.

#pragma GCC visibility push(default)
#include <odbcinst.h>
#pragma GCC visibility pop

#include "Core/TolvaDialogTestHook.h"
#include "Core/TolvaDriver.h"
#include "DSI/SharedSingletonManager.h"
#include "Setup/TolvaConfigDSN.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The driver's event-trace provider {9127CF7C-EE63-4128-90C9-7B129FC62B80}.
        constexpr Support::EventProviderGuid TOLVA_EVENT_PROVIDER{
            0x9127CF7Cu, 0xEE63u, 0x4128u, {0x90, 0xC9, 0x7B, 0x12, 0x9F, 0xC6, 0x2B, 0x80}};
    }

    DSI::IDriver* CreateDriver(void*& out_moduleHandle)
    {
        out_moduleHandle = const_cast<void*>(*DriverSupport::DSProductSettings::GetModuleInstancePtr());
        DriverSupport::SetEtwProviderGuid(&TOLVA_EVENT_PROVIDER);
        TolvaUtils::InitializeProduct();
        ThriftExtension::TEUtils::DisableThriftGlobalOutput();
        // Secrets edited in the setup and prompt dialogs are stored only encrypted.
        DriverSupport::DSEncryptedConfiguration::EnableDefaultEncryption();
        DriverSupport::DSEncryptedConfiguration::SetRemovePlainValueOnSave(true);
        DriverSupport::DSEncryptedConfiguration::EnableFinalizeForAllDialogs();
        InstallDialogTestHook();
        return new TolvaDriver(DriverSupport::DSProductSettings::GetVendorName(),
                               DriverSupport::DSProductSettings::GetDriverName());
    }

    namespace
    {
        /// Runs when the library is loaded: the module is any address inside it.
        bool RegisterTolvaDriver()
        {
            DriverSupport::DSProductSettings::SetModuleInstance(reinterpret_cast<const void*>(&CreateDriver));
            DSI::SharedSingletonManager::SetCreateDriverFunction(&CreateDriver);
            return true;
        }

        [[maybe_unused]] const bool TOLVA_DRIVER_REGISTERED = RegisterTolvaDriver();
    }
}

BOOL INSTAPI ConfigDSN(HWND hwndParent, WORD fRequest, LPCSTR lpszDriver, LPCSTR lpszAttributes)
{
    return Kelvo::Tolva::ConfigDSNFromAnsi(hwndParent, fRequest, lpszDriver, lpszAttributes);
}

BOOL INSTAPI ConfigDSNW(HWND hwndParent, WORD fRequest, LPCWSTR lpszDriver, LPCWSTR lpszAttributes)
{
    return Kelvo::Tolva::ConfigDSNFromWide(hwndParent, fRequest, lpszDriver, lpszAttributes);
}
