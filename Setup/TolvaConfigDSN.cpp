#include "Setup/TolvaConfigDSN.h"

#include <exception>
#include <mutex>

#include <odbcinst.h>
// The installer header defines an empty EXPORT, which would rewrite that name in the
// headers that follow it in a batched build.
#undef EXPORT
#include <unicode/ustring.h>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/IDriver.h"
#include "DSI/SharedSingletonManager.h"
#include "DSI/ODBCInstaller.h"
#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaConfigurationDialog.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Dialogs/DialogFrontEnd.h"
#include "shared-driversupport/Source/GeneralUtils/DSSetupException.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* SETUP_NAMESPACE = "Kelvo::DriverSupport";
        constexpr const char* SETUP_CLASS = "ConfigDSN";

        /// The start-up flags of a setup call.
        constexpr std::uint32_t SETUP_DRIVER_TYPES = 2;

        /// The installer's cap on posted error codes.
        constexpr std::uint32_t LARGEST_POSTED_CODE = 11;

        using DriverSupport::DSSetupException;

        // The system forms of the requests run the same code as the user forms: which
        // odbc.ini is reached is the installer's configuration mode.

        std::mutex& RunnerLock()
        {
            static std::mutex* const s_lock = new std::mutex();
            return *s_lock;
        }

        SetupDialogRunner& Runner()
        {
            static SetupDialogRunner* const s_runner = new SetupDialogRunner();
            return *s_runner;
        }

        /// Posts the text and code of the setup error; FALSE.
        int PostSetupError(const DSSetupException& in_exception, Support::ILogger* in_logger)
        {
            kelvo_wstring text;
            DriverSupport::DSStringResources::GetTextForEnumValue(in_exception, text);
            KELVO_LOG_ERROR(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "%s", text.GetAsUTF8().c_str());
            const std::uint32_t code = std::min(DSSetupException::GetInstallerErrorCode(in_exception), LARGEST_POSTED_CODE);
            try
            {
                DSI::ODBCInstaller::PostInstallerError(code, text.GetAsUTF8().c_str(), in_logger);
            }
            catch (const std::exception&)
            {
                // Without the installer library there is nobody to read the error.
            }
            return 0;
        }

        int PostRequestFailed(Support::ILogger* in_logger)
        {
            return PostSetupError(DSSetupException(DSSetupException::SETUP_REQUEST_FAILED), in_logger);
        }

        /// Tells the caller a warning as an installer message beside the success (and logs it).
        void PostWarning(const std::string& in_text, Support::ILogger* in_logger)
        {
            KELVO_LOG_WARNING(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "%s", in_text.c_str());
            try
            {
                DSI::ODBCInstaller::PostInstallerError(ODBC_ERROR_GENERAL_ERR, in_text.c_str(), in_logger);
            }
            catch (const std::exception&)
            {
                // Without the installer library there is nobody to read the warning.
            }
        }

        /// Saves the configuration; a secret the save left out (the DSN keeps secrets only
        /// encrypted, and encryption is off for it, as for a system DSN by default) is told to
        /// the caller as an installer message beside the success, since the data source it
        /// asked for does not hold what it gave. So is, in a system DSN (a file every user of
        /// the machine reads), a key whose name says it holds a secret that has no encrypted
        /// form and is stored as given.
        void SaveAndReportDroppedSecrets(TolvaConfiguration& io_configuration, Support::ILogger* in_logger)
        {
            io_configuration.Save();
            // Asked before the first warning is posted: every installer call clears the
            // installer's messages.
            std::uint16_t mode = DSI::ODBCInstaller::MODE_BOTH_DSN;
            const bool systemDsn =
                DSI::ODBCInstaller::GetConfigMode(mode, in_logger) && (DSI::ODBCInstaller::MODE_SYSTEM_DSN == mode);
            for (const kelvo_wstring& key : io_configuration.GetSecretsDroppedOnSave())
            {
                PostWarning("Warning: the value of " + key.GetAsUTF8() +
                                " was not saved: this data source keeps secrets only encrypted, and encryption is off "
                                "for it (the default for a system data source).",
                            in_logger);
            }
            if (!systemDsn)
            {
                return;
            }
            for (const kelvo_wstring& key : io_configuration.GetSecretsStoredInClear())
            {
                PostWarning("Warning: the value of " + key.GetAsUTF8() +
                                " was saved in clear: it has no encrypted form, and every user of this machine can "
                                "read a system data source.",
                            in_logger);
            }
        }

        /// The UTF-8 text as a wide text; false when it is not UTF-8.
        bool DecodeUtf8(const char* in_text, std::int32_t in_length, kelvo_wstring& out_text)
        {
            UErrorCode status = U_ZERO_ERROR;
            std::int32_t units = 0;
            u_strFromUTF8(nullptr, 0, &units, in_text, in_length, &status);
            if ((U_BUFFER_OVERFLOW_ERROR != status) && U_FAILURE(status))
            {
                return false;
            }
            std::u16string text(static_cast<std::size_t>(units), u'\0');
            status = U_ZERO_ERROR;
            u_strFromUTF8(reinterpret_cast<UChar*>(text.data()), units, nullptr, in_text, in_length, &status);
            if (U_FAILURE(status))
            {
                return false;
            }
            out_text = kelvo_wstring(text);
            return true;
        }

        /// Units up to (not including) the list's final NUL: every entry with its own NUL.
        /// 0 for an empty list or a null pointer.
        template <typename Unit>
        std::int32_t AttributeLength(const Unit* in_attributes)
        {
            if (nullptr == in_attributes)
            {
                return 0;
            }
            std::int32_t position = 0;
            while ((0 != in_attributes[position]) || (0 != in_attributes[position + 1]))
            {
                ++position;
            }
            return (0 == position) ? 0 : position + 1;
        }

        /// Whether the DSN should be saved: always without a window (or without a front end
        /// to show one), otherwise only when the dialog was confirmed.
        bool ConfirmedBySetupDialog(void* in_parentWindow, TolvaConfiguration& io_configuration,
                                    Support::ILogger* in_logger)
        {
            if (nullptr == in_parentWindow)
            {
                return true;
            }
            if (!Support::DialogFrontEnd::IsAvailable())
            {
                KELVO_LOG_INFO(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "%s",
                               "No dialog can be shown in this process; the request runs as without a window.");
                return true;
            }
            const std::intptr_t result = ShowSetupDialog(in_parentWindow, io_configuration);
            if (Support::DIALOG_NOT_SHOWN == result)
            {
                // Nothing the user saw was confirmed: saving would store values nobody checked.
                KELVO_LOG_ERROR(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "%s",
                                "The DSN setup dialog could not be shown; nothing was saved.");
                throw DSSetupException(DSSetupException::SETUP_REQUEST_FAILED);
            }
            return Support::IsDialogAccepted(result);
        }

        bool RemoveDSN(const kelvo_wstring& in_name, Support::ILogger* in_logger)
        {
            return DSI::ODBCInstaller::RemoveDSNFromIni(in_name.GetAsUTF8().c_str(), in_logger);
        }

        int RunRequest(void* in_parentWindow, unsigned short in_request, const kelvo_wstring& in_driverName,
                       const kelvo_wstring& in_attributes, Support::ILogger* in_logger)
        {
            switch (in_request)
            {
                case ODBC_ADD_DSN:
                case ODBC_ADD_SYS_DSN:
                {
                    const auto configuration =
                        CreateSetupConfiguration(in_driverName, in_logger, DriverSupport::DSDSNConfiguration::REQUEST_ADD_DSN);
                    KELVO_LOG_INFO(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "%s", "Adding new DSN.");
                    configuration->Load(in_attributes);
                    if (ConfirmedBySetupDialog(in_parentWindow, *configuration, in_logger))
                    {
                        SaveAndReportDroppedSecrets(*configuration, in_logger);
                    }
                    return 1;
                }
                case ODBC_CONFIG_DSN:
                case ODBC_CONFIG_SYS_DSN:
                {
                    const auto configuration = CreateSetupConfiguration(in_driverName, in_logger,
                                                                        DriverSupport::DSDSNConfiguration::REQUEST_CONFIG_DSN);
                    configuration->Load(in_attributes);
                    const kelvo_wstring oldName = configuration->GetDSN();
                    KELVO_LOG_INFO(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "Modifying existing DSN: %s",
                                   oldName.GetAsUTF8().c_str());
                    if (!ConfirmedBySetupDialog(in_parentWindow, *configuration, in_logger))
                    {
                        return 1;
                    }
                    const kelvo_wstring newName = configuration->GetDSN();
                    KELVO_LOG_INFO(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "Saving settings for DSN: %s",
                                   newName.GetAsUTF8().c_str());
                    SaveAndReportDroppedSecrets(*configuration, in_logger);
                    if (!oldName.CaseInsensitiveEquals(newName, DriverSupport::GetSettingKeyCompareMode()))
                    {
                        return RemoveDSN(oldName, in_logger) ? 1 : 0;
                    }
                    return 1;
                }
                case ODBC_REMOVE_DSN:
                case ODBC_REMOVE_SYS_DSN:
                {
                    const auto configuration = CreateSetupConfiguration(in_driverName, in_logger,
                                                                        DriverSupport::DSDSNConfiguration::REQUEST_REMOVE_DSN);
                    configuration->Load(in_attributes);
                    const kelvo_wstring name = configuration->GetDSN();
                    KELVO_LOG_INFO(in_logger, SETUP_NAMESPACE, SETUP_CLASS, "Removing DSN: %s", name.GetAsUTF8().c_str());
                    return RemoveDSN(name, in_logger) ? 1 : 0;
                }
                default:
                    throw DSSetupException(DSSetupException::SETUP_INVALID_REQUEST_TYPE);
            }
        }
    }

    std::unique_ptr<TolvaConfiguration> CreateSetupConfiguration(const kelvo_wstring& in_driverName,
                                                                 Support::ILogger* in_logger,
                                                                 std::int32_t in_requestType)
    {
        return std::make_unique<TolvaConfiguration>(in_driverName, in_requestType, in_logger, true);
    }

    std::intptr_t ShowSetupDialog(void* in_parentWindow, TolvaConfiguration& io_configuration)
    {
        SetupDialogRunner runner;
        {
            std::lock_guard<std::mutex> lock(RunnerLock());
            runner = Runner();
        }
        if (runner)
        {
            return runner(in_parentWindow, io_configuration);
        }
        TolvaConfigurationDialog dialog(&io_configuration, kelvo_wstring(u"DSN Setup"), io_configuration.GetLog());
        return dialog.DoModal(in_parentWindow);
    }

    SetupDialogRunner SetSetupDialogRunner(SetupDialogRunner in_runner)
    {
        std::lock_guard<std::mutex> lock(RunnerLock());
        SetupDialogRunner previous = std::move(Runner());
        Runner() = std::move(in_runner);
        return previous;
    }

    int ConfigDSNInternal(void* in_parentWindow, unsigned short in_request, const kelvo_wstring& in_driverName,
                          const kelvo_wstring& in_attributes)
    {
        try
        {
            DSI::SharedSingletonManager::Initialize(SETUP_DRIVER_TYPES);
        }
        catch (...)
        {
            return PostRequestFailed(nullptr);
        }
        int result = 0;
        Support::ILogger* logger = nullptr;
        try
        {
            DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
            logger = (nullptr != driver) ? driver->GetDriverLog() : nullptr;
            KELVO_LOG_FUNCTION_ENTRANCE(logger, SETUP_NAMESPACE, SETUP_CLASS);
            result = RunRequest(in_parentWindow, in_request, in_driverName, in_attributes, logger);
        }
        catch (const DSSetupException& exception)
        {
            result = PostSetupError(exception, logger);
        }
        catch (const Support::ErrorException& exception)
        {
            // The cause is what the caller needs to mend (a key folder others may change, say):
            // it goes with the installer error.
            const std::string cause = DriverSupport::GetErrorExceptionLogText(exception);
            result = PostSetupError(DSSetupException(DSSetupException::SETUP_REQUEST_FAILED, cause), logger);
        }
        catch (const std::exception& exception)
        {
            result = PostSetupError(DSSetupException(DSSetupException::SETUP_REQUEST_FAILED, exception.what()), logger);
        }
        catch (...)
        {
            KELVO_LOG_ERROR(logger, SETUP_NAMESPACE, SETUP_CLASS, "%s", "Unknown error.");
            result = PostRequestFailed(nullptr);
        }
        DSI::SharedSingletonManager::Uninitialize();
        return result;
    }

    int ConfigDSNFromAnsi(void* in_parentWindow, unsigned short in_request, const char* in_driverDescription,
                          const char* in_attributes)
    {
        kelvo_wstring driverName;
        kelvo_wstring attributes;
        const std::int32_t length = AttributeLength(in_attributes);
        const bool decoded =
            DecodeUtf8((nullptr != in_driverDescription) ? in_driverDescription : "", -1, driverName) &&
            ((0 == length) || DecodeUtf8(in_attributes, length, attributes));
        if (!decoded)
        {
            return PostSetupError(DSSetupException(DSSetupException::SETUP_INVALID_KEYWORD_VALUE), nullptr);
        }
        return ConfigDSNInternal(in_parentWindow, in_request, driverName, attributes);
    }

    int ConfigDSNFromWide(void* in_parentWindow, unsigned short in_request, const unsigned short* in_driverDescription,
                          const unsigned short* in_attributes)
    {
        std::u16string driverName;
        for (const unsigned short* unit = in_driverDescription; (nullptr != unit) && (0 != *unit); ++unit)
        {
            driverName.push_back(static_cast<char16_t>(*unit));
        }
        const std::int32_t length = AttributeLength(in_attributes);
        const kelvo_wstring attributes =
            (0 == length) ? kelvo_wstring()
                          : kelvo_wstring(std::u16string(reinterpret_cast<const char16_t*>(in_attributes),
                                                         static_cast<std::size_t>(length)));
        return ConfigDSNInternal(in_parentWindow, in_request, kelvo_wstring(driverName), attributes);
    }
}
