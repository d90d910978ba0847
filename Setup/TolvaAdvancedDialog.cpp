/*
 * Shows the driver's tuning settings in a modal dialog and writes them back to the shared
 * TolvaConfiguration on OK. Opening loads the stored texts into the controls and then disables
 * those that the editable flag or the server type rules out; OK reads the controls again, the
 * disabled ones included. Plain on/off settings run through one table used for both directions,
 * while two boxes that depend on the server type are handled apart. Numbers are checked on
 * loading, and unusable ones are replaced by defaults, so confirming an untouched dialog can still
 * change what is stored.
 */
#include "Setup/TolvaAdvancedDialog.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "Setup/TolvaConfiguration.h"
#include "Setup/TolvaDialogHelpers.h"
#include "Setup/TolvaTempTableConfigDialog.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesDialog.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSDialogUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr std::int32_t ADVANCED_ICON = 9129;
        // Used in both directions: shown when the stored value is unusable, and stored when the
        // field reads as 0.
        constexpr std::uint32_t DEFAULT_ROWS_PER_BLOCK = 10000;
        constexpr std::uint32_t DEFAULT_BINARY_LENGTH = 32767;
        constexpr std::uint32_t DEFAULT_DECIMAL_SCALE = 10;
        constexpr std::uint32_t LARGEST_DECIMAL_SCALE = 38;
        constexpr std::uint32_t DEFAULT_POLL_INTERVAL = 100;
        constexpr std::uint32_t DEFAULT_SOCKET_TIMEOUT = 60;

        using Support::DialogControlKind;
        namespace AdvancedFlags = Support::DialogControlFlags;
        using AD = TolvaAdvancedDialog;

        // Labels that share the id -1 cannot be addressed one by one, which is fine as long as no
        // code enables or hides them. The two edits without DIGITS_ONLY, the fetch request limit
        // and the query timeout override, are loaded and saved as text rather than as numbers.
        constexpr Support::DialogItemTemplate ADVANCED_ITEMS[] = {
            {AD::USE_NATIVE_QUERY, DialogControlKind::CHECK_BOX, u"Use Native Query", 7, 7, 120, 10, AdvancedFlags::NONE},
            {AD::FAST_SQL_PREPARE, DialogControlKind::CHECK_BOX, u"Fast SQLPrepare", 7, 19, 120, 10, AdvancedFlags::NONE},
            {AD::DRIVER_CONFIG_TAKE_PRECEDENCE, DialogControlKind::CHECK_BOX, u"Driver Config Take Precedence", 7, 31, 120, 10,
             AdvancedFlags::NONE},
            {AD::USE_ASYNC_EXEC, DialogControlKind::CHECK_BOX, u"Use Async Exec", 7, 43, 120, 10, AdvancedFlags::NONE},
            {AD::GET_TABLES_WITH_QUERY, DialogControlKind::CHECK_BOX, u"Get Tables With Query", 7, 55, 120, 10,
             AdvancedFlags::NONE},
            {AD::UNICODE_SQL_CHARACTER_TYPES, DialogControlKind::CHECK_BOX, u"Unicode SQL character types", 7, 67, 120, 10,
             AdvancedFlags::NONE},
            {AD::SHOW_SYSTEM_TABLE, DialogControlKind::CHECK_BOX, u"Show System Table", 7, 79, 120, 10, AdvancedFlags::NONE},
            {AD::USE_ONLY_SSPI, DialogControlKind::CHECK_BOX, u"Use only SSPI ", 7, 91, 120, 10, AdvancedFlags::NONE},
            {AD::INVALID_SESSION_AUTO_RECOVER, DialogControlKind::CHECK_BOX, u"Invalid Session Auto Recover", 140, 7, 130, 10,
             AdvancedFlags::NONE},
            {AD::AUTO_RECONNECT, DialogControlKind::CHECK_BOX, u"AutoReconnect", 140, 19, 130, 10, AdvancedFlags::NONE},
            {AD::ENABLE_TRANSLATION_FOR_CTAS, DialogControlKind::CHECK_BOX, u"Enable Translation For CTAS", 140, 31, 130, 10,
             AdvancedFlags::NONE},
            {1180, DialogControlKind::GROUP_BOX, u"Metadata", 135, 45, 150, 40, AdvancedFlags::NONE},
            {AD::IGNORE_TABLES_FROM_ALL_SCHEMAS, DialogControlKind::CHECK_BOX, u"Ignore Tables Metadata From All Schemas", 140,
             55, 140, 10, AdvancedFlags::NONE},
            {AD::CASE_INSENSITIVE_METADATA, DialogControlKind::CHECK_BOX, u"Enable Case-Insensitive Metadata Calls", 140, 67,
             140, 10, AdvancedFlags::NONE},
            {-1, DialogControlKind::LABEL, u"Rows fetched per block:", 7, 112, 100, 8, AdvancedFlags::NONE},
            {AD::ROWS_FETCHED_PER_BLOCK, DialogControlKind::EDIT, u"", 120, 110, 60, 14, AdvancedFlags::DIGITS_ONLY},
            {1156, DialogControlKind::LABEL, u"Max bytes per fetch request:", 7, 130, 100, 8, AdvancedFlags::NONE},
            {AD::MAX_BYTES_PER_FETCH_REQUEST, DialogControlKind::EDIT, u"", 120, 128, 60, 14, AdvancedFlags::AUTO_SCROLL},
            {1025, DialogControlKind::LABEL, u"Default string column length:", 7, 148, 100, 8, AdvancedFlags::NONE},
            {AD::DEFAULT_STRING_COLUMN_LENGTH, DialogControlKind::EDIT, u"", 120, 146, 60, 14, AdvancedFlags::DIGITS_ONLY},
            {-1, DialogControlKind::LABEL, u"Binary column length:", 7, 166, 100, 8, AdvancedFlags::NONE},
            {AD::BINARY_COLUMN_LENGTH, DialogControlKind::EDIT, u"", 120, 164, 60, 14, AdvancedFlags::DIGITS_ONLY},
            {1028, DialogControlKind::LABEL, u"Decimal column scale:", 7, 184, 100, 8, AdvancedFlags::NONE},
            {AD::DECIMAL_COLUMN_SCALE, DialogControlKind::EDIT, u"", 120, 182, 60, 14, AdvancedFlags::DIGITS_ONLY},
            {-1, DialogControlKind::LABEL, u"Async Exec Poll Interval (ms):", 190, 112, 100, 8, AdvancedFlags::NONE},
            {AD::ASYNC_EXEC_POLL_INTERVAL, DialogControlKind::EDIT, u"", 290, 110, 60, 14, AdvancedFlags::DIGITS_ONLY},
            {1164, DialogControlKind::LABEL, u"Socket Timeout (s):", 190, 130, 100, 8, AdvancedFlags::NONE},
            {AD::SOCKET_TIMEOUT, DialogControlKind::EDIT, u"", 290, 128, 60, 14, AdvancedFlags::DIGITS_ONLY},
            {-1, DialogControlKind::LABEL, u"Query Timeout Override:", 190, 148, 100, 8, AdvancedFlags::NONE},
            {AD::QUERY_TIMEOUT_OVERRIDE, DialogControlKind::EDIT, u"", 290, 146, 60, 14, AdvancedFlags::AUTO_SCROLL},
            {AD::SERVER_SIDE_PROPERTIES, DialogControlKind::PUSH_BUTTON, u"Server Side Properties", 190, 182, 90, 14,
             AdvancedFlags::NONE},
            {AD::TEMP_TABLE_CONFIGURATION, DialogControlKind::PUSH_BUTTON, u"Temporary Table Configuration", 7, 204, 110, 14,
             AdvancedFlags::NONE},
            {Support::DialogCodes::IDOK, DialogControlKind::DEFAULT_BUTTON, u"OK", 244, 204, 50, 14, AdvancedFlags::NONE},
            {Support::DialogCodes::IDCANCEL, DialogControlKind::PUSH_BUTTON, u"Cancel", 300, 204, 50, 14, AdvancedFlags::NONE},
        };

        constexpr Support::DialogTemplate ADVANCED_TEMPLATE{AD::TEMPLATE_ID, u"Advanced Options", 358, 224, ADVANCED_ITEMS};

        /// Check boxes and their keys' getters and setters.
        struct AdvancedSwitch
        {
            std::int32_t m_id;
            // Pointers to members, so the load and save loops can call the right accessor for each
            // row. A setting fits the table only if its getter and setter have exactly these
            // signatures.
            const kelvo_wstring& (TolvaConfiguration::*m_get)() const;
            void (TolvaConfiguration::*m_set)(const kelvo_wstring&);
        };

        // USE_ASYNC_EXEC and GET_TABLES_WITH_QUERY are left out on purpose of the loops: their
        // state depends on the server type, so LoadValues and SaveValues treat them separately. A
        // new independent check box needs a row here and an item in ADVANCED_ITEMS.
        constexpr AdvancedSwitch ADVANCED_SWITCHES[] = {
            {AD::FAST_SQL_PREPARE, &TolvaConfiguration::GetFastSQLPrepare, &TolvaConfiguration::SetFastSQLPrepare},
            {AD::USE_NATIVE_QUERY, &TolvaConfiguration::GetUseNativeQuery, &TolvaConfiguration::SetUseNativeQuery},
            {AD::USE_ONLY_SSPI, &TolvaConfiguration::GetUseOnlySSPI, &TolvaConfiguration::SetUseOnlySSPI},
            {AD::UNICODE_SQL_CHARACTER_TYPES, &TolvaConfiguration::GetUseUnicodeSqlCharacterTypes,
             &TolvaConfiguration::SetUseUnicodeSqlCharacterTypes},
            {AD::SHOW_SYSTEM_TABLE, &TolvaConfiguration::GetShowSystemTable, &TolvaConfiguration::SetShowSystemTable},
            {AD::DRIVER_CONFIG_TAKE_PRECEDENCE, &TolvaConfiguration::GetDriverConfigTakePrecedence,
             &TolvaConfiguration::SetDriverConfigTakePrecedence},
            {AD::AUTO_RECONNECT, &TolvaConfiguration::GetAutoReconnect, &TolvaConfiguration::SetAutoReconnect},
            {AD::ENABLE_TRANSLATION_FOR_CTAS, &TolvaConfiguration::GetEnableTranslationForCTAS,
             &TolvaConfiguration::SetEnableTranslationForCTAS},
            {AD::INVALID_SESSION_AUTO_RECOVER, &TolvaConfiguration::GetInvalidSessionAutoRecover,
             &TolvaConfiguration::SetInvalidSessionAutoRecover},
            {AD::IGNORE_TABLES_FROM_ALL_SCHEMAS, &TolvaConfiguration::GetIgnoreTablesMetadataFromAllSchemas,
             &TolvaConfiguration::SetIgnoreTablesMetadataFromAllSchemas},
            {AD::CASE_INSENSITIVE_METADATA, &TolvaConfiguration::GetCaseInsensitiveMetadataFilter,
             &TolvaConfiguration::SetCaseInsensitiveMetadataFilter},
        };

        /// What a not-editable dialog disables (the Unicode, system-table and session-recovery
        /// boxes stay usable).
        constexpr std::int32_t ADVANCED_EDITABLE_ONLY[] = {
            AD::DEFAULT_STRING_COLUMN_LENGTH, AD::BINARY_COLUMN_LENGTH, AD::DECIMAL_COLUMN_SCALE,
            AD::ROWS_FETCHED_PER_BLOCK, AD::MAX_BYTES_PER_FETCH_REQUEST, AD::ASYNC_EXEC_POLL_INTERVAL,
            AD::SOCKET_TIMEOUT, AD::QUERY_TIMEOUT_OVERRIDE, AD::FAST_SQL_PREPARE, AD::USE_NATIVE_QUERY,
            AD::DRIVER_CONFIG_TAKE_PRECEDENCE, AD::USE_ASYNC_EXEC, AD::GET_TABLES_WITH_QUERY, AD::USE_ONLY_SSPI,
            AD::AUTO_RECONNECT, AD::ENABLE_TRANSLATION_FOR_CTAS, AD::IGNORE_TABLES_FROM_ALL_SCHEMAS,
            AD::SERVER_SIDE_PROPERTIES, AD::TEMP_TABLE_CONFIGURATION, AD::CASE_INSENSITIVE_METADATA};

        /// The stored text as a number of the type that is at least in_least; else nothing.
        template <typename Number>
        bool ReadStored(const kelvo_wstring& in_value, Number in_least, std::uint32_t& out_value)
        {
            // A null value is turned into empty text first and is then rejected below like other
            // text that is not a number.
            const std::string text = in_value.IsNull() ? std::string() : in_value.GetAsUTF8();
            Number number = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
            // The whole text has to be the number. "12ms" stops before the end and is rejected, as
            // are leading blanks or a plus sign, which from_chars does not skip. The range is that
            // of Number: "40000" is out of range for std::int16_t but reads well as std::uint32_t.
            if (text.empty() || (std::errc() != result.ec) || (text.data() + text.size() != result.ptr) || (number < in_least))
            {
                return false;
            }
            // The cast keeps the value as long as in_least is not negative, which holds for the
            // calls in LoadValues (they pass 0 or 1). On failure out_value is left untouched.
            out_value = static_cast<std::uint32_t>(number);
            return true;
        }

        /// The stored number, or the fallback when it does not read as one of the type or is
        /// below in_least (a negative number would show as a huge unsigned one).
        template <typename Number>
        std::uint32_t StoredOr(const kelvo_wstring& in_value, Number in_least, std::uint32_t in_fallback)
        {
            std::uint32_t value = 0;
            // The condition is evaluated first, so value is already filled when it is picked as
            // the result.
            return ReadStored<Number>(in_value, in_least, value) ? value : in_fallback;
        }

        kelvo_wstring Decimal(std::uint32_t in_value)
        {
            return Support::NumberConverter::ConvertUInt32ToWString(in_value);
        }
    }

    std::intptr_t TolvaAdvancedDialog::DoModal(void* in_parentWindow)
    {
        // Must be set before the dialog runs, because Initialize and LoadValues ask GetServerType,
        // which looks at this window.
        m_parentWindow = in_parentWindow;
        return RunDialog(ADVANCED_TEMPLATE, in_parentWindow);
    }

    std::int32_t TolvaAdvancedDialog::GetServerType() const
    {
        // The type is looked up afresh on each call and not cached. A selection in the parent
        // dialog takes precedence over the number in the configuration, so the rules applied here
        // match what the user has picked there.
        if (const Support::Dialog* const parent = Support::Dialog::FromHandle(m_parentWindow))
        {
            return GetSelectedServerTypeFromDlg(*parent);
        }
        return m_configuration->GetServerTypeNumber();
    }

    void TolvaAdvancedDialog::OnCommand(std::int32_t in_id, std::int32_t /* in_notification */)
    {
        switch (in_id)
        {
            case SERVER_SIDE_PROPERTIES:
                // Works on the server-side part of the same configuration. SaveValues does not
                // touch that part, so nothing is copied for it on OK.
                DriverSupport::DSServerSidePropertiesDialog::Show(m_dialog->GetHandle(),
                                                                  m_configuration->GetServerSidePropertiesConfig(),
                                                                  TolvaUtils::IsHiveServer2Type(GetServerType()));
                break;
            case TEMP_TABLE_CONFIGURATION:
            {
                TolvaTempTableConfigDialog tempTable(m_configuration);
                // Has to precede DoModal, so that the nested dialog opens with the same editable
                // state as this one.
                tempTable.SetFieldsEditable(m_fieldsEditable);
                tempTable.DoModal(m_dialog->GetHandle());
                break;
            }
            default: break;
        }
    }

    void TolvaAdvancedDialog::DoOkAction()
    {
        // No field is validated here and no input is refused; SaveValues replaces or limits
        // certain numbers itself while storing them.
        SaveValues();
    }

    void TolvaAdvancedDialog::Initialize()
    {
        Support::Dialog& dialog = *m_dialog;
        if (DriverSupport::DSProductSettings::GetVendorName() == kelvo_wstring(u"Kelvo"))
        {
            DriverSupport::SetDialogIcon(dialog, ADVANCED_ICON);
        }
        // Comes before the enabling below, since LoadValues sets USE_ASYNC_EXEC from the stored
        // value and the server type 1 branch then has to clear it.
        LoadValues();
        if (!m_fieldsEditable)
        {
            // This branch wins over the server type one. In a dialog that is not editable, the
            // asynchronous box therefore keeps showing the stored state even for server type 1.
            for (const std::int32_t id : ADVANCED_EDITABLE_ONLY)
            {
                dialog.EnableItem(id, false);
            }
        }
        else if (1 == GetServerType())
        {
            // Clears only what is displayed. GET_TABLES_WITH_QUERY needs no such call, because
            // LoadValues already leaves it unchecked for server type 1.
            dialog.CheckButton(USE_ASYNC_EXEC, false);
            dialog.EnableItem(USE_ASYNC_EXEC, false);
            dialog.EnableItem(GET_TABLES_WITH_QUERY, false);
            dialog.EnableItem(ASYNC_EXEC_POLL_INTERVAL, false);
        }
        // Temporary tables are not offered from the setup dialogs.
        dialog.ShowItem(TEMP_TABLE_CONFIGURATION, false);
    }

    void TolvaAdvancedDialog::LoadValues()
    {
        Support::Dialog& dialog = *m_dialog;
        TolvaConfiguration& configuration = *m_configuration;
        // The product's length is signed. Raising a negative one to 0 before the cast keeps, for
        // example, -1 from showing as 4294967295.
        const auto productStringLength = static_cast<std::uint32_t>(std::max(TolvaUtils::GetDefaultStringColumnLength(), 0));
        // The least accepted value is 1, so a stored "0" shows the product's length. SaveValues
        // mirrors this by storing that length when the field reads as 0.
        SetDlgItemInt(dialog, DEFAULT_STRING_COLUMN_LENGTH,
                      StoredOr<std::int32_t>(configuration.GetDefaultStringColumnLength(), 1, productStringLength));
        // Here 0 is a valid value and is shown as such. Text that does not fit, such as "-1" or
        // "4294967296", shows 32767, and OK then stores that number.
        SetDlgItemInt(dialog, BINARY_COLUMN_LENGTH,
                      StoredOr<std::uint32_t>(configuration.GetBinaryColumnLength(), 0, DEFAULT_BINARY_LENGTH));
        // Reading as a 16-bit number makes "40000" fall back to 10. A stored "50" does fit and is
        // shown unchanged, but SaveValues limits it to 38 on OK.
        SetDlgItemInt(dialog, DECIMAL_COLUMN_SCALE,
                      StoredOr<std::int16_t>(configuration.GetDecimalColumnScale(), 0, DEFAULT_DECIMAL_SCALE));
        SetDlgItemInt(dialog, ROWS_FETCHED_PER_BLOCK,
                      StoredOr<std::uint32_t>(configuration.GetRowsFetchedPerBlock(), 0, DEFAULT_ROWS_PER_BLOCK));
        // Shown as stored, with no number check and no default in its place.
        DriverSupport::SetDialogItemText(dialog, MAX_BYTES_PER_FETCH_REQUEST, configuration.GetMaxBytesPerFetchRequest());
        for (const AdvancedSwitch& entry : ADVANCED_SWITCHES)
        {
            dialog.CheckButton(entry.m_id, DriverSupport::IsSwitchOn((configuration.*entry.m_get)()));
        }
        dialog.CheckButton(USE_ASYNC_EXEC, DriverSupport::IsSwitchOn(configuration.GetEnableAsyncExec()));
        // Tested here as well as in Initialize, so the box is unchecked for server type 1 whether
        // or not the dialog is editable.
        dialog.CheckButton(GET_TABLES_WITH_QUERY,
                           (1 != GetServerType()) && DriverSupport::IsSwitchOn(configuration.GetGetTablesWithQuery()));
        SetDlgItemInt(dialog, ASYNC_EXEC_POLL_INTERVAL,
                      StoredOr<std::int32_t>(configuration.GetAsyncExecPollInterval(), 0, DEFAULT_POLL_INTERVAL));
        SetDlgItemInt(dialog, SOCKET_TIMEOUT,
                      StoredOr<std::uint32_t>(configuration.GetSocketTimeout(), 0, DEFAULT_SOCKET_TIMEOUT));
        DriverSupport::SetDialogItemText(dialog, QUERY_TIMEOUT_OVERRIDE, configuration.GetQueryTimeoutOverride());
    }

    void TolvaAdvancedDialog::SaveValues()
    {
        Support::Dialog& dialog = *m_dialog;
        TolvaConfiguration& configuration = *m_configuration;
        const std::uint32_t rows = GetDlgItemInt(dialog, ROWS_FETCHED_PER_BLOCK);
        // A field that reads as 0 stores 10000, so a stored "0" that LoadValues showed as 0 does
        // not survive OK.
        configuration.SetRowsFetchedPerBlock(Decimal((0 == rows) ? DEFAULT_ROWS_PER_BLOCK : rows));
        configuration.SetMaxBytesPerFetchRequest(ReadTrimmedControlText(dialog, MAX_BYTES_PER_FETCH_REQUEST));
        const std::uint32_t stringLength = GetDlgItemInt(dialog, DEFAULT_STRING_COLUMN_LENGTH);
        // The product's length goes through the signed conversion because it is a signed number;
        // the field's own value is unsigned and uses Decimal.
        configuration.SetDefaultStringColumnLength(
            (0 == stringLength) ? Support::NumberConverter::ConvertInt32ToWString(TolvaUtils::GetDefaultStringColumnLength())
                                : Decimal(stringLength));
        configuration.SetBinaryColumnLength(Decimal(GetDlgItemInt(dialog, BINARY_COLUMN_LENGTH)));
        // The scale a decimal can have at most; larger numbers (however large) store 38.
        configuration.SetDecimalColumnScale(Decimal(std::min(GetDlgItemInt(dialog, DECIMAL_COLUMN_SCALE), LARGEST_DECIMAL_SCALE)));
        // Walks the same table as LoadValues, so a row added there is both shown and stored.
        for (const AdvancedSwitch& entry : ADVANCED_SWITCHES)
        {
            (configuration.*entry.m_set)(DriverSupport::SwitchText(dialog.IsButtonChecked(entry.m_id)));
        }
        // A first-generation server has neither: what is stored for the others stays.
        if (TolvaUtils::IsHiveServer2Type(GetServerType()))
        {
            // For server type 1 in an editable dialog the box was cleared only for display.
            // Writing it without the server type test would replace a stored "on" with "off".
            configuration.SetEnableAsyncExec(DriverSupport::SwitchText(dialog.IsButtonChecked(USE_ASYNC_EXEC)));
            configuration.SetGetTablesWithQuery(DriverSupport::SwitchText(dialog.IsButtonChecked(GET_TABLES_WITH_QUERY)));
        }
        // Stored as trimmed text, unlike the neighbouring numbers. An emptied field stores empty
        // text, which LoadValues shows as 100 the next time.
        configuration.SetAsyncExecPollInterval(ReadTrimmedControlText(dialog, ASYNC_EXEC_POLL_INTERVAL));
        // A 0 is stored as 0 here, with no default put in its place, and LoadValues accepts it
        // again.
        configuration.SetSocketTimeout(Decimal(GetDlgItemInt(dialog, SOCKET_TIMEOUT)));
        // Counterpart of the plain text load: what was typed is stored without being read as a
        // number, and an emptied field stores empty text.
        configuration.SetQueryTimeoutOverride(ReadTrimmedControlText(dialog, QUERY_TIMEOUT_OVERRIDE));
    }
}
