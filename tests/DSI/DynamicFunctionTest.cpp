/*
 * Checks the lookup that turns a statement kind into a shared record of its text and diagnostic
 * code. A table lists what is expected for each kind apart from the empty one, and a set of record
 * addresses proves that no two kinds share a record and that no kind was left out. The remaining
 * tests cover the empty record and values outside the enumeration.
 */
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DSI/DynamicFunction.h"

using namespace Kelvo::DSI;

namespace
{
    TEST(DynamicFunctionTest, RecordsCarryTheirTextAndCode)
    {
        struct Case
        {
            DynamicFunctionKind m_kind;
            const char* m_text;
            std::int16_t m_code;
        };
        // The codes are ODBC's, where ODBC has one.
        const Case cases[] = {
            {DF_ALTER_DOMAIN, "ALTER DOMAIN", SQL_DIAG_ALTER_DOMAIN},
            {DF_ALTER_TABLE, "ALTER TABLE", SQL_DIAG_ALTER_TABLE},
            {DF_CALL, "CALL", SQL_DIAG_CALL},
            {DF_CREATE_ASSERTION, "CREATE ASSERTION", SQL_DIAG_CREATE_ASSERTION},
            {DF_CREATE_CHARACTER_SET, "CREATE CHARACTER SET", SQL_DIAG_CREATE_CHARACTER_SET},
            {DF_CREATE_COLLATION, "CREATE COLLATION", SQL_DIAG_CREATE_COLLATION},
            {DF_CREATE_DOMAIN, "CREATE DOMAIN", SQL_DIAG_CREATE_DOMAIN},
            {DF_CREATE_INDEX, "CREATE INDEX", -1},
            {DF_CREATE_SCHEMA, "CREATE SCHEMA", SQL_DIAG_CREATE_SCHEMA},
            {DF_CREATE_TABLE, "CREATE TABLE", SQL_DIAG_CREATE_TABLE},
            {DF_CREATE_TRANSLATION, "CREATE TRANSLATION", SQL_DIAG_CREATE_TRANSLATION},
            {DF_CREATE_VIEW, "CREATE VIEW", SQL_DIAG_CREATE_VIEW},
            {DF_DELETE_WHERE, "DELETE WHERE", SQL_DIAG_DELETE_WHERE},
            {DF_DROP_ASSERTION, "DROP ASSERTION", SQL_DIAG_DROP_ASSERTION},
            {DF_DROP_CHARACTER_SET, "DROP CHARACTER SET", SQL_DIAG_DROP_CHARACTER_SET},
            {DF_DROP_COLLATION, "DROP COLLATION", SQL_DIAG_DROP_COLLATION},
            {DF_DROP_DOMAIN, "DROP DOMAIN", SQL_DIAG_DROP_DOMAIN},
            {DF_DROP_INDEX, "DROP INDEX", -2},
            {DF_DROP_SCHEMA, "DROP SCHEMA", SQL_DIAG_DROP_SCHEMA},
            {DF_DROP_TABLE, "DROP TABLE", SQL_DIAG_DROP_TABLE},
            {DF_DROP_TRANSLATION, "DROP TRANSLATION", SQL_DIAG_DROP_TRANSLATION},
            {DF_DROP_VIEW, "DROP VIEW", SQL_DIAG_DROP_VIEW},
            {DF_DYNAMIC_DELETE_CURSOR, "DYNAMIC DELETE CURSOR", SQL_DIAG_DYNAMIC_DELETE_CURSOR},
            {DF_DYNAMIC_UPDATE_CURSOR, "DYNAMIC UPDATE CURSOR", SQL_DIAG_DYNAMIC_UPDATE_CURSOR},
            {DF_GRANT, "GRANT", SQL_DIAG_GRANT},
            {DF_INSERT, "INSERT", SQL_DIAG_INSERT},
            {DF_REVOKE, "REVOKE", SQL_DIAG_REVOKE},
            {DF_SELECT_CURSOR, "SELECT CURSOR", SQL_DIAG_SELECT_CURSOR},
            {DF_UPDATE_WHERE, "UPDATE WHERE", SQL_DIAG_UPDATE_WHERE},
            {DF_UPSERT, "UPSERT", SQL_DIAG_UPDATE_WHERE},
        };
        // Starts with the empty record, which has no row in the table: 30 rows plus this one make
        // 31 records, the number compared with DF_KIND_COUNT below.
        std::set<const DynamicFunction*> seen{&DynamicFunction::GetEmpty()};
        for (const Case& c : cases)
        {
            const DynamicFunction& record = DynamicFunction::Get(c.m_kind);
            EXPECT_EQ(c.m_text, record.m_text.GetAsUTF8());
            EXPECT_EQ(c.m_code, record.m_code) << c.m_text;
            // Compares addresses, not contents: callers get a reference to the same object each
            // time, not a new record.
            EXPECT_EQ(&record, &DynamicFunction::Get(c.m_kind)) << "one shared record per kind";
            // The insertion fails if two kinds return the same record. The code could not show
            // this, because UPSERT and UPDATE WHERE have the same one.
            EXPECT_TRUE(seen.insert(&record).second) << c.m_text;
        }
        // A kind added to the enumeration without a row in the table makes this fail.
        EXPECT_EQ(static_cast<std::size_t>(DF_KIND_COUNT), seen.size());
    }

    TEST(DynamicFunctionTest, EmptyRecordHasNoText)
    {
        const DynamicFunction& empty = DynamicFunction::GetEmpty();
        EXPECT_EQ(&empty, &DynamicFunction::Get(DF_EMPTY));
        EXPECT_EQ(SQL_DIAG_UNKNOWN_STATEMENT, empty.m_code);
        // The text is null, which is more than being of length zero.
        EXPECT_TRUE(empty.m_text.IsNull());
    }

    TEST(DynamicFunctionTest, KindOutsideTheTableIsRefused)
    {
        // DF_KIND_COUNT is the first value past the last kind and tests the upper bound; the -1
        // below tests the lower one.
        EXPECT_THROW(DynamicFunction::Get(DF_KIND_COUNT), std::runtime_error);
        EXPECT_THROW(DynamicFunction::Get(static_cast<DynamicFunctionKind>(-1)), std::runtime_error);
    }
}
