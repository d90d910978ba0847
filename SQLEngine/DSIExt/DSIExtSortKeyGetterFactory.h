#pragma once

#include <cstdint>
#include <memory>

namespace Kelvo::Support
{
    class ISortKeyGetter;
}

namespace Kelvo::DSI
{
    class IColumn;
}

namespace Kelvo::SQLEngine
{
    /// Chooses the sort-key getter of a column from its type, for local sorting, grouping and
    /// hashing. Character columns get theirs from the column's collation, binary columns the
    /// binary getter, the fixed-length types the getters of this folder; approximate numeric
    /// and custom types have none. A data engine changes the choice by overriding the custom
    /// behaviour provider's creation of this factory.
    class DSIExtSortKeyGetterFactory
    {
    public:
        DSIExtSortKeyGetterFactory() = default;
        DSIExtSortKeyGetterFactory(const DSIExtSortKeyGetterFactory&) = delete;
        DSIExtSortKeyGetterFactory& operator=(const DSIExtSortKeyGetterFactory&) = delete;

        virtual ~DSIExtSortKeyGetterFactory();

        /// False for custom and approximate numeric types; the collation's answer (with the
        /// argument, whose meaning is the collation's) for character types; true otherwise.
        virtual bool CanCreateSortKeyGetter(std::int32_t in_argument, const DSI::IColumn* in_column);

        /// The getter of a type this factory does not know; the default has none (an
        /// assertion failure, "Not implemented!").
        virtual std::unique_ptr<Support::ISortKeyGetter> CreateCustomSortKeyGetter(const DSI::IColumn* in_column);

        /// A new getter for the column, owned by the caller, or null when its type has none.
        std::unique_ptr<Support::ISortKeyGetter> CreateSortKeyGetter(const DSI::IColumn* in_column);
    };
}
