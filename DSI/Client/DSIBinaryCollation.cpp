/*
 * Hands out the matching parts of one collation: collator, LIKE matcher, hasher and sort key
 * getter, each newly built for the caller's encoding and owned by the caller. The collation keeps
 * no state of its own, so the factories can be called in any order and share nothing.
 */
#include "DSI/Client/DSIBinaryCollation.h"

#include "DSI/Client/DSIBinaryCollator.h"
#include "DSI/Client/DSIBinaryLikeMatcher.h"
#include "DSI/Client/DSIBinarySortKeyGetter.h"
#include "DSI/Client/DSILikeMatcher.h"
#include "DSI/DSIBinaryHasherWithRightTrimmer.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    DSIBinaryCollation::~DSIBinaryCollation() = default;

    bool DSIBinaryCollation::IsEqual(const ICollation& in_other) const
    {
        // Identity is the GUID, not the address, so two separately created instances are equal.
        return in_other.GetGUID() == GetGUID();
    }

    const kelvo_wstring& DSIBinaryCollation::GetName() const
    {
        // Never destroyed: collations may be used while the process exits.
        static const kelvo_wstring* const s_name = new kelvo_wstring(u"BINARY");
        return *s_name;
    }

    const TDWGuid& DSIBinaryCollation::GetGUID() const
    {
        // Deliberately never freed, for the same reason as the name, so the returned reference
        // stays valid until the process ends.
        static const TDWGuid* const s_guid = new TDWGuid("2AD49772-9E07-4671-8B5E-957A00EA36C7", true);
        return *s_guid;
    }

    std::unique_ptr<ICollator> DSIBinaryCollation::CreateCollator(EncodingType in_encoding) const
    {
        return std::make_unique<DSIBinaryCollator>(in_encoding);
    }

    std::unique_ptr<ILikeMatcher> DSIBinaryCollation::CreateLikeMatcher(
        const void* in_pattern,
        std::uint32_t in_patternLength,
        const void* in_escape,
        std::uint32_t in_escapeLength,
        EncodingType in_encoding) const
    {
        // The inner matcher knows only where characters of the encoding begin and end; the outer
        // one takes ownership of it and receives pattern and escape.
        return std::make_unique<DSILikeMatcher>(
            std::make_unique<DSIBinaryLikeMatcher>(in_encoding), in_pattern, in_patternLength, in_escape, in_escapeLength);
    }

    std::unique_ptr<IHasher> DSIBinaryCollation::CreateHasher(EncodingType in_encoding) const
    {
        return std::make_unique<DSIBinaryHasherWithRightTrimmer>(in_encoding);
    }

    std::unique_ptr<ISortKeyGetter> DSIBinaryCollation::CreateSortKeyGetter(EncodingType in_encoding) const
    {
        return std::make_unique<DSIBinarySortKeyGetter>(in_encoding);
    }

    bool DSIBinaryCollation::CanCreateSortKeyGetter(std::int32_t /* in_argument */, const IColumn* /* in_column */) const
    {
        // Both arguments can be ignored, because CreateSortKeyGetter has no condition on type or
        // column.
        return true;
    }
}
