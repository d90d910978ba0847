/*
 * Turns character and binary values into the application's buffer format by pairing a source with
 * a writing strategy. The constructor picks the source, an output parameter or a result column,
 * and hands it to the base class as m_adaptor; CreateStrategy then picks the writer from the
 * source's metadata, the target C type and the connection's encoding properties. The strategy
 * works on the adaptor through a raw pointer, so the adaptor has to outlive it. Restart comes
 * before each further value.
 */
#include "ODBC/Output/StrategyOutputConverter.h"

#include "DSI/DSIConnProperties.h"
#include "DSI/IConnection.h"
#include "ODBC/Output/OutputDataAnsiBinaryStrategy.h"
#include "ODBC/Output/OutputDataCopyStrategy.h"
#include "ODBC/Output/OutputDataWStreamStrategy.h"
#include "ODBC/Output/OutputParamAdaptor.h"
#include "ODBC/Output/ResultSetAdaptor.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    namespace
    {
        /// An encoding property of the connection (int16), or none when it is not set.
        Support::EncodingType StrategyEncodingProperty(DSI::IConnection& in_connection, std::int32_t in_key)
        {
            // An unset property comes back as null and maps to ENC_INVALID, which CreateStrategy
            // reads as no re-encoding wanted for binary targets.
            const Support::SharedAttributeData value = in_connection.GetProperty(in_key);
            return (nullptr == value) ? Support::ENC_INVALID : static_cast<Support::EncodingType>(value->GetInt16Value());
        }

        /// Whether binary targets of character data take the connection's string encodings.
        bool StrategyUsesBinaryDefaultEncoding(DSI::IConnection& in_connection)
        {
            const Support::SharedAttributeData value =
                in_connection.GetProperty(DSI::DSI_CONN_ENABLE_DEFAULT_ENCODING_FOR_BINARY_CONVERSION);
            // Off unless the property is set to exactly 1.
            return (nullptr != value) && (1 == value->GetUInt32Value());
        }
    }

    StrategyOutputConverter::StrategyOutputConverter(
        DSI::IConnection& in_connection,
        DiagManager& in_diagManager,
        std::uint16_t in_parameterNumber,
        Support::SqlData& in_value,
        bool in_computeTotal) :
        OutputConverter(
            in_connection, in_diagManager, in_parameterNumber, std::make_unique<OutputParamAdaptor>(in_value, in_parameterNumber)),
        m_computeTotal(in_computeTotal)
    {
    }

    StrategyOutputConverter::StrategyOutputConverter(
        DSI::IConnection& in_connection,
        DiagManager& in_diagManager,
        std::uint16_t in_columnNumber,
        DSI::IResult& in_result,
        bool in_computeTotal) :
        OutputConverter(
            in_connection,
            in_diagManager,
            in_columnNumber,
            std::make_unique<ResultSetAdaptor>(*in_connection.GetSqlDataFactory(), in_result, in_columnNumber)),
        m_computeTotal(in_computeTotal)
    {
    }

    StrategyOutputConverter::~StrategyOutputConverter() = default;

    void StrategyOutputConverter::Restart()
    {
        if (nullptr != m_strategy)
        {
            // Restarts the adaptor too.
            m_strategy->Restart();
            return;
        }
        // Without a strategy there is only the adaptor's own state to put back.
        m_adaptor->Restart();
    }

    void StrategyOutputConverter::CreateStrategy(SQLSMALLINT in_cType)
    {
        const Support::SqlTypeMetadata& source = *m_adaptor->GetMetadata();
        const bool characterSource = source.IsAnyCharacterType();
        std::unique_ptr<OutputDataStrategy> strategy;
        if (SQL_C_BINARY == in_cType)
        {
            if (characterSource && StrategyUsesBinaryDefaultEncoding(m_connection))
            {
                const Support::EncodingType binaryEncoding = StrategyEncodingProperty(
                    m_connection,
                    source.IsWideCharacterType() ? DSI::DSI_CONN_WIDE_STRING_DATA_ENCODING : DSI::DSI_CONN_STRING_DATA_ENCODING);
                // Re-encoding is needed only when an encoding is configured and differs from the
                // source's own. A UTF-8 column with UTF-8 configured falls through to the byte
                // strategy below; with UTF-16LE configured it is transcoded.
                if ((Support::ENC_INVALID != binaryEncoding) && (source.GetEncoding() != binaryEncoding))
                {
                    strategy = std::make_unique<OutputDataWStreamStrategy>(
                        this, m_adaptor.get(), in_cType, binaryEncoding, m_computeTotal);
                }
            }
            // Also the road for character sources whenever one of the conditions above fails.
            if (nullptr == strategy)
            {
                strategy = std::make_unique<OutputDataAnsiBinaryStrategy>(this, m_adaptor.get(), in_cType, m_computeTotal);
            }
        }
        else if (source.IsBinaryType())
        {
            // Tested ahead of IsCopyCompatible, so a binary source bound to a character type never
            // gets the copy or stream strategy.
            strategy = std::make_unique<OutputDataAnsiBinaryStrategy>(this, m_adaptor.get(), in_cType, m_computeTotal);
        }
        else if (IsCopyCompatible(*m_adaptor, in_cType, m_connection))
        {
            strategy = CreateNewOutputDataCopyStrategy(this, m_adaptor.get(), in_cType, m_computeTotal);
        }
        else
        {
            // SQL_C_CHAR buffers take the encoding configured for the application; the other C
            // types that get here take the driver manager's encoding.
            const Support::EncodingType target = (SQL_C_CHAR == in_cType)
                ? StrategyEncodingProperty(m_connection, DSI::DSI_CONN_APP_CHAR_ENCODING)
                : Support::kelvo_wstring::GetDriverManagerEncoding();
            strategy = std::make_unique<OutputDataWStreamStrategy>(this, m_adaptor.get(), in_cType, target, m_computeTotal);
        }
        m_strategy = std::move(strategy);
    }
}
