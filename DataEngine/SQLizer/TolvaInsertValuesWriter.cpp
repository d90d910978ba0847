/*
 * Packs the rows of an INSERT into as few statement texts as a byte limit allows, keeping the rows
 * in the order they were added. The constructor fixes the text before and after the rows once, for
 * either the VALUES form or a SELECT over a derived table of UNION ALL branches. AddRow then
 * appends rows to one open statement and moves it to the finished list when the next row would not
 * fit. TakeStatements must come last, because it closes the open statement before handing the list
 * over. Free functions recognise such an INSERT in the tree and refuse servers that cannot run it.
 */
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"

#include <utility>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaHiveCxnFactory.h"
#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr std::int32_t INSERT_WRITER_COMPONENT = 100;

        /// Room left in a request for its fields other than the statement text.
        constexpr std::size_t INSERT_REQUEST_ENVELOPE = 1024 * 1024;

        /// The text written for a table column the statement does not name.
        constexpr const char* INSERT_NULL = "NULL";

        // The numbers fill the message's parameters in the order given, so callers must pass them
        // in the order the message for the key expects.
        [[noreturn]] void ThrowInsertError(const char16_t* in_key, const std::vector<std::size_t>& in_numbers)
        {
            std::vector<Support::LocalizableString> parameters;
            for (const std::size_t number : in_numbers)
            {
                parameters.emplace_back(Support::kelvo_wstring::CreateFromUTF8(std::to_string(number)));
            }
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, INSERT_WRITER_COMPONENT, Support::kelvo_wstring(in_key),
                                          parameters);
        }

        /// The derived table's name: the lower-case hexadecimal bytes of the correlation name
        /// followed by "I_", between backticks (the digits alone can read as a number, and
        /// "74495f" as a float).
        std::string DerivedTableName(const std::string& in_correlationName)
        {
            static constexpr char DIGITS[] = "0123456789abcdef";
            const std::string name = in_correlationName + "I_";
            std::string hex = "`";
            for (const char character : name)
            {
                // Plain char may be signed, and a byte above 127 would then give a negative index
                // into DIGITS. For "t" the bytes 74, 49 and 5f give `74495f`.
                const auto byte = static_cast<unsigned char>(character);
                hex += DIGITS[byte >> 4];
                hex += DIGITS[byte & 0x0F];
            }
            hex += '`';
            return hex;
        }
    }

    bool IsInsertValuesStatement(const SQLEngine::AENode* in_statement)
    {
        if ((nullptr == in_statement) || (SQLEngine::AE_NT_STMT_INSERT != in_statement->GetNodeType()) ||
            (in_statement->GetChildCount() < 2))
        {
            return false;
        }
        // Child 1 is the source of the rows; an INSERT fed by another kind of source, such as a
        // query, gives false.
        const SQLEngine::AENode* source = in_statement->GetChild(1);
        return (nullptr != source) && (SQLEngine::AE_NT_RX_INSERTION_TABLE == source->GetNodeType());
    }

    void CheckInsertValuesSupported(const TolvaSettings& in_settings)
    {
        // First-generation servers name no server version (it reads 0.0): their rows go in
        // the INSERT ... SELECT form, which their Hive takes, so their statements are not
        // refused here (refused, the text went out as written, its markers uncounted).
        if ((1 != in_settings.m_serverType) && !in_settings.IsServerVersionAtLeast(1, 3, 0))
        {
            ThrowInsertError(u"InsertIntoValuesNotSupported", {});
        }
    }

    // The column list is sent only when the statement has one. That test reads m_target because
    // in_target has already been moved from, so m_target must be initialised first.
    TolvaInsertValuesWriter::TolvaInsertValuesWriter(Target in_target,
                                                     bool in_supportsValues,
                                                     bool in_sendsColumnList,
                                                     std::size_t in_maxStatementBytes) :
        m_target(std::move(in_target)),
        m_supportsValues(in_supportsValues),
        m_sendsColumnList(in_sendsColumnList && m_target.m_columnPositions.has_value()),
        m_maxStatementBytes(in_maxStatementBytes)
    {
        const std::size_t columns = m_target.m_columns.size();
        if (0 == columns)
        {
            ThrowInsertError(u"TolvaInsertColumnListMismatch", {0, 0});
        }
        if (m_target.m_columnPositions)
        {
            for (const std::size_t position : *m_target.m_columnPositions)
            {
                // Positions count from 0 and index m_columns here and in RowText, so they are
                // checked once, up front. The message gives the position counted from 1.
                if (columns <= position)
                {
                    ThrowInsertError(u"TolvaInsertColumnListMismatch", {position + 1, columns});
                }
            }
        }
        m_head = "INSERT INTO TABLE " + m_target.m_table;
        if (m_sendsColumnList)
        {
            m_head += " (";
            bool first = true;
            for (const std::size_t position : *m_target.m_columnPositions)
            {
                m_head += first ? "" : ", ";
                m_head += m_target.m_columns[position];
                first = false;
            }
            m_head += ")";
        }
        m_head += m_supportsValues ? " VALUES " : " SELECT * FROM (";
        // The derived table's closing parenthesis and name can follow only the last row, so they
        // wait in m_tail until CloseStatement; the VALUES form needs no ending.
        m_tail = m_supportsValues ? std::string() : ") AS " + DerivedTableName(m_target.m_correlationName);
    }

    std::size_t TolvaInsertValuesWriter::GetRowLength() const
    {
        return m_target.m_columnPositions ? m_target.m_columnPositions->size() : m_target.m_columns.size();
    }

    // The cells are pointers to the caller's strings or to the shared NULL text, so no value is
    // copied before the final text is built. The caller must have checked the row's length, as
    // AddRow does.
    std::string TolvaInsertValuesWriter::RowText(const std::vector<std::string>& in_values) const
    {
        // Table columns the list does not name are NULL unless the server gets the list.
        std::vector<const std::string*> cells;
        if (m_target.m_columnPositions && !m_sendsColumnList)
        {
            static const std::string s_null(INSERT_NULL);
            cells.assign(m_target.m_columns.size(), &s_null);
            const std::vector<std::size_t>& positions = *m_target.m_columnPositions;
            for (std::size_t j = 0; j < positions.size(); ++j)
            {
                // With columns a, b, c and positions {2, 0}, the values x, y become y, NULL, x:
                // table order, with the unnamed b filled in.
                cells[positions[j]] = &in_values[j];
            }
        }
        else
        {
            for (const std::string& value : in_values)
            {
                cells.push_back(&value);
            }
        }
        // An upper bound for the reservation: 16 covers the row's opening and closing text, and
        // each cell adds 2 for its separator.
        std::size_t length = 16;
        for (const std::string* cell : cells)
        {
            length += cell->size() + 2;
        }
        std::string text;
        text.reserve(length);
        text += m_supportsValues ? "(" : " SELECT ";
        bool first = true;
        for (const std::string* cell : cells)
        {
            text += first ? "" : ", ";
            text += *cell;
            first = false;
        }
        text += m_supportsValues ? ")" : "";
        return text;
    }

    void TolvaInsertValuesWriter::AddRow(const std::vector<std::string>& in_values)
    {
        if (GetRowLength() != in_values.size())
        {
            ThrowInsertError(u"TolvaInsertRowLengthMismatch", {in_values.size(), GetRowLength()});
        }
        const std::string row = RowText(in_values);
        const char* const separator = m_supportsValues ? ", " : " UNION ALL ";
        const std::size_t fixed = m_head.size() + m_tail.size();
        // A row that does not fit even alone between head and tail can never be sent. It is
        // refused before m_open changes, so the rows already added stay intact.
        if (fixed + row.size() > m_maxStatementBytes)
        {
            ThrowInsertError(u"TolvaInsertRowTooLong", {fixed + row.size(), m_maxStatementBytes});
        }
        // m_open already holds the head, so only the tail is still to be counted. With a limit of
        // 100, a head of 30, a tail of 10 and UNION ALL rows of 25, the second row would need 55 +
        // 11 + 25 + 10 = 101, so the first statement closes at 65 bytes.
        if (!m_open.empty() && (m_open.size() + std::char_traits<char>::length(separator) + row.size() + m_tail.size() > m_maxStatementBytes))
        {
            CloseStatement();
        }
        if (m_open.empty())
        {
            m_open = m_head;
        }
        else
        {
            m_open += separator;
        }
        m_open += row;
    }

    void TolvaInsertValuesWriter::CloseStatement()
    {
        if (m_open.empty())
        {
            return;
        }
        m_open += m_tail;
        m_statements.push_back(std::move(m_open));
        // A moved-from string has an unspecified value, and an empty m_open is what marks that no
        // statement is open.
        m_open.clear();
    }

    // The swap leaves the writer empty but keeps its head and tail, so more rows may follow; a
    // call with no new rows returns an empty list.
    std::vector<std::string> TolvaInsertValuesWriter::TakeStatements()
    {
        CloseStatement();
        std::vector<std::string> statements;
        statements.swap(m_statements);
        return statements;
    }

    std::size_t TolvaInsertValuesWriter::MaxStatementBytes(const TolvaSettings& in_settings)
    {
        // The message limit covers the whole request, so the envelope is taken off first: a 16 MiB
        // limit leaves 15 MiB for the statement text.
        return static_cast<std::size_t>(MaxMessageBytes(in_settings.m_maxBytesPerFetchReq)) - INSERT_REQUEST_ENVELOPE;
    }

    bool TolvaInsertValuesWriter::SendsColumnList(const TolvaSettings& in_settings)
    {
        return in_settings.IsServerVersionAtLeast(3, 1, 0);
    }
}
