#pragma once

#include <array>
#include <tuple>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    /// The frame of every scalar-function node: node type 35 and the visitor's scalar-function
    /// operation. A function without arguments uses it as it stands.
    class ETScalarFn : public ETValueExpr
    {
    public:
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SCALAR_FN;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        void Close() override
        {
        }

        bool IsOpen() const override
        {
            return true;
        }

        void Reset() override
        {
        }
    };

    /// The arguments of a scalar function read through the argument types Ts: owns the
    /// argument list and one request per argument, typed with the argument's expected type.
    /// A holder may move its buffer when a longer value arrives, so a value is always read
    /// through the buffer the holder has after the retrieval (Fetch), never through a pointer
    /// kept from construction.
    template <typename... Ts>
    class ETScalarFnArgsT : public ETScalarFn
    {
    public:
        static constexpr std::size_t ARITY = sizeof...(Ts);

        std::size_t GetChildCount() const override
        {
            return ARITY;
        }

        ETNode* GetChild(std::size_t in_index) override
        {
            return m_arguments->GetChild(in_index);
        }

        void Open() override
        {
            m_arguments->Open();
            for (std::size_t i = 0; i < ARITY; ++i)
            {
                m_argumentPtrs[i] = static_cast<ETValueExpr*>(m_arguments->GetChild(i));
            }
        }

        void Close() override
        {
            m_argumentPtrs.fill(nullptr);
            m_arguments->Close();
        }

        bool IsOpen() const override
        {
            for (std::size_t i = 0; i < ARITY; ++i)
            {
                if (!m_arguments->IsOpen(i))
                {
                    return false;
                }
            }
            return true;
        }

        void Reset() override
        {
            m_arguments->Reset();
        }

        /// The expected type of argument in_index.
        const Support::SqlTypeMetadata& ArgumentType(std::size_t in_index) const
        {
            return *m_requests[in_index].GetMetadata();
        }

        /// The request argument in_index is read into (tests and IFNULL adjust it).
        ETDataRequest& ArgumentRequest(std::size_t in_index)
        {
            return m_requests[in_index];
        }

    protected:
        ETScalarFnArgsT(const std::vector<Support::SqlTypeMetadata*>& in_argsMetadata, ETValueListPtr in_arguments) :
            m_arguments(std::move(in_arguments))
        {
            KELVO_ASSERT_MSG(nullptr != m_arguments, "m_arguments");
            KELVO_ASSERT_MSG(ARITY == m_arguments->GetChildCount(), "ARITY == m_arguments->GetChildCount()");
            KELVO_ASSERT_MSG(ARITY == in_argsMetadata.size(), "in_argsMetadata.size() == ARITY");
            for (std::size_t i = 0; i < ARITY; ++i)
            {
                KELVO_ASSERT_MSG(nullptr != in_argsMetadata[i], "in_argsMetadata[i]");
                m_requests[i].SetMetadata(in_argsMetadata[i], true);
                m_requests[i].SetMaxSize(-1);
            }
        }

        /// Retrieves the whole of argument I; null when it is NULL, else its value read through
        /// the holder's current buffer.
        template <std::size_t I>
        const std::tuple_element_t<I, std::tuple<Ts...>>* Fetch()
        {
            Support::SqlData* holder = Retrieve(I);
            if (nullptr == holder)
            {
                return nullptr;
            }
            return static_cast<const std::tuple_element_t<I, std::tuple<Ts...>>*>(holder->GetBuffer());
        }

        /// Retrieves the whole of a character or binary argument: false when it is NULL.
        bool FetchBytes(std::size_t in_index, const std::uint8_t*& out_bytes, std::uint32_t& out_length)
        {
            Support::SqlData* holder = Retrieve(in_index);
            if (nullptr == holder)
            {
                return false;
            }
            out_bytes = static_cast<const std::uint8_t*>(holder->GetBuffer());
            out_length = holder->GetLength();
            return true;
        }

        Support::SqlData* Retrieve(std::size_t in_index)
        {
            KELVO_ASSERT_MSG(nullptr != m_argumentPtrs[in_index], "Open before RetrieveData");
            ETDataRequest& request = m_requests[in_index];
            Support::SqlData* holder = request.GetSqlData();
            holder->SetNull(false);
            m_argumentPtrs[in_index]->RetrieveData(request);
            return request.GetSqlData()->IsNull() ? nullptr : request.GetSqlData();
        }

        ETValueListPtr m_arguments;
        std::array<ETValueExpr*, ARITY> m_argumentPtrs{};
        std::array<ETDataRequest, ARITY> m_requests;
    };

    template <typename T1>
    class ETUnaryFnT : public ETScalarFnArgsT<T1>
    {
    protected:
        using ETScalarFnArgsT<T1>::ETScalarFnArgsT;
    };

    template <typename T1, typename T2>
    class ETBinaryFnT : public ETScalarFnArgsT<T1, T2>
    {
    protected:
        using ETScalarFnArgsT<T1, T2>::ETScalarFnArgsT;
    };

    template <typename T1, typename T2, typename T3>
    class ETTernaryFnT : public ETScalarFnArgsT<T1, T2, T3>
    {
    protected:
        using ETScalarFnArgsT<T1, T2, T3>::ETScalarFnArgsT;
    };

    template <typename T1, typename T2, typename T3, typename T4>
    class ETQuaternaryFnT : public ETScalarFnArgsT<T1, T2, T3, T4>
    {
    protected:
        using ETScalarFnArgsT<T1, T2, T3, T4>::ETScalarFnArgsT;
    };
}
