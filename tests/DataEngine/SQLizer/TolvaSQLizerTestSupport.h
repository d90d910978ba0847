/*
 * Feeds fixed test values through the parameter interfaces as if an application had bound them.
 * The caller's loop is Next, then GetParameterSet, which returns the iterator itself, then
 * GetParameters for the current set's sources. Those pointers last only until the following Next
 * call. The SqlData values belong to the test and must outlive both classes.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "../../SQLEngine/DSIExt/DSIExtTestSupport.h"

namespace KelvoTest
{
    /// One parameter value as the ODBC layer hands it over.
    class ValueSource : public KelvoTest::TestParameterSource
    {
    public:
        ValueSource(std::uint16_t in_number, Kelvo::Support::SqlData* in_value) :
            KelvoTest::TestParameterSource(in_number, false), m_value(in_value)
        {
        }

        bool IsNull() override
        {
            // A null pointer and a SqlData marked null both count as NULL, so a test can write
            // nullptr for a missing value.
            return (nullptr == m_value) || m_value->IsNull();
        }

        Kelvo::Support::SqlData* GetInputSqlData() override
        {
            return m_value;
        }

    private:
        Kelvo::Support::SqlData* m_value;
    };

    /// Walks sets of values, each set's sources made when it is reached and freed when the
    /// next one is: a generator that kept them would read freed memory.
    class ValueSets : public Kelvo::DSI::IParameterSetIter, public Kelvo::DSI::IParameterSet
    {
    public:
        explicit ValueSets(std::vector<std::vector<Kelvo::Support::SqlData*>> in_sets) : m_sets(std::move(in_sets))
        {
        }

        bool Next() override
        {
            // Clearing comes before the end check, so the call that returns false also frees the
            // last set's sources.
            m_sources.clear();
            if (m_current >= m_sets.size())
            {
                return false;
            }
            for (std::size_t i = 0; i < m_sets[m_current].size(); ++i)
            {
                // Parameter numbers start at 1: index 0 becomes parameter 1.
                m_sources.push_back(std::make_unique<ValueSource>(static_cast<std::uint16_t>(i + 1), m_sets[m_current][i]));
            }
            ++m_current;
            return true;
        }

        Kelvo::DSI::IParameterSet* GetParameterSet() override
        {
            return this;
        }

        std::uint32_t GetCurrentParameterSetNumber() override
        {
            // Next has already advanced m_current, so this is 1 during the first set and 0 before
            // any Next.
            return static_cast<std::uint32_t>(m_current);
        }

        std::uint32_t GetParameterSetCount() override
        {
            return static_cast<std::uint32_t>(m_sets.size());
        }

        bool IsEmpty() override
        {
            // Only the first set is examined; later ones are taken to have the same shape.
            return m_sets.empty() || m_sets.front().empty();
        }

        void GetParameters(std::vector<Kelvo::DSI::IParameterSource*>& out_parameters) override
        {
            out_parameters.clear();
            for (const auto& source : m_sources)
            {
                out_parameters.push_back(source.get());
            }
        }

        std::uint16_t GetParameterCount() override
        {
            return static_cast<std::uint16_t>(m_sources.size());
        }

    private:
        std::vector<std::vector<Kelvo::Support::SqlData*>> m_sets;
        std::size_t m_current = 0;
        std::vector<std::unique_ptr<ValueSource>> m_sources;
    };

}
