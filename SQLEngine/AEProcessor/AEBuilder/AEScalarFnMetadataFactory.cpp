#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuiltInScalarFnCatalog.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "Support/Assertions.h"
#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "SQLEngine/Common/AEScalarFnTable.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        std::atomic<AEScalarFnCatalog*> s_catalog{nullptr};

        AEScalarFnCatalog& Catalog()
        {
            AEScalarFnCatalog* catalog = s_catalog.load();
            return (nullptr == catalog) ? AEBuiltInScalarFnCatalog::Instance() : *catalog;
        }

        char LoweredAsciiUnit(char in_c)
        {
            return ((in_c >= 'A') && (in_c <= 'Z')) ? static_cast<char>(in_c - 'A' + 'a') : in_c;
        }

        std::string LoweredAscii(std::string_view in_name)
        {
            std::string lowered(in_name);
            Support::ToLowerAscii(lowered);
            return lowered;
        }

        struct NameHash
        {
            using is_transparent = void;

            std::size_t operator()(std::string_view in_name) const
            {
                return std::hash<std::string_view>()(in_name);
            }
        };

        using RowsOfNames = std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>>;

        /// The rows of the function table by name lowered as the name comparison folds it
        /// (ASCII letters only), rows of one name in table order: a call finds its name by one
        /// probe instead of comparing it with the rows. Made once, never destroyed.
        const RowsOfNames& RowsByName()
        {
            static const auto* const rows = [] {
                auto* made = new RowsOfNames();
                for (std::size_t row = 0; row < AE_SCALAR_FNS.size(); ++row)
                {
                    if (!AE_SCALAR_FNS[row].m_name.empty())
                    {
                        (*made)[LoweredAscii(AE_SCALAR_FNS[row].m_name)].push_back(row);
                    }
                }
                return made;
            }();
            return *rows;
        }

        /// The id of the function of the lowered name (see AELookupScalarFn).
        std::int32_t LookupLowered(std::string_view in_lowered, std::size_t in_argumentCount)
        {
            const RowsOfNames& rows = RowsByName();
            const auto found = rows.find(in_lowered);
            if (rows.end() == found)
            {
                return AE_SCALAR_FN_BY_NAME;
            }
            // An overloaded name is told by its argument count; with none fitting, the first
            // of its rows is where a lookup by the name alone lands.
            for (const std::size_t index : found->second)
            {
                const AEScalarFnInfo& row = AE_SCALAR_FNS[index];
                if (!row.m_overloaded || (in_argumentCount >= row.m_minArgs && in_argumentCount <= row.m_maxArgs))
                {
                    return row.m_id;
                }
            }
            return AE_SCALAR_FNS[found->second.front()].m_id;
        }

        /// Names up to this length are lowered on the stack.
        constexpr std::size_t SHORT_NAME_LENGTH = 32;
    }

    std::unique_ptr<Support::SqlTypeMetadata> AEScalarFnUnmadeArguments::Make(std::size_t in_index, const Support::SqlTypeMetadata& in_result) const
    {
        KELVO_ASSERT(in_index < m_count);
        const std::int16_t type = m_types[in_index];
        return (COPY_OF_RESULT == type) ? in_result.Clone() : AEMetadataUtils::MakeMetadata(type, false);
    }

    void AEScalarFnUnmadeArguments::MakeAll(const Support::SqlTypeMetadata& in_result, std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_arguments)
    {
        io_arguments.reserve(io_arguments.size() + m_count);
        for (std::size_t index = 0; index < m_count; ++index)
        {
            io_arguments.push_back(Make(index, in_result));
        }
        m_count = 0;
    }

    AEScalarFnCatalog::~AEScalarFnCatalog() = default;

    AEScalarFnTypes AEScalarFnCatalog::MakeNodeMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        return MakeNewMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    AEScalarFnTypes AEScalarFnMetadataFactory::MakeNewMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        return Catalog().MakeNewMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    AEScalarFnTypes AEScalarFnMetadataFactory::MakeNodeMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        return Catalog().MakeNodeMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    void AEScalarFnMetadataFactory::ValidateMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        Catalog().ValidateMetadata(in_context, in_name, in_functionId, in_arguments);
    }

    AEScalarFnCatalog* AEScalarFnMetadataFactory::InstallCatalog(AEScalarFnCatalog* in_catalog)
    {
        return s_catalog.exchange(in_catalog);
    }

    // The id of a function known by name only follows the built-in ones.
    static_assert(AE_SCALAR_FN_BY_NAME == AE_SCALAR_FN_COUNT);

    std::int32_t AELookupScalarFn(std::string_view in_name, std::size_t in_argumentCount)
    {
        if (in_name.size() > SHORT_NAME_LENGTH)
        {
            return LookupLowered(LoweredAscii(in_name), in_argumentCount);
        }
        char lowered[SHORT_NAME_LENGTH];
        std::transform(in_name.begin(), in_name.end(), lowered, LoweredAsciiUnit);
        return LookupLowered(std::string_view(lowered, in_name.size()), in_argumentCount);
    }

    std::int32_t AEScalarOrAggrFnBuilder::GetScalarFnID(const kelvo_wstring& in_name, std::size_t in_argumentCount)
    {
        if (in_name.IsNull())
        {
            return AE_SCALAR_FN_BY_NAME;
        }
        // Function names are nearly always ASCII, whose UTF-8 is the same bytes: narrowed in
        // place instead of through the string converter.
        const char16_t* const units = in_name.GetConstBuffer();
        const std::size_t length = static_cast<std::size_t>(in_name.GetLength());
        if ((length <= SHORT_NAME_LENGTH) && std::all_of(units, units + length, [](char16_t in_unit) { return in_unit < 0x80; }))
        {
            char lowered[SHORT_NAME_LENGTH];
            std::transform(units, units + length, lowered, [](char16_t in_unit) { return LoweredAsciiUnit(static_cast<char>(in_unit)); });
            return LookupLowered(std::string_view(lowered, length), in_argumentCount);
        }
        return AELookupScalarFn(in_name.GetAsUTF8(), in_argumentCount);
    }
}
