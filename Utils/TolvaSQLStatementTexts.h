#pragma once
// The statement texts the driver writes itself, outside the SQL generator: DESC and DROP of a
// named table, the LIMIT 0 probe of a query's result columns, and the SELECT test that
// decides whether a probe is worth sending. One copy each, shared by the service client,
// the quoted-identifier manager and the table objects.

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// Appends the catalog (when the server has catalogs and one is given), the schema and
    /// the table to io_out, separated by periods. Quoted names are backtick identifiers
    /// (inner backticks doubled); unquoted names must be plain identifiers (letters, digits,
    /// underscores; "TolvaUnquotedIdentifierError" otherwise), since the server pastes them
    /// into its statement. A name holding NUL raises "TolvaIdentifierHoldsNul": the server
    /// would cut the name there. The schema "#temp" (any case) is the local temporary schema
    /// and is not written.
    /// Raises "TESyntheticCatalogInQueryError" for the synthetic catalog SPARK (any case) when
    /// the connection does not allow it in queries, and
    /// "TETempTableOrViewNotAssociatedWithEmptyStringCatalogError" for a "#temp" table given
    /// with a non-empty catalog when that check is on.
    void GenerateQualifiedTableName(const kelvo_string* in_catalog,
                                    const kelvo_string& in_schema,
                                    const kelvo_string& in_table,
                                    bool in_isQuoted,
                                    kelvo_string& io_out,
                                    const TolvaSettings& in_settings);

    /// The name as a backtick identifier (inner backticks doubled), appended to io_out; a
    /// name holding NUL raises "TolvaIdentifierHoldsNul" and appends nothing.
    void AppendQuotedName(const kelvo_string& in_name, kelvo_string& io_out);

    /// The schema (unless it is "#temp", any case), a period and the table, appended to
    /// io_out with the name rules of GenerateQualifiedTableName; nothing is appended when a
    /// name is refused.
    void AppendSchemaAndTable(const kelvo_string& in_schema,
                              const kelvo_string& in_table,
                              bool in_isQuoted,
                              kelvo_string& io_out);

    /// "DESC " and the schema-qualified table. No catalog is written, so no setting matters.
    kelvo_string GenerateDescribeTable(const kelvo_string& in_schema, const kelvo_string& in_table, bool in_isQuoted);

    /// "DROP TABLE IF EXISTS " and the qualified table, backtick-quoted. A null catalog is
    /// none.
    kelvo_string GenerateDropTableIfExists(const kelvo_string* in_catalog,
                                           const kelvo_string& in_schema,
                                           const kelvo_string& in_table,
                                           const TolvaSettings& in_settings);

    /// The query as a derived table named LIMIT_ZERO that returns no row: the server answers
    /// it with the query's result columns. When the query's last line holds "--", the closing
    /// parenthesis goes on a line of its own so that a trailing line comment cannot swallow it.
    kelvo_string GenerateLimitZeroQuery(const kelvo_string& in_query);

    /// Whether the text, after leading blanks, begins with the letters of the keyword in any
    /// letter case (a longer word that begins with them counts too).
    bool BeginsWithKeyword(const kelvo_string& in_text, const char* in_keyword);

    /// BeginsWithKeyword (text, "SELECT").
    bool StartsWithSelect(const kelvo_string& in_text);
}
