#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DSI/ConnectionSettingsRequest.h"

namespace KelvoE2E
{
    /// One result column of a script.
    struct E2EColumnScript
    {
        std::string m_name;
        std::int16_t m_sqlType = 0;
        /// The length of a character column, the precision of a DECIMAL (0 for the other
        /// types).
        std::uint32_t m_length = 0;
        /// The scale of a DECIMAL.
        std::int16_t m_scale = 0;
        bool m_nullable = true;
    };

    /// A scripted diagnostic.
    struct E2EDiagnosticScript
    {
        std::string m_state;
        std::string m_text;
    };

    /// One result of a statement script: a result set or a row count.
    struct E2EResultScript
    {
        bool m_isRowCount = false;
        std::int64_t m_rowCount = -1;
        std::vector<E2EColumnScript> m_columns;
        /// The cells as text (numbers in their decimal form); no value is NULL.
        std::vector<std::vector<std::optional<std::string>>> m_rows;
        /// The row (1-based) a move onto fails with the diagnostic; 0: none.
        std::uint64_t m_fetchErrorRow = 0;
        std::optional<E2EDiagnosticScript> m_fetchError;
    };

    /// What one statement text does.
    struct E2EStatementScript
    {
        std::string m_text;
        std::optional<E2EDiagnosticScript> m_prepareError;
        std::vector<E2EDiagnosticScript> m_warnings;
        std::optional<E2EDiagnosticScript> m_error;
        std::string m_gate;
        std::vector<E2EResultScript> m_results;
        /// The parameter markers, described to the ODBC layer after prepare.
        std::vector<E2EColumnScript> m_parameters;
        /// Parameter sets (1-based, as the data source numbers them) that fail.
        std::vector<std::pair<std::uint32_t, E2EDiagnosticScript>> m_paramSetErrors;
        /// The columns become known only once the statement ran.
        bool m_describeAtExecute = false;
    };

    /// The room of a Unix socket address for the gate's path and its NUL.
    inline constexpr std::size_t E2E_GATE_PATH_LIMIT = 108;

    /// Fails with a scripted SQLSTATE and a finished text.
    [[noreturn]] void ThrowScripted(const std::string& in_state, const std::string& in_text);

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
    ///
    /// Statements (fixture file only; each line belongs to the last "Statement" line above it,
    /// and a statement line before any "Statement" line is a fixture error):
    /// - "Statement": the text a statement prepares or executes, compared after trimming the
    ///   blanks at either end; an unscripted text fails to prepare with 42000;
    /// - "Columns": starts a result set: columns separated by '|', each "name TYPE[(length)]
    ///   [NOT NULL]" with TYPE one of CHAR, VARCHAR, LONGVARCHAR, WCHAR, WVARCHAR,
    ///   WLONGVARCHAR (length 255 when not given), SMALLINT, INTEGER, BIGINT, DOUBLE (an empty
    ///   name is unnamed);
    /// - "Row": one row of the last result set: cells separated by '|', one per column. In a
    ///   cell "\|" is a '|', "\\" a backslash, "\n" and "\t" a line feed and a tab; a cell
    ///   of only "\N" is NULL, and "\*COUNT:TEXT" is TEXT repeated COUNT times (long values);
    /// - "FetchError": "ROW SQLSTATE text": moving the last result set onto its row ROW
    ///   (1-based; one past the last row fails instead of ending the rows) fails, every time;
    /// - "RowCount": a result that is a count of affected rows (-1: unknown);
    /// - "Warning", "Error", "PrepareError": "SQLSTATE text". Each warning is posted to the
    ///   execution's listener, in order; the error then fails the execution; the prepare
    ///   error fails the preparation;
    /// - "Parameters": the statement's parameter markers, separated by '|', each a type as in
    ///   "Columns" or DECIMAL(precision,scale); every execution appends one journal line per
    ///   parameter set, "set N: v1|v2|..." (values as text, NULL for NULL);
    /// - "ParamSetError": "N SQLSTATE text": parameter set N fails (its status and a
    ///   diagnostic for its row); the other sets succeed;
    /// - "DescribeAtExecute": 1 leaves the prepared statement without columns until it ran;
    /// - "Gate": the path of a Unix socket a test listens on (E2EGateHolder): the execution
    ///   connects to it and waits until the test opens the gate or the execution is
    ///   cancelled, before anything else.
    /// Results come in the order of their "Columns" and "RowCount" lines.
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
        /// Shared by the copies of the script and by the executions that use them.
        std::vector<std::shared_ptr<E2EStatementScript>> m_statements;

        /// The script of a connection string's settings. A fixture file that does not open
        /// fails with a general error naming it, so a wrong path never passes unnoticed.
        /// A fixture line that does not fit fails with a general error naming the file, the line
        /// and what is wrong.
        static E2EScript Read(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings);

        /// Applies one key; unknown keys are ignored (the connection string holds others). A
        /// statement key that does not fit raises std::invalid_argument saying why.
        void Apply(const std::string& in_key, const std::string& in_value);

        /// The script of the statement text (blanks at either end ignored), or null.
        std::shared_ptr<const E2EStatementScript> FindStatement(const std::string& in_text) const;

        /// Appends one line to the journal, when there is one.
        void Journal(const std::string& in_line) const;

    private:
        /// The statement keys; false for any other key.
        bool ApplyStatementKey(const std::string& in_key, const std::string& in_value);
    };
}
