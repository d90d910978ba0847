#include "E2EScript.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "Support/ErrorException.h"
#include "Support/SQLState.h"
#include "tools/AsciiCase.h"

namespace KelvoE2E
{
    namespace
    {
        using Kelvo::Support::kelvo_wstring;

        /// The keys the script reads from the connection string, next to the fixture file.
        constexpr const char* SCRIPT_KEYS[] = {"Required", "Optional", "Secret", "Password",
                                                   "BadPasswordState", "BadPasswordText", "TxnCapable",
                                                   "IgnoreTransactions", "ReadOnly", "CommitFailureState",
                                                   "CommitFailureText", "Journal"};

        std::vector<std::string> SplitList(const std::string& in_value)
        {
            std::vector<std::string> items;
            std::size_t start = 0;
            while (start <= in_value.size())
            {
                const std::size_t comma = std::min(in_value.find(',', start), in_value.size());
                if (comma > start)
                {
                    items.push_back(in_value.substr(start, comma - start));
                }
                start = comma + 1;
            }
            return items;
        }

        std::string Trimmed(const std::string& in_text)
        {
            const std::size_t first = in_text.find_first_not_of(" \t\r");
            if (std::string::npos == first)
            {
                return std::string();
            }
            return in_text.substr(first, in_text.find_last_not_of(" \t\r") - first + 1);
        }

        /// The column types a script names, and whether they carry a length.
        struct E2EScriptType
        {
            const char* m_name;
            std::int16_t m_sqlType;
            bool m_hasLength;
        };

        constexpr E2EScriptType SCRIPT_TYPES[] = {
            {"CHAR", SQL_CHAR, true},
            {"VARCHAR", SQL_VARCHAR, true},
            {"LONGVARCHAR", SQL_LONGVARCHAR, true},
            {"WCHAR", SQL_WCHAR, true},
            {"WVARCHAR", SQL_WVARCHAR, true},
            {"WLONGVARCHAR", SQL_WLONGVARCHAR, true},
            {"SMALLINT", SQL_SMALLINT, false},
            {"INTEGER", SQL_INTEGER, false},
            {"BIGINT", SQL_BIGINT, false},
            {"DOUBLE", SQL_DOUBLE, false},
            {"DECIMAL", SQL_DECIMAL, true},
        };

        /// The length a character column gets without one.
        constexpr std::uint32_t SCRIPT_DEFAULT_LENGTH = 255;

        [[noreturn]] void RefuseLine(const std::string& in_why)
        {
            throw std::invalid_argument(in_why);
        }

        /// A whole decimal number of the type, or a refusal naming the text.
        template <typename T>
        T ParseScriptNumber(const std::string& in_text, const char* in_what)
        {
            T value{};
            const char* const end = in_text.data() + in_text.size();
            const auto [stop, error] = std::from_chars(in_text.data(), end, value);
            if ((std::errc() != error) || (stop != end) || in_text.empty())
            {
                RefuseLine(std::string(in_what) + " \"" + in_text + "\" is not a number that fits");
            }
            return value;
        }

        /// "SQLSTATE text": five letters or digits, a blank, the text.
        E2EDiagnosticScript ParseDiagnostic(const std::string& in_value)
        {
            const std::string state = in_value.substr(0, 5);
            const bool isState = (5 == state.size()) && std::all_of(state.begin(), state.end(), [](char in_character) {
                                     return 0 != std::isalnum(static_cast<unsigned char>(in_character));
                                 });
            if (!isState || ((in_value.size() > 5) && (' ' != in_value[5])))
            {
                RefuseLine("\"" + in_value + "\" does not start with a SQLSTATE of five letters or digits");
            }
            return E2EDiagnosticScript{state, Trimmed(in_value.substr(std::min<std::size_t>(in_value.size(), 6)))};
        }

        /// Splits at each '|' that no backslash escapes; the escapes stay for ParseCell.
        std::vector<std::string> SplitCells(const std::string& in_value)
        {
            std::vector<std::string> cells(1);
            for (std::size_t i = 0; i < in_value.size(); ++i)
            {
                if (('\\' == in_value[i]) && (i + 1 < in_value.size()))
                {
                    cells.back() += in_value.substr(i, 2);
                    ++i;
                }
                else if ('|' == in_value[i])
                {
                    cells.emplace_back();
                }
                else
                {
                    cells.back() += in_value[i];
                }
            }
            return cells;
        }

        /// One cell of a "Row" line; see the header.
        std::optional<std::string> ParseCell(const std::string& in_cell)
        {
            if ("\\N" == in_cell)
            {
                return std::nullopt;
            }
            if (0 == in_cell.rfind("\\*", 0))
            {
                const std::size_t colon = in_cell.find(':');
                if (std::string::npos == colon)
                {
                    RefuseLine("the repeated cell \"" + in_cell + "\" has no ':' after its count");
                }
                const auto count = ParseScriptNumber<std::uint32_t>(in_cell.substr(2, colon - 2), "the repeat count");
                const std::string piece = in_cell.substr(colon + 1);
                std::string value;
                value.reserve(piece.size() * count);
                for (std::uint32_t i = 0; i < count; ++i)
                {
                    value += piece;
                }
                return value;
            }
            std::string value;
            for (std::size_t i = 0; i < in_cell.size(); ++i)
            {
                if ('\\' != in_cell[i])
                {
                    value += in_cell[i];
                    continue;
                }
                const char next = (i + 1 < in_cell.size()) ? in_cell[++i] : '\0';
                switch (next)
                {
                    case '\\': value += '\\'; break;
                    case '|': value += '|'; break;
                    case 'n': value += '\n'; break;
                    case 't': value += '\t'; break;
                    default:
                        RefuseLine("the cell \"" + in_cell + "\" holds an unknown escape");
                }
            }
            return value;
        }

        /// "name TYPE[(length)] [NOT NULL]".
        E2EColumnScript ParseColumn(const std::string& in_text)
        {
            std::string text = Trimmed(in_text);
            E2EColumnScript column;
            const std::string notNull = " NOT NULL";
            if ((text.size() >= notNull.size()) &&
                Kelvo::EqualsAsciiNoCase(text.substr(text.size() - notNull.size()).c_str(), notNull.c_str()))
            {
                column.m_nullable = false;
                text = Trimmed(text.substr(0, text.size() - notNull.size()));
            }
            const std::size_t blank = text.find_last_of(' ');
            column.m_name = (std::string::npos == blank) ? std::string() : Trimmed(text.substr(0, blank));
            std::string type = (std::string::npos == blank) ? text : text.substr(blank + 1);
            const std::size_t open = type.find('(');
            std::string length;
            if (std::string::npos != open)
            {
                if (')' != type.back())
                {
                    RefuseLine("the column type \"" + type + "\" lacks its ')'");
                }
                length = type.substr(open + 1, type.size() - open - 2);
                type.erase(open);
            }
            for (const E2EScriptType& known : SCRIPT_TYPES)
            {
                if (!Kelvo::EqualsAsciiNoCase(type.c_str(), known.m_name))
                {
                    continue;
                }
                column.m_sqlType = known.m_sqlType;
                if (!known.m_hasLength && !length.empty())
                {
                    RefuseLine("the column type " + type + " takes no length");
                }
                if (SQL_DECIMAL == known.m_sqlType)
                {
                    // Precision and scale: "p,s".
                    const std::size_t comma = std::min(length.find(','), length.size());
                    column.m_length = ParseScriptNumber<std::uint32_t>(length.substr(0, comma), "the precision");
                    column.m_scale = (comma < length.size())
                        ? ParseScriptNumber<std::int16_t>(length.substr(comma + 1), "the scale")
                        : std::int16_t{0};
                    return column;
                }
                if (known.m_hasLength)
                {
                    column.m_length = length.empty() ? SCRIPT_DEFAULT_LENGTH
                                                     : ParseScriptNumber<std::uint32_t>(length, "the column length");
                }
                return column;
            }
            RefuseLine("the column \"" + in_text + "\" has no known type");
        }

        /// The cell's number must fit the column's type.
        void CheckNumberCell(const E2EColumnScript& in_column, const std::string& in_cell)
        {
            switch (in_column.m_sqlType)
            {
                case SQL_SMALLINT: ParseScriptNumber<std::int16_t>(in_cell, "the SMALLINT cell"); break;
                case SQL_INTEGER: ParseScriptNumber<std::int32_t>(in_cell, "the INTEGER cell"); break;
                case SQL_BIGINT: ParseScriptNumber<std::int64_t>(in_cell, "the BIGINT cell"); break;
                case SQL_DOUBLE: ParseScriptNumber<double>(in_cell, "the DOUBLE cell"); break;
                default: break;
            }
        }

        /// The setting's value as UTF-16 text, or nothing.
        bool FindText(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings, const char* in_key,
                      std::string& out_value)
        {
            for (const auto& [key, value] : in_settings)
            {
                if (key.CaseInsensitiveEquals(kelvo_wstring::CreateFromUTF8(in_key)))
                {
                    out_value = value.GetWString().GetAsUTF8();
                    return true;
                }
            }
            return false;
        }
    }

    void ThrowScripted(const std::string& in_state, const std::string& in_text)
    {
        throw Kelvo::Support::ErrorException(Kelvo::Support::SQLState(in_state.c_str()), Kelvo::Support::PREFORMATTED_MESSAGE,
                                             0, kelvo_wstring::CreateFromUTF8(in_text));
    }

    E2EScript E2EScript::Read(const Kelvo::DSI::DSIConnSettingRequestMap& in_settings)
    {
        E2EScript script;
        std::string fixture;
        if (FindText(in_settings, "Fixture", fixture) && !fixture.empty())
        {
            std::ifstream file(fixture);
            if (!file)
            {
                throw Kelvo::Support::ErrorException(
                    Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::PREFORMATTED_MESSAGE, 0,
                    kelvo_wstring::CreateFromUTF8("The fixture file " + fixture + " does not open."));
            }
            std::string line;
            std::size_t lineNumber = 0;
            while (std::getline(file, line))
            {
                ++lineNumber;
                const std::string text = line;
                const std::size_t equals = text.find('=');
                if (text.empty() || ('#' == text[0]) || (std::string::npos == equals))
                {
                    continue;
                }
                try
                {
                    script.Apply(Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1)));
                }
                catch (const std::invalid_argument& error)
                {
                    throw Kelvo::Support::ErrorException(
                        Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::PREFORMATTED_MESSAGE, 0,
                        kelvo_wstring::CreateFromUTF8("The fixture file " + fixture + ", line " +
                                                      std::to_string(lineNumber) + ": " + error.what() + "."));
                }
            }
        }
        for (const char* key : SCRIPT_KEYS)
        {
            std::string value;
            if (FindText(in_settings, key, value))
            {
                script.Apply(key, value);
            }
        }
        return script;
    }

    void E2EScript::Apply(const std::string& in_key, const std::string& in_value)
    {
        const std::string keyText = in_key;
        const char* const key = keyText.c_str();
        const auto is = [key](const char* in_name) { return Kelvo::EqualsAsciiNoCase(key, in_name); };
        const std::string text = in_value;
        if (ApplyStatementKey(in_key, in_value))
        {
            return;
        }
        if (is("required"))
        {
            m_required = SplitList(in_value);
        }
        else if (is("optional"))
        {
            m_optional = SplitList(in_value);
        }
        else if (is("secret"))
        {
            m_secret = in_value;
        }
        else if (is("password"))
        {
            m_hasPassword = true;
            m_password = in_value;
        }
        else if (is("badpasswordstate"))
        {
            m_badPasswordState = text;
        }
        else if (is("badpasswordtext"))
        {
            m_badPasswordText = in_value;
        }
        else if (is("txncapable"))
        {
            std::from_chars(text.data(), text.data() + text.size(), m_txnCapable);
        }
        else if (is("ignoretransactions"))
        {
            m_ignoreTransactions = ("1" == text) || Kelvo::EqualsAsciiNoCase(text.c_str(), "true");
        }
        else if (is("readonly"))
        {
            m_readOnly = text;
        }
        else if (is("commitfailurestate"))
        {
            m_commitFailureState = text;
        }
        else if (is("commitfailuretext"))
        {
            m_commitFailureText = in_value;
        }
        else if (is("journal"))
        {
            m_journal = text;
        }
    }

    bool E2EScript::ApplyStatementKey(const std::string& in_key, const std::string& in_value)
    {
        const auto is = [&in_key](const char* in_name) { return Kelvo::EqualsAsciiNoCase(in_key.c_str(), in_name); };
        if (is("statement"))
        {
            m_statements.push_back(std::make_shared<E2EStatementScript>());
            m_statements.back()->m_text = in_value;
            return true;
        }
        constexpr const char* STATEMENT_KEYS[] = {"columns", "row", "fetcherror", "rowcount", "warning", "error",
                                                  "prepareerror", "gate", "parameters", "paramseterror",
                                                  "describeatexecute"};
        if (std::none_of(std::begin(STATEMENT_KEYS), std::end(STATEMENT_KEYS), is))
        {
            return false;
        }
        if (m_statements.empty())
        {
            RefuseLine("the key " + in_key + " comes before any Statement line");
        }
        E2EStatementScript& statement = *m_statements.back();
        if (is("columns"))
        {
            E2EResultScript& result = statement.m_results.emplace_back();
            for (const std::string& cell : SplitCells(in_value))
            {
                result.m_columns.push_back(ParseColumn(cell));
                if (SQL_DECIMAL == result.m_columns.back().m_sqlType)
                {
                    RefuseLine("DECIMAL is a parameter type only");
                }
            }
        }
        else if (is("parameters"))
        {
            for (const std::string& cell : SplitCells(in_value))
            {
                statement.m_parameters.push_back(ParseColumn(cell));
            }
        }
        else if (is("paramseterror"))
        {
            const std::size_t blank = std::min(in_value.find(' '), in_value.size());
            const auto set = ParseScriptNumber<std::uint32_t>(in_value.substr(0, blank), "the failing parameter set");
            if (0 == set)
            {
                RefuseLine("parameter sets are numbered from 1");
            }
            statement.m_paramSetErrors.emplace_back(set, ParseDiagnostic(Trimmed(in_value.substr(blank))));
        }
        else if (is("describeatexecute"))
        {
            statement.m_describeAtExecute = ("1" == Trimmed(in_value));
        }
        else if (is("row") || is("fetcherror"))
        {
            if (statement.m_results.empty() || statement.m_results.back().m_isRowCount)
            {
                RefuseLine("a " + in_key + " line needs a Columns line before it");
            }
            E2EResultScript& result = statement.m_results.back();
            if (is("fetcherror"))
            {
                const std::size_t blank = std::min(in_value.find(' '), in_value.size());
                result.m_fetchErrorRow = ParseScriptNumber<std::uint64_t>(in_value.substr(0, blank), "the failing row");
                if (0 == result.m_fetchErrorRow)
                {
                    RefuseLine("rows are numbered from 1");
                }
                result.m_fetchError = ParseDiagnostic(Trimmed(in_value.substr(blank)));
                return true;
            }
            const std::vector<std::string> cells = SplitCells(in_value);
            if (cells.size() != result.m_columns.size())
            {
                RefuseLine("the row has " + std::to_string(cells.size()) + " cells for " +
                           std::to_string(result.m_columns.size()) + " columns");
            }
            std::vector<std::optional<std::string>>& row = result.m_rows.emplace_back();
            for (std::size_t i = 0; i < cells.size(); ++i)
            {
                row.push_back(ParseCell(cells[i]));
                if (row.back().has_value())
                {
                    CheckNumberCell(result.m_columns[i], *row.back());
                }
            }
        }
        else if (is("rowcount"))
        {
            E2EResultScript& result = statement.m_results.emplace_back();
            result.m_isRowCount = true;
            result.m_rowCount = ParseScriptNumber<std::int64_t>(in_value, "the row count");
        }
        else if (is("warning"))
        {
            statement.m_warnings.push_back(ParseDiagnostic(in_value));
        }
        else if (is("error"))
        {
            statement.m_error = ParseDiagnostic(in_value);
        }
        else if (is("prepareerror"))
        {
            statement.m_prepareError = ParseDiagnostic(in_value);
        }
        else
        {
            // A Unix socket path: absolute (the data source's working folder is not the test's)
            // and short enough for the socket address.
            if (in_value.empty() || ('/' != in_value[0]) || (in_value.size() >= E2E_GATE_PATH_LIMIT))
            {
                RefuseLine("the gate \"" + in_value + "\" is not an absolute path of fewer than " +
                           std::to_string(E2E_GATE_PATH_LIMIT) + " bytes");
            }
            statement.m_gate = in_value;
        }
        return true;
    }

    std::shared_ptr<const E2EStatementScript> E2EScript::FindStatement(const std::string& in_text) const
    {
        const std::string text = Trimmed(in_text);
        for (const std::shared_ptr<E2EStatementScript>& statement : m_statements)
        {
            if (statement->m_text == text)
            {
                return statement;
            }
        }
        return nullptr;
    }

    void E2EScript::Journal(const std::string& in_line) const
    {
        if (m_journal.empty())
        {
            return;
        }
        // Connections of several threads (and processes) append to one file: one write of a
        // whole line each, in append mode.
        static std::mutex* const s_lock = new std::mutex();
        std::lock_guard<std::mutex> lock(*s_lock);
        std::ofstream file(m_journal, std::ios::app | std::ios::binary);
        file << in_line << '\n';
    }
}
