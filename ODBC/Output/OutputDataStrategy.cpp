#include "ODBC/Output/OutputDataStrategy.h"

#include "ODBC/Output/OutputDataAdaptor.h"
#include "Support/TypedDataWrapper/ConversionResult.h"

namespace Kelvo::ODBC
{
    OutputDataStrategy::OutputDataStrategy(
        OutputConverter* in_converter,
        OutputDataAdaptor* in_adaptor,
        SQLSMALLINT in_cType,
        bool in_resetHook,
        bool in_totalLength)
        : m_converter(in_converter),
          m_adaptor(in_adaptor),
          m_cType(in_cType),
          m_resetHook(in_resetHook),
          m_totalLength(in_totalLength)
    {
    }

    OutputDataStrategy::~OutputDataStrategy() = default;

    void OutputDataStrategy::Reset()
    {
    }

    void OutputDataStrategy::Restart()
    {
        m_sourceOffset = 0;
        m_dataRemaining = true;
        if (nullptr != m_adaptor)
        {
            m_adaptor->Restart();
        }
        if (m_resetHook)
        {
            Reset();
        }
    }
}
