#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::DSI
{
    class DSIResults;
    class IResult;

    /// Hands out the results of a DSIResults list one by one: the first Next gives the
    /// current result without moving, each later Next moves the list on first. The reader
    /// owns the list or borrows it, as it was made.
    class DSIResultsReader
    {
    public:
        /// Over a borrowed list (may be null), which must outlive the reader.
        explicit DSIResultsReader(DSIResults* in_results);

        /// Over a list the reader owns (may be null).
        explicit DSIResultsReader(std::unique_ptr<DSIResults> in_results);

        DSIResultsReader(const DSIResultsReader&) = delete;
        DSIResultsReader& operator=(const DSIResultsReader&) = delete;

        virtual ~DSIResultsReader();

        /// False without a list; otherwise writes the list's count.
        virtual bool GetResultCount(std::uint64_t& out_count);

        /// False without a list; otherwise the list's answer.
        virtual bool GetCurrentParamSet(std::uint32_t& out_paramSet);

        /// The next result; null without a list or once the list has no further result.
        virtual IResult* Next();

    private:
        std::unique_ptr<DSIResults> m_ownedResults;
        DSIResults* m_results;
        bool m_isStarted = false;
    };
}
