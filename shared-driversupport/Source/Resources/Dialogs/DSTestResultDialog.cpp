/*
 * Tests a connection while the result dialog is being opened and shows the outcome as text. Show
 * picks the caller's tester or the built-in driver one; the initialization message then collects
 * the connection settings, runs the test and puts either the tester's lines or an error message in
 * the read-only box. Failures travel as exceptions from the tester to Initialize, which turns them
 * into report text. The test runs inside the initialization call, so the dialog cannot respond
 * until it ends.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSTestResultDialog.h"

#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/IConnection.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/Security/ICredentialFactory.h"
#include "Support/Security/ICredentials.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringResources.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* TEST_CLASS = "DSTestResultDialog";

        using Support::DialogControlKind;
        namespace Flags = Support::DialogControlFlags;

        constexpr Support::DialogItemTemplate TEST_ITEMS[] = {
            {DSTestResultDialog::REPORT_GROUP, DialogControlKind::GROUP_BOX, u"Test Results", 7, 7, 246, 140, Flags::NONE},
            {DSTestResultDialog::REPORT, DialogControlKind::EDIT, u"", 14, 20, 232, 120,
             Flags::READ_ONLY | Flags::MULTI_LINE | Flags::AUTO_SCROLL},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 203, 153, 50, 14, Flags::NONE},
        };

        // The caption here and the OK text above are replaced in Initialize by strings loaded by
        // id.
        constexpr Support::DialogTemplate TEST_TEMPLATE{DSTestResultDialog::TEMPLATE_ID, u"Test Results", 260, 174, TEST_ITEMS};

        kelvo_wstring TestText(std::uint32_t in_id)
        {
            kelvo_wstring text;
            DSStringResources::LoadStringById(in_id, text);
            return text;
        }

        // A property for which the driver returns null becomes empty text, so the report line is
        // still produced.
        kelvo_wstring DriverPropertyText(DSI::IDriver& in_driver, std::int32_t in_key)
        {
            const Support::AttributeData* const value = in_driver.GetProperty(in_key);
            return (nullptr != value) ? value->GetWStringValue() : kelvo_wstring(u"");
        }
    }

    // Returns the report lines only after a connect and a disconnect have both succeeded. A
    // failure leaves as an exception, and the lines built so far are lost.
    kelvo_wstring DSDriverConnectionTester::RunConnectionTest(const Support::ConnectionSettingMap& in_settings)
    {
        DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
        if (nullptr == driver)
        {
            ThrowDSError(kelvo_wstring(u"DSNoDriverForTest"));
        }
        // Declared in this order so that they go in reverse: connection, credentials, factory,
        // environment, on both paths.
        const std::unique_ptr<DSI::IEnvironment> environment = driver->CreateEnvironment();
        environment->SetProperty(DSI::DSI_ENV_CLIENT_KIND, Support::AttributeData::MakeNewInt32AttributeData(0));
        environment->SetProperty(DSI::DSI_ENV_ODBC_VERSION, Support::AttributeData::MakeNewInt32AttributeData(380));
        // Declared outside the block below because the connection is created from the raw
        // credentials pointer, and these objects have to live as long as it does.
        std::unique_ptr<Support::ICredentialFactory> factory;
        std::unique_ptr<Support::ICredentials> credentials;
        const Support::AttributeData* const integrated = driver->GetProperty(DSI::DSI_DRIVER_INTEGRATED_SECURITY);
        // Only the lowest bit is tested: 3 & 1 is 1 and asks for credentials, 2 & 1 is 0 and does
        // not. A null property, a clear bit or a null factory leaves credentials null, and the
        // connection is then created without them.
        if ((nullptr != integrated) && (0 != (integrated->GetUInt32Value() & 1U)))
        {
            factory = driver->CreateCredentialFactory();
            if (nullptr != factory)
            {
                credentials = factory->GetLocalCredentials();
            }
        }
        const std::unique_ptr<DSI::IConnection> connection =
            (nullptr != credentials) ? environment->CreateConnection(credentials.get()) : environment->CreateConnection();
        kelvo_wstring lines = TestText(1088) + DriverPropertyText(*driver, DSI::DSI_DRIVER_ODBC_VERSION) + TestText(1089) +
                              DriverPropertyText(*driver, DSI::DSI_DRIVER_DRIVER_VERSION) + TestText(1090) + TestText(1092) +
                              Support::Platform::GetDefaultLanguage();
        DSI::DSIConnSettingResponseMap missing;
        connection->UpdateConnectionSettings(in_settings, missing);
        connection->Connect(in_settings);
        // Reached only when Connect returned; after an exception the connection is left to its
        // destructor.
        connection->Disconnect();
        return lines;
    }

    bool DSTestResultDialog::Show(void* in_owner, DSDSNConfiguration& io_configuration, IDSConnectionTester* in_tester)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(io_configuration.GetLog(), DS_NAMESPACE, TEST_CLASS);
        // Declared before the dialog so that it outlives it. It is used only when in_tester is
        // null.
        DSDriverConnectionTester driverTester;
        DSTestResultDialog dialog(io_configuration, (nullptr != in_tester) ? *in_tester : driverTester);
        // True means that the user pressed OK, not that the test passed.
        return Support::IsDialogAccepted(Support::Dialog::RunModal(TEST_TEMPLATE, in_owner, dialog));
    }

    bool DSTestResultDialog::OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                                       std::int32_t /* in_notification */)
    {
        switch (in_message)
        {
            case Support::DialogMessage::INIT_DIALOG:
                m_dialog = &io_dialog;
                Initialize();
                return true;
            // Nothing has to be released here, so these messages are only reported as handled.
            case Support::DialogMessage::DESTROY:
            case Support::DialogMessage::NC_DESTROY:
                return true;
            case Support::DialogMessage::COMMAND:
                break;
        }
        if (Support::DialogCodes::IDOK == in_id)
        {
            DoOkAction();
            return true;
        }
        // The template has no Cancel button, but in Windows dialogs this id also arrives for the
        // Esc key.
        if (Support::DialogCodes::IDCANCEL == in_id)
        {
            DoCancelAction();
            return true;
        }
        return false;
    }

    void DSTestResultDialog::Initialize()
    {
        Support::ILogger* const log = m_configuration.GetLog();
        KELVO_LOG_FUNCTION_ENTRANCE(log, DS_NAMESPACE, TEST_CLASS);
        Support::Dialog& dialog = *m_dialog;
        CenterDialog(dialog);
        dialog.SetCaption(TestText(1093).GetAsPlatformWString());
        SetDialogItemText(dialog, Support::DialogCodes::IDOK, TestText(9114));
        SetVendorDialogIcon(dialog);
        kelvo_wstring report;
        try
        {
            SetWaitCursor();
            Support::ConnectionSettingMap settings;
            // Inside the try, so an ErrorException or standard exception raised while the settings
            // are collected is reported like a failed connection.
            m_configuration.SaveToConnectionSettings(settings);
            report = RunConnectionTest(settings);
            KELVO_LOG_INFO(log, DS_NAMESPACE, TEST_CLASS, "Test connected successfully.");
            report = TestText(1095) + report;
        }
        catch (const Support::ErrorException& exception)
        {
            kelvo_wstring message;
            // An exception thrown inside a handler is not caught by the handlers beside it.
            // Without this inner try, a failed lookup of the localized message would leave
            // Initialize with the wait cursor still set and no report shown. The fallback is the
            // original exception's own text.
            try
            {
                message = GetLocalizedErrorMessage(exception);
            }
            catch (const Support::ErrorException&)
            {
                message = kelvo_wstring::CreateFromUTF8(exception.what());
            }
            KELVO_LOG_ERROR(log, DS_NAMESPACE, TEST_CLASS, "%s", message.GetAsUTF8().c_str());
            report = TestText(1094) + message;
        }
        catch (const std::exception& exception)
        {
            // A driver's own failure is a failed test too, never a closed dialog.
            KELVO_LOG_ERROR(log, DS_NAMESPACE, TEST_CLASS, "%s", exception.what());
            report = TestText(1094) + kelvo_wstring::CreateFromUTF8(exception.what());
        }
        // Reached after success and after either handler, so the wait cursor does not stay once a
        // report is ready.
        SetArrowCursor();
        SetDialogItemText(dialog, REPORT, report);
    }

    kelvo_wstring DSTestResultDialog::RunConnectionTest(const Support::ConnectionSettingMap& in_settings)
    {
        // The test itself sits behind the tester, so a caller of Show can replace it without
        // touching the dialog.
        return m_tester.RunConnectionTest(in_settings);
    }

    void DSTestResultDialog::DoOkAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, TEST_CLASS);
        // Passes 1 where DoCancelAction passes 0; IsDialogAccepted in Show turns the value into
        // the result.
        m_dialog->EndDialog(1);
    }

    void DSTestResultDialog::DoCancelAction()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_configuration.GetLog(), DS_NAMESPACE, TEST_CLASS);
        m_dialog->EndDialog(0);
    }
}
