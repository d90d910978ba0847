#include <gtest/gtest.h>

#include "ODBC/ODBCDiagnostics/SQLStateTables.h"

namespace
{
    using Kelvo::ODBC::SQLStateTables;
    using Kelvo::Support::DiagState;
    using Kelvo::Support::SQLState;

    TEST(SQLStateTablesTest, ODBC2Forms)
    {
        struct Case
        {
            const char* m_odbc3;
            const char* m_odbc2;
        };
        for (const Case& testCase : {
                 Case{"HY000", "S1000"}, Case{"HYT00", "S1T00"}, Case{"HY010", "S1010"}, Case{"HYC00", "S1C00"},
                 Case{"HY024", "S1000"}, Case{"HY014", "S1000"}, Case{"42S02", "S0002"}, Case{"42S22", "S0022"},
                 Case{"07009", "S1002"}, Case{"07005", "24000"}, Case{"22018", "22005"}, Case{"42000", "37000"},
                 Case{"01S07", "01000"}, Case{"01001", "01000"}, Case{"22002", "S1000"}, Case{"25S01", "S1000"},
                 // Kept as they are.
                 Case{"01S02", "01S02"}, Case{"08S01", "08S01"}, Case{"01004", "01004"}, Case{"28000", "28000"},
                 Case{"IM007", "IM007"}, Case{"S1094", "S1094"},
                 // Not in the map: a data source's own state, and 40002.
                 Case{"ABC12", "ABC12"}, Case{"40002", "40002"}})
        {
            EXPECT_STREQ(testCase.m_odbc2, SQLStateTables::MapToODBC2(SQLState(testCase.m_odbc3)).GetCString())
                << testCase.m_odbc3;
        }
    }

    TEST(SQLStateTablesTest, OriginsAndRanks)
    {
        struct Case
        {
            DiagState m_state;
            const char16_t* m_classOrigin;
            const char16_t* m_subclassOrigin;
            std::int32_t m_rank;
        };
        for (const Case& testCase : {
                 Case{Kelvo::Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, u"ISO 9075", u"ODBC 3.0", 200},
                 Case{Kelvo::Support::DIAG_NO_DSN_OR_DRVR_AND_DIALOG_PROHIBITED, u"ODBC 3.0", u"ODBC 3.0", 200},
                 Case{Kelvo::Support::DIAG_GENERAL_ERROR, u"ISO 9075", u"ISO 9075", 201},
                 Case{Kelvo::Support::DIAG_TRANSACTION_SERIALIZATION_FAILURE, u"ISO 9075", u"ISO 9075", 251},
                 Case{Kelvo::Support::DIAG_TRANSACTION_ROLLED_BACK, u"ISO 9075", u"ODBC 3.0", 250},
                 Case{Kelvo::Support::DIAG_TIMEOUT_EXPIRED, u"ISO 9075", u"ODBC 3.0", 200},
                 Case{Kelvo::Support::DIAG_GENERAL_WARNING, u"ISO 9075", u"ISO 9075", 1},
                 // An ODBC-defined warning still ranks as a warning.
                 Case{Kelvo::Support::DIAG_OPT_VAL_CHANGED, u"ISO 9075", u"ODBC 3.0", 1}})
        {
            const SQLState state(testCase.m_state);
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(testCase.m_classOrigin), SQLStateTables::GetClassOrigin(state))
                << testCase.m_state;
            EXPECT_EQ(Kelvo::Support::kelvo_wstring(testCase.m_subclassOrigin),
                      SQLStateTables::GetSubclassOrigin(testCase.m_state))
                << testCase.m_state;
            EXPECT_EQ(testCase.m_rank, SQLStateTables::ComputeRank(state, testCase.m_state)) << testCase.m_state;
        }
        EXPECT_EQ(100, SQLStateTables::ComputeRank(SQLState("02000"), Kelvo::Support::DIAG_GENERAL_ERROR));
    }
}
