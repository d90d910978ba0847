/*
 * Helps the driver build metadata queries, convert LIKE patterns, quote names, split text and
 * choose catalogs, and turns bound ODBC parameters into server type names and value texts. The two
 * query builders join fixed text with what AppendBacktickName and AppendLikeClause write. A
 * parameter takes two separate calls on the same SqlData: GetServerTypeNameForParameter names the
 * type and GetParameterValueAsString writes the value. Both choose by the SQL type in the
 * metadata, which must agree with what the buffer holds. Several functions build their result
 * aside and swap it into the output at the end.
 */
#include "Utils/TolvaUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        // Labels that both RectifyCatalogName overloads hand to the entrance log; they take no
        // part in name lookup.
        constexpr const char* TOLVA_UTILS_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TOLVA_UTILS_LOG_CLASS = "QOUtils";
        /// The message component of the driver's own errors.
        constexpr std::int32_t TOLVA_UTILS_COMPONENT = 100;

        /// The text as UTF-8, the server's encoding of statement text.
        kelvo_string ToQueryText(const kelvo_wstring& in_text)
        {
            // A null text becomes an empty string here, so a caller for which null means something
            // else, such as AppendLikeClause, tests for it first.
            return in_text.IsNull() ? kelvo_string() : in_text.GetAsUTF8();
        }

        /// A catalog between backticks: every inner backtick doubled.
        void AppendBacktickName(kelvo_string& io_query, const kelvo_wstring& in_name)
        {
            kelvo_string name = ToQueryText(in_name);
            // The doubling is done on a copy before the outer backticks are added, since those two
            // must stay single to open and close the name.
            Support::ReplaceAll(name, '`', "``", 2);
            io_query += '`';
            io_query += name;
            io_query += '`';
        }

        /// A pattern inside a string literal: the server reads backslash escapes in
        /// literals, so backslashes are doubled along with apostrophes; the LIKE then sees
        /// the pattern exactly as the application wrote it.
        void AppendLikeClause(kelvo_string& io_query, const char* in_column, const kelvo_wstring& in_pattern)
        {
            // A null pattern means no restriction, so no clause is written; an empty one still
            // gives LIKE '' and matches just empty values.
            if (in_pattern.IsNull())
            {
                return;
            }
            kelvo_string pattern = ToQueryText(in_pattern);
            // The pattern a\_b is written as a\\_b in the literal; once the server has read the
            // literal, the LIKE sees a\_b with its underscore still escaped.
            Support::ReplaceAll(pattern, '\\', "\\\\", 2);
            Support::ReplaceAll(pattern, '\'', "''", 2);
            // The clause starts with AND and ends with a blank, so clauses can follow a WHERE
            // condition and one another in any number. in_column is copied in unchanged, so it has
            // to be a column name fixed in the code.
            io_query += "AND ";
            io_query += in_column;
            io_query += " LIKE '";
            io_query += pattern;
            io_query += "' ";
        }

        // Marked noreturn so that a switch that must give a value, such as that of
        // IntervalValueText, can end in it without a return.
        [[noreturn]] void ThrowUnknownParameterType()
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, TOLVA_UTILS_COMPONENT, kelvo_wstring(u"TolvaUnknownType"));
        }

        // Reads the parameter's buffer as a T with no check of its own. The caller must have ruled
        // out a null buffer and picked T from the SQL type and signedness in the metadata. The
        // reference points into the buffer and is valid no longer than the buffer is.
        template <typename T>
        const T& ParameterValueAs(const Support::SqlData& in_data)
        {
            return *static_cast<const T*>(in_data.GetBuffer());
        }

        /// The integer in decimal, straight into the output.
        template <typename T>
        void IntegerParameterText(const Support::SqlData& in_data, kelvo_string& out_text)
        {
            // The longest results, such as -9223372036854775808 and 18446744073709551615, take 20
            // characters, so the conversion fits and its error code is not examined. to_chars
            // writes no terminating NUL, hence the copy up to result.ptr. The 8-bit types come out
            // as numbers too: 200 gives the three digits, not one character.
            char buffer[24];
            const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), ParameterValueAs<T>(in_data));
            out_text.assign(buffer, result.ptr);
        }

        /// The interval qualifier of an interval SQL type; null for other types.
        const char* IntervalQualifier(std::int16_t in_sqlType)
        {
            // The null for other types doubles as the test for an interval in
            // GetParameterValueAsString. A type added here needs a case in IntervalValueText as
            // well, or its value ends in the unknown type error.
            switch (in_sqlType)
            {
                case SQL_INTERVAL_YEAR: return "YEAR";
                case SQL_INTERVAL_MONTH: return "MONTH";
                case SQL_INTERVAL_DAY: return "DAY";
                case SQL_INTERVAL_HOUR: return "HOUR";
                case SQL_INTERVAL_MINUTE: return "MINUTE";
                case SQL_INTERVAL_SECOND: return "SECOND";
                case SQL_INTERVAL_YEAR_TO_MONTH: return "YEAR TO MONTH";
                case SQL_INTERVAL_DAY_TO_HOUR: return "DAY TO HOUR";
                case SQL_INTERVAL_DAY_TO_MINUTE: return "DAY TO MINUTE";
                case SQL_INTERVAL_DAY_TO_SECOND: return "DAY TO SECOND";
                case SQL_INTERVAL_HOUR_TO_MINUTE: return "HOUR TO MINUTE";
                case SQL_INTERVAL_HOUR_TO_SECOND: return "HOUR TO SECOND";
                case SQL_INTERVAL_MINUTE_TO_SECOND: return "MINUTE TO SECOND";
                default: return nullptr;
            }
        }

        /// The interval's own text ("1-02", "3 04:05:06.5", "-7"), by its holder type.
        kelvo_string IntervalValueText(const Support::SqlData& in_data, std::int16_t in_sqlType)
        {
            using namespace Support;
            // The type read must be the holder the buffer was filled with: five single-field types
            // share one class, while SECOND and the combined types have a class each.
            switch (in_sqlType)
            {
                case SQL_INTERVAL_YEAR:
                case SQL_INTERVAL_MONTH:
                case SQL_INTERVAL_DAY:
                case SQL_INTERVAL_HOUR:
                case SQL_INTERVAL_MINUTE:
                    return ParameterValueAs<TDWSingleFieldInterval>(in_data).ToString();
                case SQL_INTERVAL_SECOND: return ParameterValueAs<TDWSecondInterval>(in_data).ToString();
                case SQL_INTERVAL_YEAR_TO_MONTH: return ParameterValueAs<TDWYearMonthInterval>(in_data).ToString();
                case SQL_INTERVAL_DAY_TO_HOUR: return ParameterValueAs<TDWDayHourInterval>(in_data).ToString();
                case SQL_INTERVAL_DAY_TO_MINUTE: return ParameterValueAs<TDWDayMinuteInterval>(in_data).ToString();
                case SQL_INTERVAL_DAY_TO_SECOND: return ParameterValueAs<TDWDaySecondInterval>(in_data).ToString();
                case SQL_INTERVAL_HOUR_TO_MINUTE: return ParameterValueAs<TDWHourMinuteInterval>(in_data).ToString();
                case SQL_INTERVAL_HOUR_TO_SECOND: return ParameterValueAs<TDWHourSecondInterval>(in_data).ToString();
                case SQL_INTERVAL_MINUTE_TO_SECOND: return ParameterValueAs<TDWMinuteSecondInterval>(in_data).ToString();
                default: ThrowUnknownParameterType();
            }
        }

        /// Character and binary bytes: decoded from the encoding the metadata names and sent
        /// as UTF-8 (the server's encoding). Wide character data without a named encoding is in
        /// the database's wide encoding; other bytes without one go as they are.
        kelvo_string CharacterParameterText(const Support::SqlData& in_parameter, std::int16_t in_sqlType)
        {
            const Support::SqlData& data = in_parameter;
            const char* const bytes = static_cast<const char*>(data.GetBuffer());
            const std::uint32_t length = data.GetLength();
            // A missing buffer and a zero length both give the empty text, so the code below can
            // count on at least one byte.
            if ((nullptr == bytes) || (0 == length))
            {
                return kelvo_string();
            }
            Support::EncodingType encoding = data.GetMetadata()->GetEncoding();
            const bool isWide = (SQL_WCHAR == in_sqlType) || (SQL_WVARCHAR == in_sqlType) || (SQL_WLONGVARCHAR == in_sqlType);
            // An encoding named in the metadata wins; the database's wide encoding is a fallback
            // for the three wide types alone. An SQL_VARBINARY without a named encoding therefore
            // stays ENC_INVALID and is copied byte for byte.
            if ((Support::ENC_INVALID == encoding) && isWide)
            {
                encoding = kelvo_wstring::GetDataBaseWCharEncoding();
            }
            if ((Support::ENC_INVALID == encoding) || (Support::ENC_UTF8 == encoding))
            {
                // The length is given explicitly, so zero bytes inside the value are kept.
                return kelvo_string(bytes, length);
            }
            return kelvo_wstring(bytes, static_cast<std::int32_t>(length), encoding).GetAsUTF8();
        }

        /// The length of the longest prefix of at most in_max bytes that does not end inside
        /// a UTF-8 sequence.
        std::size_t Utf8SafeCut(const kelvo_string& in_text, std::size_t in_max)
        {
            // With a limit of 2, the bytes 61 C3 A9 (an a and an accented e) are cut to 1: byte 2
            // is A9, a continuation byte, so the cut moves to byte 1, where C3 starts the
            // sequence. A limit beyond the text is returned unchanged, so the caller has to
            // compare the sizes first.
            std::size_t cut = in_max;
            // Step back over continuation bytes to the start of the sequence at the cut.
            while ((cut > 0) && (cut < in_text.size()) &&
                   (0x80 == (static_cast<unsigned char>(in_text[cut]) & 0xC0)))
            {
                --cut;
            }
            return cut;
        }
    }

    // The query is put together from fixed text, the catalog as a quoted name and up to two LIKE
    // clauses. The routine_type condition is written in every case, so the AND that opens a clause
    // has something to follow. With the schema pattern sales and a null procedure pattern the
    // filter reads WHERE routine_type = 'PROCEDURE' AND routine_schema LIKE 'sales'.
    kelvo_string TolvaUtils::BuildProceduresQuery(
        const kelvo_wstring& in_catalog,
        const kelvo_wstring& in_schemaPattern,
        const kelvo_wstring& in_procedurePattern)
    {
        kelvo_string query = "SELECT routine_catalog, routine_schema, routine_name, comment FROM ";
        AppendBacktickName(query, in_catalog);
        query += ".information_schema.routines WHERE routine_type = 'PROCEDURE' ";
        AppendLikeClause(query, "routine_schema", in_schemaPattern);
        AppendLikeClause(query, "routine_name", in_procedurePattern);
        query += "ORDER BY routine_catalog, routine_schema, routine_name";
        return query;
    }

    // Joins parameters to routines because the PROCEDURE test is made on the routine_type of the
    // routines side; catalog, schema and specific name together tie a parameter to its own
    // routine. The filters carry the p. prefix, as specific_schema and specific_name exist on both
    // sides. The order of the select list is the column order of the result, so code that reads
    // the result by position depends on it.
    kelvo_string TolvaUtils::BuildProcedureColumnsQuery(
        const kelvo_wstring& in_catalog,
        const kelvo_wstring& in_schemaPattern,
        const kelvo_wstring& in_procedurePattern,
        const kelvo_wstring& in_columnPattern)
    {
        kelvo_string query =
            "SELECT p.specific_catalog, p.specific_schema, p.specific_name, p.parameter_name, p.parameter_mode, "
            "p.is_result, p.data_type, p.full_data_type, p.numeric_precision, p.numeric_precision_radix, "
            "p.numeric_scale, p.character_maximum_length, p.character_octet_length, p.ordinal_position, "
            "p.parameter_default, p.comment FROM ";
        AppendBacktickName(query, in_catalog);
        query += ".information_schema.parameters p JOIN ";
        AppendBacktickName(query, in_catalog);
        query += ".information_schema.routines r ON p.specific_catalog = r.specific_catalog AND p.specific_schema = "
                 "r.specific_schema AND p.specific_name = r.specific_name WHERE r.routine_type = 'PROCEDURE' ";
        AppendLikeClause(query, "p.specific_schema", in_schemaPattern);
        AppendLikeClause(query, "p.specific_name", in_procedurePattern);
        AppendLikeClause(query, "p.parameter_name", in_columnPattern);
        // The ordinal position comes last in the sort, so the parameters of one procedure stay
        // together and in sequence.
        query += "ORDER BY p.specific_catalog, p.specific_schema, p.specific_name, p.ordinal_position";
        return query;
    }

    // Turns a literal value into a LIKE pattern that matches just that value. With a null or empty
    // escape the backslash is used, and a_b% becomes a\_b\%. A null value stays null.
    void TolvaUtils::EscapeLikePatternValue(
        kelvo_wstring& out_pattern,
        const kelvo_wstring& in_value,
        const kelvo_wstring& in_escapeChar)
    {
        out_pattern = in_value;
        if (out_pattern.IsNull())
        {
            return;
        }
        const bool hasEscape = !in_escapeChar.IsNull() && (in_escapeChar.GetLength() > 0);
        const kelvo_wstring escape = hasEscape ? in_escapeChar : kelvo_wstring(u"\\");
        // The escape itself has to be doubled first. Done after the other two, this step would
        // double the escapes they had just added and turn a\_b into a\\_b, where the underscore is
        // a wildcard again.
        out_pattern.Replace(escape, escape + escape);
        out_pattern.Replace(kelvo_wstring(u"_"), escape + kelvo_wstring(u"_"));
        out_pattern.Replace(kelvo_wstring(u"%"), escape + kelvo_wstring(u"%"));
    }

    // Brings a text to the backslash form of escaping. An identifier is taken as a literal name,
    // so its wildcards are escaped. Otherwise the text is a pattern whose wildcards keep working,
    // and the escape character is exchanged: with ! as the escape, a!_b% becomes a\_b%.
    void TolvaUtils::ConvertLikePatternEscape(
        kelvo_wstring& out_pattern,
        const kelvo_wstring& in_pattern,
        const kelvo_wstring& in_escapeChar,
        bool in_isIdentifier)
    {
        if (in_pattern.IsNull())
        {
            out_pattern = kelvo_wstring();
            return;
        }
        if (in_isIdentifier)
        {
            // The default-constructed escape selects the backslash, as EscapeLikePatternValue
            // treats a null escape and an empty one alike.
            EscapeLikePatternValue(out_pattern, in_pattern, kelvo_wstring());
            return;
        }
        out_pattern = in_pattern;
        const kelvo_wstring backslash(u"\\");
        // Without a different escape character there is nothing to exchange, and doubling the
        // backslashes below would spoil escapes that already have the right form.
        if (in_escapeChar.IsNull() || (0 == in_escapeChar.GetLength()) || (backslash == in_escapeChar))
        {
            return;
        }
        // Under another escape character a backslash is an ordinary character and has to be
        // doubled. This comes before the replacements below, which bring in backslashes of their
        // own that must stay single.
        out_pattern.Replace(backslash, kelvo_wstring(u"\\\\"));
        out_pattern.Replace(in_escapeChar + in_escapeChar, in_escapeChar);
        out_pattern.Replace(in_escapeChar + kelvo_wstring(u"%"), kelvo_wstring(u"\\%"));
        out_pattern.Replace(in_escapeChar + kelvo_wstring(u"_"), kelvo_wstring(u"\\_"));
    }

    // Puts in_text between two copies of in_quote and sets a backslash before a quote found
    // inside, unless one already stands there: with an apostrophe as the quote, it's becomes
    // 'it\'s'. The result is built aside and swapped in, so out_text may be the same string as
    // in_text.
    void TolvaUtils::QuoteWith(const kelvo_string& in_text, const kelvo_string& in_quote, kelvo_string& out_text)
    {
        // An empty quote would be found at start each time and start would not move on, so the
        // loop below would not end.
        if (in_quote.empty())
        {
            out_text = in_text;
            return;
        }
        kelvo_string quoted = in_quote;
        // Leaves room for the text, both quotes and up to eight added backslashes; with more of
        // them the string simply grows.
        quoted.reserve(in_text.size() + 2 * in_quote.size() + 8);
        std::size_t start = 0;
        while (true)
        {
            const std::size_t found = in_text.find(in_quote, start);
            if (kelvo_string::npos == found)
            {
                quoted.append(in_text, start, kelvo_string::npos);
                break;
            }
            quoted.append(in_text, start, found - start);
            if ((0 == found) || ('\\' != in_text[found - 1]))
            {
                quoted += '\\';
            }
            quoted += in_quote;
            // The search resumes behind the whole quote, so a quote of several characters is not
            // matched again from its own middle.
            start = found + in_quote.size();
        }
        quoted += in_quote;
        out_text.swap(quoted);
    }

    // Replaces out_text, where AppendQuotedIdentifier adds to what is there. The local string
    // keeps in_text readable to the end even when both parameters are one string.
    void TolvaUtils::QuoteIdentifier(const kelvo_string& in_text, kelvo_string& out_text)
    {
        // Backtick identifiers escape an inner backtick by doubling it; a backslash is an
        // ordinary character there and would leave the identifier open.
        kelvo_string quoted;
        quoted.reserve(in_text.size() + 4);
        AppendQuotedIdentifier(in_text, quoted);
        out_text.swap(quoted);
    }

    // A name made of a, a backquote and b is written as backquote, a, two backquotes, b,
    // backquote. in_text must be a different string from io_text, as it is still being read while
    // io_text grows. NUL is not looked for here; AppendStatementTextName does that before it
    // calls.
    void TolvaUtils::AppendQuotedIdentifier(const kelvo_string& in_text, kelvo_string& io_text)
    {
        // Appended a run at a time up to each backquote, which is doubled: names hold none
        // but are written for every column of every statement.
        io_text += '`';
        std::size_t start = 0;
        for (std::size_t quote = in_text.find('`'); kelvo_string::npos != quote; quote = in_text.find('`', start))
        {
            // The run copied includes the backquote just found, so the single one added next
            // completes the pair.
            io_text.append(in_text, start, quote + 1 - start);
            io_text += '`';
            start = quote + 1;
        }
        io_text.append(in_text, start, kelvo_string::npos);
        io_text += '`';
    }

    void TolvaUtils::CombinePath(kelvo_string& io_base, const kelvo_string& in_part, char in_separator)
    {
        // A separator is added when neither side brings one: with / as the separator, a and b give
        // a/b, and so do a/ and b. An empty base counts as bringing none, so joining b to it gives
        // /b.
        const bool baseEnds = !io_base.empty() && (in_separator == io_base.back());
        const bool partStarts = !in_part.empty() && (in_separator == in_part.front());
        if (!baseEnds && !partStarts)
        {
            io_base += in_separator;
        }
        io_base += in_part;
    }

    // Takes one token from a text whose in_last points at the last character, not one past it. For
    // a,b the first call yields a and leaves the cursor on b; the second yields b and leaves the
    // cursor beyond in_last. The caller has to compare the cursor with in_last to find the end,
    // since a length of 0 also comes from two separators in a row. out_start points into the
    // caller's text; nothing is copied.
    std::size_t TolvaUtils::GetNextToken(
        const char*& io_cursor,
        const char*& out_start,
        std::size_t& out_length,
        const char* in_last,
        char in_separator)
    {
        out_start = io_cursor;
        const char* position = io_cursor;
        // The position is tested before the character is read, so nothing behind in_last is
        // touched.
        while ((position <= in_last) && (in_separator != *position))
        {
            ++position;
        }
        out_length = static_cast<std::size_t>(position - out_start);
        // Past the separator, or past the last character.
        io_cursor = position + 1;
        return out_length;
    }

    // Adds the pieces of a comma list to out_pieces and keeps what is already there. Blanks around
    // a piece are not trimmed. With in_atFront, inserting piece by piece at the front reverses
    // their order: a,b put before x gives b, a, x.
    void TolvaUtils::SplitCommaList(const kelvo_wstring& in_text, std::vector<kelvo_wstring>& out_pieces, bool in_atFront)
    {
        if (in_text.IsNull())
        {
            return;
        }
        const char16_t* const text = in_text.GetConstBuffer();
        const std::int32_t length = in_text.GetLength();
        std::int32_t start = 0;
        // The loop runs one step past the last character so that the end of the text closes the
        // last piece as a comma would. The length test inside comes first and keeps text[length]
        // from being read.
        for (std::int32_t i = 0; i <= length; ++i)
        {
            if ((i < length) && (u',' != text[i]))
            {
                continue;
            }
            // Empty pieces are dropped: in a,,b the second comma finds i equal to start, so the
            // result is a and b.
            if (i > start)
            {
                kelvo_wstring piece(text + start, i - start);
                if (in_atFront)
                {
                    out_pieces.insert(out_pieces.begin(), std::move(piece));
                }
                else
                {
                    out_pieces.push_back(std::move(piece));
                }
            }
            start = i + 1;
        }
    }

    bool TolvaUtils::BytesEqual(const void* in_first, std::size_t in_firstLength, const void* in_second, std::size_t in_secondLength)
    {
        // Two empty ranges count as unequal, and so does a null pointer on either side. Equal
        // lengths are settled before memcmp, which reads the same number of bytes from both.
        if ((nullptr == in_first) || (nullptr == in_second) || (0 == in_firstLength) || (in_firstLength != in_secondLength))
        {
            return false;
        }
        return 0 == std::memcmp(in_first, in_second, in_firstLength);
    }

    void TolvaUtils::TruncateToMaxLength(kelvo_string& io_text, const TolvaSettings& in_settings)
    {
        // The limit counts bytes, not characters, and 0 means no limit. The size test also serves
        // the last step: resizing to a limit above the size would lengthen the text.
        const std::size_t maximum = in_settings.m_errMsgMaxLen;
        if ((0 == maximum) || (io_text.size() <= maximum))
        {
            return;
        }
        io_text.resize(Utf8SafeCut(io_text, maximum));
    }

    namespace
    {
        /// The catalog of a generated statement, given the catalog (null for NULL) in UTF-8
        /// and whether it names the synthetic catalog.
        void RectifyDecidedCatalogName(const kelvo_string* in_catalogName,
                                       bool in_isSynthetic,
                                       const kelvo_string& in_currentCatalog,
                                       kelvo_string& out_name,
                                       const TolvaSettings& in_settings)
        {
            if (in_settings.m_isServerSupportsCatalogs)
            {
                // A null catalog stands for the current one. A synthetic one does so too when the
                // conversion setting is on; otherwise it is passed through like other names.
                const bool isCurrent = (nullptr == in_catalogName) ||
                                       (in_isSynthetic && in_settings.m_isConvertSyntheticCatalogToCurrentCatalogForQuery);
                out_name = isCurrent ? in_currentCatalog : *in_catalogName;
                return;
            }
            // Without catalog support a synthetic name keeps the letter case it was given in, and
            // other names, or a null, become SPARK. The pointer is not null when it is read here,
            // because the caller that passes null passes false for in_isSynthetic.
            out_name = in_isSynthetic ? *in_catalogName : kelvo_string("SPARK");
        }
    }

    // Settles two questions about a wide name, whether it is null and whether it is SPARK in some
    // letter case, and leaves the choice of the result to RectifyDecidedCatalogName.
    void TolvaUtils::RectifyCatalogName(
        const kelvo_wstring& in_catalogName,
        const kelvo_string& in_currentCatalog,
        kelvo_string& out_name,
        const TolvaSettings& in_settings,
        Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TOLVA_UTILS_NAMESPACE, TOLVA_UTILS_LOG_CLASS);
        if (in_catalogName.IsNull())
        {
            RectifyDecidedCatalogName(nullptr, false, in_currentCatalog, out_name, in_settings);
            return;
        }
        const bool isSynthetic = in_catalogName.CaseInsensitiveEquals(kelvo_wstring(u"SPARK"), Support::CASE_COMPARE_FOLDED);
        // Kept in a named local because its address is passed on and must stay valid during the
        // call.
        const kelvo_string catalog = in_catalogName.GetAsUTF8();
        RectifyDecidedCatalogName(&catalog, isSynthetic, in_currentCatalog, out_name, in_settings);
    }

    // This overload has no way to express null, so an empty name is treated as a name that was
    // given and does not stand for the current catalog. ASCII names are settled without a
    // conversion to wide text.
    void TolvaUtils::RectifyCatalogName(
        const kelvo_string& in_catalogName,
        const kelvo_string& in_currentCatalog,
        kelvo_string& out_name,
        const TolvaSettings& in_settings,
        Support::ILogger* in_logger)
    {
        const bool isAscii = Support::AsciiWidening::CountAsciiPrefix(reinterpret_cast<const unsigned char*>(in_catalogName.data()),
                                                                       in_catalogName.size()) == in_catalogName.size();
        if (!isAscii)
        {
            // Case folding maps some letters beyond ASCII onto ASCII ones, and bytes that are
            // not UTF-8 decode to replacement characters: the wide form decides.
            RectifyCatalogName(kelvo_wstring::CreateFromUTF8(in_catalogName), in_currentCatalog, out_name, in_settings,
                               in_logger);
            return;
        }
        // Logged after the hand-over above, since the wide overload logs its own entrance and a
        // name beyond ASCII would otherwise be logged twice.
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TOLVA_UTILS_NAMESPACE, TOLVA_UTILS_LOG_CLASS);
        const bool isSynthetic = Support::EqualsNoCase(in_catalogName.data(), in_catalogName.size(), "SPARK", 5);
        RectifyDecidedCatalogName(&in_catalogName, isSynthetic, in_currentCatalog, out_name, in_settings);
    }

    // Tells whether an unsigned integer parameter is too large for the signed type of the same
    // width: an unsigned SQL_TINYINT of 200 is above 127 and gives true, while 100 gives false.
    // Signed, null and non-integer parameters give false.
    bool TolvaUtils::IsAboveSignedRange(const Support::SqlData& in_parameter)
    {
        const Support::SqlTypeMetadata& metadata = *in_parameter.GetMetadata();
        // These tests come before the switch because ParameterValueAs dereferences the buffer
        // unchecked.
        if (!metadata.IsUnsigned() || in_parameter.IsNull() || (nullptr == in_parameter.GetBuffer()))
        {
            return false;
        }
        switch (metadata.GetSqlType())
        {
            case SQL_TINYINT: return ParameterValueAs<std::uint8_t>(in_parameter) > std::numeric_limits<std::int8_t>::max();
            case SQL_SMALLINT: return ParameterValueAs<std::uint16_t>(in_parameter) > std::numeric_limits<std::int16_t>::max();
            case SQL_INTEGER: return ParameterValueAs<std::uint32_t>(in_parameter) > std::numeric_limits<std::int32_t>::max();
            case SQL_BIGINT:
                // The signed maximum is cast so that both sides are unsigned 64-bit values; as it
                // is positive, the cast does not change it.
                return ParameterValueAs<std::uint64_t>(in_parameter) >
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            default: return false;
        }
    }

    // Picks the type name from the SQL type and looks at the value itself just for unsigned
    // integers. Types without a case of their own, SQL_VARCHAR and SQL_TIME among them, end as
    // STRING.
    void TolvaUtils::GetServerTypeNameForParameter(kelvo_string& out_typeName, const Support::SqlData& in_parameter)
    {
        const Support::SqlTypeMetadata& metadata = *in_parameter.GetMetadata();
        // This test has to come first: the switch after it sees the SQL type alone and would name
        // TINYINT for an unsigned 200.
        if (IsAboveSignedRange(in_parameter))
        {
            // The next wider type, as the engine's literal of the same value reads: a value
            // the application gave reaches the server whole on every road.
            switch (metadata.GetSqlType())
            {
                case SQL_TINYINT: out_typeName = "SMALLINT"; return;
                case SQL_SMALLINT: out_typeName = "INTEGER"; return;
                case SQL_INTEGER: out_typeName = "BIGINT"; return;
                // An SQL_BIGINT is what gets here, as IsAboveSignedRange is true for four types
                // and the other three have a case. Its largest value, 18446744073709551615, has 20
                // digits and so fits DECIMAL(20,0).
                default: out_typeName = "DECIMAL(20,0)"; return;
            }
        }
        switch (metadata.GetSqlType())
        {
            case SQL_CHAR:
            case SQL_WCHAR:
                out_typeName = "CHAR";
                return;
            // The server's DECIMAL holds ODBC's NUMERIC too: as a STRING it would neither fill
            // a DECIMAL column nor read as a number.
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                out_typeName = "DECIMAL";
                // Precision 10 and scale 2 give DECIMAL(10,2). Without a positive precision the
                // name stays plain DECIMAL, and the scale is left out with it.
                if (metadata.GetPrecision() > 0)
                {
                    out_typeName += "(" + Support::NumberConverter::ConvertInt16ToString(metadata.GetPrecision()) + "," +
                                    Support::NumberConverter::ConvertInt16ToString(metadata.GetScale()) + ")";
                }
                return;
            case SQL_INTEGER: out_typeName = "INTEGER"; return;
            case SQL_SMALLINT: out_typeName = "SMALLINT"; return;
            case SQL_REAL: out_typeName = "FLOAT"; return;
            // ODBC's FLOAT is a double.
            case SQL_FLOAT:
            case SQL_DOUBLE: out_typeName = "DOUBLE"; return;
            case SQL_DATE:
            case SQL_TYPE_DATE:
                out_typeName = "DATE";
                return;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                out_typeName = "TIMESTAMP";
                return;
            case SQL_INTERVAL_MONTH: out_typeName = "INTERVAL MONTH"; return;
            // The day and time intervals share one type name here, while the text from
            // GetParameterValueAsString keeps the exact qualifier, such as HOUR TO MINUTE.
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
            case SQL_INTERVAL_SECOND:
            case SQL_INTERVAL_DAY_TO_HOUR:
            case SQL_INTERVAL_DAY_TO_MINUTE:
            case SQL_INTERVAL_DAY_TO_SECOND:
            case SQL_INTERVAL_HOUR_TO_MINUTE:
            case SQL_INTERVAL_HOUR_TO_SECOND:
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                out_typeName = "INTERVAL DAY";
                return;
            case SQL_BIT: out_typeName = "BOOLEAN"; return;
            case SQL_TINYINT: out_typeName = "TINYINT"; return;
            case SQL_BIGINT: out_typeName = "BIGINT"; return;
            // Bytes as text would be read as UTF-8: every byte that is not one comes back as a
            // replacement character, and no BINARY column takes the value.
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                out_typeName = "BINARY";
                return;
            default: out_typeName = "STRING"; return;
        }
    }

    // Writes the value that goes with the type name from GetServerTypeNameForParameter. The SQL
    // type decides which C++ type the buffer is read as, so a new case must name the holder that
    // is really stored there. A type that is neither in the switch nor an interval raises
    // TolvaUnknownType.
    void TolvaUtils::GetParameterValueAsString(kelvo_string& out_text, const Support::SqlData& in_parameter)
    {
        const Support::SqlData& data = in_parameter;
        // Tested first, as most branches below dereference the buffer without a check.
        if (data.IsNull())
        {
            // A NULL has no value text: the caller sends the parameter without a value.
            out_text.clear();
            return;
        }
        const Support::SqlTypeMetadata& metadata = *data.GetMetadata();
        const std::int16_t sqlType = metadata.GetSqlType();
        const bool isUnsigned = metadata.IsUnsigned();
        switch (sqlType)
        {
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
            case SQL_BINARY:
            case SQL_VARBINARY:
            case SQL_LONGVARBINARY:
                out_text = CharacterParameterText(data, sqlType);
                return;
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                out_text = ParameterValueAs<Support::TDWExactNumericType>(data).ToString(true);
                return;
            case SQL_INTEGER:
                // Signedness decides the type read: the four bytes FF FF FF FF give 4294967295
                // when unsigned and -1 when signed. The same flag lets IsAboveSignedRange choose a
                // wider type name for such a value.
                isUnsigned ? IntegerParameterText<std::uint32_t>(data, out_text) : IntegerParameterText<std::int32_t>(data, out_text);
                return;
            case SQL_SMALLINT:
                isUnsigned ? IntegerParameterText<std::uint16_t>(data, out_text) : IntegerParameterText<std::int16_t>(data, out_text);
                return;
            case SQL_TINYINT:
                isUnsigned ? IntegerParameterText<std::uint8_t>(data, out_text) : IntegerParameterText<std::int8_t>(data, out_text);
                return;
            case SQL_BIGINT:
                isUnsigned ? IntegerParameterText<std::uint64_t>(data, out_text) : IntegerParameterText<std::int64_t>(data, out_text);
                return;
            // The number texts leave out the sign of a zero; a parameter keeps it.
            case SQL_FLOAT:
            case SQL_DOUBLE:
            {
                const double value = ParameterValueAs<double>(data);
                // Minus zero compares equal to 0.0, so the comparison alone cannot tell the two
                // zeros apart; signbit does.
                out_text = ((0.0 == value) && std::signbit(value)) ? "-0" : Support::NumberConverter::ConvertDoubleToString(value);
                return;
            }
            case SQL_REAL:
            {
                const float value = ParameterValueAs<float>(data);
                out_text = ((0.0f == value) && std::signbit(value)) ? "-0" : Support::NumberConverter::ConvertFloatToString(value);
                return;
            }
            case SQL_DATE:
            case SQL_TYPE_DATE:
                out_text = ParameterValueAs<Support::TDWDate>(data).ToString();
                return;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                out_text = ParameterValueAs<Support::TDWTimestamp>(data).ToString(9, true);
                return;
            // The server has no time of day type: a time goes as its text (a STRING), as time
            // literals do.
            case SQL_TIME:
            case SQL_TYPE_TIME:
                out_text = ParameterValueAs<Support::TDWTime>(data).ToString(9, false);
                return;
            case SQL_GUID:
                out_text = ParameterValueAs<Support::TDWGuid>(data).ToString();
                return;
            case SQL_BIT:
                // One byte is read, and a value other than 0 counts as TRUE.
                out_text = (0 != ParameterValueAs<std::uint8_t>(data)) ? "TRUE" : "FALSE";
                return;
            default:
                break;
        }
        // What is left after the switch is an interval or an unknown type, and the error is raised
        // before out_text is changed. An SQL_INTERVAL_DAY_TO_SECOND with the value text 3
        // 04:05:06.5 becomes INTERVAL '3 04:05:06.5' DAY TO SECOND.
        const char* const qualifier = IntervalQualifier(sqlType);
        if (nullptr == qualifier)
        {
            ThrowUnknownParameterType();
        }
        // Every interval type as a typed literal with its own qualifier, so the server reads
        // the fields the application bound.
        out_text = "INTERVAL '" + IntervalValueText(data, sqlType) + "' " + qualifier;
    }

    bool TolvaUtils::DecryptSetting(kelvo_string& io_value)
    {
        // An empty setting holds nothing to decrypt and is left as it is.
        if (io_value.empty())
        {
            return true;
        }
        // The plain text goes into a separate string and is swapped in afterwards, so io_value
        // keeps its old content if DecryptValue throws.
        kelvo_string plain;
        DriverSupport::DSCryptoUtils::DecryptValue(io_value, plain, *GetDefaultEncryptionParameters());
        io_value.swap(plain);
        return true;
    }

    void TolvaUtils::Int32ToWString(kelvo_wstring& out_text, std::int32_t in_value)
    {
        out_text = Support::NumberConverter::ConvertInt32ToWString(in_value);
    }
}
