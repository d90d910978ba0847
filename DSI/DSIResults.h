#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResults.h"

namespace Kelvo::DSI
{
    /// The results of one execution in the order they were produced, each with the number
    /// of the parameter set that produced it, and a position over them. The list owns its
    /// results. It belongs to one statement and is used by one thread at a time.
    class DSIResults : public IResults
    {
    public:
        /// One result and its parameter set (1-based; 0 when the result belongs to no single
        /// parameter set).
        struct Record
        {
            /// A null result fails the assertion "!Result.IsNull()".
            Record(std::unique_ptr<IResult> in_result, std::uint32_t in_paramSet);

            std::unique_ptr<IResult> m_result;
            std::uint32_t m_paramSet;
        };

        DSIResults();

        /// An empty list with room for the given number of results.
        explicit DSIResults(std::size_t in_reserve);

        DSIResults(const DSIResults&) = delete;
        DSIResults& operator=(const DSIResults&) = delete;

        ~DSIResults() override;

        /// The result at the position; null past the last record.
        IResult* GetCurrentResult() override;

        /// False past the last record; otherwise writes the current record's parameter set
        /// and answers whether it is non-zero.
        bool GetCurrentParamSet(std::uint32_t& out_paramSet) override;

        /// The number of records. A 64-bit count: a batch of more than 65535 parameter sets
        /// has as many results.
        std::uint64_t GetResultCount() override;

        /// False, and no change, past the last record; otherwise advances and answers
        /// whether a record is current.
        virtual bool MoveToNextResult();

        /// The same as MoveToNextResult.
        bool Next() override;

        /// Back to the first record.
        void Reset() override;

        /// Appends a result not tied to one parameter set, taking ownership.
        void AddResult(std::unique_ptr<IResult> in_result);

        /// Appends a result of a parameter set, taking ownership.
        void AddResult(std::unique_ptr<IResult> in_result, std::uint32_t in_paramSet);

    private:
        std::vector<Record> m_records;
        std::size_t m_position = 0;
    };
}
