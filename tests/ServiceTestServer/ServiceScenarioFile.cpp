/*
 * Turns the JSON text of a scenario file into what the test server runs on: its options, faults,
 * gates, catalog model and scenarios. Parse walks the document once and hands nested objects to
 * helpers that each build one value; they read members through small typed readers that give a
 * default for an absent member and throw std::runtime_error for one of the wrong type. The order
 * inside Parse matters, because later keys are checked against, or derived from, options set by
 * earlier ones. The result is a local returned at the very end, so a file that fails yields an
 * exception and no partly filled result.
 */
#include "ServiceTestServer/ServiceScenarioFile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ServiceTestServer/ServiceCatalogStatements.h"

namespace KelvoTest
{
    namespace
    {
        // Reads an optional text member. Absence and a wrong type are kept apart: a missing name
        // gives the default, while a present null or number throws. in_object must already be a
        // JSON object, because RapidJSON's HasMember requires one; the same holds for the two
        // readers below.
        std::string ScenarioFileText(const rapidjson::Value& in_object, const char* in_name, const std::string& in_default)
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

        // Reads an optional whole number with the same rules as the text reader. RapidJSON counts
        // a number written with a fraction as a double, so 3 is accepted and 3.0 throws. Ranges
        // are left to the callers, which check the 64-bit value before narrowing it where a limit
        // matters.
        std::int64_t ScenarioFileInteger(const rapidjson::Value& in_object, const char* in_name, std::int64_t in_default)
        {
            if (!in_object.HasMember(in_name))
            {
                return in_default;
            }
            if (!in_object[in_name].IsInt64())
            {
                throw std::runtime_error(std::string("\"") + in_name + "\" must be an integer");
            }
            return in_object[in_name].GetInt64();
        }

        // Reads an optional flag. Just the JSON literals true and false pass; 0, 1 and "true"
        // throw instead of being converted.
        bool ScenarioFileFlag(const rapidjson::Value& in_object, const char* in_name, bool in_default)
        {
            if (!in_object.HasMember(in_name))
            {
                return in_default;
            }
            if (!in_object[in_name].IsBool())
            {
                throw std::runtime_error(std::string("\"") + in_name + "\" must be true or false");
            }
            return in_object[in_name].GetBool();
        }

        // Maps a column type name to its Thrift type id through the table the catalog statements
        // use, so both accept the same names. An unknown name stops the parse here instead of
        // becoming a default type.
        thrift_cli::TTypeId::type ScenarioFileType(const std::string& in_name)
        {
            if (const std::optional<thrift_cli::TTypeId::type> type = ServiceCatalogStatements::TypeId(in_name))
            {
                return *type;
            }
            throw std::runtime_error("unknown column type \"" + in_name + "\"");
        }


        /// The parts of a direct result the server answers when asked ("directParts"), or the
        /// default.
        unsigned ScenarioFileDirectParts(const rapidjson::Value& in_object, unsigned in_default)
        {
            // An absent key and an empty array differ: the first keeps the caller's default parts,
            // the second returns 0, which is no direct part at all.
            if (!in_object.HasMember("directParts"))
            {
                return in_default;
            }
            static const std::pair<const char*, ServiceDirectPart> parts[] = {{"status", DIRECT_STATUS},
                                                                              {"metadata", DIRECT_METADATA},
                                                                              {"resultSet", DIRECT_RESULT_SET},
                                                                              {"close", DIRECT_CLOSE}};
            if (!in_object["directParts"].IsArray())
            {
                throw std::runtime_error("\"directParts\" must be an array");
            }
            // The parts are gathered as bits, so ["status", "close"] gives DIRECT_STATUS |
            // DIRECT_CLOSE. Order does not matter, and naming a part twice changes nothing.
            unsigned answered = 0;
            for (const rapidjson::Value& part : in_object["directParts"].GetArray())
            {
                // IsString is tested first because GetString may not be called on another type. An
                // entry that is not a string therefore matches no name and ends in the same error
                // as an unknown one.
                const auto found = std::find_if(std::begin(parts), std::end(parts), [&](const auto& in_entry) {
                    return part.IsString() && (std::string(in_entry.first) == part.GetString());
                });
                if (found == std::end(parts))
                {
                    throw std::runtime_error("unknown direct result part");
                }
                answered |= found->second;
            }
            return answered;
        }
        // Builds one scenario from its object. Members not named in the JSON mostly keep the
        // defaults of ServiceScenario. The columns are read before the rows, since each row is
        // checked against the column count, and the rows before "repeatRows", which multiplies
        // them.
        ServiceScenario ScenarioFileScenario(const rapidjson::Value& in_object)
        {
            if (!in_object.IsObject())
            {
                throw std::runtime_error("a scenario must be an object");
            }
            ServiceScenario scenario;
            scenario.m_pattern = ScenarioFileText(in_object, "pattern", "");
            // The empty default lets one test catch both a missing pattern and one written as "".
            if (scenario.m_pattern.empty())
            {
                throw std::runtime_error("a scenario needs a \"pattern\"");
            }
            // A "columns" value that is absent or not an array leaves the scenario without
            // columns; the rows below then have to be empty arrays to pass their size check.
            if (in_object.HasMember("columns") && in_object["columns"].IsArray())
            {
                for (const rapidjson::Value& column : in_object["columns"].GetArray())
                {
                    // The column is added before its qualifiers are read, because the loop below
                    // writes them into m_columns.back(). A column without a "type" is a STRING.
                    scenario.m_columns.push_back(
                        {ScenarioFileText(column, "name", ""), ScenarioFileType(ScenarioFileText(column, "type", "STRING"))});
                    // The type's qualifiers, as the server describes DECIMAL(p,s), VARCHAR(n)
                    // and CHAR(n).
                    for (const auto& [key, qualifier] : {std::pair<const char*, const char*>{"precision", "precision"},
                                                         {"scale", "scale"},
                                                         {"length", "characterMaximumLength"}})
                    {
                        // -1 stands for a qualifier that was not given. A column with precision 10
                        // and scale 0 gets the entries precision = 10 and scale = 0 and no
                        // characterMaximumLength, so a scale of 0 is kept and not mistaken for a
                        // missing one.
                        const std::int64_t value = ScenarioFileInteger(column, key, -1);
                        // Checked on the 64-bit value, before the cast below: 2147483648 is
                        // refused here, where the cast would turn it into a negative number.
                        if (value > INT32_MAX)
                        {
                            throw std::runtime_error(std::string("\"") + key + "\" is too large");
                        }
                        if (value >= 0)
                        {
                            scenario.m_columns.back().m_qualifiers[qualifier] = static_cast<std::int32_t>(value);
                        }
                    }
                }
            }
            if (in_object.HasMember("rows") && in_object["rows"].IsArray())
            {
                for (const rapidjson::Value& row : in_object["rows"].GetArray())
                {
                    // Encoders can index cells by column only if each row is as wide as the column
                    // list, so a short or long row is refused while the file is read.
                    if (!row.IsArray() || (row.Size() != scenario.m_columns.size()))
                    {
                        throw std::runtime_error("every row needs one cell per column");
                    }
                    std::vector<ServiceCell> cells;
                    for (const rapidjson::Value& cell : row.GetArray())
                    {
                        if (!cell.IsNull() && !cell.IsString())
                        {
                            throw std::runtime_error("a cell is a string or null");
                        }
                        // A JSON null becomes a default-constructed cell, while "" becomes a cell
                        // built from empty text. Numbers have to be written as strings, such as
                        // "42", whatever the column's type.
                        cells.push_back(cell.IsNull() ? ServiceCell() : ServiceCell(cell.GetString()));
                    }
                    scenario.m_rows.push_back(cells);
                }
            }
            // Unlike "columns" and "rows", a "parameters" value of the wrong type is an error and
            // is not passed over.
            if (in_object.HasMember("parameters"))
            {
                if (!in_object["parameters"].IsArray())
                {
                    throw std::runtime_error("\"parameters\" must be an array");
                }
                // Creates the list before any value is read, so "parameters": [] leaves a list
                // that is present but empty, distinct from a scenario without the key.
                scenario.m_parameters.emplace();
                for (const rapidjson::Value& value : in_object["parameters"].GetArray())
                {
                    if (!value.IsNull() && !value.IsString())
                    {
                        throw std::runtime_error("a parameter value is a string or null");
                    }
                    scenario.m_parameters->push_back(value.IsNull() ? ServiceCell() : ServiceCell(value.GetString()));
                }
            }
            scenario.m_definesTables = ScenarioFileFlag(in_object, "definesTables", false);
            // The presence of the key decides, not its value: "modifiedRows": 0 still makes this a
            // statement without a result set.
            if (in_object.HasMember("modifiedRows"))
            {
                scenario.m_hasResultSet = false;
                scenario.m_modifiedRows = ScenarioFileInteger(in_object, "modifiedRows", 0);
            }
            scenario.m_runningPolls = static_cast<int>(ScenarioFileInteger(in_object, "runningPolls", 0));
            // The rows given, repeated in order until the result has this many.
            const std::int64_t repeatRows = ScenarioFileInteger(in_object, "repeatRows", -1);
            // A negative number, like an absent key, means that the rows stay as given.
            if (repeatRows >= 0)
            {
                // The loop below takes an index modulo the number of given rows, so there must be
                // at least one. The upper limit is checked before memory is reserved for the rows.
                if (scenario.m_rows.empty() || (repeatRows > 100000000))
                {
                    throw std::runtime_error("\"repeatRows\" needs rows and at most 100000000");
                }
                const std::size_t given = scenario.m_rows.size();
                // Reserving the final size first avoids reallocating, and moving the rows already
                // there, while the loop appends copies of them.
                scenario.m_rows.reserve(static_cast<std::size_t>(repeatRows));
                // With 3 rows given and "repeatRows" 7, the loop runs for row 3 to 6 and copies
                // rows 0, 1, 2 and 0. The index stays below the given count, so the source is one
                // of the original rows each time.
                for (std::size_t row = given; row < static_cast<std::size_t>(repeatRows); ++row)
                {
                    scenario.m_rows.push_back(scenario.m_rows[row % given]);
                }
                // Matters when fewer rows are asked for than given: with 3 rows and "repeatRows" 2
                // the loop does not run and this keeps the first 2. A value of 0 leaves an empty
                // result that still has its columns.
                scenario.m_rows.resize(static_cast<std::size_t>(repeatRows));
            }
            const std::int64_t rowsPerBatch = ScenarioFileInteger(in_object, "rowsPerBatch", 0);
            // The sign is checked before the cast to std::size_t, which would turn -1 into the
            // largest possible batch size.
            if (rowsPerBatch < 0)
            {
                throw std::runtime_error("\"rowsPerBatch\" must not be negative");
            }
            scenario.m_rowsPerBatch = static_cast<std::size_t>(rowsPerBatch);
            const std::int64_t expiredLinkPages = ScenarioFileInteger(in_object, "expiredLinkPages", 0);
            // Both ends are allowed, and the narrow range also makes the cast to int below
            // lossless.
            if ((expiredLinkPages < 0) || (expiredLinkPages > 1000))
            {
                throw std::runtime_error("\"expiredLinkPages\" must be between 0 and 1000");
            }
            scenario.m_expiredLinkPages = static_cast<int>(expiredLinkPages);
            // Assigned only when the key is there, so that a scenario without it keeps the
            // member's initial value and an explicit 0 is still passed on.
            if (in_object.HasMember("rowSetWidth"))
            {
                const std::int64_t width = ScenarioFileInteger(in_object, "rowSetWidth", 0);
                if ((width < 0) || (width > 10000))
                {
                    throw std::runtime_error("\"rowSetWidth\" must be between 0 and 10000");
                }
                scenario.m_rowSetWidth = static_cast<std::size_t>(width);
            }
            scenario.m_timestampsAsArrow = ScenarioFileFlag(in_object, "timestampsAsArrow", false);
            scenario.m_lz4 = ScenarioFileFlag(in_object, "lz4", false);
            const std::string format = ScenarioFileText(in_object, "format", "columns");
            // The comparison is exact and case-sensitive. Text other than "rows", "arrow" and
            // "links" selects Columns, which is also the answer for an absent key.
            scenario.m_format = ("rows" == format)    ? ServiceResultFormat::Rows
                                : ("arrow" == format) ? ServiceResultFormat::ArrowBatches
                                : ("links" == format) ? ServiceResultFormat::ResultLinks
                                                      : ServiceResultFormat::Columns;
            // The scenario's own initial parts are the default, so leaving the key out changes
            // nothing, while an empty array switches the parts off.
            scenario.m_directParts = ScenarioFileDirectParts(in_object, scenario.m_directParts);
            // The key alone makes the scenario fail: "error": {} sets m_error and keeps the
            // initial state and message, with error code 0.
            if (in_object.HasMember("error"))
            {
                const rapidjson::Value& error = in_object["error"];
                scenario.m_error = true;
                scenario.m_sqlState = ScenarioFileText(error, "sqlState", scenario.m_sqlState);
                scenario.m_errorCode = static_cast<std::int32_t>(ScenarioFileInteger(error, "errorCode", 0));
                scenario.m_message = ScenarioFileText(error, "message", scenario.m_message);
                // Read from inside the "error" object, not from the scenario, so it has no effect
                // unless an error is described.
                scenario.m_errorAtPoll = ScenarioFileFlag(error, "atPoll", false);
            }
            scenario.m_staging = ScenarioFileFlag(in_object, "staging", false);
            return scenario;
        }
    }

    namespace
    {
        // Builds one fault from its object. Only the kind is compulsory here: the method falls
        // back to empty text, the call number to 1 and the text to the one ServiceFault starts
        // with.
        ServiceFault ScenarioFileFault(const rapidjson::Value& in_object)
        {
            // The names are the spellings accepted in the file. A new ServiceFaultKind cannot be
            // reached from a scenario file until it has an entry here.
            static const std::pair<const char*, ServiceFaultKind> kinds[] = {
                {"dropBeforeReading", ServiceFaultKind::DropBeforeReading},
                {"dropAfterReading", ServiceFaultKind::DropAfterReading},
                {"exceptionReply", ServiceFaultKind::ExceptionReply},
                {"wrongMethodName", ServiceFaultKind::WrongMethodName},
                {"missingRequiredField", ServiceFaultKind::MissingRequiredField},
                {"invalidHandle", ServiceFaultKind::InvalidHandle},
                {"hugeListCount", ServiceFaultKind::HugeListCount},
                {"oversizeBinary", ServiceFaultKind::OversizeBinary},
                {"serverError", ServiceFaultKind::ServerError},
                {"dropAndPause", ServiceFaultKind::DropAndPause}};
            if (!in_object.IsObject())
            {
                throw std::runtime_error("a fault must be an object");
            }
            ServiceFault fault;
            fault.m_method = ScenarioFileText(in_object, "method", "");
            fault.m_callNumber = static_cast<int>(ScenarioFileInteger(in_object, "call", 1));
            fault.m_text = ScenarioFileText(in_object, "text", fault.m_text);
            // An absent kind reads as "", which equals none of the names, so it ends in the error
            // after the loop like a misspelt one.
            const std::string kind = ScenarioFileText(in_object, "kind", "");
            for (const auto& [name, value] : kinds)
            {
                if (kind == name)
                {
                    fault.m_kind = value;
                    return fault;
                }
            }
            throw std::runtime_error("unknown fault kind \"" + kind + "\"");
        }

        /// The sign-in gate of "auth"; its tokens are vouched for by the identity provider
        /// named, reached over checked HTTPS only (tokens go there).
        ServiceHttpGate ScenarioFileGate(const rapidjson::Value& in_object, const std::shared_ptr<ServiceAuthState>& io_state)
        {
            if (!in_object.IsObject())
            {
                throw std::runtime_error("\"auth\" must be an object");
            }
            const std::string provider = ScenarioFileText(in_object, "identityProvider", "");
            const std::string caFile = ScenarioFileText(in_object, "caFile", "");
            if (0 != provider.rfind("https://", 0))
            {
                throw std::runtime_error("\"identityProvider\" must be an https address");
            }
            if (caFile.empty())
            {
                throw std::runtime_error("\"auth\" needs the \"caFile\" the identity provider is checked against");
            }
            // The state's present value is the default, so without the key the call below writes
            // back the same age.
            const std::int64_t maxAge = ScenarioFileInteger(in_object, "cookieMaxAge", io_state->m_cookieMaxAge);
            if (maxAge < 0)
            {
                throw std::runtime_error("\"cookieMaxAge\" must not be negative");
            }
            // Settings go into the shared state and not into the gate, so the gate and the holder
            // of m_authState see the same values.
            io_state->SetCookieMaxAge(maxAge);
            if (in_object.HasMember("refusals"))
            {
                if (!in_object["refusals"].IsArray())
                {
                    throw std::runtime_error("\"refusals\" must be an array of HTTP statuses");
                }
                for (const rapidjson::Value& status : in_object["refusals"].GetArray())
                {
                    // IsInt comes first because GetInt may not be called on another type. The
                    // limits are inclusive: 400 and 599 pass, while 200 or 302 would not be a
                    // refusal.
                    if (!status.IsInt() || (status.GetInt() < 400) || (status.GetInt() > 599))
                    {
                        throw std::runtime_error("a refusal is an HTTP status from 400 to 599");
                    }
                    // Refusals are added in file order, repeats included. If a later entry throws,
                    // the state filled so far is dropped together with the unfinished file.
                    io_state->AddRefusal(status.GetInt());
                }
            }
            // The mode is passed on unchecked, as "" when absent; which modes exist is the concern
            // of MakeServiceRemoteGate.
            return MakeServiceRemoteGate(ScenarioFileText(in_object, "mode", ""), io_state,
                                         std::make_shared<const ServiceRemoteIdentityProvider>(provider, caFile));
        }

        // Builds one stored procedure of the catalog. Names default to the catalog spark_catalog
        // and the schema default, as they do for tables, so a short entry of both kinds lands in
        // the same place.
        ServiceCatalogProcedure ScenarioFileProcedure(const rapidjson::Value& in_object)
        {
            ServiceCatalogProcedure procedure;
            procedure.m_catalog = ScenarioFileText(in_object, "catalog", "spark_catalog");
            procedure.m_schema = ScenarioFileText(in_object, "schema", "default");
            procedure.m_name = ScenarioFileText(in_object, "name", "");
            procedure.m_comment = ScenarioFileText(in_object, "comment", "");
            // A procedure without a parameter array is valid and is returned with an empty list.
            if (!in_object.HasMember("parameters") || !in_object["parameters"].IsArray())
            {
                return procedure;
            }
            for (const rapidjson::Value& entry : in_object["parameters"].GetArray())
            {
                ServiceCatalogProcedure::Parameter parameter;
                parameter.m_name = ScenarioFileText(entry, "name", "");
                // The initial values of Parameter serve as defaults for the mode and the type
                // texts, so changing them there changes what short entries in a file mean.
                parameter.m_mode = ScenarioFileText(entry, "mode", parameter.m_mode);
                parameter.m_dataType = ScenarioFileText(entry, "dataType", parameter.m_dataType);
                parameter.m_fullDataType = ScenarioFileText(entry, "fullDataType", parameter.m_fullDataType);
                parameter.m_isResult = ScenarioFileText(entry, "isResult", parameter.m_isResult);
                // Keeps "not given" apart from 0: an absent member is nullopt, while
                // "numericScale": 0 is the number 0. A member that is present but no integer still
                // throws.
                const auto number = [&entry](const char* in_name) -> std::optional<std::int64_t> {
                    if (!entry.HasMember(in_name))
                    {
                        return std::nullopt;
                    }
                    return ScenarioFileInteger(entry, in_name, 0);
                };
                // Carries nullopt through and casts a present value to 32 bits. The numeric
                // members use it; the two character lengths below are stored as read, in 64 bits.
                const auto narrow = [](const std::optional<std::int64_t>& in_value) -> std::optional<std::int32_t> {
                    if (!in_value)
                    {
                        return std::nullopt;
                    }
                    return static_cast<std::int32_t>(*in_value);
                };
                parameter.m_numericPrecision = narrow(number("numericPrecision"));
                parameter.m_numericPrecisionRadix = narrow(number("numericPrecisionRadix"));
                parameter.m_numericScale = narrow(number("numericScale"));
                parameter.m_characterMaximumLength = number("characterMaximumLength");
                parameter.m_characterOctetLength = number("characterOctetLength");
                // The member is touched only when the key exists, so a parameter without a default
                // keeps its initial value and is not given an empty text. The comment below
                // follows the same rule.
                if (entry.HasMember("default"))
                {
                    parameter.m_default = ScenarioFileText(entry, "default", "");
                }
                if (entry.HasMember("comment"))
                {
                    parameter.m_comment = ScenarioFileText(entry, "comment", "");
                }
                procedure.m_parameters.push_back(parameter);
            }
            return procedure;
        }

        // Builds the catalog model the metadata calls are answered from. It starts from a
        // default-constructed model, and each key given replaces or extends one part of it.
        ServiceCatalogModel ScenarioFileCatalog(const rapidjson::Value& in_object)
        {
            ServiceCatalogModel model;
            if (!in_object.IsObject())
            {
                throw std::runtime_error("\"catalog\" must be an object");
            }
            if (in_object.HasMember("schemas") && in_object["schemas"].IsObject())
            {
                // Schemas in the file replace the model's initial catalogs instead of adding to
                // them. The list and the map are cleared together so that no catalog is left in
                // just one of them.
                model.m_catalogs.clear();
                model.m_schemas.clear();
                for (const auto& member : in_object["schemas"].GetObject())
                {
                    // The list keeps the catalogs in file order and the map holds the schemas
                    // under the same name. A catalog given as an empty array is listed and has an
                    // entry without schemas.
                    model.m_catalogs.push_back(member.name.GetString());
                    std::vector<std::string>& schemas = model.m_schemas[member.name.GetString()];
                    if (!member.value.IsArray())
                    {
                        throw std::runtime_error("the schemas of a catalog must be an array");
                    }
                    for (const rapidjson::Value& schema : member.value.GetArray())
                    {
                        // An entry that is not a string keeps its place as an empty name and does
                        // not stop the parse.
                        schemas.push_back(schema.IsString() ? schema.GetString() : "");
                    }
                }
            }
            if (in_object.HasMember("tables") && in_object["tables"].IsArray())
            {
                for (const rapidjson::Value& entry : in_object["tables"].GetArray())
                {
                    ServiceCatalogTable table;
                    table.m_catalog = ScenarioFileText(entry, "catalog", "spark_catalog");
                    table.m_schema = ScenarioFileText(entry, "schema", "default");
                    table.m_name = ScenarioFileText(entry, "name", "");
                    table.m_type = ScenarioFileText(entry, "type", "TABLE");
                    table.m_comment = ScenarioFileText(entry, "comment", "");
                    if (entry.HasMember("columns") && entry["columns"].IsArray())
                    {
                        for (const rapidjson::Value& column : entry["columns"].GetArray())
                        {
                            // The type name is stored twice: as the id looked up from it and as
                            // the text itself, which keeps the spelling used in the file.
                            const std::string type = ScenarioFileText(column, "type", "STRING");
                            table.m_columns.push_back({ScenarioFileText(column, "name", ""), ScenarioFileType(type), type,
                                                       ScenarioFileFlag(column, "nullable", true),
                                                       ScenarioFileText(column, "comment", "")});
                        }
                    }
                    if (entry.HasMember("primaryKey") && entry["primaryKey"].IsArray())
                    {
                        for (const rapidjson::Value& column : entry["primaryKey"].GetArray())
                        {
                            // The order of the array is the order of the key's columns, so it
                            // should be written in key order.
                            table.m_primaryKey.push_back(column.IsString() ? column.GetString() : "");
                        }
                    }
                    if (entry.HasMember("foreignKeys") && entry["foreignKeys"].IsArray())
                    {
                        for (const rapidjson::Value& key : entry["foreignKeys"].GetArray())
                        {
                            // Each entry ties one column of this table to one parent column. The
                            // parent is not looked up among the tables, so it may come later in
                            // the file or be absent from it.
                            table.m_foreignKeys.push_back({ScenarioFileText(key, "column", ""),
                                                           ScenarioFileText(key, "parentCatalog", "spark_catalog"),
                                                           ScenarioFileText(key, "parentSchema", "default"),
                                                           ScenarioFileText(key, "parentTable", ""),
                                                           ScenarioFileText(key, "parentColumn", "")});
                        }
                    }
                    model.m_tables.push_back(table);
                }
            }
            if (in_object.HasMember("procedures") && in_object["procedures"].IsArray())
            {
                for (const rapidjson::Value& entry : in_object["procedures"].GetArray())
                {
                    model.m_procedures.push_back(ScenarioFileProcedure(entry));
                }
            }
            // The "directParts" of the catalog object is separate from those of the scenarios and
            // applies to the model as a whole.
            model.m_catalogDirectParts = ScenarioFileDirectParts(in_object, model.m_catalogDirectParts);
            return model;
        }
    }

    namespace
    {
        /// The HTTP gate of "retryAfter": the first request of the method is refused with 503
        /// and the Retry-After, and the refusal is journalled as {"method": "RetryAfter"}.
        ServiceHttpGate ScenarioFileRetryAfterGate(const std::string& in_method, std::int64_t in_seconds, const std::string& in_journal)
        {
            // The flag is held through a shared pointer because a std::atomic cannot be copied and
            // the closure may be. Copies of the gate then share one flag, so the refusal happens
            // once in total and not once per copy.
            auto isRefused = std::make_shared<std::atomic<bool>>(false);
            return [in_method, in_seconds, in_journal, isRefused](const HttpRecordedRequest& in_request) {
                ServiceHttpGateResult result;
                // The body is searched before the flag is touched, so a request that does not
                // contain the method's name leaves the refusal unspent. exchange returns the
                // former value: the first match gets false and is refused, later ones get true and
                // pass. As it is atomic, two requests at once cannot both be refused. The name is
                // matched as plain text anywhere in the body.
                if ((std::string::npos == in_request.m_body.find(in_method)) || isRefused->exchange(true))
                {
                    return result;
                }
                if (!in_journal.empty())
                {
                    // Opened for appending, so earlier journal lines stay. The stream is a
                    // temporary that closes at the end of this statement, which puts the line in
                    // the file before the refusal is returned.
                    std::ofstream(in_journal, std::ios::app) << "{\"method\": \"RetryAfter\", \"call\": 1}\n";
                }
                // A whole HTTP answer without a body. Content-Length: 0 tells the client that the
                // answer ends here, so it need not wait for more bytes or for the connection to
                // close. With 30 seconds the header reads "Retry-After: 30".
                result.m_reply = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: " + std::to_string(in_seconds) +
                                 "\r\nContent-Length: 0\r\n\r\n";
                return result;
            };
        }
    }

    // Reads the whole file, options first, then faults, gates, catalog and scenarios. Keys it does
    // not know are ignored, so a misspelt optional key acts like an absent one.
    ServiceScenarioFile ServiceScenarioFile::Parse(const std::string& in_json)
    {
        rapidjson::Document document;
        document.Parse(in_json.c_str(), in_json.size());
        // The root has to be an object because the readers below look members up on it; a valid
        // JSON array or number is therefore refused as well.
        if (document.HasParseError() || !document.IsObject())
        {
            throw std::runtime_error("the scenario file is not a JSON object");
        }
        ServiceScenarioFile file;
        const std::int64_t port = ScenarioFileInteger(document, "port", 0);
        // Checked while still 64 bits wide: the cast to std::uint16_t would turn 65536 into 0.
        if ((port < 0) || (port > 65535))
        {
            throw std::runtime_error("\"port\" must be between 0 and 65535");
        }
        file.m_options.m_port = static_cast<std::uint16_t>(port);
        file.m_options.m_infos[thrift_cli::TGetInfoType::CLI_SERVER_NAME] =
            ScenarioFileText(document, "serverName", "Spark SQL");
        file.m_options.m_infos[thrift_cli::TGetInfoType::CLI_DBMS_VER] =
            ScenarioFileText(document, "serverVersion", file.m_options.m_infos[thrift_cli::TGetInfoType::CLI_DBMS_VER]);
        if (document.HasMember("protocol"))
        {
            const std::int64_t protocol = ScenarioFileInteger(document, "protocol", 0);
            file.m_options.m_fixedProtocol = static_cast<std::int32_t>(protocol);
            // The highest protocol is raised to the fixed one if needed and never lowered: with a
            // maximum of 8, a fixed 5 leaves 8 and a fixed 10 makes it 10.
            file.m_options.m_maxProtocol = std::max(file.m_options.m_maxProtocol, static_cast<std::int32_t>(protocol));
        }
        // Settled before "auth" and "retryAfter", which are allowed on the HTTP transports only.
        // The names are case-sensitive, and an unknown one is an error.
        const std::string transport = ScenarioFileText(document, "transport", "tcp");
        if ("tcp" == transport)
        {
            file.m_options.m_transport = ServiceTransportKind::Tcp;
        }
        else if ("sasl" == transport)
        {
            file.m_options.m_transport = ServiceTransportKind::Sasl;
        }
        else if ("tls" == transport)
        {
            file.m_options.m_transport = ServiceTransportKind::Tls;
        }
        else if ("http" == transport)
        {
            file.m_options.m_transport = ServiceTransportKind::Http;
        }
        else if ("https" == transport)
        {
            file.m_options.m_transport = ServiceTransportKind::Https;
        }
        else
        {
            throw std::runtime_error("unknown transport \"" + transport + "\"");
        }
        file.m_options.m_httpTls = ScenarioFileFlag(document, "httpTls", false);
        file.m_options.m_tlsChainFile = ScenarioFileText(document, "tlsChainFile", "");
        file.m_options.m_tlsKeyFile = ScenarioFileText(document, "tlsKeyFile", "");
        // The two tests differ when exactly one of the files is named. Both or neither pass; a
        // chain without its key, or a key without its chain, does not.
        if (file.m_options.m_tlsChainFile.empty() != file.m_options.m_tlsKeyFile.empty())
        {
            throw std::runtime_error("\"tlsChainFile\" and \"tlsKeyFile\" go together");
        }
        file.m_options.m_user = ScenarioFileText(document, "user", file.m_options.m_user);
        file.m_options.m_password = ScenarioFileText(document, "password", file.m_options.m_password);
        file.m_options.m_acceptAnyPassword = ScenarioFileFlag(document, "acceptAnyPassword", false);
        file.m_options.m_httpPath = ScenarioFileText(document, "httpPath", file.m_options.m_httpPath);
        file.m_options.m_httpRequireBasic = ScenarioFileFlag(document, "httpRequireBasic", false);
        file.m_options.m_closeSessionsWithConnection = ScenarioFileFlag(document, "closeSessionsWithConnection", false);
        // The one flag among these that is on unless the file turns it off.
        file.m_options.m_answerOpenSessionInfos = ScenarioFileFlag(document, "answerOpenSessionInfos", true);
        file.m_options.m_journalFile = ScenarioFileText(document, "journal", "");
        const std::int64_t forwardPort = ScenarioFileInteger(document, "forwardPort", 0);
        if ((forwardPort < 0) || (forwardPort > 65535))
        {
            throw std::runtime_error("\"forwardPort\" must be between 0 and 65535");
        }
        // 0, which is also the default, means no forwarding.
        if (0 != forwardPort)
        {
            // Forwarding answers as the service: its own protocol even to a client naming none.
            file.m_options.m_forwardPort = static_cast<std::uint16_t>(forwardPort);
            // Relies on "protocol" having been read above, since that may have raised
            // m_maxProtocol; moved before it, this would copy the old maximum.
            file.m_options.m_protocolWithoutClientProtocol = file.m_options.m_maxProtocol;
        }
        if (document.HasMember("auth"))
        {
            if ((ServiceTransportKind::Http != file.m_options.m_transport) &&
                (ServiceTransportKind::Https != file.m_options.m_transport))
            {
                throw std::runtime_error("\"auth\" needs the http or https transport");
            }
            // The state is owned by the returned file and also passed to the gate, so whoever
            // holds the file can reach the very state the gate works with.
            file.m_authState = std::make_shared<ServiceAuthState>();
            file.m_options.m_httpGate = ScenarioFileGate(document["auth"], file.m_authState);
        }
        if (document.HasMember("retryAfter"))
        {
            // There is a single m_httpGate, and a second one would replace the sign-in gate
            // without a word. A gate already set at this point is how "auth" is noticed, so that
            // block has to stay above this one.
            if (file.m_options.m_httpGate || ((ServiceTransportKind::Http != file.m_options.m_transport) &&
                                              (ServiceTransportKind::Https != file.m_options.m_transport)))
            {
                throw std::runtime_error("\"retryAfter\" needs the http or https transport and no \"auth\"");
            }
            const rapidjson::Value& retry = document["retryAfter"];
            const std::string method = ScenarioFileText(retry, "method", "");
            const std::int64_t seconds = ScenarioFileInteger(retry, "seconds", 30);
            // An empty method must not get through: find would match it in every body, and the
            // first request of any kind would be refused. A wait of 0 seconds is allowed.
            if (method.empty() || (seconds < 0))
            {
                throw std::runtime_error("\"retryAfter\" needs a \"method\" and seconds of at least 0");
            }
            // Uses the journal path read above; without a journal the gate still refuses but
            // writes nothing.
            file.m_options.m_httpGate = ScenarioFileRetryAfterGate(method, seconds, file.m_options.m_journalFile);
        }
        if (document.HasMember("telemetry"))
        {
            const rapidjson::Value& telemetry = document["telemetry"];
            if (!telemetry.IsObject() || !telemetry.HasMember("flags"))
            {
                throw std::runtime_error("\"telemetry\" needs a \"flags\" answer");
            }
            // The flag answer is sent as written, malformed answers included.
            const rapidjson::Value& flags = telemetry["flags"];
            // A string is the way to send an answer that is not valid JSON, for example "{oops". A
            // value written as JSON goes through the writer instead, which drops the spacing:
            // {"a": 1} is sent as {"a":1}.
            if (flags.IsString())
            {
                file.m_options.m_featureFlagsAnswer = flags.GetString();
            }
            else
            {
                rapidjson::StringBuffer text;
                rapidjson::Writer<rapidjson::StringBuffer> writer(text);
                flags.Accept(writer);
                file.m_options.m_featureFlagsAnswer = text.GetString();
            }
            const std::int64_t status = ScenarioFileInteger(telemetry, "postStatus", 200);
            if ((status < 100) || (status > 599))
            {
                throw std::runtime_error("\"postStatus\" must be an HTTP status");
            }
            file.m_options.m_telemetryStatus = static_cast<int>(status);
        }
        // The default is the wait already in the options, so without the key the assignment below
        // changes nothing.
        const std::int64_t forwardWait = ScenarioFileInteger(document, "forwardWaitMs", file.m_options.m_forwardWait.count());
        if (forwardWait < 0)
        {
            throw std::runtime_error("\"forwardWaitMs\" must not be negative");
        }
        file.m_options.m_forwardWait = std::chrono::milliseconds(forwardWait);
        // The two settings are made together so that a server claiming several catalogs also names
        // the one a session starts in.
        if (ScenarioFileFlag(document, "multipleCatalogs", false))
        {
            // A service whose sessions begin in a catalog and a schema.
            file.m_options.m_canUseMultipleCatalogs = true;
            file.m_options.m_namespace = ServiceNamespaceAnswer::Present;
        }
        if (document.HasMember("faults") && document["faults"].IsArray())
        {
            // Faults keep their file order, and one bad entry fails the whole parse. A "faults"
            // value that is not an array is passed over, as with "gates" and "scenarios" below.
            for (const rapidjson::Value& fault : document["faults"].GetArray())
            {
                file.m_faults.push_back(ScenarioFileFault(fault));
            }
        }
        if (document.HasMember("gates") && document["gates"].IsArray())
        {
            for (const rapidjson::Value& gate : document["gates"].GetArray())
            {
                const std::string method = ScenarioFileText(gate, "method", "");
                if (method.empty())
                {
                    throw std::runtime_error("a gate needs a \"method\"");
                }
                // A gate is a method with the number of the call it concerns, 1 when not given.
                // These are separate from the HTTP gate in the options and work on any transport
                // setting.
                file.m_gates.emplace_back(method, static_cast<int>(ScenarioFileInteger(gate, "call", 1)));
            }
        }
        // Without the key m_catalog keeps its initial value. With it, even an empty object assigns
        // a fresh model.
        if (document.HasMember("catalog"))
        {
            file.m_catalog = ScenarioFileCatalog(document["catalog"]);
        }
        if (document.HasMember("scenarios") && document["scenarios"].IsArray())
        {
            for (const rapidjson::Value& scenario : document["scenarios"].GetArray())
            {
                // Scenarios are stored in file order, and patterns are not compared with one
                // another, so two with the same pattern are both kept.
                file.m_scenarios.push_back(ScenarioFileScenario(scenario));
            }
        }
        return file;
    }
}
