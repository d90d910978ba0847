#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

#include "ODBC/Output/OutputConverter.h"

namespace Kelvo::Support
{
    class ISqlToCConverter;
    class SqlCData;
}

namespace Kelvo::ODBC
{
    /// The output converter of an output parameter whose pair is converted in one step (not
    /// character or binary data in pieces): a converter from the connection's factory writes
    /// the whole value into the target.
    class DirectOutputConverter : public OutputConverter
    {
    public:
        /// The value is borrowed and read through an OutputParamAdaptor; no converter yet.
        DirectOutputConverter(
            DSI::IConnection& in_connection,
            DiagManager& in_diagManager,
            std::uint16_t in_parameterNumber,
            Support::SqlData& in_value);
        ~DirectOutputConverter() override;

        /// Binds the target (not owned); makes a converter when there is none or the old one
        /// was made for another C type. A pair without a converter throws.
        void SetTarget(Support::SqlCData& in_target);

        /// Converts the value into the target: warnings go to the diagnostics, errors throw
        /// (with this parameter as column and in_row as row). The length goes to
        /// out_length (SQL_NO_TOTAL when the value goes on), a NULL to out_indicator. 0, or
        /// 1 for a NULL without an indicator.
        std::int32_t Convert(SQLLEN* out_length, SQLLEN* out_indicator, std::int32_t in_row);

    private:
        std::unique_ptr<Support::ISqlToCConverter> m_sqlToCConverter;
        Support::SqlCData* m_target = nullptr;
        std::int16_t m_cType = 0;
    };
}
