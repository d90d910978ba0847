#include "Support/IntervalParser/IntervalParserContext.h"

#include "Support/Assertions.h"

namespace Kelvo::Support
{
IntervalData* IntervalParserContext::GetIntervalData() const
{
    KELVO_ASSERT(m_intervalData);
    return m_intervalData;
}

void IntervalParserContext::OnIntervalStringParsed(std::string_view in_intervalString)
{
    KELVO_ASSERT(in_intervalString.data());
    KELVO_ASSERT(!m_intervalString);
    KELVO_ASSERT(in_intervalString.size() >= 2);
    KELVO_ASSERT('\'' == in_intervalString.front() && '\'' == in_intervalString.back());
    m_intervalString = in_intervalString.substr(1, in_intervalString.size() - 2);
}
}
