/*
 * Answers catalog questions from an in-memory ServiceCatalogModel, as ServiceScenario results
 * holding columns and rows or an error. Define alone changes the model, from CREATE TABLE and DROP
 * TABLE statements; the rest read it. Catalogs, Schemas, Tables, Columns, PrimaryKeys and
 * CrossReference take separate arguments, while Answer recognises a statement's text by regular
 * expression and hands information_schema queries to InformationSchema. Names are filtered by Like
 * ('%' and '_') or CatalogShowLike ('*' and '|'). The cache of compiled expressions has its own
 * mutex, but the model is not locked here, so callers must keep Define apart from concurrent
 * readers.
 */
#include "ServiceTestServer/ServiceCatalogStatements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>

namespace KelvoTest
{
    namespace
    {
        using thrift_cli::TTypeId;

        // Starts a result with its columns and no rows. Callers then push rows whose cells stand
        // in the order of this column list; nothing here checks that the two agree, so a column
        // added to a list needs a cell at the same place in its rows.
        ServiceScenario CatalogResult(std::vector<ServiceColumn> in_columns)
        {
            ServiceScenario scenario;
            scenario.m_columns = std::move(in_columns);
            return scenario;
        }

        /// The JDBC type number of a column type, as catalog results report it.
        int CatalogJdbcType(TTypeId::type in_type)
        {
            // STRING and VARCHAR share number 12, so in a Columns row only the type name tells
            // them apart. A type without a case of its own ends in the default, 1111.
            switch (in_type)
            {
            case TTypeId::BOOLEAN_TYPE: return 16;
            case TTypeId::TINYINT_TYPE: return -6;
            case TTypeId::SMALLINT_TYPE: return 5;
            case TTypeId::INT_TYPE: return 4;
            case TTypeId::BIGINT_TYPE: return -5;
            case TTypeId::FLOAT_TYPE: return 6;
            case TTypeId::DOUBLE_TYPE: return 8;
            case TTypeId::STRING_TYPE:
            case TTypeId::VARCHAR_TYPE: return 12;
            case TTypeId::CHAR_TYPE: return 1;
            case TTypeId::TIMESTAMP_TYPE: return 93;
            case TTypeId::DATE_TYPE: return 91;
            case TTypeId::BINARY_TYPE: return -2;
            case TTypeId::DECIMAL_TYPE: return 3;
            default: return 1111;
            }
        }

        /// Splits a possibly qualified, possibly back-quoted name into its parts.
        std::vector<std::string> CatalogNameParts(const std::string& in_name)
        {
            // The list starts with one empty part, so the result is never empty and callers may
            // use front() and back() unchecked: an empty name gives one empty part, which the
            // callers read as "not given".
            std::vector<std::string> parts(1);
            bool quoted = false;
            for (char c : in_name)
            {
                if ('`' == c)
                {
                    // The quote only switches the state and is not copied, so parts come out bare.
                    // A dot inside quotes belongs to the name: "`a.b`.c" gives "a.b" and "c", not
                    // three parts.
                    quoted = !quoted;
                }
                else if (('.' == c) && !quoted)
                {
                    parts.emplace_back();
                }
                else
                {
                    parts.back() += c;
                }
            }
            return parts;
        }

        // Finds a table by exact, case-sensitive names, not patterns. An empty catalog or schema
        // accepts any, and the first match in model order wins; the table name is always compared.
        // The pointer goes into the model's own vector, so it is good only until that vector
        // changes, as Define does. Null when nothing matches.
        const ServiceCatalogTable* CatalogFindTable(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                                    const std::string& in_schema, const std::string& in_table)
        {
            for (const ServiceCatalogTable& table : in_model.m_tables)
            {
                if ((in_catalog.empty() || (table.m_catalog == in_catalog)) &&
                    (in_schema.empty() || (table.m_schema == in_schema)) && (table.m_name == in_table))
                {
                    return &table;
                }
            }
            return nullptr;
        }

        /// The compiled expression of a LIKE pattern, kept: a catalog call tests the same few
        /// patterns against every table and column, and compiling one costs far more than a
        /// match. An expression that does not compile throws as it did and is not kept.
        std::shared_ptr<const std::regex> CatalogRegex(const std::string& in_expression, std::regex::flag_type in_flags)
        {
            // Enough for the patterns of a test; past it the cache starts over, so that a long run
            // of distinct patterns cannot grow it without bound.
            constexpr std::size_t CATALOG_REGEX_CACHE_SIZE = 1024;
            // Never destroyed: a server a program leaves running at its exit may still be
            // answering a call.
            static std::mutex* const s_mutex = new std::mutex;
            // The flags are part of the key because the same expression text can be asked for with
            // and without icase: CatalogShowLike ignores case, Like does not. With the text alone
            // as key, one would receive the other's expression.
            static auto* const s_cache =
                new std::map<std::pair<std::string, std::regex::flag_type>, std::shared_ptr<const std::regex>>;
            auto key = std::make_pair(in_expression, in_flags);
            {
                // The lock covers the lookup only and is released before compiling, so a slow
                // compilation does not hold up other threads that need a cached expression.
                std::lock_guard<std::mutex> lock(*s_mutex);
                const auto found = s_cache->find(key);
                if (found != s_cache->end())
                {
                    return found->second;
                }
            }
            // Compiled before the second lock and before the insertion, so an exception from the
            // constructor leaves both the mutex and the cache as they were.
            auto compiled = std::make_shared<const std::regex>(in_expression, in_flags);
            std::lock_guard<std::mutex> lock(*s_mutex);
            if (s_cache->size() >= CATALOG_REGEX_CACHE_SIZE)
            {
                // Clearing drops only the cache's references. A caller still matching with an
                // expression holds its own shared_ptr, which keeps that expression alive.
                s_cache->clear();
            }
            // Two threads can miss on the same key and both compile it. The later emplace then
            // finds the key present and changes nothing, and that thread returns its own equal
            // copy.
            s_cache->emplace(std::move(key), compiled);
            return compiled;
        }

        // The text of a capture group, or an empty string when the expression has no such group or
        // the group took no part in the match. Optional clauses thus read as empty, which the
        // filters in this code take as "no restriction". The && binds tighter than the ?:, so both
        // tests guard the access.
        std::string CatalogMatch(const std::smatch& in_match, std::size_t in_index)
        {
            return (in_match.size() > in_index) && in_match[in_index].matched ? in_match[in_index].str() : std::string();
        }

        /// A LIKE pattern of SHOW statements ('*' any run, '|' alternatives) as a regular expression.
        bool CatalogShowLike(const std::string& in_pattern, const std::string& in_text)
        {
            if (in_pattern.empty())
            {
                // A SHOW statement without a LIKE clause arrives here as an empty pattern and
                // lists everything.
                return true;
            }
            std::string expression;
            for (char c : in_pattern)
            {
                expression += ('*' == c) ? std::string(".*") : ('|' == c) ? std::string("|") : std::string(1, c);
            }
            // regex_match needs the whole text to fit one alternative, and icase ignores case. The
            // pattern "or*|tmp" becomes "or.*|tmp": it accepts "Orders" and "TMP" but not "tmp1".
            return std::regex_match(in_text, *CatalogRegex(expression, std::regex::ECMAScript | std::regex::icase));
        }
    }

    // Looks a type name up in the names Thrift generated for the enumeration, with or without the
    // "_TYPE" ending: "DECIMAL" and "DECIMAL_TYPE" both give DECIMAL_TYPE. The comparison is
    // case-sensitive, so Define converts to upper case first. None for an unknown name.
    std::optional<thrift_cli::TTypeId::type> ServiceCatalogStatements::TypeId(const std::string& in_name)
    {
        const std::string full = in_name + "_TYPE";
        for (const auto& [value, typeName] : thrift_cli::_TTypeId_VALUES_TO_NAMES)
        {
            if ((full == typeName) || (in_name == typeName))
            {
                return static_cast<TTypeId::type>(value);
            }
        }
        return std::nullopt;
    }

    // Applies a CREATE TABLE or DROP TABLE statement to the model, so that later catalog calls see
    // the change. A statement that fits neither expression leaves the model untouched and reports
    // nothing. The steps are: recognise, complete the name to three parts, remove an existing
    // table of that name, then, for CREATE only, read the columns and add the new table.
    void ServiceCatalogStatements::Define(ServiceCatalogModel& io_model, const std::string& in_statement)
    {
        // One to three parts joined by dots, each back-quoted or a plain word. It has only
        // non-capturing groups, so in the expressions built around it group 1 is the whole name
        // and group 2, in the CREATE form, the column list.
        static const std::string name = R"((?:`[^`]*`|\w+)(?:\s*\.\s*(?:`[^`]*`|\w+)){0,2})";
        // The column list is matched lazily but must be followed by the end of the statement or a
        // ROW FORMAT clause. The match therefore runs past the inner parenthesis of
        // "DECIMAL(10,2)" and stops at the one that closes the list.
        static const std::regex create(R"(^\s*create\s+(?:temporary\s+)?table\s+(?:if\s+not\s+exists\s+)?()" + name +
                                           R"()\s*\(([\s\S]*?)\)(?:\s+row\s+format[\s\S]*)?\s*$)",
                                       std::regex::icase);
        static const std::regex drop(R"(^\s*drop\s+table\s+(?:if\s+exists\s+)?()" + name + R"()\s*$)", std::regex::icase);
        std::smatch match;
        const bool isCreate = std::regex_match(in_statement, match, create);
        // The DROP expression is tried only when CREATE failed, so match holds the groups of
        // whichever one fitted. After a DROP there is no group 2, which is why the code returns
        // before it reads the column list.
        if (!isCreate && !std::regex_match(in_statement, match, drop))
        {
            return;
        }
        // The expression allows whitespace around the dots of a name; it is dropped here so that
        // it does not end up in the parts.
        std::string qualified;
        for (char c : match[1].str())
        {
            if (!std::isspace(static_cast<unsigned char>(c)))
            {
                qualified += c;
            }
        }
        std::vector<std::string> parts = CatalogNameParts(qualified);
        // Missing leading parts are filled in from the right. "t" has one part, so "default" goes
        // in front; now there are two, so "spark_catalog" follows: spark_catalog, default, t.
        // "s.t" only receives the catalog. The name expression allows no more than three parts, so
        // exactly three remain.
        while (parts.size() < 3)
        {
            parts.insert(parts.begin(), parts.size() == 2 ? std::string("spark_catalog") : std::string("default"));
        }
        // Compares two names without regard to case, lengths included. The casts to unsigned char
        // are needed because tolower is undefined for negative values other than EOF, which a
        // plain char can hold.
        const auto same = [](const std::string& a, const std::string& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
            });
        };
        auto& tables = io_model.m_tables;
        // Runs for CREATE as well as DROP: a CREATE of an existing name replaces the old
        // definition instead of adding a second entry. Dropping an unknown table changes nothing.
        // Tables move within the vector here, so earlier pointers or references to them no longer
        // hold.
        tables.erase(std::remove_if(tables.begin(), tables.end(),
                                    [&](const ServiceCatalogTable& t) {
                                        return same(t.m_catalog, parts[0]) && same(t.m_schema, parts[1]) &&
                                               same(t.m_name, parts[2]);
                                    }),
                     tables.end());
        if (!isCreate)
        {
            return;
        }
        ServiceCatalogTable table;
        table.m_catalog = parts[0];
        table.m_schema = parts[1];
        table.m_name = parts[2];
        // Columns are split at the commas outside parentheses ("DECIMAL(10,2)").
        const std::string list = match[2].str();
        std::vector<std::string> items(1);
        int depth = 0;
        for (char c : list)
        {
            // Counts open parentheses, so that only a comma at depth 0 starts a new column. "a
            // INT, b DECIMAL(10,2)" gives "a INT" and " b DECIMAL(10,2)"; the comma between 10 and
            // 2 is met at depth 1 and is copied.
            depth += ('(' == c) ? 1 : (')' == c) ? -1 : 0;
            if ((',' == c) && (0 == depth))
            {
                items.emplace_back();
            }
            else
            {
                items.back() += c;
            }
        }
        // Group 1 is the column name, group 2 the type word, group 3 an optional size in
        // parentheses. Whatever follows, such as a constraint or a comment, is accepted and
        // ignored.
        static const std::regex column(R"(^\s*(`[^`]*`|\w+)\s+(\w+)(\s*\([^)]*\))?[\s\S]*$)");
        for (const std::string& item : items)
        {
            std::smatch parts2;
            if (!std::regex_match(item, parts2, column))
            {
                // An item that does not read as a name and a type is left out without an error. An
                // empty column list yields one empty item, which ends here, so the table is
                // created without columns.
                continue;
            }
            std::string columnName = parts2[1].str();
            if (!columnName.empty() && ('`' == columnName.front()))
            {
                // The column expression admits an opening back quote only together with its
                // closing one, so there are at least two characters to cut off.
                columnName = columnName.substr(1, columnName.size() - 2);
            }
            std::string base = parts2[2].str();
            std::transform(base.begin(), base.end(), base.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // The size is stored without whitespace because Columns recognises a decimal only in
            // the form "DECIMAL(p,s)". From "b decimal(10, 2)" come the base "DECIMAL" and the
            // size "(10,2)", stored as the type name "DECIMAL(10,2)"; Columns later reads 10 and 2
            // from it.
            std::string size;
            for (char c : parts2[3].str())
            {
                if (!std::isspace(static_cast<unsigned char>(c)))
                {
                    size += c;
                }
            }
            ServiceCatalogColumn definition;
            definition.m_name = columnName;
            definition.m_typeName = base + size;
            // "INTEGER" is mapped by hand because the enumeration calls that type INT_TYPE. A type
            // word that TypeId does not know becomes a string column, while m_typeName keeps the
            // word from the statement.
            definition.m_type = ("INTEGER" == base) ? TTypeId::INT_TYPE : TypeId(base).value_or(TTypeId::STRING_TYPE);
            table.m_columns.push_back(definition);
        }
        // Indexing creates the catalog's schema list when the catalog is new, and the schema is
        // added only if absent, so that schema listings show it once. A later DROP of the table
        // leaves the schema in place.
        std::vector<std::string>& schemas = io_model.m_schemas[table.m_catalog];
        if (std::find(schemas.begin(), schemas.end(), table.m_schema) == schemas.end())
        {
            schemas.push_back(table.m_schema);
        }
        tables.push_back(std::move(table));
    }

    namespace
    {
        /// A LIKE pattern read directly: each element a byte, any one byte ('_') or any run
        /// ('%', consecutive runs read as one), at most 63 of them so that a set of elements
        /// matched so far fits one word.
        struct CatalogLikePattern
        {
            // With n elements the matcher needs n + 1 states, from "nothing matched" to "all
            // matched". 63 elements need 64 states, exactly the bits of a std::uint64_t; one more
            // would shift beyond the word.
            static constexpr std::size_t MAX_ELEMENTS = 63;
            // An entry has a meaning only where m_byteMask has the same bit set. Wildcards leave
            // theirs at zero, which is why the matcher picks its elements from the mask and not
            // from this array.
            std::array<char, MAX_ELEMENTS> m_bytes{};
            /// Bit e: element e is a byte, any one byte, a run.
            std::uint64_t m_byteMask = 0;
            std::uint64_t m_oneMask = 0;
            std::uint64_t m_runMask = 0;
            // The number of elements read so far and thus the index of the next one. Every element
            // below it has its bit in exactly one of the three masks. As a bit number it also
            // names the final state, in which the whole pattern is matched.
            std::size_t m_count = 0;
        };

        /// The pattern read directly when that gives it the meaning the regular expression road
        /// does; none when only that road knows it: a backslash before a letter, a digit or
        /// nothing (a class, an assertion, a control or a syntax error there), NUL, or more
        /// elements than a word holds.
        std::optional<CatalogLikePattern> CatalogLikeRead(const std::string& in_pattern)
        {
            CatalogLikePattern pattern;
            for (std::size_t i = 0; i < in_pattern.size(); ++i)
            {
                char c = in_pattern[i];
                // A '%' right after a run adds nothing and is skipped. The check stands before the
                // limit, so a further '%' after a run in the last place does not make the pattern
                // too long. Testing m_count first avoids a shift by a negative amount for the
                // first element.
                if (('%' == c) && (pattern.m_count > 0) && (0 != (pattern.m_runMask & (std::uint64_t{1} << (pattern.m_count - 1)))))
                {
                    continue;
                }
                if (pattern.m_count == CatalogLikePattern::MAX_ELEMENTS)
                {
                    return std::nullopt;
                }
                const std::uint64_t bit = std::uint64_t{1} << pattern.m_count;
                if (('%' == c) || ('_' == c))
                {
                    (('%' == c) ? pattern.m_runMask : pattern.m_oneMask) |= bit;
                    ++pattern.m_count;
                    continue;
                }
                if ('\\' == c)
                {
                    // The '\0' only stands in for a missing character and keeps the read within
                    // the string; the end itself is tested separately on the next line.
                    const char escaped = (i + 1 < in_pattern.size()) ? in_pattern[i + 1] : '\0';
                    if ((i + 1 == in_pattern.size()) || (('0' <= escaped) && (escaped <= '9')) ||
                        (('a' <= escaped) && (escaped <= 'z')) || (('A' <= escaped) && (escaped <= 'Z')))
                    {
                        return std::nullopt;
                    }
                    // Takes the escaped character and moves past it. The wildcard test is already
                    // behind, so "\%" and "\_" become plain bytes that match only themselves. An
                    // escaped NUL still reaches the check below and is refused like a bare one.
                    c = in_pattern[++i];
                }
                if ('\0' == c)
                {
                    return std::nullopt;
                }
                pattern.m_bytes[pattern.m_count++] = c;
                pattern.m_byteMask |= bit;
            }
            return pattern;
        }

        /// Whether the whole text matches, as the expression's "." does: any byte but a line
        /// feed or a carriage return. Bit e of the states: the first e elements are matched;
        /// all of them are followed at once, so that a text costs its length times the
        /// pattern's at most, whatever the runs.
        bool CatalogLikeMatches(const CatalogLikePattern& in_pattern, const std::string& in_text)
        {
            // A run may match nothing: a state before it stands after it as well.
            const auto close = [&](std::uint64_t in_states) { return in_states | ((in_states & in_pattern.m_runMask) << 1); };
            // Begins with no element matched. Example: "a%b" has bytes at elements 0 and 2 and a
            // run at 1. Against "axb" the states go from {0} to {1,2} after 'a', stay {1,2} after
            // 'x' because the run takes it, and become {1,2,3} after 'b'. State 3 is the full
            // pattern, so the text matches.
            std::uint64_t states = close(1);
            for (const char c : in_text)
            {
                const bool isAny = ('\n' != c) && ('\r' != c);
                // Marks the elements that can take this character. Single-character wildcards are
                // set whether or not they have been reached, since the step below masks them with
                // the states. Literal bytes are compared one by one, and only those that a current
                // state stands before.
                std::uint64_t steps = isAny ? in_pattern.m_oneMask : 0;
                // Clearing the lowest set bit on each turn visits just the set bits, and
                // countr_zero gives the element's index.
                for (std::uint64_t bytes = in_pattern.m_byteMask & states; 0 != bytes; bytes &= bytes - 1)
                {
                    const int element = std::countr_zero(bytes);
                    if (in_pattern.m_bytes[element] == c)
                    {
                        steps |= std::uint64_t{1} << element;
                    }
                }
                // A state before an element that takes the character moves one on; a state before
                // a run also stays, since the run may take more. A line feed or carriage return
                // stops runs and '_', but a literal byte of the pattern can still match it.
                states = ((states & steps) << 1) | (isAny ? (states & in_pattern.m_runMask) : 0);
                if (0 == states)
                {
                    // With no state left, no later character can bring one back, so the rest of
                    // the text need not be read.
                    return false;
                }
                states = close(states);
            }
            // The whole text is used up, so only the state with every element matched counts. For
            // an empty text the loop never ran: "%" matches because the first closing step already
            // passed the run, while "_" does not.
            return 0 != (states & (std::uint64_t{1} << in_pattern.m_count));
        }
    }

    // Matches case-sensitively against the whole text, with '%', '_' and backslash escapes. An
    // empty pattern means "no filter" and accepts everything, not just an empty text. The choice
    // between the direct matcher and the regular expression lies with CatalogLikeRead, and both
    // must agree on what a pattern means: a change to one needs the same change in the other.
    bool ServiceCatalogStatements::Like(const std::string& in_pattern, const std::string& in_text)
    {
        if (in_pattern.empty())
        {
            return true;
        }
        // A catalog call tests its patterns against every table and column of the model: read
        // directly, a match costs no expression to build, look up and run.
        if (const std::optional<CatalogLikePattern> pattern = CatalogLikeRead(in_pattern))
        {
            return CatalogLikeMatches(*pattern, in_text);
        }
        // Reached only for patterns CatalogLikeRead gave back. An escape pair is copied as it is,
        // so "\d" acts as the class of digits here; '%' and '_' become ".*" and "."; other
        // characters special to expressions get a backslash so that they match themselves.
        std::string expression;
        for (std::size_t i = 0; i < in_pattern.size(); ++i)
        {
            const char c = in_pattern[i];
            if (('\\' == c) && (i + 1 < in_pattern.size()))
            {
                expression += std::string("\\") + in_pattern[++i];
            }
            else if ('%' == c)
            {
                expression += ".*";
            }
            else if ('_' == c)
            {
                expression += '.';
            }
            else if (std::string("^$.|?*+()[]{}").find(c) != std::string::npos)
            {
                expression += std::string("\\") + c;
            }
            else
            {
                expression += c;
            }
        }
        return std::regex_match(in_text, *CatalogRegex(expression, std::regex::ECMAScript));
    }

    // Answers the procedure listing or, with in_parameters, the parameter listing. in_match must
    // come from the matching expression in Answer: group 1 is the catalog, 2 the schema pattern, 3
    // the procedure pattern and, for parameters, 4 the parameter pattern. Its groups refer to the
    // statement's text, which must outlive the call.
    ServiceScenario ServiceCatalogStatements::InformationSchema(const ServiceCatalogModel& in_model, const std::smatch& in_match,
                                                                bool in_parameters)
    {
        ServiceScenario result;
        if (!in_model.m_hasInformationSchema)
        {
            result.m_error = true;
            result.m_sqlState = "42P01";
            result.m_message =
                "org.apache.spark.sql.AnalysisException: [TABLE_OR_VIEW_NOT_FOUND] The table or view information_schema cannot "
                "be found.";
            return result;
        }
        const std::string catalog = CatalogNameParts(in_match[1].str()).front();
        // A literal inside quotes doubles its quotes; a backslash in it escapes the next
        // character, so "\\" stands for one backslash (which then escapes in the LIKE).
        const auto literal = [&](std::size_t in_index) {
            // Undoes the quoting in two passes: doubled quotes first, then backslashes. The SQL
            // text "a\\_b" loses one backslash and becomes "a\_b", in which Like takes the
            // underscore literally. Without the second pass, Like would read "\\" as one literal
            // backslash and '_' as a wildcard. A group that is absent gives an empty pattern,
            // hence no filter.
            const std::string quoted = std::regex_replace(CatalogMatch(in_match, in_index), std::regex("''"), "'");
            std::string text;
            for (std::size_t i = 0; i < quoted.size(); ++i)
            {
                if (('\\' == quoted[i]) && (i + 1 < quoted.size()))
                {
                    ++i;
                }
                text += quoted[i];
            }
            return text;
        };
        if (!in_parameters)
        {
            result = CatalogResult({{"routine_catalog", TTypeId::STRING_TYPE},
                                    {"routine_schema", TTypeId::STRING_TYPE},
                                    {"routine_name", TTypeId::STRING_TYPE},
                                    {"comment", TTypeId::STRING_TYPE}});
        }
        else
        {
            result = CatalogResult({{"specific_catalog", TTypeId::STRING_TYPE},
                                    {"specific_schema", TTypeId::STRING_TYPE},
                                    {"specific_name", TTypeId::STRING_TYPE},
                                    {"parameter_name", TTypeId::STRING_TYPE},
                                    {"parameter_mode", TTypeId::STRING_TYPE},
                                    {"is_result", TTypeId::STRING_TYPE},
                                    {"data_type", TTypeId::STRING_TYPE},
                                    {"full_data_type", TTypeId::STRING_TYPE},
                                    {"numeric_precision", TTypeId::INT_TYPE},
                                    {"numeric_precision_radix", TTypeId::INT_TYPE},
                                    {"numeric_scale", TTypeId::INT_TYPE},
                                    {"character_maximum_length", TTypeId::BIGINT_TYPE},
                                    {"character_octet_length", TTypeId::BIGINT_TYPE},
                                    {"ordinal_position", TTypeId::INT_TYPE},
                                    {"parameter_default", TTypeId::STRING_TYPE},
                                    {"comment", TTypeId::STRING_TYPE}});
        }
        for (const ServiceCatalogProcedure& procedure : in_model.m_procedures)
        {
            // The system catalog's information_schema lists the procedures of every catalog.
            if (((procedure.m_catalog != catalog) && (catalog != "system")) || !Like(literal(2), procedure.m_schema) ||
                !Like(literal(3), procedure.m_name))
            {
                continue;
            }
            if (!in_parameters)
            {
                result.m_rows.push_back({procedure.m_catalog, procedure.m_schema, procedure.m_name, procedure.m_comment});
                continue;
            }
            // Counts every parameter of the procedure, including those the pattern filters out, so
            // ordinal_position is the place in the procedure. For p1, q, p2 and the pattern "p%"
            // the rows carry 1 and 3. A procedure without parameters adds no row.
            int ordinal = 0;
            for (const ServiceCatalogProcedure::Parameter& parameter : procedure.m_parameters)
            {
                if (Like(literal(4), parameter.m_name))
                {
                    // Turns an optional number into a cell: its decimal text, or a null cell when
                    // there is no value. The return type is spelled out because the two returns
                    // have different types.
                    const auto number = [](const auto& in_value) -> ServiceCell {
                        if (!in_value)
                        {
                            return std::nullopt;
                        }
                        return std::to_string(*in_value);
                    };
                    result.m_rows.push_back({procedure.m_catalog, procedure.m_schema, procedure.m_name, parameter.m_name,
                                             parameter.m_mode, parameter.m_isResult, parameter.m_dataType,
                                             parameter.m_fullDataType, number(parameter.m_numericPrecision),
                                             number(parameter.m_numericPrecisionRadix), number(parameter.m_numericScale),
                                             number(parameter.m_characterMaximumLength),
                                             number(parameter.m_characterOctetLength), std::to_string(ordinal + 1),
                                             parameter.m_default, parameter.m_comment});
                }
                ++ordinal;
            }
        }
        return result;
    }

    ServiceScenario ServiceCatalogStatements::Catalogs(const ServiceCatalogModel& in_model)
    {
        ServiceScenario result = CatalogResult({{"TABLE_CAT", TTypeId::STRING_TYPE}});
        for (const std::string& catalog : in_model.m_catalogs)
        {
            result.m_rows.push_back({catalog});
        }
        return result;
    }

    ServiceScenario ServiceCatalogStatements::Schemas(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                                      const std::string& in_schemaPattern)
    {
        ServiceScenario result = CatalogResult({{"TABLE_SCHEM", TTypeId::STRING_TYPE}, {"TABLE_CATALOG", TTypeId::STRING_TYPE}});
        for (const auto& [catalog, schemas] : in_model.m_schemas)
        {
            // The catalog is a pattern here, as in Tables and Columns, whereas PrimaryKeys and
            // CrossReference compare it exactly.
            if (!in_catalog.empty() && !Like(in_catalog, catalog))
            {
                continue;
            }
            for (const std::string& schema : schemas)
            {
                if (Like(in_schemaPattern, schema))
                {
                    result.m_rows.push_back({schema, catalog});
                }
            }
        }
        return result;
    }

    ServiceScenario ServiceCatalogStatements::Tables(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                                     const std::string& in_schemaPattern, const std::string& in_tablePattern,
                                                     const std::vector<std::string>& in_types)
    {
        ServiceScenario result = CatalogResult({{"TABLE_CAT", TTypeId::STRING_TYPE},
                                                {"TABLE_SCHEM", TTypeId::STRING_TYPE},
                                                {"TABLE_NAME", TTypeId::STRING_TYPE},
                                                {"TABLE_TYPE", TTypeId::STRING_TYPE},
                                                {"REMARKS", TTypeId::STRING_TYPE}});
        for (const ServiceCatalogTable& table : in_model.m_tables)
        {
            // Compares with the type name as the model holds it; "TEMPORARY VIEW" turns into
            // "VIEW" only when the row is built. An empty list asks for every type.
            const bool typeWanted =
                in_types.empty() || (std::find(in_types.begin(), in_types.end(), table.m_type) != in_types.end());
            // A session's temporary views belong to no schema and are listed for any pattern,
            // as views.
            const bool isLocalTemporary = ("TEMPORARY VIEW" == table.m_type) && table.m_schema.empty();
            // A session's temporary view skips the catalog and schema filters but must still fit
            // the table pattern and the wanted types. A temporary view that does have a schema is
            // filtered like any other table.
            if ((in_catalog.empty() || isLocalTemporary || Like(in_catalog, table.m_catalog)) &&
                (isLocalTemporary || Like(in_schemaPattern, table.m_schema)) && Like(in_tablePattern, table.m_name) &&
                typeWanted)
            {
                result.m_rows.push_back({table.m_catalog, table.m_schema, table.m_name,
                                         std::string(("TEMPORARY VIEW" == table.m_type) ? "VIEW" : table.m_type),
                                         table.m_comment});
            }
        }
        return result;
    }

    ServiceScenario ServiceCatalogStatements::Columns(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                                      const std::string& in_schemaPattern, const std::string& in_tablePattern,
                                                      const std::string& in_columnPattern)
    {
        ServiceScenario result = CatalogResult({{"TABLE_CAT", TTypeId::STRING_TYPE},
                                                {"TABLE_SCHEM", TTypeId::STRING_TYPE},
                                                {"TABLE_NAME", TTypeId::STRING_TYPE},
                                                {"COLUMN_NAME", TTypeId::STRING_TYPE},
                                                {"DATA_TYPE", TTypeId::INT_TYPE},
                                                {"TYPE_NAME", TTypeId::STRING_TYPE},
                                                {"COLUMN_SIZE", TTypeId::INT_TYPE},
                                                {"BUFFER_LENGTH", TTypeId::TINYINT_TYPE},
                                                {"DECIMAL_DIGITS", TTypeId::INT_TYPE},
                                                {"NUM_PREC_RADIX", TTypeId::INT_TYPE},
                                                {"NULLABLE", TTypeId::INT_TYPE},
                                                {"REMARKS", TTypeId::STRING_TYPE},
                                                {"COLUMN_DEF", TTypeId::STRING_TYPE},
                                                {"SQL_DATA_TYPE", TTypeId::INT_TYPE},
                                                {"SQL_DATETIME_SUB", TTypeId::INT_TYPE},
                                                {"CHAR_OCTET_LENGTH", TTypeId::INT_TYPE},
                                                {"ORDINAL_POSITION", TTypeId::INT_TYPE},
                                                {"IS_NULLABLE", TTypeId::STRING_TYPE}});
        for (const ServiceCatalogTable& table : in_model.m_tables)
        {
            if (!(in_catalog.empty() || Like(in_catalog, table.m_catalog)) || !Like(in_schemaPattern, table.m_schema) ||
                !Like(in_tablePattern, table.m_name))
            {
                continue;
            }
            // Advanced before the column pattern is tested, so ORDINAL_POSITION stays the place in
            // the table, starting at 1, even when earlier columns are filtered out.
            int position = 0;
            for (const ServiceCatalogColumn& column : table.m_columns)
            {
                ++position;
                if (!Like(in_columnPattern, column.m_name))
                {
                    continue;
                }
                std::string typeName = column.m_typeName;
                // Both cells stay null unless the type name is a decimal with precision and scale.
                // "DECIMAL(10,2)" is reported as type name "DECIMAL", size 10 and digits 2; other
                // type names pass unchanged.
                ServiceCell size;
                ServiceCell digits;
                std::smatch decimal;
                static const std::regex* const s_decimalType = new std::regex(R"(DECIMAL\((\d+),(\d+)\))", std::regex::icase);
                if (std::regex_match(column.m_typeName, decimal, *s_decimalType))
                {
                    typeName = "DECIMAL";
                    size = decimal[1].str();
                    digits = decimal[2].str();
                }
                // The 18 cells follow the column list above, and the null ones hold the places of
                // BUFFER_LENGTH, NUM_PREC_RADIX and the four columns from COLUMN_DEF to
                // CHAR_OCTET_LENGTH. Leaving one out would shift all cells after it.
                result.m_rows.push_back({table.m_catalog, table.m_schema, table.m_name, column.m_name,
                                         std::to_string(CatalogJdbcType(column.m_type)), typeName, size, std::nullopt, digits,
                                         std::nullopt, std::string(column.m_nullable ? "1" : "0"),
                                         column.m_comment, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                         std::to_string(position), std::string(column.m_nullable ? "YES" : "NO")});
            }
        }
        return result;
    }

    ServiceScenario ServiceCatalogStatements::PrimaryKeys(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                                          const std::string& in_schema, const std::string& in_table)
    {
        ServiceScenario result = CatalogResult({{"TABLE_CAT", TTypeId::STRING_TYPE},
                                                {"TABLE_SCHEM", TTypeId::STRING_TYPE},
                                                {"TABLE_NAME", TTypeId::STRING_TYPE},
                                                {"COLUMN_NAME", TTypeId::STRING_TYPE},
                                                {"KEQ_SEQ", TTypeId::INT_TYPE},
                                                {"PK_NAME", TTypeId::STRING_TYPE}});
        // An unknown table is no error: the result keeps its columns and has no rows. The names
        // are exact, and with an empty catalog or schema the first table of that name answers.
        if (const ServiceCatalogTable* table = CatalogFindTable(in_model, in_catalog, in_schema, in_table))
        {
            int sequence = 0;
            for (const std::string& column : table->m_primaryKey)
            {
                // Key columns are numbered from 1 in the order of m_primaryKey. The key's name is
                // made up from the table's, in the same form CrossReference uses for PK_NAME, so
                // the two results can be joined on it.
                result.m_rows.push_back({table->m_catalog, table->m_schema, table->m_name, column, std::to_string(++sequence),
                                         "pk_" + table->m_name});
            }
        }
        return result;
    }

    ServiceScenario ServiceCatalogStatements::CrossReference(const ServiceCatalogModel& in_model,
                                                             const std::string& in_parentCatalog,
                                                             const std::string& in_parentSchema,
                                                             const std::string& in_parentTable,
                                                             const std::string& in_foreignCatalog,
                                                             const std::string& in_foreignSchema,
                                                             const std::string& in_foreignTable)
    {
        ServiceScenario result = CatalogResult({{"PKTABLE_CAT", TTypeId::STRING_TYPE},
                                                {"PKTABLE_SCHEM", TTypeId::STRING_TYPE},
                                                {"PKTABLE_NAME", TTypeId::STRING_TYPE},
                                                {"PKCOLUMN_NAME", TTypeId::STRING_TYPE},
                                                {"FKTABLE_CAT", TTypeId::STRING_TYPE},
                                                {"FKTABLE_SCHEM", TTypeId::STRING_TYPE},
                                                {"FKTABLE_NAME", TTypeId::STRING_TYPE},
                                                {"FKCOLUMN_NAME", TTypeId::STRING_TYPE},
                                                {"KEQ_SEQ", TTypeId::INT_TYPE},
                                                {"UPDATE_RULE", TTypeId::SMALLINT_TYPE},
                                                {"DELETE_RULE", TTypeId::SMALLINT_TYPE},
                                                {"FK_NAME", TTypeId::STRING_TYPE},
                                                {"PK_NAME", TTypeId::STRING_TYPE},
                                                {"DEFERRABILITY", TTypeId::SMALLINT_TYPE}});
        for (const ServiceCatalogTable& table : in_model.m_tables)
        {
            // Each empty argument accepts anything, on both sides. Naming only the foreign table
            // lists the keys it holds; naming only the parent table lists the keys of all tables
            // that point to it.
            if ((!in_foreignTable.empty() && (table.m_name != in_foreignTable)) ||
                (!in_foreignSchema.empty() && (table.m_schema != in_foreignSchema)) ||
                (!in_foreignCatalog.empty() && (table.m_catalog != in_foreignCatalog)))
            {
                continue;
            }
            // Starts anew for each table and advances only for keys that are listed, so filtered
            // keys leave no gap. This differs from ORDINAL_POSITION in Columns, which counts
            // skipped entries too.
            int sequence = 0;
            for (const ServiceCatalogTable::ForeignKey& key : table.m_foreignKeys)
            {
                if ((!in_parentTable.empty() && (key.m_parentTable != in_parentTable)) ||
                    (!in_parentSchema.empty() && (key.m_parentSchema != in_parentSchema)) ||
                    (!in_parentCatalog.empty() && (key.m_parentCatalog != in_parentCatalog)))
                {
                    continue;
                }
                result.m_rows.push_back({key.m_parentCatalog, key.m_parentSchema, key.m_parentTable, key.m_parentColumn,
                                         table.m_catalog, table.m_schema, table.m_name, key.m_column,
                                         std::to_string(++sequence), std::nullopt, std::nullopt,
                                         "fk_" + table.m_name + "_" + key.m_column, "pk_" + key.m_parentTable,
                                         std::nullopt});
            }
        }
        return result;
    }

    // Tries the known statement forms one after another and answers with the first that fits the
    // whole text. None means that no form fitted, which differs from a result without rows and
    // from a result carrying an error. The expressions are static, so they are compiled once, on
    // the first call.
    std::optional<ServiceScenario> ServiceCatalogStatements::Answer(const ServiceCatalogModel& in_model,
                                                                    const std::string& in_statement)
    {
        const auto flags = std::regex::ECMAScript | std::regex::icase;
        static const std::regex showSchemas(R"(\s*SHOW\s+(?:SCHEMAS|DATABASES)(?:\s+IN\s+(\S+))?(?:\s+LIKE\s+'([^']*)')?\s*;?\s*)", flags);
        static const std::regex showTables(R"(\s*SHOW\s+(TABLES|VIEWS)\s+IN\s+(\S+)(?:\s+LIKE\s+'([^']*)')?\s*;?\s*)", flags);
        static const std::regex describe(R"(\s*DESC(?:RIBE)?\s+(?:TABLE\s+)?(?:EXTENDED\s+)?(\S+)\s*;?\s*)", flags);
        static const std::regex showFunctions(R"(\s*SHOW\s+(?:USER\s+|SYSTEM\s+|ALL\s+)?FUNCTIONS(?:\s+LIKE\s+'([^']*)')?\s*;?\s*)", flags);
        static const std::regex set(R"(\s*SET\s*;?\s*)", flags);
        static const std::regex setVerbose(R"(\s*SET\s+-v\s*;?\s*)", flags);
        static const std::regex setKey(R"(\s*SET\s+([A-Za-z_][\w.]*)\s*;?\s*)", flags);
        static const std::regex version(R"(\s*SELECT\s+VERSION\s*\(\s*\)\s*;?\s*)", flags);
        // The literals' inner groups are non-capturing, so the numbers are fixed: 2 and 3 here, 2
        // to 4 in the parameters query, just as InformationSchema reads them. An AND clause that
        // is absent leaves its group unmatched without moving the others. The single spaces in the
        // text are matched literally.
        static const std::regex routines(
            R"(\s*SELECT routine_catalog, routine_schema, routine_name, comment FROM (\S+)\.information_schema\.routines WHERE routine_type = 'PROCEDURE' (?:AND routine_schema LIKE '((?:[^']|'')*)' )?(?:AND routine_name LIKE '((?:[^']|'')*)' )?ORDER BY .*)",
            flags);
        static const std::regex parameters(
            R"(\s*SELECT p\.specific_catalog, .* FROM (\S+)\.information_schema\.parameters p JOIN .* WHERE r\.routine_type = 'PROCEDURE' (?:AND p\.specific_schema LIKE '((?:[^']|'')*)' )?(?:AND p\.specific_name LIKE '((?:[^']|'')*)' )?(?:AND p\.parameter_name LIKE '((?:[^']|'')*)' )?ORDER BY .*)",
            flags);
        static const std::regex use(R"(\s*USE\s+(\S+)\s*;?\s*)", flags);
        std::smatch match;
        if (std::regex_match(in_statement, match, showSchemas))
        {
            // Without an IN clause the group is empty, its only part is an empty string, and the
            // schemas of all catalogs are listed.
            const std::string catalog = CatalogNameParts(CatalogMatch(match, 1)).front();
            ServiceScenario result = CatalogResult({{"databaseName", TTypeId::STRING_TYPE}});
            for (const auto& [name, schemas] : in_model.m_schemas)
            {
                for (const std::string& schema : schemas)
                {
                    if ((catalog.empty() || (catalog == name)) && CatalogShowLike(CatalogMatch(match, 2), schema))
                    {
                        result.m_rows.push_back({schema});
                    }
                }
            }
            return result;
        }
        if (std::regex_match(in_statement, match, showTables))
        {
            // Group 1 is either TABLES or VIEWS and is never empty, so its first letter decides;
            // toupper is needed because the match ignores case.
            const bool viewsOnly = ('V' == std::toupper(static_cast<unsigned char>(CatalogMatch(match, 1)[0])));
            const std::vector<std::string> parts = CatalogNameParts(CatalogMatch(match, 2));
            const std::string schema = parts.back();
            // The name is read from its end: the last part is the schema, the one before it the
            // catalog. "main.sales" gives catalog "main" and schema "sales"; "sales" alone leaves
            // the catalog empty, which accepts any.
            const std::string catalog = (parts.size() > 1) ? parts[parts.size() - 2] : std::string();
            ServiceScenario result = CatalogResult({{"namespace", TTypeId::STRING_TYPE},
                                                    {"tableName", TTypeId::STRING_TYPE},
                                                    {"isTemporary", TTypeId::BOOLEAN_TYPE}});
            for (const ServiceCatalogTable& table : in_model.m_tables)
            {
                const bool temporary = ("TEMPORARY VIEW" == table.m_type);
                const bool global = temporary && ("global_temp" == table.m_schema);
                // Temporary views count as views. SHOW TABLES lists views along with tables; SHOW
                // VIEWS drops whatever is not a view.
                const bool view = temporary || ("VIEW" == table.m_type);
                if ((viewsOnly && !view) || !CatalogShowLike(CatalogMatch(match, 3), table.m_name))
                {
                    continue;
                }
                // Temporary views belong to no schema and show in every listing.
                // A global temporary view shows only in its own schema, under that schema.
                if ((temporary && !global) ||
                    ((table.m_schema == schema) && (global || catalog.empty() || (table.m_catalog == catalog))))
                {
                    result.m_rows.push_back({(temporary && !global) ? std::string() : table.m_schema, table.m_name,
                                             std::string(temporary ? "true" : "false")});
                }
            }
            return result;
        }
        if (std::regex_match(in_statement, match, describe))
        {
            const std::vector<std::string> parts = CatalogNameParts(CatalogMatch(match, 1));
            // Again read from the end, here with up to three parts. Parts not given stay empty,
            // and CatalogFindTable accepts any catalog or schema for them.
            const std::string table = parts.back();
            const std::string schema = (parts.size() > 1) ? parts[parts.size() - 2] : std::string();
            const std::string catalog = (parts.size() > 2) ? parts[parts.size() - 3] : std::string();
            const ServiceCatalogTable* found = CatalogFindTable(in_model, catalog, schema, table);
            ServiceScenario result = CatalogResult({{"col_name", TTypeId::STRING_TYPE},
                                                    {"data_type", TTypeId::STRING_TYPE},
                                                    {"comment", TTypeId::STRING_TYPE}});
            if (nullptr == found)
            {
                // Unlike PrimaryKeys, a missing table is an error here. The message repeats the
                // name as written in the statement, quotes included, and not the separated parts.
                result.m_error = true;
                result.m_sqlState = "42P01";
                result.m_message = "[TABLE_OR_VIEW_NOT_FOUND] The table or view " + CatalogMatch(match, 1) + " cannot be found.";
                return result;
            }
            // An empty comment becomes a null cell. The heading rows below use empty strings
            // instead, so the two can be told apart in the result.
            const auto addColumns = [&result](const std::vector<ServiceCatalogColumn>& in_columns) {
                for (const ServiceCatalogColumn& column : in_columns)
                {
                    result.m_rows.push_back({column.m_name, column.m_typeName,
                                             column.m_comment.empty() ? ServiceCell() : ServiceCell(column.m_comment)});
                }
            };
            addColumns(found->m_columns);
            // Partition columns appear twice: after the ordinary columns and again under the
            // partition heading. With column a and partition column p the first cells are a, p, "#
            // Partition Information", "# col_name", p. Code that reads the column list has to stop
            // at the first heading.
            addColumns(found->m_partitionColumns);
            if (!found->m_partitionColumns.empty())
            {
                result.m_rows.push_back({std::string("# Partition Information"), std::string(), std::string()});
                result.m_rows.push_back({std::string("# col_name"), std::string("data_type"), std::string("comment")});
                addColumns(found->m_partitionColumns);
            }
            return result;
        }
        if (std::regex_match(in_statement, match, showFunctions))
        {
            ServiceScenario result = CatalogResult({{"function", TTypeId::STRING_TYPE}});
            for (const std::string& function : in_model.m_functions)
            {
                if (CatalogShowLike(CatalogMatch(match, 1), function))
                {
                    result.m_rows.push_back({function});
                }
            }
            return result;
        }
        if (std::regex_match(in_statement, set) || std::regex_match(in_statement, setVerbose))
        {
            // Neither expression has groups, so match is not used; the second test only tells
            // which form it was. The verbose form adds a third column, and each row then needs its
            // own, empty, third cell to keep the widths equal.
            const bool verbose = std::regex_match(in_statement, setVerbose);
            ServiceScenario result = CatalogResult({{"key", TTypeId::STRING_TYPE}, {"value", TTypeId::STRING_TYPE}});
            if (verbose)
            {
                result.m_columns.push_back({"meaning", TTypeId::STRING_TYPE});
            }
            for (const auto& [key, value] : in_model.m_settings)
            {
                result.m_rows.push_back({key, value});
                if (verbose)
                {
                    result.m_rows.back().push_back(std::string());
                }
            }
            return result;
        }
        if (std::regex_match(in_statement, match, setKey))
        {
            // One column holding key=value, "<undefined>" for a key the model lacks.
            ServiceScenario result = CatalogResult({{"set", TTypeId::STRING_TYPE}});
            const std::string key = CatalogMatch(match, 1);
            std::string value = "<undefined>";
            // Setting names are compared exactly, although the keyword SET is matched in either
            // case. A statement that assigns, such as "SET a=b", does not fit this form, since the
            // key may hold only word characters and dots, and it falls through to the end.
            for (const auto& [name, setting] : in_model.m_settings)
            {
                if (name == key)
                {
                    value = setting;
                }
            }
            result.m_rows.push_back({key + "=" + value});
            return result;
        }
        if (std::regex_match(in_statement, version))
        {
            ServiceScenario result = CatalogResult({{"version()", TTypeId::STRING_TYPE}});
            result.m_rows.push_back({in_model.m_version});
            return result;
        }
        if (std::regex_match(in_statement, match, routines) || std::regex_match(in_statement, match, parameters))
        {
            // The || stops at the first expression that fits, so match holds that one's groups.
            // The parameters expression is tested again, without touching match, to tell
            // InformationSchema which listing to build.
            return InformationSchema(in_model, match, std::regex_match(in_statement, parameters));
        }
        if (std::regex_match(in_statement, match, use))
        {
            ServiceScenario result;
            // USE is accepted as a success without a result set. The model is const here, so the
            // named schema is not remembered and later statements do not depend on it.
            result.m_hasResultSet = false;
            return result;
        }
        return std::nullopt;
    }
}
