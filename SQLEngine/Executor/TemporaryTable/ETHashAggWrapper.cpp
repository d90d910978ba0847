/*
 * Groups rows by hashing. For each operand row, FillEntryValsForCurrRow encodes the grouping
 * values into m_keyBuffer, finds or inserts that key in the hash map, and lets each aggregate
 * update its state inside the group's entry. The first MoveToNextRow runs this over the whole
 * operand, and further calls step through the groups, whose parts RetrieveData decodes. The base
 * constructor fixes the row layout, while the derived constructors create the map, which must
 * exist before the first move. m_keyPartLengths serves both phases, as lengths while building and
 * as offsets while reading.
 */
#include "SQLEngine/Executor/TemporaryTable/ETHashAggWrapper.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "DSI/ApproximateNumericHasher.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/IMemoryContext.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtSortKeyGetterFactory.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMap.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMapEntryMerger.h"
#include "SQLEngine/Executor/TemporaryTable/ETHashMapVarLengAggState.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISortKeyGetter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // The limit fits in 32 bits, so narrowing a capacity to std::uint32_t in ReserveKeyBuffer
        // loses nothing.
        constexpr std::uint64_t MAXIMUM_KEY_BUFFER_SIZE = 2863311530ULL;

        /// What an entry holds where it keeps no value.
        const std::uint8_t NO_BYTES = 0;

        /// Group keys of REAL, FLOAT and DOUBLE values, which have no general sort key: the
        /// two zeros are one group and every NaN one more, as they compare in GROUP BY.
        template <typename T, typename Bits>
        class ApproximateGroupKeyGetter final : public Support::ISortKeyGetter
        {
        public:
            // The key is the value's raw bytes after canonicalization. That serves equality, which
            // is all a hash lookup needs, but not ordering. The values are copied with memcpy
            // because neither buffer has to be aligned for T: a key part starts wherever the
            // previous one ended.
            std::uint32_t GetSortKey(const void* in_value, std::uint32_t, std::uint8_t* out_key, std::uint32_t in_keyBufferLength) override
            {
                KELVO_ASSERT(in_keyBufferLength >= sizeof(T));
                T value;
                std::memcpy(&value, in_value, sizeof(T));
                // This must come before the copy into the key: -0.0f and 0.0f compare equal, but
                // their bits are 0x80000000 and 0x00000000, so their raw bytes would form two
                // groups.
                value = DSI::CanonicalApproximate(value);
                std::memcpy(out_key, &value, sizeof(T));
                return sizeof(T);
            }

            std::uint32_t GetSortKeyLength(const void*, std::uint32_t) override
            {
                return sizeof(T);
            }

            // The group shows the canonical value, which may differ in its bits from what the rows
            // held. False means that nothing remains, as the whole value is copied at once and
            // offset and maximum size play no part.
            bool RetrieveData(const std::uint8_t* in_key, std::uint32_t in_keyLength, Support::SqlData* out_data, std::int32_t, std::int32_t) override
            {
                KELVO_ASSERT(sizeof(T) == in_keyLength);
                std::memcpy(out_data->GetBuffer(), in_key, sizeof(T));
                return false;
            }
        };

        // Approximate types are caught before the factory is asked: REAL gets four-byte keys, the
        // others eight-byte keys. The result is never null, so the row code uses the getters
        // without a check.
        std::unique_ptr<Support::ISortKeyGetter> MakeGroupKeyGetter(const DSI::IColumn* in_column)
        {
            const Support::SqlTypeMetadata* metadata = in_column->GetMetadata();
            if (metadata->IsApproximateNumericType())
            {
                if (SQL_REAL == metadata->GetSqlType())
                {
                    return std::make_unique<ApproximateGroupKeyGetter<float, std::uint32_t>>();
                }
                return std::make_unique<ApproximateGroupKeyGetter<double, std::uint64_t>>();
            }
            std::unique_ptr<Support::ISortKeyGetter> getter = DSIExtSortKeyGetterFactory().CreateSortKeyGetter(in_column);
            if (!getter)
            {
                // A type that cannot be grouped by (no byte form of its equality).
                SETHROW_INVALID_ARG();
            }
            return getter;
        }
    }

    // Columns, operand and aggregates are borrowed and must outlive this object. m_entryValues is
    // filled in row order without the key, which Insert takes separately, so entry value i belongs
    // to row column i + 1.
    ETHashAggWrapper::ETHashAggWrapper(
        std::uint16_t in_keyColumnCnt,
        std::uint16_t in_aggregateColumnCnt,
        const DSI::IColumns* in_columns,
        ETRelationalExpr* in_operand,
        std::vector<ETHashAggrFnWrapper*> in_aggregateFunctions) :
        m_columns(in_columns),
        m_aggregateColumnCnt(in_aggregateColumnCnt),
        m_aggregateFunctions(std::move(in_aggregateFunctions)),
        m_keyColumnCnt(in_keyColumnCnt),
        m_operand(in_operand)
    {
        KELVO_ASSERT(m_columns->GetColumnCount() <= (m_keyColumnCnt + m_aggregateColumnCnt));
        KELVO_ASSERT(m_aggregateFunctions.size() == m_aggregateColumnCnt);
        KELVO_ASSERT(m_operand);

        // Entry row: key, one state per aggregate, one length per key part, then per key
        // part the value as the group's first row held it (empty unless kept as read).
        const std::uint32_t columnCount = 1u + m_aggregateColumnCnt + 2u * m_keyColumnCnt;
        // With two keys and one aggregate there are 1 + 1 + 4 = 6 columns: the key at 0, the state
        // at 1, the lengths at 2 and 3, and the kept values at 4 and 5. Keys and kept values are
        // plain bytes and need no alignment.
        std::vector<std::uint32_t> alignments(columnCount, 4);
        for (std::uint16_t j = 0; j < m_keyColumnCnt; ++j)
        {
            alignments[1u + m_aggregateColumnCnt + m_keyColumnCnt + j] = 1;
        }
        alignments[0] = 1;
        // Starts at 4 for the 32-bit lengths and rises to the strictest state alignment, since the
        // states are updated in place within the row.
        m_rowAlignment = 4;
        for (std::uint16_t i = 0; i < m_aggregateColumnCnt; ++i)
        {
            ETHashAggrFnWrapper* aggregate = m_aggregateFunctions[i];
            KELVO_ASSERT(aggregate);
            const std::uint32_t alignment = aggregate->GetFunction().GetStateAlignment();
            alignments[i + 1] = alignment;
            m_rowAlignment = std::max(m_rowAlignment, alignment);
            // Refers to the aggregate's private state rather than copying it, so that state must
            // stay valid and in its initial condition for as long as groups are inserted.
            m_entryValues.push_back(ValRef{static_cast<const std::uint8_t*>(aggregate->GetPrivateState()),
                                           static_cast<std::intptr_t>(aggregate->GetFunction().GetStateSize())});
            m_stateManagers.push_back(&aggregate->GetStateManager());
        }
        // The extra element is for reading, where n parts need n + 1 offsets. The vector must not
        // be resized after this, because the entry values below keep the addresses of its
        // elements.
        m_keyPartLengths.assign(m_keyColumnCnt + 1u, 0);
        for (std::uint16_t j = 0; j < m_keyColumnCnt; ++j)
        {
            m_entryValues.push_back(ValRef{reinterpret_cast<const std::uint8_t*>(&m_keyPartLengths[j]), 4});
            m_sortKeyGetters.push_back(MakeGroupKeyGetter(m_columns->GetColumn(j)));
            m_isKeptAsRead.push_back(m_columns->GetColumn(j)->GetMetadata()->IsAnyCharacterType());
        }
        // A loop of its own, because all the lengths come before the first kept value. Columns
        // that are not kept as read hold this empty value for good.
        for (std::uint16_t j = 0; j < m_keyColumnCnt; ++j)
        {
            m_entryValues.push_back(ValRef{&NO_BYTES, 0});
        }
        m_rowForm = rowform_create(columnCount, alignments.data());
        if (nullptr == m_rowForm)
        {
            throw std::bad_alloc();
        }
        // The destructor does not run for an object whose constructor throws, so the row form has
        // to be released by hand here.
        try
        {
            m_keyBuffer.reset(new std::uint8_t[INITIAL_KEY_BUFFER_SIZE]);
            m_keyBufferCapacity = INITIAL_KEY_BUFFER_SIZE;
        }
        catch (...)
        {
            rowform_destroy(m_rowForm);
            throw;
        }
    }

    ETHashAggWrapper::~ETHashAggWrapper()
    {
        // Members are destroyed only after this body, so without the explicit reset the map would
        // outlive the row form it was built on.
        m_hashMap.reset();
        rowform_destroy(m_rowForm);
    }

    // Makes room for at least in_needed bytes and keeps the contents. Growth moves the buffer, so
    // a pointer taken into it before the call is no longer valid.
    void ETHashAggWrapper::ReserveKeyBuffer(std::uint64_t in_needed)
    {
        if (in_needed <= m_keyBufferCapacity)
        {
            return;
        }
        if (in_needed > MAXIMUM_KEY_BUFFER_SIZE)
        {
            SETHROW_INVALID_ARG();
        }
        std::uint64_t grown = m_keyBufferCapacity;
        // From 256 bytes, a need of 600 goes through 384 and 576 to 864. The loop ends because the
        // need was checked against the maximum, to which each step is clamped.
        while (grown < in_needed)
        {
            grown = std::min<std::uint64_t>(static_cast<std::uint64_t>(static_cast<double>(grown) * 1.5), MAXIMUM_KEY_BUFFER_SIZE);
        }
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[grown]);
        // The key parts of the current row's earlier columns are already in the old buffer and
        // must survive.
        std::memcpy(buffer.get(), m_keyBuffer.get(), m_keyBufferCapacity);
        m_keyBuffer.swap(buffer);
        m_keyBufferCapacity = static_cast<std::uint32_t>(grown);
    }

    // Handles the row on which the operand stands, with one request per key column that is reused
    // from row to row. Each key part is a flag byte, followed by the sort key if the value is
    // neither NULL nor empty.
    void ETHashAggWrapper::FillEntryValsForCurrRow(std::vector<ETDataRequest>& io_requests)
    {
        std::uint64_t position = 0;
        for (std::uint16_t j = 0; j < m_keyColumnCnt; ++j)
        {
            ETDataRequest& request = io_requests[j];
            Support::SqlData* data = request.GetSqlData();
            // Clears what the previous row left in the reused request, so an earlier NULL does not
            // carry over.
            data->SetNull(false);
            m_operand->RetrieveData(j, request);
            const bool isNull = data->IsNull();
            const std::uint32_t valueLength = isNull ? 0 : data->GetLength();
            std::uint64_t partLength = 1;
            if (!isNull && (0 != valueLength))
            {
                // This length only reserves space; the number of bytes GetSortKey reports as
                // written replaces it below.
                partLength = 1 + static_cast<std::uint64_t>(m_sortKeyGetters[j]->GetSortKeyLength(data->GetBuffer(), valueLength));
            }
            else if (!isNull)
            {
                // Only character and binary values can have a length of zero without being NULL.
                KELVO_ASSERT(m_columns->GetColumn(j)->GetMetadata()->IsCharacterOrBinaryType());
            }
            if (position + partLength > m_keyBufferCapacity)
            {
                ReserveKeyBuffer(position + partLength);
            }
            // Taken after the reservation, which may have moved the buffer.
            std::uint8_t* part = m_keyBuffer.get() + position;
            // The flag keeps NULL and the empty value in separate groups: their parts are the
            // single bytes 0 and 2.
            part[0] = isNull ? Null_Flag : ((0 == valueLength) ? NonNullEmpty_Flag : NonNullNonEmpty_Flag);
            if (!isNull && (0 != valueLength))
            {
                const std::uint32_t written = m_sortKeyGetters[j]->GetSortKey(
                    data->GetBuffer(), valueLength, part + 1, static_cast<std::uint32_t>(partLength - 1));
                partLength = 1 + static_cast<std::uint64_t>(written);
            }
            // For a NULL followed by a REAL value the parts are 1 and 1 + 4 = 5 bytes, so the
            // whole key has 6. The entry values point at these lengths, so a new group stores them
            // with its row.
            m_keyPartLengths[j] = static_cast<std::uint32_t>(partLength);
            position += partLength;
            if (m_isKeptAsRead[j])
            {
                // The request holds the value until the insert below copies it into a new group;
                // an empty value may come without a buffer and is no NULL.
                const auto* const bytes = static_cast<const std::uint8_t*>(data->GetBuffer());
                m_entryValues[m_aggregateColumnCnt + m_keyColumnCnt + j] =
                    (isNull || (nullptr == bytes)) ? ValRef{&NO_BYTES, 0} : ValRef{bytes, static_cast<std::intptr_t>(valueLength)};
            }
        }

        // The hash covers all parts with their flags. Hash and slot from the failed lookup are
        // handed on to the insert, so the map must not change between the two calls.
        const std::uint32_t hash = ETHashMap::HashKey(m_keyBuffer.get(), position);
        std::uint32_t slot = 0;
        if (!m_hashMap->FindAndDecode(m_keyBuffer.get(), position, hash, slot, &m_payloads))
        {
            m_hashMap->Insert(m_keyBuffer.get(), position, &m_entryValues, hash, slot, m_payloads);
        }
        // Runs for new groups too: an inserted entry holds only the initial states, and its first
        // row is counted here. The updaters are given no row, so the operand must still stand on
        // the current one. The cast is needed because ValRef points to const bytes while the state
        // changes in place.
        for (std::uint16_t i = 0; i < m_aggregateColumnCnt; ++i)
        {
            m_aggregateFunctions[i]->GetStateUpdater().UpdateState(
                &m_stateAllocator, const_cast<std::uint8_t*>(m_payloads[i + 1u].data));
        }
    }

    void ETHashAggWrapper::BuildHashMap()
    {
        std::vector<ETDataRequest> requests;
        requests.reserve(m_keyColumnCnt);
        for (std::uint16_t j = 0; j < m_keyColumnCnt; ++j)
        {
            requests.emplace_back(m_columns->GetColumn(j)->GetMetadata(), true);
            requests.back().SetMaxSize(-1);
        }
        // A hook for derived classes, called once per build before the first row is read; the base
        // version does nothing.
        PrepareStateData();
        while (m_operand->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}))
        {
            if (nullptr != m_isCanceled)
            {
                CheckAndThrowIfCanceled(*m_isCanceled);
            }
            FillEntryValsForCurrRow(requests);
        }
    }

    // Must have returned true before RetrieveData is called, as it sets the current row, its
    // allocator and the part offsets.
    bool ETHashAggWrapper::MoveToNextRow()
    {
        if (!m_filled)
        {
            BuildHashMap();
            m_filled = true;
        }
        if (!m_hashMap->MoveToNextRow())
        {
            return false;
        }
        m_hashMap->GetRow(m_currentRow, m_currentAllocator);
        // From here on the lengths array holds the offsets of the key parts.
        m_keyPartLengths[0] = 0;
        const std::uint32_t firstLength = 1u + m_aggregateColumnCnt;
        // Stored lengths of 1 and 5 become the offsets 0, 1 and 6. Overwriting the array does no
        // harm, since the build is over and a later one sets each length again before it inserts.
        for (std::uint16_t j = 0; j < m_keyColumnCnt; ++j)
        {
            std::uint32_t length = 0;
            std::memcpy(&length, m_currentRow[firstLength + j].data, sizeof(length));
            m_keyPartLengths[j + 1u] = m_keyPartLengths[j] + length;
        }
        return true;
    }

    // With two key columns, output column 3 is aggregate 1, whose state is in row column 2. The
    // allocator is the one GetRow supplied with the row, which need not be m_stateAllocator.
    bool ETHashAggWrapper::RetrieveAggregateData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        const std::uint16_t i = in_column - m_keyColumnCnt;
        return m_aggregateFunctions[i]->GetStateManager().RetrieveDataFromState(m_currentAllocator, io_request, m_currentRow[i + 1u].data);
    }

    // Key columns are decoded from the current row's key according to their flag byte, and later
    // columns come from the aggregate states. The flag alone decides between NULL, empty and an
    // actual value.
    bool ETHashAggWrapper::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        KELVO_ASSERT(in_column < (m_keyColumnCnt + m_aggregateColumnCnt));
        if (in_column >= m_keyColumnCnt)
        {
            return RetrieveAggregateData(in_column, io_request);
        }
        const std::uint32_t begin = m_keyPartLengths[in_column];
        const std::uint32_t length = m_keyPartLengths[in_column + 1u] - begin;
        // Even a NULL part has its flag byte, so a length of zero would mean broken offsets.
        KELVO_ASSERT((length >= 1) && (begin + length <= static_cast<std::uint64_t>(m_currentRow[0].leng)));
        const std::uint8_t* sortKey = m_currentRow[0].data + begin;
        KELVO_ASSERT(sortKey[0] == Null_Flag || sortKey[0] == NonNullNonEmpty_Flag || sortKey[0] == NonNullEmpty_Flag);
        Support::SqlData* data = io_request.GetSqlData();
        data->SetNull(Null_Flag == sortKey[0]);
        if ((NonNullNonEmpty_Flag == sortKey[0]) && m_isKeptAsRead[in_column])
        {
            // Character values come from the first row's copy instead of the key. Offset and
            // maximum size let a long value be fetched in pieces.
            const ValRef& kept = m_currentRow[1u + m_aggregateColumnCnt + m_keyColumnCnt + in_column];
            return DSI::DSITypeUtilities::OutputVarBinaryData(kept.data, static_cast<std::uint32_t>(kept.leng), data,
                                                              static_cast<std::int32_t>(io_request.GetOffset()),
                                                              static_cast<std::int32_t>(io_request.GetMaxSize()));
        }
        if (NonNullNonEmpty_Flag == sortKey[0])
        {
            // Skips the flag byte: a REAL part of 5 bytes passes on 4, the exact length that its
            // getter asserts.
            return m_sortKeyGetters[in_column]->RetrieveData(sortKey + 1, length - 1, data, static_cast<std::int32_t>(io_request.GetOffset()),
                                                             static_cast<std::int32_t>(io_request.GetMaxSize()));
        }
        if (NonNullEmpty_Flag == sortKey[0])
        {
            KELVO_ASSERT(m_columns->GetColumn(in_column)->GetMetadata()->IsCharacterOrBinaryType());
            data->SetLength(0);
            return false;
        }
        KELVO_ASSERT_MSG(1 == length, "keyLen=%u != 1", length);
        return false;
    }

    // The offsets and the key buffer may stay as they are, since the next build and move overwrite
    // them. The operand's position is not touched here.
    void ETHashAggWrapper::Reset()
    {
        m_filled = false;
        m_hashMap->Reset();
    }

    ETHashAggWrapperFixedLengAggState::ETHashAggWrapperFixedLengAggState(
        std::uint16_t in_keyColumnCnt,
        std::uint16_t in_aggregateColumnCnt,
        const DSI::IColumns* in_columns,
        DSI::IMemoryContext* in_context,
        ETRelationalExpr* in_operand,
        std::vector<ETHashAggrFnWrapper*> in_aggregateFunctions,
        DSI::MemoryManager& in_memory) :
        ETHashAggWrapper(in_keyColumnCnt, in_aggregateColumnCnt, in_columns, in_operand, std::move(in_aggregateFunctions))
    {
        m_isCanceled = (nullptr != in_context) ? &in_context->GetCancelFlag() : nullptr;
        // Checked before the map is made, because its rows reserve exactly GetStateSize bytes for
        // a state.
        for (const ETHashAggrFnWrapper* aggregate : m_aggregateFunctions)
        {
            if (aggregate->GetFunction().IsVariableLength())
            {
                // Variable-length states need the variable-length wrapper.
                SETHROW_INVALID_ARG();
            }
        }
        // Made here and not in the base class, since the kind of map differs. The map and its
        // merger are given the address of m_stateAllocator, which therefore must outlive them; the
        // base destructor drops the map first.
        m_hashMap = std::make_unique<ETHashMapFixedLengAggState>(
            m_rowForm, m_rowAlignment, std::make_unique<ETHashMapEntryMerger>(m_stateManagers, &m_stateAllocator), &m_stateAllocator,
            in_context, in_memory);
    }

    ETHashAggWrapperVarLengAggState::ETHashAggWrapperVarLengAggState(
        std::uint16_t in_keyColumnCnt,
        std::uint16_t in_aggregateColumnCnt,
        const DSI::IColumns* in_columns,
        DSI::IMemoryContext* in_context,
        ETRelationalExpr* in_operand,
        std::vector<ETHashAggrFnWrapper*> in_aggregateFunctions,
        DSI::MemoryManager& in_memory) :
        ETHashAggWrapper(in_keyColumnCnt, in_aggregateColumnCnt, in_columns, in_operand, std::move(in_aggregateFunctions))
    {
        m_isCanceled = (nullptr != in_context) ? &in_context->GetCancelFlag() : nullptr;
        // Collects row columns, not aggregate numbers: if aggregates 1 and 2 of three have
        // variable length, the list is 2 and 3, as column 0 is the key.
        std::vector<std::uint32_t> stateColumns;
        for (std::uint16_t i = 0; i < m_aggregateColumnCnt; ++i)
        {
            if (m_aggregateFunctions[i]->GetFunction().IsVariableLength())
            {
                stateColumns.push_back(i + 1u);
            }
        }
        auto map = std::make_unique<ETHashMapVarLengAggState>(m_rowForm, m_rowAlignment, std::move(stateColumns),
                                                              std::make_unique<ETHashMapEntryMerger>(m_stateManagers, &m_stateAllocator),
                                                              &m_stateAllocator, in_context, in_memory);
        // Taken before the move, which empties the local pointer. It owns nothing and only gives
        // typed access to the map held by m_hashMap.
        m_varLengMap = map.get();
        m_hashMap = std::move(map);
    }

    void ETHashAggWrapperVarLengAggState::FillEntryValsForCurrRow(std::vector<ETDataRequest>& io_requests)
    {
        ETHashAggWrapper::FillEntryValsForCurrRow(io_requests);
        // Comes last because the update works through m_payloads, which points into the group's
        // entry; a flush before that could take the entry away.
        m_varLengMap->TriggerFlush();
    }
}
