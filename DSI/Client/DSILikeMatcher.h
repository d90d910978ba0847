#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/ILikeMatcher.h"

namespace Kelvo::DSI
{
    class DSIBinaryLikeMatcher;

    /// A LIKE pattern compiled once into nodes and matched by characters of its encoding.
    ///
    /// In the pattern "%" stands for any run of characters and "_" for exactly one; an escape
    /// character makes the next "%", "_" or escape literal. Trailing spaces of the data count
    /// ('cherry ' LIKE 'cherry' is false, as on the server). Matching backtracks only to the most recent "%", which keeps the work within
    /// (data length x pattern length) on every pattern, and never allocates except to
    /// re-encode the data of encodings that are matched in UTF-16.
    class DSILikeMatcher : public ILikeMatcher
    {
    public:
        /// Compiles the pattern (bytes of the model's encoding). An escape length of 0 means
        /// no escape. Raises ErrorException "InvalidEscapeChar" (DIAG_INVALID_ESC_CHAR) when
        /// the escape is not exactly one character (it may be "%" or "_", then no wildcard), and
        /// "InvalidEscapeSequence" (DIAG_INVALID_ESC_SQNCE) when an escape in the pattern is
        /// not followed by "%", "_" or the escape.
        DSILikeMatcher(
            std::unique_ptr<DSIBinaryLikeMatcher> in_model,
            const void* in_pattern,
            std::uint32_t in_patternLength,
            const void* in_escape,
            std::uint32_t in_escapeLength);

        ~DSILikeMatcher() override;

        bool IsMatch(const void* in_data, std::uint32_t in_length) override;

        enum NodeKind : std::uint8_t
        {
            NODE_LITERAL = 0,    ///< The literal must stand at the current position.
            NODE_PERCENT = 1,    ///< Any run of characters, then the node's literal (may be empty).
            NODE_UNDERSCORE = 2  ///< Exactly m_count characters.
        };

        struct Node
        {
            NodeKind m_kind;
            /// Start of the literal within the compiled pattern; its length in bytes (0: none).
            std::uint32_t m_literalStart;
            std::uint32_t m_literalLength;
            /// Characters of an underscore run.
            std::uint32_t m_count;
            /// Index of the "%" node to resume at when this node fails; -1 for none.
            std::int32_t m_backtrackTarget;
            /// The literal can be searched for as bytes (see
            /// DSIBinaryLikeMatcher::BeginsOnlyAtCharacterBoundaries).
            bool m_byteSearch = false;
        };

        /// The compiled nodes, for tests and traces.
        const std::vector<Node>& GetNodes() const
        {
            return m_nodes;
        }

    private:
        void Compile(const std::vector<std::uint8_t>& in_pattern, const std::vector<std::uint8_t>& in_escape);

        bool IsSymbol(const std::uint8_t* in_data, std::uint32_t in_length, const std::uint8_t* in_symbol) const;

        bool IsLiteralAt(
            const std::uint8_t* in_data,
            std::uint32_t in_length,
            std::uint32_t in_position,
            const Node& in_node) const;

        /// First position at or after in_from, on a character boundary, where the node's
        /// literal stands; -1 when none.
        std::int64_t FindFirst(
            const std::uint8_t* in_data,
            std::uint32_t in_length,
            std::uint32_t in_from,
            const Node& in_node) const;

        /// Last such position; -1 when none.
        std::int64_t FindLast(
            const std::uint8_t* in_data,
            std::uint32_t in_length,
            std::uint32_t in_from,
            const Node& in_node) const;

        std::unique_ptr<DSIBinaryLikeMatcher> m_model;

        /// The pattern with its escapes removed, in the matching encoding; literals point
        /// into it.
        std::vector<std::uint8_t> m_pattern;

        std::vector<Node> m_nodes;

        /// Per "%" node, where its last search found the literal: a backtrack resumes one
        /// character after it. Sized once, so matching does not allocate.
        std::vector<std::uint32_t> m_lastFound;
    };
}
