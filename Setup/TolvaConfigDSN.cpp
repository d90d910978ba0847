#include "Setup/TolvaConfigDSN.h"

#include <exception>

#include "ODBC/ConnectionSettings/ODBCInstaller.h"

namespace Kelvo::Tolva
{
    namespace
    {
        /// The installer's "request failed" error code.
        constexpr unsigned int CONFIG_DSN_REQUEST_FAILED = 11;

        int RefuseConfigDSN()
        {
            try
            {
                ODBC::ODBCInstaller::PostInstallerError(CONFIG_DSN_REQUEST_FAILED, GetConfigDSNUnavailableText(), nullptr);
            }
            catch (const std::exception&)
            {
                // A process without the installer library simply gets no error text.
            }
            return 0;
        }
    }

    const char* GetConfigDSNUnavailableText()
    {
        return "The data source configuration dialog is not available; add or change the data source in "
               "odbc.ini.";
    }

    int ConfigDSNFromAnsi(void* /* in_parentWindow */, unsigned short /* in_request */,
                          const char* /* in_driverDescription */, const char* /* in_attributes */)
    {
        return RefuseConfigDSN();
    }

    int ConfigDSNFromWide(void* /* in_parentWindow */, unsigned short /* in_request */,
                          const unsigned short* /* in_driverDescription */, const unsigned short* /* in_attributes */)
    {
        return RefuseConfigDSN();
    }
}
