/*
 * Converts an operand's value to the type of the holder in the consumer's request, on one of two
 * paths chosen at construction. For an operand that is not a literal, each request goes through a
 * converting data source, which pulls from the operand through ETConvertOperandSource and watches
 * a counter that marks new values. A literal goes through the same source once, into a byte buffer
 * from which requests are then served. Diagnostics pass through the collector, which lets those of
 * the single literal conversion be posted again after an Open.
 */
#include "SQLEngine/Executor/ETree/Value/ETConvert.h"

#include <cstring>

#include "DSI/DSITypeUtilities.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/Value/ETServerTextConverter.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SingleShotConvertingDataSource.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    std::int64_t ETConvertOperandSource::RetrieveData(Support::DataRequest& io_dataRequest)
    {
        if (m_operand->RetrieveData(io_dataRequest))
        {
            return DSI::DSITypeUtilities::NO_TOTAL;
        }
        const Support::SqlData* holder = io_dataRequest.GetSqlData();
        // NULL and an empty value both give 0, so a caller tells them apart by the holder's null
        // flag.
        return holder->IsNull() ? 0 : static_cast<std::int64_t>(holder->GetLength());
    }

    bool HasDirectLiteralChild(ETValueExpr* in_operand)
    {
        KELVO_ASSERT(in_operand);
        ETNode* node = in_operand;
        // One unary node is looked through and no more: a minus over a literal counts as a
        // literal, while a minus over a minus over a literal gives false and is converted on every
        // retrieval.
        if (ET_NT_UNARY_ARITHMETIC_EXPR == node->GetNodeType())
        {
            node = node->GetChild(0);
        }
        return ET_NT_LITERAL == node->GetNodeType();
    }

    // The operand has already been moved into the base when the members are initialised, which is
    // why they read m_operand and not in_operand. The operand source keeps a plain pointer to it;
    // the base stays the owner.
    ETConvert::ETConvert(
        Support::SqlTypeMetadata* in_targetMetadata,
        ETValueExprPtr in_operand,
        Support::SqlTypeMetadata* in_sourceMetadata,
        Support::IWarningListener* in_warningListener,
        Support::SqlConverterFactory* in_converterFactory,
        Support::SqlDataFactory* in_dataFactory) :
        ETConvertFrame(std::move(in_operand)),
        m_targetMetadata(in_targetMetadata),
        m_warningListener(in_warningListener),
        m_warningCollector(in_warningListener),
        m_sourceMetadata(in_sourceMetadata),
        m_operandSource(m_operand.Get()),
        m_converterFactory(in_converterFactory),
        m_dataFactory(in_dataFactory),
        m_cacheStatus(HasDirectLiteralChild(m_operand.Get()) ? OPERAND_IS_LITERAL : OPERAND_IS_NOT_LITERAL)
    {
        KELVO_ASSERT(in_converterFactory);
        KELVO_ASSERT(in_dataFactory);
    }

    ETConvert::ETConvert(
        std::unique_ptr<Support::SqlTypeMetadata> in_targetMetadata,
        ETValueExprPtr in_operand,
        Support::SqlTypeMetadata* in_sourceMetadata,
        Support::IWarningListener* in_warningListener,
        Support::SqlConverterFactory* in_converterFactory,
        Support::SqlDataFactory* in_dataFactory) :
        ETConvert(
            [&in_targetMetadata]() {
                const bool in_autoPtr = static_cast<bool>(in_targetMetadata);
                KELVO_ASSERT(in_autoPtr);
                return in_targetMetadata.get();
            }(),
            std::move(in_operand),
            in_sourceMetadata,
            in_warningListener,
            in_converterFactory,
            in_dataFactory)
    {
        // Ownership moves only now: the lambda lent the raw pointer to the delegated constructor,
        // and had that thrown, the parameter would still have freed the metadata. m_targetMetadata
        // keeps pointing to the same object.
        m_ownedTargetMetadata = std::move(in_targetMetadata);
    }

    ETConvert::~ETConvert() = default;

    void ETConvert::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    void ETConvert::Open()
    {
        ETConvertFrame::Open();
        // Only the posting of diagnostics starts afresh; the cached bytes and the cache status
        // survive, so reopening does not convert a literal again.
        m_diagnosticsPosted = false;
    }

    bool ETConvert::RetrieveData(ETDataRequest& io_dataRequest)
    {
        KELVO_ASSERT(io_dataRequest.GetSqlData());
        switch (m_cacheStatus)
        {
            case OPERAND_IS_LITERAL:
                // Moves the status on to OPERAND_IS_CACHED_LITERAL, which RetrieveDataFromCache
                // asserts, so the two calls must stay in this order.
                CacheLiteralData(io_dataRequest);
                return RetrieveDataFromCache(io_dataRequest);
            case OPERAND_IS_CACHED_LITERAL:
                return RetrieveDataFromCache(io_dataRequest);
            case OPERAND_IS_NOT_LITERAL:
                break;
        }
        KELVO_ASSERT(OPERAND_IS_NOT_LITERAL == m_cacheStatus);

        // A new value starts at offset 0; the later pieces of a long value continue the
        // conversion instead of restarting it.
        if (0 == io_dataRequest.GetOffset())
        {
            // The converting data source was given this counter's address, and a raised count is
            // its sign of a new value. A value read at offsets 0, 256 and 512 raises it once.
            ++m_retrievalCounter;
        }
        const std::int64_t total =
            GetConvertingDataSource(io_dataRequest.GetSqlData()->GetMetadata()).RetrieveData(io_dataRequest);
        const Support::SqlData* holder = io_dataRequest.GetSqlData();
        // NULL is settled before any length is compared, since nothing remains to be fetched
        // whatever total came back.
        if (holder->IsNull())
        {
            return false;
        }
        // A total of 600 against 256 bytes in the holder means more remains; 256 against 256 means
        // the value is complete.
        return (DSI::DSITypeUtilities::NO_TOTAL == total) ||
               (static_cast<std::uint64_t>(total) > static_cast<std::uint64_t>(holder->GetLength()));
    }

    void ETConvert::CacheLiteralData(ETDataRequest& io_dataRequest)
    {
        KELVO_ASSERT(OPERAND_IS_LITERAL == m_cacheStatus);
        // Must be on before the conversion runs: otherwise its postings would go straight to the
        // listener and Replay would have nothing to post after a later Open.
        m_warningCollector.SetCollecting(true);
        // A conversion that failed before leaves what it posted; only this one's count.
        m_warningCollector.Clear();

        // The literal is converted whole into a request of our own, whatever piece the
        // consumer asked for: a consumer that reads in small pieces (a temporary table reads
        // long values 256 bytes at a time) gets its pieces from the cache.
        ETDataRequest whole(io_dataRequest.GetSqlData()->GetMetadata(), true);
        whole.SetOffset(0);
        whole.SetMaxSize(-1);
        const std::int64_t result = GetConvertingDataSource(whole.GetMetadata()).RetrieveData(whole);
        KELVO_ASSERT(!whole.IsDefault());

        const Support::SqlData& convertedData = *whole.GetSqlData();
        if (!convertedData.IsNull())
        {
            KELVO_ASSERT(result == convertedData.GetLength());
            std::unique_ptr<std::uint8_t[]> cache;
            const std::uint32_t length = convertedData.GetLength();
            if ((nullptr != convertedData.GetBuffer()) && (0 != length))
            {
                // The bytes are copied because the request and its holder end with this method,
                // while the cache serves all later rows.
                cache = std::make_unique<std::uint8_t[]>(length);
                std::memcpy(cache.get(), convertedData.GetBuffer(), length);
            }
            else if (nullptr != convertedData.GetBuffer())
            {
                // An empty value: a cache of no bytes, not NULL.
                cache = std::make_unique<std::uint8_t[]>(1);
            }
            m_cachedData = std::move(cache);
            m_cachedLength = m_cachedData ? length : 0;
        }
        else
        {
            KELVO_ASSERT(!result);
            // A null buffer stands for NULL in the cache, as opposed to the non-null buffer of
            // length 0 kept for an empty value.
            m_cachedData.reset();
            m_cachedLength = 0;
        }
        // Set last, so that an exception from the conversion or the allocation leaves
        // OPERAND_IS_LITERAL in place and the next retrieval starts over.
        m_cacheStatus = OPERAND_IS_CACHED_LITERAL;
    }

    bool ETConvert::RetrieveDataFromCache(ETDataRequest& io_dataRequest)
    {
        KELVO_ASSERT(OPERAND_IS_CACHED_LITERAL == m_cacheStatus);
        const bool more = SatisfyWith(io_dataRequest, m_cachedData.get(), m_cachedLength);
        if (!m_diagnosticsPosted)
        {
            // Raised before the replay, so an exception thrown by the listener does not make the
            // next row post the same diagnostics again.
            m_diagnosticsPosted = true;
            m_warningCollector.Replay();
        }
        return more;
    }

    // The source is built for the target type of the first call and then kept. Later calls get the
    // same source whatever metadata they pass, so the consumers of one node must keep asking for
    // one type.
    Support::IDataSource& ETConvert::GetConvertingDataSource(Support::SqlTypeMetadata* in_targetMetadata)
    {
        if (!m_convertingDataSource && ETServerTextConverter::Applies(*m_sourceMetadata, *in_targetMetadata))
        {
            // Text becomes a number, a truth value, a date or its bytes as the server reads it
            // (and bytes become their text), so that a statement the driver runs answers as
            // the same statement sent to the server.
            m_convertingDataSource = std::make_unique<Support::SingleShotConvertingDataSource>(
                &m_operandSource,
                &m_retrievalCounter,
                m_sourceMetadata,
                in_targetMetadata,
                m_dataFactory,
                std::make_unique<ETServerTextConverter>(),
                &m_warningCollector);
        }
        // Reached with no source only when the server's text rules do not apply to this pair of
        // types; those rules take precedence over the factory's converters.
        if (!m_convertingDataSource)
        {
            m_convertingDataSource = m_converterFactory->CreateConvertingDataSource(
                &m_operandSource,
                &m_retrievalCounter,
                m_sourceMetadata,
                in_targetMetadata,
                m_dataFactory,
                &m_warningCollector);
            KELVO_ASSERT(m_convertingDataSource);
        }
        return *m_convertingDataSource;
    }

    // Typed by m_targetMetadata and meant for the way back to the operand's type. RetrieveData
    // does not touch it: it converts to the type of the request's own holder.
    Support::SqlData* ETConvert::GetSqlData()
    {
        if (!m_sqlData)
        {
            m_sqlData = m_dataFactory->CreateNewSqlData(m_targetMetadata);
            KELVO_ASSERT(m_sqlData);
        }
        return m_sqlData.get();
    }

    std::unique_ptr<Support::SqlData> ETConvert::CreateSqlDataForOperand()
    {
        std::unique_ptr<Support::SqlData> result = m_dataFactory->CreateNewSqlData(m_sourceMetadata);
        KELVO_ASSERT(result);
        return result;
    }

    Support::ISqlToSqlConverter* ETConvert::GetInputConverter()
    {
        if (!m_inputConverter)
        {
            // This holder lives only while the converter is created, to give the operand's type;
            // the target side is the holder the node keeps.
            const std::unique_ptr<Support::SqlData> operandData = CreateSqlDataForOperand();
            // The target holder comes first because the conversion runs from it to the operand's
            // type. Warnings go to the listener directly, bypassing the collector, so they are
            // never held back or replayed.
            m_inputConverter =
                m_converterFactory->CreateNewSqlToSqlConverter(*GetSqlData(), *operandData, m_warningListener);
            KELVO_ASSERT(m_inputConverter);
        }
        return m_inputConverter.get();
    }
}
