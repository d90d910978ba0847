/*
 * Picks and builds the converter that carries character data from a SQL column's encoding to that
 * of the C buffer. One template makes the choice for single values and for bulk blocks alike; the
 * wrapper template passed in decides which of the two interfaces comes out. For direct pairs, a
 * search through a constexpr table turns encodings known at run time into a functor type fixed
 * when compiled. The public functions at the end only bind these templates to a wrapper.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"

#include <array>
#include <utility>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support
{
    // The functor's call works from S and T alone, so metadata of another pair would make it
    // misread the bytes; both encodings are therefore checked up front. As the definition is in
    // this source file, the constructor exists only for the pairs the table below instantiates.
    template <EncodingType S, EncodingType T>
    OptimizedSqlToCEncodingConverter<S, T>::OptimizedSqlToCEncodingConverter(
        const SqlTypeMetadata& in_sqlMetadata,
        const SqlCTypeMetadata& in_cMetadata) :
        SqlCharToCFunctor(S, T, std::numeric_limits<std::int32_t>::max())
    {
        if (in_sqlMetadata.GetEncoding() != S)
        {
            std::string name("Kelvo::Support::OptimizedSqlToCEncodingConverter<");
            name += std::to_string(static_cast<int>(S)) + "," + std::to_string(static_cast<int>(T)) + ">::OptimizedSqlToCEncodingConverter";
            ::Kelvo::Impl::throw_assertion_exception(name.c_str(), __FILE__, __LINE__, "%s", "in_sqlMetadata.GetEncoding() == SourceEnc");
        }
        if (in_cMetadata.GetEncoding() != T)
        {
            std::string name("Kelvo::Support::OptimizedSqlToCEncodingConverter<");
            name += std::to_string(static_cast<int>(S)) + "," + std::to_string(static_cast<int>(T)) + ">::OptimizedSqlToCEncodingConverter";
            ::Kelvo::Impl::throw_assertion_exception(name.c_str(), __FILE__, __LINE__, "%s", "in_cMetadata.GetEncoding() == TargetEnc");
        }
    }

    namespace
    {
        // Its members become template arguments further down, so the table has to stay constexpr.
        // The pairs are directional: UTF-8 to UTF-32LE is listed, the way back is not.
        struct DirectSqlToCPair
        {
            EncodingType m_source;
            EncodingType m_target;
        };

        /// The thirty pairs with a direct transcoder, source first.
        constexpr std::array<DirectSqlToCPair, 30> DIRECT_SQL_TO_C_PAIRS = {{
            {ENC_UTF8, ENC_UTF16_LE}, {ENC_UTF8, ENC_UTF16_BE}, {ENC_UTF8, ENC_UTF32_LE}, {ENC_UTF8, ENC_UTF32_BE},
            {ENC_UTF8, ENC_LATIN1}, {ENC_UTF8, ENC_CP1252}, {ENC_UTF8, ENC_IBM_5348},
            {ENC_UTF16_LE, ENC_UTF8}, {ENC_UTF16_LE, ENC_LATIN1}, {ENC_UTF16_LE, ENC_CP1252}, {ENC_UTF16_LE, ENC_IBM_5348},
            {ENC_UTF16_BE, ENC_UTF8}, {ENC_UTF16_BE, ENC_LATIN1}, {ENC_UTF16_BE, ENC_CP1252}, {ENC_UTF16_BE, ENC_IBM_5348},
            {ENC_LATIN1, ENC_UTF8}, {ENC_LATIN1, ENC_UTF16_LE}, {ENC_LATIN1, ENC_UTF16_BE}, {ENC_LATIN1, ENC_UTF32_LE},
            {ENC_LATIN1, ENC_UTF32_BE}, {ENC_LATIN1, ENC_CP1252}, {ENC_LATIN1, ENC_IBM_5348},
            {ENC_CP1252, ENC_UTF8}, {ENC_CP1252, ENC_UTF16_LE}, {ENC_CP1252, ENC_UTF16_BE}, {ENC_CP1252, ENC_LATIN1},
            {ENC_IBM_5348, ENC_UTF8}, {ENC_IBM_5348, ENC_UTF16_LE}, {ENC_IBM_5348, ENC_UTF16_BE}, {ENC_IBM_5348, ENC_LATIN1}}};

        // The fold expands to one test per table row, joined by ||, so rows are tried in order and
        // the first match builds its converter and ends the search. UTF-8 to Latin-1 is row 4
        // counted from 0: rows 0 to 3 compare false, row 4 sets the pointer, and the trailing true
        // keeps rows 5 to 29 from being evaluated. With no match the pointer stays null.
        template <template <typename> class TConverter, typename TInterface, std::size_t... Is>
        std::unique_ptr<TInterface> CreateDirectCharToCharConverter(
            EncodingType in_source,
            EncodingType in_target,
            const SqlTypeMetadata& in_sourceMetadata,
            const SqlCTypeMetadata& in_targetMetadata,
            std::index_sequence<Is...>)
        {
            std::unique_ptr<TInterface> converter;
            (void)((((DIRECT_SQL_TO_C_PAIRS[Is].m_source == in_source) && (DIRECT_SQL_TO_C_PAIRS[Is].m_target == in_target))
                        ? (converter.reset(new TConverter<OptimizedSqlToCEncodingConverter<
                                               DIRECT_SQL_TO_C_PAIRS[Is].m_source, DIRECT_SQL_TO_C_PAIRS[Is].m_target>>(
                               in_sourceMetadata, in_targetMetadata)),
                           true)
                        : false) ||
                   ...);
            return converter;
        }

        template <template <typename> class TConverter, typename TInterface>
        std::unique_ptr<TInterface> CreateDirectCharToCharConverter(
            EncodingType in_source,
            EncodingType in_target,
            const SqlTypeMetadata& in_sourceMetadata,
            const SqlCTypeMetadata& in_targetMetadata)
        {
            // The index sequence is taken from the table's size, so a row added there is searched
            // without a change here.
            return CreateDirectCharToCharConverter<TConverter, TInterface>(
                in_source, in_target, in_sourceMetadata, in_targetMetadata, std::make_index_sequence<DIRECT_SQL_TO_C_PAIRS.size()>());
        }

        /// The choice of both roads (single values and bulk): a copy when
        /// EncodingInfo::IsCopyCompatible holds, else a direct pair, else the general
        /// converter; the copy keeps the target's capacity.
        template <template <typename> class TConverter, typename TInterface>
        std::unique_ptr<TInterface> CreateCharToCharConverter(
            const SqlTypeMetadata& in_sourceMetadata,
            const SqlCTypeMetadata& in_targetMetadata)
        {
            const EncodingType source = in_sourceMetadata.GetEncoding();
            const EncodingType target = in_targetMetadata.GetEncoding();
            switch (SqlCharToCFunctor::ChooseKind(source, target))
            {
                case SqlCharToCFunctor::KIND_COPY:
                {
                    const std::int32_t capacity = ConversionUtilities::SaturateLength(in_targetMetadata.GetOctetLength());
                    // The unit becomes W, which sets the size of the terminator: a UTF-16 target
                    // needs two zero bytes, a UTF-32 target four. Other widths fall to the
                    // one-byte functor.
                    switch (EncodingInfo::GetNumBytesInCodeUnit(target))
                    {
                        case 2:
                            return std::make_unique<TConverter<CharToCharIdentEncCvtFunctor<2>>>(source, target, capacity);
                        case 4:
                            return std::make_unique<TConverter<CharToCharIdentEncCvtFunctor<4>>>(source, target, capacity);
                        default:
                            return std::make_unique<TConverter<CharToCharIdentEncCvtFunctor<1>>>(source, target, capacity);
                    }
                }
                case SqlCharToCFunctor::KIND_DIRECT:
                {
                    std::unique_ptr<TInterface> direct = CreateDirectCharToCharConverter<TConverter, TInterface>(
                        source, target, in_sourceMetadata, in_targetMetadata);
                    // KIND_DIRECT alone is not taken as proof of a table row. A null result leaves
                    // the switch and ends at the general converter, so the caller still gets one.
                    if (direct)
                    {
                        return direct;
                    }
                    break;
                }
                default:
                    break;
            }
            return std::make_unique<TConverter<CharToFromWCharCvtFunctor>>(source, target);
        }
    }

    // Goes straight to the table without ChooseKind, so two identical encodings give null here,
    // not a copy. The encodings select the row, while the functor's constructor checks the
    // metadata: an unlisted pair returns null, a listed one with other metadata fails the
    // assertion.
    std::unique_ptr<ISqlToCConverter> CreateOptimizedSqlToCEncodingConverter(
        EncodingType in_source,
        EncodingType in_target,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata)
    {
        return CreateDirectCharToCharConverter<VekSqlToCConverter, ISqlToCConverter>(
            in_source, in_target, in_sourceMetadata, in_targetMetadata);
    }

    std::unique_ptr<ISqlToCConverter> CreateCharToCharSqlToCConverter(
        SqlTypeMetadata& in_sourceMetadata,
        SqlCTypeMetadata& in_targetMetadata,
        IConversionFlagsSource*)
    {
        return CreateCharToCharConverter<VekSqlToCConverter, ISqlToCConverter>(in_sourceMetadata, in_targetMetadata);
    }

    // Searches the same table as its single-value counterpart; just the wrapper and the returned
    // interface differ.
    std::unique_ptr<ISqlToCBulkConverter> CreateOptimizedSqlToCEncodingBulkConverter(
        EncodingType in_source,
        EncodingType in_target,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata)
    {
        return CreateDirectCharToCharConverter<SqlToCBulkConverterOf, ISqlToCBulkConverter>(
            in_source, in_target, in_sourceMetadata, in_targetMetadata);
    }

    // Runs the same selection as the single-value maker, so a pair of encodings gets the same
    // functor on both roads. A change to the choice belongs in CreateCharToCharConverter, where it
    // reaches both.
    std::unique_ptr<ISqlToCBulkConverter> CreateCharToCharSqlToCBulkConverter(
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata)
    {
        return CreateCharToCharConverter<SqlToCBulkConverterOf, ISqlToCBulkConverter>(in_sourceMetadata, in_targetMetadata);
    }
}
