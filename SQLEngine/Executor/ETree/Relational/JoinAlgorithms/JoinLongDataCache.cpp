/*
 * Moves long column values from a relation into a cache file and back out, adapting the relation's
 * requests and 64-bit sizes to the base cache. A source relation has to be set before a value is
 * cached, while reading a cached value back needs just its marker.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinLongDataCache.h"

#include <limits>

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "Support/PlatformAbstraction/IFile.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/DataRequest.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    JoinLongDataCache::JoinLongDataCache(std::unique_ptr<Support::IFile> in_file) :
        DSI::LongDataCache(*Support::SingletonWrapperT<Support::SqlTypeMetadataFactory>::GetInstance(),
                           *Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance(), std::move(in_file))
    {
    }

    bool JoinLongDataCache::RetrieveSourceDataToCache(std::uint16_t in_column, Support::SqlData* io_holder,
                                                      std::uint64_t in_offset, std::uint32_t in_maxSize)
    {
        if (nullptr == m_sourceRelation)
        {
            SETHROW_INVALID_ARG();
        }
        // The request wraps the caller's holder, so the relation writes the chunk straight into
        // it, and the returned flag is the relation's own.
        ETDataRequest request;
        request.SetSqlData(io_holder);
        request.SetOffset(static_cast<std::int64_t>(in_offset));
        request.SetMaxSize(static_cast<std::int64_t>(in_maxSize));
        return m_sourceRelation->RetrieveData(in_column, request);
    }

    bool JoinLongDataCache::RetrieveData(const Support::SqlData* in_marker, Support::SqlData* io_destination,
                                         std::int64_t in_offset, std::int64_t in_maxSize)
    {
        // Sizes that do not fit 32 bits become -1, the request for the whole value; a plain cast
        // would turn 3000000000 into -1294967296. A size of 0 passes through unchanged.
        const std::int32_t maxSize = ((in_maxSize < 0) || (in_maxSize > std::numeric_limits<std::int32_t>::max()))
                                         ? -1
                                         : static_cast<std::int32_t>(in_maxSize);
        // The base class has to be named: an unqualified call would find this overload again and
        // recurse without end.
        return DSI::LongDataCache::RetrieveData(in_marker, io_destination, in_offset, maxSize);
    }
}
