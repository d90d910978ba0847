/*
 * Answers questions about an SQLSTATE from constant tables: its ODBC 2 form, who defines its class
 * and subclass, and its rank among the records of a row. Class questions read the first two
 * characters of the SQLSTATE text, while subclass questions look up the numeric DiagState, so
 * ranking a record takes both values. The map and the two origin texts are built on first use and
 * never freed, which keeps the returned references valid until the process ends.
 */
#include "ODBC/ODBCDiagnostics/SQLStateTables.h"

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "Support/Assertions.h"

namespace Kelvo::ODBC
{
    using Support::DiagState;
    using Support::SQLState;

    namespace
    {
        /// ODBC 3 SQLSTATE to its ODBC 2 form; states that keep their form are not listed
        /// (a lookup that misses returns the state unchanged).
        const std::map<std::string, std::string>& GetODBC2Map()
        {
            // Initialisation of a local static runs once even when several threads arrive
            // together; after that the map is only read, so lookups need no lock.
            static const auto* const s_map = [] {
                auto* map = new std::map<std::string, std::string>();
                // Warnings ODBC 2 knew only as general warnings.
                for (const char* state : {"01001", "01003", "01007", "01S06", "01S07", "01S08", "01S09"})
                {
                    // emplace leaves an existing key alone, so a state put into two of these lists
                    // keeps the form of the earlier one.
                    map->emplace(state, "01000");
                }
                // Errors ODBC 2 knew only as general errors.
                for (const char* state : {"07002", "07S01", "22002", "22007", "22015", "22019", "22025", "25S01",
                                          "25S02", "25S03", "3D000", "3F000", "40003", "44000", "HY000", "HY007",
                                          "HY013", "HY014", "HY016", "HY017", "HY018", "HY019", "HY020", "HY021",
                                          "HY024"})
                {
                    map->emplace(state, "S1000");
                }
                // The driver-manager class HY was S1 in ODBC 2.
                for (const char* state : {"HY001", "HY003", "HY004", "HY008", "HY009", "HY010", "HY011", "HY012",
                                          "HY015", "HY090", "HY091", "HY092", "HY093", "HY095", "HY096", "HY097",
                                          "HY098", "HY099", "HY100", "HY101", "HY103", "HY104", "HY105", "HY106",
                                          "HY107", "HY109", "HY110", "HY111", "HYC00", "HYT00", "HYT01"})
                {
                    // Skips the two characters HY and keeps the rest: HY090 becomes S1090 and
                    // HYC00 becomes S1C00.
                    map->emplace(state, std::string("S1") + (state + 2));
                }
                // Base table, index and column states were S00xx.
                for (const char* state : {"42S01", "42S02", "42S11", "42S12", "42S21", "42S22"})
                {
                    // Skips 42S and keeps the last two digits: 42S01 becomes S0001, 42S22 becomes
                    // S0022.
                    map->emplace(state, std::string("S00") + (state + 3));
                }
                // No prefix rule yields these four, so each pair is spelled out.
                map->emplace("07005", "24000");
                map->emplace("07009", "S1002");
                map->emplace("22018", "22005");
                map->emplace("42000", "37000");
                return map;
            }();
            return *s_map;
        }

        /// The diagnostic states whose subclass ODBC defines.
        constexpr std::array<std::int32_t, 33> ODBC_DEFINED_STATES = {
            7, 8, 9, 11, 12, 20, 26, 28, 29, 44, 45, 46, 56, 57, 58, 59, 60,
            61, 86, 88, 89, 90, 91, 92, 95, 97, 98, 99, 100, 102, 103, 104, 105};

        const Support::kelvo_wstring& IsoOrigin()
        {
            static const auto* const s_text = new Support::kelvo_wstring(u"ISO 9075");
            return *s_text;
        }

        const Support::kelvo_wstring& OdbcOrigin()
        {
            static const auto* const s_text = new Support::kelvo_wstring(u"ODBC 3.0");
            return *s_text;
        }

        /// Class of a set SQLSTATE: its first two characters.
        bool HasClass(SQLState in_state, const char* in_class)
        {
            // Callers must pass a set SQLSTATE; MapToODBC2 tests this itself and does not come
            // through here.
            KELVO_ASSERT_MSG(in_state.IsSet(), "%s", "IsSet()");
            return 0 == std::strncmp(in_state.GetCString(), in_class, 2);
        }
    }

    SQLState SQLStateTables::MapToODBC2(SQLState in_state)
    {
        // An unset state has no text to look up and comes back unset.
        if (!in_state.IsSet())
        {
            return in_state;
        }
        const auto& map = GetODBC2Map();
        const auto found = map.find(in_state.GetCString());
        return (found == map.end()) ? in_state : SQLState(found->second.c_str());
    }

    const Support::kelvo_wstring& SQLStateTables::GetClassOrigin(SQLState in_state)
    {
        return HasClass(in_state, "IM") ? OdbcOrigin() : IsoOrigin();
    }

    bool SQLStateTables::IsODBCDefined(DiagState in_state)
    {
        // The table holds the numeric values of DiagState, so renumbering that enumeration without
        // changing the table would alter both the origins and the ranks.
        for (const std::int32_t state : ODBC_DEFINED_STATES)
        {
            if (state == static_cast<std::int32_t>(in_state))
            {
                return true;
            }
        }
        return false;
    }

    const Support::kelvo_wstring& SQLStateTables::GetSubclassOrigin(DiagState in_state)
    {
        return IsODBCDefined(in_state) ? OdbcOrigin() : IsoOrigin();
    }

    // The class of the SQLSTATE is tested first, so a warning or no-data record gets its fixed
    // rank whatever DiagState comes with it.
    std::int32_t SQLStateTables::ComputeRank(SQLState in_state, DiagState in_diagState)
    {
        // Every warning ranks below the errors of its row, whoever defines its subclass:
        // applications take their error class from the first record.
        if (HasClass(in_state, "01"))
        {
            return 1;
        }
        if (HasClass(in_state, "02"))
        {
            return 100;
        }
        std::int32_t base = 200;
        switch (in_diagState)
        {
            // A failed or possibly failed transaction outranks every other error.
            case Support::DIAG_CONN_FAILURE_IN_TRANSACTION:
            case Support::DIAG_INVALID_TRANSACTION_STATE:
            case Support::DIAG_TRANSACTION_STATE_UNKNOWN:
            case Support::DIAG_TRANSACTION_STILL_ACTIVE:
            case Support::DIAG_TRANSACTION_ROLLED_BACK:
            case Support::DIAG_TRANSACTION_SERIALIZATION_FAILURE:
            case Support::DIAG_TRANSACTION_INTEG_CONSTRAINT_VIOLATION:
            case Support::DIAG_STMT_COMPLETION_UNKNOWN:
            case Support::DIAG_INVALID_TRANSACTION_OPCODE:
                base = 250;
                break;
            default:
                break;
        }
        // The extra point only orders states within a group: a state outside the table gets 201 or
        // 251, and 201 still lies below 250.
        return IsODBCDefined(in_diagState) ? base : base + 1;
    }
}
