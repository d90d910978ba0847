/*
 * Supplies an operand node for the string function tests that passes its bytes on without decoding
 * them, so malformed text and binary data can be used as arguments.
 */
#pragma once

#include <string>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::SQLEngine::ScalarFnTesting
{
    /// Narrow text served as the bytes given, whatever they are.
    class BytesValue : public ETTesting::IntValue
    {
    public:
        explicit BytesValue(std::string in_bytes) : IntValue(std::nullopt), m_bytes(std::move(in_bytes))
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            // Marks the value as present, so an empty m_bytes is served as empty text.
            io_request.GetSqlData()->SetNull(false);
            return SatisfyWith(io_request, m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
        }

    private:
        std::string m_bytes;
    };
}
