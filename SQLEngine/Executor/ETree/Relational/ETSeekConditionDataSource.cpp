/*
 * Supplies the seek values of an index access by evaluating a query expression and keeping its
 * bytes until they are marked stale. UpdateData comes first: on a stale source it reads the
 * operand whole, trims a character terminator, converts where the types differ, and records a
 * status and a pointer to the bytes. GetData then hands these out, unless the status says that the
 * value lies outside the column's range. The pointer leads into a holder owned by the source, so
 * it holds only until the next refresh. A screening predicate shares only the stale mark and wraps
 * a boolean expression instead of a value.
 */
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionDataSource.h"

#include <limits>

#include "DSI/IConnection.h"
#include "SQLEngine/AEProcessor/Indexes/AEIndexUtilities.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// What a NULL stands for under NULL-as-empty: a value of no bytes that is not NULL.
        const std::uint8_t s_emptySeekValue[1] = {0};
    }

    ETSeekConditionDataSource::ETSeekConditionDataSource(
        ETValueExprPtr in_operand,
        Support::SqlTypeMetadata* in_metadata,
        bool in_nullAsEmpty) :
        ETCacheInvalidationListener(true),
        m_operand(std::move(in_operand)),
        m_nullAsEmpty(in_nullAsEmpty)
    {
        if (m_operand.IsNull() || (nullptr == in_metadata))
        {
            SETHROW_INVALID_ARG();
        }
        if (Support::TDW_BUFFER_OWNED != in_metadata->GetBufferOwnership())
        {
            SETHROW_INVALID_OPR("ETSeekConditionDataSource");
        }
        // The converting source passes a temporary clone that dies once this constructor has run,
        // so no pointer to in_metadata may be kept beyond it.
        m_request.SetMetadata(in_metadata, true);
        m_request.SetMaxSize(-1);
    }

    ETSeekConditionDataSource::~ETSeekConditionDataSource() = default;

    // Gives the outcome of the last UpdateData and refreshes nothing. Before the first update the
    // status is exact and the pointer null, which reads as NULL, so callers must update first.
    void ETSeekConditionDataSource::GetData(const void*& out_data, std::uint32_t& out_length) const
    {
        if ((ET_SCDS_BELOW_RANGE == m_status) || (ET_SCDS_ABOVE_RANGE == m_status))
        {
            SETHROW_INVALID_OPR("GetData");
        }
        out_data = m_data;
        out_length = m_length;
    }

    void ETSeekConditionDataSource::FetchOperand()
    {
        Support::SqlData* holder = m_request.GetSqlData();
        KELVO_ASSERT(holder);
        // The holder is reused for each fetch, so a NULL mark left by the last value is cleared
        // before the operand writes again.
        holder->SetNull(false);
        m_request.SetOffset(0);
        m_request.SetMaxSize(-1);
        // The request asks for the whole value, so the more-data answer has nothing to say.
        static_cast<void>(m_operand->RetrieveData(m_request));
    }

    // Works in code units, not bytes: a UTF-16 value of 8 bytes that ends in a zero unit becomes 6
    // bytes long. At most one unit goes, so of two trailing zero units the first stays part of the
    // value.
    void ETSeekConditionDataSource::TrimTrailingTerminator(Support::SqlData& io_holder)
    {
        const Support::SqlTypeMetadata* metadata = io_holder.GetMetadata();
        // Binary and numeric values pass untouched, as zero bytes at their end are data.
        if (io_holder.IsNull() || (nullptr == metadata) || !metadata->IsAnyCharacterType())
        {
            return;
        }
        const std::uint32_t width = Support::EncodingInfo::GetNumBytesInCodeUnit(metadata->GetEncoding());
        const std::uint32_t length = io_holder.GetLength();
        // Covers the empty value too; without this test length - width would wrap around and the
        // pointer would leave the buffer.
        if (length < width)
        {
            return;
        }
        const auto* last = static_cast<const std::uint8_t*>(io_holder.GetBuffer()) + (length - width);
        for (std::uint32_t i = 0; i < width; ++i)
        {
            if (0 != last[i])
            {
                return;
            }
        }
        io_holder.SetLength(length - width);
    }

    void ETSeekConditionDataSource::CaptureData(const Support::SqlData& in_holder)
    {
        if (in_holder.IsNull())
        {
            // The generators read a null pointer as NULL, which matches no key. NULL-as-empty
            // gives a valid pointer with length 0 instead, so that the empty value is sought.
            m_data = m_nullAsEmpty ? s_emptySeekValue : nullptr;
            m_length = 0;
            return;
        }
        m_data = in_holder.GetBuffer();
        m_length = in_holder.GetLength();
    }

    // The null test on the metadata lets a null pointer reach the base constructor, which raises
    // the exception; without it IsAnyCharacterType would be called on null first.
    ETDirectSeekConditionDataSource::ETDirectSeekConditionDataSource(
        ETValueExprPtr in_operand,
        Support::SqlTypeMetadata* in_metadata,
        bool in_nullAsEmpty) :
        ETSeekConditionDataSource(
            std::move(in_operand),
            in_metadata,
            in_nullAsEmpty && (nullptr != in_metadata) && in_metadata->IsAnyCharacterType())
    {
    }

    bool ETDirectSeekConditionDataSource::UpdateData(std::int32_t& out_status)
    {
        // Nothing is converted here, so the status is exact on both paths, also when the cached
        // value is still current.
        out_status = ET_SCDS_EXACT;
        if (!IsInvalidated())
        {
            return false;
        }
        FetchOperand();
        TrimTrailingTerminator(*m_request.GetSqlData());
        CaptureData(*m_request.GetSqlData());
        m_status = ET_SCDS_EXACT;
        // Cleared only after the value is captured: if the operand throws, the source stays stale
        // and the next call fetches again.
        SetInvalidated(false);
        return true;
    }

    // The request in the base holds the value in its own type, m_target holds it in the column's
    // type, and the converter works between these two holders.
    ETConvertingSeekConditionDataSource::ETConvertingSeekConditionDataSource(
        ETValueExprPtr in_operand,
        const Support::SqlTypeMetadata& in_valueMetadata,
        const Support::SqlTypeMetadata& in_columnMetadata,
        Support::IWarningListener* in_warningListener,
        bool in_nullAsEmpty,
        DSI::IConnection* in_connection) :
        ETSeekConditionDataSource(
            std::move(in_operand),
            std::unique_ptr<Support::SqlTypeMetadata>(in_valueMetadata.Clone()).get(),
            in_nullAsEmpty && in_columnMetadata.IsAnyCharacterType()),
        m_targetMetadata(in_columnMetadata.Clone()),
        m_warningListener(in_warningListener)
    {
        if (!AEIndexUtilities::IsSupportedConversionForIndexing(in_valueMetadata, in_columnMetadata))
        {
            SETHROW_INVALID_ARG();
        }
        // The target holder outlives each conversion and GetData hands out pointers into it, so it
        // has to own its bytes whatever the column's metadata says.
        m_targetMetadata->SetBufferOwnership(Support::TDW_BUFFER_OWNED);
        // Only binary and character targets take over the value's size, so a 50-character value
        // sought in a 10-character column keeps all 50. Other types keep the column's own size.
        const bool isVariable = m_targetMetadata->IsBinaryType() || m_targetMetadata->IsAnyCharacterType();
        if (isVariable)
        {
            // The converted value must never be cut: a cut seek value would find other rows.
            m_targetMetadata->SetLength(in_valueMetadata.GetLength());
            m_targetMetadata->SetColumnSize(in_valueMetadata.GetColumnSize());
            // Holder lengths are 32-bit, so an octet length that is negative or above 4294967295
            // is refused before the cast below could change it.
            if ((m_targetMetadata->GetOctetLength() < 0) ||
                (static_cast<std::uint64_t>(m_targetMetadata->GetOctetLength()) > std::numeric_limits<std::uint32_t>::max()))
            {
                SETHROW_INVALID_ARG();
            }
        }
        Support::SqlDataFactory* dataFactory = (nullptr != in_connection)
            ? in_connection->GetSqlDataFactory()
            : Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance();
        KELVO_ASSERT_MSG(nullptr != dataFactory, "s_instance");
        m_target = dataFactory->CreateNewSqlData(m_targetMetadata.get());
        KELVO_ASSERT(m_target);
        if (isVariable)
        {
            m_target->SetLength(static_cast<std::uint32_t>(m_targetMetadata->GetOctetLength()));
            m_target->SetLength(0);
        }
        Support::SqlConverterFactory* converterFactory = (nullptr != in_connection)
            ? in_connection->GetSqlConverterFactory()
            : Support::SingletonWrapperT<Support::SqlConverterFactory>::GetInstance();
        KELVO_ASSERT_MSG(nullptr != converterFactory, "s_instance");
        // The converter is created for this pair of holders, and UpdateData passes the same pair
        // on each conversion.
        m_converter = converterFactory->CreateNewSqlToSqlConverter(*m_request.GetSqlData(), *m_target, m_warningListener);
        KELVO_ASSERT(m_converter);
    }

    ETConvertingSeekConditionDataSource::~ETConvertingSeekConditionDataSource() = default;

    bool ETConvertingSeekConditionDataSource::UpdateData(std::int32_t& out_status)
    {
        const bool recompute = IsInvalidated();
        if (recompute)
        {
            FetchOperand();
            Support::SqlData& source = *m_request.GetSqlData();
            TrimTrailingTerminator(source);
            std::unique_ptr<Support::ConversionResult> result = m_converter->Convert(source, *m_target);
            // Trimmed again after the conversion, so that a terminator in the converted text does
            // not become part of the key.
            TrimTrailingTerminator(*m_target);
            m_status = ET_SCDS_EXACT;
            // Without a result object the conversion has nothing to report, and the exact status
            // set above stands.
            if (result)
            {
                const Support::ConversionState state = result->GetConversionState();
                // An overflow tells where the sought value lies: 300 for a column that ends at 127
                // is above the range. What this means for a comparison is left to the generator.
                const bool overflow =
                    (Support::CONV_NUMERIC_OUT_OF_RANGE == state) || (Support::CONV_INTERVAL_FIELD_OVERFLOW == state);
                if (overflow && (Support::CONV_INFO_ABOVE == result->GetOverflowInfo()))
                {
                    m_status = ET_SCDS_ABOVE_RANGE;
                }
                else if (overflow && (Support::CONV_INFO_BELOW == result->GetOverflowInfo()))
                {
                    m_status = ET_SCDS_BELOW_RANGE;
                }
                else if (Support::CONV_FRACTIONAL_TRUNCATION == state)
                {
                    // Here the direction is that of the held value against the sought one: 2.5
                    // held as 3 is rounded up, held as 2 it is rounded down.
                    switch (result->GetFractionalTruncationInfo())
                    {
                        case Support::CONV_INFO_ABOVE:
                            m_status = ET_SCDS_ROUNDED_UP;
                            break;
                        case Support::CONV_INFO_BELOW:
                            m_status = ET_SCDS_ROUNDED_DOWN;
                            break;
                        default:
                            KELVO_ASSERT_MSG(false, "Invalid enum value %lld",
                                             static_cast<long long>(result->GetFractionalTruncationInfo()));
                    }
                }
                else if (overflow && (Support::CONV_INFO_NOT_GIVEN != result->GetOverflowInfo()))
                {
                    KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(result->GetOverflowInfo()));
                }
                else
                {
                    // Other outcomes, an overflow without a direction among them, have no status
                    // of their own and are raised as conversion errors. The source then stays
                    // stale, because SetInvalidated(false) is not reached.
                    Support::ConversionUtilities::CheckConversionResult(m_warningListener, std::move(result), -1, -1);
                    KELVO_ASSERT_MSG(false, "CheckConversionResult should have thrown.");
                }
            }
            // No bytes stand for a value the column's type cannot hold, so those of the previous
            // value are dropped.
            if ((ET_SCDS_BELOW_RANGE == m_status) || (ET_SCDS_ABOVE_RANGE == m_status))
            {
                ClearData();
            }
            else
            {
                CaptureData(*m_target);
            }
            SetInvalidated(false);
        }
        // A cached value reports the status of the conversion that made it, so a repeated call
        // gives the same status as the first.
        out_status = m_status;
        return recompute;
    }

    ETScreeningPredicate::ETScreeningPredicate(ETBooleanExprPtr in_predicate) :
        ETCacheInvalidationListener(true),
        m_predicate(std::move(in_predicate))
    {
        if (!m_predicate)
        {
            SETHROW_INVALID_ARG();
        }
    }

    // Lends the predicate; this object keeps the ownership, so the pointer must not be used after
    // it is gone.
    ETBooleanExpr* ETScreeningPredicate::GetBooleanExpr() const
    {
        KELVO_ASSERT_MSG(nullptr != m_predicate, "!m_predicate.IsNull()");
        return m_predicate.get();
    }
}
