#include "SQLEngine/Parser/PSParser.h"

#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace Kelvo::SQLEngine
{
    std::unique_ptr<PSRootParseNode> PSParser::Parse(DSI::IConnection*, const Support::kelvo_wstring&, bool)
    {
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_OPT_FEAT_NOT_IMPL));
    }
}
