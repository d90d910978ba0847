/*
 * Builds, at compile time, one maker function for each supported pair of SQL source and target
 * types and stores its address in the converter table. FillRows expands into a FillRow per source
 * type and a FillCell per target type, and a built pair receives the address of its
 * CreateSqlToSqlConverter. That function takes its converter class from ClassTag, which chooses by
 * the pair's SqlToSqlClass and the value types named by Rep. Calling a maker at run time therefore
 * only constructs the converter; the choice of class is already made.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCells.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverterFill.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCopyConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlDateTimeConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlTextParseConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntervalConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlIntoIntervalConverters.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

// The makers of the built SQL-to-SQL cells, included by the translation units that fill
// the rows.

namespace Kelvo::Support::SqlToSqlCellMaking
{
    // Maps a type index to the C++ type its converters work on. The void default serves the
    // indexes without a specialization, among them the intervals: it lets ClassTag name
    // Rep<S>::type and Rep<T>::type for every pair. A branch chosen for an interval must not use
    // that void as a value type, which is why CharToIntervalCvt receives the index T itself.
    template <int I> struct Rep { using type = void; };
    // The three narrow character types share one representation, so pairs of the same class share
    // one converter instance, for example CharToCharCvt<NarrowText>.
    template <> struct Rep<TDW_SQL_CHAR> { using type = NarrowText; };
    template <> struct Rep<TDW_SQL_VARCHAR> { using type = NarrowText; };
    template <> struct Rep<TDW_SQL_LONGVARCHAR> { using type = NarrowText; };
    template <> struct Rep<TDW_SQL_WCHAR> { using type = WideText; };
    template <> struct Rep<TDW_SQL_WVARCHAR> { using type = WideText; };
    template <> struct Rep<TDW_SQL_WLONGVARCHAR> { using type = WideText; };
    // The same C++ type as UTINYINT. The representation cannot tell a bit from a small number, so
    // that difference has to come from the class that ClassOf computes from the indexes.
    template <> struct Rep<TDW_SQL_BIT> { using type = std::uint8_t; };
    template <> struct Rep<TDW_SQL_BINARY> { using type = BinaryBytes; };
    template <> struct Rep<TDW_SQL_VARBINARY> { using type = BinaryBytes; };
    template <> struct Rep<TDW_SQL_LONGVARBINARY> { using type = BinaryBytes; };
    // NUMERIC and DECIMAL share a representation and so differ only by index.
    template <> struct Rep<TDW_SQL_NUMERIC> { using type = TDWExactNumericType; };
    template <> struct Rep<TDW_SQL_DECIMAL> { using type = TDWExactNumericType; };
    // From here to UBIGINT signed and unsigned types are kept apart, because the numeric
    // converters are instantiated on these exact types. CopyRep merges the two signs again for
    // plain copies.
    template <> struct Rep<TDW_SQL_STINYINT> { using type = std::int8_t; };
    template <> struct Rep<TDW_SQL_UTINYINT> { using type = std::uint8_t; };
    template <> struct Rep<TDW_SQL_SSMALLINT> { using type = std::int16_t; };
    template <> struct Rep<TDW_SQL_USMALLINT> { using type = std::uint16_t; };
    template <> struct Rep<TDW_SQL_SINTEGER> { using type = std::int32_t; };
    template <> struct Rep<TDW_SQL_UINTEGER> { using type = std::uint32_t; };
    template <> struct Rep<TDW_SQL_SBIGINT> { using type = std::int64_t; };
    template <> struct Rep<TDW_SQL_UBIGINT> { using type = std::uint64_t; };
    // REAL is the only type held as float; FLOAT and DOUBLE are both double.
    template <> struct Rep<TDW_SQL_REAL> { using type = float; };
    template <> struct Rep<TDW_SQL_FLOAT> { using type = double; };
    template <> struct Rep<TDW_SQL_DOUBLE> { using type = double; };
    template <> struct Rep<TDW_SQL_TYPE_DATE> { using type = TDWDate; };
    template <> struct Rep<TDW_SQL_TYPE_TIME> { using type = TDWTime; };
    template <> struct Rep<TDW_SQL_TYPE_TIMESTAMP> { using type = TDWTimestamp; };
    // GUID is the last index that FillRows visits as a target.
    template <> struct Rep<TDW_SQL_GUID> { using type = TDWGuid; };

    /// The copy instance shared by the types of one width (REAL with the INTEGERs).
    template <int I>
    using CopyRep = std::conditional_t<SqlToSqlCells::IsApprox(I) && (TDW_SQL_REAL != I), double,
        std::conditional_t<(TDW_SQL_BIT == I) || (TDW_SQL_STINYINT == I) || (TDW_SQL_UTINYINT == I), unsigned char,
            std::conditional_t<(TDW_SQL_SSMALLINT == I) || (TDW_SQL_USMALLINT == I), short,
                std::conditional_t<(TDW_SQL_SBIGINT == I) || (TDW_SQL_UBIGINT == I), std::int64_t, int>>>>;

    /// The converter class of a built cell.
    template <int S, int T>
    auto ClassTag()
    {
        using SR = typename Rep<S>::type;
        using TR = typename Rep<T>::type;
        // Being a constant, it lets if constexpr keep exactly one return, from which the auto
        // return type is deduced; the discarded branches are not instantiated. Where two branches
        // test the same class, the narrower one has to stand first: an interval source of
        // FIXED_TO_BINARY is caught before FixedToBinaryCvt<SR>, where SR would be void. The last
        // else takes every class not named above it, so a new SqlToSqlClass value without a branch
        // of its own would end up as BinaryCvt<TR>.
        constexpr SqlToSqlClass kind = SqlToSqlCells::ClassOf(S, T);
        // Sources that are not numbers are copied as their own representation. Numbers go to the
        // next branch and use CopyRep, which lets types of one width share an instance: a REAL
        // source gives FixedCopyCvt<int>, not FixedCopyCvt<float>.
        if constexpr ((SqlToSqlClass::FIXED_COPY == kind) && !SqlToSqlCells::IsNumber(S)) return std::type_identity<FixedCopyCvt<SR>>();
        else if constexpr (SqlToSqlClass::FIXED_COPY == kind) return std::type_identity<FixedCopyCvt<CopyRep<S>>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_CHAR == kind) return std::type_identity<CharToCharCvt<SR>>();
        else if constexpr (SqlToSqlClass::BINARY_COPY == kind) return std::type_identity<BinaryCopyCvt>();
        else if constexpr (SqlToSqlClass::VAR_LEN_TO_BIN == kind) return std::type_identity<VarLenToBinCvt<SR>>();
        else if constexpr ((SqlToSqlClass::FIXED_TO_BINARY == kind) && SqlToSqlCells::IsInterval(S)) return std::type_identity<IntervalToBinaryCvt>();
        else if constexpr (SqlToSqlClass::FIXED_TO_BINARY == kind) return std::type_identity<FixedToBinaryCvt<SR>>();
        else if constexpr (SqlToSqlClass::GUID_TO_CHAR == kind) return std::type_identity<GuidToCharCvt<TR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_DATE == kind) return std::type_identity<CharToDateCvt<SR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_TIME == kind) return std::type_identity<CharToTimeCvt<SR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_TIMESTAMP == kind) return std::type_identity<CharToTimestampCvt<SR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_GUID == kind) return std::type_identity<CharToGuidCvt<SR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_INTERVAL == kind) return std::type_identity<CharToIntervalCvt<SR, T>>();
        else if constexpr (SqlToSqlClass::NUM_TO_SINGLE_FIELD_INTERVAL == kind) return std::type_identity<NumToSingleFieldIntervalCvt<SR>>();
        else if constexpr (SqlToSqlClass::NUM_TO_SECOND_INTERVAL == kind) return std::type_identity<NumToSecondIntervalCvt<SR>>();
        else if constexpr (SqlToSqlClass::APPROX_TO_SINGLE_FIELD_INTERVAL == kind) return std::type_identity<ApproxNumToSingleFieldIntervalCvt<SR>>();
        else if constexpr (SqlToSqlClass::NUM_TO_INTERVAL == kind) return std::type_identity<NumToIntervalCvt>();
        else if constexpr (SqlToSqlClass::INTERVAL_TO_INTERVAL == kind) return std::type_identity<IntervalToIntervalCvt>();
        else if constexpr ((SqlToSqlClass::INTERVAL_TO_TEXT_OR_NUMBER == kind) && !SqlToSqlCells::IsText(T)) return std::type_identity<IntervalToNumberCvt<TR>>();
        else if constexpr (SqlToSqlClass::INTERVAL_TO_TEXT_OR_NUMBER == kind) return std::type_identity<IntervalToCharCvt<TR>>();
        else if constexpr (SqlToSqlClass::DATE_CVT == kind) return std::type_identity<DateCvt<TR>>();
        else if constexpr (SqlToSqlClass::TIME_CVT == kind) return std::type_identity<TimeCvt<TR>>();
        else if constexpr (SqlToSqlClass::TIMESTAMP_CVT == kind) return std::type_identity<TimestampCvt<TR>>();
        else if constexpr (SqlToSqlClass::NUM_TO_NUM == kind) return std::type_identity<NumToNumCvt<SR, TR>>();
        else if constexpr (SqlToSqlClass::NUM_TO_NUM_MAX == kind) return std::type_identity<NumToNumMaxCvt<SR, TR>>();
        else if constexpr (SqlToSqlClass::NUM_TO_NUM_MIN == kind) return std::type_identity<NumToNumMinCvt<SR, TR>>();
        else if constexpr (SqlToSqlClass::NUM_TO_NUM_RANGE == kind) return std::type_identity<NumToNumRangeCvt<SR, TR>>();
        else if constexpr (SqlToSqlClass::APPROX_TO_NUM == kind) return std::type_identity<ApproxNumToNumCvt<SR, TR>>();
        else if constexpr (SqlToSqlClass::DOUBLE_TO_SINGLE == kind) return std::type_identity<DoubleToSingleCvt>();
        else if constexpr (SqlToSqlClass::NUM_TO_EXACT == kind) return std::type_identity<NumToVEKExactNumCvt<SR>>();
        else if constexpr (SqlToSqlClass::EXACT_TO_NUM == kind) return std::type_identity<VEKExactNumToNumCvt<TR>>();
        else if constexpr (SqlToSqlClass::EXACT_TO_EXACT == kind) return std::type_identity<VEKExactNumToVEKExactNumCvt>();
        else if constexpr (SqlToSqlClass::BIT_CVT == kind) return std::type_identity<BitCvt<TR>>();
        else if constexpr (SqlToSqlClass::NUM_TO_BIT == kind) return std::type_identity<NumToBitCvt<SR>>();
        else if constexpr (SqlToSqlClass::APPROX_TO_BIT == kind) return std::type_identity<ApproxNumToBitCvt<SR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_BIT == kind) return std::type_identity<CharToBitCvt<SR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_NUM == kind) return std::type_identity<CharToNumCvt<TR>>();
        else if constexpr (SqlToSqlClass::WCHAR_TO_NUM == kind) return std::type_identity<WCharToNumCvt<TR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_APPROX_NUM == kind) return std::type_identity<CharToApproxNumCvt<TR>>();
        else if constexpr (SqlToSqlClass::WCHAR_TO_APPROX_NUM == kind) return std::type_identity<WCharToApproxNumCvt<TR>>();
        else if constexpr (SqlToSqlClass::CHAR_TO_EXACT_NUM == kind) return std::type_identity<CharToExactNumCvt<SR>>();
        else if constexpr (SqlToSqlClass::INT_TO_CHAR == kind) return std::type_identity<IntToCharCvt<SR>>();
        else if constexpr (SqlToSqlClass::INT_TO_WCHAR == kind) return std::type_identity<IntToWCharCvt<SR>>();
        else if constexpr (SqlToSqlClass::APPROX_TO_CHAR == kind) return std::type_identity<ApproxNumToCharCvt<SR>>();
        else if constexpr (SqlToSqlClass::APPROX_TO_WCHAR == kind) return std::type_identity<ApproxNumToWCharCvt<SR>>();
        else if constexpr (SqlToSqlClass::EXACT_TO_CHAR == kind) return std::type_identity<VEKExactNumToCharCvt>();
        else if constexpr (SqlToSqlClass::EXACT_TO_WCHAR == kind) return std::type_identity<VEKExactNumToWCharCvt>();
        else return std::type_identity<BinaryCvt<TR>>();
    }

    // The function whose address goes into a table cell, so its signature has to match
    // SqlToSqlConverterMaker. ClassTag is never called: decltype reads only its return type, and
    // std::type_identity carries the class without an object of it being made. The caller owns the
    // returned converter.
    template <int S, int T>
    std::unique_ptr<ISqlToSqlConverter> CreateSqlToSqlConverter(SqlTypeMetadata& in_source, SqlTypeMetadata& in_target, IConversionFlagsSource* in_flags)
    {
        using Converter = typename decltype(ClassTag<S, T>())::type;
        // The widest constructor is tried first, so a converter that offers several forms gets the
        // metadata and the flags. Changing a converter's constructor can move it to another branch
        // without an error here: if it no longer accepts both metadata objects but still accepts
        // the flags alone, it is built without metadata.
        if constexpr (std::is_constructible_v<Converter, const SqlTypeMetadata&, const SqlTypeMetadata&, IConversionFlagsSource*>)
        {
            return std::unique_ptr<ISqlToSqlConverter>(new Converter(in_source, in_target, in_flags));
        }
        else if constexpr (std::is_constructible_v<Converter, IConversionFlagsSource*>)
        {
            // Converters of this form see the flags but neither metadata object.
            return std::unique_ptr<ISqlToSqlConverter>(new Converter(in_flags));
        }
        else
        {
            // Reached by converters that accept neither argument list above. One that has no
            // default constructor either fails to compile here.
            return std::unique_ptr<ISqlToSqlConverter>(new Converter());
        }
    }

    // Writes one cell, or nothing: the cell of an unbuilt pair keeps the value it had before the
    // call, so the table must already hold a meaningful value there.
    template <int S, int T>
    void FillCell(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell)
    {
        // This has to be a compile-time test. With a plain if, the maker would be instantiated for
        // unbuilt pairs too, and ClassTag would have to find a class for them.
        if constexpr (SqlToSqlCells::IsBuilt(S, T))
        {
            // The table is stored row by row, with the source as row and the target as column.
            // TDW_SQL_CHAR (39) to TDW_SQL_VARCHAR (40) is cell 39 * TDW_TYPE_COUNT + 40. Rows and
            // columns count from index 0, not from the first SQL type, so io_firstCell must point
            // to the start of the whole table.
            io_firstCell[S * TDW_TYPE_COUNT + T] = &CreateSqlToSqlConverter<S, T>;
        }
    }

    // Ts are offsets from TDW_SQL_CHAR, and the fold over the comma operator calls FillCell once
    // for each. FillRows passes the offsets 0 to 39, so the targets run from TDW_SQL_CHAR (39) to
    // TDW_SQL_GUID (78); TDW_SQL_NOTYPE and TDW_SQL_CUSTOM are left out. The source rows work the
    // same way, with offsets from First, so a range of rows is valid only while its enumerators
    // are consecutive.
    template <int S, int... Ts>
    void FillRow(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell, std::integer_sequence<int, Ts...>)
    {
        (FillCell<S, TDW_SQL_CHAR + Ts>(io_firstCell), ...);
    }

    /// Rows First to Last.
    template <int First, int... Ss>
    void FillRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell, std::integer_sequence<int, Ss...>)
    {
        (FillRow<First + Ss>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_GUID - TDW_SQL_CHAR + 1>()), ...);
    }
}
