/*
 * Puts a TolvaSettings object into the state of a connection to a chosen server version, so that a
 * test can ask for the SQL of that server without connecting to one.
 */
#pragma once

#include <cstdint>

#include "DriverCommon/TolvaSettings.h"

namespace KelvoTest
{
    /// A server profile: its version and Hive dialect level and version.
    struct DialectProfile
    {
        const char* m_name;
        std::uint16_t m_major;
        std::uint16_t m_minor;
        std::uint16_t m_patch;
        std::int32_t m_hiveLevel;
        std::uint16_t m_hiveMajor;
        std::uint16_t m_hiveMinor;
    };

    inline constexpr DialectProfile SERVER_1_4{"1.4", 1, 4, 0, 4, 0, 13};
    inline constexpr DialectProfile SERVER_1_6{"1.6", 1, 6, 0, 4, 1, 1};
    inline constexpr DialectProfile SERVER_2_1{"2.1", 2, 1, 0, 4, 1, 2};
    inline constexpr DialectProfile SERVER_2_2{"2.2", 2, 2, 0, 4, 2, 3};
    inline constexpr DialectProfile SERVER_3_0_0{"3.0.0", 3, 0, 0, 4, 2, 3};
    // Differs from 3.0.0 in the patch number alone, which is enough to flip the switch for adding
    // seconds.
    inline constexpr DialectProfile SERVER_3_0_1{"3.0.1", 3, 0, 1, 4, 2, 3};
    inline constexpr DialectProfile SERVER_3_1_0{"3.1.0", 3, 1, 0, 4, 2, 3};

    /// The versions of a connection to the profile's server and the switches the connect
    /// derives from them for the date and time forms.
    inline void ApplyDialectProfile(const DialectProfile& in_profile, Kelvo::Tolva::TolvaSettings& io_settings)
    {
        // The version fields go in first, because IsServerVersionAtLeast is asked of the same
        // object below. With 3.0.0 the diff, add and Spark 2.2 switches are true and the seconds
        // switch is false; with 1.6 all four are false. Each switch is assigned either way, so one
        // object can take profile after profile.
        io_settings.m_serverMajorVersion = in_profile.m_major;
        io_settings.m_serverMinorVersion = in_profile.m_minor;
        io_settings.m_serverPatchVersion = in_profile.m_patch;
        io_settings.m_hiveVersionLevel = in_profile.m_hiveLevel;
        io_settings.m_hiveMajorVersion = in_profile.m_hiveMajor;
        io_settings.m_hiveMinorVersion = in_profile.m_hiveMinor;
        io_settings.m_isSupportsTimestampDiffNatively = io_settings.IsServerVersionAtLeast(2, 0, 0);
        io_settings.m_isSupportsTimestampAddNatively = io_settings.IsServerVersionAtLeast(3, 0, 0);
        io_settings.m_isSupportsTimestampAddSecondsNatively = io_settings.IsServerVersionAtLeast(3, 0, 1);
        io_settings.m_isSpark22OrLater = io_settings.IsServerVersionAtLeast(2, 2, 0);
    }
}
