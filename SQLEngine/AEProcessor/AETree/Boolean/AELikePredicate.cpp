/*
 * Builds and maintains the tree node for a LIKE match. Construction takes ownership of the
 * operands and then settles two results from them: the column metadata, then the type in which the
 * match is made. The engine's own rules and the data source's coercion handler both take part in
 * that. The base class holds the match value and the pattern, while the optional escape character
 * is held here, so child access, copying and parent links are extended to cover it. Replacing or
 * taking out the escape character later does not run the metadata step again.
 */
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"

#include <algorithm>

#include <sql.h>

#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"
#include "SQLEngine/DSIExt/ICoercionHandler.h"
#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        // Passed to the exception macros to tell where a bad argument or a call in the wrong state
        // was raised.
        constexpr const char* LIKE_UNIT = "AELikePredicate";

        /// The type an operand is matched as: its own when character data, else CHAR when it
        /// converts to CHAR; LikePredicateRequiresCharTypes otherwise.
        std::int16_t MatchedType(const Support::SqlTypeMetadata& in_metadata, ISupportedConversions& in_conversions)
        {
            // Character data skips the conversion check, so a wide operand keeps its wide type and
            // is not narrowed to CHAR.
            if (in_metadata.IsCharacterType() || in_metadata.IsWideCharacterType())
            {
                return in_metadata.GetSqlType();
            }
            if (!in_conversions.IsSupportedConversion(in_metadata.GetSqlType(), SQL_CHAR))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_LIKE_PRED_NEEDS_CHAR_TYPE));
            }
            return SQL_CHAR;
        }

        std::uint64_t ColumnSize(const Support::SqlTypeMetadata& in_metadata)
        {
            // A negative size counts as 0. Cast directly, -1 would become 18446744073709551615 and
            // win the maximum taken over both operands.
            return static_cast<std::uint64_t>(std::max<std::int64_t>(in_metadata.GetColumnSize(), 0));
        }
    }

    AELikePredicate::AELikePredicate(
        DSIExtDataEngineContext* in_context,
        AEValueExprPtr in_matchValue,
        AEValueExprPtr in_pattern,
        AEValueExprPtr in_escapeCharacter)
        : AELikePredicateBase(std::move(in_matchValue), std::move(in_pattern)), m_escapeCharacter(std::move(in_escapeCharacter))
    {
        KELVO_ASSERT(in_context);
        // The base class links only its own two operands, so the escape character needs its parent
        // set here.
        if (m_escapeCharacter)
        {
            m_escapeCharacter->SetParent(this);
        }
        // Runs last because it dereferences the operands, which the base constructor has by then
        // checked for null, and reads the escape character's column metadata.
        InitializeMetadata(in_context);
    }

    AELikePredicate::AELikePredicate(const AELikePredicate& in_other)
        : AELikePredicateBase(in_other), m_escapeCharacter(AETemplateDetail::CloneChild(in_other.m_escapeCharacter, this))
    {
    }

    void AELikePredicate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitLikePredicate(this);
    }

    AENode* AELikePredicate::Clone() const
    {
        return new AELikePredicate(*this);
    }

    Support::kelvo_wstring AELikePredicate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(GetNodeType()));
    }

    std::uint32_t AELikePredicate::GetChildCount() const
    {
        return m_escapeCharacter ? 3 : 2;
    }

    const AENode* AELikePredicate::GetChild(std::uint32_t in_index) const
    {
        // Indexes 0 and 1 belong to the base class. Index 2 is valid only while an escape
        // character is held, which keeps this in step with GetChildCount.
        if (2 > in_index)
        {
            return AELikePredicateBase::GetChild(in_index);
        }
        if ((2 != in_index) || !m_escapeCharacter)
        {
            PS_THROW_INVALID_ARG(LIKE_UNIT);
        }
        return m_escapeCharacter.Get();
    }

    AENode* AELikePredicate::GetChild(std::uint32_t in_index)
    {
        // Shares the const overload's checks. The cast is sound because this overload is only
        // reached through a non-const node.
        return const_cast<AENode*>(static_cast<const AELikePredicate*>(this)->GetChild(in_index));
    }

    void AELikePredicate::SetEscapeCharacter(AEValueExprPtr in_escapeCharacter)
    {
        if (!in_escapeCharacter)
        {
            PS_THROW_INVALID_ARG(LIKE_UNIT);
        }
        // An escape character already held is never silently replaced; a caller must take it out
        // first.
        if (m_escapeCharacter)
        {
            PS_THROW_INVALID_OPR("SetEscapeCharacter", LIKE_UNIT);
        }
        m_escapeCharacter = std::move(in_escapeCharacter);
        m_escapeCharacter->SetParent(this);
    }

    AEValueExprPtr AELikePredicate::TakeEscapeCharacter()
    {
        if (!m_escapeCharacter)
        {
            PS_THROW_INVALID_OPR("TakeEscapeCharacter", LIKE_UNIT);
        }
        AEValueExprPtr escape = std::move(m_escapeCharacter);
        // Emptied explicitly, so the child count drops back to 2 and SetEscapeCharacter accepts a
        // new one.
        m_escapeCharacter = AEValueExprPtr();
        return escape;
    }

    void AELikePredicate::InitializeMetadata(DSIExtDataEngineContext* in_context)
    {
        const Support::SqlTypeMetadata& matchMetadata = *m_left->GetMetadata();
        const Support::SqlTypeMetadata& patternMetadata = *m_right->GetMetadata();
        const DSI::DSIColumnMetadata& matchColMetadata = *m_left->GetColumnMetadata();
        const DSI::DSIColumnMetadata& patternColMetadata = *m_right->GetColumnMetadata();

        DSIExtCustomBehaviorProvider& provider = *in_context->GetCustomBehaviorProvider();
        ICoercionHandler* handler = provider.GetCoercionHandler();
        ISupportedConversions* conversions = provider.GetSupportedConversions();
        KELVO_ASSERT(handler);
        KELVO_ASSERT(conversions);

        // Both operands are reduced to character types first. An INTEGER that converts to CHAR
        // takes part as CHAR from here on, in the validation and in the type lookup alike.
        const std::int16_t matchType = MatchedType(matchMetadata, *conversions);
        const std::int16_t patternType = MatchedType(patternMetadata, *conversions);
        AESemantics::ValidatePredicateOperands(matchType, patternType, AE_PREDICATE_LIKE);

        // Starts from a copy of the match value's column metadata, so the operand's own record
        // stays untouched. The engine's rules fill it in first and the handler adjusts the result
        // afterwards.
        std::unique_ptr<DSI::DSIColumnMetadata> colMetadata = matchColMetadata.Clone();
        AEMetadataUtils::CoerceColumnMetadata(AE_LIKE_OPERATION, matchType, true, matchColMetadata, patternColMetadata, *colMetadata);
        // Without an escape character a default record is used, so the handler gets a valid
        // pointer either way.
        const std::unique_ptr<DSI::DSIColumnMetadata> escapeColMetadata =
            m_escapeCharacter ? m_escapeCharacter->GetColumnMetadata()->Clone() : std::make_unique<DSI::DSIColumnMetadata>();
        handler->CoerceLikeColumnMetadata(&matchColMetadata, &patternColMetadata, escapeColMetadata.get(), colMetadata.get());
        SetCoercedColumnMetadata(std::move(colMetadata));

        // The handler sees the operands' original metadata, not the matched types. A null result
        // means it leaves the choice to the engine's lookup below.
        std::unique_ptr<Support::SqlTypeMetadata> type = handler->CoerceLikeType(&matchMetadata, &patternMetadata);
        if (!type)
        {
            const std::int16_t code = AESqlTypesLookupTable::GetEntry(AE_LTC_COMPARISON, matchType, true, patternType, true);
            type = in_context->GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(code, false);
            // A fresh metadata of the looked-up type, wide enough for the longer operand.
            const std::uint64_t length = std::max(ColumnSize(matchMetadata), ColumnSize(patternMetadata));
            // Column sizes of 10 and 25 give a length of 25.
            type->SetLength(AEMetadataUtils::ClampedOctetLength(length, 1));
            // In this mode the octet length is set separately, from the character count and the
            // encoding's widest character: 25 characters at up to 4 bytes each pass 25 and 4.
            if (0 == type->GetCharOctetLengthMode())
            {
                type->SetOctetLength(
                    AEMetadataUtils::ClampedOctetLength(length, Support::EncodingInfo::GetMaxBytesPerCharacter(type->GetEncoding())));
            }
        }
        SetCoercedMetadata(std::move(type));
    }
}
