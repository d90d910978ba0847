#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ODBC/ODBCDiagnostics/IParameterSetMapper.h"

namespace Kelvo::ODBC
{
    class AppDescriptor;

    /// Which application parameter sets (rows of the bound parameter arrays) one execution
    /// sends to the data source, and the translation between the application's row numbers
    /// and the data source's numbers, which count only the rows not marked SQL_PARAM_IGNORE.
    class ParameterSets : public IParameterSetMapper
    {
    public:
        /// A run of consecutive rows that are sent.
        struct Chunk
        {
            std::uint32_t StartOffset; ///< 0-based application row of the first row
            std::uint32_t Length;      ///< rows in the chunk, at least 1
            std::uint32_t DSIIOffset;  ///< rows sent before the chunk
        };

        /// Walks the sent rows in order. The sets must outlive it and stay unchanged.
        class Iterator
        {
        public:
            /// With in_moveToFirst the iterator already stands on the first sent row, which
            /// must exist.
            Iterator(const ParameterSets& in_sets, bool in_moveToFirst);

            /// The 0-based application row of the next sent row; false past the last.
            bool GetNextParameterSet(std::uint32_t& out_applicationIndex);

            /// The 0-based application row the iterator stands on (after a successful move).
            std::uint32_t GetCurrentApplicationIndex() const;

        private:
            const std::vector<Chunk>* m_chunks;
            std::size_t m_chunk = 0;
            std::uint32_t m_position = 0;
        };

        /// With in_useArrays false (no parameters) exactly one set; otherwise the APD's
        /// array size and operation array decide.
        ParameterSets(AppDescriptor& in_apd, bool in_useArrays);

        ParameterSets(const ParameterSets& in_other);
        ParameterSets& operator=(const ParameterSets& in_other);

        static std::vector<Chunk> CreateChunks(AppDescriptor& in_apd, bool in_useArrays);

        /// The application's rows, ignored ones included.
        std::uint32_t GetTotalNumParameterSets() const
        {
            return m_total;
        }

        /// The rows sent.
        std::uint32_t GetNumParameterSets() const
        {
            return m_nonIgnored;
        }

        const std::vector<Chunk>& GetChunks() const
        {
            return m_chunks;
        }

        /// 0-based application row (sent) to 1-based data-source set number.
        std::uint32_t MapApplicationParameterSetToDSIIParameterSet(std::uint32_t in_physicalIndex) const;

        /// 1-based data-source set number to 1-based application row; 0 and negative
        /// numbers pass through, numbers beyond the sent rows give -2.
        std::int64_t MapDSIIParameterSetToApplicationParameterSet(std::int64_t in_parameterSet) const override;

        /// The same for a number that must be a sent set (assertion otherwise).
        std::uint32_t MapDSIIParameterSetToApplicationParameterSetStrict(std::uint32_t in_parameterSet) const;

    private:
        std::uint32_t LookupApplicationIndex(std::uint32_t in_dsiIndex) const;

        std::vector<Chunk> m_chunks;
        std::uint32_t m_total;
        std::uint32_t m_nonIgnored;
        // The chunk of the last data-source lookup: the status set maps set after set.
        mutable std::size_t m_cachedChunk = 0;
    };
}
