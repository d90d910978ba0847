/*
 * Runs a subquery and serves its single value out of m_result. An uncorrelated subquery fills
 * m_result in Open; a correlated one fills it in RetrieveData, either by a run or by copying back
 * an answer kept in m_kept under the bytes of the outer values. KeepAnswersBy must come before
 * Open, and Open before Reset or RetrieveData. Kept answers last from Open to Close, while the
 * subquery's own tree is opened anew for each run.
 */
#include "SQLEngine/Executor/ETree/Value/ETValueSubQuery.h"

#include <algorithm>
#include <optional>

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETValueSubQuery::ETValueSubQuery(std::unique_ptr<ETRelationalExpr> in_operand, Support::SqlTypeMetadata* in_metadata,
                                     bool in_isCorrelated, MemScopeManager* in_scopeManager) :
        m_operand(std::move(in_operand)),
        m_isCorrelated(in_isCorrelated),
        m_scopeManager(in_scopeManager)
    {
        if (!m_operand || (nullptr == in_metadata))
        {
            SETHROW_INVALID_ARG();
        }
        m_result.SetMetadata(in_metadata, true);
        m_result.SetMaxSize(-1);
        if (m_isCorrelated)
        {
            KELVO_ASSERT_MSG(nullptr != m_scopeManager, "m_scopeManager");
            m_operand->MarkAsNested();
        }
    }

    ETValueSubQuery::~ETValueSubQuery() = default;

    void ETValueSubQuery::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETValueSubQuery::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_operand.get();
    }

    // The operand is opened here for each run, so a correlated subquery sees the current outer
    // row. m_result is overwritten in place and stays valid after the operand is closed.
    void ETValueSubQuery::Fetch()
    {
        ETRelationalExpr::Context context;
        context.m_rowLimit = 2; // enough to see a second row
        context.m_hasRowLimit = true;
        m_operand->Open(context);
        // Fetch leaves by the empty result, by an error or at its end, and none of these paths
        // closes the operand itself; this scope object covers them all.
        const ETRelationalExpr::Closer closer(*m_operand);
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 0};
        if (!m_operand->Move(next))
        {
            m_result.GetSqlData()->SetNull(true);
            return;
        }
        // m_result is reused between runs, so a null flag left by an earlier outer row has to be
        // cleared before the read.
        m_result.GetSqlData()->SetNull(false);
        m_result.SetOffset(0);
        m_result.SetMaxSize(-1);
        const bool more = m_operand->RetrieveData(0, m_result);
        KELVO_ASSERT_MSG(!more, "!m_operand->RetrieveData(0, m_result)");
        // The second row is looked for only after the value is copied, because moving on gives up
        // the first row. On the error m_result already holds a value, but the callers have not yet
        // set m_hasValue or m_isOpen, so it is not served.
        if (m_operand->Move(next))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_VALUE_SUBQUERY));
        }
    }

    // An empty list turns keeping off, since FetchOrRecall then runs the subquery each time. The
    // call must come while the node is closed, as Open is what opens the outer values given here.
    void ETValueSubQuery::KeepAnswersBy(std::vector<OuterValue> in_outerValues, std::uint64_t in_byteLimit)
    {
        KELVO_ASSERT_MSG(m_isCorrelated && !m_isOpen, "m_isCorrelated && !m_isOpen");
        m_outerRequests.clear();
        for (const OuterValue& outer : in_outerValues)
        {
            if (outer.m_value.IsNull() || (nullptr == outer.m_type))
            {
                SETHROW_INVALID_ARG();
            }
            // Requests and outer values share an index; OuterKey relies on this pairing.
            m_outerRequests.emplace_back(outer.m_type, false);
        }
        m_outerValues = std::move(in_outerValues);
        m_keptLimit = in_byteLimit;
    }

    // Reads each outer value piece by piece until nothing remains, then appends it to the key. A
    // NULL adds one byte; a 4-byte value adds 1 + 8 + 4 = 13. The length keeps the pairs 'ab', 'c'
    // and 'a', 'bc' apart, and an empty value differs from NULL by its flag.
    std::optional<std::string> ETValueSubQuery::OuterKey()
    {
        std::string key;
        for (std::size_t i = 0; i < m_outerValues.size(); ++i)
        {
            ETDataRequest& request = m_outerRequests[i];
            ClearRequestValue(request);
            request.SetMaxSize(-1);
            std::string bytes;
            bool more = true;
            bool isNull = false;
            while (more)
            {
                // The next piece starts where the bytes gathered so far end.
                request.SetOffset(static_cast<std::int64_t>(bytes.size()));
                more = m_outerValues[i].m_value->RetrieveData(request);
                const Support::SqlData* data = request.GetSqlData();
                isNull = data->IsNull();
                if (isNull)
                {
                    break;
                }
                if ((0 != data->GetLength()) && (nullptr != data->GetBuffer()))
                {
                    bytes.append(static_cast<const char*>(data->GetBuffer()), data->GetLength());
                }
                else if (more)
                {
                    // Nothing came, yet more is said to remain: no key for this row.
                    return std::nullopt;
                }
            }
            // A null flag, then the length and bytes: no two sets of values meet in one key.
            key.push_back(isNull ? '\0' : '\1');
            if (!isNull)
            {
                const std::uint64_t length = bytes.size();
                key.append(reinterpret_cast<const char*>(&length), sizeof(length));
                key.append(bytes);
            }
        }
        return key;
    }

    // Whichever path is taken, m_result ends up holding the answer for the current outer row.
    // Without a key the subquery simply runs and nothing is kept.
    void ETValueSubQuery::FetchOrRecall()
    {
        if (m_outerValues.empty())
        {
            Fetch();
            return;
        }
        std::optional<std::string> outerKey = OuterKey();
        if (!outerKey)
        {
            Fetch();
            return;
        }
        std::string& key = *outerKey;
        const auto found = m_kept.find(key);
        if (m_kept.end() != found)
        {
            ++m_keptHits;
            m_result.SetOffset(0);
            m_result.SetMaxSize(-1);
            const KeptAnswer& answer = found->second;
            // A null pointer stands for NULL here. The data pointer of an empty string is not
            // null, so a kept empty value does not turn into NULL.
            SatisfyWith(m_result, answer.m_isNull ? nullptr : answer.m_bytes.data(), static_cast<std::uint32_t>(answer.m_bytes.size()));
            return;
        }
        // If the run raises an error, nothing is stored, and the same outer values run the
        // subquery again.
        Fetch();
        const Support::SqlData* value = m_result.GetSqlData();
        KeptAnswer answer{value->IsNull(), std::string()};
        if (!answer.m_isNull && (0 != value->GetLength()) && (nullptr != value->GetBuffer()))
        {
            answer.m_bytes.assign(static_cast<const char*>(value->GetBuffer()), value->GetLength());
        }
        // The key twice (the map's node and its hash) and a node's bookkeeping.
        const std::uint64_t cost = (2 * key.size()) + answer.m_bytes.size() + 64;
        // The inner min keeps the unsigned subtraction from wrapping below zero. With a limit of
        // 1000, a 13-byte key and an 8-byte answer cost 26 + 8 + 64 = 98, so ten such answers fit
        // (980) and the eleventh is not kept. Nothing is evicted to make room.
        if (cost <= (m_keptLimit - std::min(m_keptLimit, m_keptBytes)))
        {
            m_keptBytes += cost;
            m_kept.emplace(std::move(key), std::move(answer));
        }
    }

    // The operand needs no closing here because Fetch ends each run itself. m_keptHits is left
    // alone, so the count can still be read until the next Open.
    void ETValueSubQuery::Close()
    {
        for (const OuterValue& outer : m_outerValues)
        {
            outer.m_value->Close();
        }
        m_kept.clear();
        m_keptBytes = 0;
        m_isOpen = false;
    }

    void ETValueSubQuery::Open()
    {
        KELVO_ASSERT_MSG(!m_isOpen, "!m_isOpen");
        m_hasValue = false;
        m_kept.clear();
        m_keptBytes = 0;
        m_keptHits = 0;
        if (m_isCorrelated)
        {
            m_scopeManager->Allocate();
            // Rows its filters kept by key over the last run's enclosing rows may be gone.
            ForgetKeptKeysUnder(m_operand.get());
            for (const OuterValue& outer : m_outerValues)
            {
                outer.m_value->Open();
            }
        }
        else
        {
            Fetch();
        }
        // Set last, so an Open that fails, for example on a second row, leaves the node closed.
        m_isOpen = true;
    }

    // Kept answers survive a Reset. An uncorrelated value survives too, as RetrieveData does not
    // consult m_hasValue for it.
    void ETValueSubQuery::Reset()
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        m_hasValue = false;
    }

    bool ETValueSubQuery::RetrieveData(ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        // Requests at offsets 0, 100 and 200 cause one fetch; a second request at offset 0 causes
        // another, even for the same outer row.
        if (m_isCorrelated && (!m_hasValue || (0 == io_request.GetOffset())))
        {
            // A new outer row asks from the start; later pieces come from this run's value.
            m_hasValue = false;
            FetchOrRecall();
            m_hasValue = true;
        }
        const Support::SqlData* value = m_result.GetSqlData();
        // NULL, an empty value and any other alike.
        return SatisfyWith(io_request, *value);
    }
}
