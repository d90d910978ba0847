#pragma once

#include "Support/ConnectionSetting.h"

namespace Kelvo::Support
{
    /// ODBC connection strings to setting maps and back.
    ///
    /// A connection string is a list of key=value pairs separated by ';'. A value that
    /// begins with '{' runs to the first '}' not followed by another '}', and inside it "}}"
    /// stands for '}'; such a value may hold ';', '=' and blanks. Blanks around keys and
    /// before a value are not part of them; the first occurrence of a key wins.
    ///
    /// Writing back, every value is escaped here (EscapeValue), so a value read from
    /// anywhere can never add a key of its own to the string.
    class ConnectionSettingParser
    {
    public:
        /// Parses the string into out_values (each value unbraced, "}}" made single) and
        /// out_rawValues (each value exactly as written, braces included); both are
        /// tag-VARIANT_WSTRING values, an empty value an empty string. A key already in
        /// out_values is skipped in both maps.
        ///
        /// Returns true when, among the keys read, the first that is DRIVER or DSN
        /// (ignoring case) is DRIVER; false when it is DSN or neither occurs.
        ///
        /// A NULL string and a malformed one throw SupportException ("InvalidConnStr"); the
        /// pairs read before the error stay in the maps.
        static bool ParseConnectionString(
            const kelvo_wstring& in_connectionString,
            ConnectionSettingMap& out_values,
            ConnectionSettingMap& out_rawValues);

        /// The browse-connect response: per entry in map order "*" for an optional setting,
        /// the key, ":" and the label when there is one, "=", the one allowed value or the
        /// values in braces separated by ',', then ";".
        static kelvo_wstring ToBrowseString(const ConnectionSettingResponseMap& in_settings);

        /// The completed connection string: "key=value;" per entry in map order, each value
        /// escaped with EscapeValue, with the DRIVER entry (in_driverFirst) or the DSN entry
        /// moved to the front. Pass unescaped values (the out_values of a parse).
        static kelvo_wstring ToConnectionString(const ConnectionSettingMap& in_settings, bool in_driverFirst);

        /// The value in braces, with every '}' doubled, when it holds an ODBC reserved
        /// character (! ( ) * , ; = ? @ [ ] { }) or begins with white space (which the parser
        /// would drop); otherwise the value unchanged. NULL stays NULL.
        static kelvo_wstring EscapeValue(const kelvo_wstring& in_value);
    };
}
