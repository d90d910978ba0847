#pragma once

#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// The single-value converter over one conversion body: a NULL source makes the target
    /// NULL without calling the body; otherwise the body converts into the target's buffer
    /// (at its bind offset, none when the buffer is not valid) with the target metadata's
    /// capacity as the incoming length, the length it leaves becomes the target's converted
    /// length, and the last result it posted is returned.
    class VekSqlToCConverterBase : public ISqlToCConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlCData& in_target) final;

    protected:
        /// Runs the body.
        virtual void Invoke(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const = 0;
    };

    template <TDWType S, TDWType C>
    class VekSqlToCConverter final : public VekSqlToCConverterBase
    {
    public:
        explicit VekSqlToCConverter(const SqlToCFunctorSettings& in_settings) : m_functor(in_settings)
        {
        }

        const SqlToCFunctor<S, C>& GetFunctor() const noexcept
        {
            return m_functor;
        }

    protected:
        void Invoke(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) const override
        {
            m_functor(in_source, in_sourceLength, in_target, io_targetLength, in_listener);
        }

    private:
        SqlToCFunctor<S, C> m_functor;
    };

    /// The maker of the converter of one cell: the body gets the settings its cell needs.
    template <TDWType S, TDWType C>
    std::unique_ptr<ISqlToCConverter> CreateVekSqlToCConverter(
        SqlTypeMetadata& in_sourceMetadata,
        SqlCTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource)
    {
        return std::make_unique<VekSqlToCConverter<S, C>>(
            MakeSqlToCFunctorSettings(in_sourceMetadata, in_targetMetadata, in_flagsSource));
    }

    /// Writes the makers of every cell the bit, binary, exact, integer, approximate,
    /// date-time and GUID bodies serve (and the raw binary copies of the other fixed-size
    /// sources) into the SQL-to-C table.
    void FillSqlToCFunctorCells(IConversionFlagsSource* in_flagsSource, SqlConverterFactory::SqlToCConverterMaker* io_firstCell);
}
