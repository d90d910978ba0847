#pragma once

#include "Support/ConnectionSetting.h"
#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNConfiguration.h"

namespace Kelvo::DriverSupport
{
    /// Connects once with a DSN's settings and disconnects; the product lines of the report.
    class IDSConnectionTester
    {
    public:
        virtual ~IDSConnectionTester() = default;

        /// Throws an ErrorException when the connection cannot be made.
        virtual kelvo_wstring RunConnectionTest(const Support::ConnectionSettingMap& in_settings) = 0;
    };

    /// The tester of the driver library: a connection of the process's DSI driver.
    class DSDriverConnectionTester : public IDSConnectionTester
    {
    public:
        kelvo_wstring RunConnectionTest(const Support::ConnectionSettingMap& in_settings) override;
    };

    /// "Test Results": connects once with the settings of the DSN being edited (before it
    /// opens) and shows the outcome.
    class DSTestResultDialog : public Support::IDialogProcedure
    {
    public:
        static constexpr std::int32_t TEMPLATE_ID = 133;
        static constexpr std::int32_t REPORT = 9128;
        static constexpr std::int32_t REPORT_GROUP = 9129;

        /// in_tester null: the driver's own (DSDriverConnectionTester). True when closed with OK.
        static bool Show(void* in_owner, DSDSNConfiguration& io_configuration, IDSConnectionTester* in_tester = nullptr);

        bool OnMessage(Support::Dialog& io_dialog, Support::DialogMessage in_message, std::int32_t in_id,
                       std::int32_t in_notification) override;

    private:
        DSTestResultDialog(DSDSNConfiguration& io_configuration, IDSConnectionTester& in_tester) :
            m_configuration(io_configuration), m_tester(in_tester)
        {
        }

        void Initialize();
        kelvo_wstring RunConnectionTest(const Support::ConnectionSettingMap& in_settings);
        void DoOkAction();
        void DoCancelAction();

        DSDSNConfiguration& m_configuration;
        IDSConnectionTester& m_tester;
        Support::Dialog* m_dialog = nullptr;
    };
}
