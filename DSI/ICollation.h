#pragma once

#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"
#include "Support/ThreadSafeSharedObject.h"

namespace Kelvo::Support
{
    class ISortKeyGetter;
    class TDWGuid;
    class kelvo_wstring;
}

namespace Kelvo::DSI
{
    class ICollator;
    class IColumn;
    class IHasher;
    class ILikeMatcher;

    /// How character data compares, sorts, hashes and matches LIKE patterns. A collation is
    /// shared between threads (atomic reference count) and immutable; the objects it creates
    /// belong to the caller and to one thread at a time.
    class ICollation : public Support::ThreadSafeSharedObject
    {
    public:
        /// True when the other collation has the same GUID.
        virtual bool IsEqual(const ICollation& in_other) const = 0;

        virtual const Support::kelvo_wstring& GetName() const = 0;

        virtual const Support::TDWGuid& GetGUID() const = 0;

        /// A comparer of values in the encoding.
        virtual std::unique_ptr<ICollator> CreateCollator(Support::EncodingType in_encoding) const = 0;

        /// Compiles a LIKE pattern of the encoding (lengths in bytes). An escape length of 0
        /// means no escape character. Raises "InvalidEscapeChar" and "InvalidEscapeSequence".
        virtual std::unique_ptr<ILikeMatcher> CreateLikeMatcher(
            const void* in_pattern,
            std::uint32_t in_patternLength,
            const void* in_escape,
            std::uint32_t in_escapeLength,
            Support::EncodingType in_encoding) const = 0;

        /// A hasher of values in the encoding that hashes values equal under the collation
        /// alike.
        virtual std::unique_ptr<IHasher> CreateHasher(Support::EncodingType in_encoding) const = 0;

        /// A getter of sort keys of values in the encoding, ordered as the collator of the
        /// encoding compares them and equal for the values it finds equal.
        virtual std::unique_ptr<Support::ISortKeyGetter> CreateSortKeyGetter(Support::EncodingType in_encoding) const = 0;

        /// Whether a sort-key getter can be made for the column; the first argument's meaning
        /// is the collation's own.
        virtual bool CanCreateSortKeyGetter(std::int32_t in_argument, const IColumn* in_column) const = 0;

    protected:
        ~ICollation() override;
    };
}
