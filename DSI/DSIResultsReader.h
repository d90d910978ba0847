#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class IWarningListener;
}

namespace Kelvo::DSI
{
    class DSIResults;
    class IParameterSetIter;
    class IParameterSetStatusSet;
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

        /// The next result, for a caller that walks the results of an execution over
        /// parameter sets: a reader whose results carry output parameters writes them through
        /// the output iterator and the outcome of their sets into the status set, and posts
        /// warnings to the listener (any of them may be null). The base ignores them and
        /// answers Next(); once it answered null it keeps answering null.
        virtual IResult* Next(
            Support::IWarningListener* in_warningListener,
            IParameterSetIter* in_outputParamSetIter,
            IParameterSetStatusSet* in_paramSetStatusSet);

    private:
        std::unique_ptr<DSIResults> m_ownedResults;
        DSIResults* m_results;
        bool m_isStarted = false;
    };
}
