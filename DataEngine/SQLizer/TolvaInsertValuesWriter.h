#pragma once
// The statements of an INSERT whose source is a VALUES list, with every parameter set's row
// written in: one multi-row statement per batch of rows that fits the connection's message
// limit (the caller runs them in order and sums their row counts).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AENode;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// Whether the statement is an INSERT whose source is a VALUES list.
    bool IsInsertValuesStatement(const SQLEngine::AENode* in_statement);

    /// An INSERT with a VALUES list is pushed down only to servers of version 1.3 and later
    /// and to first-generation servers (which name no version); older ones raise
    /// "InsertIntoValuesNotSupported".
    void CheckInsertValuesSupported(const TolvaSettings& in_settings);

    class TolvaInsertValuesWriter
    {
    public:
        /// The target as the generator writes it.
        struct Target
        {
            /// The qualified table name, as written after INSERT INTO TABLE.
            std::string m_table;
            /// The table's column names, quoted, in table order.
            std::vector<std::string> m_columns;
            /// The statement's column list, as indexes into m_columns in list order; none when
            /// the statement names no columns.
            std::optional<std::vector<std::size_t>> m_columnPositions;
            /// The table's correlation name, from which the derived table's name is made.
            std::string m_correlationName;
        };

        /// in_supportsValues: the server takes INSERT ... VALUES (else each row is a SELECT
        /// and the rows a UNION ALL in a derived table). in_sendsColumnList: the server takes
        /// a column list, so unnamed columns get their defaults instead of NULL.
        /// in_maxStatementBytes: the longest statement text to make.
        /// A column list naming a column outside the table raises
        /// "TolvaInsertColumnListMismatch"; so does an empty table.
        TolvaInsertValuesWriter(Target in_target, bool in_supportsValues, bool in_sendsColumnList, std::size_t in_maxStatementBytes);

        /// Adds one row, its values' texts in the order of the column list (or of the table
        /// without one). A row with another number of values raises
        /// "TolvaInsertRowLengthMismatch"; a row that alone would not fit the limit raises
        /// "TolvaInsertRowTooLong". The writer is unchanged after a refusal.
        void AddRow(const std::vector<std::string>& in_values);

        /// The statements made so far, closed; the writer starts over empty.
        std::vector<std::string> TakeStatements();

        /// The values a row must have.
        std::size_t GetRowLength() const;

        /// The longest statement text the connection's transport carries, with room for the
        /// request around it.
        static std::size_t MaxStatementBytes(const TolvaSettings& in_settings);

        /// Whether the server takes a column list in INSERT.
        static bool SendsColumnList(const TolvaSettings& in_settings);

    private:
        /// The row's text as it is appended to an open statement (without its separator).
        std::string RowText(const std::vector<std::string>& in_values) const;

        void CloseStatement();

        Target m_target;
        bool m_supportsValues;
        bool m_sendsColumnList;
        std::size_t m_maxStatementBytes;
        /// The text that opens every statement and the one that closes it.
        std::string m_head;
        std::string m_tail;
        /// The statement being filled; empty when none is open.
        std::string m_open;
        std::vector<std::string> m_statements;
    };
}
