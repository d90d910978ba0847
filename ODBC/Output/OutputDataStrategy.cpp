/*
 * Holds the state that strategies share while one value goes out in pieces, and the rules they
 * apply to it. Restart rewinds the adaptor and the strategy together for a new value. A target
 * must be set before a piece is written, because m_target starts null and the helpers for NULL,
 * address and length dereference it.
 */
#include "ODBC/Output/OutputDataStrategy.h"

#include <algorithm>

#include "DSI/DSIDriverSingleton.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Output/OutputDataAdaptor.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    OutputDataStrategy::OutputDataStrategy(
        OutputConverter* in_owner,
        OutputDataAdaptor* in_adaptor,
        SQLSMALLINT in_cType,
        bool in_resetNeeded,
        bool in_computeTotal)
        : m_converter(in_owner),
          m_adaptor(in_adaptor),
          m_cType(in_cType),
          m_resetHook(in_resetNeeded),
          m_computeTotal(in_computeTotal)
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
        // Runs last, and only for a strategy that passed in_resetNeeded; an override of Reset
        // alone is not enough to be called here.
        if (m_resetHook)
        {
            Reset();
        }
    }

    std::int32_t OutputDataStrategy::GetRetrieveChunkSize()
    {
        constexpr std::int32_t DEFAULT_RETRIEVE_DATA_CHUNK_SIZE = 65532;
        const std::int32_t size = DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE;
        return (0 < size) ? size : DEFAULT_RETRIEVE_DATA_CHUNK_SIZE;
    }

    std::int32_t OutputDataStrategy::GetRetrieveForLength()
    {
        return DSI::DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH;
    }

    bool OutputDataStrategy::HandleNullChunk(const Support::SqlData& in_chunk, SQLLEN* out_indicator, Outcome& out_outcome)
    {
        if (!in_chunk.IsNull())
        {
            return false;
        }
        // At offset 0 a NULL is the value itself. At offset 100, say, part of a value has already
        // been read, so a NULL contradicts it.
        if (0 != m_sourceOffset)
        {
            ThrowInvalidSourceData("DSII returned NULL data _after_ initial retrieval.");
        }
        // Done before the indicator is looked at, so the target is marked NULL under both
        // outcomes.
        m_target->SetNull(true);
        m_dataRemaining = false;
        if (nullptr == out_indicator)
        {
            out_outcome = OUTPUT_NULL_WITHOUT_INDICATOR;
            return true;
        }
        *out_indicator = SQL_NULL_DATA;
        out_outcome = OUTPUT_COMPLETE;
        return true;
    }

    void OutputDataStrategy::ThrowInvalidSourceData(const char* in_reason)
    {
        KELVO_TRACE(1, "%s", in_reason);
        throw ODBCInternalException(Support::kelvo_wstring(MessageKeys::InvalidSrcData));
    }

    unsigned char* OutputDataStrategy::GetTargetAddress() const
    {
        return static_cast<unsigned char*>(m_target->GetBufferAtOffset());
    }

    std::int64_t OutputDataStrategy::GetTargetBufferLength() const
    {
        // A negative length such as -3 becomes 0, which callers treat as no room.
        return std::max<std::int64_t>(0, m_target->GetMetadata()->GetBufferLength());
    }
}
