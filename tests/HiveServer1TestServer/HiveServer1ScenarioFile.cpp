/*
 * Turns the JSON text of a scenario file into the options, scenarios, catalog and faults a test
 * server is set up with. Parse walks the document from the top and hands each piece to small
 * helpers that share one rule: a missing member yields a default, a member of the wrong type
 * throws std::runtime_error. Columns are read before rows, because each row is checked against the
 * column count. Nothing is returned until the whole document has passed, so a caller never gets a
 * half-filled result. The values are copied out, as the parsed document dies with Parse.
 */
#include "HiveServer1TestServer/HiveServer1ScenarioFile.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include <rapidjson/document.h>

namespace KelvoTest
{
    namespace
    {
        // in_object must be a JSON object, as HasMember asks for one; callers check that first. An
        // explicit null is a wrong type here and throws, it does not stand for the default.
        std::string HS1FileText(const rapidjson::Value& in_object, const char* in_name, const std::string& in_default)
        {
            if (!in_object.HasMember(in_name))
            {
                return in_default;
            }
            if (!in_object[in_name].IsString())
            {
                throw std::runtime_error(std::string("\"") + in_name + "\" must be a string");
            }
            return in_object[in_name].GetString();
        }

        // IsInt holds only for whole numbers within 32 bits, so 1.5 and 3000000000 throw instead
        // of being cut down.
        std::int32_t HS1FileInteger(const rapidjson::Value& in_object, const char* in_name, std::int32_t in_default)
        {
            if (!in_object.HasMember(in_name))
            {
                return in_default;
            }
            if (!in_object[in_name].IsInt())
            {
                throw std::runtime_error(std::string("\"") + in_name + "\" must be a 32-bit integer");
            }
            return in_object[in_name].GetInt();
        }

        // The pointer leads into the parsed document and lives as long as it does. nullptr means
        // the member is absent, which callers can tell from an empty array: for the functions,
        // absent keeps the initial list and [] empties it.
        const rapidjson::Value* HS1FileArray(const rapidjson::Value& in_object, const char* in_name)
        {
            if (!in_object.HasMember(in_name))
            {
                return nullptr;
            }
            if (!in_object[in_name].IsArray())
            {
                throw std::runtime_error(std::string("\"") + in_name + "\" must be an array");
            }
            return &in_object[in_name];
        }

        std::vector<HS1Column> HS1FileColumns(const rapidjson::Value& in_object)
        {
            std::vector<HS1Column> columns;
            if (const rapidjson::Value* array = HS1FileArray(in_object, "columns"))
            {
                for (const rapidjson::Value& column : array->GetArray())
                {
                    if (!column.IsObject())
                    {
                        throw std::runtime_error("a column must be an object");
                    }
                    // The type falls back to string, while name and comment fall back to empty
                    // text; a nameless column is accepted.
                    columns.push_back({HS1FileText(column, "name", ""), HS1FileText(column, "type", "string"),
                                       HS1FileText(column, "comment", "")});
                }
            }
            return columns;
        }

        std::vector<HS1Row> HS1FileRows(const rapidjson::Value& in_object, std::size_t in_columns)
        {
            std::vector<HS1Row> rows;
            if (const rapidjson::Value* array = HS1FileArray(in_object, "rows"))
            {
                for (const rapidjson::Value& row : array->GetArray())
                {
                    // The short circuit matters, as Size may be asked of an array only. With two
                    // columns, ["1", null] passes and ["1"] throws; with no columns just empty
                    // rows pass.
                    if (!row.IsArray() || (row.Size() != in_columns))
                    {
                        throw std::runtime_error("every row needs one cell per column");
                    }
                    HS1Row cells;
                    for (const rapidjson::Value& cell : row.GetArray())
                    {
                        if (!cell.IsNull() && !cell.IsString())
                        {
                            throw std::runtime_error("a cell is a string or null");
                        }
                        // A JSON null becomes a cell without a value, which the server later sends
                        // as the text NULL; an empty string stays an empty string.
                        cells.push_back(cell.IsNull() ? HS1Cell() : HS1Cell(cell.GetString()));
                    }
                    rows.push_back(std::move(cells));
                }
            }
            return rows;
        }

        // A linear search with exact, case-sensitive comparison. The empty name that a fault
        // without a kind passes in matches no entry, so the kind is mandatory.
        HS1FaultKind HS1FileFaultKind(const std::string& in_name)
        {
            static const std::pair<const char*, HS1FaultKind> kinds[] = {
                {"closeBeforeReading", HS1FaultKind::CloseBeforeReading},
                {"closeAfterReading", HS1FaultKind::CloseAfterReading},
                {"closeMidReply", HS1FaultKind::CloseMidReply},
                {"noReply", HS1FaultKind::NoReply},
                {"wrongMessageType", HS1FaultKind::WrongMessageType},
                {"wrongName", HS1FaultKind::WrongName},
                {"exceptionReply", HS1FaultKind::ExceptionReply},
                {"bothResultFields", HS1FaultKind::BothResultFields},
                {"sequenceId7", HS1FaultKind::SequenceId7},
                {"hugeCount", HS1FaultKind::HugeCount},
                {"depth65", HS1FaultKind::Depth65},
            };
            for (const auto& [name, kind] : kinds)
            {
                if (in_name == name)
                {
                    return kind;
                }
            }
            throw std::runtime_error("unknown fault kind \"" + in_name + "\"");
        }
    }

    HS1ScenarioFile HS1ScenarioFile::Parse(const std::string& in_json)
    {
        rapidjson::Document document;
        document.Parse(in_json.c_str(), in_json.size());
        if (document.HasParseError() || !document.IsObject())
        {
            throw std::runtime_error("the scenario file is not a JSON object");
        }
        HS1ScenarioFile file;
        // Checked while still 32 bits wide: the cast below would turn 65536 into 0 without notice.
        const std::int32_t port = HS1FileInteger(document, "port", 0);
        if ((port < 0) || (port > 65535))
        {
            throw std::runtime_error("\"port\" must be 0 to 65535");
        }
        file.m_options.m_port = static_cast<std::uint16_t>(port);
        // The option's own initial value serves as the default, so an absent key changes nothing.
        // An unknown version passes here and is refused by the server's constructor.
        file.m_options.m_hiveVersion = HS1FileText(document, "hiveVersion", file.m_options.m_hiveVersion);
        file.m_options.m_journalFile = HS1FileText(document, "journal", "");
        file.m_options.m_javaCommand = HS1FileText(document, "javaCommand", file.m_options.m_javaCommand);
        if (const rapidjson::Value* scenarios = HS1FileArray(document, "scenarios"))
        {
            for (const rapidjson::Value& object : scenarios->GetArray())
            {
                if (!object.IsObject())
                {
                    throw std::runtime_error("a scenario must be an object");
                }
                HS1Scenario scenario;
                scenario.m_text = HS1FileText(object, "text", "");
                scenario.m_pattern = HS1FileText(object, "pattern", "");
                // The two emptiness tests are equal when both texts are given or both are missing;
                // exactly one of them must be filled.
                if (scenario.m_text.empty() == scenario.m_pattern.empty())
                {
                    throw std::runtime_error("a scenario needs a \"text\" or a \"pattern\"");
                }
                scenario.m_columns = HS1FileColumns(object);
                scenario.m_rows = HS1FileRows(object, scenario.m_columns.size());
                // The presence of the member makes the statement fail, even when the object is
                // empty; whatever it leaves out comes from a default HS1Error.
                if (object.HasMember("error"))
                {
                    const rapidjson::Value& error = object["error"];
                    if (!error.IsObject())
                    {
                        throw std::runtime_error("\"error\" must be an object");
                    }
                    HS1Error scripted;
                    scenario.m_error = HS1Error{HS1FileText(error, "message", scripted.m_message),
                                                HS1FileInteger(error, "errorCode", scripted.m_errorCode),
                                                HS1FileText(error, "sqlState", scripted.m_sqlState)};
                }
                file.m_scenarios.push_back(std::move(scenario));
            }
        }
        if (document.HasMember("catalog"))
        {
            const rapidjson::Value& catalog = document["catalog"];
            if (!catalog.IsObject())
            {
                throw std::runtime_error("\"catalog\" must be an object");
            }
            if (catalog.HasMember("databases"))
            {
                if (!catalog["databases"].IsObject())
                {
                    throw std::runtime_error("\"databases\" must be an object");
                }
                // The given databases replace the initial ones instead of adding to them; without
                // a databases member the initial ones stay.
                file.m_catalog.m_databases.clear();
                for (const auto& database : catalog["databases"].GetObject())
                {
                    if (!database.value.IsArray())
                    {
                        throw std::runtime_error("the tables of a database must be an array");
                    }
                    // The key is stored as written, but sessions look names up in lower case, so
                    // it has to be written as sales to be found, also by USE Sales. A name that
                    // occurs twice gathers its tables in one list.
                    std::vector<HS1Table>& tables = file.m_catalog.m_databases[database.name.GetString()];
                    for (const rapidjson::Value& object : database.value.GetArray())
                    {
                        if (!object.IsObject())
                        {
                            throw std::runtime_error("a table must be an object");
                        }
                        HS1Table table;
                        table.m_name = HS1FileText(object, "name", "");
                        table.m_columns = HS1FileColumns(object);
                        table.m_rows = HS1FileRows(object, table.m_columns.size());
                        tables.push_back(std::move(table));
                    }
                }
            }
            if (const rapidjson::Value* functions = HS1FileArray(catalog, "functions"))
            {
                file.m_catalog.m_functions.clear();
                for (const rapidjson::Value& function : functions->GetArray())
                {
                    if (!function.IsString())
                    {
                        throw std::runtime_error("a function name must be a string");
                    }
                    file.m_catalog.m_functions.push_back(function.GetString());
                }
            }
        }
        if (const rapidjson::Value* faults = HS1FileArray(document, "faults"))
        {
            for (const rapidjson::Value& object : faults->GetArray())
            {
                if (!object.IsObject())
                {
                    throw std::runtime_error("a fault must be an object");
                }
                HS1Fault fault;
                fault.m_method = HS1FileText(object, "method", "");
                fault.m_callNumber = HS1FileInteger(object, "call", 1);
                fault.m_kind = HS1FileFaultKind(HS1FileText(object, "kind", ""));
                fault.m_text = HS1FileText(object, "text", fault.m_text);
                fault.m_afterStatement = HS1FileText(object, "afterStatement", "");
                // Call counts start at 1, so 0 would never fire, and -1 is the server's mark for a
                // fault not armed yet, which a call number must not equal.
                if (fault.m_method.empty() || (fault.m_callNumber < 1))
                {
                    throw std::runtime_error("a fault needs a \"method\" and a \"call\" from 1");
                }
                file.m_faults.push_back(std::move(fault));
            }
        }
        return file;
    }
}
