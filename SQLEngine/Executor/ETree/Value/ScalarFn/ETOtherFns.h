#pragma once

#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFn.h"

namespace Kelvo::SQLEngine
{
    /// NULL: every request becomes NULL.
    class ETNullFn : public ETScalarFn
    {
    public:
        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETNullFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
    };

    /// IFNULL(a, b): a probe of a's NULL state (its request asks for no bytes), then the
    /// caller's request is filled by a, or by b when a is NULL. b is evaluated only then.
    class ETIfNullFn : public ETBinaryFnT<std::uint8_t, std::uint8_t>
    {
    public:
        ETIfNullFn(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            ETBinaryFnT(in_argsMetadata, std::move(in_arguments))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETIfNullFn");
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            const bool firstIsNull = (nullptr == Retrieve(0));
            io_request.GetSqlData()->SetNull(false);
            return m_argumentPtrs[firstIsNull ? 1 : 0]->RetrieveData(io_request);
        }
    };
}
