/*
 * Gives the parse tree's leaves their behaviour: the base class answers as a childless node and
 * throws for operations a leaf lacks, and the leaf kinds override what they do have. Identifiers
 * and short literals start without a string and build one in m_value on the first ToString, which
 * logging and cloning go through as well. A node that gains a string this way reports it through
 * TakesSomethingToRelease, so that an arena which planned to drop it without a destructor call
 * destroys it after all. Clones are made with new, outside any arena, and belong to the caller.
 */
#include "SQLEngine/Parser/PSParseNode.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "SQLEngine/Parser/PSNodeArena.h"
#include "SQLEngine/Parser/PSNodeIterator.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSSharedTexts.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* PARSE_NODE_UNIT = "PSParseNode";
    }

    PSParseNode::~PSParseNode() = default;

    // A destroying delete receives the node while it is still alive, so m_inArena can be read
    // here, and running the destructor is this function's own task. The explicit call is virtual
    // and reaches the derived class before the memory is freed.
    void PSParseNode::operator delete(PSParseNode* in_node, std::destroying_delete_t)
    {
        if (in_node->m_inArena)
        {
            return;
        }
        // The node was made by a new-expression of its own class: its memory starts where
        // the node does (node classes derive from this class alone).
        in_node->~PSParseNode();
        ::operator delete(static_cast<void*>(in_node));
    }

    void PSParseNode::AddChild(PSParseNode*)
    {
        PS_THROW_INVALID_OPR("AddChild", PARSE_NODE_UNIT);
    }

    void PSParseNode::AddChildren(PSParseNode*)
    {
        PS_THROW_INVALID_OPR("AddChildren", PARSE_NODE_UNIT);
    }

    std::uint32_t PSParseNode::GetChildCount() const
    {
        return 0;
    }

    // Agrees with GetChildCount: with no children, any index is past the end, hence an argument
    // error and not the invalid operation its neighbours throw.
    PSParseNode* PSParseNode::GetChild(std::uint32_t) const
    {
        PS_THROW_INVALID_ARG(PARSE_NODE_UNIT);
    }

    void PSParseNode::SetChild(std::uint32_t, PSParseNode*)
    {
        PS_THROW_INVALID_OPR("SetChild", PARSE_NODE_UNIT);
    }

    PSParseNode* PSParseNode::TakeChild(std::uint32_t)
    {
        PS_THROW_INVALID_OPR("TakeChild", PARSE_NODE_UNIT);
    }

    std::int32_t PSParseNode::GetFlagValue() const
    {
        PS_THROW_INVALID_OPR("GetFlagValue", PARSE_NODE_UNIT);
    }

    std::int32_t PSParseNode::GetIntervalDataType() const
    {
        PS_THROW_INVALID_OPR("GetIntervalDataType", PARSE_NODE_UNIT);
    }

    std::int32_t PSParseNode::GetLiteralType() const
    {
        PS_THROW_INVALID_OPR("GetLiteralType", PARSE_NODE_UNIT);
    }

    kelvo_wstring PSParseNode::GetLogString() const
    {
        return kelvo_wstring(u"");
    }

    std::int32_t PSParseNode::GetNonTerminalType() const
    {
        PS_THROW_INVALID_OPR("GetNonTerminalType", PARSE_NODE_UNIT);
    }

    const kelvo_wstring& PSParseNode::ToString() const
    {
        return m_value;
    }

    // For kinds whose ToString returns something other than m_value (null, function, parameter),
    // the value is stored but ToString does not show it.
    void PSParseNode::SetStringValue(const kelvo_wstring& in_value)
    {
        m_value = in_value;
        TakesSomethingToRelease();
    }

    // Cheap to repeat: once the flag is clear, further calls return at once. Call it whenever
    // m_value is filled in a node that may have been built with SetNothingToRelease.
    void PSParseNode::TakesSomethingToRelease() noexcept
    {
        if (!m_nothingToRelease)
        {
            return;
        }
        if (m_inArena)
        {
            PSNodeArena::KeepForTeardown(*this);
        }
        else
        {
            // A heap node needs no registration: operator delete looks at m_inArena alone and runs
            // the destructor whatever this flag says.
            m_nothingToRelease = false;
        }
    }

    // Throws for a leaf where a cast would give null, so ask IsInterior first when the kind is not
    // known.
    PSNonTerminalParseNode* PSParseNode::GetAsNonTerminalParseNode()
    {
        PS_THROW_INVALID_OPR("GetAsNonTerminalParseNode", PARSE_NODE_UNIT);
    }

    bool PSParseNode::IsQuoted() const
    {
        return false;
    }

    PSNodeIterator PSParseNode::GetChildIterator() const
    {
        return PSNodeIterator(this);
    }

    kelvo_wstring PSParseNode::MakeLogString(const kelvo_wstring& in_text) const
    {
        return PSGetDataTypeName(GetDataType()) + kelvo_wstring(u": ") + in_text;
    }

    // Identifier ----------------------------------------------------------------------

    PSIdentifierParseNode::PSIdentifierParseNode(const kelvo_wstring& in_name, bool in_isQuoted) :
        m_isQuoted(in_isQuoted)
    {
        m_value = in_name;
    }

    void PSIdentifierParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitIdentifierParseNode(this);
    }

    kelvo_wstring PSIdentifierParseNode::GetLogString() const
    {
        return MakeLogString(ToString());
    }

    // A const call that may write: the first one converts the lexed bytes and later ones return
    // the stored string. The lexed bytes stay readable through GetLexedName after the conversion.
    const kelvo_wstring& PSIdentifierParseNode::ToString() const
    {
        if ((nullptr != m_lexedName) && m_value.IsNull())
        {
            // The node is made by the parser, never const itself: only its string is late.
            auto* const self = const_cast<PSIdentifierParseNode*>(this);
            // The lexed name is a pointer and a length with no promise of a terminator, so it is
            // copied into a std::string of exactly that length first.
            self->m_value = kelvo_wstring::CreateFromUTF8(std::string(GetLexedName()));
            // Without this, an arena would drop the node without its destructor and the new string
            // would not be released.
            self->TakesSomethingToRelease();
        }
        return m_value;
    }

    void PSIdentifierParseNode::SetStringValue(const kelvo_wstring& in_value)
    {
        m_value = in_value;
        // Forgetting the lexed name keeps GetLexedName from returning the old one, and keeps
        // ToString from refilling a value set to NULL.
        m_lexedName = nullptr;
        m_lexedLength = 0;
        TakesSomethingToRelease();
    }

    std::unique_ptr<PSParseNode> PSIdentifierParseNode::Clone() const
    {
        // A clone may outlive the tree whose arena holds the lexed bytes: it takes the string.
        return std::make_unique<PSIdentifierParseNode>(ToString(), m_isQuoted);
    }

    // Null ----------------------------------------------------------------------------

    void PSNullParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitNullParseNode(this);
    }

    kelvo_wstring PSNullParseNode::GetLogString() const
    {
        return PSGetDataTypeName(PS_DT_NULL);
    }

    const kelvo_wstring& PSNullParseNode::ToString() const
    {
        return PSGetNullText();
    }

    std::unique_ptr<PSParseNode> PSNullParseNode::Clone() const
    {
        auto clone = std::make_unique<PSNullParseNode>();
        // The flag set by the constructor may stay: the clone is a heap node, whose deletion runs
        // the destructor regardless.
        clone->m_value = m_value;
        return clone;
    }

    // Scalar or aggregate function -----------------------------------------------------

    PSScalarOrAggrFnParseNode::PSScalarOrAggrFnParseNode(kelvo_wstring in_functionName) :
        m_functionName(std::move(in_functionName))
    {
    }

    void PSScalarOrAggrFnParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitScalarOrAggrFnParseNode(this);
    }

    kelvo_wstring PSScalarOrAggrFnParseNode::GetLogString() const
    {
        return MakeLogString(ToString());
    }

    const kelvo_wstring& PSScalarOrAggrFnParseNode::ToString() const
    {
        return m_functionName;
    }

    std::unique_ptr<PSParseNode> PSScalarOrAggrFnParseNode::Clone() const
    {
        auto clone = std::make_unique<PSScalarOrAggrFnParseNode>(m_functionName);
        clone->m_value = m_value;
        // The constructor has no parameter for this; a clone without it would turn an ODBC escape
        // call into a bare one.
        clone->m_isEscaped = m_isEscaped;
        return clone;
    }

    // Literal -------------------------------------------------------------------------

    PSLiteralParseNode::PSLiteralParseNode(kelvo_wstring in_text, std::int32_t in_literalType) :
        m_literalType(static_cast<std::int8_t>(in_literalType))
    {
        m_value = std::move(in_text);
    }

    // The text must be non-null and zero-terminated. "1234567" (7 bytes) stays in the node;
    // "12345678" stops the count at 8 and becomes a string, as does a text with a non-ASCII byte.
    PSLiteralParseNode::PSLiteralParseNode(const char* in_text, std::int32_t in_literalType) :
        m_literalType(static_cast<std::int8_t>(in_literalType))
    {
        // The text's bytes up to one past the short size, read once: its length and whether
        // they are all ASCII (no measure of a long text, which becomes a string anyway).
        std::size_t length = 0;
        bool isAscii = true;
        // Reads at most eight bytes, however long the text is.
        while ((length <= SHORT_TEXT_SIZE) && ('\0' != in_text[length]))
        {
            isAscii = isAscii && (0 == (in_text[length] & 0x80));
            ++length;
        }
        // An empty text cannot be short: a zero first byte in m_shortText means that no short text
        // is held.
        const bool isShort = (0 < length) && (length <= SHORT_TEXT_SIZE) && isAscii;
        if (isShort)
        {
            // No terminator is written: the zeros the array starts with end a text under seven
            // bytes, and one of seven fills it.
            std::copy(in_text, in_text + length, m_shortText);
            SetNothingToRelease();
            return;
        }
        m_value = kelvo_wstring::CreateFromUTF8(in_text);
    }

    // Ends at the first zero or at the array's end: "42" gives length 2, a full array 7. The view
    // points into the node, so ToString, SetStringValue, DropText and TakeText wipe what it shows.
    std::string_view PSLiteralParseNode::GetShortText() const
    {
        return std::string_view(m_shortText, static_cast<std::size_t>(std::find(m_shortText, m_shortText + SHORT_TEXT_SIZE, '\0') - m_shortText));
    }

    // Moves the text from one form to the other, unlike the identifier, which keeps both. The
    // string must be built before the bytes are cleared, and afterwards GetShortText is empty.
    const kelvo_wstring& PSLiteralParseNode::ToString() const
    {
        if ('\0' != m_shortText[0])
        {
            // The node is made by the parser, never const itself: only its string is late.
            auto* const self = const_cast<PSLiteralParseNode*>(this);
            self->m_value = kelvo_wstring::CreateFromUTF8(std::string(GetShortText()));
            std::fill(std::begin(self->m_shortText), std::end(self->m_shortText), '\0');
            self->TakesSomethingToRelease();
        }
        return m_value;
    }

    void PSLiteralParseNode::SetStringValue(const kelvo_wstring& in_value)
    {
        // Left in place, the old short text would make the next ToString overwrite the new value.
        std::fill(std::begin(m_shortText), std::end(m_shortText), '\0');
        m_value = in_value;
        TakesSomethingToRelease();
    }

    // Clears both forms. For a short text no string is built, so an arena node need not be kept
    // for teardown, as it would be through TakeText.
    void PSLiteralParseNode::DropText()
    {
        std::fill(std::begin(m_shortText), std::end(m_shortText), '\0');
        m_value = kelvo_wstring();
    }

    kelvo_wstring PSLiteralParseNode::TakeText()
    {
        // Called for its effect: a short text is turned into m_value, which the next line moves
        // out.
        ToString();
        return std::move(m_value);
    }

    void PSLiteralParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitLiteralParseNode(this);
    }

    kelvo_wstring PSLiteralParseNode::GetLogString() const
    {
        return MakeLogString(ToString());
    }

    // The copy holds a string even if the source held a short text, so its GetShortText is empty;
    // the source is converted too.
    std::unique_ptr<PSParseNode> PSLiteralParseNode::Clone() const
    {
        return std::make_unique<PSLiteralParseNode>(ToString(), m_literalType);
    }

    // Parameter -----------------------------------------------------------------------

    PSParameterParseNode::PSParameterParseNode(std::uint16_t in_paramIndex, bool in_isDefaultParam) :
        m_paramIndex(in_paramIndex),
        m_isDefaultParam(in_isDefaultParam)
    {
    }

    void PSParameterParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitParameterParseNode(this);
    }

    // Logs the index, since ToString gives the same shared text for all parameters: index 3 ends
    // the line with "3".
    kelvo_wstring PSParameterParseNode::GetLogString() const
    {
        return MakeLogString(kelvo_wstring(std::to_string(m_paramIndex).c_str()));
    }

    const kelvo_wstring& PSParameterParseNode::ToString() const
    {
        return PSGetParameterText();
    }

    std::unique_ptr<PSParseNode> PSParameterParseNode::Clone() const
    {
        auto clone = std::make_unique<PSParameterParseNode>(m_paramIndex, m_isDefaultParam);
        clone->m_value = m_value;
        return clone;
    }

    // Interval literal ----------------------------------------------------------------

    PSIntervalLiteralParseNode::PSIntervalLiteralParseNode(
        std::int32_t in_literalType,
        const kelvo_wstring& in_value,
        std::uint8_t in_leadingPrecision,
        std::uint8_t in_fractionalPrecision) :
        m_literalType(in_literalType),
        m_leadingPrecision(in_leadingPrecision),
        m_fractionalPrecision(in_fractionalPrecision)
    {
        m_value = in_value;
    }

    void PSIntervalLiteralParseNode::AcceptVisitor(PSParseNodeVisitor* in_visitor)
    {
        in_visitor->VisitIntervalLiteralParseNode(this);
    }

    kelvo_wstring PSIntervalLiteralParseNode::GetLogString() const
    {
        kelvo_wstring line = MakeLogString(ToString()) + kelvo_wstring(u"; ");
        // Guards the table lookup below, where PS_LITERAL_INTERVAL_YEAR maps to entry 0. For a
        // type outside the range the line ends after "; ".
        if (IsIntervalLiteralType(m_literalType))
        {
            line += kelvo_wstring(PS_INTERVAL_LITERAL_NAMES[m_literalType - PS_LITERAL_INTERVAL_YEAR]);
        }
        return line;
    }

    // m_value can be read directly here: this kind stores its string at construction and has no
    // late form.
    std::unique_ptr<PSParseNode> PSIntervalLiteralParseNode::Clone() const
    {
        return std::make_unique<PSIntervalLiteralParseNode>(
            m_literalType, m_value, m_leadingPrecision, m_fractionalPrecision);
    }
}
