#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IColumn;
}

namespace Kelvo::SQLEngine
{
    /// The name of a data source's result column (held as it is, or directly), read in
    /// place from its record; null for any other column, whose name is asked for. Names are
    /// read for every column in scope per statement, and a copy of each was most of the
    /// cost of reading them. The exact types are compared (a cast to the base would cost as
    /// much as the copy).
    const Support::kelvo_wstring* AEKeptColumnName(const DSI::IColumn* in_column);
}
