// What Setupdesk32 runs, inside the driver library (the program itself is a main() that calls
// QuarventisConfigureDriverWide): it edits the driver-wide settings of the machine hive with the
// driver's main setup dialog. The user acts through commands on standard input (the dialog
// layer's command reader); what the dialogs show goes to standard output. Living in the library,
// the program runs the driver's own code rather than carrying a second copy of it, and finds
// the files beside the library as the driver does.
//
// Exit codes: 1 after OK (saved), 0 after Cancel, 2 when the save failed, 3 when the machine
// hive may not be written by this user.

#include "DriverConfig/TDCProgram.h"

#include <exception>
#include <iostream>
#include <memory>

#include "DriverConfig/TDCConfiguration.h"
#include "DriverConfig/TDCConfigurationDialog.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "Support/PlatformAbstraction/Dialogs/DialogScriptFrontEnd.h"
#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSEncryptedConfiguration.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;
    namespace DS = Kelvo::DriverSupport;

    constexpr int EXIT_SAVE_FAILED = 2;
    constexpr int EXIT_NOT_WRITABLE = 3;

    /// The configuration program's event-trace provider {1CB55CDF-11B9-4B00-843D-64B70F1F2E11}.
    constexpr Kelvo::Support::EventProviderGuid PROGRAM_EVENT_PROVIDER{
        0x1CB55CDFu, 0x11B9u, 0x4B00u, {0x84, 0x3D, 0x64, 0xB7, 0x0F, 0x1F, 0x2E, 0x11}};

    void ShowError(const kelvo_wstring& in_text)
    {
        DS::ShowDSNConfigurationError(nullptr, in_text);
    }

    int RunProgram()
    {
        DS::DSProductSettings::SetModuleInstance(reinterpret_cast<const void*>(&RunProgram));
        DS::SetEtwProviderGuid(&PROGRAM_EVENT_PROVIDER);
        Kelvo::Tolva::TolvaUtils::InitializeProduct();
        Kelvo::Support::KelvoSettingReader::Initialize(
            kelvo_wstring(u""),
            DS::DSProductSettings::GetVendorName() + kelvo_wstring(u"\\") + DS::DSProductSettings::GetDriverName(),
            kelvo_wstring(u"Driver"));
        DS::DSEncryptedConfiguration::EnableDefaultEncryption();
        DS::DSEncryptedConfiguration::SetRemovePlainValueOnSave(true);
        DS::DSEncryptedConfiguration::EnableFinalizeForAllDialogs();

        Kelvo::Support::DialogFrontEnd::Set(std::make_shared<Kelvo::Support::DialogScriptFrontEnd>(std::cin, std::cout));

        // The program edits what every user of the machine reads: it runs only for a user who
        // may write the machine hive.
        const Kelvo::Support::RegistryResult writable = Kelvo::Support::Registry::CheckWritable(Kelvo::Support::HIVE_LOCAL_MACHINE);
        if (!writable.IsSuccess())
        {
            ShowError(kelvo_wstring::CreateFromUTF8("The driver-wide settings cannot be written by this user: " +
                                                    writable.m_message));
            return EXIT_NOT_WRITABLE;
        }

        Kelvo::DriverConfig::TDCRegistryKey key;
        Kelvo::DriverConfig::TDCServerSidePropertiesConfiguration serverSide(&key);
        Kelvo::DriverConfig::TDCHTTPPropertiesConfiguration http(&key);
        Kelvo::Support::Platform::InitializePlatform(false, 2);
        int result = 0;
        {
            // The driver log file name already ends in ".log".
            const std::unique_ptr<DS::DSLogger> logger(
                DS::CreateDSLogger(DS::DSProductSettings::GetDriverLogFileName() + kelvo_wstring(u"_DriverConfig.log")));
            Kelvo::DriverConfig::TDCConfiguration configuration(&key, &serverSide, &http, logger.get());
            configuration.Load();
            Kelvo::DriverConfig::TDCConfigurationDialog dialog(&configuration, logger.get());
            result = Kelvo::Support::IsDialogAccepted(dialog.DoModal(nullptr)) ? 1 : 0;
            if (1 == result)
            {
                try
                {
                    configuration.Save();
                }
                catch (const DS::DSSetupException& exception)
                {
                    kelvo_wstring text;
                    DS::DSStringResources::GetTextForEnumValue(exception, text);
                    ShowError(text);
                    result = EXIT_SAVE_FAILED;
                }
                catch (const Kelvo::Support::ErrorException& exception)
                {
                    ShowError(DS::GetLocalizedErrorMessage(exception));
                    result = EXIT_SAVE_FAILED;
                }
            }
        }
        Kelvo::Support::Platform::UninitializePlatform();
        return result;
    }
}

extern "C" int QuarventisConfigureDriverWide()
{
    try
    {
        return RunProgram();
    }
    catch (const std::exception& exception)
    {
        std::cerr << "Setupdesk32: " << exception.what() << std::endl;
        return EXIT_SAVE_FAILED;
    }
}
