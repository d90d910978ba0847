#include "ODBC/ODBCDiagnostics/DiagRecord.h"

#include "ODBC/ODBCDiagnostics/SQLStateTables.h"

namespace Kelvo::ODBC
{
    void DiagRecord::ComputeRank()
    {
        m_rank = SQLStateTables::ComputeRank(m_sqlState, m_diagState);
    }
}
