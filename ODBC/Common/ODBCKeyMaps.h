#pragma once

#include <cstdint>
#include <map>

namespace Kelvo::ODBC
{
    /// The fixed maps from ODBC keys to DSI property ids: environment attributes to DSI
    /// environment properties, information types answered by the environment, and
    /// information types answered by the DSI driver. Built once, never changed.
    class ODBCKeyMaps
    {
    public:
        using KeyMap = std::map<std::int32_t, std::int32_t>;

        /// The two environment maps: attributes first, then information types.
        struct EnvironmentMaps
        {
            KeyMap m_attributes;
            KeyMap m_infoTypes;
        };

        ODBCKeyMaps() = delete;

        static const EnvironmentMaps& GetEnvironmentMaps();

        /// Information types read from DSI driver properties.
        static const KeyMap& GetDriverMap();

        /// True, with the property id, when the key is in the map.
        static bool Find(const KeyMap& in_map, std::int32_t in_key, std::int32_t& out_propertyId);

        /// Find in the environment's information-type map.
        static bool FindEnvironmentInfo(std::int32_t in_key, std::int32_t& out_propertyId);
    };
}
