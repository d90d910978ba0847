#pragma once

#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <vector>

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETArithmeticFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace Kelvo::SQLEngine::ETTesting
{
    using Support::SqlTypeMetadata;

    // Each call makes a separate object that the caller owns.
    inline std::unique_ptr<SqlTypeMetadata> Metadata(std::int16_t in_sqlType, bool in_isUnsigned = false)
    {
        return Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType, in_isUnsigned);
    }

    /// The process-wide integer metadata the tests' requests are made for.
    inline SqlTypeMetadata* IntegerType()
    {
        // Built once, on the first call, and released from its unique_ptr on purpose: it is never
        // destroyed, so requests may keep the raw pointer until the process ends.
        static SqlTypeMetadata* type = Metadata(SQL_INTEGER).release();
        return type;
    }

    using OptionalInt = std::optional<std::int32_t>;

    // Copies four bytes whatever the request's type is, so the request must be for a 32-bit
    // integer.
    inline OptionalInt IntOf(const ETDataRequest& in_request)
    {
        const Support::SqlData* data = in_request.GetSqlData();
        // The NULL flag is tested before the buffer, because SetInt leaves old bytes in the buffer
        // when it stores a NULL.
        if (data->IsNull())
        {
            return std::nullopt;
        }
        std::int32_t value = 0;
        // Copying the bytes makes no assumption about the alignment of the buffer.
        std::memcpy(&value, data->GetBuffer(), sizeof(value));
        return value;
    }

    // The counterpart of IntOf, with the same precondition: the buffer must have room for a 32-bit
    // integer.
    inline void SetInt(ETDataRequest& io_request, OptionalInt in_value)
    {
        Support::SqlData* data = io_request.GetSqlData();
        if (!in_value)
        {
            data->SetNull(true);
            return;
        }
        // Requests are reused from row to row, so the flag of an earlier NULL has to be cleared or
        // this value would still read as NULL.
        data->SetNull(false);
        std::memcpy(data->GetBuffer(), &*in_value, sizeof(std::int32_t));
    }

    /// A one-column relation over a vector of nullable integers: counts its moves and
    /// retrievals, answers bookmarks (the row number) and its row count.
    class VectorRelation : public ETRelationalExpr
    {
    public:
        // Children are held as raw pointers and not owned; they only serve GetChildCount and
        // GetChild, and moves do not touch them.
        explicit VectorRelation(std::vector<OptionalInt> in_rows, std::vector<ETNode*> in_children = {}) :
            m_rows(std::move(in_rows)),
            m_children(std::move(in_children))
        {
        }

        void AcceptVisitor(ETNodeVisitor* /*in_visitor*/) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            return ET_NT_TABLE;
        }

        std::size_t GetChildCount() const override
        {
            return m_children.size();
        }

        ETNode* GetChild(std::size_t in_index) override
        {
            // An index past the end throws std::out_of_range instead of giving a null child.
            return m_children.at(in_index);
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("VectorRelation");
        }

        void Close() override
        {
            // Position, counters and last context survive, so a test can still inspect them after
            // the operator above has closed its input.
            m_isOpen = false;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        // Goes back to before the first row without reopening: m_isOpen, m_moves and m_retrievals
        // stay as they are.
        void Reset() override
        {
            m_position = -1;
            ++m_resets;
        }

        void Open(const Context& in_context) override
        {
            // Thrown before any state changes, so a relation that was closed stays closed after
            // the failure.
            if (m_failOpen)
            {
                throw std::runtime_error("open failed");
            }
            m_isOpen = true;
            m_position = -1;
            // Kept so that a test can check what an operator passed down to its input.
            m_lastContext = in_context;
        }

        DSI::IColumn* GetColumn(std::uint16_t /*in_column*/) const override
        {
            return nullptr;
        }

        DSI::IColumns* GetColumns() const override
        {
            return nullptr;
        }

        std::uint16_t GetColumnCount() const override
        {
            return 1;
        }

        // Reports the size of the whole vector, wherever the position stands.
        bool GetRowCount(std::uint64_t& out_count) override
        {
            out_count = m_rows.size();
            return true;
        }

        bool IsOffsetSupported() const override
        {
            return false;
        }

        bool RetrieveData(std::uint16_t /*in_column*/, ETDataRequest& io_request) override
        {
            ++m_retrievals;
            // Off a row this throws std::out_of_range: position -1 turns into a huge index, and
            // after the last row the position equals the size. The retrieval has been counted by
            // then.
            SetInt(io_request, m_rows.at(static_cast<std::size_t>(m_position)));
            return false;
        }

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        // Has to match the type of m_position, because GotoBookmark copies that many bytes.
        std::uint32_t GetBookmarkSize() override
        {
            return sizeof(std::int64_t);
        }

        // Points at the live position, not at a snapshot. A caller must copy the bytes before the
        // next move, or its bookmark moves along with the relation.
        const void* GetBookmark() override
        {
            return &m_position;
        }

        // Restores the position only. The jump does not count in m_moves, and the next DoMove goes
        // on from the row after the bookmark.
        bool GotoBookmark(const void* in_bookmark) override
        {
            std::memcpy(&m_position, in_bookmark, sizeof(m_position));
            return true;
        }

        std::vector<OptionalInt> m_rows;
        std::vector<ETNode*> m_children;
        // -1 is before the first row, 0 to size - 1 is on a row, and size is after the last row.
        std::int64_t m_position = -1;
        bool m_isOpen = false;
        // Set by a test to make the next Open throw.
        bool m_failOpen = false;
        Context m_lastContext;
        std::uint64_t m_moves = 0;
        std::uint64_t m_retrievals = 0;
        std::uint64_t m_resets = 0;
        /// When set, the flag is raised as the move with this number (1-based) happens.
        std::atomic<bool>* m_cancelFlag = nullptr;
        // The first move has number 1, so the default of 0 matches no move.
        std::uint64_t m_cancelAtMove = 0;

    protected:
        // Steps one row forward. A failed move counts too: reading three rows to the end takes
        // four moves.
        bool DoMove(const ETMoveRequest& in_request) override
        {
            // A move in another direction fails the test but does not stop it; the relation still
            // steps forward.
            EXPECT_EQ(DSI::DSI_DIR_NEXT, in_request.m_direction);
            ++m_moves;
            if ((nullptr != m_cancelFlag) && (m_moves == m_cancelAtMove))
            {
                // The move goes on after raising the flag and may still deliver its row, so the
                // operator under test has to notice the flag by itself. Relaxed order is enough,
                // as the flag publishes no other data.
                m_cancelFlag->store(true, std::memory_order_relaxed);
            }
            // With three rows the position runs 0, 1, 2, and the fourth move sets it to 3 and
            // returns false. Further moves keep it at 3. The size is cast to signed because the
            // position starts at -1.
            if (m_position + 1 >= static_cast<std::int64_t>(m_rows.size()))
            {
                m_position = static_cast<std::int64_t>(m_rows.size());
                return false;
            }
            ++m_position;
            return true;
        }
    };

    /// A settable integer value; counts its retrievals and lifecycle calls.
    class IntValue : public ETValueExpr
    {
    public:
        // The value may be changed later through m_value; each retrieval reads it afresh.
        explicit IntValue(OptionalInt in_value) : m_value(in_value)
        {
        }

        void AcceptVisitor(ETNodeVisitor* /*in_visitor*/) override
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

        ETNode* GetChild(std::size_t /*in_index*/) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("IntValue");
        }

        void Open() override
        {
            // A failed open is not counted in m_opens and leaves m_isOpen alone, so a test can
            // tell which operands were really opened.
            if (m_failOpen)
            {
                throw std::runtime_error("open failed");
            }
            m_isOpen = true;
            ++m_opens;
        }

        void Close() override
        {
            m_isOpen = false;
            // Counted even if the value was not open, so a second Close shows up in the counter.
            ++m_closes;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            ++m_retrievals;
            SetInt(io_request, m_value);
            return false;
        }

        OptionalInt m_value;
        bool m_failOpen = false;
        bool m_isOpen = false;
        int m_opens = 0;
        int m_closes = 0;
        int m_retrievals = 0;
    };

    // Keeps the concrete type in the returned pointer, so a test can hold on to the value and read
    // its counters while a tree shares it.
    inline Support::SharedPtr<IntValue> Int(OptionalInt in_value)
    {
        return Support::SharedPtr<IntValue>(new IntValue(in_value));
    }

    /// A boolean of a fixed value that counts its evaluations.
    class FixedBoolean : public ETBooleanExpr
    {
    public:
        // The counter belongs to the caller and must outlive the node. In return it can still be
        // read after a tree has destroyed the node.
        explicit FixedBoolean(ETBoolean in_value, int* io_evaluations = nullptr) :
            m_value(in_value),
            m_evaluations(io_evaluations)
        {
        }

        void AcceptVisitor(ETNodeVisitor* /*in_visitor*/) override
        {
        }

        ETNodeType GetNodeType() const override
        {
            // The same for every m_value; only Evaluate tells which truth value the node has.
            return ET_NT_BOOLEAN_TRUE;
        }

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        ETNode* GetChild(std::size_t /*in_index*/) override
        {
            return nullptr;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("FixedBoolean");
        }

        void Open() override
        {
            // Thrown before m_isOpen is set, as in IntValue.
            if (m_failOpen)
            {
                throw std::runtime_error("open failed");
            }
            m_isOpen = true;
        }

        void Close() override
        {
            m_isOpen = false;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        ETBoolean Evaluate() override
        {
            // Counting is optional; without a counter the node just returns its value.
            if (nullptr != m_evaluations)
            {
                ++*m_evaluations;
            }
            return m_value;
        }

        ETBoolean m_value;
        int* m_evaluations;
        bool m_failOpen = false;
        bool m_isOpen = false;
    };

    /// Integer comparison over two integer requests (a stand-in for the typed functors).
    class IntComparisonFunctor : public IETComparisonFunctor
    {
    public:
        // Compares for equality unless told otherwise. The call counter is optional and belongs to
        // the caller.
        explicit IntComparisonFunctor(SEComparisonType in_kind = SE_COMP_EQ, int* io_calls = nullptr) :
            m_kind(in_kind),
            m_calls(io_calls)
        {
        }

        // Keeps the pointers without owning them. The operands are read on each Evaluate, so
        // refilling the same requests is enough for the next row.
        void SetInputs(ETDataRequest* in_left, ETDataRequest* in_right) override
        {
            m_left = in_left;
            m_right = in_right;
        }

        ETBoolean Evaluate() override
        {
            if (nullptr != m_calls)
            {
                ++*m_calls;
            }
            const OptionalInt left = IntOf(*m_left);
            const OptionalInt right = IntOf(*m_right);
            // Three-valued logic: a NULL on either side gives UNKNOWN for each comparison kind, so
            // NULL = NULL is not TRUE and NULL <> 1 is not TRUE either.
            if (!left || !right)
            {
                return ET_UNKNOWN;
            }
            // Stays false, and so gives ET_FALSE, for a kind that the switch does not list.
            bool holds = false;
            switch (m_kind)
            {
                case SE_COMP_EQ: holds = *left == *right; break;
                case SE_COMP_NE: holds = *left != *right; break;
                case SE_COMP_GT: holds = *left > *right; break;
                case SE_COMP_GE: holds = *left >= *right; break;
                case SE_COMP_LT: holds = *left < *right; break;
                case SE_COMP_LE: holds = *left <= *right; break;
            }
            return holds ? ET_TRUE : ET_FALSE;
        }

        SEComparisonType m_kind;
        int* m_calls;
        ETDataRequest* m_left = nullptr;
        ETDataRequest* m_right = nullptr;
    };

    /// Integer addition (or negation without a right input); NULL in, NULL out.
    class IntArithmeticFunctor : public IETArithmeticFunctor
    {
    public:
        explicit IntArithmeticFunctor(int* io_calls = nullptr) : m_calls(io_calls)
        {
        }

        void SetInputs(ETDataRequest* in_left, ETDataRequest* in_right) override
        {
            m_left = in_left;
            m_right = in_right;
        }

        // Inputs 5 and 3 give 8, 5 without a right input gives -5, and 5 with a right input
        // holding NULL gives NULL.
        bool Evaluate(ETDataRequest& io_result) override
        {
            if (nullptr != m_calls)
            {
                ++*m_calls;
            }
            const OptionalInt left = IntOf(*m_left);
            // A null pointer means there is no right operand at all. That differs from an operand
            // whose value is NULL, which is handled below.
            if (nullptr == m_right)
            {
                // The explicit OptionalInt gives both branches a common type; a plain int and
                // std::nullopt have none.
                SetInt(io_result, left ? OptionalInt(-*left) : std::nullopt);
                return false;
            }
            const OptionalInt right = IntOf(*m_right);
            SetInt(io_result, (left && right) ? OptionalInt(*left + *right) : std::nullopt);
            return false;
        }

        int* m_calls;
        ETDataRequest* m_left = nullptr;
        ETDataRequest* m_right = nullptr;
    };

    // Returns string literals, so the pointer stays valid and nobody has to free it.
    inline const char* Name(ETBoolean in_value)
    {
        switch (in_value)
        {
            case ET_TRUE: return "TRUE";
            case ET_FALSE: return "FALSE";
            case ET_UNKNOWN: return "UNKNOWN";
        }
        // Reached only by a value outside the three enumerators.
        return "?";
    }
}
