#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Support/NumericCast.h"
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCConverterRecipes.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// The type of a cell of the SQL-to-C table: a plain function making one converter.
    using SqlToCConverterFactoryFunc = SqlConverterFactory::SqlToCConverterMaker;

    /// The state of one Convert call, shared by every converter: the checks, the NULL case
    /// and the storing of the length are one body for all of them.
    struct SqlToCConvertCall
    {
        /// Appends the functor's class text (asked only when a check fails).
        using NameOfFunctor = void (*)(std::string& io_name);

        /// Checks the holders (the buffer first, then the two metadata, as assertion
        /// failures naming the converter), makes the target NULL for a NULL source
        /// (false: nothing to convert, its length and bytes stay), else clears its NULL
        /// flag and takes the source bytes, the target address (none when its buffer is
        /// not valid) and the capacity: the size of a fixed-length C type, else the bound
        /// length.
        bool Begin(SqlData& in_source, SqlCData& in_target, NameOfFunctor in_nameOf)
        {
            if (in_target.IsBufferValid() && (nullptr == in_target.GetBufferAtOffset()))
            {
                Fail(in_nameOf, __LINE__, "!in_target.IsBufferValid() || in_target.GetBufferAtOffset()");
            }
            if (nullptr == in_source.GetMetadata())
            {
                Fail(in_nameOf, __LINE__, "in_source.GetMetadata()");
            }
            const SqlCTypeMetadata* targetMeta = in_target.GetMetadata();
            if (nullptr == targetMeta)
            {
                Fail(in_nameOf, __LINE__, "targetMeta");
            }
            if (in_source.IsNull())
            {
                in_target.SetNull(true);
                return false;
            }
            in_target.SetNull(false);

            m_length = ConversionUtilities::SaturateLength(targetMeta->GetOctetLength());
            m_target = in_target.IsBufferValid() ? in_target.GetBufferAtOffset() : nullptr;
            const std::uint32_t sourceLength = in_source.GetLength();
            m_sourceLength = (sourceLength > static_cast<std::uint32_t>(INT32_MAX)) ? INT32_MAX
                                                                                    : static_cast<std::int32_t>(sourceLength);
            m_source = in_source.GetBuffer();
            return true;
        }

        /// Stores the length the functor left and hands over its last result.
        std::unique_ptr<ConversionResult> Finish(SqlCData& io_target)
        {
            io_target.SetConvertedLength(m_length);
            return m_holder.TakeResult();
        }

        /// Fails a check of Convert: the instance is named only here, on the failure path.
        [[noreturn]] static void Fail(NameOfFunctor in_nameOf, int in_line, const char* in_condition);

        const void* m_source = nullptr;
        std::int32_t m_sourceLength = 0;
        void* m_target = nullptr;
        std::int32_t m_length = 0;
        ConversionResultHolder m_holder;
    };

    /// The single-value converter over one functor F, held by value and made once: a NULL
    /// source makes the target NULL without calling F; otherwise F converts into the
    /// target's buffer at its bind offset, the length it leaves becomes the target's
    /// converted length, and the last result it posted is returned. A functor that keeps
    /// the pad-leading-interval-field flag is handed it on each call.
    template <typename F>
    class VekSqlToCConverter final : public ISqlToCConverter
    {
    public:
        template <typename... TArgs>
        explicit VekSqlToCConverter(TArgs&&... in_args) : m_functor(std::forward<TArgs>(in_args)...)
        {
        }

        std::unique_ptr<ConversionResult> Convert(SqlData& in_source, SqlCData& in_target) override
        {
            SqlToCConvertCall call;
            if (!call.Begin(in_source, in_target, &NameOf))
            {
                return nullptr;
            }
            SqlToCSupport::CallFunctor(m_functor, call.m_source, call.m_sourceLength, call.m_target, call.m_length, call.m_holder);
            return call.Finish(in_target);
        }

        const F& GetFunctor() const noexcept
        {
            return m_functor;
        }

    private:
        static void NameOf(std::string& io_name)
        {
            AppendSqlToCFunctorName<F>(io_name);
        }

        F m_functor;
    };

    /// The maker of the converter of one typed cell: the functor gets the values of its
    /// cell's recipe, read now. One allocation, nothing else.
    template <TDWType S, TDWType C>
    std::unique_ptr<ISqlToCConverter> CreateVekSqlToCConverter(
        SqlTypeMetadata& in_sourceMetadata,
        SqlCTypeMetadata& in_targetMetadata,
        IConversionFlagsSource* in_flagsSource)
    {
        static_assert(SqlToCRecipes::FamilyOf(S, C) != SqlToCRecipes::NO_CONVERTER, "the SQL-to-C table has no cell for the pair");
        static_assert(SqlToCRecipes::FamilyOf(S, C) != SqlToCRecipes::CHARACTER_TO_CHARACTER, "character cells choose by encoding");
        // A plain new per cell keeps the 875 instances cheap to compile.
        return std::unique_ptr<ISqlToCConverter>(new VekSqlToCConverter<SqlToCFunctor<S, C>>(
            MakeSqlToCFunctorSettings(SqlToCRecipes::MembersOf(S, C), in_sourceMetadata, in_targetMetadata, in_flagsSource)));
    }

    /// Writes the makers of the cells of SQL rows in_firstRow to in_lastRow (type indexes)
    /// into the SQL-to-C table, as the recipe grid says; every other cell stays as it is.
    /// Each range lives in its own unit: SqlToCTableFillCharacter (rows 39 to 48),
    /// SqlToCTableFillNumber (49 to 61) and SqlToCTableFillTemporal (62 to 78).
    void FillSqlToCCharacterAndBinaryRows(SqlConverterFactory::SqlToCConverterMaker* io_firstCell);
    void FillSqlToCNumberRows(SqlConverterFactory::SqlToCConverterMaker* io_firstCell);
    void FillSqlToCTemporalRows(SqlConverterFactory::SqlToCConverterMaker* io_firstCell);

    /// The cells of one source row from the grid.
    template <int S, int... Cs>
    void FillSqlToCRowFromGrid(SqlConverterFactory::SqlToCConverterMaker* io_firstCell, std::integer_sequence<int, Cs...>)
    {
        (
            [&]
            {
                constexpr std::uint8_t family = SqlToCRecipes::FamilyOf(S, Cs);
                if constexpr ((SqlToCRecipes::NO_CONVERTER != family) && (SqlToCRecipes::CHARACTER_TO_CHARACTER != family))
                {
                    io_firstCell[S * TDW_TYPE_COUNT + Cs] =
                        &CreateVekSqlToCConverter<static_cast<TDWType>(S), static_cast<TDWType>(Cs)>;
                }
            }(),
            ...);
    }

    /// The cells of the rows in_first + Ss.
    template <int FIRST, int... Ss>
    void FillSqlToCRowsFromGrid(SqlConverterFactory::SqlToCConverterMaker* io_firstCell, std::integer_sequence<int, Ss...>)
    {
        (FillSqlToCRowFromGrid<FIRST + Ss>(io_firstCell, std::make_integer_sequence<int, TDW_C_GUID + 1>()), ...);
    }
}
