#pragma once

#include <optional>
#include <string>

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

    /// IFNULL(a, b): a is evaluated once, whole, and gives the caller's request (or the piece
    /// of it asked for) unless it is NULL; b is evaluated only then. Reading a twice, to test
    /// it and for its value, would double the work at each level of IFNULL nested in a.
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
            const Support::SqlData* first = Retrieve(0);
            if (nullptr != first)
            {
                return SatisfyWith(io_request, *first);
            }
            io_request.GetSqlData()->SetNull(false);
            return m_argumentPtrs[1]->RetrieveData(io_request);
        }
    };
}

namespace Kelvo::SQLEngine
{
    /// DATABASE and USER: the connection's current catalog or user name as it was when the
    /// statement was built; NULL when the connection has none.
    class ETConnectionTextFn : public ETScalarFn
    {
    public:
        ETConnectionTextFn(const char* in_name, std::optional<std::u16string> in_text) :
            m_name(in_name),
            m_text(std::move(in_text))
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(m_name);
        }

        bool RetrieveData(ETDataRequest& io_request) override;

    private:
        const char* m_name;
        std::optional<std::u16string> m_text;
    };
}
