#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class ConversionResult;
    class SqlCData;
}

namespace Kelvo::ODBC
{
    class OutputConverter;
    class OutputDataAdaptor;

    /// Writes one source value into an application buffer of one C type, in as many pieces
    /// as the buffer needs. The output converter of the column owns the strategy and its
    /// adaptor, and points the target at the bound record's C data before each conversion.
    class OutputDataStrategy
    {
    public:
        /// in_converter and in_adaptor are not owned. in_totalLength false: a value that
        /// does not fit reports SQL_NO_TOTAL as its length.
        OutputDataStrategy(
            OutputConverter* in_converter,
            OutputDataAdaptor* in_adaptor,
            SQLSMALLINT in_cType,
            bool in_resetHook,
            bool in_totalLength);
        virtual ~OutputDataStrategy();

        OutputDataStrategy(const OutputDataStrategy&) = delete;
        OutputDataStrategy& operator=(const OutputDataStrategy&) = delete;

        /// Converts the next piece of the value into the target.
        virtual std::unique_ptr<Support::ConversionResult> Convert() = 0;

        /// What a restart does beyond the offsets; nothing in the base.
        virtual void Reset();

        /// A new conversion of the value begins: offsets and flags as when built, then
        /// Reset when the reset hook is on.
        void Restart();

        void SetTarget(Support::SqlCData* in_target)
        {
            m_target = in_target;
        }

        Support::SqlCData* GetTarget() const
        {
            return m_target;
        }

        SQLSMALLINT GetCType() const
        {
            return m_cType;
        }

        std::int64_t GetSourceOffset() const
        {
            return m_sourceOffset;
        }

        bool HasDataRemaining() const
        {
            return m_dataRemaining;
        }

        bool IsTotalLengthReported() const
        {
            return m_totalLength;
        }

    protected:
        OutputConverter* m_converter;
        OutputDataAdaptor* m_adaptor;
        Support::SqlCData* m_target = nullptr;
        SQLSMALLINT m_cType;
        /// How far into the source value earlier pieces have read; 64 bits, since a long
        /// value may exceed 4 GB.
        std::int64_t m_sourceOffset = 0;
        bool m_dataRemaining = true;
        bool m_resetHook;
        bool m_totalLength;
    };
}
