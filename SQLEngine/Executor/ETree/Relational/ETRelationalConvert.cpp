/*
 * Converts columns of its operand to the types their readers ask for, leaving row movement to the
 * operand. Each converted column has a Conversion, which ties a source reading the operand to a
 * converter and holds the converted bytes of the current row. RetrieveData converts on the first
 * request for a row and answers from those bytes afterwards. Whatever changes the row must call
 * ForgetRow, or the previous row's value would be served again. Columns without target metadata
 * are passed straight through.
 */
#include "SQLEngine/Executor/ETree/Relational/ETRelationalConvert.h"

#include <cstring>

#include "DSI/DSITypeUtilities.h"
#include "DSI/IColumn.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/IDataSource.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// One column of the operand as the source of a converting data source.
        class OperandColumnSource : public Support::IDataSource
        {
        public:
            OperandColumnSource(ETRelationalExpr& in_operand, std::uint16_t in_column) :
                m_operand(in_operand),
                m_column(in_column)
            {
            }

            // Returns the length of the data, or NO_TOTAL when the operand reports that more
            // remains. A 12-byte value read whole gives 12, a NULL gives 0.
            std::int64_t RetrieveData(Support::DataRequest& io_dataRequest) override
            {
                // The holder may still be marked NULL from an earlier row, so the mark is cleared
                // before the operand writes to it.
                io_dataRequest.GetSqlData()->SetNull(false);
                if (m_operand.RetrieveData(m_column, io_dataRequest))
                {
                    return DSI::DSITypeUtilities::NO_TOTAL;
                }
                const Support::SqlData* holder = io_dataRequest.GetSqlData();
                return holder->IsNull() ? 0 : static_cast<std::int64_t>(holder->GetLength());
            }

        private:
            // Held by reference: the operand has to outlive this source.
            ETRelationalExpr& m_operand;
            std::uint16_t m_column;
        };
    }

    // The state of one converted column. The converter outlives the row and is reused, while the
    // value and its two flags describe a single row.
    struct ETRelationalConvert::Conversion
    {
        Support::SqlTypeMetadata* m_targetMetadata = nullptr;
        std::unique_ptr<OperandColumnSource> m_source;
        // Declared after m_source because members are destroyed in reverse order: the converter,
        // which was given a plain pointer to the source, goes first.
        std::unique_ptr<Support::IDataSource> m_converter;
        /// The metadata the converter was made for (the caller's holder type).
        Support::SqlTypeMetadata* m_converterTarget = nullptr;
        // True while m_isNull and m_value belong to the row the operand is on.
        bool m_isCurrent = false;
        bool m_isNull = false;
        // The converted bytes, empty both for NULL and for an empty value; m_isNull tells the two
        // apart.
        std::vector<std::uint8_t> m_value;
    };

    ETRelationalConvert::ETRelationalConvert(const std::vector<Support::SqlTypeMetadata*>& in_metadata,
                                             std::unique_ptr<ETRelationalExpr> in_operand,
                                             Support::IWarningListener* in_warningListener,
                                             Support::SqlConverterFactory* in_converterFactory,
                                             Support::SqlDataFactory* in_dataFactory) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_warningListener(in_warningListener),
        m_converterFactory(in_converterFactory),
        m_dataFactory(in_dataFactory)
    {
        // The warning listener is not required, but the factories are, since Convert uses them.
        // InitVectors dereferences the operand, so this check has to precede it.
        if (!m_operand || (nullptr == m_converterFactory) || (nullptr == m_dataFactory))
        {
            SETHROW_INVALID_ARG();
        }
        InitVectors(in_metadata);
    }

    // Defined here because destroying the owned Conversion objects needs their complete type,
    // which is known from this point on.
    ETRelationalConvert::~ETRelationalConvert() = default;

    void ETRelationalConvert::InitVectors(const std::vector<Support::SqlTypeMetadata*>& in_metadata)
    {
        KELVO_ASSERT_MSG(!in_metadata.empty(), "!in_metadata.empty()");
        m_conversions.clear();
        for (std::size_t column = 0; column < in_metadata.size(); ++column)
        {
            if (nullptr == in_metadata[column])
            {
                // The null entry keeps index and column number equal. For types {INT, none, CHAR}
                // the vector holds a conversion, null and a conversion, and column 1 is read
                // directly from the operand.
                m_conversions.push_back(nullptr);
                continue;
            }
            auto conversion = std::make_unique<Conversion>();
            conversion->m_targetMetadata = in_metadata[column];
            conversion->m_source = std::make_unique<OperandColumnSource>(*m_operand, static_cast<std::uint16_t>(column));
            m_conversions.push_back(std::move(conversion));
        }
    }

    void ETRelationalConvert::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    // Clears the flags alone; converters and value buffers stay, so the next row can use them
    // again.
    void ETRelationalConvert::ForgetRow()
    {
        for (const std::unique_ptr<Conversion>& conversion : m_conversions)
        {
            if (conversion)
            {
                conversion->m_isCurrent = false;
            }
        }
    }

    void ETRelationalConvert::Open(const Context& in_context)
    {
        // Here and in the other row-changing methods the values are forgotten before the operand
        // is called. If that call throws, no value of the old row is left marked as current.
        ForgetRow();
        m_operand->Open(in_context);
    }

    void ETRelationalConvert::Close()
    {
        ForgetRow();
        m_operand->Close();
    }

    void ETRelationalConvert::Reset()
    {
        ForgetRow();
        m_operand->Reset();
    }

    bool ETRelationalConvert::DoMove(const ETMoveRequest& in_request)
    {
        ForgetRow();
        return m_operand->Move(in_request);
    }

    bool ETRelationalConvert::GotoBookmark(const void* in_bookmark)
    {
        ForgetRow();
        return m_operand->GotoBookmark(in_bookmark);
    }

    std::uint16_t ETRelationalConvert::GetColumnCount() const
    {
        // The count comes from the metadata given at construction, pass-through columns included,
        // so it is known before Open.
        return static_cast<std::uint16_t>(m_conversions.size());
    }

    // Converts the operand's current value of the column to in_targetMetadata and stores it whole.
    // The next row overwrites it.
    void ETRelationalConvert::Convert(std::uint16_t in_column, Conversion& io_conversion, Support::SqlTypeMetadata* in_targetMetadata)
    {
        // The converter is made on first use and again when the caller's type object changes. The
        // comparison is by address, so an equal type in another object also leads to a new
        // converter.
        if (!io_conversion.m_converter || (io_conversion.m_converterTarget != in_targetMetadata))
        {
            io_conversion.m_converter = m_converterFactory->CreateConvertingDataSource(
                io_conversion.m_source.get(), &m_conversionCounter, m_operand->GetColumn(in_column)->GetMetadata(),
                in_targetMetadata, m_dataFactory, m_warningListener);
            io_conversion.m_converterTarget = in_targetMetadata;
        }
        // The counter, whose address went to CreateConvertingDataSource, is shared by all
        // converted columns. It advances before each read, so successive conversions run under
        // different numbers.
        ++m_conversionCounter;
        // The value is requested from offset 0 without a size limit, whatever piece the caller
        // wants, so that one conversion serves all pieces.
        ETDataRequest whole(in_targetMetadata, true);
        whole.SetOffset(0);
        whole.SetMaxSize(-1);
        io_conversion.m_converter->RetrieveData(whole);
        const Support::SqlData& converted = *whole.GetSqlData();
        io_conversion.m_isNull = converted.IsNull();
        io_conversion.m_value.clear();
        // A value that is not NULL but has no buffer is kept as an empty one.
        if (!io_conversion.m_isNull && (nullptr != converted.GetBuffer()))
        {
            const auto* bytes = static_cast<const std::uint8_t*>(converted.GetBuffer());
            // The bytes are copied because the request and its data holder end with this method.
            io_conversion.m_value.assign(bytes, bytes + converted.GetLength());
        }
        // Set last: if the conversion throws, the column is not marked as current and the next
        // request tries again.
        io_conversion.m_isCurrent = true;
    }

    bool ETRelationalConvert::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        if (in_column >= GetColumnCount())
        {
            SETHROW_INVALID_ARG();
        }
        Conversion* conversion = m_conversions[in_column].get();
        if (nullptr == conversion)
        {
            return m_operand->RetrieveData(in_column, io_request);
        }
        // The target type is taken from the caller's data holder. Further requests for this column
        // on the same row, such as for the next piece, skip the conversion.
        if (!conversion->m_isCurrent)
        {
            Convert(in_column, *conversion, io_request.GetSqlData()->GetMetadata());
        }
        if (conversion->m_isNull)
        {
            io_request.GetSqlData()->SetNull(true);
            // False says that no more data follows, and a NULL has none.
            return false;
        }
        // An empty vector may have no address; the empty value it holds is no NULL.
        static const std::uint8_t s_empty = 0;
        // The offset and size limit in io_request choose the piece, and the result tells the
        // caller whether more remains.
        return SatisfyWith(io_request, conversion->m_value.empty() ? &s_empty : conversion->m_value.data(),
                           static_cast<std::uint32_t>(conversion->m_value.size()));
    }
}
