#include "ODBC/Common/ODBCFunctionsHelper.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ODBC/Common/ODBCFunctionTable.h"
#include "Support/Assertions.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// The number unixODBC's header gives SQLCancelHandle.
        constexpr SQLUSMALLINT DRIVER_MANAGER_API_SQLCANCELHANDLE = 1022;

        /// ODBC 2 functions and the ODBC 3 function that stands for each.
        constexpr std::array<std::pair<SQLUSMALLINT, SQLUSMALLINT>, 16> ODBC2_FUNCTIONS = {{
            {SQL_API_SQLALLOCCONNECT, SQL_API_SQLALLOCHANDLE},
            {SQL_API_SQLALLOCENV, SQL_API_SQLALLOCHANDLE},
            {SQL_API_SQLALLOCSTMT, SQL_API_SQLALLOCHANDLE},
            {SQL_API_SQLBINDPARAMETER, 0},
            {SQL_API_SQLCOLATTRIBUTES, SQL_API_SQLCOLATTRIBUTE},
            {SQL_API_SQLERROR, SQL_API_SQLGETDIAGREC},
            {SQL_API_SQLFREECONNECT, SQL_API_SQLFREEHANDLE},
            {SQL_API_SQLFREEENV, SQL_API_SQLFREEHANDLE},
            {SQL_API_SQLFREESTMT, SQL_API_SQLFREEHANDLE},
            {SQL_API_SQLSETPARAM, SQL_API_SQLBINDPARAMETER},
            {SQL_API_SQLTRANSACT, SQL_API_SQLENDTRAN},
            {SQL_API_SQLGETCONNECTOPTION, SQL_API_SQLGETCONNECTATTR},
            {SQL_API_SQLGETSTMTOPTION, SQL_API_SQLGETSTMTATTR},
            {SQL_API_SQLSETCONNECTOPTION, SQL_API_SQLSETCONNECTATTR},
            {SQL_API_SQLSETSTMTOPTION, SQL_API_SQLSETSTMTATTR},
            {SQL_API_SQLPARAMOPTIONS, SQL_API_SQLSETSTMTATTR},
        }};

        const std::pair<SQLUSMALLINT, SQLUSMALLINT>* FindODBC2(SQLUSMALLINT in_functionId)
        {
            const auto found = std::find_if(ODBC2_FUNCTIONS.begin(), ODBC2_FUNCTIONS.end(), [in_functionId](const auto& in_pair) {
                return in_pair.first == in_functionId;
            });
            return (found == ODBC2_FUNCTIONS.end()) ? nullptr : &*found;
        }

        void SetBit(SQLUSMALLINT* io_bitmap, SQLUSMALLINT in_functionId)
        {
            io_bitmap[in_functionId >> 4] |= static_cast<SQLUSMALLINT>(1u << (in_functionId & 0xF));
        }

        struct Answers
        {
            std::array<SQLUSMALLINT, ODBCFunctionsHelper::ODBC2_ARRAY_SIZE> m_odbc2{};
            std::array<SQLUSMALLINT, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE> m_odbc3{};
        };

        /// Built once from the table; never destroyed.
        const Answers& GetAnswers()
        {
            static const Answers* const s_answers = [] {
                auto* answers = new Answers();
                for (const ODBCFunctionEntry& entry : GetODBCFunctions())
                {
                    if (!entry.m_isAdvertised)
                    {
                        continue;
                    }
                    if (entry.m_functionId < ODBCFunctionsHelper::ODBC2_ARRAY_SIZE)
                    {
                        answers->m_odbc2[entry.m_functionId] = SQL_TRUE;
                    }
                    SetBit(answers->m_odbc3.data(), entry.m_functionId);
                    if (KELVO_API_SQLCANCELHANDLE == entry.m_functionId)
                    {
                        SetBit(answers->m_odbc3.data(), DRIVER_MANAGER_API_SQLCANCELHANDLE);
                    }
                }
                for (const auto& [odbc2, replacement] : ODBC2_FUNCTIONS)
                {
                    answers->m_odbc2[odbc2] = SQL_TRUE;
                }
                return answers;
            }();
            return *s_answers;
        }
    }

    bool ODBCFunctionsHelper::IsSupported(SQLUSMALLINT in_functionId)
    {
        const auto functions = GetODBCFunctions();
        return std::any_of(functions.begin(), functions.end(), [in_functionId](const ODBCFunctionEntry& in_entry) {
            return in_entry.m_isAdvertised && (in_entry.m_functionId == in_functionId);
        });
    }

    void ODBCFunctionsHelper::GetFunctionsODBC2(SQLUSMALLINT* io_supported)
    {
        KELVO_ASSERT_MSG(nullptr != io_supported, "%s", "io_supported");
        std::copy(GetAnswers().m_odbc2.begin(), GetAnswers().m_odbc2.end(), io_supported);
    }

    void ODBCFunctionsHelper::GetFunctionsODBC3(SQLUSMALLINT* io_supported)
    {
        KELVO_ASSERT_MSG(nullptr != io_supported, "%s", "io_supported");
        std::copy(GetAnswers().m_odbc3.begin(), GetAnswers().m_odbc3.end(), io_supported);
    }

    void ODBCFunctionsHelper::GetFunction(SQLUSMALLINT in_functionId, SQLUSMALLINT* io_supported, SQLINTEGER in_odbcVersion)
    {
        KELVO_ASSERT_MSG(nullptr != io_supported, "%s", "io_supported");
        bool supported = IsSupported(in_functionId);
        if (!supported)
        {
            const auto* const odbc2 = FindODBC2(in_functionId);
            if (nullptr != odbc2)
            {
                supported = (SQL_OV_ODBC2 == in_odbcVersion) || ((0 != odbc2->second) && IsSupported(odbc2->second));
            }
        }
        *io_supported = supported ? SQL_TRUE : SQL_FALSE;
    }
}
