#include "HiveClient/TolvaRowSetBuffer.h"

#include "HiveClient/TolvaDataRetrieverFactory.h"

namespace Kelvo::Tolva
{
    TolvaRowSetBuffer::TolvaRowSetBuffer()
    {
        m_columnStates.reserve(2);
    }

    TolvaRowSetBuffer::~TolvaRowSetBuffer() = default;

    std::unique_ptr<TolvaRowSetBuffer> TolvaRowSetBuffer::CreateRowSetBuffer(Support::ILogger*, const TolvaSettings&, bool)
    {
        return std::unique_ptr<TolvaRowSetBuffer>(new TolvaRowSetBuffer());
    }
}
