#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuiltInScalarFnCatalog.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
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

        std::string LoweredAscii(std::string_view in_name)
        {
            std::string lowered(in_name);
            Support::ToLowerAscii(lowered);
            return lowered;
        }

        /// The rows of the function table by name lowered as the name comparison folds it
        /// (ASCII letters only), rows of one name in table order: a call looks its name up
        /// instead of comparing it with every row. Made once, never destroyed.
        const std::vector<std::pair<std::string, std::size_t>>& RowsByName()
        {
            static const auto* const rows = [] {
                auto* made = new std::vector<std::pair<std::string, std::size_t>>();
                for (std::size_t row = 0; row < AE_SCALAR_FNS.size(); ++row)
                {
                    if (!AE_SCALAR_FNS[row].m_name.empty())
                    {
                        made->emplace_back(LoweredAscii(AE_SCALAR_FNS[row].m_name), row);
                    }
                }
                std::sort(made->begin(), made->end());
                return made;
            }();
            return *rows;
        }
    }

    AEScalarFnCatalog::~AEScalarFnCatalog() = default;

    AEScalarFnTypes AEScalarFnMetadataFactory::MakeNewMetadata(
        AEMetadataContext* in_context,
        const kelvo_wstring& in_name,
        std::int32_t in_functionId,
        const AEValueList* in_arguments)
    {
        return Catalog().MakeNewMetadata(in_context, in_name, in_functionId, in_arguments);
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
        const std::vector<std::pair<std::string, std::size_t>>& rows = RowsByName();
        const std::string key = LoweredAscii(in_name);
        const AEScalarFnInfo* firstVariant = nullptr;
        // Rows of one name lie in table order: the first of the key's is where a lookup by
        // the name alone lands.
        const auto isBefore = [](const std::pair<std::string, std::size_t>& in_row, const std::string& in_key) {
            return in_row.first < in_key;
        };
        for (auto it = std::lower_bound(rows.begin(), rows.end(), key, isBefore);
             (rows.end() != it) && (it->first == key);
             ++it)
        {
            const AEScalarFnInfo& row = AE_SCALAR_FNS[it->second];
            if (!row.m_overloaded || (in_argumentCount >= row.m_minArgs && in_argumentCount <= row.m_maxArgs))
            {
                return row.m_id;
            }
            if (nullptr == firstVariant)
            {
                firstVariant = &row;
            }
        }
        return (nullptr == firstVariant) ? AE_SCALAR_FN_BY_NAME : firstVariant->m_id;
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
        if (std::all_of(units, units + length, [](char16_t in_unit) { return in_unit < 0x80; }))
        {
            std::string narrow(length, '\0');
            std::transform(units, units + length, narrow.begin(), [](char16_t in_unit) { return static_cast<char>(in_unit); });
            return AELookupScalarFn(narrow, in_argumentCount);
        }
        return AELookupScalarFn(in_name.GetAsUTF8(), in_argumentCount);
    }
}
