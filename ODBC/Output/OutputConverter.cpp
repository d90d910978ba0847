/*
 * Holds the parts shared by the output converters: ownership of the adaptor, switching it to
 * another value, and the answer for a NULL.
 */
#include "ODBC/Output/OutputConverter.h"

#include "ODBC/Output/OutputDataAdaptor.h"
#include "Support/Assertions.h"

namespace Kelvo::ODBC
{
    OutputConverter::OutputConverter(
        DSI::IConnection& in_connection,
        DiagManager& in_diagManager,
        std::uint16_t in_number,
        std::unique_ptr<OutputDataAdaptor> in_adaptor) :
        m_connection(in_connection), m_adaptor(std::move(in_adaptor)), m_diagManager(in_diagManager), m_number(in_number)
    {
        // Tests the member because in_adaptor was emptied by the move above.
        KELVO_ASSERT(nullptr != m_adaptor);
    }

    OutputConverter::~OutputConverter() = default;

    void OutputConverter::SetSource(Support::SqlData* in_value)
    {
        // Only the adaptor is told; the number and row kept here stay as they were.
        m_adaptor->ResetSqlData(in_value);
    }

    std::int32_t OutputConverter::SetNullIndicator(SQLLEN* out_indicator)
    {
        if (nullptr == out_indicator)
        {
            return 1;
        }
        *out_indicator = SQL_NULL_DATA;
        return 0;
    }
}
