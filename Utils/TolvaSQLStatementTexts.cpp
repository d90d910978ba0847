/*
 * Builds short SQL texts (DESC, DROP TABLE, a probe that returns no rows) and the table names
 * inside them, and tells whether a text begins with a keyword. Names take one road:
 * GenerateQualifiedTableName adds the catalog and hands on to AppendSchemaAndTable, and both write
 * a name through AppendStatementTextName, which quotes or checks it. The functions that join
 * several names assemble them in a local string first, so an exception leaves the caller's text
 * untouched. No state is kept between calls; the settings are read from the TolvaSettings passed
 * in.
 */
#include "Utils/TolvaSQLStatementTexts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        // Goes with the message keys that begin with Tolva, the next constant with those that
        // begin with TE.
        constexpr std::int32_t STATEMENT_TEXT_DRIVER_COMPONENT = 100;
        constexpr std::int32_t STATEMENT_TEXT_TE_COMPONENT = 200;

        /// The derived table's correlation name; result column names come back prefixed with it.
        constexpr const char* LIMIT_ZERO_PREFIX = "SELECT * FROM (";
        // LIMIT 0 stands outside the parenthesis, so a LIMIT or ORDER BY of the wrapped query
        // stays inside and does not clash with it.
        constexpr const char* LIMIT_ZERO_SUFFIX = ") LIMIT_ZERO LIMIT 0";

        [[noreturn]] void ThrowStatementTextError(std::int32_t in_component,
                                                  const char16_t* in_key,
                                                  std::vector<Support::LocalizableString> in_parameters)
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, in_component, Support::kelvo_wstring(in_key),
                                          in_parameters);
        }

        Support::LocalizableString StatementTextParameter(const kelvo_string& in_text)
        {
            return Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(in_text));
        }

        bool IsPlainIdentifier(const kelvo_string& in_name)
        {
            // all_of is true for an empty range, so the empty name is refused separately. The
            // ranges accept ASCII alone, whatever the locale: t_1 passes, while my-table or a name
            // with an accented letter does not.
            return !in_name.empty() && std::all_of(in_name.begin(), in_name.end(), [](char in_char) {
                return (('a' <= in_char) && (in_char <= 'z')) || (('A' <= in_char) && (in_char <= 'Z')) ||
                       (('0' <= in_char) && (in_char <= '9')) || ('_' == in_char);
            });
        }

        /// One name of a qualified name, as the server is to read it.
        /// True when the text holds a backquote or a NUL; looks at eight bytes a step, as the
        /// names of every column of every statement pass through here.
        bool HoldsBackquoteOrNul(const char* in_text, std::size_t in_length)
        {
            constexpr std::uint64_t ONES = 0x0101010101010101ULL;
            constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
            constexpr std::uint64_t BACKQUOTES = ONES * static_cast<unsigned char>('`');
            const auto holds = [in_text](std::size_t in_at) {
                std::uint64_t word;
                // memcpy reads the word because the text need not be aligned for a 64-bit load.
                std::memcpy(&word, in_text + in_at, sizeof(word));
                // The XOR turns a backquote byte into zero, so one test for a zero byte serves
                // both characters.
                const std::uint64_t quotes = word ^ BACKQUOTES;
                // Subtracting 1 from a byte leaves its high bit set if the byte was 0 or above 80
                // hex; masking with the complement drops the latter. A borrow can also mark the
                // neighbour of a zero byte, but not without a zero byte being there, so the yes or
                // no is exact.
                return 0 != ((((word - ONES) & ~word) | ((quotes - ONES) & ~quotes)) & HIGHS);
            };
            // Short texts go byte by byte, because the final read below starts at in_length - 8,
            // which would wrap around for a smaller length.
            if (in_length < sizeof(std::uint64_t))
            {
                for (std::size_t i = 0; i < in_length; ++i)
                {
                    if (('`' == in_text[i]) || ('\0' == in_text[i]))
                    {
                        return true;
                    }
                }
                return false;
            }
            // Whole words, then the last eight bytes (overlapping the last word read).
            for (std::size_t i = 0; i + sizeof(std::uint64_t) <= in_length; i += sizeof(std::uint64_t))
            {
                if (holds(i))
                {
                    return true;
                }
            }
            // For 13 bytes the loop reads 0 to 7 and this reads 5 to 12, so no byte is left out
            // and nothing past the end is touched.
            return holds(in_length - sizeof(std::uint64_t));
        }

        // Writes one name after settling its case: quoted without special characters, unquoted and
        // plain, or quoted with a backquote to double. The refusals come before the first append,
        // so a name that raises an error leaves io_out alone.
        void AppendStatementTextName(const kelvo_string& in_name, bool in_isQuoted, kelvo_string& io_out)
        {
            if (in_isQuoted && !HoldsBackquoteOrNul(in_name.data(), in_name.size()))
            {
                // The common name: one copy between its quotes, a short one put together on
                // the stack and appended at once.
                char buffer[64];
                // Names of up to 62 bytes fit here with their two quotes; an empty one gives just
                // the pair.
                if (in_name.size() + 2 <= sizeof(buffer))
                {
                    buffer[0] = '`';
                    std::memcpy(buffer + 1, in_name.data(), in_name.size());
                    buffer[in_name.size() + 1] = '`';
                    io_out.append(buffer, in_name.size() + 2);
                    return;
                }
                const std::size_t start = io_out.size();
                // The whole stretch is filled with backquotes and the name copied over the inside,
                // which leaves the first and the last as the quotes: 70 bytes of name make 72.
                io_out.append(in_name.size() + 2, '`');
                std::memcpy(io_out.data() + start + 1, in_name.data(), in_name.size());
                return;
            }
            // Tested before the unquoted check, which would otherwise report a NUL as a plain
            // identifier error.
            if (kelvo_string::npos != in_name.find('\0'))
            {
                // The visible part only: the rest would be cut by whoever prints it.
                ThrowStatementTextError(STATEMENT_TEXT_DRIVER_COMPONENT, u"TolvaIdentifierHoldsNul",
                                        {StatementTextParameter(in_name.substr(0, in_name.find('\0')))});
            }
            if (!in_isQuoted)
            {
                if (!IsPlainIdentifier(in_name))
                {
                    ThrowStatementTextError(STATEMENT_TEXT_DRIVER_COMPONENT, u"TolvaUnquotedIdentifierError",
                                            {StatementTextParameter(in_name)});
                }
                io_out += in_name;
                return;
            }
            // What arrives here is quoted, free of NUL and holds at least one backquote, so the
            // doubling is needed.
            TolvaUtils::AppendQuotedIdentifier(in_name, io_out);
        }
    }

    void AppendQuotedName(const kelvo_string& in_name, kelvo_string& io_out)
    {
        AppendStatementTextName(in_name, true, io_out);
    }

    void AppendSchemaAndTable(const kelvo_string& in_schema,
                              const kelvo_string& in_table,
                              bool in_isQuoted,
                              kelvo_string& io_out)
    {
        // Without this local string a refused table would leave the schema and its period in
        // io_out.
        kelvo_string name;
        // Compared before the schema is written, as #temp is no plain identifier and would be
        // refused when unquoted.
        if (!Support::EqualsNoCase(in_schema, "#temp"))
        {
            AppendStatementTextName(in_schema, in_isQuoted, name);
            name += '.';
        }
        AppendStatementTextName(in_table, in_isQuoted, name);
        io_out += name;
    }

    void GenerateQualifiedTableName(const kelvo_string* in_catalog,
                                    const kelvo_string& in_schema,
                                    const kelvo_string& in_table,
                                    bool in_isQuoted,
                                    kelvo_string& io_out,
                                    const TolvaSettings& in_settings)
    {
        // Built aside so that a refused name leaves io_out as it was.
        kelvo_string name;
        const bool hasCatalog = (nullptr != in_catalog);
        // On a server without catalogs the name starts at the schema, though the catalog given
        // still counts in the #temp check below.
        if (in_settings.m_isServerSupportsCatalogs && hasCatalog)
        {
            if (!in_settings.m_isSyntheticCatalogAllowedInQuery && Support::EqualsNoCase(*in_catalog, "SPARK"))
            {
                ThrowStatementTextError(STATEMENT_TEXT_TE_COMPONENT, u"TESyntheticCatalogInQueryError",
                                        {StatementTextParameter(*in_catalog)});
            }
            // An empty catalog that is left out takes its period with it, so the name then begins
            // with the schema.
            if (!(in_settings.m_isExcludeEmptyStringCatalogInQuery && in_catalog->empty()))
            {
                AppendStatementTextName(*in_catalog, in_isQuoted, name);
                name += '.';
            }
        }
        const bool isTempSchema = Support::EqualsNoCase(in_schema, "#temp");
        if (isTempSchema && in_settings.m_isEnableTempTableAndViewsEmptyStringCatalogCheck && hasCatalog &&
            !in_catalog->empty())
        {
            ThrowStatementTextError(STATEMENT_TEXT_TE_COMPONENT,
                                    u"TETempTableOrViewNotAssociatedWithEmptyStringCatalogError",
                                    {StatementTextParameter(in_table), StatementTextParameter(*in_catalog)});
        }
        AppendSchemaAndTable(in_schema, in_table, in_isQuoted, name);
        io_out += name;
    }

    kelvo_string GenerateDescribeTable(const kelvo_string& in_schema, const kelvo_string& in_table, bool in_isQuoted)
    {
        kelvo_string statement("DESC ");
        AppendSchemaAndTable(in_schema, in_table, in_isQuoted, statement);
        return statement;
    }

    kelvo_string GenerateDropTableIfExists(const kelvo_string* in_catalog,
                                           const kelvo_string& in_schema,
                                           const kelvo_string& in_table,
                                           const TolvaSettings& in_settings)
    {
        kelvo_string statement("DROP TABLE IF EXISTS ");
        // Quoting is fixed to true, so names with blanks or punctuation are accepted here.
        GenerateQualifiedTableName(in_catalog, in_schema, in_table, true, statement, in_settings);
        return statement;
    }

    kelvo_string GenerateLimitZeroQuery(const kelvo_string& in_query)
    {
        // A "--" anywhere on the last line may open a comment that runs to the end of the
        // text; a line break before the parenthesis is harmless when it does not.
        const kelvo_string::size_type lastBreak = in_query.find_last_of("\r\n");
        // A break at the very end puts lastLine at the size of the text, where find sees nothing,
        // so no second break is added.
        const kelvo_string::size_type lastLine = (kelvo_string::npos == lastBreak) ? 0 : lastBreak + 1;
        // SELECT 1 -- x gets the break, and SELECT '--' gets it as well, since quotes are not
        // examined.
        const bool needsBreak = (kelvo_string::npos != in_query.find("--", lastLine));
        kelvo_string probe;
        // Prefix and suffix take 35 characters and the break one more, so 40 spares a second
        // allocation.
        probe.reserve(in_query.size() + 40);
        probe += LIMIT_ZERO_PREFIX;
        probe += in_query;
        if (needsBreak)
        {
            probe += '\n';
        }
        probe += LIMIT_ZERO_SUFFIX;
        return probe;
    }

    bool BeginsWithKeyword(const kelvo_string& in_text, const char* in_keyword)
    {
        std::size_t first = 0;
        while ((first < in_text.size()) && Support::IsBlank(in_text[first]))
        {
            ++first;
        }
        // For a text of blanks alone, first equals the size and a length of 0 is passed. The
        // keyword has to follow the blanks directly, so (SELECT 1) gives false.
        return Support::StartsWithNoCase(in_text.data() + first, in_text.size() - first, kelvo_string(in_keyword));
    }

    bool StartsWithSelect(const kelvo_string& in_text)
    {
        return BeginsWithKeyword(in_text, "SELECT");
    }
}
