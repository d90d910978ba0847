#pragma once

// Value expressions and helpers shared by the hash aggregate tests.

#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../ETreeTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/SQLState.h"

namespace Kelvo::SQLEngine::AggregateTesting
{
    using Bytes = std::optional<std::vector<std::uint8_t>>;

    template <typename T>
    Bytes Of(const T& in_value)
    {
        std::vector<std::uint8_t> bytes(sizeof(T));
        std::memcpy(bytes.data(), &in_value, sizeof(T));
        return bytes;
    }

    /// A value expression whose current value the test sets (nullopt: NULL).
    class SettableValue : public ETValueExpr
    {
    public:
        void AcceptVisitor(ETNodeVisitor*) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_PARAMETER;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("SettableValue");
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            Support::SqlData* data = io_request.GetSqlData();
            if (!m_value)
            {
                data->SetNull(true);
                return false;
            }
            data->SetNull(false);
            if (data->GetMetadata()->IsCharacterOrBinaryType())
            {
                data->SetLength(static_cast<std::uint32_t>(m_value->size()));
            }
            std::memcpy(data->GetBuffer(), m_value->data(), m_value->size());
            return false;
        }

        Bytes m_value;
    };

    /// Whether two values' bytes hold equal values of T (padding bytes aside).
    template <typename T>
    bool SameValue(const Bytes& in_left, const Bytes& in_right)
    {
        if (!in_left || !in_right)
        {
            return in_left.has_value() == in_right.has_value();
        }
        T left;
        T right;
        std::memcpy(&left, in_left->data(), sizeof(T));
        std::memcpy(&right, in_right->data(), sizeof(T));
        return left == right;
    }

    /// The message key of the ErrorException the call raises ("" when none).
    inline std::string ErrorKeyOf(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const Support::ErrorException& e)
        {
            return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        }
        return std::string();
    }

    /// The SQLSTATE of the ErrorException the call raises ("" when none).
    inline std::string SqlStateOf(const std::function<void()>& in_call, std::vector<std::string>* out_parameters = nullptr)
    {
        try
        {
            in_call();
        }
        catch (const Support::ErrorException& e)
        {
            if (nullptr != out_parameters)
            {
                for (const Support::kelvo_wstring& parameter : e.GetMessageParameters())
                {
                    out_parameters->push_back(parameter.GetAsUTF8());
                }
            }
            return Support::SQLState(e.GetDiagState()).GetCString();
        }
        return std::string();
    }
}
