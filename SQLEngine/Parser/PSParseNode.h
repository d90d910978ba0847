#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "SQLEngine/Parser/PSParseNodeVisitor.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/Assertions.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class PSNodeArena;
    class PSNodeIterator;
    class PSNonTerminalParseNode;

    /// One node of a parse tree. Nodes never own each other: every node of one parse is
    /// owned by its PSRootParseNode (or, while the parse runs, by the tree builder), so a
    /// node may be held by several parents and a child taken out of a parent stays owned.
    ///
    /// The base answers the operations of a leaf; the operations a class does not have
    /// throw SEInvalidOperationException naming the operation, and a failing operation
    /// leaves the node unchanged.
    class PSParseNode
    {
    public:
        PSParseNode() = default;

        PSParseNode(const PSParseNode&) = delete;
        PSParseNode& operator=(const PSParseNode&) = delete;

        virtual ~PSParseNode();

        /// Deletes a node made with new; a node of a tree's arena is left to the arena, which
        /// destroys it with the tree (deleting it is then no error and no effect).
        static void operator delete(PSParseNode* in_node, std::destroying_delete_t);

        /// The deallocation of a node whose constructor threw in a new-expression.
        static void operator delete(void* in_memory)
        {
            ::operator delete(in_memory);
        }

        virtual PSDataType GetDataType() const = 0;

        virtual void AcceptVisitor(PSParseNodeVisitor* in_visitor) = 0;

        /// Appends a child (non-terminals only).
        virtual void AddChild(PSParseNode* in_child);

        /// Appends the children of the argument that are not null nodes (non-terminals only).
        virtual void AddChildren(PSParseNode* in_node);

        virtual std::uint32_t GetChildCount() const;

        /// The child at the index; SEInvalidArgumentException past the end (always, for a leaf).
        virtual PSParseNode* GetChild(std::uint32_t in_index) const;

        /// Replaces the child at the index, deleting neither node (non-terminals only).
        virtual void SetChild(std::uint32_t in_index, PSParseNode* in_child);

        /// Removes the child at the index and returns it; it stays owned by the root.
        virtual PSParseNode* TakeChild(std::uint32_t in_index);

        virtual std::int32_t GetFlagValue() const;

        virtual std::int32_t GetIntervalDataType() const;

        virtual std::int32_t GetLiteralType() const;

        /// The line of this node in the parse-tree log.
        virtual Support::kelvo_wstring GetLogString() const;

        virtual std::int32_t GetNonTerminalType() const;

        /// The node's text: its value, or the shared text of its kind.
        virtual const Support::kelvo_wstring& ToString() const;

        virtual void SetStringValue(const Support::kelvo_wstring& in_value);

        virtual PSNonTerminalParseNode* GetAsNonTerminalParseNode();

        /// Whether the node is a PSNonTerminalParseNode, read without a virtual call (what a
        /// walk over every node of a large tree asks of each).
        bool IsInterior() const noexcept
        {
            return m_isInterior;
        }

        /// A deep copy owned by the caller (no root owns it).
        virtual std::unique_ptr<PSParseNode> Clone() const = 0;

        virtual bool IsQuoted() const;

        /// An iterator over the node's children.
        PSNodeIterator GetChildIterator() const;

    protected:
        /// The node holds nothing its destructor must release (no text, no list of its own):
        /// an arena then forgets it without running the destructor. Said by the constructors
        /// of the kinds that start so.
        void SetNothingToRelease() noexcept
        {
            m_nothingToRelease = true;
        }

        /// The node now holds something its destructor must release (a text set on it, a
        /// list of its own): the arena that made it destroys it after all.
        void TakesSomethingToRelease() noexcept;

        /// Marks the node as an interior node (its constructor does).
        void SetInterior() noexcept
        {
            m_isInterior = true;
        }

        /// "<class name>: <text>", the log line of most leaves.
        Support::kelvo_wstring MakeLogString(const Support::kelvo_wstring& in_text) const;

        /// The text of the kinds that have one of their own (names, literals); NULL for the
        /// rest, whose ToString gives the shared text of their kind: a statement's interior
        /// nodes allocate no text.
        Support::kelvo_wstring m_value;

    private:
        friend class PSNodeArena;

        /// True for a node made in a tree's arena.
        bool m_inArena = false;

        bool m_nothingToRelease = false;

        bool m_isInterior = false;
    };

    /// A name as written, delimiters removed.
    class PSIdentifierParseNode final : public PSParseNode
    {
    public:
        PSIdentifierParseNode(const Support::kelvo_wstring& in_name, bool in_isQuoted);

        /// The name as the lexer read it (UTF-8), in memory that outlives the node (the
        /// tree's arena): it becomes a string only when asked for as one. Inline: nearly every
        /// name of a statement is made so.
        PSIdentifierParseNode(std::string_view in_lexedName, bool in_isQuoted) :
            m_lexedName(in_lexedName.data()),
            m_lexedLength(static_cast<std::uint32_t>(in_lexedName.size())),
            m_isQuoted(in_isQuoted)
        {
            // The statement's length is checked long before a name of 4 GB could be lexed.
            KELVO_ASSERT(in_lexedName.size() <= UINT32_MAX);
            KELVO_ASSERT(nullptr != m_lexedName);
            // The bytes are the arena's: the node holds a string only once asked for one.
            SetNothingToRelease();
        }

        PSDataType GetDataType() const override
        {
            return PS_DT_IDENTIFIER;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;
        Support::kelvo_wstring GetLogString() const override;
        std::unique_ptr<PSParseNode> Clone() const override;

        const Support::kelvo_wstring& ToString() const override;

        void SetStringValue(const Support::kelvo_wstring& in_value) override;

        bool IsQuoted() const override
        {
            return m_isQuoted;
        }

        /// True while the name is the one lexed, readable as UTF-8 by GetLexedName.
        bool HasLexedName() const
        {
            return nullptr != m_lexedName;
        }

        /// The name as lexed (UTF-8, delimiters removed) while HasLexedName, else empty.
        std::string_view GetLexedName() const
        {
            return std::string_view(m_lexedName, m_lexedLength);
        }

    private:
        /// The lexed bytes, or null once the name was set as a string.
        const char* m_lexedName = nullptr;
        std::uint32_t m_lexedLength = 0;
        bool m_isQuoted;
    };

    /// An omitted optional element.
    class PSNullParseNode final : public PSParseNode
    {
    public:
        PSNullParseNode()
        {
            SetNothingToRelease();
        }

        PSDataType GetDataType() const override
        {
            return PS_DT_NULL;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;
        Support::kelvo_wstring GetLogString() const override;
        const Support::kelvo_wstring& ToString() const override;
        std::unique_ptr<PSParseNode> Clone() const override;
    };

    /// The name of a scalar or aggregate function.
    class PSScalarOrAggrFnParseNode final : public PSParseNode
    {
    public:
        /// Takes the name (the parser makes one per call, for the node alone).
        explicit PSScalarOrAggrFnParseNode(Support::kelvo_wstring in_functionName);

        PSDataType GetDataType() const override
        {
            return PS_DT_SCALARORAGGRFN;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;
        Support::kelvo_wstring GetLogString() const override;
        const Support::kelvo_wstring& ToString() const override;
        std::unique_ptr<PSParseNode> Clone() const override;

        /// Whether the call was written inside an ODBC escape ({fn ...}): such a call keeps
        /// ODBC's meaning, while a bare name of the server's is the server's function.
        bool IsEscaped() const noexcept
        {
            return m_isEscaped;
        }

        void SetEscaped() noexcept
        {
            m_isEscaped = true;
        }

    private:
        Support::kelvo_wstring m_functionName;
        bool m_isEscaped = false;
    };

    /// A literal as written (character literals keep their quotes).
    class PSLiteralParseNode final : public PSParseNode
    {
    public:
        PSLiteralParseNode(Support::kelvo_wstring in_text, std::int32_t in_literalType);

        /// The most bytes of a text kept in the node.
        static constexpr std::size_t SHORT_TEXT_SIZE = 7;

        /// From the lexer's UTF-8 text: a short ASCII text is kept in the node, and becomes a
        /// string only when asked for as one.
        PSLiteralParseNode(const char* in_text, std::int32_t in_literalType);

        /// The same of a text known to be 1 to SHORT_TEXT_SIZE ASCII bytes (a number the common
        /// SELECT's reader cut, its length known): kept in the node without a measure. Inline:
        /// most literals of a usual statement are such numbers.
        PSLiteralParseNode(std::string_view in_shortAscii, std::int32_t in_literalType) :
            m_literalType(static_cast<std::int8_t>(in_literalType))
        {
            KELVO_ASSERT((0 < in_shortAscii.size()) && (in_shortAscii.size() <= SHORT_TEXT_SIZE));
            for (std::size_t i = 0; i < in_shortAscii.size(); ++i)
            {
                m_shortText[i] = in_shortAscii[i];
            }
            SetNothingToRelease();
        }

        PSDataType GetDataType() const override
        {
            return PS_DT_LITERAL;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;
        Support::kelvo_wstring GetLogString() const override;
        std::unique_ptr<PSParseNode> Clone() const override;

        std::int32_t GetLiteralType() const override
        {
            return m_literalType;
        }

        const Support::kelvo_wstring& ToString() const override;

        void SetStringValue(const Support::kelvo_wstring& in_value) override;

        /// The text while it is kept in the node (ASCII characters 1 to 127), else empty.
        std::string_view GetShortText() const;

        /// Ends the node's use of its text, as TakeText does, for a reader that took it from
        /// GetShortText.
        void DropText();

        /// Hands the text to the one reader that consumes the node (a value of an IN list or
        /// of a VALUES row, built once): the node's text is NULL afterwards, so that a large
        /// list does not hold each literal's text twice.
        Support::kelvo_wstring TakeText();

    private:
        /// The kinds fit in a byte; the rest of the word holds a short text, zero-padded
        /// (all zeros while the text is a string or NULL).
        std::int8_t m_literalType;
        char m_shortText[SHORT_TEXT_SIZE] = {};
    };

    /// A "?" marker: numbered from 1 in text order, or the default marker of an argument
    /// left out of a procedure call (PS_DEFAULT_PARAMETER_INDEX).
    class PSParameterParseNode final : public PSParseNode
    {
    public:
        PSParameterParseNode(std::uint16_t in_paramIndex, bool in_isDefaultParam);

        PSDataType GetDataType() const override
        {
            return PS_DT_PARAMETER;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;
        Support::kelvo_wstring GetLogString() const override;
        const Support::kelvo_wstring& ToString() const override;
        std::unique_ptr<PSParseNode> Clone() const override;

        virtual std::uint16_t GetParameterIndex() const
        {
            return m_paramIndex;
        }

        virtual bool IsDefaultParameter() const
        {
            return m_isDefaultParam;
        }

    private:
        std::uint16_t m_paramIndex;
        bool m_isDefaultParam;
    };

    /// An interval literal: its type (11 to 23), its value text and its precisions.
    class PSIntervalLiteralParseNode final : public PSParseNode
    {
    public:
        PSIntervalLiteralParseNode(
            std::int32_t in_literalType,
            const Support::kelvo_wstring& in_value,
            std::uint8_t in_leadingPrecision,
            std::uint8_t in_fractionalPrecision);

        PSDataType GetDataType() const override
        {
            return PS_DT_INTERVAL_LITERAL;
        }

        void AcceptVisitor(PSParseNodeVisitor* in_visitor) override;
        Support::kelvo_wstring GetLogString() const override;
        std::unique_ptr<PSParseNode> Clone() const override;

        std::int32_t GetLiteralType() const override
        {
            return m_literalType;
        }

        std::uint8_t GetLeadingPrecision() const
        {
            return m_leadingPrecision;
        }

        std::uint8_t GetFractionalPrecision() const
        {
            return m_fractionalPrecision;
        }

    private:
        std::int32_t m_literalType;
        std::uint8_t m_leadingPrecision;
        std::uint8_t m_fractionalPrecision;
    };
}
