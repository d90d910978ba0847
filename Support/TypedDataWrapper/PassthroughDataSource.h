#pragma once

#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/DataRequest.h"
#include "Support/TypedDataWrapper/IDataSource.h"

namespace Kelvo::Support
{
    class ISqlDataWrapper;
    class SqlData;

    /// Serves the upstream's value unchanged when source and target types are equivalent:
    /// the upstream fills a pass-through holder (SqlDataFactory::
    /// CreateWrapperForStandardEquivalentTypes) that hands the value to the request's holder
    /// without a converter or, for variable-length values, a copy.
    class PassthroughDataSource : public IDataSource
    {
    public:
        /// Takes the wrapper holder; in_wrapper is its wrapping face. The upstream is
        /// borrowed.
        PassthroughDataSource(IDataSource* in_upstream, std::unique_ptr<SqlData> in_wrapperHolder, ISqlDataWrapper* in_wrapper);

        ~PassthroughDataSource() override;

        std::int64_t RetrieveData(DataRequest& io_dataRequest) override;

    private:
        IDataSource* m_upstream;
        std::unique_ptr<SqlData> m_wrapperHolder;
        ISqlDataWrapper* m_wrapper;
        DataRequest m_request;
    };
}
