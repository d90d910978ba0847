#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtSeekCondition.h"
#include "SQLEngine/Executor/ETree/ETNode.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionDataSource.h"

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class DSIExtIndex;
    class ETCellComparator;

    /// What a seek condition generation found.
    enum ETSeekConditionGenerationResult : std::int32_t
    {
        ET_SEEK_CONDITION_CHANGED = 0,
        ET_SEEK_CONDITION_UNCHANGED = 1,
        /// No row can match the current values; no seek condition is valid.
        ET_SEEK_CONDITION_NO_MATCH = 2
    };

    using ETSeekConditionDataSources = std::vector<std::unique_ptr<ETSeekConditionDataSource>>;

    /// Builds the seek condition of an index access from the current seek values: equality
    /// values of the leading key columns here, a condition on the next key column in the
    /// subclasses. It says whether the condition changed since the last generation, so that
    /// an unchanged one rewinds the index instead of seeking again.
    class ETSeekConditionGenerator : public ETNode
    {
    public:
        /// One equality segment per data source (taken over; a null entry stands for a
        /// segment nobody sets). More than 65535 sources fail
        /// "in_dataSources.size() <= KELVO_UINT16_MAX".
        ETSeekConditionGenerator(
            DSIExtIndex* in_index,
            ETSeekConditionDataSources&& in_dataSources,
            std::unique_ptr<DSIExtColumnCondition> in_lastColumnCondition = nullptr);

        ~ETSeekConditionGenerator() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_SEEK_CONDITION_GENERATOR;
        }

        std::size_t GetChildCount() const override
        {
            return m_children.size();
        }

        /// The operands of the data sources, equality ones first.
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override;

        std::size_t GetDataSourceCount() const
        {
            return m_dataSources.size();
        }

        ETSeekConditionGenerationResult GenerateSeekCondition();

        /// SEInvalidOperationException ("GetGeneratedSeekCondition") unless the last
        /// generation gave a condition.
        const DSIExtSeekCondition& GetGeneratedSeekCondition() const;

        void OpenInputs();
        void CloseInputs();
        void ResetInputs();

    protected:
        /// Brings the last column's condition up to date; the base has none (UNCHANGED).
        virtual ETSeekConditionGenerationResult UpdateLastColumnConditionData();

        void AddChild(ETValueExpr* in_operand);

        DSIExtSeekCondition m_seekCondition;

    private:
        std::vector<ETValueExpr*> m_children;
        ETSeekConditionDataSources m_dataSources;
        bool m_isGenerated = false;
    };

    /// Equality segments and the next key column IN a list of values. The list is sorted and
    /// de-duplicated in the column's order whenever one of its values changed.
    class ETInSCG : public ETSeekConditionGenerator
    {
    public:
        /// The IN column is the key column after the in_numEqualityColumns equality ones. An
        /// empty list raises SEInvalidArgumentException; a null entry fails "dataSource".
        ETInSCG(
            DSIExtIndex* in_index,
            ETSeekConditionDataSources in_dataSources,
            std::uint16_t in_numEqualityColumns,
            ETSeekConditionDataSources in_inListDataSources,
            const DSIExtCustomBehaviorProvider* in_customBehaviorProvider);

        ~ETInSCG() override;

    protected:
        ETSeekConditionGenerationResult UpdateLastColumnConditionData() override;

    private:
        ETSeekConditionDataSources m_inListDataSources;
        std::unique_ptr<ETCellComparator> m_comparator;
    };

    /// Equality segments and the next key column within a lower and/or upper bound. A bound
    /// that had to be rounded to fit the column changes its inclusiveness so that the same
    /// rows qualify; a bound outside the column type's range is dropped or matches nothing.
    class ETRangeSCG : public ETSeekConditionGenerator
    {
    public:
        /// Bound types are DSIExtBoundType; a data source is given exactly for a bounded
        /// side, else SEInvalidArgumentException. An index that takes no range at the
        /// position raises SEInvalidArgumentException.
        ETRangeSCG(
            DSIExtIndex* in_index,
            ETSeekConditionDataSources in_dataSources,
            std::int32_t in_minimumType,
            std::unique_ptr<ETSeekConditionDataSource> in_minimumDataSource,
            std::int32_t in_maximumType,
            std::unique_ptr<ETSeekConditionDataSource> in_maximumDataSource);

        ~ETRangeSCG() override;

    protected:
        ETSeekConditionGenerationResult UpdateLastColumnConditionData() override;

    private:
        static std::unique_ptr<DSIExtColumnCondition> CreateRangeCondition(
            DSIExtIndex* in_index,
            std::size_t in_position,
            std::int32_t in_minimumType,
            std::int32_t in_maximumType);

        std::int32_t m_minimumType;
        std::unique_ptr<ETSeekConditionDataSource> m_minimumDataSource;
        std::int32_t m_maximumType;
        std::unique_ptr<ETSeekConditionDataSource> m_maximumDataSource;
        std::unique_ptr<DSIExtColumnCondition> m_notNullCondition;
        std::unique_ptr<DSIExtColumnCondition> m_rangeCondition;
    };
}
