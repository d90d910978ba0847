#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"

namespace Kelvo::SQLEngine
{
    /// The magnitude of the least signed BIGINT: the largest integer literal whose minus sign
    /// folds into it.
    inline constexpr std::uint64_t AE_LEAST_BIGINT_MAGNITUDE = 9223372036854775808ULL;

    /// A constant written in a statement, typed from its text and kind (the parser's literal
    /// types 0 to 5 and 7 to 10). The text is kept without its enclosing quotes.
    class AELiteral : public AETerminalExprT<AEValueExpr>
    {
    public:
        /// in_isWide: a Unicode application (character literals become WCHAR); in_isUnsigned:
        /// no minus sign stands before the literal (decides the integer ranges).
        /// SEInvalidArgumentException for an empty text or another kind; SESqlErrorException
        /// MaxPrecisionExceeded for a number outside the exact numeric range and
        /// OddNumberHexDigitsNotSupported for a binary text of odd length; a bad date, time,
        /// timestamp or GUID fails as the typed-data parsers do.
        AELiteral(std::int32_t in_literalKind, const Support::kelvo_wstring& in_text, bool in_isWide, bool in_isUnsigned);

        /// The same, keeping the text itself when it has no quotes to remove.
        AELiteral(std::int32_t in_literalKind, Support::kelvo_wstring&& in_text, bool in_isWide, bool in_isUnsigned);

        /// The same from UTF-8 text (a short integer's digits are typed and kept as they are).
        AELiteral(std::int32_t in_literalKind, std::string_view in_text, bool in_isWide, bool in_isUnsigned);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_LITERAL)

        Support::kelvo_wstring GetLogString() const override;

        bool IsEqual(const AENode* in_another) const override;

        AE_OVERRIDE_CAST(Literal)

        // In line: folded into the deleting destructor with the bases'.
        ~AELiteral() override
        {
            if (!m_isShortText)
            {
                m_value.~kelvo_wstring();
            }
        }

        /// The text (a copy: a short text is not kept as a string).
        Support::kelvo_wstring GetLiteralValue() const;

        /// Appends the text's bytes when it is kept short (it is ASCII then) and says so; false,
        /// with nothing appended, for a text kept as a string.
        bool AppendShortText(std::string& io_text) const;

        /// The text's bytes in place when it is kept short (it is ASCII then), for a reader that
        /// only looks at them; false, with out_text untouched, for a text kept as a string.
        bool ReadShortText(std::string_view& out_text) const
        {
            if (!m_isShortText)
            {
                return false;
            }
            std::size_t length = 0;
            while ((length < SHORT_TEXT_SIZE) && ('\0' != m_shortText[length]))
            {
                ++length;
            }
            out_text = std::string_view(m_shortText, length);
            return true;
        }

        std::int32_t GetLiteralType() const
        {
            return m_literalKind;
        }

        std::int16_t GetSqlType() const
        {
            return m_sqlType;
        }

        bool IsUnsigned() const
        {
            return m_isUnsigned;
        }

        /// Retypes the literal; nothing happens for its current type.
        void UpdateSqlType(std::int16_t in_sqlType);

        /// Retypes the literal with the given scale and precision.
        void UpdateSqlType(std::int16_t in_sqlType, std::int16_t in_scale, std::int16_t in_precision);

        /// The type record, made when first asked for: the many literals of an IN list or a
        /// VALUES list that nothing asks hold none.
        Support::SqlTypeMetadata* GetMetadata() const override;

        /// The record to read the type from where it is only read: the literal's own once made;
        /// else, for a type whose record owes nothing to the text (neither character nor
        /// binary), one kept for the process and shared by the literals of its shape, equal to
        /// the record the literal would make; else the literal's own, made now. Typing a
        /// comparison with a number then makes no record.
        const Support::SqlTypeMetadata& ReadTypeRecord() const;

        /// Read from ReadTypeRecord: asking makes no record of the literal's own.
        bool IsIntervalValue() const override;

        /// The record once made, else the defaults it would be made from.
        const DSI::DSIColumnMetadata& ReadColumnMetadata() const override
        {
            return ColumnAttributes();
        }

    protected:
        const DSI::DSIColumnMetadata& DefaultColumnMetadata() const override;

    private:
        friend class AELiteralTypeRecords;

        AELiteral(const AELiteral& in_other);

        /// A new record of the literal's type, precision, scale and text.
        std::unique_ptr<Support::SqlTypeMetadata> MakeTypeRecord() const;

        /// GetMetadata's own record where no kept record of a plain type is there to copy:
        /// the first literal of a plain type keeps one (in_hasPlainSlot: its type has a slot),
        /// any other is made. Apart, so that the common copy runs through few code lines.
        [[gnu::noinline]] std::unique_ptr<Support::SqlTypeMetadata> MakeUnkeptTypeRecord(bool in_hasPlainSlot) const;

        /// ReadTypeRecord past the look at the kept record of a plain type: the shared
        /// records' search, and the record of the literal's own.
        [[gnu::noinline]] const Support::SqlTypeMetadata& ReadSharedTypeRecord() const;

        /// Types the text and keeps it (the constructors' work).
        void Init(std::int32_t in_literalKind, Support::kelvo_wstring&& in_text, bool in_isWide);

        /// Keeps the text: in the node itself when it is short ASCII, else as a string.
        void KeepText(Support::kelvo_wstring&& in_text);

        /// The text without its trailing blanks and tabs.
        Support::kelvo_wstring GetTrimmedText() const;

        /// The text's length in UTF-16 units.
        std::int32_t GetTextLength() const;

        /// The most characters a text kept in the node has.
        static constexpr std::size_t SHORT_TEXT_SIZE = sizeof(Support::kelvo_wstring);

        // A statement holds a node per literal, and most of a large list's literals are short
        // numbers, which a string would hold in a separate block several times the node's
        // text. The small members come first, in the word the base's flags begin, so that the
        // node is 72 bytes: an 80-byte heap chunk, where 88 bytes took 96.
        /// The kinds fit in a few bits (0 to 10).
        std::uint8_t m_literalKind : 6;
        bool m_isUnsigned : 1;
        bool m_isShortText : 1;
        std::int16_t m_sqlType = 0;
        /// The precision and scale the type record is made with.
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
        union
        {
            /// The text, unless m_isShortText.
            Support::kelvo_wstring m_value;
            /// While m_isShortText: ASCII characters 1 to 127, padded with zeros.
            char m_shortText[SHORT_TEXT_SIZE];
        };
    };

    /// The type records of literals typed together, as an IN list's values are: a literal with
    /// a record of its own answers it; the others share one record per shape (type, signedness,
    /// precision, scale, length), equal to the record each would make, kept only as long as
    /// this set. Typing many literals then makes no record per literal. Read only.
    class AELiteralTypeRecords
    {
    public:
        const Support::SqlTypeMetadata& Of(const AELiteral& in_literal);

    private:
        using Shape = std::tuple<std::int16_t, bool, std::int16_t, std::int16_t, std::int64_t>;

        std::map<Shape, std::unique_ptr<Support::SqlTypeMetadata>> m_records;
    };

    /// An interval constant (kinds 11 to 23), typed from its kind.
    class AEIntervalLiteral : public AETerminalExprT<AEValueExpr>
    {
    public:
        /// SEInvalidArgumentException for an empty text or a kind outside 11 to 23.
        AEIntervalLiteral(
            std::int32_t in_intervalKind,
            const Support::kelvo_wstring& in_text,
            std::uint8_t in_leadingPrecision,
            std::uint8_t in_fractionalPrecision);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_INTERVAL_LITERAL)

        Support::kelvo_wstring GetLogString() const override;

        bool IsEqual(const AENode* in_another) const override;

        AE_OVERRIDE_CAST(IntervalLiteral)

        const Support::kelvo_wstring& GetLiteralValue() const
        {
            return m_value;
        }

        std::int32_t GetIntervalType() const
        {
            return m_intervalKind;
        }

        /// The record once made, else the defaults it would be made from.
        const DSI::DSIColumnMetadata& ReadColumnMetadata() const override
        {
            return ColumnAttributes();
        }

    protected:
        const DSI::DSIColumnMetadata& DefaultColumnMetadata() const override;

    private:
        AEIntervalLiteral(const AEIntervalLiteral& in_other) = default;

        std::int32_t m_intervalKind;
        Support::kelvo_wstring m_value;
    };
}
