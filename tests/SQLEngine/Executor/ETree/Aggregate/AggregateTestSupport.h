/*
 * Gives aggregate tests their values, their operand and a way to run one hash aggregate without a
 * query around it. A value travels as raw bytes: Of and Ints pack it, SettableValue hands it to
 * the function as its operand, and As or SameValue unpack or compare what comes back. Harness ties
 * this together: NewState makes a state, Fold feeds it values one at a time through the shared
 * operand, and Result reads it out. ErrorKeyOf and SqlStateOf turn a raised ErrorException into a
 * string that a test can compare, and Typed builds the column types.
 */
#pragma once

// Value expressions and helpers shared by the hash aggregate tests.

#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ETreeTestSupport.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggregateFn.h"
#include "Support/ErrorException.h"
#include "Support/SQLState.h"

namespace Kelvo::SQLEngine::AggregateTesting
{
    using Bytes = std::optional<std::vector<std::uint8_t>>;

    // Copies the object's bytes as they lie in memory, padding included, so T must be trivially
    // copyable.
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

        // Copies the current bytes into the caller's holder. The size of m_value has to match the
        // holder's type, because the copy takes its length from the value alone.
        bool RetrieveData(ETDataRequest& io_request) override
        {
            Support::SqlData* data = io_request.GetSqlData();
            if (!m_value)
            {
                data->SetNull(true);
                return false;
            }
            data->SetNull(false);
            // Character and binary values vary in length, so the holder is told the length before
            // its buffer is filled. Fixed-size types need no such step.
            if (data->GetMetadata()->IsCharacterOrBinaryType())
            {
                data->SetLength(static_cast<std::uint32_t>(m_value->size()));
            }
            std::memcpy(data->GetBuffer(), m_value->data(), m_value->size());
            return false;
        }

        // Stays in place until the test sets another value, so folding twice without a change
        // folds the same value twice.
        Bytes m_value;
    };

    /// The value of T in the bytes; nullopt for NULL.
    template <typename T>
    std::optional<T> As(const Bytes& in_bytes)
    {
        if (!in_bytes)
        {
            return std::nullopt;
        }
        // Only a value that is too short is refused. A longer one is accepted and its leading
        // bytes are read.
        if (in_bytes->size() < sizeof(T))
        {
            throw std::logic_error("a value shorter than its type");
        }
        T value;
        std::memcpy(&value, in_bytes->data(), sizeof(T));
        return value;
    }

    /// INTEGER values.
    template <typename... Values>
    std::vector<Bytes> Ints(Values... in_values)
    {
        // Each argument becomes a value of four bytes; Ints(1, 1, 2) gives three of them, and none
        // is NULL.
        return {Of<std::int32_t>(in_values)...};
    }

    /// Whether two values' bytes hold equal values of T (padding bytes aside).
    template <typename T>
    bool SameValue(const Bytes& in_left, const Bytes& in_right)
    {
        // Two NULLs count as equal, a NULL and a value do not.
        if (!in_left || !in_right)
        {
            return in_left.has_value() == in_right.has_value();
        }
        // The comparison uses the type's own operator== on copies. Both values must hold at least
        // sizeof(T) bytes, which is not checked here as it is in As.
        T left;
        T right;
        std::memcpy(&left, in_left->data(), sizeof(T));
        std::memcpy(&right, in_right->data(), sizeof(T));
        return left == right;
    }

    /// The message key of the ErrorException the call raises ("" when none).
    inline std::string ErrorKeyOf(const std::function<void()>& in_call)
    {
        // Only ErrorException is turned into a string; an exception of another type passes through
        // and fails the calling test.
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
            // Parameters are appended and never cleared, so a caller that reuses the vector sees
            // those of earlier calls too.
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

    using Support::SharedPtr;
    using Support::SqlTypeMetadata;
    using ETTesting::Metadata;

    using FunctionMaker = std::function<std::unique_ptr<ETHashAggregateFn>(SqlTypeMetadata*)>;

    template <typename F>
    FunctionMaker Make()
    {
        // Making the function is put off until Harness calls this with its own metadata, which the
        // function is built from.
        return [](SqlTypeMetadata* in_metadata) { return std::make_unique<F>(in_metadata, 0); };
    }

    /// One aggregate over a settable operand, with states the test owns.
    class Harness
    {
    public:
        /// The result has the type in_output gives, or else the aggregate's own: BIGINT for
        /// COUNT, DOUBLE for the arithmetic aggregates of binary numbers, the operand's type
        /// otherwise.
        Harness(const FunctionMaker& in_make, std::unique_ptr<SqlTypeMetadata> in_metadata, std::unique_ptr<SqlTypeMetadata> in_output = nullptr) :
            m_metadata(std::move(in_metadata)),
            m_output(std::move(in_output)),
            m_operand(new SettableValue()),
            m_function(in_make(m_metadata.get())),
            m_manager(m_function->CreateStateManager()),
            m_updater(m_function->CreateStateUpdater(m_operand))
        {
            if (!m_output)
            {
                const std::int32_t id = m_function->GetFunctionID();
                const bool isCount = (SE_FUNCT_COUNT == id) || (SE_FUNCT_COUNT_STAR == id);
                // Also true for the COUNT functions, so the isCount branch has to be tested first.
                const bool isArithmetic = (SE_FUNCT_MAX != id) && (SE_FUNCT_MIN != id);
                if (isCount)
                {
                    m_output = Metadata(SQL_BIGINT);
                }
                else if (isArithmetic && !m_metadata->IsExactNumericType() && !m_metadata->IsIntervalType())
                {
                    m_output = Metadata(SQL_DOUBLE);
                }
                else
                {
                    // Reached by MAX and MIN, and by arithmetic over exact numbers and intervals,
                    // whose results keep the operand's type.
                    m_output = m_metadata->Clone();
                }
            }
            // Assigned here rather than in the initializer list because the output type is settled
            // only now. The request is given a plain pointer to m_output, which the harness keeps
            // for its whole life.
            m_result = ETDataRequest(m_output.get(), true);
        }

        std::vector<std::uint64_t> NewState()
        {
            // Rounds the byte size up to whole 8-byte words and adds one: 12 bytes give 19 / 8 =
            // 2, plus 1, so 3 words. The word type aligns the state to 8 bytes, and even a size of
            // 0 gets a real address.
            std::vector<std::uint64_t> state((m_function->GetStateSize() + 7) / 8 + 1);
            m_manager->ConstructState(state.data());
            // Returning the vector keeps its heap buffer where it is, so the constructed state
            // does not change its address.
            return state;
        }

        void Fold(std::vector<std::uint64_t>& io_state, const std::vector<Bytes>& in_values, IAggStateAllocator* io_allocator = nullptr)
        {
            for (const Bytes& value : in_values)
            {
                // The updater reads its operand during UpdateState, so the value has to be set
                // before each call.
                m_operand->m_value = value;
                m_updater->UpdateState(io_allocator, io_state.data());
            }
        }

        /// The result's bytes (in_size of them; all of a character or binary value), nullopt
        /// for NULL.
        Bytes Result(const std::vector<std::uint64_t>& in_state, std::size_t in_size, IAggStateAllocator* io_allocator = nullptr)
        {
            Support::SqlData* data = m_result.GetSqlData();
            // The holder is shared by all calls, and a NULL left by an earlier one would otherwise
            // still stand.
            data->SetNull(false);
            // Read as a result set reads a cell: into the caller's holder, the request itself
            // without metadata, so a function must take the type from the holder.
            ETDataRequest request;
            request.SetSqlData(data);
            m_manager->RetrieveDataFromState(io_allocator, request, in_state.data());
            if (data->IsNull())
            {
                return std::nullopt;
            }
            const std::size_t size = data->GetMetadata()->IsCharacterOrBinaryType() ? data->GetLength() : in_size;
            const auto* bytes = static_cast<const std::uint8_t*>(data->GetBuffer());
            // Copied out because the next Result call writes into the same buffer.
            return std::vector<std::uint8_t>(bytes, bytes + size);
        }

        // The members are initialized in this order, and later ones need earlier ones: the
        // function is made from m_metadata, the manager and the updater from the function.
        // Reordering them would use members that do not exist yet.
        std::unique_ptr<SqlTypeMetadata> m_metadata;
        std::unique_ptr<SqlTypeMetadata> m_output;
        SharedPtr<SettableValue> m_operand;
        std::unique_ptr<ETHashAggregateFn> m_function;
        std::unique_ptr<ETHashAggregateFn::AggrFnStateManager> m_manager;
        std::unique_ptr<ETHashAggregateFn::AggrFnStateUpdater> m_updater;
        ETDataRequest m_result;
    };

    // A negative scale or leading precision leaves the default of Metadata untouched.
    inline std::unique_ptr<SqlTypeMetadata> Typed(std::int16_t in_sqlType, bool in_unsigned = false, std::int16_t in_scale = -1, std::int32_t in_leading = -1)
    {
        std::unique_ptr<SqlTypeMetadata> metadata = Metadata(in_sqlType, in_unsigned);
        if (in_scale >= 0)
        {
            // in_scale means different things by type. Typed(SQL_NUMERIC, false, 2) gets precision
            // 18 and scale 2, while Typed(SQL_INTERVAL_HOUR_TO_SECOND, false, 3, 2) gets precision
            // 3 and a leading precision of 2.
            if (metadata->IsExactNumericType())
            {
                metadata->SetPrecision(18);
                metadata->SetScale(in_scale);
            }
            else
            {
                metadata->SetPrecision(in_scale);
            }
        }
        if (in_leading >= 0)
        {
            metadata->SetIntervalPrecision(in_leading);
        }
        return metadata;
    }
}
