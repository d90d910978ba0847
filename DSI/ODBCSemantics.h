#pragma once

namespace Kelvo::DSI
{
    /// The ODBC layer's policy object: the ODBC layer asks the driver for one
    /// (IDriver::CreateODBCSemantics), owns it, and consults it where drivers differ. The
    /// base answers of its operations belong to the ODBC layer and the driver-support layer,
    /// which add them here with their callers.
    class ODBCSemantics
    {
    public:
        ODBCSemantics();
        virtual ~ODBCSemantics();

        ODBCSemantics(const ODBCSemantics&) = delete;
        ODBCSemantics& operator=(const ODBCSemantics&) = delete;
    };
}
