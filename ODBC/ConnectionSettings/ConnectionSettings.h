#pragma once

#include <sql.h>

#include <memory>

#include "DSI/ConnectionSettingsRequest.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    class IConnectionContext;

    /// Everything that describes one connection attempt: the application's keys (a
    /// connection string, or the arguments of SQLConnect), the named DSN's entries, the
    /// [ODBC] section, and what the DSI connection still asks for. It orders these sources
    /// (the application's keys win over the DSN's), has the DSI connection check them,
    /// drives the prompt dialog, keeps a SQLBrowseConnect conversation between calls, and
    /// builds the browse-result string and the completed (out) connection string.
    ///
    /// The out string repeats the application's keys as written (the password included, so
    /// that the application can connect again) and never the DSN's own entries. Log lines
    /// never show the value of a secret key.
    ///
    /// Belongs to one connection and is used under its connection lock.
    class ConnectionSettings
    {
    public:
        /// Returned by UpdateSettingsWithDialog when the user cancelled.
        static constexpr int DIALOG_CANCELLED = 100;

        /// From a connection string (SQLDriverConnect, the first SQLBrowseConnect).
        ConnectionSettings(const Support::kelvo_wstring& in_connectionString, IConnectionContext& in_connection);

        /// From SQLConnect's arguments (the DSN not empty; a NULL user or password is left
        /// out).
        ConnectionSettings(
            const Support::kelvo_wstring& in_dsn,
            const Support::kelvo_wstring& in_uid,
            const Support::kelvo_wstring& in_pwd,
            IConnectionContext& in_connection);

        ~ConnectionSettings();

        ConnectionSettings(const ConnectionSettings&) = delete;

        /// Restores the maps and flags of another object of the same connection (a backup).
        ConnectionSettings& operator=(const ConnectionSettings& in_other);

        /// A copy of the maps and flags, owned by the caller.
        std::unique_ptr<ConnectionSettings> Clone() const;

        /// Replaces the whole state from a connection string: the parser's maps, the DSN's
        /// entries (unless the string names a DRIVER first) and the [ODBC] section. Neither
        /// DSN nor DRIVER is HY000 "InvalidConnStr".
        void LoadSettings(const Support::kelvo_wstring& in_connectionString);

        /// Reads one odbc.ini section into a map; true for the [ODBC] section.
        bool LoadFromOdbcIni(const Support::kelvo_wstring& in_section, DSI::DSIConnSettingRequestMap& io_map);

        /// Copies entries into the settings, replacing stored keys only with in_overwrite.
        void MergeSettings(const DSI::DSIConnSettingRequestMap& in_settings, bool in_overwrite);

        void Clear();

        /// The request the DSI connection is handed, over these settings.
        std::unique_ptr<DSI::ConnectionSettingsRequest> MakeRequest();

        /// Asks the DSI connection what it still needs. A value it asks for again although
        /// it was given is 08001 "UnableToEstConn" with the list of such keys.
        void UpdateSettings();

        /// The prompt loop: 0, or DIALOG_CANCELLED when the user cancelled (a confirmation
        /// that changes nothing counts as a cancel, so the loop always ends).
        int UpdateSettingsWithDialog(void* in_windowHandle, SQLUSMALLINT in_completion);

        /// Records what a response asks for (required, optional) and takes its processed
        /// values; the response is emptied in every case.
        void MergeMapContents(DSI::DSIConnSettingResponseMap& io_response);

        bool IsRequiredUnknownSettingsEmpty() const;

        /// "{[KEY1] [KEY2]}" of the outstanding required settings (at least one).
        Support::kelvo_wstring GetMissingRequiredSettingsAsString() const;

        /// The same of the outstanding credential keys; empty when there are none.
        Support::kelvo_wstring GetMissingCredentialSettingsAsString() const;

        /// Posts 28000 "CredentialMissing" (when credentials are outstanding) on the
        /// connection and throws 08001 "UnableToEstConn" with the outstanding keys.
        [[noreturn]] void ThrowMissingSettings();

        /// The browse-result string while required settings are outstanding (answer false),
        /// else the out connection string (answer true), copied into the application's
        /// SQLWCHAR buffer (lengths in characters); *out_truncated tells whether it was cut.
        bool GetBrowseResult(bool* out_truncated, SQLWCHAR* out_buffer, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length);

        /// The out connection string; HY000 "GenErr" while required settings are
        /// outstanding.
        Support::kelvo_wstring GetResultConnectionString();

        /// The browse-result string of the outstanding settings.
        Support::kelvo_wstring GetBrowseResultString() const;

        /// Judges the keys of a later SQLBrowseConnect call against the outstanding settings;
        /// a key neither asked for nor outstanding is HY000 "ConnAttrAlreadyPresent" (already
        /// set) or "NonRequestedConnAttr".
        bool CheckRequestCSMap(const DSI::DSIConnSettingRequestMap& in_request);

        /// Adds the keys of a later SQLBrowseConnect call; false (nothing changed) when they
        /// do not answer what was asked.
        bool AddAdditionalSettings(const Support::kelvo_wstring& in_connectionString);

        /// Starts again from the DSN (or DRIVER) key alone.
        void RemoveExceptDSNOrDriver();

        /// Forgets UID, PWD and the outstanding settings.
        void RemoveCredentials();

        const DSI::DSIConnSettingRequestMap& GetMasterSettings() const
        {
            return m_masterSettings;
        }

        const DSI::DSIConnSettingRequestMap& GetUserInputSettings() const
        {
            return m_userInputSettings;
        }

        const DSI::DSIConnSettingRequestMap& GetOdbcSettings() const
        {
            return m_odbcSettings;
        }

        /// True until settings were loaded (or after Clear).
        bool IsSettingClear() const
        {
            return m_isCleared;
        }

        bool UsesDriverKey() const
        {
            return m_usesDriverKey;
        }

    private:
        /// The empty form, for Clone.
        explicit ConnectionSettings(IConnectionContext& in_connection);

        /// The value of a setting as log lines may show it.
        kelvo_string Printable(const Support::kelvo_wstring& in_key, const Support::Variant& in_value) const;

        void LogSettings(const char* in_format, const DSI::DSIConnSettingRequestMap& in_settings) const;

        /// Merges the DSN's entries under the application's keys.
        void InitializeFromDSN(const Support::kelvo_wstring& in_dsn);

        /// Settings the DSI connection asks for again although they were given; true when
        /// none.
        bool CompareRequestResponseMaps(
            const DSI::DSIConnSettingRequestMap& in_request,
            const DSI::DSIConnSettingResponseMap& in_response,
            Support::kelvo_wstring& out_missing) const;

        IConnectionContext& m_connection;
        DSI::DSIConnSettingRequestMap m_masterSettings;
        DSI::DSIConnSettingResponseMap m_requiredUnknownSettings;
        DSI::DSIConnSettingResponseMap m_optionalUnknownSettings;
        DSI::DSIConnSettingRequestMap m_userInputSettings;
        DSI::DSIConnSettingRequestMap m_odbcSettings;
        bool m_isCleared = true;
        bool m_usesDriverKey = true;
    };
}
