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
                for (const AEScalarFnOtherName& other : AE_SCALAR_FN_OTHER_NAMES)
                {
                    (*made)[LoweredAscii(other.m_name)].push_back(static_cast<std::size_t>(other.m_id));
                }
                return made;
            }();
            return *rows;
        }

        /// The id among the rows of one name.
        std::int32_t IdAmongRows(const std::vector<std::size_t>& in_rows, std::size_t in_argumentCount)
        {
            // An overloaded name is told by its argument count; with none fitting, the first
            // of its rows is where a lookup by the name alone lands.
            for (const std::size_t index : in_rows)
            {
                const AEScalarFnInfo& row = AE_SCALAR_FNS[index];
                if (!row.m_overloaded || (in_argumentCount >= row.m_minArgs && in_argumentCount <= row.m_maxArgs))
                {
                    return row.m_id;
                }
            }
            return AE_SCALAR_FNS[in_rows.front()].m_id;
        }

        /// The id of the function of the lowered name (see AELookupScalarFn).
        std::int32_t LookupLowered(std::string_view in_lowered, std::size_t in_argumentCount)
        {
            const RowsOfNames& rows = RowsByName();
            const auto found = rows.find(in_lowered);
            return (rows.end() == found) ? AE_SCALAR_FN_BY_NAME : IdAmongRows(found->second, in_argumentCount);
        }

        /// A lowered name of up to PACKED_NAME_LENGTH characters, a byte each, in three
        /// zero-padded words, with its length: a call's name is lowered into it and found by
        /// one probe of a small table, without hashing a string or dividing by a bucket count.
        constexpr std::size_t PACKED_NAME_LENGTH = 24;

        struct PackedName
        {
            std::uint64_t m_words[3] = {};
            std::size_t m_length = 0;

            void Append(char in_lowered)
            {
                m_words[m_length / 8] |= std::uint64_t{static_cast<unsigned char>(in_lowered)} << (8 * (m_length % 8));
                ++m_length;
            }

            bool operator==(const PackedName& in_other) const
            {
                return (m_length == in_other.m_length) && (m_words[0] == in_other.m_words[0]) && (m_words[1] == in_other.m_words[1]) &&
                       (m_words[2] == in_other.m_words[2]);
            }

            std::size_t Hash() const
            {
                const std::uint64_t mixed = (m_words[0] * 0x9E3779B97F4A7C15ULL) ^ (m_words[1] * 0xC2B2AE3D27D4EB4FULL) ^
                                            (m_words[2] * 0x165667B19E3779F9ULL) ^ m_length;
                return static_cast<std::size_t>(mixed >> 40);
            }
        };

        struct NameSlot
        {
            PackedName m_name;
            /// Null for a free slot.
            const std::vector<std::size_t>* m_rows = nullptr;
        };

        /// Open addressing over a power of two several times the number of names.
        constexpr std::size_t NAME_SLOTS = 256;
        static_assert(AE_SCALAR_FN_COUNT * 2 <= NAME_SLOTS);

        /// The rows of each name of RowsByName that packs, by its packed form. Made once,
        /// never destroyed; read without a lock.
        const NameSlot* SlotsByName()
        {
            static const NameSlot* const slots = [] {
                auto* made = new NameSlot[NAME_SLOTS];
                for (const auto& [lowered, rows] : RowsByName())
                {
                    if (lowered.size() > PACKED_NAME_LENGTH)
                    {
                        continue;
                    }
                    PackedName name;
                    for (const char c : lowered)
                    {
                        name.Append(c);
                    }
                    std::size_t slot = name.Hash() % NAME_SLOTS;
                    while (nullptr != made[slot].m_rows)
                    {
                        slot = (slot + 1) % NAME_SLOTS;
                    }
                    made[slot] = NameSlot{name, &rows};
                }
                return made;
            }();
            return slots;
        }

        /// The id of the function of the packed name; a name of more than PACKED_NAME_LENGTH
        /// characters is looked up by LookupLowered.
        std::int32_t LookupPacked(const PackedName& in_name, std::size_t in_argumentCount)
        {
            const NameSlot* const slots = SlotsByName();
            for (std::size_t slot = in_name.Hash() % NAME_SLOTS; nullptr != slots[slot].m_rows; slot = (slot + 1) % NAME_SLOTS)
            {
                if (slots[slot].m_name == in_name)
                {
                    return IdAmongRows(*slots[slot].m_rows, in_argumentCount);
                }
            }
            return AE_SCALAR_FN_BY_NAME;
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

    std::atomic<AEScalarFnCatalog*> AEScalarFnMetadataFactory::s_installed{nullptr};
    constinit AEScalarFnCatalog* const AEScalarFnMetadataFactory::s_builtIn = &AEBuiltInScalarFnCatalog::Instance();

    AEScalarFnCatalog* AEScalarFnMetadataFactory::InstallCatalog(AEScalarFnCatalog* in_catalog)
    {
        return s_installed.exchange(in_catalog);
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
        if (length <= PACKED_NAME_LENGTH)
        {
            PackedName packed;
            packed.m_length = length;
            char16_t beyondAscii = 0;
            for (std::size_t index = 0; index < length; ++index)
            {
                const char16_t unit = units[index];
                beyondAscii |= unit;
                const std::uint64_t lowered = static_cast<unsigned char>(LoweredAsciiUnit(static_cast<char>(unit)));
                packed.m_words[index / 8] |= lowered << (8 * (index % 8));
            }
            if (beyondAscii < 0x80)
            {
                return LookupPacked(packed, in_argumentCount);
            }
        }
        else if ((length <= SHORT_NAME_LENGTH) && std::all_of(units, units + length, [](char16_t in_unit) { return in_unit < 0x80; }))
        {
            char lowered[SHORT_NAME_LENGTH];
            std::transform(units, units + length, lowered, [](char16_t in_unit) { return LoweredAsciiUnit(static_cast<char>(in_unit)); });
            return LookupLowered(std::string_view(lowered, length), in_argumentCount);
        }
        return AELookupScalarFn(in_name.GetAsUTF8(), in_argumentCount);
    }
}
