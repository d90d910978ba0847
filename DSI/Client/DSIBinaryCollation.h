#pragma once

#include <cstdint>
#include <memory>

#include "DSI/ICollation.h"

namespace Kelvo::DSI
{
    /// The collation "BINARY": character values compare by code unit of their encoding (UTF-16
    /// by code point), trailing blanks included, and LIKE matches by
    /// characters of the encoding. Immutable and shared between threads; made with new and held through its
    /// reference count (the last Release deletes it).
    class DSIBinaryCollation : public ICollation
    {
    public:
        DSIBinaryCollation() = default;

        bool IsEqual(const ICollation& in_other) const override;

        /// "BINARY".
        const Support::kelvo_wstring& GetName() const override;

        /// 2AD49772-9E07-4671-8B5E-957A00EA36C7.
        const Support::TDWGuid& GetGUID() const override;

        /// A new DSIBinaryCollator.
        std::unique_ptr<ICollator> CreateCollator(Support::EncodingType in_encoding) const override;

        /// A new DSILikeMatcher over the binary character model of the encoding.
        std::unique_ptr<ILikeMatcher> CreateLikeMatcher(
            const void* in_pattern,
            std::uint32_t in_patternLength,
            const void* in_escape,
            std::uint32_t in_escapeLength,
            Support::EncodingType in_encoding) const override;

        /// A new DSIBinaryHasherWithRightTrimmer.
        std::unique_ptr<IHasher> CreateHasher(Support::EncodingType in_encoding) const override;

        /// A new DSIBinarySortKeyGetter for character data of the encoding.
        std::unique_ptr<Support::ISortKeyGetter> CreateSortKeyGetter(Support::EncodingType in_encoding) const override;

        /// Always true.
        bool CanCreateSortKeyGetter(std::int32_t in_argument, const IColumn* in_column) const override;

    protected:
        ~DSIBinaryCollation() override;
    };
}
