#pragma once

// Operand nodes of chosen types and values, and evaluation of the node the arithmetic factory
// builds over them.

#include <sqlext.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Value/ETArithmeticExprFactory.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine::ArithmeticTesting
{
    using Support::SharedPtr;
    using Support::SqlTypeMetadata;
    using MetadataPtr = std::unique_ptr<SqlTypeMetadata>;

    /// An operand node answering one fixed-size value of type T, or NULL.
    template <typename T>
    class Value : public ETTesting::IntValue
    {
    public:
        explicit Value(std::optional<T> in_value) : ETTesting::IntValue(std::nullopt), m_typed(std::move(in_value))
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            ++m_retrievals;
            Support::SqlData* data = io_request.GetSqlData();
            if (!m_typed)
            {
                data->SetNull(true);
                return false;
            }
            data->SetNull(false);
            std::memcpy(data->GetBuffer(), &*m_typed, sizeof(T));
            return false;
        }

        std::optional<T> m_typed;
    };

    /// An operand node answering bytes (character data), or NULL.
    class Bytes : public ETTesting::IntValue
    {
    public:
        explicit Bytes(std::optional<std::string> in_value) : ETTesting::IntValue(std::nullopt), m_bytes(std::move(in_value))
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            ++m_retrievals;
            Support::SqlData* data = io_request.GetSqlData();
            if (!m_bytes)
            {
                data->SetNull(true);
                return false;
            }
            data->SetNull(false);
            data->SetLength(static_cast<std::uint32_t>(m_bytes->size()));
            if (!m_bytes->empty())
            {
                std::memcpy(data->GetBuffer(), m_bytes->data(), m_bytes->size());
            }
            return false;
        }

        std::optional<std::string> m_bytes;
    };

    template <typename T>
    ETValueExprPtr Of(std::optional<T> in_value)
    {
        return ETValueExprPtr(new Value<T>(std::move(in_value)));
    }

    inline ETValueExprPtr Text(std::optional<std::string> in_value)
    {
        return ETValueExprPtr(new Bytes(std::move(in_value)));
    }

    inline MetadataPtr Type(std::int16_t in_sqlType, bool in_isUnsigned = false)
    {
        return ETTesting::Metadata(in_sqlType, in_isUnsigned);
    }

    inline MetadataPtr Exact(std::int16_t in_sqlType, std::int16_t in_precision, std::int16_t in_scale)
    {
        MetadataPtr type = Type(in_sqlType);
        type->SetPrecision(in_precision);
        type->SetScale(in_scale);
        return type;
    }

    /// An interval type with its leading and fractional-seconds precisions.
    inline MetadataPtr Interval(std::int16_t in_sqlType, std::int32_t in_leading, std::int16_t in_fraction = 6)
    {
        MetadataPtr type = Type(in_sqlType);
        type->SetIntervalPrecision(in_leading);
        type->SetPrecision(in_fraction);
        return type;
    }

    /// The node's value for the current row, read as R, or nothing for NULL.
    template <typename R>
    std::optional<R> Evaluate(ETValueExpr& in_node, SqlTypeMetadata* in_resultType)
    {
        ETDataRequest request(in_resultType, true);
        request.SetMaxSize(-1);
        in_node.RetrieveData(request);
        const Support::SqlData* data = request.GetSqlData();
        if (data->IsNull())
        {
            return std::nullopt;
        }
        R value{};
        std::memcpy(&value, data->GetBuffer(), sizeof(R));
        return value;
    }

    /// The bytes of a character result, or nothing for NULL.
    inline std::optional<std::string> EvaluateBytes(ETValueExpr& in_node, SqlTypeMetadata* in_resultType)
    {
        ETDataRequest request(in_resultType, true);
        request.SetMaxSize(-1);
        in_node.RetrieveData(request);
        const Support::SqlData* data = request.GetSqlData();
        if (data->IsNull())
        {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(data->GetBuffer()), data->GetLength());
    }

    inline ETValueExprPtr Binary(
        SEArithmeticExprType in_exprType,
        SqlTypeMetadata* in_result,
        SqlTypeMetadata* in_left,
        ETValueExprPtr in_leftOperand,
        SqlTypeMetadata* in_right,
        ETValueExprPtr in_rightOperand)
    {
        return ETValueExprPtr(ETArithmeticExprFactory::MakeNewBinaryExpr(
            in_exprType, in_result, in_left, std::move(in_leftOperand), in_right, std::move(in_rightOperand), nullptr));
    }

    /// The message key and parameters of an engine or typed-data error.
    struct ErrorInfo
    {
        std::string m_key;
        std::vector<std::string> m_parameters;
    };

    inline ErrorInfo InfoOf(const Support::ErrorException& in_error)
    {
        ErrorInfo info{in_error.GetMessageKeyOrText().GetAsUTF8(), {}};
        for (const Support::kelvo_wstring& parameter : in_error.GetMessageParameters())
        {
            info.m_parameters.push_back(parameter.GetAsUTF8());
        }
        return info;
    }

    /// Runs the action and answers the error it raised ("" key when none).
    template <typename F>
    ErrorInfo ErrorOf(F&& in_action)
    {
        try
        {
            in_action();
        }
        catch (const Support::ErrorException& in_error)
        {
            return InfoOf(in_error);
        }
        return {};
    }
}
