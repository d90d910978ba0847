#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtKeyBuffer.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class DSIExtColumnInSetCondition;
    class DSIExtColumnPrefixCondition;
    class DSIExtColumnRangeCondition;

    /// The kinds of condition on the key column after the equality segments of a seek.
    enum DSIExtColumnConditionKind : std::int32_t
    {
        DSIEXT_CC_NOT_NULL = 1,
        DSIEXT_CC_RANGE = 2,
        DSIEXT_CC_IN_SET = 4,
        DSIEXT_CC_PREFIX = 8,
        /// Not a condition of its own: refused.
        DSIEXT_CC_INVALID = 64
    };

    /// The bound kinds of a range side.
    enum DSIExtBoundType : std::int32_t
    {
        DSIEXT_BOUND_INCLUSIVE = 0,
        DSIEXT_BOUND_EXCLUSIVE = 1,
        DSIEXT_BOUND_NONE = 2
    };

    /// A condition on one key column of a seek; the base of the kinds.
    class DSIExtColumnCondition
    {
    public:
        DSIExtColumnCondition& operator=(const DSIExtColumnCondition&) = delete;

        virtual ~DSIExtColumnCondition();

        /// The condition in the class of its kind; another kind raises
        /// SEInvalidOperationException with the operation's name.
        virtual const DSIExtColumnInSetCondition* GetAsColumnInSet() const;
        virtual DSIExtColumnInSetCondition* GetAsColumnInSet();
        virtual const DSIExtColumnPrefixCondition* GetAsColumnPrefix() const;
        virtual DSIExtColumnPrefixCondition* GetAsColumnPrefix();
        virtual const DSIExtColumnRangeCondition* GetAsColumnRange() const;
        virtual DSIExtColumnRangeCondition* GetAsColumnRange();

        virtual std::unique_ptr<DSIExtColumnCondition> Clone() const = 0;

        std::int32_t GetKind() const
        {
            return m_kind;
        }

    protected:
        /// Kind 64 raises SEInvalidArgumentException.
        explicit DSIExtColumnCondition(std::int32_t in_kind);

        DSIExtColumnCondition(const DSIExtColumnCondition& in_other) = default;

    private:
        std::int32_t m_kind;
    };

    /// The column value is not NULL.
    class DSIExtColumnNotNullCondition : public DSIExtColumnCondition
    {
    public:
        explicit DSIExtColumnNotNullCondition(std::int32_t in_kind = DSIEXT_CC_NOT_NULL);

        std::unique_ptr<DSIExtColumnCondition> Clone() const override;
    };

    /// The character value starts with the prefix (not empty).
    class DSIExtColumnPrefixCondition : public DSIExtColumnCondition
    {
    public:
        /// An empty prefix raises SEInvalidArgumentException.
        explicit DSIExtColumnPrefixCondition(const Support::kelvo_wstring& in_prefix);

        const DSIExtColumnPrefixCondition* GetAsColumnPrefix() const override;
        DSIExtColumnPrefixCondition* GetAsColumnPrefix() override;
        std::unique_ptr<DSIExtColumnCondition> Clone() const override;

        const Support::kelvo_wstring& GetPrefix() const
        {
            return m_prefix;
        }

    private:
        Support::kelvo_wstring m_prefix;
    };

    /// The value is one of a set of values of the column's type.
    class DSIExtColumnInSetCondition : public DSIExtColumnCondition
    {
    public:
        /// The type metadata is not owned.
        explicit DSIExtColumnInSetCondition(const Support::SqlTypeMetadata* in_metadata);

        const DSIExtColumnInSetCondition* GetAsColumnInSet() const override;
        DSIExtColumnInSetCondition* GetAsColumnInSet() override;

        /// A copy that owns all its values.
        std::unique_ptr<DSIExtColumnCondition> Clone() const override;

        /// The values, copied with in_copy (else variable-length ones are referenced). An
        /// empty list, or a NULL value, raises SEInvalidArgumentException.
        void SetKeyData(const std::vector<DSIExtKeySegment>& in_values, bool in_copy);

        const std::vector<DSIExtKeySegment>& GetSegments() const
        {
            return m_segments;
        }

    private:
        const Support::SqlTypeMetadata* m_metadata;
        std::vector<std::unique_ptr<DSIExtKeyBuffer>> m_keyBuffers;
        std::vector<DSIExtKeySegment> m_segments;
    };

    /// The value lies within a range; at least one side is bounded.
    class DSIExtColumnRangeCondition : public DSIExtColumnCondition
    {
    public:
        /// Both sides unbounded raise SEInvalidArgumentException. The type metadata is not
        /// owned.
        DSIExtColumnRangeCondition(const Support::SqlTypeMetadata* in_metadata, std::int32_t in_minimumType, std::int32_t in_maximumType);

        DSIExtColumnRangeCondition(const DSIExtColumnRangeCondition& in_other);

        const DSIExtColumnRangeCondition* GetAsColumnRange() const override;
        DSIExtColumnRangeCondition* GetAsColumnRange() override;
        std::unique_ptr<DSIExtColumnCondition> Clone() const override;

        /// Unbounded while the other side is unbounded raises SEInvalidArgumentException.
        void SetMinimumType(std::int32_t in_type);
        void SetMaximumType(std::int32_t in_type);

        /// The bound's value; an unbounded side raises SEInvalidOperationException.
        void SetMinimumSegment(const DSIExtKeySegment& in_segment, bool in_copy);
        void SetMaximumSegment(const DSIExtKeySegment& in_segment, bool in_copy);

        std::int32_t GetMinimumType() const
        {
            return m_minimumType;
        }

        std::int32_t GetMaximumType() const
        {
            return m_maximumType;
        }

        /// Null for an unbounded side.
        const DSIExtKeyBuffer* GetMinimumValue() const
        {
            return m_minimumValue.get();
        }

        const DSIExtKeyBuffer* GetMaximumValue() const
        {
            return m_maximumValue.get();
        }

    private:
        const Support::SqlTypeMetadata* m_metadata;
        std::int32_t m_minimumType;
        std::int32_t m_maximumType;
        std::unique_ptr<DSIExtKeyBuffer> m_minimumValue;
        std::unique_ptr<DSIExtKeyBuffer> m_maximumValue;
    };
}
