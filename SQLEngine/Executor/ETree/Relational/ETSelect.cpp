/*
 * Passes on an operand's rows that meet a condition, by scanning the operand or, once ProbeBy has
 * supplied a pair of key expressions, by going through bookmarks to the rows whose key equals the
 * current outer key. Open arms the key path for a forward-only cursor; the first NEXT move reads
 * the operand through and settles whether its rows are kept or refused. DoMove then uses MoveByKey
 * or falls back to the scan, and both test the whole condition. Reset starts a new pass with a
 * freshly read outer key, while Close and ForgetKeptKeys decide how long kept rows live.
 */
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The step that continues a search past a rejected row: a positioning move would
        /// land on the same row again (first, last, absolute) or skip rows (relative).
        ETMoveRequest ContinuationOf(const ETMoveRequest& in_request)
        {
            switch (in_request.m_direction)
            {
                case DSI::DSI_DIR_FIRST:
                case DSI::DSI_DIR_ABSOLUTE:
                    return ETMoveRequest{DSI::DSI_DIR_NEXT, 1};
                case DSI::DSI_DIR_LAST:
                    return ETMoveRequest{DSI::DSI_DIR_PRIOR, 1};
                case DSI::DSI_DIR_RELATIVE:
                    // The sign of the offset gives the search direction, and 0 counts as forward.
                    // With +5 from row 10, a rejected row 15 is followed by 16, not 20; with -3, a
                    // rejected row 7 is followed by 6.
                    return (in_request.m_offset < 0) ? ETMoveRequest{DSI::DSI_DIR_PRIOR, 1} : ETMoveRequest{DSI::DSI_DIR_NEXT, 1};
                default:
                    // NEXT and PRIOR already continue from the rejected row, so once a positioning
                    // move has been turned into one of them, later rounds leave it as it is.
                    return in_request;
            }
        }
    }

    /// The operand's rows kept by one integer key, and the pass over one key's rows.
    class ETSelect::KeyIndex
    {
    public:
        KeyIndex(ETValueExprPtr in_inner, Support::SqlTypeMetadata* in_innerType, ETValueExprPtr in_outer,
                 Support::SqlTypeMetadata* in_outerType, std::uint64_t in_byteLimit) :
            m_inner(std::move(in_inner)),
            m_outer(std::move(in_outer)),
            m_innerRequest(in_innerType, false),
            m_outerRequest(in_outerType, false),
            m_byteLimit(in_byteLimit)
        {
        }

        // An Open for a forward-only cursor turns Off into Pending, and Keep turns Pending into
        // Kept or Refused. Those two outlast further forward-only Opens; ForgetKeptKeys or an Open
        // with another cursor type leads back to Off.
        enum class State
        {
            Off,     // this Open scans: not forward only
            Pending, // kept at the first move
            Kept,
            Refused  // scans: no bookmarks or too many bytes, found until the keys are forgotten
        };

        /// Kept or refused: what a nested filter's next Open still knows.
        bool IsSettled() const
        {
            return (State::Kept == m_state) || (State::Refused == m_state);
        }

        /// The value as a 64-bit integer; none for NULL. Only integer types of at most 64
        /// bits that fit a signed one reach here.
        static std::optional<std::int64_t> ReadKey(ETValueExpr& io_value, ETDataRequest& io_request)
        {
            // The same request object serves row after row, so the previous row's value is cleared
            // before the next one is read.
            ClearRequestValue(io_request);
            io_value.RetrieveData(io_request);
            const Support::SqlData* data = io_request.GetSqlData();
            if (data->IsNull() || (nullptr == data->GetBuffer()))
            {
                return std::nullopt;
            }
            const Support::SqlTypeMetadata* type = data->GetMetadata();
            const bool isUnsigned = type->IsUnsigned();
            const void* buffer = data->GetBuffer();
            switch (type->GetSqlType())
            {
                case SQL_TINYINT:
                    // Widening by the type's own signedness lets keys of different integer types
                    // compare by value: the byte 0xC8 becomes 200 when unsigned, which matches an
                    // INTEGER 200, but -56 when signed.
                    return isUnsigned ? std::int64_t{Load<std::uint8_t>(buffer)} : std::int64_t{Load<std::int8_t>(buffer)};
                case SQL_SMALLINT:
                    return isUnsigned ? std::int64_t{Load<std::uint16_t>(buffer)} : std::int64_t{Load<std::int16_t>(buffer)};
                case SQL_INTEGER:
                    return isUnsigned ? std::int64_t{Load<std::uint32_t>(buffer)} : std::int64_t{Load<std::int32_t>(buffer)};
                case SQL_BIGINT:
                    // An unsigned 64-bit value above the signed maximum would turn negative here
                    // and match the wrong rows, so such a type must be ruled out before ProbeBy.
                    KELVO_ASSERT_MSG(!isUnsigned, "!isUnsigned");
                    return Load<std::int64_t>(buffer);
                default:
                    KELVO_ASSERT_MSG(false, "integer key");
                    return std::nullopt;
            }
        }

        /// Reads every operand row once and keeps the bookmarks by key; Off when the
        /// operand has no bookmarks or the bytes pass the limit.
        void Keep(ETRelationalExpr& io_operand, const std::atomic<bool>* in_isCanceled)
        {
            m_rows.clear();
            m_bookmarks.clear();
            m_bookmarkSize = io_operand.GetBookmarkSize();
            // Refused is set before anything is read, so each early way out of this method leaves
            // the filter on the scan; Kept is set at the very end, when the rows are complete and
            // sorted.
            m_state = State::Refused;
            if (0 == m_bookmarkSize)
            {
                return;
            }
            io_operand.Reset();
            const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
            std::uint32_t sinceCheck = 0;
            std::uint64_t bytes = 0;
            while (io_operand.Move(next))
            {
                if ((nullptr != in_isCanceled) && (++sinceCheck >= CANCEL_CHECK_ROWS))
                {
                    sinceCheck = 0;
                    CheckAndThrowIfCanceled(*in_isCanceled);
                }
                const std::optional<std::int64_t> key = ReadKey(*m_inner, m_innerRequest);
                if (!key)
                {
                    continue;
                }
                // Counts the row entry and its bookmark, not the spare capacity of the vectors.
                // With a 16-byte Row and 8-byte bookmarks a row costs 24 bytes, so a limit of 100
                // admits four rows (96) and the fifth (120) gives up. Rows with a NULL key cost
                // nothing.
                bytes += sizeof(Row) + m_bookmarkSize;
                // The row count is bounded too because m_row holds a bookmark's place in 32 bits.
                if ((bytes > m_byteLimit) || (m_rows.size() >= UINT32_MAX))
                {
                    m_rows = {};
                    m_bookmarks = {};
                    // Rows have been consumed by now, and the scan that takes over in the same
                    // DoMove call must begin at the first one.
                    io_operand.Reset();
                    return;
                }
                const auto* bookmark = static_cast<const char*>(io_operand.GetBookmark());
                // The place is taken before the push, so it equals the number of bookmarks stored
                // so far. The bookmark's bytes are then copied, so nothing depends on the
                // operand's pointer after its next move.
                m_rows.push_back(Row{*key, static_cast<std::uint32_t>(m_rows.size())});
                m_bookmarks.insert(m_bookmarks.end(), bookmark, bookmark + m_bookmarkSize);
            }
            // Stable: a key's rows keep the operand's order.
            std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& in_a, const Row& in_b) { return in_a.m_key < in_b.m_key; });
            io_operand.Reset();
            m_state = State::Kept;
        }

        /// Starts the rows of the current outer key.
        void Seek()
        {
            // An empty range comes first, so that a NULL outer key ends the pass without a row
            // instead of continuing the previous key's range.
            m_next = m_end = 0;
            const std::optional<std::int64_t> key = ReadKey(*m_outer, m_outerRequest);
            if (!key)
            {
                return;
            }
            // Needs the order Keep sorted by. Operand keys 5, 3, 5 are kept as (3, place 1), (5,
            // place 0), (5, place 2); outer key 5 gives m_next 1 and m_end 3, and so the bookmarks
            // at places 0 and 2. A key that is not there gives an empty range.
            const auto range = std::equal_range(
                m_rows.begin(), m_rows.end(), Row{*key, 0},
                [](const Row& in_a, const Row& in_b) { return in_a.m_key < in_b.m_key; });
            m_next = static_cast<std::size_t>(range.first - m_rows.begin());
            m_end = static_cast<std::size_t>(range.second - m_rows.begin());
        }

        /// The bookmark of the next row of the current key; null after the last.
        const void* NextBookmark()
        {
            if (m_next >= m_end)
            {
                return nullptr;
            }
            // The place is widened before multiplying because the product can pass 32 bits:
            // 300,000,000 rows with 16-byte bookmarks reach offset 4,800,000,000. At the end of
            // the range m_next stays put, so further calls keep returning null.
            return m_bookmarks.data() + (static_cast<std::size_t>(m_rows[m_next++].m_row) * m_bookmarkSize);
        }

        // Leaves m_state alone; callers must set it as well, since Kept with no rows would make
        // each pass come out empty.
        void Release()
        {
            m_rows = {};
            m_bookmarks = {};
            m_next = m_end = 0;
        }

        // Open and Close of the filter open and close both key expressions directly, as they are
        // not among its children.
        ETValueExprPtr m_inner;
        ETValueExprPtr m_outer;
        ETDataRequest m_innerRequest;
        ETDataRequest m_outerRequest;
        std::uint64_t m_byteLimit;
        State m_state = State::Off;
        /// The current pass has sought its key.
        bool m_isSought = false;

    private:
        template <typename T>
        static T Load(const void* in_buffer)
        {
            T value;
            // Copying the bytes puts no alignment demand on the value's buffer.
            std::memcpy(&value, in_buffer, sizeof(value));
            return value;
        }

        // Sorting moves these entries but not the bookmark bytes, so each entry carries the place
        // where its bookmark was appended.
        struct Row
        {
            std::int64_t m_key;
            std::uint32_t m_row; // its bookmark's place
        };

        std::vector<Row> m_rows;
        std::vector<char> m_bookmarks;
        std::uint32_t m_bookmarkSize = 0;
        std::size_t m_next = 0;
        std::size_t m_end = 0;
    };

    ETSelect::ETSelect(std::unique_ptr<ETRelationalExpr> in_operand, ETBooleanExprPtr in_condition,
                       const std::atomic<bool>* in_isCanceled) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_condition(std::move(in_condition)),
        m_isCanceled(in_isCanceled)
    {
        if (!m_operand || !m_condition)
        {
            SETHROW_INVALID_ARG();
        }
    }

    // The key expressions and the condition work on the operand's current row, so they are
    // released before it.
    ETSelect::~ETSelect()
    {
        m_keyIndex.reset();
        m_condition.reset();
        m_operand.reset();
    }

    void ETSelect::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETSelect::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_operand.get();
        }
        if (1 == in_index)
        {
            return m_condition.get();
        }
        SETHROW_INVALID_ARG();
    }

    // Takes effect at the next Open, because a new index starts as Off and Open is what arms it. A
    // second call replaces the earlier keys together with any rows kept by them.
    void ETSelect::ProbeBy(ETValueExprPtr in_innerKey, Support::SqlTypeMetadata* in_innerType, ETValueExprPtr in_outerKey,
                           Support::SqlTypeMetadata* in_outerType, std::uint64_t in_byteLimit)
    {
        if (in_innerKey.IsNull() || in_outerKey.IsNull() || (nullptr == in_innerType) || (nullptr == in_outerType))
        {
            SETHROW_INVALID_ARG();
        }
        m_keyIndex = std::make_unique<KeyIndex>(
            std::move(in_innerKey), in_innerType, std::move(in_outerKey), in_outerType, in_byteLimit);
    }

    void ETSelect::Open(const Context& in_context)
    {
        if (m_keyIndex)
        {
            m_keyIndex->m_isSought = false;
            if (static_cast<std::int32_t>(DSI_FORWARD_ONLY) != in_context.m_cursorType)
            {
                m_keyIndex->Release();
                m_keyIndex->m_state = KeyIndex::State::Off;
            }
            else if (!m_keyIndex->IsSettled())
            {
                m_keyIndex->m_state = KeyIndex::State::Pending;
            }
            m_keyIndex->m_inner->Open();
            m_keyIndex->m_outer->Open();
        }
        m_condition->Open();
        try
        {
            Context operandContext;
            operandContext.m_cursorType = in_context.m_cursorType;
            m_operand->Open(operandContext);
        }
        catch (...)
        {
            // Close skips the condition unless the operand is open too, so a condition whose
            // operand failed to open has to be closed here.
            m_condition->Close();
            KELVO_RETHROW();
        }
        m_rowsSinceCancelCheck = 0;
    }

    bool ETSelect::IsOpen() const
    {
        return m_operand->IsOpen() && m_condition->IsOpen();
    }

    void ETSelect::Close()
    {
        if (IsOpen())
        {
            m_operand->Close();
            m_condition->Close();
        }
        if (m_keyIndex)
        {
            // A nested filter's operand serves the same rows at its next Open (its tables keep
            // what they read for the next enclosing row), so the keys stay for it.
            if (!IsNested() || !m_keyIndex->IsSettled())
            {
                ForgetKeptKeys();
            }
            m_keyIndex->m_inner->Close();
            m_keyIndex->m_outer->Close();
        }
    }

    // The state becomes Off, not Pending, so the operand is not read for keys again until an Open
    // arms the index.
    void ETSelect::ForgetKeptKeys()
    {
        if (m_keyIndex)
        {
            m_keyIndex->Release();
            m_keyIndex->m_state = KeyIndex::State::Off;
        }
    }

    // Walks the tree with its own stack instead of recursion. It goes on below a filter it has
    // handled, through both operand and condition, so filters inside other filters are reached as
    // well; null children are skipped.
    void ForgetKeptKeysUnder(ETNode* in_root)
    {
        std::vector<ETNode*> pending{in_root};
        while (!pending.empty())
        {
            ETNode* node = pending.back();
            pending.pop_back();
            if (nullptr == node)
            {
                continue;
            }
            if (ET_NT_SELECT == node->GetNodeType())
            {
                static_cast<ETSelect*>(node)->ForgetKeptKeys();
            }
            for (std::size_t child = 0; child < node->GetChildCount(); ++child)
            {
                pending.push_back(node->GetChild(child));
            }
        }
    }

    // The kept rows stay. Clearing m_isSought makes the next move read the outer key again, which
    // is how a pass follows a changed enclosing row. The cancel counter runs on, so many short
    // passes still add up to a check.
    void ETSelect::Reset()
    {
        m_operand->Reset();
        m_condition->Reset();
        if (m_keyIndex)
        {
            m_keyIndex->m_isSought = false;
        }
    }

    bool ETSelect::DoMove(const ETMoveRequest& in_moveRequest)
    {
        // Kept rows can be walked forward only, so a move in another direction takes the scan
        // below.
        if (m_keyIndex && ((KeyIndex::State::Pending == m_keyIndex->m_state) || (KeyIndex::State::Kept == m_keyIndex->m_state)) &&
            (DSI::DSI_DIR_NEXT == in_moveRequest.m_direction))
        {
            if (KeyIndex::State::Pending == m_keyIndex->m_state)
            {
                // Runs inside the first move, not in Open, so an Open that is never followed by a
                // NEXT move does not pay for the read. If it ends in Refused, this same call goes
                // on to the scan.
                m_keyIndex->Keep(*m_operand, m_isCanceled);
            }
            if (KeyIndex::State::Kept == m_keyIndex->m_state)
            {
                return MoveByKey();
            }
        }
        ETMoveRequest request = in_moveRequest;
        for (;;)
        {
            if ((nullptr != m_isCanceled) && (++m_rowsSinceCancelCheck >= CANCEL_CHECK_ROWS))
            {
                m_rowsSinceCancelCheck = 0;
                CheckAndThrowIfCanceled(*m_isCanceled);
            }
            if (!m_operand->Move(request))
            {
                return false;
            }
            // A condition that comes out unknown, as a comparison with NULL does in SQL, rejects
            // the row just as FALSE does.
            if (ET_TRUE == m_condition->Evaluate())
            {
                return true;
            }
            request = ContinuationOf(request);
        }
    }

    bool ETSelect::MoveByKey()
    {
        // The outer key is read once per pass, at its first move; later moves continue in the
        // range found then.
        if (!m_keyIndex->m_isSought)
        {
            m_keyIndex->Seek();
            m_keyIndex->m_isSought = true;
        }
        while (const void* bookmark = m_keyIndex->NextBookmark())
        {
            if ((nullptr != m_isCanceled) && (++m_rowsSinceCancelCheck >= CANCEL_CHECK_ROWS))
            {
                m_rowsSinceCancelCheck = 0;
                CheckAndThrowIfCanceled(*m_isCanceled);
            }
            // The key settles just one equality of the condition, so the rest must still be tested
            // on the row. A bookmark the operand cannot go to is passed over, and the search goes
            // on with the key's next row.
            if (m_operand->GotoBookmark(bookmark) && (ET_TRUE == m_condition->Evaluate()))
            {
                return true;
            }
        }
        return false;
    }
}
