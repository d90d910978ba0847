#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::ODBC
{
    class DiagManager;
    class OutputDataAdaptor;

    /// Turns one SQL value (a result column or an output parameter) into the application's
    /// C buffers, and keeps what it needs to do so again for the next row or the next piece:
    /// the adaptor it reads the value through, and the connection and diagnostics its
    /// conversions use.
    class OutputConverter
    {
    public:
        /// The connection and diagnostics are borrowed; the adaptor is owned. in_number is
        /// the column or parameter number, from 1.
        OutputConverter(
            DSI::IConnection& in_connection,
            DiagManager& in_diagManager,
            std::uint16_t in_number,
            std::unique_ptr<OutputDataAdaptor> in_adaptor);
        virtual ~OutputConverter();

        OutputConverter(const OutputConverter&) = delete;
        OutputConverter& operator=(const OutputConverter&) = delete;

        std::uint16_t GetNumber() const
        {
            return m_number;
        }

        std::int32_t GetRow() const
        {
            return m_row;
        }

        /// The row diagnostics of the current conversion carry.
        void SetRow(std::int32_t in_row)
        {
            m_row = in_row;
        }

        DSI::IConnection& GetConnection() const
        {
            return m_connection;
        }

        DiagManager& GetDiagManager() const
        {
            return m_diagManager;
        }

        OutputDataAdaptor& GetAdaptor() const
        {
            return *m_adaptor;
        }

        /// Points the adaptor at another value (a parameter's converter reused for the next
        /// parameter set). A result column's adaptor refuses with "InvalidSrcData".
        void SetSource(Support::SqlData* in_value);

        /// A NULL value: 1 without an indicator (the caller reports 22002), else
        /// SQL_NULL_DATA goes to the indicator and the answer is 0.
        static std::int32_t SetNullIndicator(SQLLEN* out_indicator);

    protected:
        DSI::IConnection& m_connection;
        std::unique_ptr<OutputDataAdaptor> m_adaptor;
        DiagManager& m_diagManager;
        std::int32_t m_row = 0;
        std::uint16_t m_number;
    };
}
