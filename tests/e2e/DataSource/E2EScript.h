#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DSI/ConnectionSettingsRequest.h"

namespace KelvoE2E
{
    /// What the test data source does for one connection, read from the fixture file the
    /// connection string names ("Fixture") and then from a few keys of the connection string
    /// itself, which win. The fixture file holds "Key=Value" lines; '#' starts a comment.
    ///
    /// Keys (file and connection string alike):
    /// - "Required", "Optional": comma-separated connection-string keys the data source asks
    ///   for (default "UID,PWD" and none);
    /// - "Secret": one more key whose value is a secret, next to UID and PWD;
    /// - "Password": the one password accepted; absent, any password is;
    /// - "BadPasswordState", "BadPasswordText": the SQLSTATE and text of a refused password
    ///   (default 28000, "Invalid username or password.");
    /// - "TxnCapable": the SQL_TXN_CAPABLE answer after connecting (default 2, SQL_TC_ALL);
    /// - "IgnoreTransactions": 1 makes begin, commit and rollback do nothing, and lets
    ///   autocommit go off without transaction support;
    /// - "ReadOnly": the SQL_DATA_SOURCE_READ_ONLY answer ("Y" or "N"); absent, the DSI
    ///   default stays;
    /// - "CommitFailureState", "CommitFailureText": every commit fails with these;
    /// - "Journal": a file each connect and disconnect appends one line to ("connect UID",
    ///   "disconnect UID"), so that a test sees what reached the data source.
    struct E2EScript
    {
        std::vector<std::string> m_required{"UID", "PWD"};
        std::vector<std::string> m_optional;
        std::string m_secret;
        bool m_hasPassword = false;
        std::string m_password;
        std::string m_badPasswordState = "28000";
        std::string m_badPasswordText = "Invalid username or password.";
        std::uint16_t m_txnCapable = 2;
        bool m_ignoreTransactions = false;
        std::string m_readOnly;
        std::string m_commitFailureState;
        std::string m_commitFailureText;
        std::string m_journal;

        /// The script of a connection string's settings. A fixture file that does not open
        /// fails with a general error naming it, so a wrong path never passes unnoticed.
        static E2EScript Read(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings);

        /// Applies one key; unknown keys are ignored (the connection string holds others).
        void Apply(const std::string& in_key, const std::string& in_value);

        /// Appends one line to the journal, when there is one.
        void Journal(const std::string& in_line) const;
    };
}
