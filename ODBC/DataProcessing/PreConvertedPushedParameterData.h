#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::ODBC
{
    class Statement;

    /// The values of data-at-execution parameters that need a real conversion, converted as
    /// they arrive and kept until the input iterator reads them back: one first-in,
    /// first-out stream per parameter, one record per parameter set.
    class PreConvertedPushedParameterData
    {
    public:
        /// One parameter's stream.
        struct Context
        {
            /// Record kinds, the first byte of each record.
            enum Kind : std::uint8_t
            {
                NON_NULL_VALUE = 0,
                NULL_VALUE = 1,
                DEFAULT_VALUE = 2
            };

            bool IsPreConverted = false;
            std::vector<std::uint8_t> Data;
            std::uint32_t ReadIndex = 0;
            std::uint32_t LastAddedValueIndex = 0;
            /// Absent: not known yet; 0: each value carries its length; N: every value is N
            /// bytes.
            std::optional<std::uint32_t> Length;
        };

        /// Decides per input parameter whether its pushed values are converted on arrival
        /// (unless both its SQL type and its C type are character or binary).
        PreConvertedPushedParameterData(Statement& in_statement, std::uint16_t in_numParams);

        /// For tests: the contexts as given.
        explicit PreConvertedPushedParameterData(std::vector<Context> in_contexts);

        bool IsPreConvertedPushedParam(std::uint16_t in_param) const;

        /// Appends a value; null stands for the default value.
        void AddConvertedValue(std::uint16_t in_param, const Support::SqlData* in_data);

        /// Extends the last value added (of a parameter whose values carry their length).
        void AppendDataToPreviouslyAddedConvertedValue(std::uint16_t in_param, const Support::SqlData& in_data);

        /// Reads the next value into the target; false for the default value. A failure
        /// leaves the stream where it was.
        bool GetNextConvertedValue(std::uint16_t in_param, Support::SqlData& io_target);

        /// Moves past the next value.
        void SkipNextConvertedValue(std::uint16_t in_param);

        const Context& GetContext(std::uint16_t in_param) const;

    private:
        Context& RequireContext(std::uint16_t in_param);

        std::vector<Context> m_convertedParamData;
    };
}
