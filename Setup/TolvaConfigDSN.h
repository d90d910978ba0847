#pragma once

namespace Kelvo::Tolva
{
    /// The data source configuration behind the installer entry points. This build has no
    /// configuration dialog: every request is refused at once with an installer error
    /// ("request failed" and a text saying to edit odbc.ini) and FALSE, so an application
    /// never waits on a prompt nobody can answer. Data sources are written to odbc.ini.
    ///
    /// The arguments are the installer's, passed on unchanged by ConfigDSN and ConfigDSNW.
    int ConfigDSNFromAnsi(void* in_parentWindow, unsigned short in_request, const char* in_driverDescription,
                          const char* in_attributes);

    int ConfigDSNFromWide(void* in_parentWindow, unsigned short in_request, const unsigned short* in_driverDescription,
                          const unsigned short* in_attributes);

    /// The text of the installer error the two post.
    const char* GetConfigDSNUnavailableText();
}
