/*
 * Serves one constant record per statement kind, giving its diagnostic code and text. The
 * compile-time table ROWS is the single source: two static assertions prove that its rows match
 * the enumeration, and GetRecords copies them once into an array indexed by kind. Get is then a
 * range check and an array lookup, and GetEmpty goes through it too.
 */
#include "DSI/DynamicFunction.h"

#include <array>

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    namespace
    {
        // Holds a plain pointer and integers so that the table can be constexpr; GetRecords makes
        // the string objects at run time.
        struct DynamicFunctionRow
        {
            DynamicFunctionKind m_kind;
            const char16_t* m_text;
            std::int16_t m_code;
        };

        // The codes are ODBC's SQL_DIAG_DYNAMIC_FUNCTION_CODE values; the index statements,
        // which ODBC does not number, carry negative codes of their own.
        constexpr DynamicFunctionRow ROWS[] = {
            {DF_EMPTY, nullptr, 0},
            {DF_ALTER_DOMAIN, u"ALTER DOMAIN", 3},
            {DF_ALTER_TABLE, u"ALTER TABLE", 4},
            {DF_CALL, u"CALL", 7},
            {DF_CREATE_ASSERTION, u"CREATE ASSERTION", 6},
            {DF_CREATE_CHARACTER_SET, u"CREATE CHARACTER SET", 8},
            {DF_CREATE_COLLATION, u"CREATE COLLATION", 10},
            {DF_CREATE_DOMAIN, u"CREATE DOMAIN", 23},
            {DF_CREATE_INDEX, u"CREATE INDEX", -1},
            {DF_CREATE_SCHEMA, u"CREATE SCHEMA", 64},
            {DF_CREATE_TABLE, u"CREATE TABLE", 77},
            {DF_CREATE_TRANSLATION, u"CREATE TRANSLATION", 79},
            {DF_CREATE_VIEW, u"CREATE VIEW", 84},
            {DF_DELETE_WHERE, u"DELETE WHERE", 19},
            {DF_DROP_ASSERTION, u"DROP ASSERTION", 24},
            {DF_DROP_CHARACTER_SET, u"DROP CHARACTER SET", 25},
            {DF_DROP_COLLATION, u"DROP COLLATION", 26},
            {DF_DROP_DOMAIN, u"DROP DOMAIN", 27},
            {DF_DROP_INDEX, u"DROP INDEX", -2},
            {DF_DROP_SCHEMA, u"DROP SCHEMA", 31},
            {DF_DROP_TABLE, u"DROP TABLE", 32},
            {DF_DROP_TRANSLATION, u"DROP TRANSLATION", 33},
            {DF_DROP_VIEW, u"DROP VIEW", 36},
            {DF_DYNAMIC_DELETE_CURSOR, u"DYNAMIC DELETE CURSOR", 38},
            {DF_DYNAMIC_UPDATE_CURSOR, u"DYNAMIC UPDATE CURSOR", 81},
            {DF_GRANT, u"GRANT", 48},
            {DF_INSERT, u"INSERT", 50},
            {DF_REVOKE, u"REVOKE", 59},
            {DF_SELECT_CURSOR, u"SELECT CURSOR", 85},
            {DF_UPDATE_WHERE, u"UPDATE WHERE", 82},
            {DF_UPSERT, u"UPSERT", 82},
        };

        // DF_KIND_COUNT stands last in an enumeration that starts at 0, so its value, 31, is the
        // number of kinds before it. A kind added without a row stops the build here.
        static_assert(std::size(ROWS) == DF_KIND_COUNT, "one row per kind");

        // The size check alone would pass a table with swapped or doubled rows. DF_CREATE_INDEX
        // has value 8 and must be the ninth row; with DF_CREATE_SCHEMA there instead, index 8
        // would meet kind 9 and the result would be false.
        constexpr bool RowsInKindOrder()
        {
            for (std::size_t index = 0; index < std::size(ROWS); ++index)
            {
                if (static_cast<std::size_t>(ROWS[index].m_kind) != index)
                {
                    return false;
                }
            }
            return true;
        }

        static_assert(RowsInKindOrder(), "rows are indexed by kind");

        using Records = std::array<DynamicFunction, DF_KIND_COUNT>;

        // The initializer of a local static runs once even when several threads arrive together,
        // so no caller sees a half-filled array. Static initializers elsewhere that run before
        // s_loadTimeRecords may call this as well.
        const Records& GetRecords()
        {
            // Results may hand the records out while the process exits: never destroyed.
            static const Records* const s_records = [] {
                auto* records = new Records();
                for (const DynamicFunctionRow& row : ROWS)
                {
                    DynamicFunction& record = (*records)[static_cast<std::size_t>(row.m_kind)];
                    record.m_code = row.m_code;
                    record.m_text = Support::kelvo_wstring(row.m_text);
                }
                return records;
            }();
            return *s_records;
        }

        /// Built with the library, before any result asks.
        [[maybe_unused]] const Records& s_loadTimeRecords = GetRecords();
    }

    const DynamicFunction& DynamicFunction::Get(DynamicFunctionKind in_kind)
    {
        // Must come before the lookup: a kind of -1 cast to std::size_t becomes a huge index, far
        // outside the array.
        KELVO_ASSERT((DF_EMPTY <= in_kind) && (DF_KIND_COUNT > in_kind));
        return GetRecords()[static_cast<std::size_t>(in_kind)];
    }

    const DynamicFunction& DynamicFunction::GetEmpty()
    {
        return Get(DF_EMPTY);
    }
}
