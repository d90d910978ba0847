/*
 * Wraps a catalog result so that its search arguments reach the maker in the letter case that a
 * table of rules prescribes. The constructor folds a copy of the restrictions, keeps it as a
 * member and hands it to the maker, whose result then answers the forwarded calls. Most of these
 * go through a macro that logs the method's name first. Support for bulk fetching is the one
 * question answered here without the real result.
 */
#include "DataEngine/TolvaCaseInsensitiveMetadataResult.h"

#include <array>

#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        // Log lines are tagged with these two names, which differ from the C++ namespace and
        // class, so search a log by them.
        constexpr const char* CASE_INSENSITIVE_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* CASE_INSENSITIVE_CLASS = "QOCaseInsensitiveMetadataResult";

        /// Which restriction positions a catalog table folds to upper and to lower case;
        /// -1 ends a list.
        struct CaseFoldingRule
        {
            std::int32_t m_tableId;
            // Zero-based positions in the restriction vector. Four fit, and a full list such as
            // {1, 2, 4, 5} for table 7 needs no -1.
            std::array<std::int32_t, 4> m_upper;
            std::array<std::int32_t, 4> m_lower;
        };

        // Catalogs and table types are upper case on the server; schemas, tables, columns
        // and procedures lower case. Ids not listed (1 to 3, above 12) fold nothing.
        constexpr std::array<CaseFoldingRule, 10> CASE_FOLDING_RULES{{
            {0, {0, 3, -1, -1}, {1, 2, -1, -1}},  // tables: catalog, table types | schema, table
            {4, {0, -1, -1, -1}, {1, 2, -1, -1}},
            {5, {0, -1, -1, -1}, {1, 2, 3, -1}},  // columns
            {6, {0, -1, -1, -1}, {1, 2, 3, -1}},
            {7, {0, 3, -1, -1}, {1, 2, 4, 5}},    // foreign keys: both catalogs | schemas, tables
            {8, {0, -1, -1, -1}, {1, 2, -1, -1}}, // primary keys
            {9, {1, -1, -1, -1}, {2, 3, -1, -1}},
            {10, {0, -1, -1, -1}, {1, 2, -1, -1}},
            {11, {0, -1, -1, -1}, {1, 2, -1, -1}}, // procedures
            {12, {0, -1, -1, -1}, {1, 2, 3, -1}},  // procedure columns
        }};

        // Rewrites the values at the listed positions in place. For table 0 the lower-case list
        // {1, 2, -1, -1} turns a schema "Sales" at position 1 into "sales" and leaves positions 0
        // and 3 alone.
        void CaseFold(std::vector<Support::Variant>& io_values, const std::array<std::int32_t, 4>& in_positions, bool in_isUpper)
        {
            for (const std::int32_t position : in_positions)
            {
                // The order of the tests matters: a negative position must be caught before the
                // cast, and the size checked before the vector is indexed. A caller may therefore
                // pass fewer restrictions than the rule names: with two values for table 5,
                // positions 2 and 3 are skipped.
                if ((position < 0) || (static_cast<std::size_t>(position) >= io_values.size()) || io_values[position].IsNull())
                {
                    // Skips this position only, not the rest of the list: with a NULL schema at 1,
                    // the table name at 2 is still folded.
                    continue;
                }
                kelvo_wstring text = io_values[position].GetWString();
                // US English, whatever the process locale.
                if (in_isUpper)
                {
                    text.ToUpper(Support::CASE_LOCALE_US);
                }
                else
                {
                    text.ToLower(Support::CASE_LOCALE_US);
                }
                io_values[position] = text;
            }
        }
    }

    // The restrictions are folded in the initialiser list, so they are complete before the body
    // calls the maker. The maker must hold a callable, since an empty std::function throws
    // std::bad_function_call.
    TolvaCaseInsensitiveMetadataResult::TolvaCaseInsensitiveMetadataResult(std::int32_t in_tableId,
                                                                           const std::vector<Support::Variant>& in_restrictions,
                                                                           const kelvo_wstring& in_escapeChar,
                                                                           const kelvo_wstring& in_identifierQuoteChar,
                                                                           bool in_isMetadataId,
                                                                           const InnerResultMaker& in_innerResultMaker,
                                                                           Support::ILogger* in_logger)
        : m_restrictions(FoldRestrictions(in_tableId, in_restrictions)), m_logger(in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, CASE_INSENSITIVE_NAMESPACE, CASE_INSENSITIVE_CLASS);
        // The maker gets the folded member, not the caller's vector. It must return a result: the
        // forwarding methods use m_innerResult without testing it for null.
        m_innerResult = in_innerResultMaker(in_tableId, m_restrictions, in_escapeChar, in_identifierQuoteChar, in_isMetadataId);
    }

    TolvaCaseInsensitiveMetadataResult::~TolvaCaseInsensitiveMetadataResult() = default;

    // Works on a copy, so the caller's values keep their case, and an id without a rule gets that
    // copy back unchanged. For table 7, {"main", "Sales", "Orders", "main", "HR", "Staff"} becomes
    // {"MAIN", "sales", "orders", "MAIN", "hr", "staff"}.
    std::vector<Support::Variant> TolvaCaseInsensitiveMetadataResult::FoldRestrictions(
        std::int32_t in_tableId,
        const std::vector<Support::Variant>& in_restrictions)
    {
        std::vector<Support::Variant> folded(in_restrictions);
        for (const CaseFoldingRule& rule : CASE_FOLDING_RULES)
        {
            if (rule.m_tableId == in_tableId)
            {
                // The two lists of a rule share no position, so the order of the passes does not
                // matter. A position put in both would end up lower case.
                CaseFold(folded, rule.m_upper, true);
                CaseFold(folded, rule.m_lower, false);
                break;
            }
        }
        return folded;
    }

    // Each forwarded call is named in the log, then answered by the real result.
#define CASE_INSENSITIVE_FORWARD(in_name, in_call)                                                                      \
    KELVO_LOG_TRACE(m_logger, CASE_INSENSITIVE_NAMESPACE, CASE_INSENSITIVE_CLASS, "%s", in_name);                        \
    return m_innerResult->in_call

    std::uint64_t TolvaCaseInsensitiveMetadataResult::BulkFetch(const DSI::BulkFetchRequest& in_request)
    {
        // Forwarded without a log line, as SetDataNeeded is.
        return m_innerResult->BulkFetch(in_request);
    }

    void TolvaCaseInsensitiveMetadataResult::CloseCursor()
    {
        // The macro expands to two statements, so it cannot be the body of an if without braces.
        // Its return also suits void methods, because C++ lets them return a void expression.
        CASE_INSENSITIVE_FORWARD("CloseCursor", CloseCursor());
    }

    void TolvaCaseInsensitiveMetadataResult::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        m_innerResult->SetDataNeeded(in_column, in_dataNeeded);
    }

    bool TolvaCaseInsensitiveMetadataResult::GetDataNeeded(std::uint16_t in_column)
    {
        CASE_INSENSITIVE_FORWARD("GetDataNeeded", GetDataNeeded(in_column));
    }

    bool TolvaCaseInsensitiveMetadataResult::RetrieveData(std::uint16_t in_column,
                                                          Support::SqlData* io_data,
                                                          std::int32_t in_offset,
                                                          std::int32_t in_maxSize)
    {
        CASE_INSENSITIVE_FORWARD("RetrieveData", RetrieveData(in_column, io_data, in_offset, in_maxSize));
    }

    void TolvaCaseInsensitiveMetadataResult::MarkCell(const void* in_cellMarker)
    {
        CASE_INSENSITIVE_FORWARD("MarkCell", MarkCell(in_cellMarker));
    }

    DSI::ResultType TolvaCaseInsensitiveMetadataResult::GetResultType()
    {
        CASE_INSENSITIVE_FORWARD("GetResultType", GetResultType());
    }

    bool TolvaCaseInsensitiveMetadataResult::HasRowCount()
    {
        CASE_INSENSITIVE_FORWARD("HasRowCount", HasRowCount());
    }

    bool TolvaCaseInsensitiveMetadataResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        CASE_INSENSITIVE_FORWARD("GetRowCount", GetRowCount(out_rowCount));
    }

    // Logs the same name as the overload with the out parameter, so a trace does not tell the two
    // apart.
    std::int64_t TolvaCaseInsensitiveMetadataResult::GetRowCount()
    {
        CASE_INSENSITIVE_FORWARD("GetRowCount", GetRowCount());
    }

    DSI::IColumns* TolvaCaseInsensitiveMetadataResult::GetSelectColumns()
    {
        CASE_INSENSITIVE_FORWARD("GetSelectColumns", GetSelectColumns());
    }

    // The answer stays false even where the real result could fetch in bulk.
    bool TolvaCaseInsensitiveMetadataResult::IsBulkFetchSupported(const DSI::BulkFetchRequest&)
    {
        // Catalog rows are few: read row by row through the forwarded calls.
        return false;
    }

    void TolvaCaseInsensitiveMetadataResult::SetCursorType(std::uint32_t in_cursorType)
    {
        CASE_INSENSITIVE_FORWARD("SetCursorType", SetCursorType(in_cursorType));
    }

    void TolvaCaseInsensitiveMetadataResult::SetFetchRowsetSize(std::uint64_t in_rowsetSize)
    {
        CASE_INSENSITIVE_FORWARD("SetFetchRowsetSize", SetFetchRowsetSize(in_rowsetSize));
    }

    // The row position is the real result's alone; this class keeps no cursor state of its own.
    bool TolvaCaseInsensitiveMetadataResult::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        CASE_INSENSITIVE_FORWARD("Move", Move(in_direction, in_offset));
    }

#undef CASE_INSENSITIVE_FORWARD
}
