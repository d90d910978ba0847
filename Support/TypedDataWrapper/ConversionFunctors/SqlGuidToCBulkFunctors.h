#pragma once

#include <cstdint>
#include <string>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"

namespace Kelvo::Support
{
    /// The GUID cells whose bulk form is not the single value's:
    /// - SQL_C_WCHAR: the single-value body, with the text written in the encoding of the
    ///   target's C type metadata;
    /// - SQL_C_BINARY: the 16 bytes of the SQLGUID (Data1, Data2, Data3 in the host's order,
    ///   then Data4), not the value's whole image; a capacity below 16 posts numeric value
    ///   out of range kind 2 and leaves the target as it was.
    template <TDWType C>
    class SqlGuidToCBulkFunctor
    {
        static_assert((TDW_C_WCHAR == C) || (TDW_C_BINARY == C), "the other GUID cells share the single-value functor");

    public:
        explicit SqlGuidToCBulkFunctor(const SqlToCFunctorSettings& in_settings) : m_settings(in_settings)
        {
        }

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const;

        const SqlToCFunctorSettings& GetSettings() const noexcept
        {
            return m_settings;
        }

        /// Named as the cell's functor, so that refusals read the same on both roads.
        static void AppendName(std::string& io_name)
        {
            AppendSqlToCFunctorName<SqlToCFunctor<TDW_SQL_GUID, C>>(io_name);
        }

    private:
        SqlToCFunctorSettings m_settings;
    };

    template <>
    void SqlGuidToCBulkFunctor<TDW_C_WCHAR>::operator()(const void*, std::int32_t, void*, std::int32_t&, IConversionListener&) const;
    template <>
    void SqlGuidToCBulkFunctor<TDW_C_BINARY>::operator()(const void*, std::int32_t, void*, std::int32_t&, IConversionListener&) const;

    namespace SqlToCBulk
    {
        template <TDWType C>
        inline constexpr std::uint32_t SOURCE_VALUE_SIZE<SqlGuidToCBulkFunctor<C>> = CToSqlCells::FixedTargetSize(TDW_SQL_GUID);
    }
}
