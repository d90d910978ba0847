/*
 * Gathers a setting's allowed values in insertion order, dropping those that a null or the
 * setting's status rules out.
 */
#include "Support/ConnectionSetting.h"

namespace Kelvo::Support
{
    void ConnectionSetting::InsertValue(const Variant& in_value)
    {
        if (in_value.IsNull())
        {
            return;
        }
        if (IsProcessed() && !m_values.empty())
        {
            return;
        }
        m_values.push_back(in_value);
    }
}
