#pragma once

#include <cstdint>
#include <memory>

#include "DSI/TemporaryTable/LongDataCache.h"

namespace Kelvo::Support
{
    class IFile;
}

namespace Kelvo::SQLEngine
{
    class ETRelationalExpr;

    /// The width a long column counts for when a join sizes its largest row: only a marker
    /// and a few bytes of the value stay in the row.
    constexpr std::uint32_t JOIN_LONG_DATA_WIDTH = 256;

    /// The long values of one side of a hash join: each is pulled from the side's relation
    /// in chunks into the cache file as its row is staged, and a marker of the cache's
    /// indicator size stands for it in the stored rows.
    class JoinLongDataCache : public DSI::LongDataCache
    {
    public:
        /// Over a file from the swap-file factory unless one is given.
        explicit JoinLongDataCache(std::unique_ptr<Support::IFile> in_file = nullptr);

        /// The relation the values come from (not owned).
        void SetSourceRelation(ETRelationalExpr* in_relation)
        {
            m_sourceRelation = in_relation;
        }

        /// A piece of a cached value into the destination, at its offset and maximum size;
        /// true while more remains.
        bool RetrieveData(const Support::SqlData* in_marker, Support::SqlData* io_destination, std::int64_t in_offset,
                          std::int64_t in_maxSize);

    protected:
        /// Fetches the next chunk of the column's current value from the source relation;
        /// SEInvalidArgumentException without one.
        bool RetrieveSourceDataToCache(std::uint16_t in_column, Support::SqlData* io_holder, std::uint64_t in_offset,
                                       std::uint32_t in_maxSize) override;

    private:
        ETRelationalExpr* m_sourceRelation = nullptr;
    };
}
