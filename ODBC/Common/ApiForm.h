#pragma once

namespace Kelvo::ODBC
{
    /// Which form of an ODBC function the application called: text arguments and results
    /// are SQLCHAR in the application's ANSI encoding for API_ANSI, SQLWCHAR in the driver
    /// manager's encoding for API_WIDE.
    enum class ApiForm
    {
        API_ANSI,
        API_WIDE
    };
}
