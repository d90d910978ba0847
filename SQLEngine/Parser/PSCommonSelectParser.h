#pragma once

#include <cstddef>
#include <string_view>

namespace Kelvo::SQLEngine
{
    class PSAbstractParseTreeBuilder;

    /// Reads the most frequent statement, a one-level SELECT, without the grammar's automaton:
    /// names (perhaps qualified by a table's), numbers, strings, markers and function escapes
    /// as columns, each with or without an alias (or *); one table, named by one or two names,
    /// with or without a correlation name; a WHERE and a HAVING of comparisons, IS [NOT] NULL,
    /// [NOT] LIKE (without ESCAPE), [NOT] IN a list of values and [NOT] BETWEEN, joined by AND,
    /// OR and NOT; a GROUP BY and an ORDER BY of such values; a LIMIT of integers or markers.
    /// The
    /// tree is made by the grammar's own actions, each with what the grammar's rule gives it,
    /// so it is the tree the grammar makes of the statement.
    ///
    /// Any other statement is declined as soon as a token leaves these forms, and so is one
    /// whose building failed in any way: the grammar then reads the statement from its start
    /// and reports what it finds, as it does for every statement not taken here.
    class PSCommonSelectParser
    {
    public:
        /// Whether the text starts with the word SELECT, blanks before it: no other statement
        /// can be taken, and any other is left to the grammar before a token is read.
        static bool MayTake(std::string_view in_text) noexcept;

        /// Where the word SELECT that starts the text (blanks before it) ends; 0 when the text
        /// does not start so, the statements MayTake leaves to the grammar.
        static std::size_t SelectWordEnd(std::string_view in_text) noexcept;

        /// Builds the tree of the builder's statement, read where the builder holds it (the
        /// scanner is given the text only for a token left to its rules), and makes it the
        /// builder's root; in_selectEnd is SelectWordEnd of the statement (not
        /// 0), its first token taken as read. False when the statement was declined: the
        /// builder's scanner, nodes, markers and errors are then to be reset before the grammar
        /// runs.
        static bool Parse(PSAbstractParseTreeBuilder& io_builder, std::size_t in_selectEnd) noexcept;
    };
}
