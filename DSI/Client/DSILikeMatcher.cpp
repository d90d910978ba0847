/*
 * Compiles a LIKE pattern once, in the constructor, and then tests any number of texts against it
 * with IsMatch. Compile cuts the pattern into pieces, removes escapes and gathers the literal
 * bytes in m_pattern, to which the nodes refer by offset and length. IsMatch walks the nodes from
 * left to right and, after a mismatch, goes back to the nearest earlier "%" to search further on.
 * The model supplies the encoding knowledge: conversion, character lengths and wildcard symbols.
 * IsMatch writes m_lastFound, so one matcher must not run in two threads at once.
 */
#include "DSI/Client/DSILikeMatcher.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "DSI/Client/DSIBinaryLikeMatcher.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/NumericCast.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        // One element of the scanned pattern: a wildcard, or a run of literal characters
        // (escapes removed) within the compiled pattern.
        struct Piece
        {
            enum Kind : std::uint8_t
            {
                LITERAL,
                PERCENT,
                UNDERSCORE
            };

            Kind m_kind;
            // Byte offset into m_pattern, not into the scanned pattern; start and length are 0 for
            // wildcards.
            std::uint32_t m_start;
            std::uint32_t m_length;
        };

        // Gives an empty vector for a null pointer or a zero length. The copy makes the
        // constructor independent of the storage that ToMatchingEncoding returned, which matters
        // because it calls that method again while the escape is still needed.
        std::vector<std::uint8_t> CopyBytes(const std::pair<const std::uint8_t*, std::uint32_t>& in_bytes)
        {
            if ((nullptr == in_bytes.first) || (0 == in_bytes.second))
            {
                return {};
            }
            return std::vector<std::uint8_t>(in_bytes.first, in_bytes.first + in_bytes.second);
        }

        // Expects the escape as the caller passed it, before ToMatchingEncoding, with the encoding
        // of those bytes.
        [[noreturn]] void ThrowInvalidEscapeChar(const void* in_escape, std::uint32_t in_length, EncodingType in_encoding)
        {
            // The escape as text of its encoding; bytes the encoding cannot decode are
            // substituted by the converter.
            const kelvo_wstring escapeText(in_escape, static_cast<std::int32_t>(in_length), in_encoding);
            KELVO_THROW(ErrorException(
                DIAG_INVALID_ESC_CHAR, DSI_ERROR, kelvo_wstring(MessageKeys::InvalidEscapeChar), {LocalizableString(escapeText)}));
        }

        [[noreturn]] void ThrowInvalidEscapeSequence()
        {
            KELVO_THROW(ErrorException(DIAG_INVALID_ESC_SQNCE, DSI_ERROR, kelvo_wstring(MessageKeys::InvalidEscapeSequence)));
        }
    }

    // Takes ownership of the model. An escape length of 0 means that there is no escape, so each
    // "%" and "_" of the pattern is a wildcard. The escape is checked before the pattern is
    // compiled, so a bad one throws even if the pattern never uses it.
    DSILikeMatcher::DSILikeMatcher(
        std::unique_ptr<DSIBinaryLikeMatcher> in_model,
        const void* in_pattern,
        std::uint32_t in_patternLength,
        const void* in_escape,
        std::uint32_t in_escapeLength) :
        m_model(std::move(in_model))
    {
        KELVO_ASSERT(m_model);
        KELVO_ASSERT(in_pattern || (0 == in_patternLength));

        std::vector<std::uint8_t> escape;
        if (0 != in_escapeLength)
        {
            KELVO_ASSERT(in_escape);
            escape = CopyBytes(m_model->ToMatchingEncoding(in_escape, in_escapeLength));
            const std::uint32_t escapeLength = static_cast<std::uint32_t>(escape.size());
            // Exactly one whole character. A wildcard may be the escape as well: it is then no
            // wildcard, and doubled or before the other wildcard it stands for that character.
            if ((0 == escapeLength) || (m_model->GetCharacterLength(escape.data(), escapeLength) != escapeLength))
            {
                // With one-byte characters, "!!" has a first character of length 1 but a size of 2
                // and ends here, as does an escape that converts to no bytes.
                ThrowInvalidEscapeChar(in_escape, in_escapeLength, m_model->GetEncoding());
            }
        }
        const std::vector<std::uint8_t> pattern = CopyBytes(m_model->ToMatchingEncoding(in_pattern, in_patternLength));
        Compile(pattern, escape);
    }

    DSILikeMatcher::~DSILikeMatcher() = default;

    // The length is compared first, so memcmp reads one code unit from each side, and a character
    // of several units is never taken for a wildcard.
    bool DSILikeMatcher::IsSymbol(const std::uint8_t* in_data, std::uint32_t in_length, const std::uint8_t* in_symbol) const
    {
        return (in_length == m_model->GetCodeUnitSize()) && (0 == std::memcmp(in_data, in_symbol, in_length));
    }

    // Builds the node list in two passes: pattern to pieces, then pieces to nodes. For "a%_b_%c"
    // m_pattern becomes "abc" and the nodes are: literal "a"; one underscore; percent with "b";
    // one underscore; percent with "c". The last two carry the backtrack target 2, the index of
    // the percent with "b"; the first three carry -1.
    void DSILikeMatcher::Compile(const std::vector<std::uint8_t>& in_pattern, const std::vector<std::uint8_t>& in_escape)
    {
        const std::uint8_t* pattern = in_pattern.data();
        const std::uint32_t length = static_cast<std::uint32_t>(in_pattern.size());
        const std::uint32_t escapeLength = static_cast<std::uint32_t>(in_escape.size());

        // Scan by characters: wildcards, escaped characters and literal runs.
        std::vector<Piece> pieces;
        m_pattern.reserve(length);
        // Extends the previous piece if that is a literal too, so two literal pieces never stand
        // side by side; the node pass relies on this. Offsets stay right because wildcards add no
        // bytes: "ab%c" gives the literals (0, 2) and (2, 1).
        auto appendLiteral = [&](const std::uint8_t* in_bytes, std::uint32_t in_count) {
            const std::uint32_t start = static_cast<std::uint32_t>(m_pattern.size());
            m_pattern.insert(m_pattern.end(), in_bytes, in_bytes + in_count);
            if (!pieces.empty() && (Piece::LITERAL == pieces.back().m_kind))
            {
                pieces.back().m_length += in_count;
            }
            else
            {
                pieces.push_back(Piece{Piece::LITERAL, start, in_count});
            }
        };

        std::uint32_t position = 0;
        while (position < length)
        {
            const std::uint32_t remaining = length - position;
            const std::uint8_t* current = pattern + position;
            const std::uint32_t characterLength = m_model->GetCharacterLength(current, remaining);
            if (0 == characterLength)
            {
                // A trailing partial code unit is literal.
                appendLiteral(current, remaining);
                break;
            }
            // Tested before the wildcards, or a "%" chosen as the escape would be read as a
            // wildcard.
            if ((0 != escapeLength) && (characterLength == escapeLength) &&
                (0 == std::memcmp(current, in_escape.data(), escapeLength)))
            {
                const std::uint32_t next = position + characterLength;
                const std::uint32_t nextLength =
                    (next < length) ? m_model->GetCharacterLength(pattern + next, length - next) : 0;
                // The escape must be followed by itself, "%" or "_". With "!" as the escape,
                // "a!%b" becomes the single literal "a%b", while "a!b" and a trailing "a!" throw.
                if ((0 == nextLength) ||
                    !(((nextLength == escapeLength) && (0 == std::memcmp(pattern + next, in_escape.data(), escapeLength))) ||
                      IsSymbol(pattern + next, nextLength, m_model->GetPercent()) ||
                      IsSymbol(pattern + next, nextLength, m_model->GetUnderscore())))
                {
                    ThrowInvalidEscapeSequence();
                }
                appendLiteral(pattern + next, nextLength);
                // Steps over the escaped character too: in "!!%" the second "!" must not begin
                // another escape, and the "%" remains a wildcard.
                position = next + nextLength;
                continue;
            }
            if (IsSymbol(current, characterLength, m_model->GetPercent()))
            {
                pieces.push_back(Piece{Piece::PERCENT, 0, 0});
            }
            else if (IsSymbol(current, characterLength, m_model->GetUnderscore()))
            {
                pieces.push_back(Piece{Piece::UNDERSCORE, 0, 0});
            }
            else
            {
                appendLiteral(current, characterLength);
            }
            position += characterLength;
        }

        // Neighbouring literals are merged, so more than one piece means at least one wildcard.
        const bool hasWildcard = (pieces.size() > 1) || (!pieces.empty() && (Piece::LITERAL != pieces[0].m_kind));
        if (!hasWildcard)
        {
            // The whole pattern (possibly empty) as one literal.
            m_nodes.push_back(Node{NODE_LITERAL, 0, static_cast<std::uint32_t>(m_pattern.size()), 0, -1});
            m_lastFound.assign(m_nodes.size(), 0);
            return;
        }

        auto nextIndex = [&]() { return NumericCast<std::int32_t>(m_nodes.size(), __func__, __FILE__, __LINE__); };

        std::size_t index = 0;
        // A leading literal is tied to the start of the text. No "%" stands before it, so its
        // mismatch is final.
        if (Piece::LITERAL == pieces[0].m_kind)
        {
            m_nodes.push_back(Node{NODE_LITERAL, pieces[0].m_start, pieces[0].m_length, 0, -1});
            index = 1;
        }
        // Index of the latest percent node, or -1. It is updated after the node is added, so a
        // node's target always lies before the node itself.
        std::int32_t lastPercent = -1;
        while (index < pieces.size())
        {
            // A run of adjacent wildcards: every "_" first, then at most one "%".
            std::uint32_t underscores = 0;
            bool percent = false;
            // The order within a run does not change what it matches: "%_", "_%" and "%_%" all ask
            // for one or more characters. Counting the underscores first gives them fixed
            // positions, and the search of the "%" starts behind them.
            while ((index < pieces.size()) && (Piece::LITERAL != pieces[index].m_kind))
            {
                if (Piece::PERCENT == pieces[index].m_kind)
                {
                    percent = true;
                }
                else
                {
                    ++underscores;
                }
                ++index;
            }
            const Piece* literal = nullptr;
            if (index < pieces.size())
            {
                literal = &pieces[index];
                ++index;
            }
            if (0 != underscores)
            {
                m_nodes.push_back(Node{NODE_UNDERSCORE, 0, 0, underscores, lastPercent});
            }
            // The percent node takes in the literal behind it, so that skipping and searching are
            // one step. The literal is missing only when the pattern ends with the run, so a
            // percent node without one is always the last node.
            if (percent)
            {
                const std::int32_t percentIndex = nextIndex();
                m_nodes.push_back(Node{NODE_PERCENT,
                                       literal ? literal->m_start : 0,
                                       literal ? literal->m_length : 0,
                                       0,
                                       lastPercent});
                lastPercent = percentIndex;
            }
            else if (nullptr != literal)
            {
                m_nodes.push_back(Node{NODE_LITERAL, literal->m_start, literal->m_length, 0, lastPercent});
            }
        }
        // Settled here once, because it depends on the literal alone. The plain byte search is
        // allowed only where the model reports that the literal cannot begin inside a character;
        // otherwise the searches step by characters.
        for (Node& node : m_nodes)
        {
            node.m_byteSearch = (NODE_PERCENT == node.m_kind) &&
                m_model->BeginsOnlyAtCharacterBoundaries(m_pattern.data() + node.m_literalStart, node.m_literalLength);
        }
        m_lastFound.assign(m_nodes.size(), 0);
    }

    // in_position must not exceed in_length, since the unsigned subtraction would wrap. The test
    // for a zero length keeps memcmp away from pointers that may be null for an empty text or
    // pattern.
    bool DSILikeMatcher::IsLiteralAt(
        const std::uint8_t* in_data,
        std::uint32_t in_length,
        std::uint32_t in_position,
        const Node& in_node) const
    {
        return (in_length - in_position >= in_node.m_literalLength) &&
            ((0 == in_node.m_literalLength) ||
             (0 == std::memcmp(in_data + in_position, m_pattern.data() + in_node.m_literalStart, in_node.m_literalLength)));
    }

    // Returns the byte offset of the first occurrence at or after in_from, or -1. in_from must be
    // a character boundary, because the slower path counts characters from there.
    std::int64_t DSILikeMatcher::FindFirst(
        const std::uint8_t* in_data,
        std::uint32_t in_length,
        std::uint32_t in_from,
        const Node& in_node) const
    {
        if (in_node.m_byteSearch)
        {
            // Any unit-aligned occurrence begins a character.
            const std::string_view data(reinterpret_cast<const char*>(in_data), in_length);
            const std::string_view literal(
                reinterpret_cast<const char*>(m_pattern.data() + in_node.m_literalStart), in_node.m_literalLength);
            const std::uint8_t unitSize = m_model->GetCodeUnitSize();
            std::size_t from = in_from;
            for (;;)
            {
                const std::size_t found = data.find(literal, from);
                if (std::string_view::npos == found)
                {
                    return -1;
                }
                if (0 == (found % unitSize))
                {
                    return static_cast<std::int64_t>(found);
                }
                // A hit off the unit grid covers parts of neighbouring units and does not count.
                // With a unit size of 2, a hit at offset 3 is dropped and the search goes on from
                // 4.
                from = found + 1;
            }
        }
        std::uint32_t position = in_from;
        while (position <= in_length)
        {
            if (in_length - position < in_node.m_literalLength)
            {
                return -1;
            }
            if (IsLiteralAt(in_data, in_length, position, in_node))
            {
                return position;
            }
            // Whole characters are stepped over, so bytes in the middle of one cannot pass for the
            // start of the literal. A step of 0 would never advance, so it ends the search.
            const std::uint32_t step = m_model->GetCharacterLength(in_data + position, in_length - position);
            if (0 == step)
            {
                return -1;
            }
            position += step;
        }
        return -1;
    }

    // Returns the byte offset of the last occurrence that starts at or after in_from, or -1.
    std::int64_t DSILikeMatcher::FindLast(
        const std::uint8_t* in_data,
        std::uint32_t in_length,
        std::uint32_t in_from,
        const Node& in_node) const
    {
        if (in_node.m_byteSearch)
        {
            const std::string_view data(reinterpret_cast<const char*>(in_data), in_length);
            const std::string_view literal(
                reinterpret_cast<const char*>(m_pattern.data() + in_node.m_literalStart), in_node.m_literalLength);
            const std::uint8_t unitSize = m_model->GetCodeUnitSize();
            std::size_t before = std::string_view::npos;
            for (;;)
            {
                const std::size_t found = data.rfind(literal, before);
                if ((std::string_view::npos == found) || (found < in_from))
                {
                    return -1;
                }
                if (0 == (found % unitSize))
                {
                    return static_cast<std::int64_t>(found);
                }
                if (0 == found)
                {
                    return -1;
                }
                // The second argument of rfind is the highest start allowed, so this excludes the
                // hit just refused.
                before = found - 1;
            }
        }
        // Forwards by characters, so that only character boundaries count.
        std::int64_t found = -1;
        std::int64_t next = FindFirst(in_data, in_length, in_from, in_node);
        while (next >= 0)
        {
            found = next;
            const std::uint32_t position = static_cast<std::uint32_t>(next);
            const std::uint32_t step = m_model->GetCharacterLength(in_data + position, in_length - position);
            if (0 == step)
            {
                break;
            }
            // Goes on one character after the hit, not after the literal, so overlapping
            // occurrences are seen: for "aa" in "aaa" the hits are 0 and 1, and 1 is returned.
            next = FindFirst(in_data, in_length, position + step, in_node);
        }
        return found;
    }

    // The whole text must be used up. Take "%ab_d" and "abxabyd": "ab" is found at 0 and "_" takes
    // the "x", but "d" is not at 3. The walk returns to the "%", which searches from 1 and finds
    // "ab" at 3; "_" takes the "y", "d" is at 6, and the end 7 equals the length.
    bool DSILikeMatcher::IsMatch(const void* in_data, std::uint32_t in_length)
    {
        KELVO_ASSERT(in_data || (0 == in_length));
        const std::pair<const std::uint8_t*, std::uint32_t> text = m_model->ToMatchingEncoding(in_data, in_length);
        const std::uint8_t* data = text.first;
        const std::uint32_t length = text.second;

        // Compile leaves at least one node even for an empty pattern, so this cannot wrap. The
        // empty pattern matches only an empty text.
        const std::size_t lastNode = m_nodes.size() - 1;
        std::size_t index = 0;
        std::uint32_t position = 0;
        // Set for the one step after a backtrack: it tells the percent node to go on from its last
        // hit, as position then still belongs to the failed attempt.
        bool resuming = false;
        for (;;)
        {
            const Node& node = m_nodes[index];
            const bool isLast = (index == lastNode);
            bool passed = false;
            switch (node.m_kind)
            {
                case NODE_LITERAL:
                {
                    passed = IsLiteralAt(data, length, position, node);
                    if (passed)
                    {
                        position += node.m_literalLength;
                        if (isLast)
                        {
                            if (position == length)
                            {
                                return true;
                            }
                            // Text is left over, so this counts as a mismatch and an earlier "%"
                            // may try a later hit. Without one the match fails, as for "abc"
                            // against "abcd".
                            passed = false;
                        }
                    }
                    break;
                }
                case NODE_UNDERSCORE:
                {
                    for (std::uint32_t i = 0; i < node.m_count; ++i)
                    {
                        const std::uint32_t step =
                            (position < length) ? m_model->GetCharacterLength(data + position, length - position) : 0;
                        if (0 == step)
                        {
                            // Too few characters left; starting later leaves fewer still.
                            return false;
                        }
                        position += step;
                    }
                    passed = true;
                    if (isLast)
                    {
                        if (position == length)
                        {
                            return true;
                        }
                        // For "a%b_" and "abxby" the first "b" at 1 leads to position 3 of 5; the
                        // retry finds "b" at 3 and ends at 5, a match.
                        passed = false;
                    }
                    break;
                }
                case NODE_PERCENT:
                {
                    if (isLast)
                    {
                        if (0 == node.m_literalLength)
                        {
                            return true;
                        }
                        // The last occurrence leaves the shortest rest, so it is the only one
                        // that needs the rest test; a later start of an earlier "%" cannot help.
                        const std::int64_t found = FindLast(data, length, position, node);
                        // For "%b", "abab" has its last "b" at 3 and 3 + 1 equals the length 4; in
                        // "aba" it is at 1, and 2 is not 3.
                        return (found >= 0) && (static_cast<std::uint32_t>(found) + node.m_literalLength == length);
                    }
                    std::uint32_t from = position;
                    if (resuming)
                    {
                        const std::uint32_t previous = m_lastFound[index];
                        const std::uint32_t step =
                            (previous < length) ? m_model->GetCharacterLength(data + previous, length - previous) : 0;
                        if (0 == step)
                        {
                            return false;
                        }
                        // One character after the old hit, not behind its literal, so that an
                        // overlapping occurrence is still tried.
                        from = previous + step;
                    }
                    // The earliest hit leaves the most text for the nodes that follow, so later
                    // ones are tried only after a mismatch.
                    const std::int64_t found = FindFirst(data, length, from, node);
                    if (found < 0)
                    {
                        // Not found from here: no later start of any "%" finds it either.
                        return false;
                    }
                    m_lastFound[index] = static_cast<std::uint32_t>(found);
                    position = static_cast<std::uint32_t>(found) + node.m_literalLength;
                    passed = true;
                    break;
                }
            }
            resuming = false;
            if (passed)
            {
                ++index;
                continue;
            }
            if (node.m_backtrackTarget < 0)
            {
                return false;
            }
            // Going back to the nearest "%" is enough: a later hit of one before it would only
            // leave less text for this one to search.
            index = static_cast<std::size_t>(node.m_backtrackTarget);
            resuming = true;
        }
    }
}
