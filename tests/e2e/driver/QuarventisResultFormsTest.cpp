// One result with a column of every server type, NULLs, UTF-8 with 4-byte characters and
// 1 MB values, read through the driver manager by the applications users run (isql, iusql,
// pyodbc) and by a C program (bound and with SQLGetData), in every form the service sends
// rows in: columnar, inline Arrow batches (LZ4 on and off) and result files behind links, over
// plain TCP and over HTTPS with a CA made at run time. Block fetches of 100,000 rows into
// column-wise and row-wise arrays give the same rows, counts and statuses with the bulk path
// on and off.

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

// The standalone service test server is built for the normal build only.
#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;
    using Cell = std::optional<std::string>;

    /// A column of the every-type result: its scenario description and how the clients
    /// print its cells.
    struct TypeColumn
    {
        const char* m_name;
        /// The scenario's column object, without braces beyond the name.
        const char* m_type;
        enum Kind
        {
            Text,
            Boolean,
            Binary
        } m_kind = Text;
    };

    const std::vector<TypeColumn>& TypeColumns()
    {
        static const std::vector<TypeColumn> s_columns = {
            {"b", "\"type\": \"BOOLEAN\"", TypeColumn::Boolean},
            {"ti", "\"type\": \"TINYINT\""},
            {"si", "\"type\": \"SMALLINT\""},
            {"i", "\"type\": \"INT\""},
            {"bi", "\"type\": \"BIGINT\""},
            {"f", "\"type\": \"FLOAT\""},
            {"d", "\"type\": \"DOUBLE\""},
            {"dec10", "\"type\": \"DECIMAL\", \"precision\": 10, \"scale\": 2"},
            {"dec38", "\"type\": \"DECIMAL\", \"precision\": 38, \"scale\": 18"},
            {"s", "\"type\": \"STRING\""},
            {"vc", "\"type\": \"VARCHAR\", \"length\": 40"},
            {"c", "\"type\": \"CHAR\", \"length\": 10"},
            {"bin", "\"type\": \"BINARY\"", TypeColumn::Binary},
            {"dt", "\"type\": \"DATE\""},
            {"ts", "\"type\": \"TIMESTAMP\""},
            {"iym", "\"type\": \"INTERVAL_YEAR_MONTH\""},
            {"ids", "\"type\": \"INTERVAL_DAY_TIME\""},
        };
        return s_columns;
    }

    /// 1 MiB of text that mixes ASCII with 2-, 3- and 4-byte UTF-8 characters.
    std::string LongText()
    {
        static const std::string s_text = [] {
            const std::string pattern = "long value \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xF0\x9D\x84\x9E ";
            std::string text;
            for (int i = 0; text.size() < (1u << 20); ++i)
            {
                text += pattern + std::to_string(i) + " ";
            }
            // Cut at a character boundary: the pattern ends each piece in ASCII.
            while (text.size() > (1u << 20) && (0x80 & static_cast<unsigned char>(text.back())) == 0)
            {
                text.pop_back();
            }
            return text;
        }();
        return s_text;
    }

    /// 1 MiB of bytes for the BINARY column (text, since cells travel as JSON strings).
    std::string LongBytes()
    {
        static const std::string s_bytes = [] {
            std::string bytes(1u << 20, '\0');
            for (std::size_t i = 0; i < bytes.size(); ++i)
            {
                bytes[i] = static_cast<char>('!' + (i * 7 + i / 251) % 90);
            }
            return bytes;
        }();
        return s_bytes;
    }

    /// The rows of the every-type result, as the server is given them.
    const std::vector<std::vector<Cell>>& TypeRows()
    {
        static const std::vector<std::vector<Cell>> s_rows = {
            {"true", "127", "32767", "2147483647", "9223372036854775807", "3.5", "-1234.5625", "12345678.90",
             "12345678901234567890.123456789012345678", "plain text", "varchar text", "char", "bin\x01\x7f", "2024-02-29",
             "2024-02-29 13:45:30.123456", "1-2", "3 04:05:06.789000000"},
            std::vector<Cell>(17),
            {"false", "-128", "-32768", "-2147483648", "-9223372036854775808", "-0.25", "0.125", "-99999999.99",
             "-0.100000000000000001", "\xF0\x9F\x98\x80 four-byte \xF0\x9D\x84\x9E text", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80",
             "c\xF0\x9F\x98\x80", "\xC3\xBF\xC3\xBE", "1970-01-01", "1999-12-31 23:59:59.999999", "10-11",
             "0 23:59:59.999999000"},
            {"true", "0", "0", "0", "0", "0", "0", "0.00", "0.000000000000000000", LongText(), "", "ab", LongBytes(), "9999-12-31",
             "2000-01-01 00:00:00.000001", "0-0", "0 00:00:00.000000000"},
        };
        return s_rows;
    }

    /// Who reads the result: the driver's text reaches C programs and isql as it is; pyodbc
    /// makes Python values of some (a decimal's text becomes a Decimal).
    enum class Reader
    {
        Driver,
        Pyodbc
    };

    /// Cells whose text the driver writes in its own form rather than as the server sent it:
    /// year-month intervals with two month digits, decimals without the zero before the point
    /// and zero without its scale (narrow text; pyodbc 5 reads decimals as wide text, where
    /// zero keeps its scale).
    std::optional<std::string> ShownOverride(std::size_t in_row, std::size_t in_column, Reader in_reader)
    {
        struct Override
        {
            std::size_t m_row;
            std::size_t m_column;
            const char* m_driver;
            const char* m_pyodbc;
        };
        // pyodbc's decimals print without trailing zeros.
        static const Override s_overrides[] = {
            {0, 7, "12345678.90", "12345678.9"},
            {0, 15, "1-02", "1-02"},
            {2, 8, "-.100000000000000001", "-0.100000000000000001"},
            {3, 7, "0", "0"},
            {3, 8, "0", "0"},
            {3, 15, "0-00", "0-00"},
        };
        for (const Override& entry : s_overrides)
        {
            if ((entry.m_row == in_row) && (entry.m_column == in_column))
            {
                return std::string((Reader::Driver == in_reader) ? entry.m_driver : entry.m_pyodbc);
            }
        }
        return std::nullopt;
    }

    std::string JsonText(const std::string& in_text)
    {
        std::string json = "\"";
        for (const char c : in_text)
        {
            if (('"' == c) || ('\\' == c))
            {
                json += '\\';
                json += c;
            }
            else if (static_cast<unsigned char>(c) < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
                json += escaped;
            }
            else
            {
                json += c;
            }
        }
        return json + "\"";
    }

    std::string JsonRows(const std::vector<std::vector<Cell>>& in_rows)
    {
        std::string json = "[";
        for (const std::vector<Cell>& row : in_rows)
        {
            json += (json.size() > 1) ? ", [" : "[";
            for (std::size_t c = 0; c < row.size(); ++c)
            {
                json += (c > 0) ? ", " : "";
                json += row[c] ? JsonText(*row[c]) : "null";
            }
            json += "]";
        }
        return json + "]";
    }

    /// The result forms: the statement that asks for each and the scenario members that make
    /// it. The driver reads no interval column in Arrow form (its Arrow schema of a result has
    /// no type for them): Arrow and result-file results hold every other type.
    struct ResultForm
    {
        const char* m_table;
        const char* m_members;
        bool m_hasIntervals = false;
    };

    constexpr ResultForm FORMS[] = {
        {"every_columns", "\"format\": \"columns\"", true},
        {"every_arrow", "\"format\": \"arrow\""},
        {"every_arrow_lz4", "\"format\": \"arrow\", \"lz4\": true"},
        {"every_links", "\"format\": \"links\", \"rowsPerBatch\": 2"},
        {"every_links_lz4", "\"format\": \"links\", \"lz4\": true, \"rowsPerBatch\": 3"},
        // The first page of links has expired before the client sees it.
        {"every_links_expired", "\"format\": \"links\", \"rowsPerBatch\": 1, \"expiredLinkPages\": 1"},
    };

    /// The two interval columns come last.
    std::size_t ColumnCount(const ResultForm& in_form)
    {
        return TypeColumns().size() - (in_form.m_hasIntervals ? 0 : 2);
    }

    std::string JsonColumns(std::size_t in_begin, std::size_t in_end)
    {
        std::string columns = "[";
        for (std::size_t c = in_begin; c < in_end; ++c)
        {
            const TypeColumn& column = TypeColumns()[c];
            columns += std::string((columns.size() > 1) ? ", " : "") + "{\"name\": \"" + column.m_name + "\", " + column.m_type + "}";
        }
        return columns + "]";
    }

    /// Every-type scenarios, one per form, each also empty; and the interval columns alone in
    /// Arrow form.
    std::string EveryTypeScenarios()
    {
        std::string scenarios = "[{\"pattern\": \"select \\\\* from intervals_arrow ?\", \"columns\": " +
                                JsonColumns(TypeColumns().size() - 2, TypeColumns().size()) +
                                ", \"rows\": [[\"1-2\", null]], \"format\": \"arrow\"}";
        for (const ResultForm& form : FORMS)
        {
            const std::string columns = JsonColumns(0, ColumnCount(form));
            std::vector<std::vector<Cell>> cut = TypeRows();
            for (std::vector<Cell>& row : cut)
            {
                row.resize(ColumnCount(form));
            }
            const std::string rows = JsonRows(cut);
            scenarios += std::string((scenarios.size() > 1) ? ", " : "") + "{\"pattern\": \"select \\\\* from " + form.m_table +
                         " ?\", \"columns\": " + columns + ", \"rows\": " + rows + ", " + form.m_members + "}";
            scenarios += std::string(", {\"pattern\": \"select \\\\* from ") + form.m_table + "_empty ?\", \"columns\": " + columns +
                         ", \"rows\": [], " + form.m_members + "}";
        }
        return scenarios + "]";
    }

    std::uint32_t Fnv(const std::string& in_bytes, std::uint32_t in_hash = 2166136261u)
    {
        for (const char c : in_bytes)
        {
            in_hash = (in_hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return in_hash;
    }

    std::string Hex(const std::string& in_bytes, bool in_upper = false)
    {
        std::string hex;
        for (const char c : in_bytes)
        {
            char digits[3];
            std::snprintf(digits, sizeof(digits), in_upper ? "%02X" : "%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            hex += digits;
        }
        return hex;
    }

    /// A cell as the C program and the pyodbc script print it.
    std::string CanonicalCell(const TypeColumn& in_column, const Cell& in_cell)
    {
        if (!in_cell)
        {
            return "NULL";
        }
        if (in_cell->size() > 256)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "<%zu bytes fnv %08x>", in_cell->size(), Fnv(*in_cell));
            return text;
        }
        switch (in_column.m_kind)
        {
        case TypeColumn::Boolean: return ("true" == *in_cell) ? "1" : "0";
        case TypeColumn::Binary: return Hex(*in_cell);
        default: return *in_cell;
        }
    }

    /// The lines the C program and the pyodbc script print for the every-type result.
    std::string CanonicalResult(const ResultForm& in_form, Reader in_reader = Reader::Driver, bool in_isEmpty = false)
    {
        std::string text = "columns " + std::to_string(ColumnCount(in_form)) + "\n";
        const std::size_t count = in_isEmpty ? 0 : TypeRows().size();
        for (std::size_t r = 0; r < count; ++r)
        {
            text += "row ";
            for (std::size_t c = 0; c < ColumnCount(in_form); ++c)
            {
                const std::optional<std::string> shown = ShownOverride(r, c, in_reader);
                text += ((c > 0) ? "|" : "") + (shown ? *shown : CanonicalCell(TypeColumns()[c], TypeRows()[r][c]));
            }
            text += "\n";
        }
        return text + "rows " + std::to_string(count) + "\n";
    }

    /// The service test server with the every-type scenarios and the bulk ones, over one
    /// transport, and the connection keys that reach it.
    enum class Transport
    {
        Tcp,
        Https
    };

    std::string TransportName(Transport in_transport)
    {
        return (Transport::Tcp == in_transport) ? "tcp" : "https";
    }

    class FormsServer
    {
    public:
        FormsServer(Transport in_transport, const std::string& in_scenarios) :
            m_transport(in_transport),
            m_server(QuarventisConfiguration().Folder(), "3.5.0", 0xA509, in_scenarios,
                     (Transport::Tcp == in_transport) ? std::string()
                                                      : "\"transport\": \"http\", \"httpTls\": true, \"acceptAnyPassword\": true")
        {
        }

        /// Keys that reach the server; result links of the plain server are plain HTTP, which
        /// the connection must allow. Statements go natively, as ConnectionKeys sends them.
        std::string Keys(const std::string& in_more = std::string()) const
        {
            if (Transport::Tcp == m_transport)
            {
                return m_server.ConnectionKeys(";SslRequiredForResultDownload=0" + in_more);
            }
            return "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(m_server.Port()) +
                   ";AuthMech=3;UID=token;PWD=forms-test;ThriftTransport=2;HTTPPath=cliservice;SSL=1;TrustedCerts=" +
                   m_server.CaFile() + in_more + ";UseNativeQuery=1";
        }

        /// A data source of the same keys, for iusql, which takes a name only.
        std::string DataSource() const
        {
            E2EConfiguration& config = QuarventisConfiguration();
            const std::string name = "quarventis_forms_" + TransportName(m_transport) + "_" + std::to_string(m_server.Port());
            std::string keys = Keys();
            std::string section = "[" + name + "]\n";
            for (std::size_t start = 0; start < keys.size();)
            {
                std::size_t end = keys.find(';', start);
                end = (std::string::npos == end) ? keys.size() : end;
                section += keys.substr(start, end - start) + "\n";
                start = end + 1;
            }
            config.Write("odbc.ini", E2EConfiguration::Read(config.Folder() / "odbc.ini") + section + "\n");
            return name;
        }

    private:
        Transport m_transport;
        ServiceServerProcess m_server;
    };

    std::string Described(const std::vector<std::string>& in_arguments)
    {
        std::string text;
        for (const std::string& argument : in_arguments)
        {
            text += ((argument.size() > 200) ? argument.substr(0, 200) + "..." : argument) + " ";
        }
        return text;
    }

    /// The output with the application's own lines only (the driver manager's and the
    /// driver's diagnostics go to the same stream).
    ProcessResult RunClient(const std::vector<std::string>& in_arguments, const std::string& in_input = std::string())
    {
        return RunProcess(in_arguments, QuarventisConfiguration().Variables(), in_input);
    }

    class QuarventisResultFormsTest : public ::testing::TestWithParam<Transport>
    {
    };

    INSTANTIATE_TEST_SUITE_P(Transports, QuarventisResultFormsTest, ::testing::Values(Transport::Tcp, Transport::Https),
                             [](const ::testing::TestParamInfo<Transport>& in_info) { return TransportName(in_info.param); });

    /// The C program reads the every-type result in every form, bound and with SQLGetData,
    /// executed directly and prepared; an empty result has its columns and no row.
    TEST_P(QuarventisResultFormsTest, CProgramReadsEveryTypeBoundAndInPiecesInEveryForm)
    {
        const FormsServer server(GetParam(), EveryTypeScenarios());
        for (const ResultForm& form : FORMS)
        {
            const std::string expected = CanonicalResult(form);
            for (const char* how : {"direct", "prepare"})
            {
                for (const char* read : {"bound", "getdata"})
                {
                    const std::vector<std::string> arguments = {KELVO_E2E_FETCH_CLIENT, "read", server.Keys(),
                                                                std::string("select * from ") + form.m_table, how, read};
                    const ProcessResult result = RunClient(arguments);
                    EXPECT_EQ(expected, result.m_output) << Described(arguments);
                    EXPECT_EQ(0, result.m_status) << Described(arguments);
                }
            }
            const std::vector<std::string> empty = {KELVO_E2E_FETCH_CLIENT, "read", server.Keys(),
                                                    std::string("select * from ") + form.m_table + "_empty", "direct", "bound"};
            EXPECT_EQ(CanonicalResult(form, Reader::Driver, true), RunClient(empty).m_output) << Described(empty);
        }
        // Interval columns in Arrow form arrive as their text and are read as intervals.
        const ProcessResult intervals =
            RunClient({KELVO_E2E_FETCH_CLIENT, "read", server.Keys(), "select * from intervals_arrow", "direct", "bound"});
        EXPECT_NE(std::string::npos, intervals.m_output.find("row 1-02|NULL\n")) << intervals.m_output;
        EXPECT_EQ(std::string::npos, intervals.m_output.find("error")) << intervals.m_output;
        EXPECT_EQ(0, intervals.m_status) << intervals.m_output;
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    /// pyodbc, Debian's under its own python3 and the wheel of the project's environment,
    /// reads the every-type result in every form.
    TEST_P(QuarventisResultFormsTest, PyodbcReadsEveryTypeInEveryForm)
    {
        const FormsServer server(GetParam(), EveryTypeScenarios());
        for (const char* python : {"/usr/bin/python3", KELVO_E2E_VENV_PYTHON})
        {
            for (const ResultForm& form : FORMS)
            {
                const std::string expected = CanonicalResult(form, Reader::Pyodbc);
                const std::vector<std::string> arguments = {python, KELVO_E2E_PYODBC_READ_SCRIPT, server.Keys(),
                                                            std::string("select * from ") + form.m_table};
                const ProcessResult result = RunClient(arguments);
                EXPECT_EQ(expected, result.m_output) << Described(arguments);
            }
        }
    }

    /// A cell as isql and iusql show it: the driver's text form, long values cut by the
    /// client to its display width (compared as a prefix), NULL as nothing.
    struct ShownCell
    {
        std::string m_text;
        bool m_isLong = false;
    };

    ShownCell IsqlCell(const TypeColumn& in_column, const Cell& in_cell)
    {
        if (!in_cell)
        {
            return {};
        }
        const std::string text = (TypeColumn::Binary == in_column.m_kind) ? Hex(*in_cell, true)
                                 : (TypeColumn::Boolean == in_column.m_kind) ? (("true" == *in_cell) ? "1" : "0")
                                                                              : *in_cell;
        return {text, text.size() > 256};
    }

    /// Compares isql's delimited rows with the every-type rows; an empty text when they match.
    bool IsAscii(const std::string& in_text)
    {
        for (const char c : in_text)
        {
            if (0 != (0x80 & static_cast<unsigned char>(c)))
            {
                return false;
            }
        }
        return true;
    }

    /// in_isAsciiOnly: the client shows wide text narrowed unit by unit (iusql), so cells of
    /// other text, and long ones, are not compared.
    std::string CompareIsqlRows(const std::string& in_output, std::size_t in_columns, bool in_isAsciiOnly)
    {
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < in_output.size();)
        {
            std::size_t end = in_output.find('\n', start);
            end = (std::string::npos == end) ? in_output.size() : end;
            lines.push_back(in_output.substr(start, end - start));
            start = end + 1;
        }
        // The rows follow the delimited header line of the column names.
        std::string header;
        for (std::size_t c = 0; c < in_columns; ++c)
        {
            header += std::string(header.empty() ? "" : ",") + TypeColumns()[c].m_name;
        }
        std::size_t first = 0;
        while ((first < lines.size()) && (std::string::npos == lines[first].find(header)))
        {
            ++first;
        }
        if (first == lines.size())
        {
            return "no header line";
        }
        for (std::size_t r = 0; r < TypeRows().size(); ++r)
        {
            if (first + 1 + r >= lines.size())
            {
                return "row " + std::to_string(r) + " missing";
            }
            const std::string& line = lines[first + 1 + r];
            std::size_t position = 0;
            for (std::size_t c = 0; c < in_columns; ++c)
            {
                const std::optional<std::string> override = ShownOverride(r, c, Reader::Driver);
                const ShownCell cell = override ? ShownCell{*override} : IsqlCell(TypeColumns()[c], TypeRows()[r][c]);
                std::size_t end = line.find(',', position);
                end = (std::string::npos == end) ? line.size() : end;
                std::string shown = line.substr(position, end - position);
                position = end + 1;
                if (in_isAsciiOnly && (cell.m_isLong || !IsAscii(cell.m_text)))
                {
                    continue;
                }
                // isql cuts a long value to its display width and marks the cut.
                if (cell.m_isLong && (shown.size() > 3) && (0 == shown.compare(shown.size() - 3, 3, "...")))
                {
                    shown.resize(shown.size() - 3);
                }
                const bool isSame = cell.m_isLong ? ((shown.size() >= 100) && (0 == cell.m_text.compare(0, shown.size(), shown)))
                                                  : (shown == cell.m_text);
                if (!isSame)
                {
                    return "row " + std::to_string(r) + " column " + TypeColumns()[c].m_name + ": shown \"" +
                           shown.substr(0, 120) + "\", expected \"" + cell.m_text.substr(0, 120) + "\"";
                }
            }
        }
        return std::string();
    }

    /// isql (ANSI, prepared by default and with -e, ODBC 2 and -3) and iusql read the
    /// every-type result in every form.
    TEST_P(QuarventisResultFormsTest, IsqlAndIusqlReadEveryTypeInEveryForm)
    {
        const FormsServer server(GetParam(), EveryTypeScenarios());
        const std::string dsn = server.DataSource();
        const std::vector<std::vector<std::string>> runs = {
            {"isql", "-b", "-d,", "-c", "-k", server.Keys()},
            {"isql", "-b", "-d,", "-c", "-e", "-k", server.Keys()},
            {"isql", "-3", "-b", "-d,", "-c", "-k", server.Keys()},
            {"iusql", "-b", "-d,", "-c", dsn},
        };
        for (const ResultForm& form : FORMS)
        {
            for (const std::vector<std::string>& arguments : runs)
            {
                const ProcessResult result = RunClient(arguments, std::string("select * from ") + form.m_table + "\n");
                EXPECT_EQ("", CompareIsqlRows(result.m_output, ColumnCount(form), "iusql" == arguments[0])) << form.m_table << " " << Described(arguments) << ":\n"
                                                                << result.m_output.substr(0, 4000);
                EXPECT_EQ(std::string::npos, result.m_output.find("[ISQL]ERROR")) << Described(arguments);
            }
        }
    }
#endif

    /// An expired result link is asked for again and read without the application noticing;
    /// the driver's log says why it asked.
    TEST_P(QuarventisResultFormsTest, AnExpiredResultLinkIsFetchedAgain)
    {
        const FormsServer server(GetParam(), EveryTypeScenarios());
        const std::vector<std::string> arguments = {KELVO_E2E_FETCH_CLIENT, "read", server.Keys(),
                                                    "select * from every_links_expired", "direct", "bound"};
        const ProcessResult result = RunClient(arguments);
        EXPECT_EQ(CanonicalResult(FORMS[5]), result.m_output);
        EXPECT_EQ(0, result.m_status);
        EXPECT_NE(std::string::npos, AllLogs().find("The result file URL had expired on 1000 (Unix timestamp)"));
    }

    // Block fetches -------------------------------------------------------------------------

    /// The distinct rows of the bulk results, repeated: an INT, a BIGINT, a DOUBLE, a STRING
    /// and a DATE, NULLs in every column.
    const std::vector<std::vector<Cell>>& BulkRows()
    {
        static const std::vector<std::vector<Cell>> s_rows = {
            {"1", "10000000000", "0.5", "one", "2024-01-31"},
            {"-2", "-20000000000", "-1.25", "zwei \xC3\xBC", "1970-01-01"},
            {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            {"2147483647", "9223372036854775807", "1024", "\xF0\x9F\x98\x80 four", "2000-02-29"},
            {"0", "0", "0", "", "9999-12-31"},
            {"7", std::nullopt, "3.75", "seven", std::nullopt},
            {std::nullopt, "7", std::nullopt, "the longest text of the bulk rows", "1999-12-31"},
        };
        return s_rows;
    }

    std::string BulkScenario(const std::string& in_pattern, std::size_t in_rows, const std::string& in_members)
    {
        return "{\"pattern\": \"" + in_pattern +
               " ?\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}, {\"name\": \"big\", \"type\": \"BIGINT\"}, "
               "{\"name\": \"x\", \"type\": \"DOUBLE\"}, {\"name\": \"s\", \"type\": \"STRING\"}, {\"name\": \"dt\", \"type\": "
               "\"DATE\"}], \"rows\": " +
               JsonRows(BulkRows()) + ", \"repeatRows\": " + std::to_string(in_rows) + ", " + in_members + "}";
    }

    /// What the C program's bulk subcommand prints for in_rows rows of the repeated bulk rows
    /// (all but the raw-buffer hash, which only compares runs with each other).
    std::string BulkSummary(std::size_t in_rows)
    {
        std::uint32_t hash = 2166136261u;
        for (std::size_t r = 0; r < in_rows; ++r)
        {
            std::string line;
            const std::vector<Cell>& row = BulkRows()[r % BulkRows().size()];
            for (std::size_t c = 0; c < row.size(); ++c)
            {
                line += std::string((c > 0) ? "|" : "") + (row[c] ? *row[c] : "NULL");
            }
            hash = Fnv(line + "\n", hash);
        }
        const std::size_t full = in_rows / 1000;
        const std::size_t rest = in_rows % 1000;
        const std::size_t rowsets = full + ((rest > 0) ? 1 : 0);
        std::string runs = (full > 0) ? "1000x" + std::to_string(full) : "";
        if (rest > 0)
        {
            runs += (runs.empty() ? "" : ",") + std::to_string(rest) + "x1";
        }
        char text[200];
        std::snprintf(text, sizeof(text), "rowsets %zu\nfetched %s\nstatuses success=%zu norow=%zu other=0\ntext %08x\n", rowsets,
                      runs.c_str(), in_rows, rowsets * 1000 - in_rows, hash);
        return text;
    }

    /// The output without its last line (the raw-buffer hash), and that line.
    std::pair<std::string, std::string> SplitRaw(const std::string& in_output)
    {
        const std::size_t raw = in_output.rfind("raw ");
        if (std::string::npos == raw)
        {
            return {in_output, std::string()};
        }
        return {in_output.substr(0, raw), in_output.substr(raw)};
    }

    /// 100,000 rows in blocks of 1000, column-wise and row-wise, with the bulk path on and
    /// off: every block full, every status a success, the same rows in both layouts and the
    /// same bytes in the buffers whether the bulk path is on or not. A result of 2,345 rows
    /// ends with a short block whose unused statuses say "no row".
    TEST_P(QuarventisResultFormsTest, BoundBlocksOf1000RowsAreTheSameWithAndWithoutTheBulkPath)
    {
        const std::string scenarios = "[" + BulkScenario("select \\\\* from bulk_arrow", 100000, "\"format\": \"arrow\", \"lz4\": true") +
                                      ", " + BulkScenario("select \\\\* from bulk_columns", 100000, "\"format\": \"columns\"") +
                                      ", " + BulkScenario("select \\\\* from bulk_links", 100000, "\"format\": \"links\", \"rowsPerBatch\": 25000") +
                                      ", " + BulkScenario("select \\\\* from short_columns", 2345, "\"format\": \"columns\"") +
                                      ", " + BulkScenario("select \\\\* from short_arrow", 2345, "\"format\": \"arrow\"") + "]";
        const FormsServer server(GetParam(), scenarios);
        struct BulkCase
        {
            const char* m_table;
            std::size_t m_rows;
            const char* m_layout;
            const char* m_how;
            /// The long cases run over one transport each, to keep the run short.
            std::optional<Transport> m_only;
        };
        const BulkCase cases[] = {
            {"bulk_arrow", 100000, "column", "direct", Transport::Tcp},
            {"bulk_arrow", 100000, "row", "prepare", Transport::Tcp},
            {"bulk_columns", 100000, "column", "prepare", Transport::Tcp},
            {"bulk_links", 100000, "row", "direct", Transport::Https},
            {"short_columns", 2345, "row", "direct", std::nullopt},
            {"short_arrow", 2345, "column", "prepare", std::nullopt},
        };
        for (const BulkCase& entry : cases)
        {
            if (entry.m_only && (GetParam() != *entry.m_only))
            {
                continue;
            }
            std::map<std::string, std::string> raws;
            for (const char* bulk : {"1", "0"})
            {
                const std::vector<std::string> arguments = {KELVO_E2E_FETCH_CLIENT, "bulk",
                                                            server.Keys(std::string(";EnableBulkFetch=") + bulk),
                                                            std::string("select * from ") + entry.m_table, entry.m_how,
                                                            entry.m_layout};
                const ProcessResult result = RunClient(arguments);
                const auto [summary, raw] = SplitRaw(result.m_output);
                EXPECT_EQ(BulkSummary(entry.m_rows), summary) << Described(arguments);
                EXPECT_EQ(0, result.m_status) << Described(arguments);
                raws[bulk] = raw;
            }
            EXPECT_FALSE(raws["1"].empty()) << entry.m_table;
            EXPECT_EQ(raws["1"], raws["0"]) << entry.m_table << " " << entry.m_layout << ": the buffers differ";
        }
    }
}
#endif
