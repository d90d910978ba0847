#include "HiveClient/TolvaLoggedStatement.h"

namespace Kelvo::Tolva
{
    std::string TolvaLoggedStatement(const std::string& in_statement)
    {
        std::size_t position = in_statement.find_first_not_of(" \t\r\n");
        if ((std::string::npos == position) || (in_statement.size() - position < 4))
        {
            return in_statement;
        }
        const std::string word = in_statement.substr(position, 3);
        const bool isSet = ((word[0] == 's') || (word[0] == 'S')) && ((word[1] == 'e') || (word[1] == 'E')) &&
                           ((word[2] == 't') || (word[2] == 'T'));
        const char after = in_statement[position + 3];
        if (!isSet || ((' ' != after) && ('\t' != after) && ('\r' != after) && ('\n' != after)))
        {
            return in_statement;
        }
        const std::size_t equals = in_statement.find('=', position + 3);
        if (std::string::npos == equals)
        {
            return in_statement;
        }
        return in_statement.substr(0, equals + 1) + "*****";
    }
}
