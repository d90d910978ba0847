#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../ETreeTestSupport.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine::ETTesting
{
    /// How a test operand writes one value into a request.
    template <typename T>
    struct ValueWriter
    {
        /// A NULL sets only the mark, as a retrieval may: the request's length and bytes stay
        /// what they were, so a node must reset them itself.
        static void Write(ETDataRequest& io_request, const std::optional<T>& in_value)
        {
            Support::SqlData* data = io_request.GetSqlData();
            if (!in_value)
            {
                data->SetNull(true);
                return;
            }
            data->SetNull(false);
            if constexpr (std::is_same_v<T, std::string>)
            {
                SatisfyWith(io_request, in_value->data(), static_cast<std::uint32_t>(in_value->size()));
            }
            else
            {
                *static_cast<T*>(data->GetBuffer()) = *in_value;
            }
        }
    };

    /// A settable value of type T (std::string for character data, as bytes of the
    /// request's encoding); counts its retrievals and can be made to fail them.
    template <typename T>
    class TypedValue : public IntValue
    {
    public:
        explicit TypedValue(std::optional<T> in_value) : IntValue(std::nullopt), m_typed(std::move(in_value))
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            ++m_retrievals;
            if (m_failRetrieve)
            {
                throw std::runtime_error("retrieve failed");
            }
            ValueWriter<T>::Write(io_request, m_typed);
            return false;
        }

        std::optional<T> m_typed;
        bool m_failRetrieve = false;
    };

    template <typename T>
    Support::SharedPtr<TypedValue<T>> Value(std::optional<T> in_value)
    {
        return Support::SharedPtr<TypedValue<T>>(new TypedValue<T>(std::move(in_value)));
    }

    /// A one-column subquery over values of type T; counts Reset, Move and RetrieveData.
    template <typename T>
    class TypedRelation : public VectorRelation
    {
    public:
        explicit TypedRelation(std::vector<std::optional<T>> in_rows) :
            VectorRelation(std::vector<OptionalInt>(in_rows.size())),
            m_typedRows(std::move(in_rows))
        {
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            EXPECT_EQ(0, in_column);
            ++m_retrievals;
            ValueWriter<T>::Write(io_request, m_typedRows.at(static_cast<std::size_t>(m_position)));
            return false;
        }

        std::vector<std::optional<T>> m_typedRows;
    };

    /// What a subquery scan did: resets, moves and retrievals.
    struct ScanCounts
    {
        std::uint64_t m_resets;
        std::uint64_t m_moves;
        std::uint64_t m_retrievals;

        bool operator==(const ScanCounts&) const = default;
    };

    inline ScanCounts CountsOf(const VectorRelation& in_relation)
    {
        return {in_relation.m_resets, in_relation.m_moves, in_relation.m_retrievals};
    }

    inline std::ostream& operator<<(std::ostream& io_stream, const ScanCounts& in_counts)
    {
        return io_stream << "{resets " << in_counts.m_resets << ", moves " << in_counts.m_moves << ", retrievals "
                         << in_counts.m_retrievals << "}";
    }

    inline const char* TruthName(ETBoolean in_value)
    {
        switch (in_value)
        {
            case ET_TRUE:
                return "TRUE";
            case ET_FALSE:
                return "FALSE";
            case ET_UNKNOWN:
                return "UNKNOWN";
        }
        return "?";
    }
}
