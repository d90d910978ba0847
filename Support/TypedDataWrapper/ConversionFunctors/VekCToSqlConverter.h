#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"

#include "Support/TypedDataWrapper/ICToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// The functor of one C-to-SQL cell (C type index, SQL type index). Each family of
    /// sources specialises it; a functor is made from the two metadata and the flags source
    /// and offers UpdateMaxTargetSize (the bytes it may write for a source of the given
    /// length) and the conversion call.
    template <TDWType C, TDWType S, typename = void>
    class CToSqlFunctor;

    /// What every C-to-SQL converter does around its functor: a NULL source makes the target
    /// NULL (converted length 0) without calling the functor; otherwise the source length is
    /// checked (0 to INT32_MAX, else NumberCastError), the functor names the most bytes it
    /// may write for that length, the target is sized to it, the functor converts, and the
    /// length it reports (normalised, never above the target's size) becomes the target's
    /// converted length and, when smaller, its length. The last result the functor posted is
    /// returned; an exception from the functor passes after that result is freed.
    class VekCToSqlConverterBase : public ICToSqlConverter
    {
    public:
        std::unique_ptr<ConversionResult> Convert(SqlCData& in_source, SqlData& in_target) final;

    protected:
        /// The most bytes the functor may write for a source of in_sourceLength bytes.
        virtual std::uint32_t PrepareMaxTargetSize(std::int32_t in_sourceLength) = 0;

        virtual void Invoke(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) = 0;
    };

    template <typename F>
    class VekCToSqlConverter final : public VekCToSqlConverterBase
    {
    public:
        template <typename... TArgs>
        explicit VekCToSqlConverter(TArgs&&... in_args) : m_functor(std::forward<TArgs>(in_args)...)
        {
        }

        F& GetFunctor() noexcept
        {
            return m_functor;
        }

    protected:
        std::uint32_t PrepareMaxTargetSize(std::int32_t in_sourceLength) override
        {
            return m_functor.UpdateMaxTargetSize(in_sourceLength);
        }

        void Invoke(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener) override
        {
            m_functor(in_source, in_sourceLength, in_target, io_targetLength, in_listener);
        }

    private:
        F m_functor;
    };

    /// The maker of the converter of one pair cell.
    template <TDWType C, TDWType S>
    std::unique_ptr<ICToSqlConverter> CreateVekCToSqlConverter(
        SqlCTypeMetadata& in_sourceMetadata,
        SqlTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource)
    {
        return std::make_unique<VekCToSqlConverter<CToSqlFunctor<C, S>>>(in_sourceMetadata, in_targetMetadata, in_flagsSource);
    }

    /// Writes the makers of row C into the table for every filled cell whose target
    /// IsBuilt accepts (the targets of the row built so far).
    template <TDWType C, bool (*IsBuilt)(std::int32_t) noexcept, int... Ss>
    void FillCToSqlRow(SqlConverterFactory::CToSqlConverterMaker* io_firstCell, std::integer_sequence<int, Ss...>)
    {
        const auto fillOne = [io_firstCell](auto in_target) {
            constexpr TDWType S = static_cast<TDWType>(TDW_SQL_CHAR + decltype(in_target)::value);
            if constexpr (IsBuilt(S) && CToSqlCells::IsFilled(C, S))
            {
                io_firstCell[C * TDW_TYPE_COUNT + S] = &CreateVekCToSqlConverter<C, S>;
            }
        };
        (fillOne(std::integral_constant<int, Ss>()), ...);
    }

    /// FillCToSqlRow over the targets from SQL_CHAR to SQL_GUID.
    template <TDWType C, bool (*IsBuilt)(std::int32_t) noexcept>
    void FillCToSqlRow(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlRow<C, IsBuilt>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_GUID - TDW_SQL_CHAR + 1>());
    }

    /// Writes the makers of every C-to-SQL cell whose source family is built into the table.
    void FillCToSqlFunctorCells(IConversionFlagsSource* in_flagsSource, SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
