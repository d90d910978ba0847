/*
 * Computes MAX or MIN over character and binary values by keeping a copy of the best value so far
 * in a state allocator, with only its handle and length in the state record. The updater folds
 * rows into a state, and the manager constructs, merges, resets, destroys and reads states. Both
 * order values through the one collator that the function object owns, so updates and merges agree
 * on the order. ConstructState has to run before any other use of a state, because the rest of the
 * code takes a nonzero handle for a live allocation.
 */
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharHashAggrFn.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "DSI/ICollation.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Aggregate/IAggStateAllocator.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Hands back a copy, so a change to the handle or length reaches the row only through
        // WriteState.
        ExtremeCharAggrFnState ReadState(const void* in_state)
        {
            ExtremeCharAggrFnState state;
            std::memcpy(&state, in_state, sizeof(state));
            return state;
        }

        /// Writes the fields only: the record's padding keeps the zeros ConstructState gave it
        /// (states are copied byte by byte into spill files).
        void WriteState(void* io_state, const ExtremeCharAggrFnState& in_state)
        {
            auto* bytes = static_cast<std::uint8_t*>(io_state);
            std::memcpy(bytes + offsetof(ExtremeCharAggrFnState, m_handle), &in_state.m_handle, sizeof(in_state.m_handle));
            std::memcpy(bytes + offsetof(ExtremeCharAggrFnState, m_length), &in_state.m_length, sizeof(in_state.m_length));
        }

        /// A comparable address for a value: an empty value may come without a buffer, and
        /// collators refuse null strings.
        const void* AddressOf(const void* in_bytes)
        {
            // A null buffer goes with length 0, so this byte lends only its address and is not
            // part of the value.
            static const std::uint8_t noBytes = 0;
            return (nullptr == in_bytes) ? &noBytes : in_bytes;
        }

        void CopyBytes(void* out_destination, const void* in_source, std::uint32_t in_length)
        {
            // memcpy must not be given a null pointer even for zero bytes, and an empty value can
            // have one on either side.
            if (0 != in_length)
            {
                std::memcpy(out_destination, in_source, in_length);
            }
        }

        /// Whether a value ordered by in_comparison (value against current) replaces the
        /// current one: strictly greater for MAX, strictly less for MIN.
        bool Replaces(std::int32_t in_functionId, std::int32_t in_comparison)
        {
            // Equal values, and function ids other than these two, give false. For MAX a
            // comparison of 1 replaces the current value, while 0 or -1 keeps it.
            return ((SE_FUNCT_MAX == in_functionId) && (in_comparison > 0)) || ((SE_FUNCT_MIN == in_functionId) && (in_comparison < 0));
        }

        /// Stores in_length bytes as the state's value, in its existing allocation if it has
        /// one; the length changes only once the bytes are in place.
        void StoreValue(IAggStateAllocator* io_allocator, ExtremeCharAggrFnState& io_state, const void* in_bytes, std::uint32_t in_length)
        {
            if (0 == io_state.m_handle)
            {
                // An empty value also gets an allocation, of size 0. Its nonzero handle is what
                // keeps an empty string apart from NULL.
                io_state.m_handle = io_allocator->Create(in_length);
            }
            else
            {
                io_allocator->Resize(io_state.m_handle, in_length);
            }
            // The address is asked for after Create or Resize, since either may move the bytes.
            // For the same reason in_bytes must not point into this state's own allocation.
            CopyBytes(io_allocator->GetAllocation(io_state.m_handle), in_bytes, in_length);
            io_state.m_length = in_length;
        }

        // Leaves handle 0 behind, so a second call on the same state frees nothing.
        void FreeValue(IAggStateAllocator* io_allocator, ExtremeCharAggrFnState& io_state)
        {
            if (0 != io_state.m_handle)
            {
                io_allocator->Free(io_state.m_handle);
            }
            io_state = ExtremeCharAggrFnState{0, 0};
        }
    }

    // Compares the common prefix first and lets the lengths decide only when it is equal. For "ab"
    // against "abc" the common length is 2, memcmp gives 0, and 2 < 3 returns -1. Two empty
    // strings are equal, and their pointers may be null.
    std::int32_t ETByteOrderCollator::Compare(const void* in_string1, std::uint32_t in_length1, const void* in_string2, std::uint32_t in_length2)
    {
        KELVO_ASSERT(in_string1 || (0 == in_length1));
        KELVO_ASSERT(in_string2 || (0 == in_length2));
        const std::uint32_t common = std::min(in_length1, in_length2);
        const int bytes = (0 == common) ? 0 : std::memcmp(in_string1, in_string2, common);
        if (0 != bytes)
        {
            // memcmp promises only a sign, which is reduced to -1 or 1 here. Bytes count as
            // unsigned, so 0x80 sorts above 0x7F.
            return (bytes < 0) ? -1 : 1;
        }
        return (in_length1 == in_length2) ? 0 : ((in_length1 < in_length2) ? -1 : 1);
    }

    // Keeps a reference to the collator, which must outlive this manager.
    ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateManager::ExtremeCharAggrFnStateManager(
        Support::SqlTypeMetadata* in_metadata,
        std::int32_t in_functionId,
        DSI::ICollator& in_collator) :
        AggrFnStateManager(in_metadata),
        m_functionId(in_functionId),
        m_collator(in_collator)
    {
    }

    void ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateManager::ConstructState(void* io_state)
    {
        KELVO_ASSERT(io_state);
        // Handle 0 means that no value has come yet. The memset also overwrites whatever the
        // memory held, which would otherwise be read as a handle to free.
        std::memset(io_state, 0, sizeof(ExtremeCharAggrFnState));
    }

    void ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateManager::DestroyState(IAggStateAllocator* io_allocator, void* io_state)
    {
        KELVO_ABORT_ASSERT(io_state);
        ExtremeCharAggrFnState state = ReadState(io_state);
        FreeValue(io_allocator, state);
        // The cleared handle is written back so that destroying or resetting the state again does
        // not free the allocation twice.
        WriteState(io_state, state);
    }

    // Returns the value to the allocator and leaves the state as ConstructState does, ready for
    // another group.
    void ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateManager::ResetState(IAggStateAllocator* io_allocator, void* io_state)
    {
        KELVO_ASSERT(io_state);
        ExtremeCharAggrFnState state = ReadState(io_state);
        FreeValue(io_allocator, state);
        WriteState(io_state, state);
    }

    // Picks the winning input, then moves its value into the result: by handing over the handle
    // when both use one allocator, otherwise by copying the bytes. The result may be the same
    // record as one of the inputs. A losing input that is not the result keeps its allocation
    // until it is reset or destroyed itself.
    void ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateManager::MergeState(
        IAggStateAllocator* io_leftAllocator,
        const void* in_leftState,
        IAggStateAllocator* io_rightAllocator,
        const void* in_rightState,
        IAggStateAllocator* io_resultAllocator,
        void* io_resultState)
    {
        KELVO_ASSERT(in_leftState);
        KELVO_ASSERT(in_rightState);
        KELVO_ASSERT(io_resultState);
        const ExtremeCharAggrFnState left = ReadState(in_leftState);
        const ExtremeCharAggrFnState right = ReadState(in_rightState);

        bool leftWins = false;
        if ((0 == left.m_handle) || (0 == right.m_handle))
        {
            // An empty side loses to one with a value. When both are empty the left one wins, and
            // its handle 0 makes the result empty too.
            leftWins = (0 == right.m_handle);
        }
        else
        {
            const std::int32_t comparison = m_collator.Compare(AddressOf(io_leftAllocator->GetAllocation(left.m_handle)), left.m_length,
                                                               AddressOf(io_rightAllocator->GetAllocation(right.m_handle)), right.m_length);
            if ((SE_FUNCT_MAX != m_functionId) && (SE_FUNCT_MIN != m_functionId))
            {
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(m_functionId));
            }
            // The test is strict, so on a tie (comparison 0) leftWins stays false and the right
            // value is taken.
            leftWins = Replaces(m_functionId, comparison);
        }

        // The source gives up its allocation: the input rows are writable buffers, and a
        // handle left behind would free the result's value when that input is reset.
        void* sourceState = const_cast<void*>(leftWins ? in_leftState : in_rightState);
        IAggStateAllocator* sourceAllocator = leftWins ? io_leftAllocator : io_rightAllocator;
        ExtremeCharAggrFnState source = leftWins ? left : right;
        // When the result is also an input, this reads that input's handle, which the branches
        // below must either keep or free.
        ExtremeCharAggrFnState result = ReadState(io_resultState);

        if (sourceAllocator == io_resultAllocator)
        {
            // Equal handles mean that the winner already is the result, and freeing would drop the
            // value being kept. If the result is the left state with handle 5 and the right one
            // wins with handle 7, 5 is freed and the result takes over 7.
            if (result.m_handle != source.m_handle)
            {
                if (0 != result.m_handle)
                {
                    io_resultAllocator->Free(result.m_handle);
                }
                result.m_handle = source.m_handle;
            }
            result.m_length = source.m_length;
        }
        else if (0 == source.m_handle)
        {
            // The winner is empty, so both inputs are, and a value left in the result from before
            // must go.
            FreeValue(io_resultAllocator, result);
        }
        else
        {
            // A handle means nothing to another allocator, so the bytes are copied. The source is
            // freed only afterwards, because the copy reads from its allocation.
            StoreValue(io_resultAllocator, result, sourceAllocator->GetAllocation(source.m_handle), source.m_length);
            sourceAllocator->Free(source.m_handle);
        }
        if (sourceState != io_resultState)
        {
            WriteState(sourceState, ExtremeCharAggrFnState{0, 0});
        }
        WriteState(io_resultState, result);
    }

    // Gives NULL for a state without a value, a piece when the request sets a maximum size or an
    // offset, and the whole value otherwise. The state is only read, so the same value can be
    // fetched again piece by piece.
    bool ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateManager::RetrieveDataFromState(
        IAggStateAllocator* io_allocator,
        ETDataRequest& io_request,
        const void* in_state)
    {
        KELVO_ASSERT(in_state);
        const ExtremeCharAggrFnState state = ReadState(in_state);
        Support::SqlData* result = io_request.GetSqlData();
        if (0 == state.m_handle)
        {
            result->SetNull(true);
            return false;
        }
        const void* const bytes = AddressOf(io_allocator->GetAllocation(state.m_handle));
        if ((io_request.GetMaxSize() > 0) || (io_request.GetOffset() > 0))
        {
            // The piece the request asks for: a reader of a long value takes it in pieces.
            return SatisfyWith(io_request, bytes, state.m_length);
        }
        // The length is set before the buffer is asked for, so that the pointer used is the one
        // that goes with this length.
        result->SetLength(state.m_length);
        KELVO_ASSERT(result->GetBuffer() || (0 == state.m_length));
        CopyBytes(result->GetBuffer(), bytes, state.m_length);
        result->SetNull(false);
        return false;
    }

    ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateUpdater::ExtremeCharAggrFnStateUpdater(
        ETValueExprPtr in_operand,
        Support::SqlTypeMetadata* in_metadata,
        std::int32_t in_functionId,
        DSI::ICollator& in_collator) :
        AggrFnStateUpdater(std::move(in_operand), in_metadata),
        m_functionId(in_functionId),
        m_collator(in_collator)
    {
    }

    // Copies the operand into the state when it is the first value or beats the current one. With
    // byte order and MAX, "pear" is stored, "apple" is passed over, and "plum" replaces "pear"
    // because 'l' is above 'e', which shrinks the allocation to 4 bytes.
    void ETExtremeCharHashAggrFn::ExtremeCharAggrFnStateUpdater::UpdateState(IAggStateAllocator* io_allocator, void* io_state)
    {
        KELVO_ASSERT(io_state);
        if (!FetchOperand())
        {
            // A row without a value leaves the state alone, so a group of nothing but NULLs keeps
            // handle 0 and is read back as NULL.
            return;
        }
        const Support::SqlData* data = m_request.GetSqlData();
        const std::uint32_t length = data->GetLength();
        const void* bytes = data->GetBuffer();
        ExtremeCharAggrFnState state = ReadState(io_state);
        if (0 != state.m_handle)
        {
            const std::int32_t comparison =
                m_collator.Compare(AddressOf(bytes), length, AddressOf(io_allocator->GetAllocation(state.m_handle)), state.m_length);
            if (!Replaces(m_functionId, comparison))
            {
                return;
            }
        }
        StoreValue(io_allocator, state, bytes, length);
        // StoreValue changed only the local copy; without this write a newly created handle would
        // be lost and the row would keep the old length.
        WriteState(io_state, state);
    }

    // Passes SE_SQ_ALL because repeated values cannot change a maximum or minimum.
    ETExtremeCharHashAggrFn::ETExtremeCharHashAggrFn(std::int32_t in_functionID, const AEValueExpr& in_expression) :
        ETHashAggregateFn(in_expression.GetMetadata(), in_functionID, SE_SQ_ALL, true)
    {
        const Support::SharedPtr<DSI::ICollation> collation = in_expression.GetCollation();
        KELVO_ASSERT(!collation.IsNull());
        // Reads the encoding from m_metadata, so it depends on the base constructor having run
        // first.
        m_collator = collation->CreateCollator(m_metadata->GetEncoding());
        KELVO_ASSERT((SE_FUNCT_MAX == in_functionID) || (SE_FUNCT_MIN == in_functionID));
        KELVO_ASSERT(m_collator);
    }

    // Takes ownership of the collator, which must not be null.
    ETExtremeCharHashAggrFn::ETExtremeCharHashAggrFn(
        std::int32_t in_functionID,
        Support::SqlTypeMetadata* in_metadata,
        std::unique_ptr<DSI::ICollator> in_collator) :
        ETHashAggregateFn(in_metadata, in_functionID, SE_SQ_ALL, true),
        m_collator(std::move(in_collator))
    {
        KELVO_ASSERT((SE_FUNCT_MAX == in_functionID) || (SE_FUNCT_MIN == in_functionID));
        KELVO_ASSERT(m_collator);
    }

    Support::kelvo_wstring ETExtremeCharHashAggrFn::GetLogString() const
    {
        return Support::kelvo_wstring("ETExtremeCharHashAggrFn");
    }

    std::unique_ptr<ETHashAggregateFn::AggrFnStateManager> ETExtremeCharHashAggrFn::CreateStateManager()
    {
        // The manager borrows the collator, so this function object has to outlive each manager
        // and updater it creates.
        return std::make_unique<ExtremeCharAggrFnStateManager>(m_metadata, m_functionId, *m_collator);
    }

    std::unique_ptr<ETHashAggregateFn::AggrFnStateUpdater> ETExtremeCharHashAggrFn::CreateStateUpdater(ETValueExprPtr in_operand)
    {
        return std::make_unique<ExtremeCharAggrFnStateUpdater>(std::move(in_operand), m_metadata, m_functionId, *m_collator);
    }
}
