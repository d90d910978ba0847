#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/DSIExt/SESqlErrorException.h"

namespace Kelvo::SQLEngine
{
    std::unique_ptr<AEStatement> AEStatementBuilder::Build(const PSParseNode&, DSIExtSqlDataEngine&)
    {
        SETHROW_SQL_ERROR(SESqlError(SE_ERR_OPT_FEAT_NOT_IMPL));
    }
}
