#include "ODBC/Common/ODBCKeyMaps.h"

#include <sql.h>
#include <sqlext.h>

namespace Kelvo::ODBC
{
    const ODBCKeyMaps::EnvironmentMaps& ODBCKeyMaps::GetEnvironmentMaps()
    {
        static const auto* const s_maps = new EnvironmentMaps{
            {
                {SQL_ATTR_OUTPUT_NTS, 1},
                {SQL_ATTR_ODBC_VERSION, 3},
                {203, 5},
                {204, 6},
            },
            {
                {SQL_MAX_DRIVER_CONNECTIONS, 2},
            }};
        return *s_maps;
    }

    const ODBCKeyMaps::KeyMap& ODBCKeyMaps::GetDriverMap()
    {
        static const auto* const s_map = new KeyMap{
            {SQL_ACTIVE_ENVIRONMENTS, 1},
            {SQL_ASYNC_MODE, 2},
            {SQL_DRIVER_ODBC_VER, 4},
            {SQL_FILE_USAGE, 6},
            {SQL_ODBC_INTERFACE_CONFORMANCE, 11},
            {SQL_STANDARD_CLI_CONFORMANCE, 13},
            {SQL_XOPEN_CLI_YEAR, 16},
            {SQL_ASYNC_DBC_FUNCTIONS, 28},
        };
        return *s_map;
    }

    bool ODBCKeyMaps::Find(const KeyMap& in_map, std::int32_t in_key, std::int32_t& out_propertyId)
    {
        const auto found = in_map.find(in_key);
        if (found == in_map.end())
        {
            return false;
        }
        out_propertyId = found->second;
        return true;
    }

    bool ODBCKeyMaps::FindEnvironmentInfo(std::int32_t in_key, std::int32_t& out_propertyId)
    {
        return Find(GetEnvironmentMaps().m_infoTypes, in_key, out_propertyId);
    }
}
