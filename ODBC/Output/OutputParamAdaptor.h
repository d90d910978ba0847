#pragma once

#include <cstdint>

#include "ODBC/Output/OutputDataAdaptor.h"

namespace Kelvo::ODBC
{
    /// Hands out an output parameter's value, whole, once per conversion: the value is in
    /// memory already, so the strategy takes what it needs from that one piece.
    class OutputParamAdaptor : public OutputDataAdaptor
    {
    public:
        /// The value is borrowed; in_number counts parameters from 1.
        OutputParamAdaptor(Support::SqlData& in_value, std::uint16_t in_number);
        ~OutputParamAdaptor() override;

        /// The whole value (the arguments do not matter); nothing remains afterwards. A
        /// second request before the next restart throws "NoMoreDataToGet".
        Support::SqlData* GetData(std::int64_t in_offset, std::uint32_t in_maxSize) override;

        /// The value of the next parameter set.
        void ResetSqlData(Support::SqlData* in_data) override;
    };
}
