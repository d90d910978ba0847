#pragma once

// The helpers and numberings the driver's setup dialogs share.

#include <cstdint>
#include <span>

#include "Support/PlatformAbstraction/Dialogs/Dialog.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    /// A number stored in the configuration as decimal text and its display text.
    struct TolvaNumberedText
    {
        std::int32_t m_value;
        const char16_t* m_text;
    };

    /// Server types (key SparkServerType), in the order of the main dialog's list.
    inline constexpr TolvaNumberedText SERVER_TYPES[] = {
        {1, u"SharkServer (Shark 0.8.1 and earlier)"},
        {2, u"SharkServer2 (Shark 0.9.*)"},
        {3, u"SparkThriftServer (Spark 1.1 and later)"},
        {4, u"Tessik"},
        {5, u"Peldrin"},
    };

    /// Authentication mechanisms (key AuthMech): the value is the index.
    inline constexpr const char16_t* AUTH_MECH_TEXTS[] = {
        u"No Authentication",
        u"Kerberos",
        u"User Name",
        u"User Name and Password",
        u"User Name and Password (SSL)",
        u"Windows Azure HDInsight Emulator",
        u"Windows Azure HDInsight Service",
        u"HTTP",
        u"HTTPS",
        u"Kerberos over HTTP",
        u"Kerberos over HTTPS",
        u"OAuth 2.0",
        u"SAML_2.0",
        u"MapR SASL",
    };

    /// Thrift transports (key ThriftTransport): the value is the index.
    inline constexpr const char16_t* THRIFT_TRANSPORT_TEXTS[] = {u"Binary", u"SASL", u"HTTP"};

    /// Service-discovery modes (key ServiceDiscoveryMode, stored as the text).
    inline constexpr const char16_t* SERVICE_DISCOVERY_MODE_TEXTS[] = {u"No Service Discovery", u"ZooKeeper", u"AOSS"};

    /// The control of the main dialog's server-type list.
    inline constexpr std::int32_t SERVER_TYPE_COMBO_ID = 1038;

    /// The text as an unsigned 16-bit number (decimal digits only); false when it is not one.
    bool ParseUInt16(const kelvo_wstring& in_text, std::uint16_t& out_value);

    /// The index of the text in the table (exact text), -1 when absent.
    std::int32_t FindNumberedText(std::span<const char16_t* const> in_table, const kelvo_wstring& in_text);

    /// The dialogs' centring, shared with the driver-support dialogs.
    using DriverSupport::CenterDialog;

    /// The control's text without blanks at either end.
    kelvo_wstring ReadTrimmedControlText(Support::Dialog& in_dialog, std::int32_t in_controlId);

    /// An edit's text as an unsigned 32-bit number (blanks around it allowed); 0 when it is
    /// empty, not a number or too large.
    std::uint32_t GetDlgItemInt(Support::Dialog& in_dialog, std::int32_t in_controlId);

    /// Shows the number in the control as decimal text.
    void SetDlgItemInt(Support::Dialog& io_dialog, std::int32_t in_controlId, std::uint32_t in_value);

    /// The open-file chooser without a filter; the chosen path goes into the control.
    void ChooseFile(Support::Dialog& in_dialog, std::int32_t in_controlId);

    /// The server type selected in list 1038 of the dialog (none selected: 1, or 4 for the OCI
    /// driver, whose list starts at type 4).
    std::int32_t GetSelectedServerTypeFromDlg(const Support::Dialog& in_dialog);
}
