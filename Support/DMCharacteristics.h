#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    /// The ODBC driver manager that loaded the driver: on this platform always unixODBC.
    /// The driver object logs it at start-up ("Detected Driver Manager: %s, %s").
    ///
    /// Read-only after construction; users read the two fields directly.
    class DMCharacteristics
    {
    public:
        /// Where the driver-wide setting "OverrideDM" is read from; the setting reader
        /// registers itself here at start-up.
        using OverrideDMReader = kelvo_string (*)();

        /// Name "unixODBC", version "Unknown". The setting "OverrideDM" can only confirm the
        /// name: any other non-empty value is logged as a warning through the global logger
        /// and ignored.
        DMCharacteristics();

        /// Registers the reader of "OverrideDM" (null: the setting reads as empty). Called
        /// during the single-threaded start-up.
        static void SetOverrideDMReader(OverrideDMReader in_reader) noexcept;

        /// The name every driver manager here has.
        static const kelvo_string& GetUnixODBCName();

        /// "unixODBC"; refers to a process-wide constant.
        const kelvo_string& m_name;

        /// "Unknown": the driver manager does not tell its version.
        const kelvo_string m_version;
    };
}
