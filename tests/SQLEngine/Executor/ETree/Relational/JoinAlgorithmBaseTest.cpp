/*
 * Compares the matching of master and slave rows in JoinAlgorithmBase with the rows SQLite returns
 * for the same inputs and kind of join. Two units hold the whole inputs in memory and remember
 * their matched rows, and a minimal algorithm hands them out as one single pair. ETConditionedJoin
 * drives the base class, while the join condition reads the current rows straight from the units.
 * The condition therefore depends on the base having positioned both units before it is evaluated.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinAlgorithmBase.h"
#include "SQLEngine/Executor/ETree/Relational/JoinTestSupport.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ETTesting;

        /// A unit over rows of (key, id) that remembers which rows matched.
        class RowsUnit : public ISlaveJoinUnit
        {
        public:
            // The size is taken from m_rows because in_rows has already been moved from; this
            // needs m_rows to be declared before m_matched.
            explicit RowsUnit(std::vector<IntRow> in_rows) : m_rows(std::move(in_rows)), m_matched(m_rows.size(), false)
            {
            }

            bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
            {
                SetInt(io_request, Current().at(in_column));
                return false;
            }
            bool MarkCell(std::uint16_t) override
            {
                return false;
            }
            void Release() override
            {
            }
            bool MoveToNextRow() override
            {
                // From SIZE_MAX the increment wraps to 0, so the first call after a rewind lands
                // on row 0.
                return ++m_position < m_rows.size();
            }
            void Match() override
            {
                // Marks are only ever set, never cleared, so a row matched in any scan stays
                // matched when the unmatched rows are collected.
                m_matched.at(m_position) = true;
            }
            // The key selects nothing here: a scan covers all the rows and leaves the decision to
            // the join condition.
            std::uint64_t Position(std::uint64_t in_key) override
            {
                // A slave starts a new candidate scan over every row; a master has no key.
                if (!m_isMaster)
                {
                    m_position = SIZE_MAX;
                }
                return in_key;
            }
            bool MoveToNextUnmatchedRow() override
            {
                // Goes on from the current position, so a full pass over the unmatched rows has to
                // begin with Rewind.
                while (++m_position < m_rows.size())
                {
                    if (!m_matched[m_position])
                    {
                        return true;
                    }
                }
                return false;
            }
            void Rewind() override
            {
                // Moves before the first row but keeps the marks, which the pass over unmatched
                // rows still needs.
                m_position = SIZE_MAX;
            }
            // Looks at the marks alone and leaves the position as it is; an empty unit has no
            // unmatched row.
            bool HasUnmatchedRow() override
            {
                for (bool matched : m_matched)
                {
                    if (!matched)
                    {
                        return true;
                    }
                }
                return false;
            }

            const IntRow& Current() const
            {
                // Throws while the unit stands before its first row or past its last.
                return m_rows.at(m_position);
            }

            // Set by the algorithm's constructor. If the master were treated as a slave, Position
            // would throw it back to the start of its rows.
            bool m_isMaster = false;

        private:
            std::vector<IntRow> m_rows;
            std::vector<bool> m_matched;
            std::size_t m_position = SIZE_MAX;
        };

        /// One pair of units over the whole inputs; the master is the left side or the right.
        class WholeInputAlgorithm : public JoinAlgorithmBase
        {
        public:
            // Both units are built before the body runs, and the body then marks the one that acts
            // as master.
            WholeInputAlgorithm(std::int32_t in_joinType, bool in_masterLeft, const JoinInputs& in_inputs) :
                JoinAlgorithmBase(in_joinType),
                m_left(in_inputs.m_left),
                m_right(in_inputs.m_right),
                m_masterLeft(in_masterLeft)
            {
                (m_masterLeft ? m_left : m_right).m_isMaster = true;
            }

            void SetMemoryAgent(MemManagerAgent*) override
            {
            }
            std::uint64_t Assign(std::uint64_t) override
            {
                return 0;
            }
            // The inputs are already in memory, so no memory is asked for, and Assign takes none.
            std::uint64_t GetMemoryRequest() override
            {
                return 0;
            }
            bool IsMasterLeft() override
            {
                return m_masterLeft;
            }
            void Close() override
            {
            }
            void Open(std::int32_t) override
            {
            }
            void Reset() override
            {
            }

            // The units are public so that the condition can read their current rows.
            RowsUnit m_left;
            RowsUnit m_right;

        protected:
            // Gives out the only pair on the first call and ends the join on the second. Nothing
            // sets m_loaded back, so one object serves one pass.
            bool LoadMasterSlave(ISlaveJoinUnit*& out_slave, IJoinUnit*& out_master) override
            {
                if (m_loaded)
                {
                    return false;
                }
                m_loaded = true;
                out_master = m_masterLeft ? &m_left : &m_right;
                out_slave = m_masterLeft ? &m_right : &m_left;
                return true;
            }

        private:
            bool m_masterLeft;
            bool m_loaded = false;
        };

        /// Key equality over the algorithm's current rows.
        class UnitKeysEqual : public FixedBoolean
        {
        public:
            explicit UnitKeysEqual(WholeInputAlgorithm* in_algorithm) : FixedBoolean(ET_UNKNOWN), m_algorithm(in_algorithm)
            {
            }

            ETBoolean Evaluate() override
            {
                const OptionalInt left = m_algorithm->m_left.Current()[0];
                const OptionalInt right = m_algorithm->m_right.Current()[0];
                // As in SQL, a null key equals nothing, not even another null. Such rows match
                // nowhere and turn up only as unmatched rows of an outer join.
                if (!left || !right)
                {
                    return ET_UNKNOWN;
                }
                return (*left == *right) ? ET_TRUE : ET_FALSE;
            }

        private:
            // Not owned: the join owns both the algorithm and this condition.
            WholeInputAlgorithm* m_algorithm;
        };

        // m_kind selects the SQLite query and m_joinType the algorithm's mode, so both must name
        // the same join.
        struct BaseCase
        {
            const char* m_name;
            JoinKind m_kind;
            std::int32_t m_joinType;
            bool m_masterLeft;
        };

        class JoinAlgorithmBaseTest : public ::testing::TestWithParam<BaseCase>
        {
        };

        TEST_P(JoinAlgorithmBaseTest, OuterRowsAsSqlite)
        {
            const BaseCase& c = GetParam();
            const JoinInputs inputs = SeededInputs(11, 40, 35);
            // Held as a raw pointer because the condition refers to the same object that the join
            // takes over below.
            auto* algorithm = new WholeInputAlgorithm(c.m_joinType, c.m_masterLeft, inputs);
            std::atomic<bool> canceled{false};
            // The operands are empty tables of two columns: the rows come from the units, and the
            // join gets only its shape from the operands.
            ETConditionedJoin join(ETBooleanExprPtr(new UnitKeysEqual(algorithm)),
                                   ETRelationalExprPtr(new TableRelation(2, {})), ETRelationalExprPtr(new TableRelation(2, {})),
                                   std::unique_ptr<IJoinAlgorithm>(algorithm), &canceled);
            join.Open(ETRelationalExpr::Context{});
            std::vector<IntRow> expected = SqliteJoin(inputs, c.m_kind);
            std::vector<IntRow> actual = Drain(join);
            // Which side is master changes the order of the rows but not the set. Sorting both
            // lists ignores the order and still counts duplicates.
            std::sort(expected.begin(), expected.end());
            std::sort(actual.begin(), actual.end());
            EXPECT_EQ(expected, actual);
        }

        // The outer joins run with both masters, since the side whose unmatched rows must be kept
        // may be either master or slave.
        INSTANTIATE_TEST_SUITE_P(
            Kinds, JoinAlgorithmBaseTest,
            ::testing::Values(BaseCase{"innerMasterLeft", JoinKind::INNER, JoinAlgorithmBase::INNER_JOIN, true},
                              BaseCase{"leftMasterLeft", JoinKind::LEFT, JoinAlgorithmBase::LEFT_OUTER_JOIN, true},
                              BaseCase{"leftMasterRight", JoinKind::LEFT, JoinAlgorithmBase::LEFT_OUTER_JOIN, false},
                              BaseCase{"rightMasterLeft", JoinKind::RIGHT, JoinAlgorithmBase::RIGHT_OUTER_JOIN, true},
                              BaseCase{"rightMasterRight", JoinKind::RIGHT, JoinAlgorithmBase::RIGHT_OUTER_JOIN, false},
                              BaseCase{"fullMasterLeft", JoinKind::FULL, JoinAlgorithmBase::FULL_OUTER_JOIN, true},
                              BaseCase{"fullMasterRight", JoinKind::FULL, JoinAlgorithmBase::FULL_OUTER_JOIN, false}),
            [](const ::testing::TestParamInfo<BaseCase>& in_info) { return std::string(in_info.param.m_name); });
    }
}
