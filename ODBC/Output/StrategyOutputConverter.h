#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "ODBC/Output/OutputConverter.h"

namespace Kelvo::DSI
{
    class IResult;
}

namespace Kelvo::ODBC
{
    class OutputDataStrategy;

    /// The output converter of character, wide-character and binary values: an output
    /// strategy chosen for the target C type writes the value piece by piece (byte copy,
    /// re-encoding, binary or hexadecimal text), with truncation and values read in parts.
    class StrategyOutputConverter : public OutputConverter
    {
    public:
        /// An output parameter's value (borrowed), read through an OutputParamAdaptor.
        StrategyOutputConverter(
            DSI::IConnection& in_connection,
            DiagManager& in_diagManager,
            std::uint16_t in_parameterNumber,
            Support::SqlData& in_value,
            bool in_computeTotal);

        /// Column in_columnNumber (from 1) of the result's current row, read through a
        /// ResultSetAdaptor.
        StrategyOutputConverter(
            DSI::IConnection& in_connection,
            DiagManager& in_diagManager,
            std::uint16_t in_columnNumber,
            DSI::IResult& in_result,
            bool in_computeTotal);

        ~StrategyOutputConverter() override;

        /// Replaces the strategy by one chosen for in_cType (never SQL_C_DEFAULT: the caller
        /// resolves it). The old strategy goes only once the new one exists.
        void CreateStrategy(SQLSMALLINT in_cType);

        /// The current strategy, or null before CreateStrategy.
        OutputDataStrategy* GetStrategy() const
        {
            return m_strategy.get();
        }

        /// Before a new value goes through the converter: the adaptor's remaining length
        /// becomes unknown, the strategy starts from offset 0 with data to write.
        void Restart();

        bool IsTotalLengthComputed() const
        {
            return m_computeTotal;
        }

    private:
        std::unique_ptr<OutputDataStrategy> m_strategy;
        bool m_computeTotal;
    };
}
